/*
 * Tests blocks and the inserts that show them, from placement and boxes to iteration, grids,
 * clipping, viewport numbering and the move of a block record into its table. Many tests build a
 * block in the fixture's drawing, point an insert at it and then load or iterate the insert.
 * Loading also loads the block and works out the box; iterating walks the block's entities under
 * the insert's matrix. The iteration state lies in the record given to SetParams, which must be
 * taken off again before it goes out of scope.
 */
#include "CAD/model/Blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/XmlDocument.h"
#include "CAD/model/BlockRecords.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/SortEntsTable.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Table.h"
#include "CAD/model/Viewport.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

void ExpectBlockNear(const TFPoint& a, const TFPoint& b) {
    EXPECT_NEAR(a.X, b.X, 1e-9);
    EXPECT_NEAR(a.Y, b.Y, 1e-9);
    EXPECT_NEAR(a.Z, b.Z, 1e-9);
}

TkwOwned<TkwDXFLine> MakeLine(const TFPoint& a, const TFPoint& b) {
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({a, b});
    return line;
}

class BlocksTest : public testing::BlockDrawingTest {
protected:
    // Owner and shown may be the same block, which gives a block that inserts itself.
    static TkwDXFInsert* AddInsert(TkwDXFBlock* owner, TkwDXFBlock* shown) {
        auto insert = MakeEntity<TkwDXFInsert>();
        insert->SetBlock(shown);
        TkwDXFInsert* raw = insert.get();
        EXPECT_GE(AddOwnedEntity(owner, std::move(insert)), 0);
        return raw;
    }
};

TEST(Insert, NewInsertDefaults) {
    auto insert = MakeEntity<TkwDXFInsert>();
    EXPECT_EQ(insert->Scale(), (TFPoint{1, 1, 1}));
    EXPECT_EQ(insert->Extrusion(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(insert->Angle(), 0.0f);
    EXPECT_EQ(insert->Block(), nullptr);
    EXPECT_EQ(insert->Count(), 0);
    EXPECT_TRUE(insert->IsInsert());
    // A zero vector gives no direction, so the extrusion still reads (0, 0, 1) afterwards.
    insert->SetExtrusion({0, 0, 0});
    EXPECT_EQ(insert->Extrusion(), (TFPoint{0, 0, 1}));
    // Whole turns come off and the sign is kept: 450 - 360 = 90, and -370 + 360 = -10.
    insert->SetAngle(450);
    EXPECT_FLOAT_EQ(insert->Angle(), 90);
    insert->SetAngle(-370);
    EXPECT_FLOAT_EQ(insert->Angle(), -10);
    insert->SetAngle(3e9f);  // too large to reduce: ignored
    EXPECT_FLOAT_EQ(insert->Angle(), -10);
}

TEST(Insert, LineWeightKeptAndWrittenToXml) {
    auto insert = MakeEntity<TkwDXFInsert>();
    EXPECT_EQ(insert->LineWeight(), fLineWeightByLayer);
    // A weight of 0.0 must survive the round trip and not come back as the by-layer default.
    for (double weight : {fLineWeightByBlock, 0.5, 0.0}) {
        insert->SetLineWeight(weight);
        TkwNode parent;
        TkwNode* node = insert->ToXML(&parent, {});
        auto back = MakeEntity<TkwDXFInsert>();
        ASSERT_EQ(back->FromXML(node, nullptr), 0);
        EXPECT_EQ(back->LineWeight(), weight);
    }
}

TEST_F(BlocksTest, MatrixMovesScalesAndTurnsAboutTheBasePoint) {
    TkwDXFBlock* block = NewBlock("B");
    block->SetOffset({1, 2, 0});
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetBlock(block);
    insert->SetPoint({10, 0, 0});
    insert->SetScale({2, 2, 1});
    insert->SetAngle(90);
    insert->CalcMatrix();
    // The base point is taken off first, so (1, 2) lands on the insertion point. The point (2, 2)
    // lies (1, 0) from the base; scaling makes that (2, 0), the turn by 90 degrees (0, 2), and the
    // move puts it at (10, 2).
    ExpectBlockNear(TransformFPoint({1, 2, 0}, insert->GetMatrix()), {10, 0, 0});
    ExpectBlockNear(TransformFPoint({2, 2, 0}, insert->GetMatrix()), {10, 2, 0});
}

TEST_F(BlocksTest, InsertBoxIsTheMappedBlockBox) {
    TkwDXFBlock* block = NewBlock("B");
    AddOwnedEntity(block, MakeLine({0, 0, 0}, {1, 1, 0}));
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetBlock(block);
    insert->SetPoint({5, 5, 0});
    insert->SetScale({2, 3, 1});
    // Loading the insert also loads its block, whose box is needed first. Mapped by the insert, 0
    // to 1 becomes 5 to 5 + 2 in X and 5 to 5 + 3 in Y.
    insert->AfterLoad(conv.get());
    EXPECT_TRUE(block->IsLoaded());
    const TFRect r = insert->Box();
    EXPECT_DOUBLE_EQ(r.Left, 5);
    EXPECT_DOUBLE_EQ(r.Bottom, 5);
    EXPECT_DOUBLE_EQ(r.Right, 7);
    EXPECT_DOUBLE_EQ(r.Top, 8);
}

TEST_F(BlocksTest, UnresolvedLinkLeavesAnEmptyBox) {
    auto insert = MakeEntity<TkwDXFInsert>();
    // The link holds a name that no block in the drawing has. It stays unresolved, and the insert
    // still reports that name.
    insert->SetBlockLink(TkwLinkObject("MISSING"));
    EXPECT_EQ(insert->Name(), "MISSING");
    insert->ResolveReferences(conv.get());
    insert->AfterLoad(conv.get());
    EXPECT_EQ(insert->Block(), nullptr);
    EXPECT_TRUE(IsBadFRect(insert->Box()));
    EXPECT_TRUE(Visit(insert.get()).size() == 1);  // the insert itself, nothing expanded
}

TEST_F(BlocksTest, LinkByNameResolvesToTheBlock) {
    TkwDXFBlock* block = NewBlock("DOOR");
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetBlockLink(TkwLinkObject("DOOR"));
    // Resolving turns the name into a block pointer and enters the insert in the block's list of
    // references.
    insert->ResolveReferences(conv.get());
    EXPECT_EQ(insert->Block(), block);
    EXPECT_EQ(insert->Name(), "DOOR");
    EXPECT_GE(block->References()->IndexOf(insert.get()), 0);
}

TEST_F(BlocksTest, FreeingABlockDropsItFromItsInserts) {
    TkwDXFBlock* block = NewBlock("B");
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetBlock(block);
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    // Taking the block out of the section does not free it; the reset does. By then the insert
    // must have dropped its pointer, or it would point to freed memory.
    TkwOwned<> gone(blocks->DeleteEntity(blocks->IndexOfEntity(block)));
    gone.reset();
    EXPECT_EQ(insert->Block(), nullptr);
}

TEST_F(BlocksTest, LoadedOrdinaryBlockRefusesEntitiesLayoutBlockTakesThem) {
    TkwDXFBlock* block = NewBlock("B");
    block->AfterLoad(conv.get());
    ASSERT_TRUE(block->IsLoaded());
    // The refused line stays owned here, so the same line can be offered again once the block has
    // a layout.
    auto line = MakeLine({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(block->AddEntity(line.get()), -1);
    TkwDXFEntity* layout = conv->GetSection(csLayouts)->GetEntity(0);
    // If the drawing has no layout entity, the block itself serves as a non-null layout.
    block->SetLayout(layout ? layout : block);
    EXPECT_EQ(AddOwnedEntity(block, std::move(line)), 0);
    // Clearing takes back the loaded state along with the entities.
    block->Clear(true);
    EXPECT_FALSE(block->IsLoaded());
}

TEST(Block, TableBlockNames) {
    // MakeBlock depends on the global class registry and block factory. This test has no fixture
    // to set them up, so it does so itself and undoes both at the end.
    FreeEntityClassRegistry();
    RegisterBlockClasses();
    struct Case {
        // A leading star makes a name internal. A table block is also named *T or *TkwTbl with a
        // number after it, and "*t3" shows that a small t will do; "*TA" and "*T" lack the number.
        // "AT1" has no star and counts as both only with flag 1.
        const char* name;
        int32_t flags;
        bool internal, table;
    } cases[] = {
        {"*T12", 0, true, true},     {"*t3", 0, true, true},  {"*TA", 0, true, false},
        {"*TkwTbl5", 0, true, true}, {"AT1", 1, true, true},  {"AT1", 0, false, false},
        {"*T", 0, true, false},      {"*U2", 0, true, false}, {"", 0, false, false},
    };
    for (const Case& c : cases) {
        TkwOwned<TkwDXFBlock> block = MakeBlock();
        ASSERT_NE(block, nullptr);
        block->SetName(c.name);
        block->SetFlags(c.flags);
        EXPECT_EQ(block->IsBlockIntetnal(), c.internal) << c.name;
        EXPECT_EQ(block->IsAcadTableBlock(), c.table) << c.name;
    }
    SetBlockFactory(nullptr);
    FreeEntityClassRegistry();
}

TEST_F(BlocksTest, SelfInsertingBlockLoadsOnceAndIteratesOnce) {
    TkwDXFBlock* block = NewBlock("SELF");
    auto made = MakeLine({0, 0, 0}, {1, 1, 0});
    TkwDXFLine* line = made.get();
    AddOwnedEntity(block, std::move(made));
    TkwDXFInsert* inner = AddInsert(block, block);
    auto outer = MakeEntity<TkwDXFInsert>();
    outer->SetBlock(block);
    // Outer loads SELF, SELF loads its inner insert, and that one asks for SELF again, so the
    // cycle has to end at a block whose loading has already begun.
    outer->AfterLoad(conv.get());  // must not recurse without end
    EXPECT_TRUE(block->IsLoaded());
    EXPECT_FALSE(IsBadFRect(outer->Box()));

    // With and without a block stack from the caller: the inner expansion is skipped and the
    // model keeps the inner insert's block.
    TkwList callerStack;
    // The stack holds the blocks being expanded. SELF is among them when inner is reached, so
    // inner is reported but not expanded. The caller's stack must come back empty, or the blocks
    // left on it would be skipped in a later visit.
    for (TkwList* stack : {static_cast<TkwList*>(nullptr), &callerStack}) {
        const std::vector<TkwDXFEntity*> seen = Visit(outer.get(), stack);
        EXPECT_EQ(seen, (std::vector<TkwDXFEntity*>{outer.get(), line, inner}));
        EXPECT_EQ(inner->Block(), block);
        EXPECT_EQ(callerStack.Count(), 0);
    }
}

TEST_F(BlocksTest, NestedInsertsComposeTheirMatrices) {
    TkwDXFBlock* leaf = NewBlock("LEAF");
    AddOwnedEntity(leaf, MakeLine({0, 0, 0}, {1, 0, 0}));
    TkwDXFBlock* mid = NewBlock("MID");
    TkwDXFInsert* inner = AddInsert(mid, leaf);
    inner->SetPoint({100, 0, 0});
    inner->CalcMatrix();
    auto outer = MakeEntity<TkwDXFInsert>();
    outer->SetBlock(mid);
    outer->SetPoint({0, 50, 0});
    outer->CalcMatrix();

    TkwCADIterate params{};
    conv->SetParams(&params);
    TFPoint origin{};
    // The line's origin goes through the inner insert to (100, 0) and then through the outer one
    // to (100, 50). Params names the innermost insert, and its OwnerInsert leads one level out.
    outer->IterateFiltered(conv.get(),
                           [&](TkwDXFEntity* e) {
                               if (dynamic_cast<TkwDXFLine*>(e)) {
                                   // The matrix holds for this line only during the call, so the
                                   // point is mapped here and not after the iteration.
                                   origin = TransformFPoint({0, 0, 0}, conv->Params()->Matrix);
                                   EXPECT_EQ(conv->Params()->Insert, inner);
                                   EXPECT_EQ(inner->OwnerInsert(), outer.get());
                               }
                               return 1;
                           },
                           {});
    conv->SetParams(nullptr);
    ExpectBlockNear(origin, {100, 50, 0});
    EXPECT_EQ(params.Insert, nullptr);  // the record is restored
    // The link to the outer insert lasts only as long as the iteration, since several inserts can
    // show the same block.
    EXPECT_EQ(inner->OwnerInsert(), nullptr);
}

TEST_F(BlocksTest, AutoInsertSkipsTheProcedureForInsertsWithABlock) {
    TkwDXFBlock* block = NewBlock("B");
    auto made = MakeLine({0, 0, 0}, {1, 0, 0});
    TkwDXFLine* line = made.get();
    AddOwnedEntity(block, std::move(made));
    auto insert = MakeEntity<TkwDXFInsert>();
    insert->SetBlock(block);
    // With AutoInsert on, the procedure gets the line but not the insert that shows it. In the
    // self-inserting test above, the outer insert comes first in the list.
    conv->AutoInsert = true;
    EXPECT_EQ(Visit(insert.get()), (std::vector<TkwDXFEntity*>{line}));
}

TEST(MInsert, CountsOutsideTheRangeAreIgnored) {
    struct Case {
        // Counts from 1 to 65535 are taken. With 0, -1 or 65536 the old count stays, which is 1 in
        // a fresh insert.
        int32_t value, expected;
    } cases[] = {{0, 1}, {65536, 1}, {-1, 1}, {65535, 65535}, {7, 7}};
    for (const Case& c : cases) {
        auto fresh = MakeEntity<TkwCADMInsert>();
        fresh->SetNumCols(c.value);
        fresh->SetNumRows(c.value);
        EXPECT_EQ(fresh->NumCols(), c.expected) << c.value;
        EXPECT_EQ(fresh->NumRows(), c.expected) << c.value;
    }
}

TEST_F(BlocksTest, MInsertBoxCoversTheGrid) {
    TkwDXFBlock* block = NewBlock("B");
    AddOwnedEntity(block, MakeLine({0, 1, 0}, {1, 0, 0}));
    auto m = MakeEntity<TkwCADMInsert>();
    m->SetBlock(block);
    m->SetNumCols(2);
    m->SetNumRows(3);
    m->SetColSpacing(10);
    m->SetRowSpacing(5);
    m->AfterLoad(conv.get());
    const TFRect b = block->Box();
    // The grid sizes below rest on this cell width, so a wrong block box stops the test here.
    ASSERT_DOUBLE_EQ(b.Right, 1) << b.Left << " " << b.Top << " " << b.Bottom;
    // One cell is 1 by 1. Two columns 10 apart reach 10 + 1 = 11, and three rows 5 apart reach 2 *
    // 5 + 1 = 11.
    const TFRect r = m->Box();
    EXPECT_DOUBLE_EQ(r.Left, 0);
    EXPECT_DOUBLE_EQ(r.Bottom, 0);
    EXPECT_DOUBLE_EQ(r.Right, 11);
    EXPECT_DOUBLE_EQ(r.Top, 11);
}

TEST_F(BlocksTest, MInsertDrawsEachCellAndACappedHugeGrid) {
    TkwDXFBlock* block = NewBlock("B");
    AddOwnedEntity(block, MakeLine({0, 0, 0}, {1, 0, 0}));
    auto m = MakeEntity<TkwCADMInsert>();
    m->SetBlock(block);
    m->SetPoint({3, 4, 0});
    m->SetAngle(90);  // the grid does not turn with the insert
    m->SetNumCols(2);
    m->SetNumRows(3);
    m->SetColSpacing(10);
    m->SetRowSpacing(5);

    TkwCADIterate params{};
    conv->SetParams(&params);
    std::vector<TFPoint> origins;
    // Collects one origin for each cell, as the block holds a single line. The insert itself is
    // also passed in and is skipped by the cast.
    auto proc = [&](TkwDXFEntity* e) {
        if (dynamic_cast<TkwDXFLine*>(e))
            origins.push_back(TransformFPoint({0, 0, 0}, conv->Params()->Matrix));
        return 1;
    };
    // The columns of a row come first: origins[1] is one column on, at (3 + 10, 4), and origins[5]
    // is the second column of the third row, at (3 + 10, 4 + 2 * 5). A grid turned by 90 degrees
    // would have put the second cell at (3, 14).
    m->IterateFiltered(conv.get(), proc, {});
    ASSERT_EQ(origins.size(), 6u);
    ExpectBlockNear(origins[0], {3, 4, 0});
    ExpectBlockNear(origins[1], {13, 4, 0});
    ExpectBlockNear(origins[5], {13, 14, 0});
    // The insertion point must come out unchanged, whichever cell was drawn last.
    EXPECT_EQ(m->Point(), (TFPoint{3, 4, 0}));

    origins.clear();
    // This asks for 65535 * 65535 cells, about 4.29 billion, which no longer fits a signed 32-bit
    // integer. Drawing stops at MaxCellsDrawn, and the insertion point must be unchanged in that
    // case too.
    m->SetNumCols(65535);
    m->SetNumRows(65535);
    m->IterateFiltered(conv.get(), proc, {});
    conv->SetParams(nullptr);
    EXPECT_EQ(int64_t(origins.size()), TkwCADMInsert::MaxCellsDrawn);
    EXPECT_EQ(m->Point(), (TFPoint{3, 4, 0}));
}

TEST(ClipInsert, BoxIsLimitedInXAndY) {
    auto clip = MakeEntity<TkwCADClipInsert>();
    EXPECT_TRUE(IsBadFRect(clip->ClipBox()));
    // Building starts from an empty box, which ExpandFRect widens to take in each point.
    TFRect c = EmptyFRect();
    ExpandFRect(c, {0, 0, 0});
    ExpandFRect(c, {5, 5, 0});
    clip->SetClipBox(c);
    // Moving the insert moves its clip box along.
    clip->SetPoint({1, 0, 0});
    // The insert was at the origin, so the shift is 1 in X, and 0 to 5 becomes 1 to 6.
    EXPECT_DOUBLE_EQ(clip->ClipBox().Left, 1);
    EXPECT_DOUBLE_EQ(clip->ClipBox().Right, 6);
}

TEST_F(BlocksTest, ClipInsertBoxKeepsTheClippedPart) {
    TkwDXFBlock* block = NewBlock("B");
    AddOwnedEntity(block, MakeLine({-3, 0, 0}, {10, 2, 0}));
    auto clip = MakeEntity<TkwCADClipInsert>();
    clip->SetBlock(block);
    TFRect c = EmptyFRect();
    ExpandFRect(c, {0, -1, 0});
    ExpandFRect(c, {5, 1, 0});
    clip->SetClipBox(c);
    clip->AfterLoad(conv.get());
    // The box is the overlap of the block's box, -3 to 10 by 0 to 2, with the clip box, 0 to 5 by
    // -1 to 1. The larger low end and the smaller high end remain in each direction: 0 to 5 by 0
    // to 1.
    const TFRect r = clip->Box();
    EXPECT_DOUBLE_EQ(r.Left, 0);
    EXPECT_DOUBLE_EQ(r.Right, 5);
    EXPECT_DOUBLE_EQ(r.Bottom, 0);
    EXPECT_DOUBLE_EQ(r.Top, 1);
}

TEST_F(BlocksTest, ViewportOfTheSmallestHandleHoldsOrderIndexZero) {
    TkwDXFBlock* block = NewBlock("*PAPER_SPACE");
    auto first = MakeEntity<TkwDXFViewport>();
    first->SetHandle(0x20);
    auto second = MakeEntity<TkwDXFViewport>();
    second->SetHandle(0x10);
    auto third = MakeEntity<TkwDXFViewport>();
    third->SetHandle(0x30);
    TkwDXFViewport *a = first.get(), *b = second.get(), *c = third.get();
    AddOwnedEntity(block, std::move(first));
    AddOwnedEntity(block, std::move(second));
    AddOwnedEntity(block, std::move(third));
    // Handle 0x10 is the smallest and takes index 0 although it was added second. The others get 1
    // and 2 in the order in which they stand in the block.
    EXPECT_EQ(a->OrdIndex(), 1);
    EXPECT_EQ(b->OrdIndex(), 0);
    EXPECT_EQ(c->OrdIndex(), 2);
    EXPECT_EQ(block->ViewPortWithMinIndex(), b);
    // The sheet viewport going takes its index with it.
    TkwOwned<> gone(block->DeleteEntity(block->IndexOfEntity(b)));
    EXPECT_EQ(b->OrdIndex(), -1);
    // No remaining viewport moves up to index 0, so the block now reports none.
    EXPECT_EQ(block->ViewPortWithMinIndex(), nullptr);
}

// A sheet sorted into draw order numbers its viewports again in their new order, the one of the
// smallest handle still at 0.
TEST_F(BlocksTest, SortingASheetNumbersItsViewportsAgain) {
    TkwDXFBlock* block = NewBlock("*PAPER_SPACE");
    std::vector<TkwDXFViewport*> viewports;
    for (uint64_t handle : {0x20, 0x10, 0x30, 0x40}) {
        auto v = MakeEntity<TkwDXFViewport>();
        v->SetHandle(handle);
        viewports.push_back(v.get());
        AddOwnedEntity(block, std::move(v));
    }
    TkwDXFViewport *v20 = viewports[0], *v10 = viewports[1], *v30 = viewports[2],
                   *v40 = viewports[3];
    EXPECT_EQ(v40->OrdIndex(), 3);
    // Draw 0x40 first and 0x20 last.
    auto table = MakeEntity<TkwDXFSortEntsTable>();
    // A pair gives the handle of an entity and the handle to sort it by. 0x40 sorts as 0x1 and
    // 0x20 as 0x50, while 0x10 and 0x30 keep their own, which gives the order 0x40, 0x10, 0x30,
    // 0x20.
    table->AddPair(0x40, 0x1);
    table->AddPair(0x20, 0x50);
    ASSERT_TRUE(table->SortEntities(block));
    ASSERT_EQ(block->GetEntity(0), v40);
    ASSERT_EQ(block->GetEntity(3), v20);
    // Handle 0x10 keeps index 0 from second place in the block; the rest count up from 1 in their
    // new order.
    EXPECT_EQ(v10->OrdIndex(), 0);
    EXPECT_EQ(v40->OrdIndex(), 1);
    EXPECT_EQ(v30->OrdIndex(), 2);
    EXPECT_EQ(v20->OrdIndex(), 3);
    EXPECT_EQ(block->ViewPortWithMinIndex(), v10);
}

// A record given its drawing's BLOCK_RECORD table moves there: its block leaves the group that
// held it for BLOCKS. Such a table that cannot take it leaves both where they were.
TEST_F(BlocksTest, BlockRecordMovesIntoTheBlockRecordTableItIsGiven) {
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    TkwDXFGroup* records = conv->FindOrAddSection(csBlockRecords);
    ASSERT_TRUE(blocks && records);
    auto* record = conv->MakeObject<TkwDXFBlockRecord>();
    auto* block = dynamic_cast<TkwDXFBlock*>(record->Block());
    ASSERT_NE(block, nullptr);
    block->SetName("DOOR");
    // A plain table holds the block at first, so that the move has a group to take it from.
    auto* holder = conv->MakeObject<TkwDXFTable>();
    ASSERT_GE(holder->AddEntity(block), 0);
    const int32_t before = blocks->Count();

    TkwConverterRef<> other = MakeConverter<>();
    TkwDXFGroup* otherRecords = other->FindOrAddSection(csBlockRecords);
    const int32_t otherBefore = other->GetCount(csBlocks);
    auto loose = MakeEntity<TkwDXFBlockRecords>();
    const struct {
        const char* what;
        TkwDXFEntity* table;
    } refused[] = {{"another drawing's table", otherRecords},
                   {"a table outside a drawing", loose.get()}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // SetOwner returns nothing that the test could check, so the refusal shows in the owners:
        // the record still has none, and the block is still in holder.
        record->SetOwner(c.table);
        EXPECT_EQ(record->Owner(), nullptr);
        EXPECT_EQ(block->Owner(), holder);
        EXPECT_EQ(holder->IndexOfEntity(block), 0);
    }
    // A refused move must leave no trace in this drawing, in the other one or in the loose table.
    EXPECT_EQ(blocks->Count(), before);
    EXPECT_EQ(other->GetCount(csBlocks), otherBefore);
    EXPECT_EQ(loose->Count(), 0);

    record->SetOwner(records);
    EXPECT_EQ(record->Owner(), records);
    EXPECT_EQ(block->Owner(), blocks);
    EXPECT_EQ(holder->Count(), 0);
    EXPECT_EQ(blocks->Count(), before + 1);
    EXPECT_EQ(conv->BlockByName("door"), block);
    EXPECT_EQ(records->FindEntByName("DOOR"), record);
    record->SetOwner(records);  // there already: nothing moves
    EXPECT_EQ(blocks->Count(), before + 1);
    // The record's index is that of its block in BLOCKS. The block was appended there, so the
    // index equals the count from before the move.
    EXPECT_EQ(records->IndexOfEntity(record), before);

    // Letting go of the table leaves the block in BLOCKS, as a block's record does that goes.
    record->SetOwner(nullptr);
    EXPECT_EQ(record->Owner(), nullptr);
    EXPECT_EQ(block->Owner(), blocks);
}

// An insert clipped by a spatial filter in its extension dictionary.
class SpatialClipTest : public BlocksTest {
protected:
    void SetUp() override {
        BlocksTest::SetUp();
        block = NewBlock("B");
        AddOwnedEntity(block, MakeLine({0, 0, 0}, {10, 10, 0}));
        insert = MakeEntity<TkwDXFInsert>();
        // The filter is reached from the insert's handle: 0x50 leads to the extension dictionary,
        // that to ACAD_FILTER and that to SPATIAL. Handle and converter are therefore set here,
        // and the same handle is used for SetDictionary below.
        insert->SetHandle(0x50);
        insert->AttachConverter(conv.get());
        insert->SetBlock(block);
        auto f = MakeEntity<TkwDXFDictionary>();
        f->SetName("ACAD_FILTER");
        auto spatial = MakeEntity<TkwCADSpatialFilter>();
        spatial->SetName("SPATIAL");
        filter = spatial.get();
        AddOwnedEntity(f.get(), std::move(spatial));
        auto dictionary = MakeEntity<TkwDXFDictionary>();
        AddOwnedEntity(dictionary.get(), std::move(f));
        // The database's record holds the dictionary, and its store owns it.
        conv->SetDictionary(0x50, conv->Keep(std::move(dictionary)));
    }
    void TearDown() override {
        // The insert refers to a block of the drawing, so it goes before the base class takes the
        // drawing down.
        insert.reset();
        BlocksTest::TearDown();
    }
    void Bounds(std::initializer_list<TFPoint> points) {
        for (const TFPoint& p : points) filter->Bounds()->Add(p);
    }

    TkwDXFBlock* block = nullptr;
    TkwOwned<TkwDXFInsert> insert;
    // Owned by the dictionary that the drawing keeps; the fixture only points to it.
    TkwCADSpatialFilter* filter = nullptr;
};

TEST_F(SpatialClipTest, BoxIsTheBoundarysBox) {
    EXPECT_EQ(insert->FindInsertClip(), filter);
    Bounds({{1, 2, 0}, {4, 3, 0}});  // two points: a rectangle by its corners
    insert->SetPoint({100, 0, 0});
    filter->SetInvBlkTransform(IdentityMatrix());
    filter->SetClip(IdentityMatrix());
    // The boundary is in block coordinates: it moves with the insert.
    insert->AfterLoad(conv.get());
    // The boundary, 1 to 4 by 2 to 3, lies inside the block's square of 0 to 10, so it alone sets
    // the box. The insertion point then adds 100 in X.
    const TFRect r = insert->Box();
    EXPECT_DOUBLE_EQ(r.Left, 101);
    EXPECT_DOUBLE_EQ(r.Right, 104);
    EXPECT_DOUBLE_EQ(r.Bottom, 2);
    EXPECT_DOUBLE_EQ(r.Top, 3);
}

TEST_F(SpatialClipTest, BoundaryMissingTheBlockLeavesNothing) {
    filter->SetInvBlkTransform(IdentityMatrix());
    filter->SetClip(IdentityMatrix());
    // The triangle starts at 20 and the block ends at 10, so the two have no common part.
    Bounds({{20, 20, 0}, {30, 20, 0}, {30, 30, 0}});
    insert->AfterLoad(conv.get());
    EXPECT_TRUE(IsBadFRect(insert->Box()));
    // Unless the frame itself is drawn.
    filter->SetDisplayBounds(true);
    // The filter's own switch and the header's XClipFrame are both on now. The box then covers the
    // boundary, which starts at 20, although no part of the block shows.
    conv->HeadVarStructPtr()->XClipFrame = 1;
    insert->AfterLoad(conv.get());
    EXPECT_DOUBLE_EQ(insert->Box().Left, 20);
}

TEST_F(SpatialClipTest, FilterWithoutBoundaryKeepsTheBlocksBox) {
    // The filter is there but has no points. That must count as no clipping, not as clipping
    // everything away, so the right edge stays at the block's 10.
    insert->AfterLoad(conv.get());
    EXPECT_DOUBLE_EQ(insert->Box().Right, 10);
}

}  // namespace
}  // namespace ravlin
