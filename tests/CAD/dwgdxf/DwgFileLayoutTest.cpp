/*
 * Builds small drawings and single sections in memory and checks what the layout reader gets out
 * of them or refuses. LocatorFile assembles a whole R2000 file whose locator records lead
 * TdwgFileStructure::Read to the classes, the object map and the measurement; the damage test
 * changes single fields of it. Other tests hand one hand-built section straight to its own reading
 * function, with no file around it. Bad input shows in two ways: some raises EdwgError, some
 * leaves an empty or shortened result.
 */
#include "CAD/dwgdxf/DwgFileLayout.h"

#include <gtest/gtest.h>

#include "CAD/dwgdxf/DwgTypes.h"
#include "DwgTestFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// An R2000 file: header, locator records 0..4, the sections, and the preview at its seeker.
Bytes LocatorFile(uint32_t measurement = 1) {
    const Bytes header(std::begin(DwgHeaderSentinel), std::end(DwgHeaderSentinel));
    const Bytes classes = ClassesSection(acR2000, SampleClasses());
    const Bytes map = ObjectMapSection({{1, 100}, {1, 50}, {3, -60}});
    Bytes meas;
    Append32(meas, measurement);
    // 25 bytes of fixed header, then five records of 9 bytes: a number, a 32-bit offset and a
    // 32-bit size. The first section therefore starts at byte 70.
    Bytes file(25 + 5 * 9, 0);
    std::memcpy(file.data(), "AC1015", 6);
    file[0x13] = 30;  // code page 1252
    Put32(file, 0x15, 5);
    // The position in this array is the record number. Record 3 only repeats the header's bytes to
    // fill its slot. The array holds pointers, so the sections must stay alive until the loop has
    // copied them.
    const Bytes* sections[] = {&header, &classes, &map, &header, &meas};
    Bytes body;
    for (int i = 0; i < 5; ++i) {
        // The file keeps its 70 bytes until the loop ends, so adding the body gathered so far
        // gives an offset from the file's start.
        const uint32_t at = static_cast<uint32_t>(file.size() + body.size());
        file[25 + 9 * i] = static_cast<uint8_t>(i);
        Put32(file, 25 + 9 * i + 1, at);
        Put32(file, 25 + 9 * i + 5, static_cast<uint32_t>(sections[i]->size()));
        Append(body, *sections[i]);
    }
    Append(file, body);
    file.resize(std::max<size_t>(file.size(), 200), 0);  // objects up to offset 150
    // Taken after the padding: the seeker is an absolute offset, and the preview block is built
    // for the same value.
    const uint32_t seeker = static_cast<uint32_t>(file.size());
    Put32(file, 0x0D, seeker);
    Append(file, PreviewBlock(seeker));
    return file;
}

}  // namespace

TEST(DwgFileLayout, LocatorFileReadsItsSections) {
    const Bytes file = LocatorFile();
    TdwgFileStructure s;
    s.Read(file);
    EXPECT_EQ(s.Version(), acR2000);
    EXPECT_EQ(s.CodePage(), 1252u);
    ASSERT_EQ(s.Records().size(), 5u);
    EXPECT_EQ(s.Measurement(), 1);
    EXPECT_FALSE(s.SummaryInfo().Read);

    // Classes: 499 and below are read past; an unknown entity class becomes a proxy entity
    // and keeps its name out of the class names; an unknown object class is ignored.
    const TdwgClassList& c = s.Classes();
    // Records also keeps the ignored class, so it has four entries where Classes has three.
    // Classes is indexed by class number less 500: the table, number 501, is Classes[1].
    ASSERT_EQ(c.Records.size(), 4u);
    EXPECT_EQ(c.Records[0].DXFName, "ACDBDICTIONARYWDFLT");
    EXPECT_EQ(c.Records[1].DXFName, "ACAD_TABLE");
    ASSERT_EQ(c.Classes.size(), 3u);
    EXPECT_EQ(c.Classes[0], 0);
    EXPECT_EQ(c.Classes[1], 84);
    EXPECT_EQ(c.Classes[2], 83);
    int index = -1;
    EXPECT_TRUE(c.AcDbClasses.Find("ACDBTABLE", index));
    EXPECT_EQ(c.AcDbClasses.IntObject(index), 501);
    EXPECT_FALSE(c.AcDbClasses.Find("AcDbMyEntity", index));
    EXPECT_FALSE(c.AcDbClasses.Find("AcDbMyObject", index));

    // Object map: (1, 100), (1, 50), (3, -60) give handles 1, 2, 5 at 100, 150, 90.
    const TkwObjectsMap& m = s.ObjectMap();
    // Count() is the index of the last entry, not the number of entries: three handles give 2.
    ASSERT_EQ(m.Count(), 2);
    const std::pair<uint64_t, int32_t> expected[] = {{1, 100}, {2, 150}, {5, 90}};
    for (const auto& [h, loc] : expected) {
        const int32_t i = m.IndexOfHandle(h);
        // A missing handle gives -1, so the test must stop here before it uses the index.
        ASSERT_GE(i, 0) << h;
        EXPECT_EQ(m.GetMapElement(i).Location, loc);
    }

    // The preview's pixels start behind the header and the palette although its image size
    // field is 0.
    const auto& bmp = s.Preview();
    ASSERT_FALSE(bmp.empty());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    uint32_t total, pixels;
    std::memcpy(&total, bmp.data() + 2, 4);
    std::memcpy(&pixels, bmp.data() + 10, 4);
    EXPECT_EQ(total, bmp.size());
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes put the first
    // pixel at 1078.
    EXPECT_EQ(pixels, 14u + 40 + 1024);
    EXPECT_EQ(bmp[pixels], 1);
}

// The value travels as the four bytes of the section that record 4 points to.
TEST(DwgFileLayout, MeasurementZeroIsImperial) {
    TdwgFileStructure s;
    s.Read(LocatorFile(0));
    EXPECT_EQ(s.Measurement(), 0);
}

TEST(DwgFileLayout, DamagedLocatorFilesRaise) {
    struct Case {
        const char* Name;
        void (*Damage)(Bytes&);
    };
    // The offsets follow the record layout: 25 + 9 + 1 is the offset field of record 1, 25 + 18 +
    // 5 the size field of record 2, where 0xFFFFFFF0 is -16 as a signed number.
    const Case cases[] = {
        {"shorter than the fixed header", [](Bytes& f) { f.resize(20); }},
        {"record count beyond the file", [](Bytes& f) { Put32(f, 0x15, 0x10000000); }},
        {"record past the file end", [](Bytes& f) { Put32(f, 25 + 9 + 1, 0x7FFFFFF0); }},
        {"record of negative size", [](Bytes& f) { Put32(f, 25 + 18 + 5, 0xFFFFFFF0); }},
    };
    for (const auto& c : cases) {
        // A fresh file for each case, so that one damage does not hide another.
        Bytes file = LocatorFile();
        c.Damage(file);
        TdwgFileStructure s;
        EXPECT_THROW(s.Read(file), EdwgError) << c.Name;
    }
}

TEST(DwgFileLayout, ProtectedFileRaisesBeforeAnySection) {
    Bytes file(0x200, 0);
    std::memcpy(file.data(), "AC1018", 6);
    file[0x18] = 1;
    TdwgFileStructure s;
    try {
        s.Read(file);
        FAIL() << "no error";
    } catch (const EdwgError& e) {
        // The text is compared because other damage raises EdwgError too; the type alone would not
        // show that the protection flag was the cause.
        EXPECT_STREQ(e.what(), "Encrypted by password");
    }
}

TEST(DwgFileLayout, ClassesWithoutSentinelOrWithBadSizeReadNothing) {
    Bytes section = ClassesSection(acR2000, SampleClasses());
    TdwgClassList list;
    Bytes noSentinel = section;
    noSentinel[0] ^= 0xFF;
    ReadDWGClasses(noSentinel, acR2000, 6, 1252, list);
    EXPECT_TRUE(list.Records.empty());
    Bytes tooLarge = section;
    // The size field follows the 16-byte sentinel. The length of the whole section, sentinel
    // included, is more than what is left behind the field.
    Put32(tooLarge, 16, static_cast<uint32_t>(section.size()));
    ReadDWGClasses(tooLarge, acR2000, 6, 1252, list);
    EXPECT_TRUE(list.Records.empty());
}

TEST(DwgFileLayout, ObjectMapEndsAtSmallBlockAndDropsOutsideLocations) {
    Bytes map = ObjectMapSection({{1, 10}});
    Append(map, ObjectMapSection({{7, 20}}));  // behind the closing block: not read
    TkwObjectsMap m;
    ReadDWGObjectMap(map, 0, 1000, m);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.IndexOfHandle(7), -1);

    TkwObjectsMap outside;
    // The running offsets are 10, -10 and 4990; with a limit of 1000 only the first entry stays,
    // so Count() is 0, the index of that one entry.
    ReadDWGObjectMap(ObjectMapSection({{1, 10}, {1, -20}, {1, 5000}}), 0, 1000, outside);
    EXPECT_EQ(outside.Count(), 0);
    EXPECT_GE(outside.IndexOfHandle(1), 0);

    // Deltas whose sum passes 64 bits end their block.
    Bytes body = {0x01, 0x0A, 0x01};
    for (int i = 0; i < 9; ++i) body.push_back(0xFF);  // 2^63 - 1
    for (uint8_t b : {0x00, 0x01, 0x05}) body.push_back(b);
    // A block's size is stored high byte first and counts its own two bytes: 15 bytes of body give
    // 17. A size of 2 is thus a block without entries, which closes the map.
    Bytes overflowing = {0, uint8_t(body.size() + 2)};
    Append(overflowing, body);
    for (uint8_t b : {0x12, 0x34, 0, 2, 0, 0}) overflowing.push_back(b);
    TkwObjectsMap ended;
    ReadDWGObjectMap(overflowing, 0, 1000, ended);
    EXPECT_EQ(ended.Count(), 0);
    EXPECT_GE(ended.IndexOfHandle(1), 0);
    EXPECT_EQ(ended.IndexOfHandle(3), -1);
}

// Handles that step by 1, 200 and 70,000 and offsets that step back and forth by one, two and
// three bytes' worth, over two blocks: every entry is kept with its own handle and offset.
TEST(DwgFileLayout, ObjectMapKeepsEntriesOfEveryDeltaLength) {
    const int32_t handleSteps[] = {1, 1, 200, 1, 70000, 1, 1};
    // The low byte count of an offset leaves room for a sign: 63 is the largest value in one byte,
    // 64 already needs two, and 8191 is the largest in two.
    const int32_t offsetSteps[] = {30, -30, 100, 20000, -5000, 1, -20001, 63, -64, 8191};
    std::vector<std::pair<uint32_t, int32_t>> deltas;
    std::vector<std::pair<uint64_t, int32_t>> expected;
    uint64_t handle = 0;
    int32_t offset = 30000;
    for (size_t i = 0; i < 700; ++i) {
        const int32_t h = handleSteps[i % std::size(handleSteps)];
        // Stepping by 3 through ten offsets still meets all of them, and since 7 and 10 share no
        // factor, every handle step is paired with every offset step within 70 entries. Ten
        // entries add 3290 on balance, so offsets stay positive and below the limit of 2^20.
        const int32_t o = offsetSteps[(i * 3) % std::size(offsetSteps)];
        handle += uint64_t(h);
        offset += o;
        deltas.push_back({uint32_t(h), o});
        expected.push_back({handle, offset});
    }
    // A block restarts the sums; its first entry carries the whole handle and offset.
    Bytes map;
    for (size_t from : {size_t(0), size_t(400)}) {
        ravlin::TkwDWGBits body;
        for (size_t i = from; i < std::min(deltas.size(), from + 400); ++i) {
            // Entry 400 opens the second block and is written as its full sum; the entries after
            // it are steps again.
            body.WriteMCHandle(i == from ? expected[i].first : deltas[i].first);
            body.WriteMC(i == from ? expected[i].second : deltas[i].second);
        }
        AppendMapBlock(map, body);
    }
    Append(map, Bytes{0, 2, 0, 0});

    TkwObjectsMap m;
    ReadDWGObjectMap(map, 0, 1u << 20, m);
    ASSERT_EQ(m.Count() + 1, int32_t(expected.size()));
    for (const auto& [h, loc] : expected) {
        const int32_t i = m.IndexOfHandle(h);
        ASSERT_GE(i, 0) << h;
        EXPECT_EQ(m.GetMapElement(i).Location, loc) << h;
    }
}

TEST(DwgFileLayout, PreviewNeedsItsSentinelAndABitmapInsideTheFile) {
    Bytes file(64, 0);
    const Bytes preview = PreviewBlock(64);
    Append(file, preview);
    EXPECT_FALSE(ReadDWGPreviewBitmap(file, 64).empty());
    // One byte off the sentinel is enough to get nothing, as is a seeker far beyond the end.
    EXPECT_TRUE(ReadDWGPreviewBitmap(file, 63).empty());
    EXPECT_TRUE(ReadDWGPreviewBitmap(file, 0xFFFFFFFF).empty());
    Bytes cut = file;
    cut.resize(cut.size() - 10);
    EXPECT_TRUE(ReadDWGPreviewBitmap(cut, 64).empty());
}

TEST(DwgFileLayout, TemplateGivesMeasurement) {
    // A 16-bit character count of 2, two UTF-16 characters, then the measurement at byte 6. In the
    // last call the count of 9 runs past the data, which gives -1.
    Bytes t = {2, 0, 'a', 0, 'b', 0, 1, 0};
    EXPECT_EQ(ReadDWGTemplateMeasurement(t, acR2007), 1);
    t[6] = 0;
    EXPECT_EQ(ReadDWGTemplateMeasurement(t, acR2007), 0);
    EXPECT_EQ(ReadDWGTemplateMeasurement(Bytes{9, 0, 1, 0}, acR2007), -1);
}

namespace {

// A classes section of R2007 and later: the texts in a UTF-16 string stream behind the data,
// found from the size in bits that follows the size fields.
Bytes WideClassesSection(bool highSize) {
    TkwDWGBits d;
    d.WriteRL(0);  // the size in bits, patched below
    d.WriteBS(600);
    d.WriteRC(uint8_t(0));
    d.WriteRC(uint8_t(0));
    d.WriteBit(true);
    const auto classes = SampleClasses();
    for (const auto& c : classes) {
        d.WriteBS(c.Number);
        d.WriteBS(0);
        d.WriteBit(false);
        d.WriteBS(c.ItemClassId);
        // Writes 0, 31, 600, 900 and 1200, which take bit codes of different lengths, so a field
        // misread in one class shifts all that follow.
        for (int i = 0; i < 5; ++i) d.WriteBL(i == 1 ? 0x1F : 300 * i);
    }
    const int64_t strings = d.Position();
    auto tu = [&](const std::string& s) {
        d.WriteBS(static_cast<int32_t>(s.size()));
        for (char ch : s) d.WriteRS(static_cast<uint16_t>(ch));
    };
    for (const auto& c : classes) {
        tu("ObjectDBX Classes");
        tu(c.ClassName);
        tu(c.DXFName);
    }
    // The reader works backwards from the end: the last bit says that texts exist, the 16 bits
    // before it give their length in bits, and that length leads to their start. The length must
    // be taken before this write, or it would count itself.
    d.WriteRS(static_cast<uint16_t>(d.Position() - strings));
    d.WriteBit(true);  // texts present
    // Patched last, because the total has to include the presence bit.
    d.UpdateRL(0, static_cast<uint32_t>(d.Position()));
    Bytes section(std::begin(DwgClassesSentinel), std::end(DwgClassesSentinel));
    Append32(section, d.Size());
    if (highSize) Append32(section, 0);
    Append(section, Bytes(d.Bytes().begin(), d.Bytes().end()));
    section.push_back(0);
    section.push_back(0);
    return section;
}

}  // namespace

TEST(DwgFileLayout, WideClassesComeFromTheStringStream) {
    struct Case {
        TkwDWGVersion Version;
        uint8_t Release;
        bool HighSize;
    };
    // The high half of the size is there in R2010 only from release 4 on, and in R2018 whatever
    // the release.
    for (const Case c : {Case{acR2007, 0, false}, Case{acR2010, 3, false}, Case{acR2010, 4, true},
                         Case{acR2018, 0, true}}) {
        TdwgClassList list;
        ReadDWGClasses(WideClassesSection(c.HighSize), c.Version, c.Release, 0, list);
        ASSERT_EQ(list.Records.size(), 4u) << int(c.Version);
        EXPECT_EQ(list.Records[0].ClassName, "AcDbDictionaryWithDefault");
        EXPECT_EQ(list.Records[1].DXFName, "ACAD_TABLE");
        EXPECT_EQ(list.Records[3].DXFName, "MYOBJECT");
        ASSERT_EQ(list.Classes.size(), 3u);
        EXPECT_EQ(list.Classes[1], 84);
    }
    // A high size that is not 0.
    Bytes bad = WideClassesSection(true);
    // Byte 20 is the high size: 16 bytes of sentinel and 4 of low size come before it.
    Put32(bad, 20, 1);
    TdwgClassList list;
    EXPECT_THROW(ReadDWGClasses(bad, acR2013, 0, 0, list), EdwgError);
}

// A class's DXF name gives its type whatever the case of its letters; a name that differs in
// anything else, or only starts like a known one, gives none.
TEST(DwgFileLayout, ClassTypesByNameIgnoreTheCaseOfLettersOnly) {
    const struct {
        const char* name;
        DwgType type;
    } known[] = {
        {"LWPOLYLINE", DwgType::LWPolyline}, {"lwpolyline", DwgType::LWPolyline},
        {"Hatch", DwgType::Hatch},           {"acad_table", DwgType::AcadTable},
        {"ImageDef", DwgType::ImageDef},     {"IMAGE", DwgType::Image},
    };
    for (const auto& c : known) EXPECT_EQ(DwgClassTypeByName(c.name), int32_t(c.type)) << c.name;
    for (const char* name : {"", "ACAD-TABLE", "ACAD_TABL", "ACAD_TABLES", "IMAGE "})
        EXPECT_EQ(DwgClassTypeByName(name), 0) << name;
    // The explicit length keeps the trailing zero byte in the name; a plain C string would end
    // before it and match HATCH.
    EXPECT_EQ(DwgClassTypeByName(std::string_view("HATCH\0", 6)), 0);
}
