/*
 * Reads a compound file, a small file system of sectors linked into chains, from bytes in memory.
 * The constructor loads the tables in the order they depend on each other: the list of FAT
 * sectors, the FAT, the directory, then the mini FAT and the mini stream. Later reads only follow
 * chains through these tables. Sector contents come from the caller's bytes, which must outlive
 * the object. Damage raises ECompoundFileError where it is met, so a constructed object may still
 * fail on a single stream.
 */
#include "platform/core/CompoundFile.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ByteCursor.h"
#include "platform/core/TextConversion.h"

namespace platform {

namespace {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderDifatCount = 109;
constexpr size_t kEntrySize = 128;

[[noreturn]] void Damaged() {
    throw ECompoundFileError("Damaged compound file");
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

}  // namespace

bool CompoundFile::HasSignature(std::span<const uint8_t> data) {
    return data.size() >= sizeof Signature &&
           std::memcmp(data.data(), Signature, sizeof Signature) == 0;
}

CompoundFile::CompoundFile(std::span<const uint8_t> data) : FData(data) {
    if (data.size() < kHeaderSize || !HasSignature(data))
        throw ECompoundFileError("Not a compound file");
    ByteCursor h(data.first(kHeaderSize));
    h.Seek(0x1E);
    const uint16_t sectorShift = h.ReadU16();
    const uint16_t miniShift = h.ReadU16();
    // Shifts 9 and 12 stand for sectors of 512 and 4096 bytes. Checking them first keeps the
    // shifts and divisions below within range.
    if (sectorShift != 9 && sectorShift != 12) Damaged();
    if (miniShift < 6 || miniShift > sectorShift) Damaged();
    FSectorSize = 1u << sectorShift;
    FMiniSectorSize = 1u << miniShift;
    h.Seek(0x2C);
    const uint32_t fatSectors = h.ReadU32();
    const uint32_t firstDirSector = h.ReadU32();
    h.Skip(4);  // transactions
    FMiniCutoff = h.ReadU32();
    const uint32_t firstMiniFatSector = h.ReadU32();
    const uint32_t miniFatSectors = h.ReadU32();
    uint32_t difatSector = h.ReadU32();
    const uint32_t difatSectors = h.ReadU32();

    // Every table and chain is bounded by the sectors the bytes can hold.
    const size_t sectors =
        (data.size() - std::min(data.size(), size_t(FSectorSize))) / FSectorSize +
        ((data.size() % FSectorSize) != 0);
    // For 2000 bytes in 512-byte sectors the count is 1488 / 512 = 2 plus 1 for the cut-off rest,
    // so 3. Larger counts in the header are refused before they can drive a loop.
    if (fatSectors > sectors || miniFatSectors > sectors || difatSectors > sectors) Damaged();

    std::vector<uint32_t> fatList;
    for (size_t i = 0; i < kHeaderDifatCount && fatList.size() < fatSectors; ++i) {
        const uint32_t s = h.ReadU32();
        if (s == kFreeSector) break;
        fatList.push_back(s);
    }
    // The last four bytes of such a sector link to the next one, so 512 bytes hold 127 entries and
    // the link. The header's count bounds the loop, which therefore ends even if the links run in
    // a circle.
    const size_t perDifat = FSectorSize / 4 - 1;
    for (uint32_t n = 0; n < difatSectors && fatList.size() < fatSectors; ++n) {
        ByteCursor d(Sector(difatSector));
        for (size_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i) {
            const uint32_t s = d.ReadU32();
            if (s != kFreeSector) fatList.push_back(s);
        }
        // The inner loop may stop early once the list is full, so the cursor is moved to the link
        // explicitly.
        d.Seek(perDifat * 4);
        difatSector = d.ReadU32();
    }
    for (const uint32_t s : fatList) {
        ByteCursor f(Sector(s));
        while (!f.AtEnd()) FFat.push_back(f.ReadU32());
    }

    const std::vector<uint32_t> dirSectors = Chain(FFat, firstDirSector, sectors);
    for (const uint32_t s : dirSectors) {
        ByteCursor d(Sector(s));
        // A last sector that is cut short may end in a partial entry, which is ignored.
        while (d.Remaining() >= kEntrySize) {
            const std::span<const uint8_t> raw = d.ReadBytes(kEntrySize);
            ByteCursor e(raw);
            Entry entry;
            e.Seek(0x40);
            const uint16_t nameBytes = e.ReadU16();
            // The length counts the closing zero unit: "Data" is stored as 10 bytes, of which 8
            // are converted. With a length out of range the entry keeps an empty name but stays in
            // the list, as entries refer to each other by index.
            if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0)
                entry.Name = Utf16LEToUtf8(raw.first(nameBytes - 2));
            entry.Type = EntryType(e.ReadU8());
            e.Skip(1);  // colour
            entry.Left = e.ReadU32();
            entry.Right = e.ReadU32();
            entry.Child = e.ReadU32();
            e.Seek(0x74);
            entry.Start = e.ReadU32();
            entry.Size = e.ReadU64();
            // Files of 512-byte sectors may leave garbage in the high half of the size.
            if (FSectorSize == 512) entry.Size &= 0xFFFFFFFFu;
            FEntries.push_back(std::move(entry));
        }
    }
    if (FEntries.empty() || FEntries[0].Type != etRoot) Damaged();

    for (const uint32_t s : Chain(FFat, firstMiniFatSector, miniFatSectors)) {
        ByteCursor f(Sector(s));
        while (!f.AtEnd()) FMiniFat.push_back(f.ReadU32());
    }
    // The root entry's start and size describe the mini stream, which itself lies in ordinary
    // sectors. It is loaded once here, and ReadMiniChain cuts small streams out of it.
    if (FEntries[0].Size > 0) FMiniStream = ReadChain(FEntries[0].Start, FEntries[0].Size);
}

std::span<const uint8_t> CompoundFile::Sector(uint32_t index) const {
    // The header fills the place of one sector, so sector 0 starts at byte 512 or 4096. The sum is
    // done in 64 bits because a large index would wrap in 32.
    const uint64_t at = (uint64_t(index) + 1) * FSectorSize;
    if (index >= kEndOfChain - 3 || at + FSectorSize > FData.size()) {
        // The last sector of a file may be cut short; it reads as what is there.
        if (index < kEndOfChain - 3 && at < FData.size()) return FData.subspan(size_t(at));
        Damaged();
    }
    return FData.subspan(size_t(at), FSectorSize);
}

// Follows the links from `start`: with table[2] = 5 and table[5] = kEndOfChain, a start of 2 gives
// {2, 5}. A start that is itself an end or free mark gives an empty chain. The index is checked
// before table[s] is read, so a damaged link raises and does not read outside the table.
std::vector<uint32_t> CompoundFile::Chain(const std::vector<uint32_t>& table, uint32_t start,
                                          size_t limit) const {
    std::vector<uint32_t> chain;
    for (uint32_t s = start; s != kEndOfChain && s != kFreeSector;) {
        // A chain longer than the table has entries runs in a loop.
        if (s >= table.size() || chain.size() >= std::min(limit, table.size())) Damaged();
        chain.push_back(s);
        s = table[s];
    }
    return chain;
}

std::vector<uint8_t> CompoundFile::ReadChain(uint32_t start, uint64_t size) const {
    // No stream can be larger than the file; testing this first keeps a damaged size from
    // reserving a huge buffer.
    if (size > FData.size()) Damaged();
    std::vector<uint8_t> out;
    out.reserve(size_t(size));
    for (const uint32_t s : Chain(FFat, start, FFat.size())) {
        const std::span<const uint8_t> bytes = Sector(s);
        // The last sector is used only as far as the size reaches: 1000 bytes take 512 from the
        // first and 488 from the second.
        const size_t take = std::min<size_t>(bytes.size(), size_t(size) - out.size());
        out.insert(out.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
        if (out.size() == size) break;
    }
    // The chain ended before the size was reached.
    if (out.size() != size) Damaged();
    return out;
}

std::vector<uint8_t> CompoundFile::ReadMiniChain(uint32_t start, uint64_t size) const {
    if (size > FMiniStream.size()) Damaged();
    std::vector<uint8_t> out;
    out.reserve(size_t(size));
    for (const uint32_t s : Chain(FMiniFat, start, FMiniFat.size())) {
        // The mini stream has no header, so mini sector s starts at s times the size: with 64
        // bytes each, sector 3 starts at 192.
        const uint64_t at = uint64_t(s) * FMiniSectorSize;
        if (at >= FMiniStream.size()) Damaged();
        const size_t take = std::min<size_t>(
            {FMiniSectorSize, FMiniStream.size() - size_t(at), size_t(size) - out.size()});
        out.insert(out.end(), FMiniStream.begin() + std::ptrdiff_t(at),
                   FMiniStream.begin() + std::ptrdiff_t(at + take));
        if (out.size() == size) break;
    }
    if (out.size() != size) Damaged();
    return out;
}

std::vector<uint8_t> CompoundFile::ReadStream(const Entry& entry) const {
    if (entry.Type != etStream || entry.Size == 0) return {};
    // The cutoff comes from the file's header and belongs to the ordinary side: at 4096, a stream
    // of 4095 bytes is read from the mini stream and one of 4096 from whole sectors.
    return entry.Size < FMiniCutoff ? ReadMiniChain(entry.Start, entry.Size)
                                    : ReadChain(entry.Start, entry.Size);
}

// Lists the entries directly below the root; deeper levels are not entered. If the root's child is
// 2, with 1 on its left and 3 on its right, the result is 1, 2, 3. A link outside the directory
// ends a branch, and marking the root as seen keeps it out of its own list. The pointers refer
// into FEntries and are valid no longer than this object.
std::vector<const CompoundFile::Entry*> CompoundFile::RootChildren() const {
    std::vector<const Entry*> out;
    std::vector<bool> seen(FEntries.size(), false);
    seen[0] = true;
    // The siblings form a tree, walked in order without recursion; damaged links that point
    // back are walked once.
    std::vector<uint32_t> stack;
    uint32_t id = FEntries[0].Child;
    for (;;) {
        while (id < FEntries.size() && !seen[id]) {
            seen[id] = true;
            stack.push_back(id);
            id = FEntries[id].Left;
        }
        if (stack.empty()) break;
        id = stack.back();
        stack.pop_back();
        out.push_back(&FEntries[id]);
        id = FEntries[id].Right;
    }
    return out;
}

std::optional<std::vector<uint8_t>> CompoundFile::ReadRootStream(std::string_view name) const {
    // Letter case is ignored for ASCII letters only. A stream that exists but is empty gives an
    // empty vector, so callers can tell it from a missing one.
    for (const Entry* e : RootChildren())
        if (e->Type == etStream && SameName(e->Name, name)) return ReadStream(*e);
    return std::nullopt;
}

}  // namespace platform
