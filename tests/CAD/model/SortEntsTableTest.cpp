/*
 * Checks the draw order that a table of handle pairs gives to the children of a group. DrawOrder
 * turns child handles and pairs into a list of indices, and SortEntities applies such an order to
 * a real group without changing the handles. A table finds its group through a link to a block
 * record, which ResolveReferences turns into the block that names that record. The last test is
 * about something else: the box that a group entity gathers from its children.
 */
#include "CAD/model/SortEntsTable.h"

#include <gtest/gtest.h>

#include "CAD/base/Boxes.h"
#include "CAD/model/Group.h"
#include "CAD/model/GroupEntity.h"
#include "CAD/model/Lines.h"
#include "CAD/model/LinkObject.h"
#include "DatabaseFixtures.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

// The child with handle "from" is drawn as if its handle were "to".
struct Pair {
    uint64_t from, to;
};

// DrawOrder gives indices into the handle list, not handles; they are mapped back here so that the
// expected orders read as handles. The lists hold signed 64-bit values, so large handles pass
// through a cast.
std::vector<uint64_t> Sorted(std::vector<uint64_t> handles, std::initializer_list<Pair> pairs) {
    TkwInt64List from, to;
    for (const Pair& p : pairs) {
        from.Add(int64_t(p.from));
        to.Add(int64_t(p.to));
    }
    std::vector<uint64_t> result;
    for (int32_t i : DrawOrder(handles, from, to)) result.push_back(handles[size_t(i)]);
    return result;
}

// Each child sorts by its own handle unless a pair replaces it. In the first case 10 counts as 13
// and 12 as 5, so the keys 13, 11, 5 give the order 12, 11, 10. On a tie the child whose own
// handle is the key goes first, and moved children follow in the order of their pairs.
TEST(DrawOrder, PairsMoveChildren) {
    struct Case {
        const char* what;
        std::vector<uint64_t> handles;
        std::initializer_list<Pair> pairs;
        std::vector<uint64_t> order;
    } cases[] = {
        {"two moved", {10, 11, 12}, {{10, 13}, {12, 5}}, {12, 11, 10}},
        {"the child at the slot stays first", {10, 11, 12}, {{10, 12}}, {11, 12, 10}},
        {"moved children queue in pair order",
         {10, 11, 12, 13},
         {{13, 11}, {10, 11}},
         {11, 13, 10, 12}},
        {"a pair without its child changes nothing", {10, 11}, {{99, 1}}, {10, 11}},
        {"a zero handle names no child", {0, 7}, {{0, 9}}, {0, 7}},
        {"spread wide",
         {0x10, 0x7FFFFFFF00, 0xFFFFFFFFFFFFFFF0},
         {{0x10, 0xFFFFFFFFFFFFFFFF}},
         {0x7FFFFFFF00, 0xFFFFFFFFFFFFFFF0, 0x10}},
        {"the last pair for a child wins", {10, 11, 12}, {{10, 13}, {10, 1}}, {10, 11, 12}},
        {"no pairs: by handle", {12, 10, 11}, {}, {10, 11, 12}},
    };
    // The wide case needs an unsigned comparison: 0xFFFFFFFFFFFFFFFF is -1 as a signed number and
    // would put child 0x10 somewhere before the end instead of last.
    for (const Case& c : cases) EXPECT_EQ(Sorted(c.handles, c.pairs), c.order) << c.what;
}

TEST(DrawOrder, ChildrenWithEqualHandlesAreAllKept) {
    const std::vector<uint64_t> handles{5, 5, 3, 5};
    TkwInt64List from, to;
    from.Add(3);
    to.Add(9);
    const std::vector<int32_t> order = DrawOrder(handles, from, to);
    // Indices keep the three children with handle 5 apart; a lookup keyed by handle alone would
    // lose two of them. They stay in their original order, and index 2 goes last because its
    // handle 3 counts as 9.
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 3, 2}));
}

// The raw pointer is taken before the move, since the group owns the line afterwards. It stays
// usable as long as the group keeps the child.
TkwDXFEntity* AddChild(TkwDXFGroup& group, uint64_t handle) {
    auto line = MakeEntity<TkwDXFLine>();
    line->SetHandle(handle);
    TkwDXFEntity* raw = line.get();
    EXPECT_GE(AddOwnedEntity(&group, std::move(line)), 0);
    return raw;
}

TEST(SortEntsTable, ReordersAGroupInPlace) {
    int notified = 0;  // before the group: its teardown reports to the handler
    auto group = MakeEntity<TkwDXFGroup>();
    TkwDXFEntity* a = AddChild(*group, 10);
    TkwDXFEntity* b = AddChild(*group, 11);
    TkwDXFEntity* c = AddChild(*group, 12);
    group->SetOnListNotify([&](TkwDXFGroup*, TkwDXFEntity*, TListNotification) { ++notified; });
    auto table = MakeEntity<TkwDXFSortEntsTable>();
    table->AddPair(10, 13);
    table->AddPair(12, 5);
    EXPECT_TRUE(table->SortEntities(group.get()));
    ASSERT_EQ(group->Count(), 3);
    EXPECT_EQ(group->GetEntity(0), c);
    EXPECT_EQ(group->GetEntity(1), b);
    EXPECT_EQ(group->GetEntity(2), a);
    EXPECT_EQ(a->Handle(), 10u);  // own handles stay
    // Reordering must not look like removing and adding children to whoever listens for list
    // changes.
    EXPECT_EQ(notified, 0);

    auto plain = MakeEntity<TkwDXFLine>();
    // An entity that is not a group is refused by the return value.
    EXPECT_FALSE(table->SortEntities(plain.get()));
}

// A block that knows its record, as blocks do.
class SortRecordedBlock : public TkwDXFGroup, public IkwBlockLink {
public:
    // Not owned: the record belongs to the section it was added to.
    TkwDXFEntity* Record = nullptr;
    TkwDXFEntity* BlockRecord() const override { return Record; }
};

// The link holds the handle of the record, but the sort object must be the block. The lookup
// therefore takes two steps: from handle 0x2F1 to the record, then to the block whose BlockRecord
// is that record. A handle without a record leaves the sort object null.
TEST(SortEntsTable, LinkToABlockRecordGivesItsBlock) {
    testing::StubEntries stubs;
    auto conv = MakeConverter();
    TkwDXFGroup* records = conv->FindOrAddSection(csBlockRecords);
    TkwDXFGroup* blocks = conv->FindOrAddSection(csBlocks);
    ASSERT_NE(records, nullptr);
    ASSERT_NE(blocks, nullptr);
    auto record = MakeEntity<testing::StubEntry>();
    record->SetName("*U1");
    record->SetHandle(0x2F1);
    TkwDXFEntity* recordRaw = record.get();
    ASSERT_GE(AddOwnedEntity(records, std::move(record)), 0);
    auto block = MakeEntity<SortRecordedBlock>();
    block->Record = recordRaw;
    TkwDXFEntity* blockRaw = block.get();
    ASSERT_GE(AddOwnedEntity(blocks, std::move(block)), 0);

    struct Case {
        const char* what;
        uint64_t handle;
        TkwDXFEntity* expected;
    } cases[] = {{"a record with a block", 0x2F1, blockRaw}, {"no such record", 0x999, nullptr}};
    for (const Case& c : cases) {
        auto table = MakeEntity<TkwDXFSortEntsTable>();
        table->SetSortObjectLink(std::make_unique<TkwLinkObject>(c.handle, lodtHandle));
        table->ResolveReferences(conv.get());
        EXPECT_EQ(table->SortObject(), c.expected) << c.what;
    }
}

TEST(GroupEntity, BoxOfChildrenVisibleByTheirOwnFlag) {
    auto group = MakeEntity<TkwDXFGroupEntity>();
    auto hidden = MakeEntity<TkwDXFLine>();
    hidden->SetLine({{0, 0, 0}, {100, 100, 0}});
    hidden->SetVisibility(false);
    AddOwnedEntity(group.get(), std::move(hidden));
    group->GroupLoaded();
    // With its one child hidden, the group has no extent, and the box is marked bad instead of
    // collapsing to a point at the origin.
    EXPECT_TRUE(IsBadFRect(group->Box()));

    auto shown = MakeEntity<TkwDXFLine>();
    shown->SetLine({{1, 2, 3}, {4, 5, 6}});
    AddOwnedEntity(group.get(), std::move(shown));
    // A line left at its defaults still counts, and pulls the lower left corner from (1, 2) to (0,
    // 0). The hidden line stays out, or the right edge would be 100 instead of 4.
    AddOwnedEntity(group.get(), MakeEntity<TkwDXFLine>());  // at the origin
    group->GroupLoaded();
    const TFRect box = group->Box();
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Bottom, 0);
    EXPECT_EQ(box.Right, 4);
    EXPECT_EQ(box.Top, 5);
    EXPECT_EQ(box.Z2, 6);
}

}  // namespace
}  // namespace ravlin
