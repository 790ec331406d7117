#include "CAD/model/BlockRecords.h"

#include <gtest/gtest.h>

#include "LayoutFixtures.h"

namespace ravlin {
namespace {

using testing::TestBlock;

class BlockRecordsTest : public ::testing::Test {
protected:
    // The block factory and the counters of TestBlock are global, so they are set up for each
    // test; the test that clears the factory would otherwise affect the next one.
    void SetUp() override { testing::RegisterLayoutTestClasses(); }
    void TearDown() override { testing::ResetLayoutTestClasses(); }

    // A named record whose block joins the drawing's BLOCKS section through the table.
    static TkwDXFBlockRecord* AddRecord(TkwDXFConverter& conv, std::string_view name) {
        auto* record = conv.MakeObject<TkwDXFBlockRecord>();
        record->SetName(name);
        record->Block()->SetName(name);
        EXPECT_GE(conv.GetSection(csBlockRecords)->AddEntity(record), 0);
        return record;
    }
};

TEST_F(BlockRecordsTest, NewRecordMakesExactlyOneBlock) {
    auto record = MakeEntity<TkwDXFBlockRecord>();
    EXPECT_EQ(TestBlock::Made, 1);
    ASSERT_NE(record->Block(), nullptr);
    EXPECT_EQ(BlockRecordOf(record->Block()), record.get());
    EXPECT_EQ(BlockOf(record.get()), record->Block());
    // A block that belongs to no section goes with its record, once.
    record.reset();
    EXPECT_EQ(TestBlock::Freed, 1);
}

TEST_F(BlockRecordsTest, RecordChildrenAreTheBlocks) {
    auto record = MakeEntity<TkwDXFBlockRecord>();
    auto* a = MakeEntity<TkwDXFTable>().release();
    a->SetName("A");
    // The record passes the child on to its block, so the block counts it while the record finds
    // it at index 0. The lookup of "a" finds "A", as names ignore case.
    EXPECT_EQ(record->AddEntity(a), 0);
    EXPECT_EQ(record->Block()->Count(), 1);
    EXPECT_EQ(record->IndexOfEntity(a), 0);
    EXPECT_EQ(record->IndexOfName("a"), 0);
    // Deleting hands the child back, so it is freed here and not with the block.
    TkwOwned<> back(record->DeleteEntity(0));
    EXPECT_EQ(back.get(), a);
    EXPECT_EQ(record->Block()->Count(), 0);
}

TEST_F(BlockRecordsTest, WithoutBlockUnitARecordHasNoBlock) {
    // Without a factory the record has no block to pass calls to, and the child calls must return
    // their failure values instead.
    SetBlockFactory(nullptr);
    auto record = MakeEntity<TkwDXFBlockRecord>();
    EXPECT_EQ(record->Block(), nullptr);
    auto child = MakeEntity<TkwDXFTable>();
    EXPECT_EQ(record->AddEntity(child.get()), -1);
    EXPECT_EQ(record->IndexOfName("x"), -1);
    EXPECT_FALSE(record->InsertEntity(0, child.get()));
}

TEST_F(BlockRecordsTest, NameAndDescription) {
    auto a = MakeEntity<TkwDXFBlockRecord>();
    // An unnamed record reports its type; a named one reports its name.
    EXPECT_EQ(a->EntName(), "BLOCKRECORD");
    a->SetName("Door");
    a->SetDescription("A door");
    EXPECT_EQ(a->EntName(), "Door");
    auto b = MakeEntity<TkwDXFBlockRecord>();
    b->AssignEntity(a.get());
    EXPECT_EQ(b->Description(), "A door");
    EXPECT_EQ(b->Name(), "Door");
}

TEST_F(BlockRecordsTest, TableOutsideADrawingHoldsNothing) {
    auto table = MakeEntity<TkwDXFBlockRecords>();
    auto record = MakeEntity<TkwDXFBlockRecord>();
    EXPECT_EQ(table->Name(), "BLOCK_RECORD");
    EXPECT_EQ(table->Count(), 0);
    EXPECT_EQ(table->AddEntity(record.get()), -1);
    EXPECT_EQ(table->GetEntity(0), nullptr);
    EXPECT_EQ(table->DeleteEntity(0), nullptr);
    EXPECT_EQ(table->IndexOfEntity(record.get()), -1);
    EXPECT_EQ(table->IndexOfName("x"), -1);
    EXPECT_FALSE(table->InsertEntity(0, record.get()));
    EXPECT_EQ(table->FindEntByName("x"), nullptr);
}

TEST_F(BlockRecordsTest, TablePresentsTheBlocksSection) {
    TkwConverterRef<> conv = testing::MakeTestDrawing();
    auto* table = dynamic_cast<TkwDXFBlockRecords*>(conv->FindOrAddSection(csBlockRecords));
    ASSERT_NE(table, nullptr);
    TkwDXFGroup* blocks = conv->GetSection(csBlocks);
    // A new drawing may already hold blocks, so the indexes below count from here.
    const int32_t before = blocks->Count();
    EXPECT_EQ(table->Count(), before);

    TkwDXFBlockRecord* door = AddRecord(*conv, "Door");
    TkwDXFBlockRecord* window = AddRecord(*conv, "Window");
    ASSERT_EQ(blocks->Count(), before + 2);
    EXPECT_EQ(table->Count(), before + 2);
    EXPECT_EQ(blocks->GetEntity(before), door->Block());
    EXPECT_EQ(table->GetEntity(before + 1), window);
    EXPECT_EQ(table->IndexOfEntity(window), before + 1);
    EXPECT_EQ(table->IndexOfName("DOOR"), before);
    EXPECT_EQ(table->FindEntByName("Window"), window);
    EXPECT_EQ(table->FindEntByName("Wall"), nullptr);

    // Window now stands at index before and Door after it, which is why the delete below hands
    // back Window.
    table->ExchangeEntity(before, before + 1);
    EXPECT_EQ(table->GetEntity(before), window);

    // Clearing the table leaves every block in place.
    table->Clear(true);
    EXPECT_EQ(blocks->Count(), before + 2);

    // Deleting record I takes block I out of BLOCKS and hands back the record.
    TkwOwned<> taken(table->DeleteEntity(before));
    EXPECT_EQ(taken.get(), window);
    EXPECT_EQ(blocks->Count(), before + 1);
    EXPECT_EQ(blocks->IndexOfEntity(window->Block()), -1);
    const int freed = TestBlock::Freed;
    taken.reset();  // its block no longer belongs to the section: it goes with the record
    EXPECT_EQ(TestBlock::Freed, freed + 1);
    EXPECT_EQ(table->Name(), "BLOCK_RECORD");
}

}  // namespace
}  // namespace ravlin
