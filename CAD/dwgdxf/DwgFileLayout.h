#pragma once
// The layout of DWG files from R13 on: the fixed file header, the section directory (locator
// records, or the directory rebuilt from the paged containers of R2004 and later) and the
// sections that hold no objects: classes, object map, summary information, measurement,
// template and the embedded preview. Everything works on the whole file in memory; every
// length, count and offset taken from the file is checked before use, and a damaged structure
// raises EdwgError.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/DwgStamp.h"
#include "CAD/base/Enums.h"
#include "CAD/base/ObjectMap.h"
#include "CAD/base/StringList.h"
#include "CAD/dwgdxf/DwgError.h"

namespace ravlin {

inline constexpr uint8_t DwgHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                  0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr uint8_t DwgClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                   0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

// The message of every structural fault of a DWG file.
inline constexpr const char* DwgCorruptedMessage = "DWG file header is corrupted";
[[noreturn]] void DwgRaiseCorrupted();

// The file-start fields of R2004 and later.
struct TkwDWGMeatadata {
    uint8_t ReleaseVersion = 6;
    uint32_t PreviewAddress = 0;
    uint8_t OrigFileSavedVer = 0;
    uint8_t OrigFileSavedReleaseVer = 0;
    uint16_t CodePage = 0;
    uint32_t SecurityFlags = 0;
    uint32_t SummaryInfoAddress = 0;
    uint32_t VBAProjectAddress = 0;
};
// Raises when the file is shorter than the fields.
void ReadDWGMetadata(std::span<const uint8_t> file, TkwDWGMeatadata& metadata);

// Record numbers of the section directory.
enum TdwgSectionIndex : uint8_t {
    dsiHeader,
    dsiClasses,
    dsiObjectMap,
    dsiObjects,
    dsiSummaryInfo,  // the measurement before R2004
    dsiTemplate,
    dsiDataStorage
};

// One locator record: the section's place in the file, or in the rebuilt directory.
struct TdwgSectionLocator {
    uint8_t Number = 0;
    int32_t Offset = 0;
    int32_t Size = 0;
};

// An allocator whose resize without a value leaves the new bytes as they come, for buffers
// whose every byte is written before it is read: a page unpacked into the rebuilt directory
// is not written over zeros first.
template <class T>
struct TdwgUninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TdwgUninitAllocator<U>;
    };
    TdwgUninitAllocator() = default;
    template <class U>
    TdwgUninitAllocator(const TdwgUninitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TdwgRebuiltBytes = std::vector<uint8_t, TdwgUninitAllocator<uint8_t>>;

// The rebuilt directory of a paged file: 88 bytes of header with the version code and the
// locator records, then the data of each section found, in the order the file lists them. A
// section that is missing or empty has a record of zeros.
inline constexpr size_t DwgRebuiltHeaderSize = 88;
inline constexpr size_t DwgLocatorsOffset = 25;

// The room to reserve for sections whose records announce that many bytes: a damaged record
// may announce far more than the file's pages hold.
inline size_t ExpectedDirectorySize(uint64_t announced, size_t fileSize) {
    return static_cast<size_t>(std::min<uint64_t>(announced, uint64_t(fileSize) * 64 + (1 << 20)));
}

// A little-endian value at P, in bytes already checked to hold it.
template <typename T>
T DwgLoadLE(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sections of a paged file's section map that the reader needs, in the order the map lists
// them, with the bytes they announce.
template <class Section>
struct TdwgWantedSections {
    std::vector<std::pair<int, Section>> List;
    uint64_t Announced = 0;

    void Add(int slot, Section&& section, uint64_t announced) {
        Announced += announced;
        List.emplace_back(slot, std::move(section));
    }
};

// Makes the rebuilt directory in place: each section's pages are unpacked straight behind the
// header, so no page is copied twice.
class TdwgDirectoryBuilder {
public:
    // Room for Records records; Expected bytes of sections are reserved at once.
    TdwgDirectoryBuilder(const char (&versionCode)[7], size_t records, size_t expected);
    // Where the next section goes, and the buffer its bytes are appended to.
    size_t Begin() const { return FOut.size(); }
    TdwgRebuiltBytes& Buffer() { return FOut; }
    // Whether the record holds a section already.
    bool Filled(size_t record) const;
    // The bytes from Start on are the record's section; nothing when there are none.
    void End(size_t record, size_t start);
    // Drops the bytes from Start on: a damaged section stays missing.
    void Drop(size_t start) { FOut.resize(start); }
    // The directory with its first Count records numbered; raises when it is too large.
    TdwgRebuiltBytes Finish(size_t count);

    // Fills the records from (slot, section) pairs in the order the file lists them: the first
    // section of a slot that reads stands. ReadSection(section, start) appends its bytes to
    // Buffer() and leaves out, or Drops from Start, what is damaged.
    template <class Section, class ReadSection>
    void Fill(const TdwgWantedSections<Section>& wanted, ReadSection&& readSection) {
        for (const auto& [slot, section] : wanted.List) {
            if (Filled(size_t(slot))) continue;
            const size_t start = Begin();
            readSection(section, start);
            End(size_t(slot), start);
        }
    }

private:
    TdwgRebuiltBytes FOut;
    size_t FRecords;
};

// The record of a paged file's section name: 0..5 for the six standard sections, 6 for the data
// storage of R2013 and later, -1 for a section the reader does not need.
int DwgSectionSlot(std::string_view name, TkwDWGVersion version);

// The section data a locator record points at; raises unless it lies within Source.
std::span<const uint8_t> DwgCheckedBlock(std::span<const uint8_t> source, int64_t offset,
                                         int64_t size);

// DXF class name to internal object type; 0 for a name not in the table.
int32_t DwgClassTypeByName(std::string_view dxfName);

// A class record of the classes section (numbers of 500 and above).
struct TdwgClassRecord {
    int32_t Number = 0;
    std::string ClassName;
    std::string DXFName;  // upper-cased
    int32_t ItemClassId = 0;
    int32_t InternalType = 0;  // 0 for a class that is ignored
};

// What the classes section gives the reader.
struct TdwgClassList {
    std::vector<TdwgClassRecord> Records;  // every record numbered 500 or more, in file order
    std::vector<int32_t> Classes;          // internal type per class number - 500
    TkwStringList AcDbClasses;             // class name -> number (sorted, case-insensitive)
    TdwgClassList();
    void Clear();
};

// Reads the classes section. A missing sentinel or an implausible size reads nothing; a high
// size that is not 0 raises.
void ReadDWGClasses(std::span<const uint8_t> section, TkwDWGVersion version, uint8_t releaseVersion,
                    uint32_t codePage, TdwgClassList& classes);

// Reads the object map blocks into Map and sorts it. BaseLocation is where every block's
// locations start; locations outside [0, SourceSize) are dropped.
void ReadDWGObjectMap(std::span<const uint8_t> section, int64_t baseLocation, uint64_t sourceSize,
                      TkwObjectsMap& map);

struct TkwDWGSummaryInfo {
    std::string Title, Subject, Author, Keywords, Comments, LastSavedBy, RevisionNumber,
        HyperlinkBase;
    TTimeStamp TotalEditingTime;
    TDateTime Created = 0, Modified = 0;
    std::vector<std::pair<std::string, std::string>> Custom;
    bool Read = false;  // the section was there and its stream class exists
};
void ReadDWGSummaryInfo(std::span<const uint8_t> section, TkwDWGVersion version,
                        TkwDWGSummaryInfo& info);

// MEASUREMENT from the template section of R2007 and later; -1 when the section is too short.
int32_t ReadDWGTemplateMeasurement(std::span<const uint8_t> section, TkwDWGVersion version);

// The preview bitmap at the image seeker as a complete BMP file; empty when the file has none
// or it does not check.
std::vector<uint8_t> ReadDWGPreviewBitmap(std::span<const uint8_t> file, uint32_t imageSeeker);

// The structure of an R13 to R2018 file: everything but the header variables and the objects.
class TdwgFileStructure {
public:
    // Raises EdwgError on a damaged structure and "Encrypted by password" for a protected file.
    void Read(std::span<const uint8_t> file);

    TkwDWGVersion Version() const { return FVersion; }
    const TkwDWGMeatadata& Metadata() const { return FMetadata; }
    uint32_t ImageSeeker() const { return FImageSeeker; }
    uint32_t CodePageIndex() const { return FCodePageIndex; }
    uint32_t CodePage() const { return DWGCodePageIndexToCodePage(FCodePageIndex, 0); }
    // The file itself before R2004, else the rebuilt directory.
    std::span<const uint8_t> Source() const { return FSource; }
    const std::vector<TdwgSectionLocator>& Records() const { return FRecords; }
    // The data of record Number; empty when there is none.
    std::span<const uint8_t> Section(uint8_t number) const;
    const TdwgClassList& Classes() const { return FClasses; }
    TkwObjectsMap& ObjectMap() { return FObjectMap; }
    const TkwObjectsMap& ObjectMap() const { return FObjectMap; }
    const TkwDWGSummaryInfo& SummaryInfo() const { return FSummaryInfo; }
    // 0 imperial, 1 metric, -1 not given.
    int32_t Measurement() const { return FMeasurement; }
    // Read when asked, from the file given to Read, which must still be there: a load never
    // asks for it.
    std::vector<uint8_t> Preview() const { return ReadDWGPreviewBitmap(FFile, FImageSeeker); }

private:
    TkwDWGVersion FVersion = acR2000;
    TkwDWGMeatadata FMetadata;
    uint32_t FImageSeeker = 0;
    uint32_t FCodePageIndex = 0;
    std::span<const uint8_t> FSource;
    TdwgRebuiltBytes FRebuilt;
    std::vector<TdwgSectionLocator> FRecords;
    TdwgClassList FClasses;
    TkwObjectsMap FObjectMap;
    TkwDWGSummaryInfo FSummaryInfo;
    int32_t FMeasurement = -1;
    std::span<const uint8_t> FFile;
};

}  // namespace ravlin
