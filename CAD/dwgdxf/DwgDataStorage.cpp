/*
 * Parses a data-storage section into a list of data blocks that can be looked up by object handle.
 * The file header locates the segment index, the segment index locates the data index, and the
 * data index gives the entries to read from each data segment, so the stages must run in that
 * order. Segments are named by their position in the segment index throughout. Data too large to
 * sit in its data segment is fetched from blob segments, which are read when the first entry needs
 * them. Found data is not copied: entries point into the section's bytes held by the object.
 */
#include "CAD/dwgdxf/DwgDataStorage.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "CAD/base/TextUtils.h"
#include "platform/core/ByteCursor.h"

namespace ravlin {

namespace {

// Thirteen unsigned fields and the signed file size, 14 * 4 bytes.
constexpr uint64_t kFileHeaderSize = 56;
// Signature 2, name 6, eight 32-bit fields 32, alignment bytes 8.
constexpr uint64_t kSegmentHeaderSize = 48;
constexpr uint64_t kSegIdxEntrySize = 12;
constexpr uint64_t kDatIdxEntrySize = 12;
constexpr uint64_t kDatHeaderEntrySize = 20;
constexpr uint64_t kBlobReferenceSize = 32;
constexpr uint64_t kBlobPageReferenceSize = 8;
constexpr uint64_t kBlobRecordHeadSize = 32;
// Stands in place of a data size when the data is kept in blob segments.
constexpr uint32_t kBlobMarker = 0xBB106BB1;
constexpr uint8_t kAlignmentByte = 0x55;

struct TkwSegNameRow {
    const char* Name;
    TkwSegIdxEntryType Type;
};
// Each name has exactly six characters, which the seven-byte comparison in SegmentType relies on.
// Only stData and stBlob01 steer the reading; the index segments are reached through the file
// header instead.
constexpr TkwSegNameRow kSegNames[] = {
    {"segidx", stSegInd}, {"datidx", stDatInd},  {"_data_", stData},
    {"schidx", stSchInd}, {"schdat", stSchData}, {"search", stSchData},
    {"blob01", stBlob01}, {"prvsav", stPrvsav},  {"freesp", stFreesp},
};

// The seventh byte of the name is never read from the section: it stays zero from the reset in
// ReadSegmentHeader, so it matches the literal's terminator.
TkwSegIdxEntryType SegmentType(const TkwFileSegmentHeader& header) {
    // The stored six characters and the terminating zero.
    for (const TkwSegNameRow& row : kSegNames)
        if (std::memcmp(header.Name, row.Name, 7) == 0) return row.Type;
    return stUnknown;
}

}  // namespace

TkwDSDataEntryType ClassifyDataSegmentData(std::span<const uint8_t> data) {
    if (IsACISBinary(data)) return etACISBin;
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    if (data.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), data.begin()))
        return etPNG;
    // An unknown kind does not discard the data; the entry still keeps its pointer and size.
    return etUnknown;
}

TkwSegmentedFile::TkwSegmentedFile(std::span<const uint8_t> section)
    : FStream(section.begin(), section.end()) {}

bool TkwSegmentedFile::ReadSegmentHeader(uint64_t offset, TkwFileSegment& segment) const {
    segment = {};
    const uint64_t size = FStream.size();
    // Offset zero means no segment. Testing offset against size first keeps the subtraction from
    // wrapping: with 100 bytes and offset 60, the 40 left are too few for a header.
    if (offset == 0 || offset >= size || size - offset < kSegmentHeaderSize) return false;
    platform::ByteCursor c(std::span<const uint8_t>(FStream).subspan(offset, kSegmentHeaderSize));
    TkwFileSegmentHeader& h = segment.Header;
    h.Signature = c.ReadU16();
    c.ReadInto(h.Name, 6);
    h.SegmentIndex = c.ReadU32();
    h.Unknown1 = c.ReadU32();
    h.SegmentSize = c.ReadU32();
    h.Unknown2 = c.ReadU32();
    h.DataStorageRevision = c.ReadU32();
    h.Unknown3 = c.ReadU32();
    h.SysDataAlignOffset = c.ReadU32();
    h.ObjDataAlignOffset = c.ReadU32();
    c.ReadInto(h.AlignmentBytes, 8);
    // The alignment bytes are the test of whether a segment really starts here; on failure the
    // caller gets a blank segment, not a half-filled one.
    if (std::any_of(std::begin(h.AlignmentBytes), std::end(h.AlignmentBytes),
                    [](uint8_t b) { return b != kAlignmentByte; })) {
        segment = {};
        return false;
    }
    segment.StartOffset = offset;
    return true;
}

// Every result of an earlier read is cleared before anything can raise or return, so a failed read
// leaves no stale entries. The blob flag is reset together with the blob entries, or the next read
// would search an empty list.
void TkwSegmentedFile::ReadFile() {
    FBlobSegmentWasRead = false;
    FHeader = {};
    FSegIdxSegment.clear();
    FDatIdxSegment.clear();
    FDataSegmentsOffsets.clear();
    FDataSegment.clear();
    FBlobEntries.clear();
    if (FStream.empty()) throw TkwDataSegFileError("Data segment file in not initialized");
    if (FStream.size() < kFileHeaderSize) return;
    platform::ByteCursor c(FStream);
    // The order of this table is the order of the fields in the section; moving one shifts the
    // value of others.
    uint32_t* fields[] = {
        &FHeader.FileSignature, &FHeader.FileHeaderSize, &FHeader.Unknown3,
        &FHeader.Version,       &FHeader.Unknown5,       &FHeader.DsEntryCount,
        &FHeader.SegIdxOffset,  &FHeader.SegIdxUnknown,  &FHeader.SegIdxEntryCount,
        &FHeader.SchIdxIndex,   &FHeader.DatIdxIndex,    &FHeader.SearchIndex,
        &FHeader.PrvsavIndex};
    for (uint32_t* field : fields) *field = c.ReadU32();
    FHeader.FileSize = c.ReadI32();
    if (FHeader.SegIdxOffset == 0 || FHeader.SegIdxOffset >= FStream.size()) return;
    ReadSegmentIndex();
    if (FSegIdxSegment.empty()) return;
    ReadDataIndex();
    // Both lists use the same positions. The offsets list is still empty when the data index could
    // not be read, and the second bound then ends the loop at once.
    for (size_t i = 0; i < FSegIdxSegment.size() && i < FDataSegmentsOffsets.size(); ++i)
        if (FSegIdxSegment[i].SegIdxType == stData && !FDataSegmentsOffsets[i].empty())
            ReadDataSegment(FSegIdxSegment[i].Offset, FDataSegmentsOffsets[i]);
    // IndexOf searches by halves and needs this order. The sort waits until all segments are read,
    // because ReadDataSegment finds its own entries by their place at the end of the list. Being
    // stable, it keeps entries with equal handles in reading order.
    std::stable_sort(FDataSegment.begin(), FDataSegment.end(),
                     [](const TkwDataSegmentEntry& a, const TkwDataSegmentEntry& b) {
                         return a.Header.Handle < b.Header.Handle;
                     });
}

void TkwSegmentedFile::ReadSegmentIndex() {
    TkwFileSegment segment;
    if (!ReadSegmentHeader(FHeader.SegIdxOffset, segment)) return;
    const uint64_t start = segment.StartOffset + kSegmentHeaderSize;
    // Only the entries that lie within the section are taken.
    const uint64_t count =
        std::min<uint64_t>(FHeader.SegIdxEntryCount, (FStream.size() - start) / kSegIdxEntrySize);
    platform::ByteCursor c(FStream);
    c.Seek(start);
    FSegIdxSegment.resize(count);
    for (TkwSegIdxEntry& entry : FSegIdxSegment) {
        entry.Offset = c.ReadU64();
        entry.Size = c.ReadU32();
    }
    // An entry whose segment is missing or invalid stays in the list as stUnknown: removing it
    // would shift the positions by which other records name segments.
    for (TkwSegIdxEntry& entry : FSegIdxSegment) {
        TkwFileSegment scratch;
        if (entry.Offset != 0 && ReadSegmentHeader(entry.Offset, scratch))
            entry.SegIdxType = SegmentType(scratch.Header);
    }
}

void TkwSegmentedFile::ReadDataIndex() {
    if (FHeader.DatIdxIndex >= FSegIdxSegment.size()) return;
    TkwFileSegment segment;
    if (!ReadSegmentHeader(static_cast<uint32_t>(FSegIdxSegment[FHeader.DatIdxIndex].Offset),
                           segment))
        return;
    platform::ByteCursor c(FStream);
    c.Seek(segment.StartOffset + kSegmentHeaderSize);
    if (!c.CanRead(8)) return;
    const uint32_t declared = c.ReadU32();
    c.ReadU32();  // not used
    // The declared count is cut to what the remaining bytes can hold, so a huge count costs
    // neither time nor memory.
    const uint64_t count = std::min<uint64_t>(declared, c.Remaining() / kDatIdxEntrySize);
    FDataSegmentsOffsets.resize(FSegIdxSegment.size());
    for (uint64_t i = 0; i < count; ++i) {
        TkwDatIdxEntry entry;
        entry.SegmentIndex = c.ReadI32();
        entry.LocalOffset = c.ReadU32();
        entry.SchemaIndex = c.ReadU32();
        // An entry naming no segment of the index has no data to find.
        if (entry.SegmentIndex <= 0 || size_t(entry.SegmentIndex) >= FSegIdxSegment.size())
            continue;
        FDatIdxSegment.push_back(entry);
        // Grouped by segment: entries (3, 0), (5, 0) and (3, 20) leave {0, 20} at position 3 and
        // {0} at position 5.
        FDataSegmentsOffsets[size_t(entry.SegmentIndex)].push_back(entry.LocalOffset);
    }
}

// Works in two passes: the entry headers at the given local offsets are appended first, then the
// data of each is located. An entry whose data does not fit remains listed with null data, so its
// handle can still be found.
void TkwSegmentedFile::ReadDataSegment(uint64_t offset, const std::vector<uint32_t>& localOffsets) {
    TkwFileSegment segment;
    if (!ReadSegmentHeader(offset, segment)) return;
    const uint64_t segmentSize = segment.Header.SegmentSize;
    // A segment that reaches past the section is absent.
    if (segmentSize < kSegmentHeaderSize || segmentSize > FStream.size() - offset) return;
    const uint64_t headers = offset + kSegmentHeaderSize;
    // The offset is counted in units of 16 bytes, so 3 means 48 bytes from the segment's start.
    // Widening before multiplying avoids 32-bit overflow.
    const uint64_t dataStart = offset + uint64_t(segment.Header.ObjDataAlignOffset) * 16;
    const uint64_t end = offset + segmentSize;
    // Entries from here on belong to this segment; those before it have their data already.
    const size_t base = FDataSegment.size();
    platform::ByteCursor c(FStream);
    for (const uint32_t local : localOffsets) {
        const uint64_t at = headers + local;
        if (at > end || end - at < kDatHeaderEntrySize) continue;
        c.Seek(at);
        TkwDataSegmentEntry entry;
        entry.Header.EntrySize = c.ReadU32();
        entry.Header.Unknown = c.ReadU32();
        entry.Header.Handle = c.ReadU64();
        entry.Header.LocalOffset = c.ReadU32();
        FDataSegment.push_back(entry);
    }
    uint64_t total = 0;
    for (size_t i = base; i < FDataSegment.size(); ++i) {
        TkwDataSegmentEntry& entry = FDataSegment[i];
        const uint64_t at = dataStart + entry.Header.LocalOffset;
        // Data may not start inside the segment header, and its four-byte size must fit before the
        // end.
        if (at < headers || at > end || end - at < 4) continue;
        c.Seek(at);
        const uint32_t size = c.ReadU32();
        total += 4;
        if (size == 0) continue;
        const uint64_t position = c.Position();
        // A size that fits is taken as data in place; the blob marker is considered only when it
        // does not.
        if (size <= end - position) {
            entry.Data = FStream.data() + position;
            entry.DataSize = size;
            entry.EntryType = ClassifyDataSegmentData({entry.Data, size});
            total += size;
            if (total >= segmentSize) break;  // the rest of the segment's entries have no data
        } else if (size == kBlobMarker) {
            ReadBlobData(position, end, entry);
        }
    }
}

bool TkwSegmentedFile::ReadBlobData(uint64_t position, uint64_t segmentEnd,
                                    TkwDataSegmentEntry& entry) {
    // Loaded once per ReadFile, so a section without blob references leaves the blob list empty.
    if (!FBlobSegmentWasRead) ReadBlobSegments();
    if (segmentEnd - position < kBlobReferenceSize) return false;
    platform::ByteCursor c(FStream);
    c.Seek(position);
    TkwDataBlobReference& ref = entry.BlobReference;
    ref.TotalDataSize = c.ReadU64();
    ref.PageCount = c.ReadU32();
    ref.RecordSize = c.ReadU32();
    ref.PageSize = c.ReadU32();
    ref.LastPageSize = c.ReadU32();
    ref.Unknown1 = c.ReadU32();
    ref.Unknown2 = c.ReadU32();
    // Data of several pages is not joined; only a blob of one page gets data.
    if (ref.PageCount != 1 || segmentEnd - c.Position() < kBlobPageReferenceSize) return false;
    TkwDataBlobReferencePage page;
    page.SegmentIndex = c.ReadI32();
    page.Size = c.ReadI32();
    if (page.SegmentIndex < 0 || size_t(page.SegmentIndex) >= FSegIdxSegment.size()) return false;
    const uint64_t blobOffset = FSegIdxSegment[size_t(page.SegmentIndex)].Offset;
    // Finds the first page of that segment with an index of zero or more. The comparison must
    // agree with the sort in ReadBlobSegments: for pages -1, 0, 1 it passes over -1 and stops at
    // 0.
    const auto it =
        std::lower_bound(FBlobEntries.begin(), FBlobEntries.end(), blobOffset,
                         [](const TkwBlobEntryReference& e, uint64_t off) {
                             return e.Offset < off || (e.Offset == off && e.PageIndex < 0);
                         });
    if (it == FBlobEntries.end() || it->Offset != blobOffset || it->PageIndex != 0) return false;
    // The page size has 64 bits but DataSize only 32, so a larger one is refused rather than cut.
    if (it->PageDataSize > UINT32_MAX) return false;
    entry.Data = it->Data;
    entry.DataSize = static_cast<uint32_t>(it->PageDataSize);
    entry.EntryType = ClassifyDataSegmentData({entry.Data, entry.DataSize});
    return true;
}

void TkwSegmentedFile::ReadBlobSegments() {
    // Set before reading, so that a section with no usable blob segment is not scanned again for
    // each reference.
    FBlobSegmentWasRead = true;
    for (const TkwSegIdxEntry& index : FSegIdxSegment) {
        if (index.SegIdxType != stBlob01) continue;
        TkwFileSegment segment;
        if (!ReadSegmentHeader(index.Offset, segment)) break;
        const uint64_t size = segment.Header.SegmentSize;
        if (size < kSegmentHeaderSize || size > FStream.size() - index.Offset) continue;
        const uint64_t end = index.Offset + size;
        platform::ByteCursor c(FStream);
        c.Seek(index.Offset + kSegmentHeaderSize);
        int64_t records = 1;
        for (int64_t r = 0; r < records; ++r) {
            if (end - c.Position() < kBlobRecordHeadSize) break;
            TkwBlobEntryReference page;
            page.TotalDataSize = c.ReadU64();
            page.PageStartOffset = c.ReadU64();
            page.PageIndex = c.ReadI32();
            page.PageCount = c.ReadI32();
            page.PageDataSize = c.ReadU64();
            // Comparing with the bytes left, rather than adding to the position, cannot overflow
            // on a huge size.
            if (page.PageDataSize > end - c.Position()) break;
            page.Data = FStream.data() + c.Position();
            page.Offset = index.Offset;
            c.Skip(page.PageDataSize);
            // The first record tells how many follow in the segment: a page count of 3 reads three
            // records, while zero or a negative count still reads just the first.
            if (r == 0) records = std::max(page.PageCount, 1);
            FBlobEntries.push_back(page);
        }
    }
    std::stable_sort(FBlobEntries.begin(), FBlobEntries.end(),
                     [](const TkwBlobEntryReference& a, const TkwBlobEntryReference& b) {
                         return a.Offset < b.Offset ||
                                (a.Offset == b.Offset && a.PageIndex < b.PageIndex);
                     });
}

int32_t TkwSegmentedFile::IndexOf(uint64_t handle) const {
    // With duplicate handles this lands on the one read first.
    const auto it = std::lower_bound(
        FDataSegment.begin(), FDataSegment.end(), handle,
        [](const TkwDataSegmentEntry& e, uint64_t h) { return e.Header.Handle < h; });
    if (it == FDataSegment.end() || it->Header.Handle != handle) return -1;
    return static_cast<int32_t>(it - FDataSegment.begin());
}

TkwDataSegmentEntry TkwSegmentedFile::GetDataEntry(int32_t index) const {
    // The -1 of a failed IndexOf may be passed straight in and gives an entry with null data.
    if (index < 0 || size_t(index) >= FDataSegment.size()) return {};
    return FDataSegment[size_t(index)];
}

}  // namespace ravlin
