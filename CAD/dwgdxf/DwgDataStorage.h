#pragma once
// The data-storage section of R2013 and later files: a small file system of named segments in
// which the binary data of ACIS solids (and possibly pictures) is kept, found by the handle of
// the object it belongs to. The section comes from the file, so every offset, size and count in
// it is checked against the section before use: what does not fit is skipped (an entry without
// data, a segment absent), never read outside the section.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Exception.h"

namespace ravlin {

class TkwDataSegFileError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

enum TkwSegIdxEntryType : uint8_t {
    stUnknown,
    stSegInd,
    stDatInd,
    stData,
    stSchInd,
    stSchData,
    stBlob01,
    stPrvsav,
    stFreesp
};

enum TkwDSDataEntryType : uint8_t { etUnknown, etACISBin, atACISTxt, etPNG };

struct TkwSegmentedFileHeader {
    uint32_t FileSignature = 0x6472616A;
    uint32_t FileHeaderSize = 0, Unknown3 = 0, Version = 0, Unknown5 = 0, DsEntryCount = 0;
    uint32_t SegIdxOffset = 0, SegIdxUnknown = 0, SegIdxEntryCount = 0, SchIdxIndex = 0;
    uint32_t DatIdxIndex = 0, SearchIndex = 0, PrvsavIndex = 0;
    int32_t FileSize = 0;
};

struct TkwFileSegmentHeader {
    uint16_t Signature = 0;
    char Name[7] = {};
    uint32_t SegmentIndex = 0, Unknown1 = 0, SegmentSize = 0, Unknown2 = 0;
    uint32_t DataStorageRevision = 0, Unknown3 = 0, SysDataAlignOffset = 0, ObjDataAlignOffset = 0;
    uint8_t AlignmentBytes[8] = {};
};

struct TkwFileSegment {
    TkwFileSegmentHeader Header;
    uint64_t StartOffset = 0;
};

struct TkwSegIdxEntry {
    uint64_t Offset = 0;
    uint32_t Size = 0;
    TkwSegIdxEntryType SegIdxType = stUnknown;
};

struct TkwDatIdxEntry {
    int32_t SegmentIndex = 0;
    uint32_t LocalOffset = 0;
    uint32_t SchemaIndex = 0;
};

struct TkwDatHeaderEntry {
    uint32_t EntrySize = 0, Unknown = 0;
    uint64_t Handle = 0;
    uint32_t LocalOffset = 0;
};

struct TkwDataBlobReference {
    uint64_t TotalDataSize = 0;
    uint32_t PageCount = 0, RecordSize = 0, PageSize = 0, LastPageSize = 0;
    uint32_t Unknown1 = 0, Unknown2 = 0;
};

struct TkwDataBlobReferencePage {
    int32_t SegmentIndex = 0;
    int32_t Size = 0;
};

// Data points into the section held by the segmented file; valid while it lives.
struct TkwDataSegmentEntry {
    TkwDatHeaderEntry Header;
    TkwDataBlobReference BlobReference;
    uint32_t DataSize = 0;
    TkwDSDataEntryType EntryType = etUnknown;
    const uint8_t* Data = nullptr;
    bool DataNeedsToDispose = false;
};

struct TkwBlobEntryReference {
    uint64_t TotalDataSize = 0, PageStartOffset = 0;
    int32_t PageIndex = 0, PageCount = 0;
    uint64_t PageDataSize = 0;
    uint64_t Offset = 0;  // the start of the blob segment that holds the page
    const uint8_t* Data = nullptr;
};

// What a block of data holds, by its first bytes.
TkwDSDataEntryType ClassifyDataSegmentData(std::span<const uint8_t> data);

class TkwSegmentedFile {
public:
    TkwSegmentedFile() = default;
    // Keeps a copy of the section's bytes.
    explicit TkwSegmentedFile(std::span<const uint8_t> section);

    // Reads the whole section again; raises "Data segment file in not initialized" when it is
    // empty. A damaged section yields fewer entries or none.
    void ReadFile();
    // The entry of an object's data, -1 when there is none.
    int32_t IndexOf(uint64_t handle) const;
    // A copy of entry Index; a default entry for an index out of range.
    TkwDataSegmentEntry GetDataEntry(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(FDataSegment.size()); }

    const TkwSegmentedFileHeader& Header() const { return FHeader; }
    const std::vector<TkwSegIdxEntry>& SegIdxEntries() const { return FSegIdxSegment; }
    const std::vector<TkwBlobEntryReference>& BlobEntries() const { return FBlobEntries; }

private:
    // The header of the segment at Offset; false when it is not a valid segment there.
    bool ReadSegmentHeader(uint64_t offset, TkwFileSegment& segment) const;
    void ReadSegmentIndex();
    void ReadDataIndex();
    void ReadDataSegment(uint64_t offset, const std::vector<uint32_t>& localOffsets);
    void ReadBlobSegments();
    // The page data of a blob of one page; false when it cannot be found.
    bool ReadBlobData(uint64_t position, uint64_t segmentEnd, TkwDataSegmentEntry& entry);

    std::vector<uint8_t> FStream;
    TkwSegmentedFileHeader FHeader;
    std::vector<TkwSegIdxEntry> FSegIdxSegment;
    std::vector<TkwDatIdxEntry> FDatIdxSegment;
    // The local offsets of each data segment, by segment-index entry.
    std::vector<std::vector<uint32_t>> FDataSegmentsOffsets;
    std::vector<TkwDataSegmentEntry> FDataSegment;  // sorted by handle once read
    std::vector<TkwBlobEntryReference> FBlobEntries;
    bool FBlobSegmentWasRead = false;
};

}  // namespace ravlin
