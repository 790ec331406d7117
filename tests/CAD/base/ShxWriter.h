/*
 * Builds font files as byte vectors in memory and puts them into throwaway folders on disk. A
 * Shape's Definition() is the block that the three font builders both store and measure, with
 * numbers written low byte first. NormalFont and BigFont put an index before the definitions,
 * while UniFont puts each length right before its definition. A TempFolder has to outlive the use
 * of the paths it returns, since its destructor deletes them.
 */
#pragma once
// Writes tiny compiled stroke fonts of every kind for the tests.
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Streams.h"

namespace shxtest {

struct Shape {
    uint16_t Number = 0;
    std::string Name;
    std::vector<uint8_t> Codes;  // follow the name's zero byte
    std::vector<uint8_t> Definition() const {
        std::vector<uint8_t> d(Name.begin(), Name.end());
        d.push_back(0);
        d.insert(d.end(), Codes.begin(), Codes.end());
        return d;
    }
};

// Packs the font's own data as shape number 0; the definition of a font named "F" takes 1 + 1 + 4
// = 6 bytes.
inline Shape Info(std::string name, uint8_t above, uint8_t below, uint8_t modes = 0) {
    return {0, std::move(name), {above, below, modes, 0}};
}

// 0x1234 becomes 34 12. Just 16 bits go out, so counts and lengths have to stay below 65536.
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A normal font or shape library: the shapes in index order.
inline std::vector<uint8_t> NormalFont(const std::vector<Shape>& shapes) {
    std::string head = "AutoCAD-86 shapes 1.1\r\n\x1a";
    std::vector<uint8_t> b(head.begin(), head.end());
    Put16(b, 0), Put16(b, 0);  // first and last number: not read
    Put16(b, static_cast<uint16_t>(shapes.size()));
    // The index holds no offsets, so a definition's place follows from the lengths before it; both
    // loops must walk the shapes in the same order.
    for (const Shape& s : shapes) {
        Put16(b, s.Number);
        Put16(b, static_cast<uint16_t>(s.Definition().size()));
    }
    for (const Shape& s : shapes) {
        auto d = s.Definition();
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// A big font: info first; the definitions are stored in reverse order, so that only the
// offsets of the index find them.
inline std::vector<uint8_t> BigFont(const Shape& info, const std::vector<Shape>& shapes,
                                    const std::vector<std::pair<uint16_t, uint16_t>>& ranges) {
    std::string head = "AutoCAD-86 bigfont 1.0\r\n\x1a";
    std::vector<uint8_t> b(head.begin(), head.end());
    Put16(b, 0);  // up to offset 27: not read
    Put16(b, static_cast<uint16_t>(shapes.size() + 1));
    Put16(b, static_cast<uint16_t>(ranges.size()));
    for (auto [s, e] : ranges) Put16(b, s), Put16(b, e);
    std::vector<const Shape*> all{&info};
    for (const Shape& s : shapes) all.push_back(&s);
    // An index entry takes 8 bytes: number 2, length 2, offset 4. With no ranges and two shapes
    // the index starts at 31 and the info at 31 + 3 * 8 = 55.
    size_t pos = b.size() + 8 * all.size();
    std::vector<uint32_t> offsets(all.size());
    offsets[0] = static_cast<uint32_t>(pos);
    pos += info.Definition().size();
    // Stops before the info at 0; with no shapes it does not run. The order has to match the
    // writing loop below, or the offsets point at the wrong definitions.
    for (size_t i = all.size() - 1; i >= 1; --i) {
        offsets[i] = static_cast<uint32_t>(pos);
        pos += all[i]->Definition().size();
    }
    for (size_t i = 0; i < all.size(); ++i) {
        Put16(b, all[i]->Number);
        Put16(b, static_cast<uint16_t>(all[i]->Definition().size()));
        Put32(b, offsets[i]);
    }
    auto d = info.Definition();
    b.insert(b.end(), d.begin(), d.end());
    for (size_t i = all.size() - 1; i >= 1; --i) {
        auto s = all[i]->Definition();
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// A unifont: info (name, above, below, modes, encoding, embedding) then the shapes.
inline std::vector<uint8_t> UniFont(const Shape& info, const std::vector<Shape>& shapes) {
    std::string head = "AutoCAD-86 unifont 1.0\r\n\x1a";
    std::vector<uint8_t> b(head.begin(), head.end());
    Put16(b, static_cast<uint16_t>(shapes.size() + 1));
    Put16(b, info.Number);
    auto d = info.Definition();
    Put16(b, static_cast<uint16_t>(d.size()));
    b.insert(b.end(), d.begin(), d.end());
    for (const Shape& s : shapes) {
        auto sd = s.Definition();
        Put16(b, s.Number);
        Put16(b, static_cast<uint16_t>(sd.size()));
        b.insert(b.end(), sd.begin(), sd.end());
    }
    return b;
}

// A fresh folder per call, removed with the object.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("qel-shx-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error code overload reports a failure without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        platform::WriteFileBytes(p, bytes);
        return p.string();
    }
    std::string Folder(const std::string& name) const {
        const auto p = path_ / name;
        std::filesystem::create_directories(p);
        return p.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace shxtest
