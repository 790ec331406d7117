#include "CAD/export/DwgExport.h"
#include "CAD/export/DwgPagedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/Checksums.h"
#include "CAD/base/DwgStamp.h"
#include "CAD/dwgdxf/DwgBitCursor.h"
#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgR2004Container.h"
#include "CAD/export/DwgObjectCodes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ExtendedDataItem.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "platform/graphics/base/Dib.h"
#include "tests/CAD/export/KeptExtendedData.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Corpus.h"
#include "tests/support/CorpusRefusals.h"

namespace ravlin {
namespace {

using Bytes = std::vector<uint8_t>;

// The copy through memcpy allows odd offsets such as 0x15, where reading through a cast pointer
// would be misaligned. The result is in the host's byte order, so it equals the file's value on a
// little-endian machine.
uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// Puts the low byte first whatever the host: the bytes 17 06 (hex) give 0x0617, which is 1559.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A writer whose objects are stand-ins given by the test: each a non-graphical object with a
// few bytes of its own, framed as every object is.
class TDwgStandInWriter : public TkwCADtoDWG {
public:
    using TkwCADtoDWG::AddCreatedElement;
    using TkwCADtoDWG::AddEntityHandles;
    using TkwCADtoDWG::AddObjectHandles;
    using TkwCADtoDWG::AppendFill;
    using TkwCADtoDWG::CreatedElements;
    using TkwCADtoDWG::ExportEntity;
    using TkwCADtoDWG::FinishObject;
    using TkwCADtoDWG::LineWeightToCode;
    using TkwCADtoDWG::NewBits;
    using TkwCADtoDWG::ObjectsMap;
    using TkwCADtoDWG::RegisterAppID;
    using TkwCADtoDWG::ResolveHandle;
    using TkwCADtoDWG::TkwCADtoDWG;
    using TkwCADtoDWG::WriteCommonData;
    using TkwCADtoDWG::WriteExtendedData;
    using TkwCADtoDWG::WriteObjectMap;
    using TkwCADtoDWG::WriteSectionData;

    // Handles of the stand-ins, in the order written.
    std::vector<uint64_t> Handles;
    // TableStyles and ClipInserts feed the two overrides below, which let a test choose the
    // optional classes without building table styles or clipped inserts in the drawing.
    bool TableStyles = false;
    int32_t ClipInserts = 0;
    std::function<void(TDwgStandInWriter&)> Pass;
    // Handle of the created element with code 48. It is 0 until RegisterCreatedObjects has run,
    // and WriteStandIn passes it on as the owner, so registration has to come before the objects.
    uint64_t BlockControl = 0;
    // The section buffers as the last export left them.
    std::vector<Bytes> Kept;

    // The order is the object's layout: common data, payload, then the handles that FinishObject
    // adds as it closes the object under AHandle. The payload counts up from the handle's low
    // byte, so 0x41 with six bytes gives 41 42 43 44 45 46, and objects differ from one another.
    void WriteStandIn(uint64_t AHandle, size_t APayload = 6) {
        auto bits = NewBits();
        WriteCommonData(42, *bits, 3, nullptr, nullptr, AHandle);
        for (size_t i = 0; i < APayload; ++i) bits->WriteRC(static_cast<uint8_t>(AHandle + i));
        TkwDWGHandleArray handles;
        AddObjectHandles(handles, BlockControl, nullptr);
        FinishObject(*bits, handles, 42, AHandle);
    }

protected:
    // The copies are taken after the inherited method has written the file, so they show the
    // finished buffers. Kept is cleared first because a writer can export twice, and its indexes
    // match those of SectionBuffer, so the dsb constants work for both.
    void WriteFile(platform::TStream& S) override {
        TkwCADtoDWG::WriteFile(S);
        Kept.clear();
        for (int32_t i = 0; i < SectionBufferCount(); ++i) Kept.push_back(SectionBuffer(i));
    }
    bool HasTableStyles() const override { return TableStyles; }
    int32_t CountClipInserts() const override { return ClipInserts; }
    // Passes handle 0 so that AddCreatedElement supplies one. Two other tests depend on this list:
    // the second file header expects the block control, code 48, first, and the handle seed test
    // counts on ten handles being taken here.
    void RegisterCreatedObjects() override {
        for (uint16_t code : {48, 50, 52, 56, 60, 62, 64, 66, 68, 70}) {
            const uint64_t handle = AddCreatedElement("", 0, 0, code);
            if (code == 48) BlockControl = handle;
        }
    }
    void WriteObjects() override {
        for (uint64_t h : Handles) WriteStandIn(h);
        if (Pass) Pass(*this);
    }
};

class DwgExportTest : public rendertest::SceneTest {
protected:
    // The bytes are copied out because the stream, and the memory it owns, ends with this
    // function.
    Bytes Export(TDwgStandInWriter& AWriter) {
        platform::TMemoryStream stream;
        AWriter.SaveToStream(stream);
        return Bytes(stream.Memory(), stream.Memory() + stream.Size());
    }
    // The writer is bound to the fixture's image, so changes a test makes to the drawing or to its
    // converter show in the next export.
    std::unique_ptr<TDwgStandInWriter> Writer(TkwDWGVersion AVersion,
                                              std::vector<uint64_t> AHandles = {}) {
        auto w = std::make_unique<TDwgStandInWriter>(image.get());
        w->SetVersion(AVersion);
        w->Handles = std::move(AHandles);
        return w;
    }
};

// One decoded object-map page.
struct TMapPage {
    // Counts its own two bytes and the pairs, but not the two checksum bytes that follow, so a
    // page without pairs has size 2 and takes up 4 bytes.
    uint32_t Size = 0;
    // Pairs of handle and location as stored, each the difference from the pair before. Adding
    // them up is left to the caller.
    std::vector<std::pair<uint64_t, int64_t>> Deltas;
};

// Walks the pages one after another. Size and checksum stand high byte first, unlike most numbers
// here: 00 02 is size 2, an empty page, after which the walk moves on by 2 + 2 = 4 bytes.
std::vector<TMapPage> DecodeObjectMap(std::span<const uint8_t> AMap) {
    std::vector<TMapPage> pages;
    size_t at = 0;
    while (at + 4 <= AMap.size()) {
        TMapPage page;
        page.Size = (uint32_t(AMap[at]) << 8) | AMap[at + 1];
        const uint16_t crc =
            static_cast<uint16_t>((AMap[at + page.Size] << 8) | AMap[at + page.Size + 1]);
        EXPECT_EQ(UpdateCRC16(AMap.data() + at, 0xC0C1, page.Size), crc);
        const uint8_t* p = AMap.data() + at + 2;
        const uint8_t* end = AMap.data() + at + page.Size;
        while (p < end) {
            // Handles rise within a page, so their differences are read as unsigned numbers;
            // locations may go back, so theirs carry a sign. Swapping the two readers would put
            // the rest of the page out of step.
            const uint64_t h = DwgReadUMCBytes(p, end);
            const int64_t l = DwgReadMCBytes(p, end);
            page.Deltas.emplace_back(h, l);
        }
        pages.push_back(page);
        at += page.Size + 2;
    }
    // The loop also stops when fewer than four bytes are left, so this check catches a tail too
    // short to be a page.
    EXPECT_EQ(at, AMap.size());
    return pages;
}

TEST_F(DwgExportTest, ProgressRunsFromStartToEnd) {
    for (TkwDWGVersion version : {acR2000, acR2004}) {
        auto writer = Writer(version, {0x40});
        // The whole sequence is compared, so a stage that is reported twice, left out or given in
        // another order fails as surely as a wrong percentage.
        std::vector<std::pair<int, int>> seen;
        writer->OnProgress = [&](TkwCADExport*, TProgressStage AStage, uint8_t APercent, bool,
                                 const platform::TRect&, const std::string&) {
            seen.emplace_back(int(AStage), int(APercent));
        };
        Export(*writer);
        const std::vector<std::pair<int, int>> expected = {
            {psStarting, 0}, {psRunning, 10}, {psRunning, 70}, {psRunning, 80},
            {psRunning, 90}, {psRunning, 95}, {psEnding, 100}};
        EXPECT_EQ(seen, expected) << int(version);
    }
}

TEST_F(DwgExportTest, OnlyR2000AndR2004AreWritten) {
    const struct {
        TkwDWGVersion Version;
        const char* Code;
    } refused[] = {{acR2007, "AC1021"},
                   {acR2010, "AC1024"},
                   {acR2013, "AC1027"},
                   {acR2018, "AC1032"},
                   {acR14, "AC1014"}};
    // One writer goes through all the refusals, so anything a refused version left behind would
    // show in the checks of the next round.
    TDwgStandInWriter writer(image.get());
    for (const auto& c : refused) {
        try {
            writer.SetVersion(c.Version);
            ADD_FAILURE() << c.Code;
        } catch (const EDWGExportError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unsupported DWG version ID: ") + c.Code);
        }
        // A refusal must come before any state changes: the writer still has the version and the
        // ten buffers it was created with.
        EXPECT_EQ(writer.Version(), acR2000);
        EXPECT_EQ(writer.SectionBufferCount(), 10);
    }
    // The repeated R2004 step shows that the buffers are not added a second time, and the last
    // step that the list shrinks from 16 back to 10.
    const std::pair<TkwDWGVersion, int> steps[] = {
        {acR2000, 10}, {acR2004, 16}, {acR2004, 16}, {acR2000, 10}};
    for (const auto& [version, buffers] : steps) {
        writer.SetVersion(version);
        EXPECT_EQ(writer.Version(), version);
        EXPECT_EQ(writer.SectionBufferCount(), buffers);
        EXPECT_EQ(writer.MaintenanceVersion(), version == acR2000 ? 6 : 0);
    }
}

TEST_F(DwgExportTest, BufferIndexesOutsideTheListRaise) {
    auto writer = Writer(acR2000);
    auto bits = writer->NewBits();
    // R2000 has ten buffers, numbered 0 to 9, so 10 is the first index past the end. The index 16
    // is past the end of the longer R2004 list too.
    for (int32_t index : {-1, 10, 16}) {
        try {
            writer->WriteSectionData(index, *bits, true);
            ADD_FAILURE() << index;
        } catch (const EDWGExportError& e) {
            EXPECT_STREQ(e.what(), "The section number is invalid");
        }
    }
    writer->SetVersion(acR2004);
    // Index 15 is the last of the sixteen R2004 buffers, so the limit has to follow the current
    // version and not the one the writer began with.
    EXPECT_NO_THROW(writer->WriteSectionData(15, *bits, true));
}

TEST_F(DwgExportTest, R2000FileHeaderLocatorsAndSecondHeader) {
    // The handles are deliberately out of order: objects are written as 0x30, 0x21, 0x25, while
    // the map has to list them by handle. A map that followed the writing order would not stand
    // this test.
    auto writer = Writer(acR2000, {0x30, 0x21, 0x25});
    const Bytes file = Export(*writer);
    ASSERT_GT(file.size(), 97u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 6), "AC1015");
    // The checksum covers everything before its own position at 0x4F and is XORed with a constant,
    // so a change to any earlier field, such as a section's offset, means computing it again.
    EXPECT_EQ(U16(file.data() + 0x4F), UpdateCRC16(file.data(), 0, 0x4F) ^ 0x8461);
    EXPECT_EQ(U32(file.data() + 0x15), 6u);

    TdwgFileStructure s;
    s.Read(file);
    ASSERT_EQ(s.Records().size(), 6u);
    // The template record points at the last four bytes: RS 0 and RS MEASUREMENT.
    const TdwgSectionLocator& tmpl = s.Records()[4];
    EXPECT_EQ(size_t(tmpl.Offset) + 4, file.size());
    EXPECT_EQ(tmpl.Size, 4);
    // The header variables section starts with its sentinel, the classes with theirs.
    EXPECT_TRUE(std::equal(std::begin(DwgHeaderSentinel), std::end(DwgHeaderSentinel),
                           s.Section(dsiHeader).begin()));
    EXPECT_TRUE(std::equal(std::begin(DwgClassesSentinel), std::end(DwgClassesSentinel),
                           s.Section(dsiClasses).begin()));
    // The objects are found at their file offsets through the map.
    ASSERT_EQ(s.ObjectMap().Count() + 1, 3);
    // The reader's map gave Count() 2 for three objects, which is why one is added above. The
    // writer's own ObjectsMap() counts plainly and gives 0 when it is empty.
    for (uint64_t h : {0x21, 0x25, 0x30}) {
        const int32_t i = s.ObjectMap().IndexOfHandle(h);
        ASSERT_GE(i, 0) << h;
        const int32_t at = s.ObjectMap().GetMapElement(i).Location;
        auto bits = CreateDWGBitsForVersion(acR2000, 0, true);
        // The map gives a start but no length, so the span simply runs to the end of the file. The
        // first value read afterwards is the type 42 that WriteStandIn passed on.
        ASSERT_NO_THROW(bits->CreateFromDWGObjectData({file.data() + at, file.size() - at}));
        EXPECT_EQ(bits->ReadBS(), 42);
    }

    // The second header: its own offset, the records with template offset 0, its checksum.
    static constexpr uint8_t begin[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                          0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
    size_t second = 0;
    // The search begins behind the 97 bytes of the file header, and the position found counts from
    // there, so 97 is added below to make it an offset in the file.
    ASSERT_NE(FindBytes(file.data() + 97, begin, file.size() - 97, second, 16), nullptr);
    second += 97;
    // The cursor starts behind the 16 marker bytes, at the size field. The reads below must keep
    // the order in which the fields were written, as nothing in the data names them.
    TkwBitCursor c = MakeBitCursor({file.data() + second + 16, file.size() - second - 16});
    const uint32_t size = static_cast<uint32_t>(DwgReadRL(c));
    EXPECT_EQ(uint32_t(DwgReadBL(c)), second);
    char code[7] = {};
    DwgReadRaw(c, code, 6);
    EXPECT_STREQ(code, "AC1015");
    BitCursorAdvance(c, 8 * 7);
    EXPECT_EQ(DwgReadBS(c), 1559);
    EXPECT_EQ(uint16_t(DwgReadRS(c)), writer->DWGCodePage());
    EXPECT_EQ(DwgReadBS(c), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(DwgReadRC(c), i);
        const int32_t offset = DwgReadBL(c), length = DwgReadBL(c);
        // The template record, number 4, has offset 0 here although the file header holds its real
        // place; its length is the real one in both.
        EXPECT_EQ(offset, i == 4 ? 0 : s.Records()[i].Offset) << i;
        EXPECT_EQ(length, s.Records()[i].Size) << i;
    }
    EXPECT_EQ(DwgReadBS(c), 14);
    // The handle seed, then the control objects in their order: the block control first.
    const uint8_t seedBytes = DwgReadRC(c);
    EXPECT_EQ(DwgReadRC(c), 0);
    BitCursorAdvance(c, 8 * seedBytes);
    const uint8_t blockBytes = DwgReadRC(c);
    EXPECT_EQ(DwgReadRC(c), 1);
    uint64_t block = 0;
    // The handle's bytes stand highest first: 01 2C becomes (0x01 << 8) | 0x2C = 0x12C.
    for (uint8_t i = 0; i < blockBytes; ++i) block = (block << 8) | DwgReadRC(c);
    EXPECT_EQ(block, writer->BlockControl);
    // The stream before the checksum is the size less 14.
    const size_t crcAt = second + 16 + size - 14;
    // The checksum covers the size field as well, since it starts right behind the marker, and its
    // start value is 0xC0C1, where the file header's checksum starts from 0.
    EXPECT_EQ(U16(file.data() + crcAt), UpdateCRC16(file.data() + second + 16, 0xC0C1, size - 14));
}

TEST_F(DwgExportTest, CodePageChangesOnlyItsFieldAndTheChecksum) {
    conv->HeadVarStructPtr()->CodePage = 1252;
    auto first = Writer(acR2000, {0x40});
    const Bytes a = Export(*first);
    conv->HeadVarStructPtr()->CodePage = 1251;
    auto second = Writer(acR2000, {0x40});
    const Bytes b = Export(*second);
    ASSERT_NE(first->DWGCodePage(), second->DWGCodePage());
    for (size_t i = 0; i < 97; ++i) {
        // Position 0x13 is the low byte of the code page, and 0x4F and 0x50 hold the checksum. The
        // high byte at 0x14 is not excepted, so the two code pages used here have to agree in it.
        const bool changes = i == 0x13 || i == 0x4F || i == 0x50;
        if (!changes) {
            EXPECT_EQ(a[i], b[i]) << i;
        }
    }
    EXPECT_EQ(U16(b.data() + 0x13), second->DWGCodePage());
    EXPECT_NE(U16(a.data() + 0x4F), U16(b.data() + 0x4F));
}

TEST_F(DwgExportTest, ObjectMapPagesAreAscendingAndCloseNear2032Bytes) {
    const struct {
        const char* Name;
        size_t Objects;
    } cases[] = {{"none", 0}, {"few", 5}, {"several pages", 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // No export is run: the map is filled by hand and written to its buffer, so the test
        // chooses handles and locations freely.
        auto writer = Writer(acR2004);
        // Written in descending handle order, so locations fall as handles rise.
        std::vector<std::pair<uint64_t, int32_t>> written;
        for (size_t i = 0; i < c.Objects; ++i) {
            // With five objects the handles run 0x10F, 0x10C and so on down to 0x103, while the
            // locations run 4, 14 and so on up to 44. By handle, the first is therefore 0x103 at
            // 44 and the next 0x106 at 34.
            const uint64_t handle = 0x100 + 3 * (c.Objects - i);
            writer->ObjectsMap().AddElement(handle, int32_t(4 + 10 * i), 42, "", 0, nullptr, 10);
            written.emplace_back(handle, int32_t(4 + 10 * i));
        }
        std::sort(written.begin(), written.end());
        writer->WriteObjectMap();
        const std::vector<TMapPage> pages = DecodeObjectMap(writer->SectionBuffer(dsbObjectMap));
        ASSERT_GE(pages.size(), c.Objects == 0 ? 2u : 2u);
        // An empty page closes the map, even after a map without objects, where it follows an
        // empty first page.
        EXPECT_EQ(pages.back().Size, 2u);
        EXPECT_TRUE(pages.back().Deltas.empty());
        if (c.Objects == 0) {
            EXPECT_EQ(pages.size(), 2u);
        }
        std::vector<std::pair<uint64_t, int64_t>> decoded;
        bool negative = false;
        for (size_t p = 0; p < pages.size(); ++p) {
            // Both sums start again at zero on each page, so the first pair of a page holds full
            // values and a page can be read without those before it.
            uint64_t h = 0;
            int64_t l = 0;
            for (const auto& [dh, dl] : pages[p].Deltas) {
                h += dh;
                l += dl;
                // The first pair of a page counts from zero and tells nothing about falling
                // locations, so it is left out. With five objects the second pair is (3, -10),
                // which sets the flag.
                negative |= dl < 0 && &dh != &pages[p].Deltas.front().first;
                decoded.emplace_back(h, l);
            }
            // A page is closed once it holds 2032 bytes or more, never earlier.
            if (p + 2 < pages.size()) {
                EXPECT_GE(pages[p].Size, 2032u);
                // The limit is tested after a pair has been added, so a page may run past 2032 by
                // part of one pair but not by more.
                EXPECT_LT(pages[p].Size, 2032u + 20);
            }
        }
        ASSERT_EQ(decoded.size(), written.size());
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(decoded[i].first, written[i].first);
            EXPECT_EQ(decoded[i].second, written[i].second);
        }
        // Shows that the test really had negative differences to decode. With one object or none
        // there is no second pair.
        if (c.Objects > 1) {
            EXPECT_TRUE(negative);
        }
    }
}

TEST_F(DwgExportTest, ClassesAreNumberedFrom500AndReadBack) {
    // Ten classes are written in any case, 500 to 509. Table styles add four, and clipped inserts
    // add one however many there are: 10 + 4 + 1 = 15 records, with 514 as the last. Without table
    // styles the filter class moves up to 510, so class numbers are not fixed.
    const struct {
        TkwDWGVersion Version;
        bool TableStyles;
        int32_t Clips;
        int32_t Last;
        const char* LastName;
    } cases[] = {{acR2000, false, 0, 509, "RASTERVARIABLES"},
                 {acR2000, true, 2, 514, "SPATIAL_FILTER"},
                 {acR2004, true, 1, 514, "SPATIAL_FILTER"},
                 {acR2004, false, 0, 509, "RASTERVARIABLES"},
                 {acR2004, false, 3, 510, "SPATIAL_FILTER"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Last);
        auto writer = Writer(c.Version, {0x50});
        writer->TableStyles = c.TableStyles;
        writer->ClipInserts = c.Clips;
        const Bytes file = Export(*writer);
        TdwgFileStructure s;
        s.Read(file);
        const auto& records = s.Classes().Records;
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().Number, 500);
        EXPECT_EQ(records.front().DXFName, "IMAGE");
        EXPECT_EQ(records.back().Number, c.Last);
        EXPECT_EQ(records.back().DXFName, c.LastName);
        EXPECT_EQ(records.size(), size_t(c.Last - 499));
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].Number, int32_t(500 + i));
        if (c.Version == acR2004) {
            // The highest class number stands first.
            TkwBitCursor cur = MakeBitCursor(s.Section(dsiClasses));
            // The cursor counts in bits: 16 bytes of sentinel and 4 bytes of size make (16 + 4) *
            // 8 = 160.
            cur.Pos = (16 + 4) * 8;
            EXPECT_EQ(DwgReadBS(cur), c.Last);
        }
    }
}

TEST_F(DwgExportTest, CreatedElementsAreFoundByNameWithoutCase) {
    TkwDWGCreatedElements elements;
    // The handles are added out of order, as 0x20, 0x10, 0x30, and the list is expected to be
    // sorted by the end of the test.
    elements.AddElement(0x20, 0, 499, "Layout1", 0, nullptr, 0);
    elements.AddElement(0x10, 0, 499, "Model", 0, nullptr, 0);
    elements.AddElement(0x30, 0, 48, "", 0, nullptr, 0);
    TkwDWGCreatedElement found;
    ASSERT_GE(elements.IndexOf("layout1", &found), 0);
    EXPECT_EQ(found.Handle, 0x20u);
    EXPECT_EQ(elements.IndexOf("layout2"), -1);
    // CountOf returns the number of elements with a code and puts the index of the first into its
    // second argument, or -1 when there is none.
    int32_t first = -1;
    EXPECT_EQ(elements.CountOf(499, first), 2);
    EXPECT_EQ(elements.CountOf(77, first), 0);
    EXPECT_EQ(first, -1);
    // A handle already there is not added again; the list goes back to handle order.
    EXPECT_EQ(elements.AddElement(0x10, 5, 1, "again", 0, nullptr, 0), 0);
    // Adding a handle that is already known returns the index of the existing element, here 0 for
    // 0x10, and the count stays at 3.
    EXPECT_EQ(elements.Count(), 3);
    EXPECT_EQ(elements.GetElement(0).Handle, 0x10u);
}

TEST_F(DwgExportTest, ResolveHandleOfCreatedElements) {
    auto writer = Writer(acR2000);
    writer->AddCreatedElement("A", 0, 0x61, 500);
    writer->AddCreatedElement("B", 0, 0x62, 500);
    writer->AddCreatedElement("C", 0, 0x63, 501);
    // New handles continue from the converter's highest one, so the first one given below has to
    // be exactly one more.
    const uint64_t before = conv->MaxHandle();
    EXPECT_EQ(writer->ResolveHandle(nullptr, false, false, false, "b", 500), 0x62u);
    // Code 501 has a single element, which is taken even though the name does not match. With the
    // two elements under 500 the choice would be open, so the next call gives 0.
    EXPECT_EQ(writer->ResolveHandle(nullptr, false, false, false, "other", 501), 0x63u);
    EXPECT_EQ(writer->ResolveHandle(nullptr, false, false, false, "other", 500), 0u);
    const uint64_t added = writer->ResolveHandle(nullptr, true, false, false, "other", 500);
    EXPECT_EQ(added, before + 1);
    int32_t first = -1;
    // The new handle is handed out, but the list still holds just A and B for code 500. A code
    // that had no element, such as 502 below, does get one.
    EXPECT_EQ(writer->CreatedElements().CountOf(500, first), 2);
    // A code without elements gets one.
    const uint64_t fresh = writer->ResolveHandle(nullptr, true, false, false, "", 502);
    EXPECT_EQ(writer->CreatedElements().CountOf(502, first), 1);
    EXPECT_EQ(writer->CreatedElements().GetElement(first).Handle, fresh);
    try {
        // With the last flag set, a handle that cannot be found raises an exception, where the
        // calls above returned 0.
        writer->ResolveHandle(nullptr, false, false, true, "none", 503);
        ADD_FAILURE();
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "Handle is invalid");
    }
}

TEST_F(DwgExportTest, AnObjectWithoutHandleIsRefused) {
    auto writer = Writer(acR2000);
    auto bits = writer->NewBits();
    // Handle 0 passes here and is refused only when the object is finished. The object must not
    // have entered the map by then, as the count at the end shows.
    writer->WriteCommonData(42, *bits, 3, nullptr, nullptr, 0);
    try {
        writer->FinishObject(*bits, {}, 42, 0);
        ADD_FAILURE();
    } catch (const EDWGExportError& e) {
        EXPECT_STREQ(e.what(), "Handle is invalid");
    }
    EXPECT_EQ(writer->ObjectsMap().Count(), 0);
}

// A block object stands for the ENDBLK made with its record: asked for one whose record was
// not written, the writer names the record instead of writing anything in its place.
TEST_F(DwgExportTest, ABlockWithoutItsRecordIsRefused) {
    auto writer = Writer(acR2000);
    auto* block = conv->MakeObject<TkwDXFBlock>();
    block->SetName("B");
    // The check sits in Pass because it needs a writer in the middle of an export. The exception
    // is caught there, so the export itself runs to its end.
    writer->Pass = [&](TDwgStandInWriter& w) {
        const int32_t before = w.ObjectsMap().Count();
        try {
            w.ExportEntity(block, MakeDirectExportData(0, dwgBlockHeader, nullptr, 0, 0, 0, 0));
            ADD_FAILURE();
        } catch (const EDWGExportError& e) {
            EXPECT_STREQ(e.what(), "Cannot find block 0");
        }
        // An unchanged count shows that the refusal came before any object was entered in the map.
        EXPECT_EQ(w.ObjectsMap().Count(), before);
    };
    Export(*writer);
    conv->DropObject(block);
}

TEST_F(DwgExportTest, HandlesGivenDuringAnExportAreTakenBack) {
    auto* line = Add(model, MakeEntity<TkwDXFLine>(), "WALLS", 1);
    // The line must start without a handle, or ResolveHandle would have nothing to give and the
    // test nothing to take back.
    line->SetHandle(0);
    const uint64_t maxBefore = conv->MaxHandle();
    // The handles have to be taken back on both ways out of an export, the normal end and an
    // exception from the middle of it.
    for (bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        auto writer = Writer(acR2000, {0x70});
        writer->Pass = [&](TDwgStandInWriter& w) {
            const uint64_t h = w.ResolveHandle(line, true, false, true, "", 0);
            EXPECT_NE(h, 0u);
            // During the export the new handle is stored in the entity itself, so that later
            // references to the line find the same one.
            EXPECT_EQ(line->Handle(), h);
            if (raise) throw EDWGExportError("stop");
        };
        if (raise)
            EXPECT_THROW(Export(*writer), EDWGExportError);
        else
            Export(*writer);
        EXPECT_EQ(line->Handle(), 0u);
        EXPECT_EQ(conv->MaxHandle(), maxBefore);
    }
    // Two exports of the same drawing give the same bytes (the dates are the drawing's own).
    auto writer = Writer(acR2004, {0x70, 0x71});
    writer->Pass = [&](TDwgStandInWriter& w) { w.ResolveHandle(line, true, false, true, "", 0); };
    // The same writer exports twice. If the first run left a handle on the line or raised the
    // highest handle, the second file would differ from the first.
    const Bytes a = Export(*writer);
    const Bytes b = Export(*writer);
    EXPECT_EQ(a, b);
}

// A decoder that reads nothing but the extended data it is handed.
class TDwgEEDProbe : public TdwgObject {
public:
    // The method is empty because the tests call ReadEED directly; the probe adds no reading of
    // its own after the extended data.
    void ReadData(TkwBitCursor&) override {}
};

TEST_F(DwgExportTest, ExtendedDataReadsBackThroughTheReader) {
    auto* line = Add(model, MakeEntity<TkwDXFLine>(), "WALLS", 1);
    TkwDXFEntity* appID = conv->FindOrAddTableEntry("QELAPP", csAppID, true);
    TkwDXFEntity* orphan = conv->FindOrAddTableEntry("NOAPP", csAppID, true);
    uint64_t h = 0;
    conv->ProvideHandle(h);
    appID->SetHandle(h);
    // ProvideHandle works on the variable it is given, which still holds the first application's
    // handle, so it is set back to 0 before the second call.
    h = 0;
    conv->ProvideHandle(h);
    orphan->SetHandle(h);
    const std::string longText(300, 'x');
    auto data = std::make_unique<TkwCADExtendedData>();
    data->AddString(1001, "QELAPP");
    data->AddString(1000, "short");
    data->AddString(1002, "{");
    data->AddInt16(1070, 12);
    data->AddInt(1071, 70000);
    data->AddDouble(1040, 2.5);
    data->AddPoint(1010, {1, 2, 3});
    data->AddPoint2D(1011, {4, 5});
    data->AddString(1003, "WALLS");
    data->AddString(1002, "}");
    data->AddString(1000, "tail");
    conv->SetEntityEEDItem(line, std::make_unique<TkwExtendedDataItem>(std::move(data)),
                           appID->Handle());
    // Only the name: nothing to write, and no block of size 0 that would end the data.
    auto bare = std::make_unique<TkwCADExtendedData>();
    bare->AddString(1001, "NOAPP");
    conv->SetEntityEEDItem(line, std::make_unique<TkwExtendedDataItem>(std::move(bare)),
                           orphan->Handle());

    auto writer = Writer(acR2000);
    // Extended data refers to its application by handle, not by name. The handle registered here,
    // 0x4A, is the one expected when the data is read back.
    writer->RegisterAppID("QELAPP", 0x4A);
    auto bits = writer->NewBits();
    writer->WriteExtendedData(*bits, line, line->Handle());
    bits->WriteRC(uint8_t(0xA5));  // what follows the extended data must still be in step

    TDwgEEDProbe probe;
    TkwBitCursor c = MakeBitCursor(bits->Bytes());
    probe.ReadEED(c);
    // Reading the marker byte correctly shows that the reader stopped exactly where the writer
    // did, including for NOAPP, which must leave no trace.
    EXPECT_EQ(DwgReadRC(c), 0xA5);
    ASSERT_EQ(probe.EEDDataList().size(), 1u);
    EXPECT_EQ(probe.EEDDataList()[0].first, 0x4Au);
    const TkwCADExtendedData& read = probe.EEDDataList()[0].second->Data();
    // Eleven items: the application name as item 0 and the ten added after it. The two braces come
    // back as the bytes 0 and 1, and the layer name as the handle of that layer.
    ASSERT_EQ(read.DataCount(), 11);
    EXPECT_EQ(read.Item(1).Bytes, "short");
    EXPECT_EQ(read.Item(2).Byte, 0);
    EXPECT_EQ(read.Item(3).Int16, 12);
    EXPECT_EQ(read.Item(4).Int, 70000);
    EXPECT_EQ(read.Item(5).Double, 2.5);
    EXPECT_EQ(read.Item(6).Point.Z, 3);
    EXPECT_EQ(read.Item(7).Point.Y, 5);
    EXPECT_EQ(uint64_t(read.Item(8).Int64), conv->LayerByName("WALLS")->Handle());
    EXPECT_EQ(read.Item(9).Byte, 1);
    EXPECT_EQ(read.Item(10).Bytes, "tail");
}

TEST_F(DwgExportTest, ExtendedDataTextsStayWithinTheirLengthByte) {
    auto* line = Add(model, MakeEntity<TkwDXFLine>(), "WALLS", 1);
    TkwDXFEntity* appID = conv->FindOrAddTableEntry("NOIDAPP", csAppID, true);
    uint64_t h = 0;
    conv->ProvideHandle(h);
    appID->SetHandle(h);
    auto data = std::make_unique<TkwCADExtendedData>();
    data->AddString(1001, "NOIDAPP");
    // At 255 letters the text is one too long, because the length byte has to count the closing
    // zero as well. It is cut to 254 letters, as the read at the end confirms.
    data->AddString(1000, std::string(255, 'y'));
    data->AddInt16(1070, 7);
    conv->SetEntityEEDItem(line, std::make_unique<TkwExtendedDataItem>(std::move(data)),
                           appID->Handle());
    // The application has no APPID object in the file: a null handle.
    auto writer = Writer(acR2000);
    auto bits = writer->NewBits();
    writer->WriteExtendedData(*bits, line, line->Handle());
    TkwBitCursor c = MakeBitCursor(bits->Bytes());
    const int32_t size = DwgReadBS(c);
    // A handle byte with code 5 and a byte count of 0, so no handle bytes follow. This stands for
    // the application that was not registered with the writer.
    EXPECT_EQ(DwgReadRC(c), 0x50);
    // Code, length read as one byte, code page, text, terminator, then the next item.
    EXPECT_EQ(DwgReadRC(c), 0);
    const uint8_t length = DwgReadRC(c);
    EXPECT_EQ(length, 255);
    EXPECT_EQ(DwgReadRC(c), 0);
    // Steps over 256 bytes: the second byte of the code page, 254 letters and the closing zero.
    // One byte more or less and the next item's code would not be read as 70.
    BitCursorAdvance(c, 8 * (length + 1));
    EXPECT_EQ(DwgReadRC(c), 70);
    EXPECT_EQ(DwgReadRS(c), 7);
    // One byte of code, three for length and code page, 255 for the cut text with its zero, one
    // more code and a two-byte value make 262. The application handle and the size field are not
    // counted.
    EXPECT_EQ(size, 1 + 3 + 255 + 1 + 2);

    TDwgEEDProbe probe;
    TkwBitCursor r = MakeBitCursor(bits->Bytes());
    probe.ReadEED(r);
    ASSERT_EQ(probe.EEDDataList().size(), 1u);
    EXPECT_EQ(probe.EEDDataList()[0].first, 0u);
    EXPECT_EQ(probe.EEDDataList()[0].second->Data().Item(1).Bytes, std::string(254, 'y'));
    EXPECT_EQ(probe.EEDDataList()[0].second->Data().Item(2).Int16, 7);
}

TEST_F(DwgExportTest, EntityWithoutLayerTakesItsOwnersLayer) {
    // The layer must exist before the second half of the test, which looks up its handle.
    Layer("0");
    auto writer = Writer(acR2000);
    auto vertex = MakeEntity<TkwDXFVertex>();
    auto* polyline = Add(model, MakeEntity<TkwDXFPolyline>(), "WALLS", 1);
    TkwDWGHandleArray handles;
    TkwDirectExportData data;
    // With EntMode 0 the owner's handle is written out, so it comes first in the list; the layer's
    // handle is the last one added.
    data.EntMode = 0;
    data.OwnerHandle = 0x99;
    data.Owner = polyline;
    writer->AddEntityHandles(handles, vertex.get(), data);
    ASSERT_FALSE(handles.empty());
    EXPECT_EQ(handles.front().Handle, 0x99u);
    EXPECT_EQ(handles.back().Code, 5);
    EXPECT_EQ(handles.back().Handle, conv->LayerByName("WALLS")->Handle());
    // Without an owner: layer "0".
    handles.clear();
    data.Owner = nullptr;
    writer->AddEntityHandles(handles, vertex.get(), data);
    EXPECT_EQ(handles.back().Handle, conv->LayerByName("0")->Handle());
}

TEST_F(DwgExportTest, LineWeightCodes) {
    auto writer = Writer(acR2000);
    // With the flag set the code is an index: -1, -2 and -3 give 29, 30 and 31, and 0 or an
    // unknown negative such as -7 gives 29, like -1. Positive weights go to a listed one, so 0.26
    // shares code 7 with 0.25, and 3.0 ends at 23. Without the flag the code is in hundredths, so
    // 0.3 gives 30 and 0.27 gives 25, while a negative loses its fraction: -2.7 becomes -2.
    const struct {
        bool Flag;
        double Weight;
        int32_t Code;
    } cases[] = {{true, -1, 29},   {true, -2, 30},   {true, -3, 31},  {true, 0, 29},
                 {true, -7, 29},   {true, 0.25, 7},  {true, 0.26, 7}, {true, 0.05, 1},
                 {true, 3.0, 23},  {true, 2.11, 23}, {false, -1, -1}, {false, -2.7, -2},
                 {false, 0.3, 30}, {false, 0.27, 25}};
    for (const auto& c : cases)
        EXPECT_EQ(writer->LineWeightToCode(c.Flag, c.Weight), c.Code) << c.Flag << " " << c.Weight;
}

TEST_F(DwgExportTest, AuxiliarySections) {
    // The field has 32 bits and keeps seeds up to 0x7FFFFFFE as they are. From 0x7FFFFFFF on it
    // holds 0xFFFFFFFF, whatever the real seed is.
    const struct {
        uint64_t Seed;
        uint32_t Stored;
    } seeds[] = {{0x7FFFFFFE, 0x7FFFFFFE}, {0x7FFFFFFF, 0xFFFFFFFF}, {0x100000000ull, 0xFFFFFFFF}};
    for (const auto& s : seeds) {
        auto writer = Writer(acR2000);
        // The ten control objects, the 33 scales and the 3 dictionary variables take handles
        // first.
        conv->SetMaxHandle(s.Seed - 47);
        // The handles taken first number 10 + 33 + 3 = 46. Starting from Seed - 47, the last of
        // them is Seed - 1, so the next free handle is Seed itself. An object that takes a further
        // handle shifts this sum.
        const Bytes file = Export(*writer);
        const std::vector<uint8_t>& aux = writer->Kept[dsbAuxHeader];
        (void)file;
        ASSERT_GE(aux.size(), 83u);
        EXPECT_EQ(aux[0], 0xFF);
        EXPECT_EQ(U16(aux.data() + 3), 23);
        // After the fixed fields and the two dates.
        EXPECT_EQ(U32(aux.data() + 79), s.Stored) << std::hex << s.Seed;
    }
    // Brings the highest handle down from the range of the loop above before the template section
    // is tested.
    conv->SetMaxHandle(0x200);
    for (bool metric : {false, true}) {
        conv->HeadVarStructPtr()->Measurement = metric;
        auto writer = Writer(acR2000);
        Export(*writer);
        // Two 16-bit values, low byte first: a zero, then 1 for metric or 0 for the other setting.
        const Bytes expected = {0, 0, uint8_t(metric ? 1 : 0), 0};
        EXPECT_EQ(writer->Kept[dsbTemplate], expected);
    }
}

TEST_F(DwgExportTest, SummaryInformationTexts) {
    auto writer = Writer(acR2004);
    writer->SetDrwProp(dpTitle, "");
    // The value contains a "=" of its own, so the name has to end at the first one and the rest
    // must stay whole.
    writer->AddCustomSummaryInfo("Client", "Someone=else");
    writer->SetDrwProp(dpSubject, "Plans");
    // An entry without "=" is a name with an empty value.
    const_cast<TkwStringList&>(writer->DrwPropCustomSummaryInfo()).Add("Lonely");
    Export(*writer);
    const std::vector<uint8_t>& info = writer->Kept[dsbSummaryInfo];
    ASSERT_GE(info.size(), 3u);
    // An empty title is RS 1 and a zero byte.
    EXPECT_EQ(U16(info.data()), 1);
    EXPECT_EQ(info[2], 0);
    TkwDWGSummaryInfo read;
    ReadDWGSummaryInfo(info, acR2004, read);
    ASSERT_TRUE(read.Read);
    EXPECT_EQ(read.Subject, "Plans");
    ASSERT_EQ(read.Custom.size(), 2u);
    EXPECT_EQ(read.Custom[0].first, "Client");
    EXPECT_EQ(read.Custom[0].second, "Someone=else");
    EXPECT_EQ(read.Custom[1].first, "Lonely");
    EXPECT_EQ(read.Custom[1].second, "");
}

TEST_F(DwgExportTest, R2000PreviewIsFoundThroughTheFileHeader) {
    BuildModel();
    // The layout and its extents are set before the export so that the preview has a drawing to
    // show; the colours of the model are looked for at the end.
    image->SetCurrentLayout(model);
    image->GetExtents();
    auto writer = Writer(acR2000, {0x31});
    const Bytes file = Export(*writer);
    const TkwDwgPreviewImage preview = ReadDwgPreviewImage(file, false);
    ASSERT_EQ(preview.Format, TkwDwgPreviewImage::Dib);
    const platform::DibHeader h = platform::ReadDibHeader(preview.Bytes);
    EXPECT_EQ(h.Width, 180);
    EXPECT_EQ(h.Height, 85);
    EXPECT_EQ(h.BitCount, 8);
    // The header data entry points at 80 zero bytes right before the bitmap.
    const uint32_t seeker = U32(file.data() + 0x0D);
    // The entries start behind 16 bytes of sentinel, 4 of size and 1 of count, 21 in all. Each is
    // a code byte, a 4-byte address and a 4-byte size, so the second entry's address stands at 9 +
    // 1 = 10.
    const uint8_t* entries = file.data() + seeker + 21;
    EXPECT_EQ(entries[0], 1);
    EXPECT_EQ(U32(entries + 5), 80u);
    EXPECT_EQ(U32(entries + 1) + 80, U32(entries + 10));
    // The drawing is in it: its red line and its blue circle.
    const platform::DibParts parts = platform::SplitPackedDib(preview.Bytes);
    const platform::DibImage pixels = platform::DecodeDib(parts.Info, parts.Bits);
    bool red = false, blue = false;
    for (uint32_t p : pixels.Pixels) {
        // The mask drops the top byte of the pixel, so only the colour is compared. One pixel of
        // each colour is enough.
        red |= (p & 0xFFFFFF) == 0xFF0000;
        blue |= (p & 0xFFFFFF) == 0x0000FF;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// What the pages of a paged file hold, read back page by page.
struct TPagedSection {
    std::string Name;
    uint64_t DataSize = 0;
    uint32_t PageSize = 0, Compressed = 0, Id = 0;
    // In the order of the data. PageId counts from 1, so the page's place in the file is
    // Offsets[PageId - 1].
    std::vector<TkwDWGR18StreamPage> Pages;
};

struct TPagedFile {
    std::vector<TkwDWGR18SysPageItem> Items;
    std::vector<uint64_t> Offsets;  // of each item's page
    std::vector<TPagedSection> Sections;
};

// Walks the pages listed from 0x100 on, checks every data page's header and checksums and
// reads the section map (the page before the last).
TPagedFile ReadPagedLayout(const Bytes& AFile, const std::vector<TkwDWGR18SysPageItem>& AItems) {
    TPagedFile out;
    out.Items = AItems;
    uint64_t at = 0x100;
    for (size_t i = 0; i < AItems.size(); ++i) {
        EXPECT_EQ(AItems[i].Number, i + 1);
        EXPECT_EQ(at % 32, 0u);
        out.Offsets.push_back(at);
        // The last two pages are the section map and the page map. They have another kind of
        // header, so the check of data pages stops before them.
        if (i + 2 < AItems.size()) {
            uint32_t w[8];
            std::memcpy(w, AFile.data() + at, 32);
            // The page header is masked with the page's own offset in the file, so it can be read
            // only at its proper place, and a page that moves needs a new mask.
            XorDWordsMask8(w, static_cast<uint32_t>(at));
            EXPECT_EQ(w[0], 0x4163043Bu);
            EXPECT_EQ(w[3], AItems[i].Size);
            EXPECT_EQ(w[7], UpdateAdler32(AFile.data() + at + 32, 0, w[2])) << "page " << i + 1;
            const uint32_t stored1 = w[6];
            // The header's checksum is computed with its own field at zero and starts from the
            // checksum of the data. The data checksum must therefore be made first, and new data
            // means new values for both.
            w[6] = 0;
            EXPECT_EQ(stored1, UpdateAdler32(w, w[7], 32)) << "page " << i + 1;
        }
        at += AItems[i].Size;
    }
    EXPECT_EQ(at, AFile.size());
    std::vector<uint8_t> map;
    ReadSystemPage(AFile, 0x4163003B, out.Offsets[AItems.size() - 2], map);
    // A 20-byte head comes first, then 96 bytes for each section followed by 16 for each of its
    // pages. A first section with two pages takes 96 + 32 = 128 bytes, so the next would start at
    // 148.
    for (size_t p = 20; p + 96 <= map.size();) {
        TPagedSection s;
        std::memcpy(&s.DataSize, map.data() + p, 8);
        const uint32_t pages = U32(map.data() + p + 8);
        s.PageSize = U32(map.data() + p + 12);
        s.Compressed = U32(map.data() + p + 20);
        s.Id = U32(map.data() + p + 24);
        s.Name = reinterpret_cast<const char*>(map.data() + p + 32);
        p += 96;
        for (uint32_t k = 0; k < pages; ++k, p += 16) {
            TkwDWGR18StreamPage page;
            page.PageId = U32(map.data() + p);
            page.ComprSize = U32(map.data() + p + 4);
            std::memcpy(&page.DataOffset, map.data() + p + 8, 8);
            s.Pages.push_back(page);
        }
        out.Sections.push_back(s);
    }
    return out;
}

// The pointer leads into AFile.Sections and holds only as long as that list stays unchanged. An
// unknown name gives null, which callers have to expect.
const TPagedSection* FindSection(const TPagedFile& AFile, std::string_view AName) {
    for (const auto& s : AFile.Sections)
        if (s.Name == AName) return &s;
    return nullptr;
}

// The data of a section put together again from its pages.
Bytes SectionData(const Bytes& AFile, const TPagedFile& ALayout, const TPagedSection& ASection) {
    Bytes out;
    for (const TkwDWGR18StreamPage& page : ASection.Pages) {
        // Page numbers start at 1 while the offsets are indexed from 0, and the data begins behind
        // the 32-byte page header.
        const uint64_t at = ALayout.Offsets[page.PageId - 1] + 32;
        Bytes data(ASection.PageSize);
        // A compressed page unpacks to a full PageSize. A page of another kind is taken just as it
        // is stored, filling included.
        if (ASection.Compressed == 2) {
            TkwDWG2004Compressor c;
            c.Decompress(AFile.data() + at, data.data(), page.ComprSize,
                         static_cast<uint32_t>(data.size()));
        } else {
            data.assign(AFile.data() + at, AFile.data() + at + page.ComprSize);
        }
        EXPECT_EQ(page.DataOffset, out.size());
        out.insert(out.end(), data.begin(), data.end());
    }
    // Cuts off the filling of the last page: 300 bytes in pages of 128 come back as 384 and are
    // shortened to 300.
    out.resize(ASection.DataSize);
    return out;
}

Bytes Pattern(size_t ASize, uint8_t ASeed) {
    Bytes b(ASize);
    // i * 31 alone repeats every 256 bytes, which would hide two pages that changed places. The
    // term i >> 7 changes with each block of 128, so the pages used here differ.
    for (size_t i = 0; i < ASize; ++i) b[i] = static_cast<uint8_t>((i * 31 + ASeed) ^ (i >> 7));
    return b;
}

TEST(DwgPagedLayout, SectionsArePagedNumberedAndMapped) {
    // The rows stand in the order of adding, which is also the order of page numbers. Small stored
    // pages force a split: 300 bytes need two pages of 256 or three of 128, while one page of 384
    // holds them. An empty stream, as for AcDb:Handles, gets no page but is still listed.
    const struct {
        const char* Name;
        size_t Size;  // SIZE_MAX: no stream
        uint32_t Id;
        size_t Pages;
        uint32_t PageData;  // stored bytes of each page (0: any)
    } rows[] = {
        {"", SIZE_MAX, 0, 0, 0},
        {"AcDb:SummaryInfo", 300, 9, 2, 256},
        {"AcDb:Preview", 16001, 10, 1, 16128},
        {"AcDb:AppInfo", 300, 11, 1, 384},
        {"AcDb:FileDepList", 300, 12, 3, 128},
        {"AcDb:RevHistory", SIZE_MAX, 8, 0, 0},
        {"AcDb:AcDbObjects", 70000, 7, 3, 0},
        {"AcDb:ObjFreeSpace", 53, 6, 1, 0},
        {"AcDb:Template", 4, 5, 1, 0},
        {"AcDb:Handles", 0, 4, 0, 0},
        {"AcDb:Classes", 700, 3, 1, 0},
        {"AcDb:AuxHeader", 123, 2, 1, 0},
        {"AcDb:Header", 900, 1, 1, 0},
    };
    // The list is complete before the builder is given addresses of its elements; growing it later
    // could move them.
    std::vector<Bytes> streams;
    for (const auto& r : rows) streams.push_back(Pattern(r.Size == SIZE_MAX ? 0 : r.Size, 7));
    // The first 0x100 bytes are room for the file header. The builder adds its pages behind them,
    // which is where ReadPagedLayout starts.
    Bytes file(0x100, 0);
    TdwgR18SectionMapBuilder builder(file);
    for (size_t i = 0; i < std::size(rows); ++i)
        builder.Add(rows[i].Size == SIZE_MAX ? nullptr : &streams[i], rows[i].Name);
    // Section names come from a fixed set, and an unknown one is refused at once, before anything
    // is built.
    EXPECT_THROW(builder.Add(nullptr, "AcDb:Unknown"), EDWGExportError);
    builder.Build();
    const TPagedFile paged = ReadPagedLayout(file, builder.PageItems());
    EXPECT_EQ(builder.SectionMapID(), paged.Items.size() - 1);
    EXPECT_EQ(builder.SectionPageMapID(), paged.Items.size());
    EXPECT_EQ(builder.LastPageEndOffset(), file.size());
    // The map lists every section by map order: the unnamed one first.
    ASSERT_EQ(paged.Sections.size(), std::size(rows));
    EXPECT_EQ(paged.Sections.front().Name, "");
    uint32_t expectedPage = 1;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.Name);
        const TPagedSection* s = FindSection(paged, r.Name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Id, r.Id);
        EXPECT_EQ(s->Pages.size(), r.Pages);
        // AcDb:RevHistory is added without a stream, yet the map gives it 12 bytes of data and no
        // page. The unnamed section, also without a stream, has size 0.
        const uint64_t size =
            std::string_view(r.Name) == "AcDb:RevHistory" ? 12 : (r.Size == SIZE_MAX ? 0 : r.Size);
        EXPECT_EQ(s->DataSize, size);
        // Pages are numbered in the order the sections were added.
        for (const auto& page : s->Pages) {
            // The counter runs on from section to section, so a gap or a number used twice
            // anywhere fails here.
            EXPECT_EQ(page.PageId, expectedPage++);
            if (r.PageData != 0) {
                EXPECT_EQ(page.ComprSize, r.PageData);
            }
        }
        if (!s->Pages.empty()) {
            const Bytes data = SectionData(file, paged, *s);
            EXPECT_EQ(data, streams[i]);
        }
    }
    // A stored section's last page is filled up with zeros.
    const TPagedSection* list = FindSection(paged, "AcDb:FileDepList");
    // The third page starts at byte 256 of the stream and holds the remaining 300 - 256 = 44
    // bytes; zeros fill it from there to 128.
    const uint64_t last = paged.Offsets[list->Pages.back().PageId - 1] + 32;
    EXPECT_TRUE(std::equal(streams[4].begin() + 256, streams[4].end(), file.begin() + last));
    EXPECT_TRUE(std::all_of(file.begin() + last + 44, file.begin() + last + 128,
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(DwgExportTest, R2004FileOpensThroughTheContainerReader) {
    auto writer = Writer(acR2004, {0x41, 0x3F, 0x50});
    writer->SetDrwProp(dpTitle, "Stand-in");
    const Bytes file = Export(*writer);
    ASSERT_GT(file.size(), 0x100u + 0x6C);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 6), "AC1018");
    EXPECT_EQ(file[0x11], 31);
    EXPECT_EQ(file[0x12], 8);
    EXPECT_EQ(file[0x16], 31);
    EXPECT_EQ(file[0x17], 8);
    EXPECT_EQ(U16(file.data() + 0x13), writer->DWGCodePage());

    // The header block decrypts, its CRC recomputes, and its copy closes the file.
    Bytes block(file.begin() + 0x80, file.begin() + 0x80 + 0x6C);
    XorRandomBufferSeed1(block.data(), block.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "AcFssFcAJMB");
    const uint32_t crc = U32(block.data() + 0x68);
    // The stored checksum was computed with its own field at zero, so that field is cleared before
    // it is computed again.
    std::memset(block.data() + 0x68, 0, 4);
    EXPECT_EQ(UpdateCRC32(block.data(), 0, block.size()), crc);
    EXPECT_TRUE(std::equal(file.end() - 0x6C, file.end(), file.begin() + 0x80));
    uint64_t end;
    std::memcpy(&end, block.data() + 0x34, 8);
    // The address marks the end of the pages, and the copy of the header block, 0x6C bytes,
    // follows directly and closes the file.
    EXPECT_EQ(end + 0x6C, file.size());
    uint64_t fromHeader;
    std::memcpy(&fromHeader, block.data() + 0x2C, 8);
    // This field holds the same place counted from the end of the 0x100 header bytes, so the two
    // differ by exactly 0x100.
    EXPECT_EQ(fromHeader + 0x100, end);
    // The last 20 header bytes continue the scrambling sequence past the block.
    uint8_t sequence[256] = {};
    EXPECT_EQ(XorRandomStreamSeed1(sequence, 236), 1779820893u);
    // Scrambling a buffer of zeros leaves the sequence itself. Its bytes 236 to 255 are compared
    // with the file from 0xEC, which is 0x80 + 0x6C, up to 0x100.
    Bytes tail(256, 0);
    XorRandomStreamSeed1(tail.data(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin() + 236, tail.end(), file.begin() + 0xEC));

    TdwgFileStructure s;
    ASSERT_NO_THROW(s.Read(file));
    EXPECT_EQ(s.Version(), acR2004);
    EXPECT_EQ(s.Classes().Records.size(), 10u);
    EXPECT_EQ(s.ObjectMap().Count() + 1, 3);
    ASSERT_TRUE(s.SummaryInfo().Read);
    EXPECT_EQ(s.SummaryInfo().Title, "Stand-in");
    // The first object lies behind the section's leading word.
    const int32_t first = s.ObjectMap().IndexOfHandle(0x41);
    ASSERT_GE(first, 0);
    const auto objects = s.Section(dsiObjects);
    EXPECT_EQ(U32(objects.data()), 0x0DCAu);
    EXPECT_EQ(s.ObjectMap().GetMapElement(first).Location - s.Records()[dsiObjects].Offset, 4);

    // Pages are numbered from 1 in file order, SummaryInfo's first, the maps after the rest.
    uint32_t w[8];
    std::memcpy(w, file.data() + 0x100, 32);
    XorDWordsMask8(w, 0x100);
    // 9 is the Id of AcDb:SummaryInfo, the section whose page is the first in the file.
    EXPECT_EQ(w[1], 9u);
    // The header gives the address of the section's data, so the 32 bytes of page header are
    // added: 0x100 + 32 = 0x120.
    EXPECT_EQ(U32(file.data() + 0x20), 0x100u + 32);
}

TEST_F(DwgExportTest, R2004PreviewIsFoundThroughTheFileHeader) {
    auto writer = Writer(acR2004, {0x31});
    const Bytes file = Export(*writer);
    const uint32_t preview = U32(file.data() + 0x0D);
    ASSERT_GT(preview, 0x100u);
    EXPECT_TRUE(std::equal(std::begin(DwgPreviewSentinel), std::end(DwgPreviewSentinel),
                           file.begin() + preview));
    // The addresses in the page count from the preview's data in the file.
    EXPECT_EQ(file[preview + 21], 1);
    // Two entries of 9 bytes follow the first 21, so the data starts at 21 + 18 = 39. The bitmap
    // comes after the 80 bytes of header data.
    EXPECT_EQ(U32(file.data() + preview + 22), preview + 39);
    EXPECT_EQ(file[preview + 30], 2);
    EXPECT_EQ(U32(file.data() + preview + 31), preview + 39 + 80);
    // The page's checksums were made again after the addresses changed.
    uint32_t w[8];
    // The page header stands 32 bytes before the data, and its mask is taken from the page's
    // offset and not from the preview's.
    const uint32_t page = preview - 32;
    std::memcpy(w, file.data() + page, 32);
    XorDWordsMask8(w, page);
    EXPECT_EQ(w[7], UpdateAdler32(file.data() + preview, 0, w[2]));
    const TkwDwgPreviewImage image = ReadDwgPreviewImage(file, false);
    ASSERT_EQ(image.Format, TkwDwgPreviewImage::Dib);
    const platform::DibHeader h = platform::ReadDibHeader(image.Bytes);
    EXPECT_EQ(h.Width, 180);
    EXPECT_EQ(h.Height, 85);
    EXPECT_EQ(h.BitCount, 8);
    // All of it is one stored page, so the pixels read are the ones written.
    const platform::DibParts parts = platform::SplitPackedDib(image.Bytes);
    const platform::DibImage pixels = platform::DecodeDib(parts.Info, parts.Bits);
    // No model is built in this test, so the first and the last pixel of the 180 by 85 picture
    // must show the white background.
    EXPECT_EQ(pixels.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels.At(179, 84) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// Every object of the drawing's sections and blocks that keeps extended data.
void CollectWithExtendedData(const TkwDXFConverter& AConverter, const TkwDXFEntity* AList,
                             int ADepth, std::set<const TkwDXFEntity*>& ASeen,
                             std::vector<TkwDXFEntity*>& AOut) {
    // A null list is allowed and gives nothing, as for a section the drawing does not have.
    for (int32_t i = 0; AList && i < AList->Count(); ++i) {
        TkwDXFEntity* e = AList->GetEntity(i);
        // The same entity can be reached through a section and through a block; the set lets it
        // into the result once.
        if (!e || !ASeen.insert(e).second) continue;
        // Extended data is kept under the entity's handle, so an entity without one is passed
        // over, though its children are still visited.
        if (e->Handle() != 0 && !AConverter.EEDItemKeys(e->Handle()).empty()) AOut.push_back(e);
        if (ADepth > 0) CollectWithExtendedData(AConverter, e, ADepth - 1, ASeen, AOut);
    }
}

// The extended data of the sample drawings, DXF and DWG, written as the writer writes it and
// read back by our DWG reader, gives the items the drawing holds.
// The model's classes registered, as a load of a whole drawing needs them.
class DwgExtendedDataCorpus : public rendertest::SceneTest {};

TEST_F(DwgExtendedDataCorpus, ItemsReadBackAsTheDrawingHoldsThem) {
    auto files = qeltest::CorpusDxfFiles();
    QEL_SKIP_WITHOUT_CORPUS(files, ".dxf");
    for (const auto& dwg : qeltest::CorpusFiles(".dwg")) files.push_back(dwg);
    size_t drawings = 0, applications = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::unique_ptr<TkwImageWithHandles> read;
        const bool dwg = qeltest::LowerExtension(path) == ".dwg";
        if (dwg)
            read = std::make_unique<TkwDWGImage>();
        else
            read = std::make_unique<TkwCADdxfImage>();
        TkwImageWithHandles& image = *read;
        // A file the loader is expected to refuse is skipped and does not enter the count of
        // drawings.
        if (!qeltest::LoadsOrIsRefused(path, [&] { image.LoadFromFile(path.string()); })) continue;
        TkwDXFConverter& conv = *image.Converter();
        TDwgStandInWriter writer(&image);
        const TkwDXFGroup* apps = conv.GetSection(csAppID);
        // Each application is registered under the handle it has in the drawing, so a handle read
        // back can be used directly to find the item the converter keeps.
        for (int32_t i = 0; apps && i < apps->Count(); ++i)
            writer.RegisterAppID(apps->GetEntity(i)->Name(), apps->GetEntity(i)->Handle());
        std::set<const TkwDXFEntity*> seen;
        std::vector<TkwDXFEntity*> holders;
        for (int32_t s = 0; s <= int32_t(csObjects); ++s)
            CollectWithExtendedData(conv, conv.GetSection(TConvSection(s)), 2, seen, holders);
        for (int32_t b = 0; b < conv.GetCount(csBlocks); ++b)
            CollectWithExtendedData(conv, conv.GetBlock(b), 1, seen, holders);
        for (TkwDXFEntity* e : holders) {
            auto bits = writer.NewBits();
            writer.WriteExtendedData(*bits, e, e->Handle());
            TDwgEEDProbe probe;
            TkwBitCursor c = MakeBitCursor(bits->Bytes());
            ASSERT_NO_THROW(probe.ReadEED(c)) << std::hex << e->Handle();
            // The reader must have used up every bit that was written. A shorter read would mean a
            // block it did not recognise, even if the items before it were right.
            EXPECT_EQ(c.Pos, bits->BitSize()) << std::hex << e->Handle();
            for (const auto& [app, readItem] : probe.EEDDataList()) {
                const TkwCADExtendedData* read = &readItem->Data();
                const auto* kept =
                    dynamic_cast<const TkwExtendedDataItem*>(conv.GetEEDItem(e->Handle(), app));
                if (!kept) continue;  // made by the entity itself (a hyperlink)
                // What the entity makes of an application itself is written in place of the
                // block a DWG file gave (an attribute's AcDbAttr).
                TkwCADExtendedData own;
                if (dwg && e->GetExtData(own, exporttest::AppNameOf(conv, app))) continue;
                const TkwCADExtendedData& d = kept->Data();
                ++applications;
                ASSERT_EQ(read->DataCount(), d.DataCount()) << std::hex << e->Handle();
                // Starts at 1 because item 0 is the application's name, which the file holds as a
                // handle.
                for (int32_t k = 1; k < d.DataCount(); ++k) {
                    // The drawing's item is first put into the form a DWG file gives back, as a
                    // layer name, for example, returns as a handle and a brace as a byte.
                    // Comparing the raw items would fail on such codes.
                    const TkwExtData a = exporttest::AsDwgKeepsIt(d.Item(k), conv);
                    const TkwExtData& b = read->Item(k);
                    EXPECT_EQ(a.ECode, b.ECode) << k;
                    EXPECT_EQ(int(a.EType), int(b.EType)) << k << " code " << a.ECode;
                    EXPECT_TRUE(exporttest::SameExtDataValue(d, a, *read, b))
                        << k << " code " << a.ECode;
                }
            }
        }
        ++drawings;
    }
    // The totals are printed so that a run in which few items or none were compared can be told
    // from a full one.
    std::cout << "[ corpus   ] extended data written as DWG and read back: " << applications
              << " applications of " << drawings << " drawings\n";
}

}  // namespace
}  // namespace ravlin
