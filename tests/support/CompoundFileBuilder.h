/*
 * Builds a compound file in memory: large streams first, then the mini stream, its allocation
 * table and the directory, each laid out as a chain of sectors. The order matters, because the
 * directory records where the chains before it start. Sector 0 is reserved for the allocation
 * table and filled once all chains exist; the header goes in front at the end. Callers must keep
 * to 128 sectors, the table included, and to names of at most 31 characters.
 */
#pragma once
// Small compound files built for tests: streams under the root, those under 4096 bytes in the
// mini stream, with 512-byte sectors and one sector of allocation table (files up to 64 KB).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qeltest {

struct CompoundStream {
    std::string Name;  // ASCII
    std::vector<uint8_t> Data;
};

inline std::vector<uint8_t> BuildCompoundFile(const std::vector<CompoundStream>& streams) {
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    std::vector<std::vector<uint8_t>> sectors(1, std::vector<uint8_t>(512, 0));  // the FAT
    std::vector<uint32_t> fat(128, kFree);
    fat[0] = kFatSector;
    // Appends the bytes as a chain of sectors; answers its first sector.
    auto chain = [&](const std::vector<uint8_t>& bytes) -> uint32_t {
        if (bytes.empty()) return kEnd;
        const uint32_t first = uint32_t(sectors.size());
        // For example, 1300 bytes starting at sector 1 give the entries 1 to 2, 2 to 3 and 3 to
        // kEnd; the last sector holds 276 bytes and zeros.
        for (size_t at = 0; at < bytes.size(); at += 512) {
            std::vector<uint8_t> s(512, 0);
            std::memcpy(s.data(), bytes.data() + at, std::min<size_t>(512, bytes.size() - at));
            const uint32_t index = uint32_t(sectors.size());
            sectors.push_back(s);
            fat[index] = at + 512 < bytes.size() ? index + 1 : kEnd;
        }
        return first;
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    std::vector<uint8_t> mini, miniFat;
    std::vector<uint32_t> starts;
    for (const CompoundStream& s : streams) {
        // This limit must equal the one written at 0x38 in the header, by which a reader decides
        // where to look for a stream.
        if (s.Data.size() >= 4096) {
            starts.push_back(chain(s.Data));
            continue;
        }
        const uint32_t first = uint32_t(mini.size() / 64);
        starts.push_back(s.Data.empty() ? kEnd : first);
        // A stream of 100 bytes takes two mini sectors of 64 and is padded with 28 zeros, so the
        // next one again starts on a multiple of 64.
        const size_t count = (s.Data.size() + 63) / 64;
        for (size_t i = 0; i < count; ++i) {
            miniFat.resize(miniFat.size() + 4);
            put32(miniFat, miniFat.size() - 4, i + 1 < count ? first + uint32_t(i) + 1 : kEnd);
        }
        std::vector<uint8_t> padded = s.Data;
        padded.resize(count * 64, 0);
        mini.insert(mini.end(), padded.begin(), padded.end());
    }
    const uint32_t miniStart = chain(mini);
    // Fills the last sector with free entries, as zeros would read as links to mini sector 0. An
    // empty table stays empty.
    while (miniFat.size() % 512) {
        miniFat.resize(miniFat.size() + 4);
        put32(miniFat, miniFat.size() - 4, kFree);
    }
    const uint32_t miniFatStart = chain(miniFat);
    // The root and the streams are rounded up to whole sectors of four entries: 4 streams make 5
    // entries, rounded to 8, or 1024 bytes.
    std::vector<uint8_t> dir((streams.size() + 1 + 3) / 4 * 4 * 128, 0);
    auto entry = [&](size_t index, const std::string& name, uint8_t type, uint32_t right,
                     uint32_t child, uint32_t start, uint32_t size) {
        const size_t at = index * 128;
        for (size_t i = 0; i < name.size(); ++i) dir[at + 2 * i] = uint8_t(name[i]);
        // The length is in bytes of UTF-16 and includes the closing NUL, so the ten characters of
        // the root's name give 22.
        dir[at + 0x40] = uint8_t((name.size() + 1) * 2);
        dir[at + 0x42] = type;
        dir[at + 0x43] = 1;
        put32(dir, at + 0x44, 0xFFFFFFFF);
        put32(dir, at + 0x48, right);
        put32(dir, at + 0x4C, child);
        put32(dir, at + 0x74, start);
        put32(dir, at + 0x78, size);
    };
    // The root entry carries the start and size of the mini stream, and its child is the first
    // stream.
    entry(0, "Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1, miniStart,
          uint32_t(mini.size()));
    // Each stream is the right sibling of the one before, so the tree is a plain list in the order
    // given.
    for (size_t i = 0; i < streams.size(); ++i)
        entry(i + 1, streams[i].Name, 2, i + 1 < streams.size() ? uint32_t(i + 2) : 0xFFFFFFFF,
              0xFFFFFFFF, starts[i], uint32_t(streams[i].Data.size()));
    const uint32_t dirStart = chain(dir);
    // Must come after the last call of chain, or that chain would be missing from the table.
    for (size_t i = 0; i < fat.size(); ++i) put32(sectors[0], i * 4, fat[i]);

    std::vector<uint8_t> out(512, 0);
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), signature, 8);
    out[0x18] = 0x3E;
    out[0x1A] = 3;
    out[0x1C] = 0xFE;
    out[0x1D] = 0xFF;
    // Sector sizes as powers of two: 9 for 512 bytes and, below, 6 for the mini sectors of 64.
    out[0x1E] = 9;
    out[0x20] = 6;
    put32(out, 0x2C, 1);
    put32(out, 0x30, dirStart);
    put32(out, 0x38, 4096);
    put32(out, 0x3C, miniFat.empty() ? kEnd : miniFatStart);
    put32(out, 0x40, uint32_t(miniFat.size() / 512));
    put32(out, 0x44, kEnd);
    // The first of 109 slots that name the sectors of the allocation table: sector 0, with the
    // rest marked free.
    put32(out, 0x4C, 0);
    for (size_t i = 1; i < 109; ++i) put32(out, 0x4C + 4 * i, kFree);
    // The header takes the first 512 bytes, so sector n begins at 512 * (n + 1).
    for (const auto& s : sectors) out.insert(out.end(), s.begin(), s.end());
    return out;
}

}  // namespace qeltest
