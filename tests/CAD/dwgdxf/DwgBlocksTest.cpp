// The BLOCK entity of a block record, inserts of the library's registered classes, the order of
// a layout's viewports and the layouts dictionary of R14 files; on records built here.
#include <gtest/gtest.h>

#include "CAD/base/Constants.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Sections.h"
#include "CAD/model/Table.h"
#include "CAD/model/Viewport.h"
#include "DwgEntityFiles.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// Builds DWG object records bit by bit, reads them back and checks the drawing that results. The
// record helpers supply bodies, BlocksDrawing::Read puts the two controls in front of them and
// packs all into one file, and BlockFileReader builds the drawing from it. The records meet only
// through fixed handles: 0x0E and 0x1F are the controls, 0x10 the layer and 0x15 the application
// of the extended data, so a handle changed in one helper must change in the others. The insert
// tests read entities without a drawing, while the building tests call single steps of the reader
// on a drawing made by hand.
void EntryHead(TkwDWGBits& b, const std::string& name) {
    b.WriteT(name, 1252, false);
    b.WriteBit(false);
    b.WriteBS(0);
    b.WriteBit(false);
}

// The owner, the extension dictionary (which ends the reactors) and the external reference.
void EntryHandles(TkwDWGBits& b, uint64_t owner = 0) {
    // The second argument is the kind of reference: 4 a soft pointer, 5 a hard pointer, 3 a hard
    // owner, 2 a soft owner. Handles are read by position, so a null one must still be written.
    b.WriteHandle(owner, 4);
    b.WriteHandle(0, 3);
    b.WriteHandle(0, 5);
}

// The layer control 0x0E owning the layer 0x10, which the next function writes.
Bytes LayerControl(TkwDWGVersion v) {
    return PlainObjectRecord(v, 50, 0x0E, [](TkwDWGBits& b) {
        // The count covers only the entries, here 0x10, and not the two null handles before them.
        b.WriteBL(1);
        b.WriteHandle(0, 4);
        b.WriteHandle(0, 3);
        b.WriteHandle(0x10, 2);
    });
}

Bytes LayerRecord(TkwDWGVersion v, uint64_t handle, const std::string& name,
                  uint64_t lineType = 0) {
    return PlainObjectRecord(v, 51, handle, [=](TkwDWGBits& b) {
        EntryHead(b, name);
        // R14 keeps the layer's state in four single bits, R2000 packs it into one short. Both
        // forms write zeros, so the layer is the same in either version.
        if (v <= acR14)
            for (int i = 0; i < 4; ++i) b.WriteBit(false);
        else
            b.WriteBS(0);
        b.WriteBS(1);  // colour
        EntryHandles(b, 0x0E);
        // R2000 stores the plot style ahead of the line type. Without this null handle the line
        // type's handle would be taken for the plot style.
        if (v >= acR2000) b.WriteHandle(0, 5);  // plot style
        b.WriteHandle(lineType, 5);             // line type
    });
}

// A block record without entities whose BLOCK entity is blockEntity.
Bytes BlockRecord(TkwDWGVersion v, uint64_t handle, const std::string& name, uint64_t blockEntity) {
    return PlainObjectRecord(v, 49, handle, [=](TkwDWGBits& b) {
        EntryHead(b, name);
        // Four flags: anonymous, has attributes, external reference, overlaid. All are off, so
        // this is an ordinary block.
        for (int i = 0; i < 4; ++i) b.WriteBit(false);
        if (v >= acR2000) b.WriteBit(false);  // loaded
        b.Write3BD({1, 2, 0});
        b.WriteT("", 1252, false);
        if (v >= acR2000) {
            // The inserts are counted by a run of nonzero bytes that a zero byte ends. A lone zero
            // means none, so no insert handles follow the layout at the end.
            b.WriteRC(uint8_t(0));  // no inserts
            b.WriteT("", 1252, false);
            b.WriteBL(0);  // no preview
        }
        EntryHandles(b);
        // This handle ties the record to its BLOCK entity. The tests also pass 0 for none and
        // 0x10, which leads to a layer.
        b.WriteHandle(blockEntity, 3);
        b.WriteHandle(0, 4);  // first and last entity
        b.WriteHandle(0, 4);
        b.WriteHandle(0, 3);                    // ENDBLK
        if (v >= acR2000) b.WriteHandle(0, 5);  // layout
    });
}

// A BLOCK entity owned by its record, on layer 0x10.
EntitySpec BlockEntity(uint64_t handle, uint64_t record, const std::string& name) {
    EntitySpec s;
    s.Type = 4;
    s.Handle = handle;
    // Mode 0 says that the entity stores its owner, which is why the handles begin with the
    // record. In modes 1 and 2, paper and model space, no owner is stored.
    s.Common.Mode = 0;
    s.Fields = [name](TkwDWGBits& b, TkwDWGVersion) { b.WriteT(name, 1252, false); };
    s.Handles = [record](TkwDWGBits& b, TkwDWGVersion) {
        b.WriteHandle(record, 4);
        b.WriteHandle(0, 3);
        b.WriteHandle(0x10, 5);
    };
    return s;
}

// The block-record control 0x1F owning the records listed.
Bytes BlockControl(TkwDWGVersion v, const std::vector<uint64_t>& records) {
    return PlainObjectRecord(v, 48, 0x1F, [=](TkwDWGBits& b) {
        // Counts only the records listed. The handles of model and paper space come after them and
        // are not part of the number.
        b.WriteBL(static_cast<int32_t>(records.size()));
        b.WriteHandle(0, 4);
        b.WriteHandle(0, 3);
        for (uint64_t h : records) b.WriteHandle(h, 2);
        b.WriteHandle(0, 3);  // model and paper space: the reader's own
        b.WriteHandle(0, 3);
    });
}

// Reads a file whose header names the block-record control 0x1F, as the given version.
class BlockFileReader : public EntityReader {
public:
    using EntityReader::EntityReader;
    // The control's handle, the version and the colour reader are set after ReadStructure, so that
    // BuildDrawing works with these values whatever the structure held. The version and the colour
    // reader must be of the same v, or colours would be read in another version's form.
    void ReadWithControl(TkwDWGVersion v) {
        ReadStructure();
        FHeader.BlockRecordControl = 0x1F;
        FVersion = v;
        FColorReader = MakeDwgColorReader(v);
        FDataBase->SetReader(this);
        BuildDrawing();
    }
};

// Members are destroyed in reverse order: the reader goes first, then the bytes and the drawing it
// was given. Tests that reset Reader and Conv by hand keep to the same order.
struct BlocksDrawing {
    TkwConverterRef<TkwDWGConverter> Conv = MakeConverter<TkwDWGConverter>();
    Bytes File;
    std::unique_ptr<BlockFileReader> Reader;

    // The layer and block-record controls, then the records; the block records listed belong
    // to their control.
    void Read(TkwDWGVersion v, const std::vector<uint64_t>& owned,
              const std::vector<std::pair<uint64_t, Bytes>>& records) {
        std::vector<Bytes> bytes{LayerControl(v), BlockControl(v, owned)};
        // Runs parallel to bytes: the handle at an index belongs to the record at that index.
        // Records 0x10, 0x20 and 0x21 give the handles 0x0E, 0x1F, 0x10, 0x20, 0x21.
        std::vector<uint64_t> handles{0x0E, 0x1F};
        for (const auto& [handle, record] : records) {
            handles.push_back(handle);
            bytes.push_back(record);
        }
        File = ObjectFile(v, bytes, handles);
        Reader = std::make_unique<BlockFileReader>(Conv.get(), File);
        Reader->ReadWithControl(v);
    }
    // Counts instead of looking up, so that a second block of the same name shows. A drawing
    // without a blocks section gives 0.
    int32_t BlocksNamed(std::string_view name) const {
        const TkwDXFEntity* blocks = Conv->GetSection(csBlocks);
        int32_t n = 0;
        for (int32_t i = 0; blocks && i < blocks->Count(); ++i)
            if (blocks->GetEntity(i)->Name() == name) ++n;
        return n;
    }
};

class DwgBlocksTest : public ::testing::TestWithParam<TkwDWGVersion> {
protected:
    // Runs before each test and version, so the registration is repeated within one process.
    void SetUp() override { RegisterModelClasses(); }
};

// The entity bears a name other than its record's, which shows where each part comes from: the
// name from record 0x20, the handle 0x21 and the layer from the entity. Both must end in one
// block, not two.
TEST_P(DwgBlocksTest, TheBlockEntityGivesItsRecordsBlockItsLayer) {
    const TkwDWGVersion v = GetParam();
    BlocksDrawing d;
    d.Read(v, {0x20},
           {{0x10, LayerRecord(v, 0x10, "Walls")},
            {0x20, BlockRecord(v, 0x20, "BLK", 0x21)},
            {0x21, EntityRecord(v, BlockEntity(0x21, 0x20, "ignored"))}});
    EXPECT_EQ(d.Reader->StoredError(), "");
    TkwDXFEntity* block = d.Conv->BlockByName("BLK");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(d.Reader->Object(0x21), block) << "the BLOCK handle finds the block";
    EXPECT_EQ(block->Handle(), 0x21u);
    ASSERT_NE(block->Layer(), nullptr);
    EXPECT_EQ(block->Layer()->Name(), "Walls");
    EXPECT_EQ(d.BlocksNamed("BLK"), 1);
    EXPECT_EQ(d.BlocksNamed("ignored"), 0) << "the record names the block";
}

// Four BLOCK entities, one record. 0x21 is the one the record names and becomes its block. 0x22
// repeats the name BLK and is left out. 0x23 has a free name and joins as a block of its own. 0x24
// also has a free name, but its owner 0x99 is not in the file, so it does not join.
TEST_P(DwgBlocksTest, ABlockEntityNoRecordClaimsJoinsOnlyUnderANewName) {
    const TkwDWGVersion v = GetParam();
    BlocksDrawing d;
    d.Read(v, {0x20},
           {{0x10, LayerRecord(v, 0x10, "Walls")},
            {0x20, BlockRecord(v, 0x20, "BLK", 0x21)},
            {0x21, EntityRecord(v, BlockEntity(0x21, 0x20, "BLK"))},
            {0x22, EntityRecord(v, BlockEntity(0x22, 0x20, "BLK"))},
            {0x23, EntityRecord(v, BlockEntity(0x23, 0x20, "LOOSE"))},
            {0x24, EntityRecord(v, BlockEntity(0x24, 0x99, "OWNERLESS"))}});
    EXPECT_EQ(d.Reader->StoredError(), "");
    EXPECT_EQ(d.BlocksNamed("BLK"), 1);
    EXPECT_EQ(d.Reader->Object(0x21), d.Conv->BlockByName("BLK"));
    EXPECT_EQ(d.BlocksNamed("LOOSE"), 1);
    EXPECT_EQ(d.BlocksNamed("OWNERLESS"), 0);
}

// The block comes from its record, so it survives when its entity cannot be read. The handle 0x21
// then leads to nothing, because it is the entity that ties it to the block.
TEST_P(DwgBlocksTest, ABlockEntityThatFailsLeavesTheBlockAndNamesItsHandle) {
    const TkwDWGVersion v = GetParam();
    EntitySpec broken = BlockEntity(0x21, 0x20, "BLK");
    // Only the length 30000 is written and no characters follow, so reading the name runs past the
    // end of the record.
    broken.Fields = [](TkwDWGBits& b, TkwDWGVersion) { b.WriteBS(30000); };  // a text too long
    BlocksDrawing d;
    d.Read(v, {0x20},
           {{0x10, LayerRecord(v, 0x10, "Walls")},
            {0x20, BlockRecord(v, 0x20, "BLK", 0x21)},
            {0x21, EntityRecord(v, broken)}});
    // The handle is reported in hexadecimal, 0x21 as $21. The whole text is compared, so a second
    // error would also show.
    EXPECT_EQ(d.Reader->StoredError(), "EdwgError: Entity handle = $21.");
    ASSERT_NE(d.Conv->BlockByName("BLK"), nullptr);
    EXPECT_EQ(d.Reader->Object(0x21), nullptr);
}

// The record's BLOCK handle leads to the layer 0x10. The block must stay without a layer, and the
// layer's record must still be read as what it is, not used up by the attempt.
TEST_P(DwgBlocksTest, ABlockHandleOfAnotherObjectReadsNothingIntoTheBlock) {
    const TkwDWGVersion v = GetParam();
    BlocksDrawing d;
    d.Read(v, {0x20},
           {{0x10, LayerRecord(v, 0x10, "Walls")}, {0x20, BlockRecord(v, 0x20, "BLK", 0x10)}});
    EXPECT_EQ(d.Reader->StoredError(), "");
    TkwDXFEntity* block = d.Conv->BlockByName("BLK");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Layer(), nullptr);
    auto* layer = dynamic_cast<TkwDXFLayer*>(d.Reader->Object(0x10));
    ASSERT_NE(layer, nullptr) << "the layer is read as a layer";
    EXPECT_EQ(layer->Name(), "Walls");
}

// The two versions lie on either side of the branches in the record helpers, so both layouts are
// run. A further version needs a name of its own here, since the names within a suite must differ.
INSTANTIATE_TEST_SUITE_P(Versions, DwgBlocksTest, ::testing::Values(acR14, acR2000),
                         [](const auto& info) { return info.param == acR14 ? "R14" : "R2000"; });

// ----- inserts of the library's registered classes

// A block of the library's application (handle 0x15) naming class and number in a group.
ObjectBody RegisteredClassData(const std::string& className, int16_t number) {
    return [=](TkwDWGBits& b) {
        // Written apart from b because the size of the items has to stand before them. For
        // DwgTestClipMark, 15 characters, that is 19 bytes of text item, 2 for the opening brace,
        // 3 for each of the two shorts and 2 for the closing brace: 29.
        TkwDWGBits items;
        items.WriteRC(uint8_t(0));
        // The length counts the characters alone, as no NUL is written after them. The 30 that
        // follows stands for code page 1252.
        items.WriteRS(static_cast<int16_t>(className.size()));
        items.WriteRC(uint8_t(30));
        items.WriteBytes(className.data(), static_cast<uint32_t>(className.size()));
        items.WriteRC(uint8_t(2));
        items.WriteRC(uint8_t(0));  // "{"
        items.WriteRC(uint8_t(70));
        items.WriteRS(70);
        // The second short carries the class number; the one before it is 70 in every block.
        items.WriteRC(uint8_t(70));
        items.WriteRS(number);
        items.WriteRC(uint8_t(2));
        items.WriteRC(uint8_t(1));  // "}"
        // The size leaves out the application's handle that follows it. The last short is the size
        // 0 in the place of a further block and ends the extended data.
        b.WriteBS(static_cast<int32_t>(items.Size()));
        b.WriteHandle(0x15, 5);
        b.WriteBytes(items.Bytes().data(), items.Size());
        b.WriteBS(0);
    };
}

EntitySpec InsertWith(uint64_t handle, ObjectBody eed) {
    EntitySpec s;
    s.Type = 7;
    s.Handle = handle;
    s.EED = std::move(eed);
    s.Fields = [](TkwDWGBits& b, TkwDWGVersion v) {
        b.Write3BD({1, 2, 3});
        // R14 stores three scale factors. R2000 puts a two-bit code first, and code 2 says that
        // one value serves all three axes. Both forms give a scale of 2 in X, Y and Z.
        if (v <= acR14)
            b.Write3BD({2, 2, 2});
        else {
            b.WriteBB(2);  // uniform
            b.WriteRD(2);
        }
        b.WriteBD(0);
        b.Write3BD({0, 0, 1});
        b.WriteBit(false);
    };
    s.Handles = [](TkwDWGBits& b, TkwDWGVersion v) {
        // From R2004 a bit in the common data can say that there is no extension dictionary, and
        // then no handle is stored. Earlier versions need the null handle, or the layer's would be
        // taken for it.
        if (v < acR2004) b.WriteHandle(0, 3);
        b.WriteHandle(0x10, 5);  // layer
        b.WriteHandle(0x50, 5);  // block record
    };
    return s;
}

// Name and number must both match the registration. 0x100 has both and becomes the registered
// class; 0x101 has the wrong number and 0x102 an unknown name, so they stay plain inserts. The
// position and scale are checked too, as the change of class must not lose what was read.
TEST(DwgInserts, TheLibrarysOwnDataMakesAnInsertItsRegisteredClass) {
    RegisterEntityClass("DwgTestClipMark", 12,
                        [] { return TkwOwned<>(MakeEntity<TkwCADClipInsert>()); });
    for (const TkwDWGVersion v : {acR14, acR2000, acR2004}) {
        SCOPED_TRACE(int(v));
        const Bytes file =
            EntityFile(v, {InsertWith(0x100, RegisteredClassData("DwgTestClipMark", 12)),
                           InsertWith(0x101, RegisteredClassData("DwgTestClipMark", 13)),
                           InsertWith(0x102, RegisteredClassData("NoSuchClass", 12))});
        EntityReader reader(nullptr, file);
        // The application's handle that RegisteredClassData writes. Only under this handle does
        // the data count as the library's own.
        reader.SetAppID(0x15);
        reader.ReadAs(v);
        EXPECT_EQ(reader.StoredError(), "");
        auto* mark = reader.Object<TkwCADClipInsert>(0x100);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->Handle(), 0x100u);
        EXPECT_EQ(mark->Point().Y, 2.0);
        EXPECT_EQ(mark->Scale().Z, 2.0);
        EXPECT_EQ(reader.ExtendedData(0x100), nullptr) << "the data was taken";
        for (uint64_t plain : {0x101, 0x102}) {
            auto* insert = reader.Object<TkwDXFInsert>(plain);
            ASSERT_NE(insert, nullptr);
            EXPECT_EQ(dynamic_cast<TkwCADClipInsert*>(insert), nullptr);
            EXPECT_EQ(insert->Point().Z, 3.0);
            EXPECT_NE(reader.ExtendedData(plain), nullptr) << "an unknown class keeps its data";
        }
    }
}

// The data is the same that yields the registered class elsewhere, but here the library's
// application is 0x16 while the data belongs to 0x15.
TEST(DwgInserts, DataOfAnotherApplicationLeavesThePlainInsert) {
    RegisterEntityClass("DwgTestClipMark", 12,
                        [] { return TkwOwned<>(MakeEntity<TkwCADClipInsert>()); });
    const Bytes file =
        EntityFile(acR2000, {InsertWith(0x100, RegisteredClassData("DwgTestClipMark", 12))});
    EntityReader reader(nullptr, file);
    reader.SetAppID(0x16);
    reader.ReadAs(acR2000);
    auto* insert = reader.Object<TkwDXFInsert>(0x100);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(dynamic_cast<TkwCADClipInsert*>(insert), nullptr);
}

// ----- building steps that work on the drawing

class BuildingReader : public TdwgReader {
public:
    using TdwgReader::FHandles;
    using TdwgReader::FModel;
    using TdwgReader::FPaper;
    using TdwgReader::NameOldLayoutsDictionary;
    using TdwgReader::PrepareDrawing;
    using TdwgReader::TdwgReader;
    // These tests read no file that could set the version, so they set it themselves.
    void SetFileVersion(TkwDWGVersion v) { FVersion = v; }
};

TEST(DwgBuilding, EachPaperBlockNumbersItsViewportsInItsLayoutsOrder) {
    RegisterModelClasses();
    auto conv = MakeConverter<TkwDWGConverter>();
    TkwOwned<TkwDXFBlock> owned = MakeBlock();
    TkwDXFBlock* block = owned.get();
    block->SetName("*PAPER_SPACE7");
    // SetLayoutViewports names the block by the handle of its record, so 0x40 has to be the same
    // in both places.
    BlockRecordOf(block)->SetHandle(0x40);
    ASSERT_GE(AddOwnedEntity(conv->GetSection(csBlocks), std::move(owned)), 0);
    std::map<uint64_t, TkwDXFViewport*> viewports;
    for (uint64_t h : {0x30, 0x31, 0x32}) {
        auto vp = MakeEntity<TkwDXFViewport>();
        vp->SetHandle(h);
        // The pointer is taken before the viewport moves into the block, which then owns it and
        // keeps it alive for the checks.
        viewports[h] = vp.get();
        ASSERT_GE(AddOwnedEntity(block, std::move(vp)), 0);
    }
    const Bytes none;
    TdwgReader reader(conv.get(), none);
    // A handle twice, one of no viewport of the block: each listed viewport is numbered once.
    reader.SetLayoutViewports(0x40, {0x32, 0x99, 0x30, 0x32});
    // Takes the list 0x32, 0x99, 0x30, 0x32 in order. 0x32 gets index 0 and ID 1; 0x99 is skipped
    // without using up a number; 0x30 gets index 1 and ID 2; the second 0x32 changes nothing.
    reader.SetViewportOrder();
    EXPECT_EQ(viewports[0x32]->OrdIndex(), 0);
    EXPECT_EQ(viewports[0x32]->ThisID(), 1);
    EXPECT_EQ(viewports[0x30]->OrdIndex(), 1);
    EXPECT_EQ(viewports[0x30]->ThisID(), 2);
    EXPECT_EQ(block->ViewPortWithMinIndex(), viewports[0x32]);
}

// Entities ask for the standard line types by place: the entry there when it bears the name,
// else the entry of that name; one dropped since it was found is never given again.
TEST(DwgBuilding, StandardLineTypesAreFoundByPlaceOrByName) {
    RegisterModelClasses();
    auto conv = MakeConverter<TkwDWGConverter>();
    TkwDXFEntity* table = conv->GetSection(csLTypes);
    ASSERT_NE(table, nullptr);
    TkwDXFEntity* byBlock = conv->FindOrAddTableEntry("BYBLOCK", csLTypes, true);
    TkwDXFEntity* byLayer = conv->FindOrAddTableEntry("BYLAYER", csLTypes, true);
    TkwDXFEntity* continuous = conv->FindOrAddTableEntry("CONTINUOUS", csLTypes, true);
    ASSERT_TRUE(byBlock && byLayer && continuous);
    // CONTINUOUS first: the other two are not at their places either.
    const int32_t at = table->IndexOfEntity(continuous);
    // Moves CONTINUOUS to the front one swap at a time, which keeps the order of the others. From
    // BYBLOCK, BYLAYER, CONTINUOUS it makes CONTINUOUS, BYBLOCK, BYLAYER, so places 0, 1 and 2 all
    // hold the wrong name and the search by name has to answer.
    for (int32_t i = at; i > 0; --i) table->ExchangeEntity(i, i - 1);
    const Bytes none;
    TdwgReader reader(conv.get(), none);
    // The second round asks the same reader again, so an answer it has kept must equal the one it
    // first found.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(reader.StandardLineType(0), byBlock);
        EXPECT_EQ(reader.StandardLineType(1), byLayer);
        EXPECT_EQ(reader.StandardLineType(2), continuous);
    }
    // Only places 0 to 2 stand for a line type; a number on either side gives null.
    EXPECT_EQ(reader.StandardLineType(-1), nullptr);
    EXPECT_EQ(reader.StandardLineType(3), nullptr);
    conv->DropObject(continuous);
    ASSERT_LT(table->IndexOfEntity(continuous), 0);
    EXPECT_EQ(reader.StandardLineType(2), nullptr);
    // Spelled differently from the entry dropped, so the search by name must disregard case. The
    // reader must also look again after having answered null.
    TkwDXFEntity* again = conv->FindOrAddTableEntry("Continuous", csLTypes, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(reader.StandardLineType(2), again);
    // Without a drawing there is no table to search, and the answer is null.
    TdwgReader alone(nullptr, none);
    EXPECT_EQ(alone.StandardLineType(1), nullptr);
}

TEST(DwgBuilding, AnOldFileNamesTheDictionaryOfItsModelLayout) {
    RegisterModelClasses();
    struct Case {
        const char* name;
        TkwDWGVersion v;
        uint64_t layoutsDict;
        bool modelHasLayout;
        const char* modelOwner;  // the expected names of the two dictionaries
        const char* paperOwner;
    };
    // The name is given only in an R14 file whose LayoutsDict is 0. The dictionary holding the
    // model's layout is preferred, the paper layout's comes second, and never are both renamed.
    // The last two cases each change one condition and leave both names alone.
    const Case cases[] = {
        {"R14: the model layout's", acR14, 0, true, "ACAD_LAYOUT", "P"},
        {"R14 without a model layout: the paper layout's", acR14, 0, false, "M", "ACAD_LAYOUT"},
        {"R14 that names its layouts dictionary", acR14, 0x77, true, "M", "P"},
        {"R2000", acR2000, 0, true, "M", "P"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto conv = MakeConverter<TkwDWGConverter>();
        const Bytes none;
        BuildingReader reader(conv.get(), none);
        // Comes first, because the dictionaries below are built around the reader's FModel and
        // FPaper.
        reader.PrepareDrawing();
        reader.SetFileVersion(k.v);
        reader.FHandles.LayoutsDict = k.layoutsDict;
        // Owns the dictionaries for the length of a case. When the vector grows it moves the
        // owners, not the dictionaries, so the pointers handed out stay valid.
        std::vector<TkwOwned<>> keep;
        auto dictionaryOf = [&](TkwDXFEntity* block, const char* name) {
            TkwOwned<> dictionary = NewEntityOfClass("TkwDXFDictionary");
            dictionary->SetName(name);
            auto layout = MakeEntity<TkwDXFLayout>();
            layout->SetPaperSpaceBlock(block);
            EXPECT_GE(AddOwnedEntity(dictionary.get(), std::move(layout)), 0);
            keep.push_back(std::move(dictionary));
            return keep.back().get();
        };
        // Without a model layout this dictionary still holds a layout, but one that names no
        // block, so it cannot be recognised as the model's.
        TkwDXFEntity* model = dictionaryOf(k.modelHasLayout ? reader.FModel : nullptr, "M");
        TkwDXFEntity* paper = dictionaryOf(reader.FPaper, "P");
        reader.NameOldLayoutsDictionary();
        EXPECT_EQ(model->Name(), k.modelOwner);
        EXPECT_EQ(paper->Name(), k.paperOwner);
        for (auto& dictionary : keep)  // the layouts let their blocks go before the drawing
            for (int32_t i = 0; i < dictionary->Count(); ++i)
                if (auto* layout = dynamic_cast<TkwDXFLayout*>(dictionary->GetEntity(i)))
                    layout->SetPaperSpaceBlock(nullptr);
    }
}

}  // namespace

namespace {

// ----- references to objects the drawing does not hold

// A line on layer 0x10 with line type 0x11, in model space.
EntitySpec LineOn() {
    EntitySpec s;
    s.Type = 19;
    s.Handle = 0x100;
    s.Common.LTFlags = 3;  // by handle
    s.Fields = [](TkwDWGBits& b, TkwDWGVersion) {
        // R2000 form: the start's X and Y are stored in full, and a code 0 takes the end's value
        // from the start. The line runs from (1, 2) to (1, 2), which is enough as only its
        // references matter.
        b.WriteBit(true);  // Z is 0
        b.WriteRD(1);
        b.WriteBB(0);  // end X: the default
        b.WriteRD(2);
        b.WriteBB(0);
        b.WriteBit(true);  // no thickness
        b.WriteBit(true);  // default extrusion
    };
    s.Handles = [](TkwDWGBits& b, TkwDWGVersion) {
        b.WriteHandle(0, 3);
        b.WriteHandle(0x10, 5);
        b.WriteHandle(0x11, 5);
    };
    return s;
}

// The line type 0x11 "STRAY", without a control to belong to.
Bytes StrayLineType() {
    return PlainObjectRecord(acR2000, 57, 0x11, [](TkwDWGBits& b) {
        EntryHead(b, "STRAY");
        b.WriteT("", 1252, false);
        b.WriteBD(0);
        b.WriteRC(uint8_t('A'));
        // No dashes follow. The 256 bytes of text area are stored all the same, so leaving them
        // out would shift the handles.
        b.WriteRC(uint8_t(0));
        b.WriteBytes(uint8_t(0), 256);
        EntryHandles(b);
    });
}

// The file has records for the layer, line type and block but no controls, so the handles lead to
// objects that no table of the drawing holds. An entity keeping such a pointer would outlive its
// target.
TEST(DwgReferences, EntitiesTakeNoLayerLineTypeOrBlockTheDrawingDoesNotHold) {
    RegisterModelClasses();
    // No entry has a control to belong to: the reader frees them when it goes.
    const Bytes lineType = StrayLineType();
    const Bytes file = ObjectFile(
        acR2000,
        {LayerRecord(acR2000, 0x10, "Stray"), lineType, BlockRecord(acR2000, 0x50, "STRAYBLOCK", 0),
         EntityRecord(acR2000, LineOn()), EntityRecord(acR2000, InsertWith(0x101, {}))},
        {0x10, 0x11, 0x50, 0x100, 0x101});
    auto conv = MakeConverter<TkwDWGConverter>();
    const TdwgLoadResult result = LoadDwg(*conv, file);
    EXPECT_EQ(result.Warning, "");
    TkwDXFEntity* line = conv->ModelSpaceBlock()->FindEntByHandle(0x100, false, false);
    ASSERT_NE(line, nullptr);
    // The line may have no layer or another one; only the stray is ruled out. The line type is
    // checked the same way.
    if (line->Layer()) {
        EXPECT_NE(line->Layer()->Name(), "Stray");
    }
    if (line->LineType()) {
        EXPECT_NE(line->LineType()->Name(), "STRAY");
    }
    auto* insert =
        dynamic_cast<TkwDXFInsert*>(conv->ModelSpaceBlock()->FindEntByHandle(0x101, false, false));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->BlockRecord(), nullptr);
    conv.reset();  // the line let go of nothing it did not hold
}

// The layer belongs to its control and stays in the drawing, while the line type it names, 0x11,
// has no control and goes with the reader.
TEST(DwgReferences, ALayerTakesNoLineTypeTheDrawingDoesNotHold) {
    RegisterModelClasses();
    BlocksDrawing d;
    d.Read(acR2000, {},
           {{0x10, LayerRecord(acR2000, 0x10, "Walls", 0x11)}, {0x11, StrayLineType()}});
    // Done before the checks, so that a layer still pointing to the line type would be caught
    // using a freed object.
    d.Reader.reset();  // frees the line type no table took
    auto* layer = dynamic_cast<TkwDXFLayer*>(d.Conv->LayerByName("Walls"));
    ASSERT_NE(layer, nullptr);
    if (layer->LineType()) {
        EXPECT_NE(layer->LineType()->Name(), "STRAY");
    }
    d.Conv.reset();  // the layer lets go of nothing it did not hold
}

TEST(DwgReferences, ASecondControlOfOneKindLeavesTheFirstOnesTable) {
    RegisterModelClasses();
    // Type 50 as in LayerControl, but with handle 0x0F and owning 0x12, so the file holds two
    // controls for the same table.
    const Bytes secondControl = PlainObjectRecord(acR2000, 50, 0x0F, [](TkwDWGBits& b) {
        b.WriteBL(1);
        b.WriteHandle(0, 4);
        b.WriteHandle(0, 3);
        b.WriteHandle(0x12, 2);
    });
    BlocksDrawing d;
    d.Read(acR2000, {},
           {{0x10, LayerRecord(acR2000, 0x10, "Walls")},
            {0x0F, secondControl},
            {0x12, LayerRecord(acR2000, 0x12, "Doors")}});
    ASSERT_NE(d.Conv->LayerByName("Walls"), nullptr) << "the first control's table stays";
    // The layer is looked up once more with the reader gone, which shows that the drawing and not
    // the reader holds it. Nothing is demanded of Doors.
    d.Reader.reset();
    EXPECT_NE(d.Conv->LayerByName("Walls"), nullptr);
    d.Conv.reset();
}

}  // namespace
