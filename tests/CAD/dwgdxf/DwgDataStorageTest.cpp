// The data-storage section reader on sections built here: entries found by handle and classified
// by their data, blobs of one page, and offsets, sizes and alignment bytes that do not check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgDataStorage.h"
#include "DwgDataStorageSection.h"

using namespace ravlin;
using dwgtest::DataStorageEntry;
using dwgtest::DataStorageSection;

namespace {

std::vector<uint8_t> DataStorageBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The three samples drive the classification: text opening with "ASM BinaryFile4" is expected as
// etACISBin, the eight-byte PNG signature as etPNG, and the last one as etUnknown. kAsmData is 28
// bytes long, which the page and size cases below build on.
const std::vector<uint8_t> kAsmData = DataStorageBytes("ASM BinaryFile4 and the rest");
const std::vector<uint8_t> kPngData = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const std::vector<uint8_t> kOtherData = DataStorageBytes("neither");

// An entry's Data points into bytes the reader holds, so a test keeps the returned file alive for
// as long as it looks at an entry.
TkwSegmentedFile ReadSection(const DataStorageSection& section) {
    TkwSegmentedFile file(section.Build());
    file.ReadFile();
    return file;
}

// A null Data becomes an empty vector, so an entry without data fails the comparison with its
// expected bytes instead of being dereferenced.
std::vector<uint8_t> EntryData(const TkwDataSegmentEntry& e) {
    return e.Data ? std::vector<uint8_t>(e.Data, e.Data + e.DataSize) : std::vector<uint8_t>{};
}

}  // namespace

TEST(DwgDataStorage, EntriesAreFoundByHandleAndClassifiedByTheirData) {
    DataStorageSection section;
    // The handles are not in ascending order, while the cases below ask for 0x1A first: a lookup
    // that answered by position would mix up the first two.
    section.Entries = {{0x2F, kPngData}, {0x1A, kAsmData}, {0x40, kOtherData}};
    const TkwSegmentedFile file = ReadSection(section);
    ASSERT_EQ(file.Count(), 3);
    struct Case {
        uint64_t handle;
        TkwDSDataEntryType type;
        const std::vector<uint8_t>& data;
    } cases[] = {
        {0x1A, etACISBin, kAsmData}, {0x2F, etPNG, kPngData}, {0x40, etUnknown, kOtherData}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.handle);
        const int32_t index = file.IndexOf(k.handle);
        ASSERT_GE(index, 0);
        const TkwDataSegmentEntry e = file.GetDataEntry(index);
        EXPECT_EQ(e.Header.Handle, k.handle);
        EXPECT_EQ(e.EntryType, k.type);
        EXPECT_EQ(EntryData(e), k.data);
        EXPECT_FALSE(e.DataNeedsToDispose);
    }
    EXPECT_EQ(file.IndexOf(0x99), -1);
    // -1, which IndexOf gives for an unknown handle, is a valid argument and yields a blank entry.
    // Later tests pass one call's result straight to the other and rely on this.
    const TkwDataSegmentEntry none = file.GetDataEntry(-1);
    EXPECT_EQ(none.Data, nullptr);
    EXPECT_EQ(none.EntryType, etUnknown);
}

TEST(DwgDataStorage, OnlyABlobOfOnePageGetsData) {
    for (const int32_t pages : {1, 2}) {
        SCOPED_TRACE(pages);
        DataStorageSection section;
        // The third value is BlobPages. The 28 bytes go into one page of 28 or two pages of 14;
        // both pages are listed in BlobEntries, but two are not joined, so Data stays null.
        section.Entries = {{0x1A, kAsmData, pages}};
        const TkwSegmentedFile file = ReadSection(section);
        ASSERT_EQ(file.Count(), 1);
        const TkwDataSegmentEntry e = file.GetDataEntry(file.IndexOf(0x1A));
        EXPECT_EQ(e.BlobReference.PageCount, uint32_t(pages));
        EXPECT_EQ(file.BlobEntries().size(), size_t(pages));
        if (pages == 1) {
            EXPECT_EQ(EntryData(e), kAsmData);
            EXPECT_EQ(e.EntryType, etACISBin);
        } else {
            EXPECT_EQ(e.Data, nullptr);
        }
    }
}

// What does not check is skipped: the section yields fewer entries or none, and never data from
// outside it (the sanitizer build sees any read past the reader's copy).
TEST(DwgDataStorage, OffsetsSizesAndAlignmentThatDoNotCheckGiveNoData) {
    // Each case spoils one thing in a section that otherwise reads well. A damaged segment loses
    // the entry itself (0 entries), a wrong data size only its data (1 entry). With SizeDelta 1
    // the entry claims 29 bytes where 28 end the data segment; the blob segment follows, so that
    // byte is still inside the section and only the segment's own limit rules it out.
    struct Case {
        const char* name;
        void (*change)(DataStorageSection&);
        int32_t entries;  // entries read
        bool data;        // the entry of 0x1A has its data
    } cases[] = {
        {"no segment index", [](DataStorageSection& s) { s.SegIdxOffset = 0; }, 0, false},
        {"segment index past the section",
         [](DataStorageSection& s) { s.SegIdxOffset = 0x7FFFFFF0; }, 0, false},
        {"an alignment byte of the data segment",
         [](DataStorageSection& s) { s.BadDataAlignment = true; }, 0, false},
        {"data segment reaching past the section",
         [](DataStorageSection& s) { s.DataSegmentSizeDelta = 4096; }, 0, false},
        {"data segment size below its header",
         [](DataStorageSection& s) { s.DataSegmentSizeDelta = -100000; }, 0, false},
        {"data size past the segment", [](DataStorageSection& s) { s.Entries[0].SizeDelta = 1; }, 1,
         false},
        {"data size past the section",
         [](DataStorageSection& s) { s.Entries[0].SizeDelta = 0x7FFFFFFF; }, 1, false},
        {"all checks", [](DataStorageSection&) {}, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DataStorageSection section;
        section.Entries = {{0x1A, kAsmData}};
        // The change comes after Entries is set, because two of the cases write to Entries[0].
        k.change(section);
        const TkwSegmentedFile file = ReadSection(section);
        EXPECT_EQ(file.Count(), k.entries);
        const TkwDataSegmentEntry e = file.GetDataEntry(file.IndexOf(0x1A));
        EXPECT_EQ(e.Data != nullptr, k.data);
    }
}

TEST(DwgDataStorage, DamagedSectionsAreReadWithoutFault) {
    DataStorageSection section;
    // One entry lies in the data segment and one in a blob page, so the damage below reaches both
    // ways of storing data.
    section.Entries = {{0x1A, kAsmData}, {0x2F, kPngData, 1}};
    const std::vector<uint8_t> whole = section.Build();
    // Every cut of the section, and every byte of it changed.
    for (size_t size = 1; size < whole.size(); ++size) {
        TkwSegmentedFile file(std::span<const uint8_t>(whole.data(), size));
        EXPECT_NO_THROW(file.ReadFile());
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        std::vector<uint8_t> damaged = whole;
        // Inverting all eight bits changes the byte whatever its value. Only the absence of an
        // exception is checked, as some changes leave a readable section.
        damaged[i] ^= 0xFF;
        TkwSegmentedFile file(damaged);
        EXPECT_NO_THROW(file.ReadFile());
    }
}

TEST(DwgDataStorage, AnEmptySectionIsNotInitialized) {
    TkwSegmentedFile file;
    // The exception is caught by hand so that its text can be compared; EXPECT_THROW would check
    // the type alone.
    try {
        file.ReadFile();
        FAIL() << "no error";
    } catch (const TkwDataSegFileError& e) {
        EXPECT_STREQ(e.what(), "Data segment file in not initialized");
    }
}
