// Blocks and inserts of a DXF file, read as text and as binary DXF into a database.
#include <gtest/gtest.h>

#include <string>

#include "CAD/base/Constants.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// The caller passes complete pair text that ends in a newline, since the closing ENDSEC is
// appended directly behind it. The result holds no EOF; Read adds that once after the sections
// have been joined.
std::string BlocksSection(const std::string& pairs) {
    return "0\nSECTION\n2\nBLOCKS\n" + pairs + "0\nENDSEC\n";
}

// Same contract as BlocksSection. Entities given here without a 67 pair or an owner handle are
// expected in model space, which is where Entity looks them up.
std::string EntitiesSection(const std::string& pairs) {
    return "0\nSECTION\n2\nENTITIES\n" + pairs + "0\nENDSEC\n";
}

// A block with one line, its name given.
std::string BlockWithLine(const std::string& name, const std::string& extra = {}) {
    // The extra pairs go between the header and the first entity, so their codes still belong to
    // the BLOCK; placed after the LINE they would be read as line values. The base point (1,2) is
    // deliberately not the origin, so a test can see whether it is subtracted when the block is
    // inserted.
    return Pairs({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "1"}, {20, "2"}}) + extra +
           Pairs({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "5"}, {0, "ENDBLK"}});
}

// The parameter picks the encoding: false reads the text as it stands, true converts the same text
// to binary DXF first. Each TEST_P body therefore runs twice on equal content, and an expectation
// must hold for both forms.
class DxfBlocks : public ::testing::TestWithParam<bool> {
protected:
    // Joins the sections with an EOF, encodes them as the parameter says and reads them. The
    // optional callback is handed to ReadDxf, and tests use it to put records into the converter
    // ahead of the file's content. As a side effect FModel is set to layout block 0 of this read,
    // so Entity refers to the latest Read; keep the returned reference while using either.
    TkwConverterRef<> Read(const std::string& sections,
                           const std::function<void(TkwDXFConverter&)>& beforeRead = {}) {
        const std::string text = sections + "0\nEOF\n";
        FFile = GetParam() ? ToBinaryDxf(text) : text;
        auto conv = ReadDxf(FFile, beforeRead);
        FModel = LayoutBlock(*conv, 0);
        return conv;
    }
    // Gives null when there is no model block, when the index is past the end, or when the entity
    // is of another class, so one null check in a test covers all three. The index is expected to
    // be zero or more.
    template <class T>
    T* Entity(int32_t index) {
        if (!FModel || index >= FModel->Count()) return nullptr;
        return dynamic_cast<T*>(FModel->GetEntity(index));
    }
    // Counts by exact, case-sensitive name, unlike the lookup by BlockByName, which finds "door"
    // under "DOOR". Counting shows duplicates that a lookup would hide, because a lookup returns
    // one block however many share the name. The converter must already have a BLOCKS section.
    static int32_t BlocksNamed(TkwDXFConverter& conv, std::string_view name) {
        TkwDXFEntity* blocks = conv.GetSection(csBlocks);
        int32_t n = 0;
        for (int32_t i = 0; i < blocks->Count(); ++i) n += blocks->GetEntity(i)->Name() == name;
        return n;
    }

    // The bytes last read, in text or binary form. Each Read replaces them together with FModel,
    // which matters in tests that read several files in a loop.
    std::string FFile;
    TkwDXFEntity* FModel = nullptr;
};

TEST_P(DxfBlocks, BlocksHoldTheirEntitiesAndValues) {
    // Codes 1 and 4 travel through the extra argument, so they land in the block header. The path
    // has a blank on each side to show that it is trimmed, and the description uses the caret
    // forms of line feed (^J) and carriage return (^M).
    auto conv = Read(
        BlocksSection(BlockWithLine("DOOR", Pairs({{1, " door.dwg "}, {4, "left^Jright^Mend"}}))));
    auto* block = dynamic_cast<TkwDXFBlock*>(conv->BlockByName("DOOR"));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Count(), 1);
    EXPECT_NE(dynamic_cast<TkwDXFLine*>(block->GetEntity(0)), nullptr);
    EXPECT_DOUBLE_EQ(block->Offset().X, 1);
    EXPECT_DOUBLE_EQ(block->Offset().Y, 2);
    EXPECT_EQ(block->XrefPath(), "door.dwg");
    EXPECT_EQ(block->Description(), "left\nright\rend");
    // The block must be entered in the section once, not a second time when its definition ends or
    // when its record is made.
    EXPECT_EQ(BlocksNamed(*conv, "DOOR"), 1);
}

TEST_P(DxfBlocks, ABlockWhoseRecordWasReadFillsTheRecordsBlock) {
    // Both pointers are filled by the callback during Read. A failed ASSERT inside the lambda
    // leaves only the lambda, not the test, which is why they are checked for null again after the
    // read.
    TkwDXFEntity* recordBlock = nullptr;
    TkwDXFEntity* handleBlock = nullptr;
    auto addRecords = [&](TkwDXFConverter& conv) {
        TkwDXFEntity* records = conv.FindOrAddSection(csBlockRecords);
        TkwDXFEntity* byName = conv.NewNamedEntity(records, "TkwDXFBlockRecord", "DOOR");
        TkwDXFEntity* byHandle = conv.NewNamedEntity(records, "TkwDXFBlockRecord", "*U7");
        ASSERT_NE(byName, nullptr);
        ASSERT_NE(byHandle, nullptr);
        // Handles are hexadecimal in the file: the pair 330 "1F" of the second block refers to
        // this 0x1F.
        byHandle->SetHandle(0x1F);
        recordBlock = BlockOf(byName);
        handleBlock = BlockOf(byHandle);
    };
    // The second block names its record by owner handle; the record's name stands.
    auto conv = Read(BlocksSection(BlockWithLine("door") + Pairs({{0, "BLOCK"},
                                                                  {330, "1F"},
                                                                  {2, "*U"},
                                                                  {70, "1"},
                                                                  {0, "CIRCLE"},
                                                                  {40, "1"},
                                                                  {0, "ENDBLK"}})),
                     addRecords);
    ASSERT_NE(recordBlock, nullptr);
    ASSERT_NE(handleBlock, nullptr);
    // The file spells the name "door" and the record "DOOR". Comparing pointers proves that the
    // read filled the block the record already had, instead of making another one with an equal
    // name.
    EXPECT_EQ(conv->BlockByName("DOOR"), recordBlock);
    EXPECT_EQ(recordBlock->Count(), 1);
    // Both spellings are added up because BlocksNamed is case-sensitive: whichever one the block
    // ends up with, there must be one block in total.
    EXPECT_EQ(BlocksNamed(*conv, "DOOR") + BlocksNamed(*conv, "door"), 1);
    // The BLOCK itself says "*U", yet the block keeps "*U7" from its record. Its contents and the
    // flags from code 70 still arrive, so matching by handle overrides the name and nothing else.
    EXPECT_EQ(handleBlock->Name(), "*U7");
    EXPECT_EQ(handleBlock->Count(), 1);
    EXPECT_EQ(handleBlock->Flags(), 1);
    EXPECT_EQ(BlocksNamed(*conv, "*U"), 0);
}

TEST_P(DxfBlocks, AnInsertWhoseBlockComesLaterResolves) {
    // The outer block inserts one defined after it; model space inserts the outer one.
    const std::string blocks = BlocksSection(
        Pairs(
            {{0, "BLOCK"}, {2, "OUTER"}, {0, "INSERT"}, {2, "INNER"}, {10, "100"}, {0, "ENDBLK"}}) +
        BlockWithLine("INNER"));
    // OUTER is complete before INNER has been seen, so the name in its insert can't be resolved
    // while that insert is being read. The link has to be made later, once the blocks are known.
    auto conv = Read(blocks + EntitiesSection(Pairs({{0, "INSERT"}, {2, "OUTER"}})));
    auto* outer = dynamic_cast<TkwDXFBlock*>(conv->BlockByName("OUTER"));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->Count(), 1);
    auto* inner = dynamic_cast<TkwDXFInsert*>(outer->GetEntity(0));
    ASSERT_NE(inner, nullptr);
    // No pending link may remain after the read; the insert must point at the block itself.
    EXPECT_FALSE(inner->HasBlockLink());
    EXPECT_EQ(inner->Block(), conv->BlockByName("INNER"));
    // Loaded after the read: the inner line (0,0)-(10,5) less the base point (1,2), at x 100.
    auto* top = Entity<TkwDXFInsert>(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Block(), outer);
    // In x the line spans 0 to 10; less the base point 1 that is -1 to 9, and moved by 100 it is
    // 99 to 109. In y it spans 0 to 5; less 2 the top is 3. OUTER has no base point and is
    // inserted without a position, so it adds no shift of its own.
    EXPECT_DOUBLE_EQ(top->Box().Left, 99);
    EXPECT_DOUBLE_EQ(top->Box().Right, 109);
    EXPECT_DOUBLE_EQ(top->Box().Top, 3);
}

TEST_P(DxfBlocks, InsertValuesAndDefaults) {
    // Three inserts in one file: one with explicit values, one naming a block that is not defined,
    // and one with a numeric line weight. Their order gives the indexes 0, 1 and 2 used below.
    auto conv = Read(BlocksSection(BlockWithLine("B")) + EntitiesSection(Pairs({{0, "INSERT"},
                                                                                {8, "PLAN"},
                                                                                {2, "B"},
                                                                                {10, "5"},
                                                                                {20, "6"},
                                                                                {50, "30"},
                                                                                {42, "2"},
                                                                                {370, "-2"},
                                                                                {0, "INSERT"},
                                                                                {2, "NOWHERE"},
                                                                                {0, "INSERT"},
                                                                                {2, "B"},
                                                                                {370, "50"}})));
    auto* insert = Entity<TkwDXFInsert>(0);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->Block(), conv->BlockByName("B"));
    EXPECT_DOUBLE_EQ(insert->Point().X, 5);
    EXPECT_FLOAT_EQ(insert->Angle(), 30);
    // Only code 42, the Y scale, is in the file. X and Z must fall back to 1, not to 0 and not to
    // the Y value.
    EXPECT_DOUBLE_EQ(insert->Scale().X, 1);
    EXPECT_DOUBLE_EQ(insert->Scale().Y, 2);
    EXPECT_DOUBLE_EQ(insert->Scale().Z, 1);
    ASSERT_NE(insert->Layer(), nullptr);
    EXPECT_EQ(insert->Layer()->Name(), "PLAN");
    // A 370 value of -2 means "by block". The second insert has no 370 pair and must come out as
    // "by layer", so the two cases must not share a default.
    EXPECT_EQ(insert->LineWeight(), fLineWeightByBlock);
    auto* orphan = Entity<TkwDXFInsert>(1);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->Block(), nullptr) << "a block never defined stays missing";
    EXPECT_EQ(orphan->LineWeight(), fLineWeightByLayer);
    auto* wide = Entity<TkwDXFInsert>(2);
    ASSERT_NE(wide, nullptr);
    // Positive 370 values are hundredths of a millimetre: 50 becomes 0.5.
    EXPECT_DOUBLE_EQ(wide->LineWeight(), 0.5);
}

TEST_P(DxfBlocks, GridInsertsBecomeMultipleInserts) {
    // The counts are strings because they go straight into the pairs. Array tells whether the
    // insert is expected to become a TkwCADMInsert; the expected numbers are compared only in that
    // case.
    struct Case {
        const char *Cols, *Rows;
        bool Array;
        int32_t NumCols, NumRows;
    };
    // An array is made when both counts are at least 1 and one of them exceeds 1. So 3 x 1 and 1 x
    // 2 are arrays, 1 x 1 is a plain insert, and a zero in either direction also gives a plain
    // insert: 0 x 5 does not become five rows.
    const Case cases[] = {{"3", "1", true, 3, 1},
                          {"1", "2", true, 1, 2},
                          {"1", "1", false, 1, 1},
                          {"0", "5", false, 1, 1},
                          {"2", "0", false, 1, 1}};
    for (const Case& c : cases) {
        auto conv = Read(BlocksSection(BlockWithLine("B")) + EntitiesSection(Pairs({{0, "INSERT"},
                                                                                    {5, "3C"},
                                                                                    {2, "B"},
                                                                                    {10, "7"},
                                                                                    {70, c.Cols},
                                                                                    {71, c.Rows},
                                                                                    {44, "2.5"},
                                                                                    {45, "4"}})));
        // Fetched as the base class first, since the checks on block, point and handle apply to
        // both outcomes. For a grid they show that nothing read so far is lost when the insert
        // becomes a multiple insert.
        auto* insert = Entity<TkwDXFInsert>(0);
        ASSERT_NE(insert, nullptr);
        auto* array = dynamic_cast<TkwCADMInsert*>(insert);
        ASSERT_EQ(array != nullptr, c.Array) << c.Cols << " x " << c.Rows;
        EXPECT_EQ(insert->Block(), conv->BlockByName("B"));
        EXPECT_DOUBLE_EQ(insert->Point().X, 7);
        EXPECT_EQ(insert->Handle(), 0x3Cu);
        // A plain insert has no grid to compare, so the 44 and 45 spacings in the file are checked
        // for arrays only.
        if (!array) continue;
        EXPECT_EQ(array->NumCols(), c.NumCols);
        EXPECT_EQ(array->NumRows(), c.NumRows);
        EXPECT_DOUBLE_EQ(array->ColSpacing(), 2.5);
        EXPECT_DOUBLE_EQ(array->RowSpacing(), 4);
    }
}

TEST_P(DxfBlocks, AttributesEndAtSeqendAndTheNextEntityIsRead) {
    // Code 66 announces attributes after the insert. Two of them are given, so the reader has to
    // go on past the first and stop at SEQEND, not at the first entity that ends.
    auto conv = Read(BlocksSection(BlockWithLine("B")) + EntitiesSection(Pairs({{0, "INSERT"},
                                                                                {66, "1"},
                                                                                {2, "B"},
                                                                                {0, "ATTRIB"},
                                                                                {2, "TAG"},
                                                                                {1, "value"},
                                                                                {0, "ATTRIB"},
                                                                                {2, "TAG2"},
                                                                                {1, "other"},
                                                                                {0, "SEQEND"},
                                                                                {0, "LINE"},
                                                                                {11, "1"}})));
    // The insert and the line are the two entities. A count of 4 or 5 would mean that attributes
    // or the SEQEND had spilled into model space; a count of 1 would mean the line was swallowed
    // with them.
    ASSERT_EQ(FModel->Count(), 2);
    EXPECT_NE(Entity<TkwDXFInsert>(0), nullptr);
    EXPECT_NE(Entity<TkwDXFLine>(1), nullptr);
}

TEST_P(DxfBlocks, TheLibrarysOwnDataTurnsAnInsertIntoItsRegisteredClass) {
    // The name and the number given here come back in the file as the 1000 and 1070 pairs. This
    // body can run for both encodings, and another test below registers the same name, so
    // registering a class again in one process has to work.
    RegisterEntityClass("DxfTestClipMark", 7,
                        [] { return TkwOwned<>(MakeEntity<TkwCADClipInsert>()); });
    const std::string app(GetInternalAppName());
    // The two inserts differ in the class name in their extended data. The first names the
    // registered class, while the second names one that nobody registered and must stay what it
    // is.
    auto conv =
        Read(BlocksSection(BlockWithLine("B")) + EntitiesSection(Pairs({{0, "INSERT"},
                                                                        {5, "40"},
                                                                        {8, "MARKS"},
                                                                        {2, "B"},
                                                                        {10, "3"},
                                                                        {20, "4"},
                                                                        {1001, app},
                                                                        {1000, "DxfTestClipMark"},
                                                                        {1070, "7"},
                                                                        {0, "INSERT"},
                                                                        {5, "41"},
                                                                        {2, "B"},
                                                                        {1001, app},
                                                                        {1000, "UnknownClass"},
                                                                        {1070, "7"}})));
    // The new object takes the place of the insert it is made from: still two entities, in the
    // order of the file.
    ASSERT_EQ(FModel->Count(), 2);
    auto* mark = Entity<TkwCADClipInsert>(0);
    ASSERT_NE(mark, nullptr);
    // The factory returns an empty object, so block, point, layer and handle must all have been
    // carried over from the insert that was read.
    EXPECT_EQ(mark->Block(), conv->BlockByName("B"));
    EXPECT_DOUBLE_EQ(mark->Point().Y, 4);
    ASSERT_NE(mark->Layer(), nullptr);
    EXPECT_EQ(mark->Layer()->Name(), "MARKS");
    EXPECT_EQ(mark->Handle(), 0x40u);
    EXPECT_EQ(conv->EEDItemsCount(0x40), 0) << "the data was consumed";
    auto* plain = Entity<TkwDXFInsert>(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<TkwCADClipInsert*>(plain), nullptr);
    EXPECT_EQ(conv->EEDItemsCount(0x41), 1) << "data of an unknown class is kept";
}

// The name of the first set, "PE_URL", is repeated by the second, and the two sets differ in
// address and text, so the resulting link shows which one was used.
TEST_P(DxfBlocks, HyperlinkOfTheFirstDataSetOnly) {
    // A second data set of an application is dropped: nothing may keep pointing at it.
    auto conv = Read(BlocksSection(BlockWithLine("B")) + EntitiesSection(Pairs({{0, "INSERT"},
                                                                                {5, "50"},
                                                                                {2, "B"},
                                                                                {1001, "PE_URL"},
                                                                                {1000, "http://a"},
                                                                                {1000, "sheet"},
                                                                                {1001, "PE_URL"},
                                                                                {1000, "http://b"},
                                                                                {1000, "other"}})));
    auto* insert = Entity<TkwDXFInsert>(0);
    ASSERT_NE(insert, nullptr);
    const std::string link = insert->HyperLink();
    // Searched for as a part of the string, because the link may hold the description beside the
    // address. The test fixes which data set wins, not how the two are joined.
    EXPECT_NE(link.find("http://a"), std::string::npos) << link;
    EXPECT_EQ(link.find("http://b"), std::string::npos) << link;
    // The first set was turned into the link and the second dropped, so no extended data remains
    // under handle 0x50.
    EXPECT_EQ(conv->EEDItemsCount(0x50), 0);
}

TEST_P(DxfBlocks, LayoutBlocksTakeTheirSpacesEntities) {
    // Both layout blocks are defined empty, so whatever they hold afterwards came from the
    // ENTITIES section. Code 67 with value 1 sends the line to paper space; the circle has no such
    // pair and goes to model space.
    auto conv = Read(BlocksSection(Pairs({{0, "BLOCK"},
                                          {2, "*Model_Space"},
                                          {0, "ENDBLK"},
                                          {0, "BLOCK"},
                                          {2, "*Paper_Space"},
                                          {0, "ENDBLK"}})) +
                     EntitiesSection(Pairs({{0, "LINE"}, {67, "1"}, {0, "CIRCLE"}, {40, "2"}})));
    TkwDXFEntity* model = LayoutBlock(*conv, 0);
    TkwDXFEntity* paper = LayoutBlock(*conv, 1);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(model->Name(), "*Model_Space");
    EXPECT_EQ(paper->Name(), "*Paper_Space");
    ASSERT_EQ(model->Count(), 1);
    EXPECT_EQ(model->GetEntity(0)->EntType(), ceCircle);
    ASSERT_EQ(paper->Count(), 1);
    EXPECT_EQ(paper->GetEntity(0)->EntType(), ceLine);
}

// Another program names the model-space record "*U" (its true name only in extended data):
// the owner handles of the entities, or the model layout's record, still find the model block.
TEST_P(DxfBlocks, TheModelBlockIsFoundByHandleBeforeItsName) {
    // Record 1F is the one to be found as model space although its name is "*U". Record 1B carries
    // a normal paper-space name. The handles link these records to the blocks, entities and
    // layouts built below.
    const std::string tables = Pairs({{0, "SECTION"},
                                      {2, "TABLES"},
                                      {0, "TABLE"},
                                      {2, "BLOCK_RECORD"},
                                      {0, "BLOCK_RECORD"},
                                      {5, "1F"},
                                      {2, "*U"},
                                      {1001, "ACAD"},
                                      {1000, "*MODEL_SPACE"},
                                      {0, "BLOCK_RECORD"},
                                      {5, "1B"},
                                      {2, "*PAPER_SPACE"},
                                      {0, "ENDTAB"},
                                      {0, "ENDSEC"}});
    // Each BLOCK names its record by the owner handle in 330. The first one calls itself
    // "*MODEL_SPACE" while its record says "*U", so joining the two by name would fail and leave
    // two blocks.
    const std::string blocks = BlocksSection(Pairs({{0, "BLOCK"},
                                                    {5, "20"},
                                                    {330, "1F"},
                                                    {2, "*MODEL_SPACE"},
                                                    {0, "ENDBLK"},
                                                    {0, "BLOCK"},
                                                    {5, "1C"},
                                                    {330, "1B"},
                                                    {2, "*PAPER_SPACE"},
                                                    {0, "ENDBLK"}}));
    // The line has no 67 pair: its owner handle 1F is the one thing in the file that ties it to
    // the model record.
    const std::string modelLine = Pairs({{0, "LINE"}, {5, "30"}, {330, "1F"}, {11, "1"}});
    const std::string sheetViewport =
        Pairs({{0, "VIEWPORT"}, {5, "31"}, {330, "1B"}, {67, "1"}, {40, "297"}, {41, "210"}});
    // The model layout: tab order 0, its record the "*U" one.
    const std::string layouts = Pairs({{0, "SECTION"},     {2, "OBJECTS"}, {0, "DICTIONARY"},
                                       {5, "C"},           {330, "0"},     {100, "AcDbDictionary"},
                                       {3, "ACAD_LAYOUT"}, {350, "1A"},    {0, "DICTIONARY"},
                                       {5, "1A"},          {330, "C"},     {100, "AcDbDictionary"},
                                       {3, "Model"},       {350, "40"},    {0, "LAYOUT"},
                                       {5, "40"},          {330, "1A"},    {100, "AcDbLayout"},
                                       {1, "Model"},       {71, "0"},      {330, "1F"},
                                       {0, "ENDSEC"}});
    struct Case {
        const char* Name;
        std::string Entities, Objects;
        int32_t ModelCount, SheetCount;
    };
    // In the first case there is no OBJECTS section, and the line's owner handle leads to record
    // 1F. In the second there is no model entity at all, so the only way is through the LAYOUT:
    // its first 330 is its owner 1A, the later one under AcDbLayout is record 1F. The model block
    // is then found but empty, hence the count 0.
    const Case cases[] = {
        {"by the entities' owners", modelLine + sheetViewport, "", 1, 1},
        {"by the model layout", sheetViewport, layouts, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto conv = Read(tables + blocks + EntitiesSection(c.Entities) + c.Objects);
        TkwDXFEntity* model = LayoutBlock(*conv, 0);
        TkwDXFEntity* sheet = LayoutBlock(*conv, 1);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(sheet, nullptr);
        // Pointer comparison with the block of the record: an empty block made up as a substitute
        // model space would pass the null checks above but fail here.
        EXPECT_EQ(model, BlockOf(conv->FindBlockRecordByHandle(0x1F)));
        EXPECT_EQ(sheet, BlockOf(conv->FindBlockRecordByHandle(0x1B)));
        // This also holds in the first case, where the file has no LAYOUT object to supply the
        // name.
        EXPECT_EQ(conv->GetLayout(0)->Name(), "Model");
        ASSERT_EQ(model->Count(), c.ModelCount);
        // The second case has an empty model block, so there is no first entity to look at.
        if (c.ModelCount) {
            EXPECT_EQ(model->GetEntity(0)->EntType(), ceLine);
        }
        ASSERT_EQ(sheet->Count(), c.SheetCount);
        EXPECT_EQ(sheet->GetEntity(0)->Handle(), 0x31u);
        // No second sheet made for lack of one.
        EXPECT_EQ(BlocksNamed(*conv, "*PAPER_SPACE"), 1);
        // The block keeps its record's name "*U". One found under "*MODEL_SPACE" would be a second
        // model block, made from the BLOCK's own name.
        EXPECT_EQ(BlocksNamed(*conv, "*MODEL_SPACE"), 0);
    }
}

// A damaged file: the block records follow an ENDTAB without a TABLE header of their own.
TEST_P(DxfBlocks, RecordsWithoutTheirTableHeaderStillNameTheLayoutBlocks) {
    // The ENDTAB after layer "0" closes the LAYER table, and the BLOCK_RECORD entries then follow
    // with no table open. They must still reach the block records, since the blocks, entities and
    // layouts below refer to the handles 1F and 1B.
    const std::string tables = Pairs({{0, "SECTION"},
                                      {2, "TABLES"},
                                      {0, "TABLE"},
                                      {2, "LAYER"},
                                      {0, "LAYER"},
                                      {2, "0"},
                                      {0, "ENDTAB"},
                                      {0, "BLOCK_RECORD"},
                                      {5, "1F"},
                                      {2, "*Model_Space"},
                                      {340, "22"},
                                      {0, "BLOCK_RECORD"},
                                      {5, "1B"},
                                      {2, "*Paper_Space"},
                                      {340, "1E"},
                                      {0, "ENDTAB"},
                                      {0, "ENDSEC"}});
    const std::string blocks = BlocksSection(Pairs({{0, "BLOCK"},
                                                    {5, "20"},
                                                    {330, "1F"},
                                                    {2, "*Model_Space"},
                                                    {0, "ENDBLK"},
                                                    {0, "BLOCK"},
                                                    {5, "1C"},
                                                    {330, "1B"},
                                                    {2, "*Paper_Space"},
                                                    {0, "ENDBLK"}}));
    // Here the owner handles and the 67 pair agree: the line belongs to record 1F, the circle to
    // 1B. Different entity types show at once if the two spaces are swapped.
    const std::string entities = EntitiesSection(Pairs({{0, "LINE"},
                                                        {5, "30"},
                                                        {330, "1F"},
                                                        {11, "1"},
                                                        {0, "CIRCLE"},
                                                        {5, "31"},
                                                        {330, "1B"},
                                                        {67, "1"},
                                                        {40, "2"}}));
    // The LAYOUT of "Sheet A" stands before that of "Model", while the tab orders in code 71 are 1
    // and 0. Layout 0 must be "Model" all the same, so the sequence of the LAYOUT objects must not
    // decide the index.
    const std::string objects =
        Pairs({{0, "SECTION"},     {2, "OBJECTS"},      {0, "DICTIONARY"},
               {5, "C"},           {330, "0"},          {100, "AcDbDictionary"},
               {3, "ACAD_LAYOUT"}, {350, "1A"},         {0, "DICTIONARY"},
               {5, "1A"},          {330, "C"},          {100, "AcDbDictionary"},
               {3, "Model"},       {350, "22"},         {3, "Sheet A"},
               {350, "1E"},        {0, "LAYOUT"},       {5, "1E"},
               {330, "1A"},        {100, "AcDbLayout"}, {1, "Sheet A"},
               {71, "1"},          {330, "1B"},         {0, "LAYOUT"},
               {5, "22"},          {330, "1A"},         {100, "AcDbLayout"},
               {1, "Model"},       {71, "0"},           {330, "1F"},
               {0, "ENDSEC"}});
    auto conv = Read(tables + blocks + entities + objects);
    ASSERT_GE(conv->LayoutsCount(), 2);
    EXPECT_EQ(conv->GetLayout(0)->Name(), "Model");
    EXPECT_EQ(conv->GetLayout(1)->Name(), "Sheet A");
    TkwDXFEntity* model = LayoutBlock(*conv, 0);
    TkwDXFEntity* sheet = LayoutBlock(*conv, 1);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(model->Count(), 1);
    EXPECT_EQ(model->GetEntity(0)->EntType(), ceLine);
    ASSERT_EQ(sheet->Count(), 1);
    EXPECT_EQ(sheet->GetEntity(0)->EntType(), ceCircle);
    // The records are the drawing's own.
    TkwDXFEntity* records = conv->GetSection(csBlockRecords);
    ASSERT_NE(records, nullptr);
    // An index of 0 or more means that the record is found in the block records section, so the
    // layouts use the records from the file and not detached ones made in their place.
    EXPECT_GE(records->IndexOfEntity(BlockRecordOf(model)), 0);
    EXPECT_GE(records->IndexOfEntity(BlockRecordOf(sheet)), 0);
}

// A LAYOUT among the entities whose owner and the model's record lead back to each other (a
// fuzzed file): the walks after the read meet each object once.
TEST(DxfBlocksDamaged, ALayoutHoldingTheBlockThatHoldsItIsWalkedOnce) {
    // Written out by hand rather than with Pairs, because the blank lines, odd spacing and
    // misplaced codes are the case itself. Tidying the string would remove the loop between the
    // layout and the block.
    const std::string file =
        " \nTABLE\n 2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n5\n17  2\n*Model_Space\n0\nENDTAB\n "
        "\nENDSEC\n  \nENTITIES\n0\nLAYOUT\n\n330\n17\n3]n\nENDSEC\n 0\nTABLE\n 2\nBLOCK_RECORD\n "
        "\nBLOCK_RECORD\n2\n*Model_Space\n \nBLOCK_RECORD\n 2\n*PAPER_SPACE\n0";
    // A read error is fine; the read must end.
    try {
        // What this guards against is a walk that never ends, so reaching the end of the test is
        // the main result. The layout count is checked only if the read succeeds, and an exception
        // other than EReadError still fails the test.
        auto conv = ReadDxf(file);
        EXPECT_GE(conv->LayoutsCount(), 1);
    } catch (const platform::EReadError&) {
    }
}

TEST_P(DxfBlocks, ALayoutBlockNestedWhereNoOneKeepsItIsNoLayoutBlock) {
    // The insert refuses the block and frees it: model space must stay the real one.
    auto conv = Read(EntitiesSection(Pairs({{0, "INSERT"},
                                            {66, "1"},
                                            {2, "X"},
                                            {0, "BLOCK"},
                                            {2, "*Model_Space"},
                                            {0, "ENDBLK"},
                                            {0, "SEQEND"},
                                            {0, "LINE"},
                                            {11, "1"}})));
    ASSERT_NE(FModel, nullptr);
    // The insert and the line after SEQEND. Had the nested block been taken for model space,
    // FModel would point at an object already freed.
    ASSERT_EQ(FModel->Count(), 2);
    EXPECT_EQ(FModel->GetEntity(1)->EntType(), ceLine);
}

TEST_P(DxfBlocks, ALayoutRecordAmongTheEntitiesIsNoLayoutBlock) {
    // Its block must not become model space: the record would go into its own block, which
    // owns it, and neither would ever be freed.
    auto conv = Read(
        EntitiesSection(Pairs({{0, "BLOCK_RECORD"}, {2, "*Model_Space"}, {0, "LINE"}, {11, "1"}})));
    ASSERT_NE(FModel, nullptr);
    // The model block must not contain its own record. The count is left open because the test
    // does not settle whether a stray record is kept as an entity.
    for (int32_t i = 0; i < FModel->Count(); ++i)
        EXPECT_NE(FModel->GetEntity(i), BlockRecordOf(FModel));
    ASSERT_GE(FModel->Count(), 1);
    // The line is the last thing in the file, so finding it last shows that reading went on
    // normally after the stray record.
    EXPECT_EQ(FModel->GetEntity(FModel->Count() - 1)->EntType(), ceLine);
}

TEST_P(DxfBlocks, ABlockOutOfPlaceLeavesItsRecordsBlockWithTheModel) {
    // A BLOCK among the entities fills the block its record holds; whoever stands around it
    // must neither take that block over nor free it.
    const std::string blockDoor =
        Pairs({{0, "BLOCK"}, {2, "DOOR"}, {0, "CIRCLE"}, {40, "1"}, {0, "ENDBLK"}});
    // Two surroundings for the same block: directly among the entities, and inside an unknown
    // entity whose 66 pair makes it collect children up to SEQEND. Each could claim the block as
    // its own child.
    const std::string places[] = {
        blockDoor,
        Pairs({{0, "NOSUCHENTITY"}, {66, "1"}}) + blockDoor + Pairs({{0, "SEQEND"}}),
    };
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        // Declared inside the loop so that each place starts from null and the check after Read
        // proves that the callback ran for this file.
        TkwDXFEntity* recordBlock = nullptr;
        auto addRecord = [&](TkwDXFConverter& conv) {
            TkwDXFEntity* records = conv.FindOrAddSection(csBlockRecords);
            recordBlock = BlockOf(conv.NewNamedEntity(records, "TkwDXFBlockRecord", "DOOR"));
        };
        auto conv = Read(EntitiesSection(place + Pairs({{0, "LINE"}, {11, "1"}})), addRecord);
        ASSERT_NE(recordBlock, nullptr);
        // The record's block is still the one registered under the name, and it is in the BLOCKS
        // section once, although the definition was read elsewhere.
        EXPECT_EQ(conv->BlockByName("DOOR"), recordBlock);
        EXPECT_EQ(BlocksNamed(*conv, "DOOR"), 1);
        ASSERT_NE(FModel, nullptr);
        // If the model listed the block among its entities as well, two owners would hold one
        // object and both would free it.
        for (int32_t i = 0; i < FModel->Count(); ++i) EXPECT_NE(FModel->GetEntity(i), recordBlock);
        ASSERT_GE(FModel->Count(), 1);
        EXPECT_EQ(FModel->GetEntity(FModel->Count() - 1)->EntType(), ceLine);
    }
}

TEST_P(DxfBlocks, ARecordIsUnderTheRecordsTableOnlyWhileItsBlockIsInTheBlocksSection) {
    // A second LAYER table reopens the first, which then holds a block; the records' table
    // comes between them and is freed before it, so that block's record must not name it.
    auto tables = Pairs({{0, "SECTION"},
                         {2, "TABLES"},
                         {0, "TABLE"},
                         {2, "LAYER"},
                         {0, "ENDTAB"},
                         {0, "TABLE"},
                         {2, "BLOCK_RECORD"},
                         {0, "ENDTAB"},
                         {0, "TABLE"},
                         {2, "LAYER"},
                         {0, "BLOCK"},
                         {2, "OUTER"},
                         {0, "ENDBLK"},
                         {0, "ENDTAB"},
                         {0, "ENDSEC"}});
    // The file has one block out of place, OUTER in the LAYER table, and one in its proper
    // section, DOOR. The same read thus gives both states of a record. The converter is destroyed
    // at the end of the test, which exercises the order of freeing described above.
    auto conv = Read(tables + BlocksSection(BlockWithLine("DOOR")));
    TkwDXFEntity* records = conv->GetSection(csBlockRecords);
    ASSERT_NE(records, nullptr);
    TkwDXFEntity* layers = conv->GetSection(csLayers);
    TkwDXFEntity* stray = nullptr;
    // Picks out the stray block as the member of the layer table that has a block record; the
    // layers themselves have none.
    for (int32_t i = 0; i < layers->Count(); ++i)
        if (BlockRecordOf(layers->GetEntity(i))) stray = layers->GetEntity(i);
    ASSERT_NE(stray, nullptr);
    // OUTER is not in the BLOCKS section, so its record exists but names no owner.
    EXPECT_EQ(BlockRecordOf(stray)->Owner(), nullptr);
    // Put into the BLOCKS section, a block's record joins the table; moved from there into
    // another group, the record leaves it.
    TkwDXFEntity* door = conv->BlockByName("DOOR");
    ASSERT_NE(door, nullptr);
    TkwDXFEntity* blocks = conv->GetSection(csBlocks);
    // Removing does not free the block: door is used again right after. Taking it out and putting
    // it back forces the step in which the record joins the table, instead of relying on what the
    // read left behind.
    blocks->RemoveEntity(door);
    ASSERT_GE(blocks->AddEntity(door), 0);
    EXPECT_EQ(BlockRecordOf(door)->Owner(), records);
    // Remove before adding, so that the block is never in two groups at once. Once it is in the
    // layer table its record must have let go of the records table, just as for OUTER.
    blocks->RemoveEntity(door);
    ASSERT_GE(layers->AddEntity(door), 0);
    EXPECT_EQ(BlockRecordOf(door)->Owner(), nullptr);
}

// A damaged file puts an INSERT among the tables, where it takes over the table of its name:
// neither the grid nor the library's class may free that table for an entity of its own.
TEST_P(DxfBlocks, AnInsertOnATableOfTheModelNeverFreesIt) {
    RegisterEntityClass("DxfTestClipMark", 7,
                        [] { return TkwOwned<>(MakeEntity<TkwCADClipInsert>()); });
    const std::string app(GetInternalAppName());
    // Both ways in which an insert is exchanged for another object: a 2 x 3 grid, which would
    // become a multiple insert, and extended data naming the registered class. An exchange
    // normally disposes of the old object, which here is a table of the model.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"grid", Pairs({{0, "INSERT"}, {2, "B"}, {70, "2"}, {71, "3"}})},
        {"registered class",
         Pairs({{0, "INSERT"}, {2, "B"}, {1001, app}, {1000, "DxfTestClipMark"}, {1070, "7"}})},
    };
    for (const auto& [what, insert] : cases) {
        SCOPED_TRACE(what);
        // The table is named "INSERT", and the insert follows its ENDTAB while the TABLES section
        // is still open. That is what makes the reader match the entity to the table by name.
        auto conv = Read("0\nSECTION\n2\nTABLES\n" +
                         Pairs({{0, "TABLE"}, {2, "INSERT"}, {70, "0"}, {0, "ENDTAB"}}) + insert +
                         "0\nENDSEC\n");
        TkwDXFEntity* tables = conv->GetSection(csTables);
        ASSERT_NE(tables, nullptr);
        TkwDXFEntity* table = tables->FindEntByName("INSERT");
        ASSERT_NE(table, nullptr);
        // The table must still be in its place and must not have been replaced by an insert of any
        // class.
        EXPECT_EQ(dynamic_cast<TkwDXFInsert*>(table), nullptr);
        conv.reset();  // frees the table once
    }
}

// An external reference's block is emptied as the drawing loads, the entities read into it
// freed: their extended data, handed out only after that, must not reach the database, while
// the data of an entity that stays does.
TEST_P(DxfBlocks, ExtendedDataOfEntitiesFreedWithAnExternalBlockIsPassedOver) {
    // The same data is attached to both lines, so the different counts below can come only from
    // where each line lives.
    const std::string xdata = Pairs({{1001, "ACAD"}, {1000, "kept"}});
    auto conv = Read(
        BlocksSection(Pairs({{0, "BLOCK"},
                             {8, "0"},
                             {2, "DOOR"},
                             {70, "4"},
                             {10, "0"},
                             {20, "0"},
                             {1, "no-such-folder/door.dxf"},
                             {0, "LINE"},
                             {5, "30"},
                             {10, "0"},
                             {20, "0"},
                             {11, "1"},
                             {21, "1"}}) +
                      xdata + Pairs({{0, "ENDBLK"}})) +
        EntitiesSection(
            Pairs({{0, "LINE"}, {5, "31"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "2"}}) + xdata));
    EXPECT_EQ(conv->EEDItemsCount(0x30), 0);
    EXPECT_EQ(conv->EEDItemsCount(0x31), 1);
}

// Bool() supplies false and true, which the name generator turns into the suffixes "Text" and
// "Binary", so a failure shows which encoding it came from. The DxfBlocksDamaged test is a plain
// TEST and runs once, on text.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfBlocks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Text"; });

}  // namespace
