#pragma once
// DWG files made for the benchmarks: the version string and a stored preview, an 8-bit
// 184 x 66 BMP as R14 to R2004 store it, nothing of the drawing itself.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchfiles {

inline std::vector<uint8_t> DwgWithPreview(const char* version, int seed) {
    constexpr int32_t W = 184, H = 66, Colours = 256;
    constexpr uint32_t Row = (W + 3) / 4 * 4;
    std::vector<uint8_t> dib(40 + Colours * 4 + Row * H, 0);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(dib, 0, 40);
    put32(dib, 4, W);
    put32(dib, 8, H);
    dib[12] = 1;
    dib[14] = 8;
    for (int i = 0; i < Colours; ++i) {
        uint8_t* q = dib.data() + 40 + i * 4;
        q[0] = q[1] = q[2] = uint8_t(255 - i);
    }
    // A few lines on white, different in each file.
    uint8_t* pixels = dib.data() + 40 + Colours * 4;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels[size_t(y) * Row + size_t(x)] =
                (x + y + seed) % 17 == 0 || (x * 3 + seed) % 41 == 0 ? 255 : 0;
    constexpr size_t Header = 0x100 + 21 + 9;
    std::vector<uint8_t> file(Header + dib.size(), 0);
    for (int i = 0; i < 6; ++i) file[size_t(i)] = uint8_t(version[i]);
    put32(file, 0x0D, 0x100);
    const uint8_t sentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                  0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
    std::copy(std::begin(sentinel), std::end(sentinel), file.begin() + 0x100);
    file[0x100 + 20] = 1;
    file[0x100 + 21] = 2;
    put32(file, 0x100 + 22, uint32_t(Header));
    put32(file, 0x100 + 26, uint32_t(dib.size()));
    std::copy(dib.begin(), dib.end(), file.begin() + Header);
    return file;
}

// Built piece by piece: g++ 12 warns wrongly of a chain of string additions.
inline std::string DwgName(int i) {
    std::string name = "d";
    name += std::to_string(i);
    return name += ".dwg";
}

// count drawings named d0.dwg, d1.dwg ... in folder, versions R14, R2000 and R2004 in turn.
inline void WriteDwgFolder(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    static const char* const versions[] = {"AC1014", "AC1015", "AC1018"};
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> bytes = DwgWithPreview(versions[i % 3], i);
        std::ofstream(folder / DwgName(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

}  // namespace benchfiles
