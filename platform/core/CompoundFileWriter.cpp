/*
 * Builds the whole file in one buffer: header sector, content sectors, allocation table, then the
 * table's index sectors. Streams of at least kMiniCutoff bytes get their own sector chains, while
 * smaller non-empty ones are packed into one mini stream with a table of its own. A sector's
 * number is its position in fat, so body and fat must grow in step and nothing may be appended to
 * body once the table is sized. The directory comes last among the content because its entries
 * need the start sectors found before it.
 */
#include "platform/core/CompoundFileWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/core/CompoundFile.h"
#include "platform/core/Exception.h"

namespace platform {

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kDifSect = 0xFFFFFFFC, kFatSect = 0xFFFFFFFD, kChainEnd = 0xFFFFFFFE,
                   kFreeSect = 0xFFFFFFFF, kNoEntry = 0xFFFFFFFF;
constexpr size_t kDirEntrySize = 128;

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Rounds up: 513 bytes need two sectors of 512, and 0 bytes need none.
uint32_t SectorsFor(size_t bytes, uint32_t unit) {
    return uint32_t((bytes + unit - 1) / unit);
}

// Storages order their children by name length first, then by the upper-case names.
bool NameLess(const std::string& a, const std::string& b) {
    // Bytes can stand for characters here because BuildCompoundFile rejects names that are not
    // ASCII.
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ua = uint8_t(a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]);
        const auto ub = uint8_t(b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i]);
        if (ua != ub) return ua < ub;
    }
    // Names that differ only in case are less in neither direction; the duplicate check relies on
    // this.
    return false;
}

// Nodes are indexed by directory entry id, and the links hold such ids, not positions in the
// sorted list.
struct DirNode {
    uint32_t Left = kNoEntry, Right = kNoEntry;
    bool Red = false;
};

// A balanced tree of the sorted entries: the middle one at the top of each range; the entries
// on the deepest level are red, so every path holds the same number of black entries.
uint32_t BuildTree(const std::vector<uint32_t>& sorted, size_t lo, size_t hi, int depth,
                   int deepest, std::vector<DirNode>& nodes) {
    if (lo >= hi) return kNoEntry;
    const size_t mid = lo + (hi - lo) / 2;
    const uint32_t id = sorted[mid];
    nodes[id].Left = BuildTree(sorted, lo, mid, depth + 1, deepest, nodes);
    nodes[id].Right = BuildTree(sorted, mid + 1, hi, depth + 1, deepest, nodes);
    // A lone entry is the top of the tree and stays black, which is why a deepest level of 0
    // colours nothing.
    nodes[id].Red = depth == deepest && deepest > 0;
    return id;
}

}  // namespace

std::vector<uint8_t> BuildCompoundFile(const CompoundClassId& rootClassId,
                                       const std::vector<CompoundFileStream>& streams) {
    for (size_t i = 0; i < streams.size(); ++i) {
        const std::string& name = streams[i].Name;
        // An entry's name field has 64 bytes, two for each character, so 31 characters and the
        // closing zero just fill it.
        if (name.empty() || name.size() > 31 ||
            std::any_of(name.begin(), name.end(), [](char c) { return uint8_t(c) >= 0x80; }))
            throw Exception("Invalid stream name");
        // Compares with each earlier name in both directions, so "Data" after "DATA" is refused as
        // a duplicate.
        for (size_t j = 0; j < i; ++j)
            if (!NameLess(name, streams[j].Name) && !NameLess(streams[j].Name, name))
                throw Exception("Invalid stream name");
    }

    // The regular sectors in order: big streams, the mini stream, the mini table, the
    // directory; then the allocation table and its index sectors.
    std::vector<uint8_t> body;
    std::vector<uint32_t> fat;
    // Adds bytes as consecutive sectors and returns the first sector's number. With 3 sectors
    // present, 1000 bytes become sectors 3 and 4: fat[3] is 4 and fat[4] ends the chain. Empty
    // input takes no sector and gives kChainEnd.
    const auto appendChain = [&](const std::vector<uint8_t>& bytes) -> uint32_t {
        if (bytes.empty()) return kChainEnd;
        const uint32_t first = uint32_t(fat.size());
        const uint32_t count = SectorsFor(bytes.size(), kSectorSize);
        for (uint32_t s = 0; s < count; ++s)
            fat.push_back(s + 1 < count ? first + s + 1 : kChainEnd);
        body.insert(body.end(), bytes.begin(), bytes.end());
        // Zero padding to a full sector keeps the next chain's first byte at its sector number
        // times 512.
        body.resize(size_t(fat.size()) * kSectorSize, 0);
        return first;
    };

    std::vector<uint32_t> starts(streams.size(), kChainEnd);
    std::vector<uint8_t> mini;
    std::vector<uint8_t> miniFat;
    for (size_t i = 0; i < streams.size(); ++i) {
        const std::vector<uint8_t>& data = streams[i].Data;
        // The limit must be the one written to the header, since a reader picks the regular or the
        // mini table by comparing a stream's size with it. Empty streams match neither branch and
        // keep kChainEnd as their start.
        if (data.size() >= kMiniCutoff) {
            starts[i] = appendChain(data);
        } else if (!data.empty()) {
            // The division is exact because mini is padded to whole mini sectors after each
            // stream.
            const uint32_t first = uint32_t(mini.size() / kMiniSectorSize);
            const uint32_t count = SectorsFor(data.size(), kMiniSectorSize);
            for (uint32_t s = 0; s < count; ++s) {
                miniFat.resize(miniFat.size() + 4);
                Put32(miniFat, miniFat.size() - 4, s + 1 < count ? first + s + 1 : kChainEnd);
            }
            mini.insert(mini.end(), data.begin(), data.end());
            mini.resize(size_t(first + count) * kMiniSectorSize, 0);
            starts[i] = first;
        }
    }
    const uint32_t miniStart = appendChain(mini);
    const uint32_t miniFatSectors = SectorsFor(miniFat.size(), kSectorSize);
    // The mini table fills whole sectors; the entries beyond the mini stream are free.
    miniFat.resize(size_t(miniFatSectors) * kSectorSize, 0);
    // used is a byte offset: three mini sectors occupy 12 bytes, so free entries start at byte 12.
    // With no small streams both vectors are empty and the loop does not run.
    for (size_t used = (mini.size() / kMiniSectorSize) * 4; used + 4 <= miniFat.size(); used += 4)
        Put32(miniFat, used, kFreeSect);
    const uint32_t miniFatStart = appendChain(miniFat);

    // The directory: the root, then one entry a stream, four to a sector.
    const size_t entries = streams.size() + 1;
    std::vector<uint8_t> dir(size_t(SectorsFor(entries * kDirEntrySize, kSectorSize)) * kSectorSize,
                             0);
    std::vector<DirNode> nodes(entries);
    std::vector<uint32_t> sorted;
    // Entry 0 is the root, so the stream at index i has id i + 1; hence the a - 1 in the
    // comparison below.
    for (uint32_t i = 1; i < entries; ++i) sorted.push_back(i);
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
        return NameLess(streams[a - 1].Name, streams[b - 1].Name);
    });
    // Finds the lowest level count that holds all entries: levels 0 to deepest hold 2^(deepest +
    // 1) - 1. Four entries give 2, as two levels hold only three; the single entry on level 2
    // becomes red.
    int deepest = 0;
    while ((size_t(1) << (deepest + 1)) - 1 < sorted.size()) ++deepest;
    const uint32_t top = BuildTree(sorted, 0, sorted.size(), 0, deepest, nodes);
    const auto writeEntry = [&](uint32_t id, const std::string& name, uint8_t type, uint32_t child,
                                uint32_t start, uint64_t size) {
        const size_t at = size_t(id) * kDirEntrySize;
        for (size_t c = 0; c < name.size(); ++c) Put16(dir, at + 2 * c, uint8_t(name[c]));
        // The length is in bytes and includes the closing zero: "Root Entry" gives 22.
        Put16(dir, at + 64, uint16_t((name.size() + 1) * 2));
        dir[at + 66] = type;
        dir[at + 67] = nodes[id].Red ? 0 : 1;
        Put32(dir, at + 68, nodes[id].Left);
        Put32(dir, at + 72, nodes[id].Right);
        Put32(dir, at + 76, child);
        Put32(dir, at + 116, start);
        Put32(dir, at + 120, uint32_t(size));
        Put32(dir, at + 124, uint32_t(size >> 32));
    };
    // The root entry's start and size describe the mini stream, and its child is the top of the
    // tree of streams.
    writeEntry(0, "Root Entry", CompoundFile::etRoot, top, miniStart, mini.size());
    std::memcpy(dir.data() + 80, rootClassId.data(), rootClassId.size());
    for (uint32_t i = 1; i < entries; ++i)
        writeEntry(i, streams[i - 1].Name, CompoundFile::etStream, kNoEntry, starts[i - 1],
                   streams[i - 1].Data.size());
    // Unused entries in the last sector keep type 0, but their links must say "none", because 0
    // would name the root.
    for (size_t id = entries; id < dir.size() / kDirEntrySize; ++id)
        for (size_t field : {68, 72, 76}) Put32(dir, id * kDirEntrySize + field, kNoEntry);
    const uint32_t dirStart = appendChain(dir);

    // The table must also cover its own sectors and those of its index.
    const uint32_t content = uint32_t(fat.size());
    // Table sectors need table entries themselves, so the counts are repeated until they settle.
    // They never shrink from one round to the next. Content of 128 sectors first asks for 1 table
    // sector, then for 2 as the total is 129, and 130 still fits in 2.
    uint32_t fatSectors = 0, difatSectors = 0;
    for (;;) {
        const uint32_t total = content + fatSectors + difatSectors;
        const uint32_t needFat = SectorsFor(total, kEntriesPerSector);
        const uint32_t needDifat =
            needFat > kHeaderDifatEntries
                ? SectorsFor(needFat - kHeaderDifatEntries, kEntriesPerSector - 1)
                : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // These marks must follow the order in which the sectors are written below: table sectors from
    // number content on, then index sectors.
    for (uint32_t s = 0; s < fatSectors; ++s) fat.push_back(kFatSect);
    for (uint32_t s = 0; s < difatSectors; ++s) fat.push_back(kDifSect);
    fat.resize(size_t(fatSectors) * kEntriesPerSector, kFreeSect);

    // The header takes one sector ahead of sector 0, so sector n begins at byte (n + 1) * 512.
    std::vector<uint8_t> out(kSectorSize, 0);
    std::memcpy(out.data(), CompoundFile::Signature, 8);
    Put16(out, 24, 0x003E);
    Put16(out, 26, 3);
    Put16(out, 28, 0xFFFE);
    // The sector sizes are stored as powers of two: 1 << 9 is kSectorSize and, in the next field,
    // 1 << 6 is kMiniSectorSize.
    Put16(out, 30, 9);
    Put16(out, 32, 6);
    Put32(out, 44, fatSectors);
    Put32(out, 48, dirStart);
    Put32(out, 56, kMiniCutoff);
    Put32(out, 60, miniFatStart);
    Put32(out, 64, miniFat.empty() ? 0 : miniFatSectors);
    Put32(out, 68, difatSectors ? content + fatSectors : kChainEnd);
    Put32(out, 72, difatSectors);
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i)
        Put32(out, 76 + 4 * i, i < fatSectors ? content + i : kFreeSect);
    out.insert(out.end(), body.begin(), body.end());
    const size_t fatAt = out.size();
    out.resize(fatAt + fat.size() * 4, 0);
    for (size_t i = 0; i < fat.size(); ++i) Put32(out, fatAt + 4 * i, fat[i]);
    // The index sectors list the table sectors beyond the header's 109, the last entry of each
    // naming the next index sector.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        // Filling with 0xFF makes every slot not set below read as kFreeSect.
        std::vector<uint8_t> sector(kSectorSize, 0xFF);
        for (uint32_t e = 0; e + 1 < kEntriesPerSector; ++e) {
            // Each index sector lists 127 table sectors, its last slot being the link: the first
            // covers numbers 109 to 235, the second starts at 236.
            const uint32_t n = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + e;
            if (n < fatSectors) Put32(sector, 4 * e, content + n);
        }
        Put32(sector, kSectorSize - 4,
              d + 1 < difatSectors ? content + fatSectors + d + 1 : kChainEnd);
        out.insert(out.end(), sector.begin(), sector.end());
    }
    return out;
}

}  // namespace platform
