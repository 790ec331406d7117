#pragma once
// Pins the font configuration to the test fonts: DejaVu and Liberation from their Debian
// folders, with "Arial" given as Liberation Sans. Also builds font collections from them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/base/FontConfig.h"
#include "tests/support/TempFolder.h"

namespace qeltest {

inline const char* DejaVuFolder() {
    return "/usr/share/fonts/truetype/dejavu";
}
inline const char* LiberationFolder() {
    return "/usr/share/fonts/truetype/liberation2";
}

// One folder per test process for the configurations, their cache and built fonts; removed
// when the process ends.
inline std::filesystem::path TestFontsTempFolder() {
    static const TempFolder folder("qel-fonts");
    return folder.Path();
}

// A configuration naming only the given folders; FONTCONFIG_FILE points at it from now on.
inline void UseFontFolders(const std::vector<std::string>& folders, const std::string& name) {
    const std::filesystem::path conf = TestFontsTempFolder() / (name + ".conf");
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& f : folders) out << "  <dir>" << f << "</dir>\n";
    out << "  <cachedir>" << (TestFontsTempFolder() / "cache").string() << "</cachedir>\n"
        << "  <alias binding=\"same\"><family>Arial</family>"
        << "<accept><family>Liberation Sans</family></accept></alias>\n</fontconfig>\n";
    out.close();
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    ravlin::ResetFontConfig();
}

inline void PinTestFonts() {
    UseFontFolders({DejaVuFolder(), LiberationFolder()}, "pinned");
}

inline std::vector<uint8_t> ReadFontFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t Get32BE(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline void Put32BE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A collection of whole single-face files: each file's tables move by where the file lands.
inline std::vector<uint8_t> BuildCollection(const std::vector<std::vector<uint8_t>>& fonts) {
    const size_t header = 12 + 4 * fonts.size();
    std::vector<uint8_t> out(header, 0);
    out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
    Put32BE(out, 4, 0x00010000);
    Put32BE(out, 8, uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        while (out.size() % 4) out.push_back(0);
        const uint32_t base = uint32_t(out.size());
        Put32BE(out, 12 + 4 * i, base);
        std::vector<uint8_t> font = fonts[i];
        const uint16_t tables = uint16_t(font[4] << 8 | font[5]);
        for (uint16_t t = 0; t < tables; ++t) {
            const size_t record = 12 + 16 * size_t(t) + 8;
            Put32BE(font, record, Get32BE(font, record) + base);
        }
        out.insert(out.end(), font.begin(), font.end());
    }
    return out;
}

}  // namespace qeltest
