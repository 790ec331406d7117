// Objects located through the object map, their heads, streams and extended data, and the
// reader's handling of objects that fail; on small files built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "CAD/dwgdxf/DwgBits.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/XRecords.h"
#include "DwgObjectFiles.h"
#include "XRecordItemChecks.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

class DwgObjectTest : public RecordDecoderTest {
protected:
    static void* MapObject(TdwgReader& r, uint64_t handle) {
        return r.ObjMap().GetMapElement(r.ObjMap().IndexOfHandle(handle)).Obj;
    }
};

}  // namespace

TEST_F(DwgObjectTest, ObjectsAreDecodedByTypeAndClass) {
    const Bytes file = FileOf(acR2000, {{kRecordType, 0x10, "plain"},
                                        {75, 0x11, "no decoder"},
                                        {504, 0x12, "by class"},
                                        {520, 0x13, "class not defined"},
                                        {55, 0x14, "raw image definition"}});
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.StoredError(), "");
    EXPECT_EQ(reader.ObjMap().ObjectsLoaded(), 5);
    EXPECT_EQ(SeenObjects().size(), 2u);
    EXPECT_EQ(SeenObjects()[0x10].Name, "plain");
    EXPECT_EQ(SeenObjects()[0x12].Name, "by class");
    EXPECT_NE(MapObject(reader, 0x10), nullptr);
    for (uint64_t skipped : {0x11, 0x13, 0x14}) EXPECT_EQ(MapObject(reader, skipped), nullptr);
}

TEST_F(DwgObjectTest, InternalTypes) {
    const std::vector<int32_t> classes = {0, 79, 95};
    struct Case {
        int32_t raw, expected;
    } cases[] = {{1, 1},   {54, 0},  {55, 0},   {98, 98},  {99, 0},  {498, 83},
                 {499, 0}, {500, 0}, {501, 79}, {502, 95}, {503, 0}, {-5, -5}};
    for (const Case& c : cases) EXPECT_EQ(DwgInternalType(c.raw, classes), c.expected) << c.raw;
}

TEST_F(DwgObjectTest, FailingObjectsAreDroppedAndTheFirstIsReported) {
    TkwDWGBits huge;
    huge.WriteMS(60000);  // a size far past the end of the file
    const Bytes file = FileOf(acR2000,
                              {{kRecordType, 0x2F, "raises", 1},
                               {kRecordType, 0x30, "reads past its end", 3},
                               {kRecordType, 0x31, "fine"},
                               {kRecordType, 0x32, "rejected", 2},
                               {kRecordType, 0x33, "outside the file"},
                               {kRecordType, 0x34, "fine too"}},
                              {{0x33, 1 << 30}});
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $2F.");
    EXPECT_EQ(reader.ExceptionEntityHandle(), 0x2Fu);
    EXPECT_EQ(reader.ObjectsFailed(), 2);  // the map drops the location outside the file
    EXPECT_THROW(reader.RaiseStoredError(), EdwgError);
    for (uint64_t dropped : {0x2F, 0x30, 0x32, 0x33})
        EXPECT_EQ(MapObject(reader, dropped), nullptr);
    EXPECT_NE(MapObject(reader, 0x31), nullptr);
    EXPECT_NE(MapObject(reader, 0x34), nullptr);
    EXPECT_EQ(SeenObjects().count(0x31) + SeenObjects().count(0x34), 2u);
}

TEST_F(DwgObjectTest, ObjectRunningPastTheFileIsReportedByHandle) {
    Bytes record = ObjectRecord(acR2000, {kRecordType, 0x40, "cut"});
    Bytes file = ObjectFile(acR2000, {ObjectRecord(acR2000, {kRecordType, 0x3F, "whole"}), record},
                            {0x3F, 0x40});
    // The last object's size now says more than the file holds.
    const size_t at = static_cast<size_t>(
        std::search(file.begin(), file.end(), record.begin(), record.end()) - file.begin());
    file[at] = 0xFF;
    file[at + 1] = 0x7F;
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $40.");
    EXPECT_EQ(SeenObjects().count(0x3F), 1u);
}

TEST_F(DwgObjectTest, ExtendedDataBlocks) {
    ObjectSpec o{kRecordType, 0x50, "after the data"};
    o.EED = [](TkwDWGBits& b) {
        // Block 1: an unknown code byte, an RS item, a text, a point.
        TkwDWGBits items;
        items.WriteRC(uint8_t(1));  // not a code of the table: skipped
        items.WriteRC(uint8_t(70));
        items.WriteRS(5);
        items.WriteRC(uint8_t(0));
        items.WriteRS(2);
        items.WriteRC(uint8_t(30));
        items.WriteBytes("hi", 2);
        items.WriteRC(uint8_t(10));
        for (double d : {1.0, 2.0, 3.0}) items.WriteRD(d);
        b.WriteBS(static_cast<int32_t>(items.Size()));
        b.WriteHandle(0x12, 5);
        b.WriteBytes(items.Bytes().data(), items.Size());
        // Block 2: the annotation application: its flags read, and the block kept.
        TkwDWGBits anno;
        anno.WriteRC(uint8_t(70));
        anno.WriteRS(1);
        anno.WriteRC(uint8_t(70));
        anno.WriteRS(2);
        b.WriteBS(static_cast<int32_t>(anno.Size()));
        b.WriteHandle(0x13, 5);
        b.WriteBytes(anno.Bytes().data(), anno.Size());
        // Block 3: a real that does not fit its block; the block still ends where it says.
        b.WriteBS(4);
        b.WriteHandle(0x14, 5);
        b.WriteRC(uint8_t(70));
        b.WriteRS(9);
        b.WriteRC(uint8_t(40));
        b.WriteBS(0);
    };
    const Bytes file = FileOf(acR2000, {o});
    TdwgReader reader(nullptr, file);
    reader.ReadStructure();
    reader.SetAnnotativeAppID(0x13);
    reader.BuildDrawing();
    EXPECT_EQ(reader.StoredError(), "");
    EXPECT_EQ(SeenObjects()[0x50].Name, "after the data");
    EXPECT_EQ(SeenObjects()[0x50].AnnotativeFlags, 0x10002);
    const auto* eed = reader.ExtendedData(0x50);
    ASSERT_NE(eed, nullptr);
    ASSERT_EQ(eed->size(), 3u);
    const TkwCADExtendedData& first = (*eed)[0].second->Data();
    EXPECT_EQ((*eed)[0].first, 0x12u);
    ASSERT_EQ(first.DataCount(), 4);
    EXPECT_EQ(first.GetDataInt64(0), 0x12);
    EXPECT_EQ(first.GetDataCode(1), 1070);
    EXPECT_EQ(first.GetDataInt16(1), 5);
    EXPECT_EQ(first.GetDataString(2), "hi");
    EXPECT_EQ(first.GetDataPoint(3).Z, 3.0);
    const TkwCADExtendedData& anno = (*eed)[1].second->Data();
    EXPECT_EQ((*eed)[1].first, 0x13u);
    ASSERT_EQ(anno.DataCount(), 3);
    EXPECT_EQ(anno.GetDataInt16(2), 2);
    const TkwCADExtendedData& third = (*eed)[2].second->Data();
    EXPECT_EQ((*eed)[2].first, 0x14u);
    EXPECT_EQ(third.DataCount(), 2);
}

// Blocks come sorted by their application, those of one application in the order read, however
// the file lists them.
TEST_F(DwgObjectTest, ExtendedDataBlocksComeByApplicationInTheOrderRead) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, int16_t>> read, kept;
    };
    const std::vector<Case> cases = {
        {"one", {{0x12, 1}}, {{0x12, 1}}},
        {"sorted", {{0x12, 1}, {0x20, 2}}, {{0x12, 1}, {0x20, 2}}},
        {"reversed", {{0x30, 1}, {0x20, 2}, {0x12, 3}}, {{0x12, 3}, {0x20, 2}, {0x30, 1}}},
        {"equal apps keep their order",
         {{0x30, 1}, {0x12, 2}, {0x30, 3}, {0x20, 4}, {0x12, 5}, {0x30, 6}},
         {{0x12, 2}, {0x12, 5}, {0x20, 4}, {0x30, 1}, {0x30, 3}, {0x30, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectSpec o{kRecordType, 0x50, "after the data"};
        o.EED = [&c](TkwDWGBits& b) {
            for (const auto& [app, value] : c.read) {
                b.WriteBS(3);
                b.WriteHandle(app, 5);
                b.WriteRC(uint8_t(70));
                b.WriteRS(value);
            }
            b.WriteBS(0);
        };
        SeenObjects().clear();
        const Bytes file = FileOf(acR2000, {o});
        TdwgReader reader(nullptr, file);
        reader.ReadStructure();
        reader.BuildDrawing();
        EXPECT_EQ(reader.StoredError(), "");
        const auto* eed = reader.ExtendedData(0x50);
        ASSERT_NE(eed, nullptr);
        std::vector<std::pair<uint64_t, int16_t>> kept;
        for (const auto& [app, data] : *eed) kept.emplace_back(app, data->Data().GetDataInt16(1));
        EXPECT_EQ(kept, c.kept);
    }
}

namespace {

using TXRecordItems = std::vector<TdwgXRecordItem>;

// An R2000 file of XRecords with these items, the run of the one of handle Cut that many bytes
// shorter than its items.
Bytes XRecordFile(const std::vector<std::pair<uint64_t, TXRecordItems>>& records, uint64_t cut = 0,
                  int32_t cutBytes = 0) {
    std::vector<Bytes> files;
    std::vector<uint64_t> handles;
    for (const auto& record : records) {
        const uint64_t handle = record.first;
        const TXRecordItems& items = record.second;
        files.push_back(PlainObjectRecord(acR2000, 504, handle, [&](TkwDWGBits& b) {
            TkwDWGBits run;
            TdwgFieldOut out(run, acR2000, 1252);
            for (TdwgXRecordItem item : items) DwgFields(out, item);
            b.WriteBL(int32_t(run.Size()) - (handle == cut ? cutBytes : 0));
            b.WriteBytes(run.Bytes().data(), run.Size());
            b.WriteBS(1);
            WriteDefaultHandles(b);
        }));
        handles.push_back(handle);
    }
    return ObjectFile(acR2000, files, handles);
}

const TkwCADExtendedData* XRecordData(TdwgReader& reader, uint64_t handle) {
    const auto* record = dynamic_cast<const TkwDXFXRecord*>(static_cast<TkwDXFEntity*>(
        reader.ObjMap().GetMapElement(reader.ObjMap().IndexOfHandle(handle)).Obj));
    return record ? record->Data() : nullptr;
}

}  // namespace

// XRecords read one after another, each into the items the one before left behind: a longer
// record, a shorter one with other kinds of items at the same places, one whose run ends inside
// its last item (dropped), then one more. Each keeps exactly its own items.
TEST(DwgXRecordObjects, EachRecordKeepsItsOwnItems) {
    const std::string binary(200, '\x5A'), text(40, 't');
    const std::vector<std::pair<uint64_t, TXRecordItems>> records = {
        {0x60,
         {{.Code = 310, .Text = binary},
          {.Code = 1, .Text = text},
          {.Code = 70, .Short = 7},
          {.Code = 311, .Text = binary.substr(0, 100)},
          {.Code = 40, .Real = 1.5}}},
        {0x61, {{.Code = 1, .Text = "ab"}, {.Code = 310, .Text = "\x01\x02\x03"}}},
        {0x62, {{.Code = 1, .Text = "cut"}, {.Code = 310, .Text = binary}}},
        {0x63, {{.Code = 90, .Long = -3}}},
    };
    // 0x62's run ends four bytes inside its binary chunk.
    const Bytes file = XRecordFile(records, 0x62, 4);
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $62.");
    for (const auto& [handle, items] : records) {
        SCOPED_TRACE(handle);
        const auto* record = static_cast<TkwDXFEntity*>(
            reader.ObjMap().GetMapElement(reader.ObjMap().IndexOfHandle(handle)).Obj);
        if (handle == 0x62) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        const auto* xrecord = dynamic_cast<const TkwDXFXRecord*>(record);
        ASSERT_NE(xrecord, nullptr);
        xrecordtest::ExpectItems(*xrecord->Data(), items);
    }
}

// An XRecord's texts and chunks go straight into its store, with room for the bytes its run has
// left. Texts of the code page that grow as UTF-8 outgrow that room, and the store grows under
// the texts and chunks already read; a text keeps its first 255 characters, a character of two
// bytes not split; an empty text or chunk and an item of no value (code 160) keep their places.
TEST(DwgXRecordObjects, TextsAndChunksKeptWhereTheStoreHasThem) {
    const std::string e200 = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xC3\xA9";  // 'e' acute: one byte in code page 1252
        return s;
    }();
    const std::string chunk(255, '\x5A');
    struct TCase {
        uint64_t Handle;
        TXRecordItems Items;
        TXRecordItems Kept;  // as read back
    };
    const TCase cases[] = {
        {0x70,
         {{.Code = 310, .Text = "abc"},
          {.Code = 1, .Text = e200},
          {.Code = 311, .Text = chunk},
          {.Code = 300, .Text = e200 + "xyz" + e200},
          {.Code = 70, .Short = 7}},
         {{.Code = 310, .Text = "abc"},
          {.Code = 1, .Text = e200},
          {.Code = 311, .Text = chunk},
          {.Code = 300, .Text = e200 + "xyz" + e200.substr(0, 2 * 52)},
          {.Code = 70, .Short = 7}}},
        {0x71,
         {{.Code = 1, .Text = ""},
          {.Code = 160},
          {.Code = 310, .Text = ""},
          {.Code = 1, .Text = std::string(300, 'a')},
          {.Code = 40, .Real = -2.5}},
         {{.Code = 1, .Text = ""},
          {.Code = 310, .Text = ""},
          {.Code = 1, .Text = std::string(255, 'a')},
          {.Code = 40, .Real = -2.5}}},
        {0x72,
         {{.Code = 90, .Long = 12}, {.Code = 10, .Point = {1, 2, 3}}},
         {{.Code = 90, .Long = 12}, {.Code = 10, .Point = {1, 2, 3}}}},
    };
    std::vector<std::pair<uint64_t, TXRecordItems>> records;
    for (const TCase& c : cases) records.push_back({c.Handle, c.Items});
    const Bytes file = XRecordFile(records);
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.StoredError(), "");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Handle);
        const TkwCADExtendedData* data = XRecordData(reader, c.Handle);
        ASSERT_NE(data, nullptr);
        xrecordtest::ExpectItems(*data, c.Kept);
    }
}

TEST_F(DwgObjectTest, ExtendedDataLargerThanItsObjectFailsTheObject) {
    ObjectSpec o{kRecordType, 0x2A, "x"};
    o.EED = [](TkwDWGBits& b) {
        b.WriteBS(30000);
        b.WriteHandle(0x12, 5);
    };
    const Bytes file = FileOf(acR2000, {o, {kRecordType, 0x2B, "next"}});
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $2A.");
    EXPECT_EQ(SeenObjects().count(0x2B), 1u);
}

TEST_F(DwgObjectTest, R14ReactorsEndAtTheExtensionDictionary) {
    ObjectSpec o{kRecordType, 0x60, "r14"};
    o.Handles = [](TkwDWGBits& b) {
        b.WriteHandle(0x5, 4);  // owner
        b.WriteHandle(0x61, 4);
        b.WriteHandle(0x62, 4);
        b.WriteHandle(0, 3);  // extension dictionary with no value
        b.WriteHandle(0x63, 4);
    };
    const Bytes file = FileOf(acR14, {o});
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(reader.Version(), acR14);
    EXPECT_EQ(reader.StoredError(), "");
    const Seen& s = SeenObjects()[0x60];
    EXPECT_EQ(s.Owner, 0x5u);
    EXPECT_EQ(s.Reactors, (std::vector<uint64_t>{0x61, 0x62}));
    EXPECT_EQ(s.XDict, 0u);
}

namespace {

// An R2010 object: the data, then the string stream with its size and flag, then the handle
// stream; the handle-stream size is given in front.
Bytes R2010Record(uint64_t handle, const std::u16string& name, int32_t reactors,
                  const std::vector<uint64_t>& handles) {
    TkwDWGBits b;
    b.WriteBB(0);  // type as BOT: one byte
    b.WriteRC(uint8_t(kRecordType));
    b.WriteHandle(handle, 0);
    b.WriteBS(0);  // no extended data
    b.WriteBL(reactors);
    b.WriteBit(true);  // no extension dictionary
    b.WriteRC(uint8_t(0));
    const int64_t strings = b.Position();
    b.WriteBS(static_cast<int32_t>(name.size()));
    for (char16_t ch : name) b.WriteRS(ch);
    const int64_t stringBits = b.Position() - strings;
    // A size past 15 bits puts its high part in a word of its own in front.
    if (stringBits >= 0x8000) b.WriteRS(static_cast<uint16_t>(stringBits >> 15));
    b.WriteRS(
        static_cast<uint16_t>(stringBits >= 0x8000 ? (stringBits & 0x7FFF) | 0x8000 : stringBits));
    b.WriteBit(true);
    const int64_t handleStart = b.Position();
    for (uint64_t h : handles) b.WriteHandle(h, 4);
    return FramedRecord(b, uint64_t(b.Size()) * 8 - uint64_t(handleStart));
}

}  // namespace

TEST_F(DwgObjectTest, R2010TextsAndHandlesComeFromTheirStreams) {
    const Bytes file = ObjectFile(
        acR2000,
        {R2010Record(0x70, u"wide name", 2, {0x5, 0x71, 0x72}), R2010Record(0x73, u"", 0, {0x6}),
         R2010Record(0x74, u"too many reactors", 100000, {0x5})},
        {0x70, 0x73, 0x74});
    TdwgReader reader(nullptr, file);
    reader.ReadStructure();
    reader.SetVersion(acR2010);
    reader.BuildDrawing();
    const Seen& s = SeenObjects()[0x70];
    EXPECT_EQ(s.Name, "wide name");
    EXPECT_EQ(s.Owner, 0x5u);
    EXPECT_EQ(s.Reactors, (std::vector<uint64_t>{0x71, 0x72}));
    EXPECT_EQ(SeenObjects()[0x73].Owner, 0x6u);
    EXPECT_EQ(SeenObjects().count(0x74), 0u);
    EXPECT_EQ(reader.StoredError(), "EdwgError: Entity handle = $74.");
}

TEST_F(DwgObjectTest, R2010TextsOfMoreThan32KiloBytesAreFound) {
    const std::u16string longName(20000, u'w');
    const Bytes file = ObjectFile(
        acR2000, {R2010Record(0x70, longName, 0, {0x5}), R2010Record(0x71, u"after", 0, {0x6})},
        {0x70, 0x71});
    TdwgReader reader(nullptr, file);
    reader.ReadStructure();
    reader.SetVersion(acR2010);
    reader.BuildDrawing();
    EXPECT_EQ(reader.StoredError(), "");
    EXPECT_EQ(SeenObjects()[0x70].Name, std::string(20000, 'w'));
    EXPECT_EQ(SeenObjects()[0x70].Owner, 0x5u);
    EXPECT_EQ(SeenObjects()[0x71].Name, "after");
}

TEST_F(DwgObjectTest, StopEndsTheWalkAndKeepsWhatWasRead) {
    std::vector<ObjectSpec> objects;
    for (uint64_t h = 0x10; h < 0x20; ++h) objects.push_back({kRecordType, h, "o"});
    const Bytes file = FileOf(acR2000, objects);
    TdwgReader reader(nullptr, file);
    int32_t read = 0;
    reader.OnProgress = [&](TProgressStage stage, int32_t, int32_t count) {
        EXPECT_EQ(count, 16);
        if (stage == psRunning) ++read;
    };
    reader.StopRequested = [&] { return read >= 4; };
    reader.ReadFile();
    EXPECT_EQ(SeenObjects().size(), 4u);
    EXPECT_EQ(reader.StoredError(), "");
}

// Objects whose owner is read on their behalf, one that raises, one rejected: every object is
// read once, and a handle asked for after the read answers the map's object (null for the
// failed ones and for a handle the map lacks) without reading anything again.
TEST_F(DwgObjectTest, ObjectsFoundByHandleAreReadOnce) {
    const auto ownedBy = [](uint64_t owner) {
        return [owner](TkwDWGBits& b) {
            b.WriteHandle(owner, 4);
            b.WriteHandle(0, 3);
        };
    };
    std::vector<ObjectSpec> objects;
    for (uint64_t h = 0x10; h < 0x18; ++h)
        objects.push_back({kRecordType, h, "member", 0, {}, ownedBy(h < 0x14 ? 0x30 : 0x31)});
    objects.push_back({kRecordType, 0x30, "owner"});
    objects.push_back({kRecordType, 0x31, "owner that raises", 1});
    objects.push_back({kRecordType, 0x32, "rejected", 2, {}, ownedBy(0x30)});
    const Bytes file = FileOf(acR2000, objects);
    TdwgReader reader(nullptr, file);
    int32_t reads = 0;
    reader.OnProgress = [&](TProgressStage stage, int32_t, int32_t) {
        if (stage == psRunning) ++reads;
    };
    reader.ReadFile();
    EXPECT_EQ(reads, int32_t(objects.size()));
    for (const ObjectSpec& o : objects) {
        SCOPED_TRACE(o.Name);
        TkwDXFEntity* found = reader.FindObject(o.Handle);
        EXPECT_EQ(found, MapObject(reader, o.Handle));
        EXPECT_EQ(found == nullptr, o.Mode != 0);
        EXPECT_EQ(reader.FindObject(o.Handle), found);
    }
    EXPECT_EQ(reader.FindObject(0x99), nullptr);
    EXPECT_EQ(reads, int32_t(objects.size()));
    EXPECT_EQ(SeenObjects().at(0x10).Owner, 0x30u);
}

// A decoder shares its reader's colour reader, counted once however often it is given that
// reader, serves it while it has it, and lets go of it when given none and when it goes.
TEST_F(DwgObjectTest, DecodersHoldTheReadersColourReaderOnce) {
    const Bytes file = FileOf(acR2000, {{kRecordType, 0x10, "o"}});
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    const std::shared_ptr<IColorReader>& colors = reader.ColorReader();
    ASSERT_TRUE(colors);
    const auto served = [&colors] {
        return static_cast<TdwgIndexColorReader*>(colors.get())->Obj();
    };
    const long before = colors.use_count();
    {
        RecordDecoder d;
        d.SetReader(&reader);
        EXPECT_EQ(colors.use_count(), before + 1);
        EXPECT_EQ(served(), &d);
        d.SetReader(&reader);
        EXPECT_EQ(colors.use_count(), before + 1);
        d.SetReader(nullptr);
        EXPECT_EQ(colors.use_count(), before);
        d.SetReader(&reader);
        EXPECT_EQ(colors.use_count(), before + 1);
    }
    EXPECT_EQ(colors.use_count(), before);
    EXPECT_EQ(served(), nullptr);
}

TEST_F(DwgObjectTest, LongOwnerChainsDoNotNestWithoutBound) {
    // Each object is owned by the next one, so reading the first asks for all the others.
    std::vector<ObjectSpec> objects;
    for (uint64_t h = 0x100; h < 0x100 + 60000; ++h) {
        ObjectSpec o{kRecordType, h, "link"};
        o.Handles = [h](TkwDWGBits& b) {
            b.WriteHandle(h + 1, 4);
            b.WriteHandle(0, 3);
        };
        objects.push_back(o);
    }
    const Bytes file = FileOf(acR2000, objects);
    TdwgReader reader(nullptr, file);
    reader.ReadFile();
    EXPECT_EQ(SeenObjects().size(), 60000u);
    EXPECT_EQ(reader.ObjMap().ObjectsLoaded(), 60000);
}

namespace {

// Texts inline on the data cursor, as before R2007.
class InlineDecoder : public TdwgObject {
public:
    explicit InlineDecoder(TkwBitCursor* c) { FStringReader.Make(acR2004, c, 1252, false); }
    void ReadData(TkwBitCursor&) override {}
};

Bytes PlotSettingsBits(TkwDWGVersion v, int32_t rotation) {
    TkwDWGBits b;
    b.WriteT("Setup", 1252, false);
    b.WriteT("Printer", 1252, false);
    b.WriteBS(0x8005);  // bit 15 is not a flag
    for (double m : {1.0, 2.0, 3.0, 4.0}) b.WriteBD(m);
    b.WriteBD(210);
    b.WriteBD(297);
    b.WriteT("A4", 1252, false);
    b.WriteBD(5);
    b.WriteBD(6);
    b.WriteBS(1);  // millimetres
    b.WriteBS(rotation);
    b.WriteBS(4);  // window
    for (double w : {10.0, 20.0, 30.0, 40.0}) b.WriteBD(w);
    if (v < acR2004) b.WriteT("View", 1252, false);
    b.WriteBD(1);
    b.WriteBD(50);
    b.WriteT("mono.ctb", 1252, false);
    b.WriteBS(16);
    b.WriteBD(0.02);
    b.WriteBD(7);
    b.WriteBD(8);
    if (v >= acR2004) {
        b.WriteBS(2);
        b.WriteBS(3);
        b.WriteBS(300);
    }
    b.WriteRC(uint8_t(0xAB));  // what follows the settings
    return Bytes(b.Bytes().begin(), b.Bytes().end());
}

}  // namespace

TEST(DwgPlotSettings, FieldsOfEachVersion) {
    struct Case {
        TkwDWGVersion version;
        int32_t rotation;
        TkwPlotRotation expected;
    } cases[] = {{acR2000, 3, pr90DegreesCW},
                 {acR2004, 7, prNoRotation},
                 {acR2018, 1, pr90DegreesCounterCW}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.version));
        const Bytes bits = PlotSettingsBits(k.version, k.rotation);
        TkwBitCursor c = MakeBitCursor(bits);
        TdwgReader reader(nullptr, {});
        reader.SetVersion(k.version);
        InlineDecoder decoder(&c);
        TkwPlotSettingsData d;
        reader.ReadPlotSettingsData(decoder, d, c);
        EXPECT_EQ(d.PageSetupName, "Setup");
        EXPECT_EQ(d.PrintOrConfigName, "Printer");
        EXPECT_EQ(d.PlotLayoutFlags.Bits(), 5u);
        EXPECT_EQ(d.UnprintableMargin.Left, 1.0);
        EXPECT_EQ(d.UnprintableMargin.Bottom, 2.0);
        EXPECT_EQ(d.UnprintableMargin.Right, 3.0);
        EXPECT_EQ(d.UnprintableMargin.Top, 4.0);
        EXPECT_EQ(d.PlotPaperSize.Y, 297.0);
        EXPECT_EQ(d.PaperSize, "A4");
        EXPECT_EQ(d.PlotPaperUnits, ppuMM);
        EXPECT_EQ(d.PlotRotation, k.expected);
        EXPECT_EQ(d.PlotType, ptWindowSpecified);
        EXPECT_EQ(d.PlotWindowAreaMax.X, 30.0);
        EXPECT_EQ(d.PlotViewName, k.version < acR2004 ? "View" : "");
        EXPECT_EQ(d.DenominatorOfCustomPrintScale, 50.0);
        EXPECT_EQ(d.CurrentStyleSheet, "mono.ctb");
        EXPECT_EQ(d.StandardScaleType, 16);
        EXPECT_EQ(d.PaperImageOrigin.Y, 8.0);
        EXPECT_EQ(d.ShadePlotCustomDPI, k.version >= acR2004 ? 300 : 0);
        EXPECT_EQ(DwgReadRC(c), 0xAB);
    }
}
