/*
 * Tests how table items, entities and owners count the entries they refer to. Counting and freeing
 * are separate here: a holder raises or lowers RefCount, while the memory belongs to the TkwOwned
 * pointer or to the table that took it over. TestEntry::Frees is a static counter shared by the
 * tests, so those that read it set it to 0 first.
 */
#include "CAD/model/ReferenceHolders.h"

#include <gtest/gtest.h>

#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::TestContainer;
using testing::TestEntry;

// Holders count an entry of no database; its last one letting go frees nothing, since the entry
// is its owner's to free.
TEST(ReferenceHolders, UnownedEntryStaysWithItsOwnerAfterItsLastHolder) {
    TestEntry::Frees = 0;
    TkwOwned<TestEntry> made = MakeEntity<TestEntry>();
    TestEntry* entry = made.get();
    {
        TkwTableItem first, second;
        first.SetItem(entry);
        second.SetItem(entry);
        EXPECT_EQ(entry->RefCount(), 2);
        first.SetItem(entry);  // the same entry again counts nothing
        EXPECT_EQ(entry->RefCount(), 2);
        first.Release();
        EXPECT_EQ(entry->RefCount(), 1);
        second.SetItem(nullptr);
        EXPECT_EQ(entry->RefCount(), 0);
        EXPECT_EQ(second.Item(), nullptr);
    }
    EXPECT_EQ(TestEntry::Frees, 0);
    // The count is already 0 here, yet only the owning pointer frees the entry.
    made.reset();
    EXPECT_EQ(TestEntry::Frees, 1);
}

TEST(ReferenceHolders, OwnedEntryStaysWithItsTable) {
    TestEntry::Frees = 0;
    auto table = MakeEntity<TestContainer>();
    TkwOwned<TestEntry> made = MakeEntity<TestEntry>();
    TestEntry* entry = made.get();
    // The entry is told its owner before the table takes over the memory. The table then counts as
    // one reference, and made is left empty by the move.
    entry->SetOwner(table.get());
    AddOwnedEntity(table.get(), std::move(made));
    EXPECT_EQ(entry->RefCount(), 1);
    {
        TkwTableItem holder;
        holder.SetItem(entry);
        EXPECT_EQ(entry->RefCount(), 2);
    }
    EXPECT_EQ(TestEntry::Frees, 0);
    EXPECT_EQ(entry->RefCount(), 1);
    // Leaving the table drops its reference; the entry is still the table's to free.
    table->RemoveEntity(entry);
    entry->SetOwner(nullptr);
    EXPECT_EQ(entry->RefCount(), 0);
    {
        // Takes the count from 0 to 1 and back. Reaching 0 again must not free the entry, or the
        // table would free it a second time at its reset.
        TkwTableItem last;
        last.SetItem(entry);
    }
    EXPECT_EQ(TestEntry::Frees, 0);
    table.reset();
    EXPECT_EQ(TestEntry::Frees, 1);
}

// Destroying an entity lowers its layer's count just as SetLayer(nullptr) does. The layer is
// declared first, so it outlives both entities.
TEST(ReferenceHolders, EntityTeardownReleasesItsLayer) {
    TestEntry::Frees = 0;
    TkwOwned<TestEntry> layer = MakeEntity<TestEntry>();
    auto a = MakeEntity<TkwDXFObjectEntity>();
    auto b = MakeEntity<TkwDXFObjectEntity>();
    a->SetLayer(layer.get());
    b->SetLayer(layer.get());
    EXPECT_EQ(layer->RefCount(), 2);
    a.reset();
    EXPECT_EQ(layer->RefCount(), 1);
    b->SetLayer(nullptr);
    EXPECT_EQ(layer->RefCount(), 0);
    EXPECT_EQ(TestEntry::Frees, 0);
}

// A holder has either an entry or a link: setting one lets go of the other. The link belongs to
// the holder through the unique_ptr and does not touch the entry's count.
TEST(ReferenceHolders, LinkTakesNoPartInCounting) {
    TestEntry::Frees = 0;
    TkwOwned<TestEntry> entry = MakeEntity<TestEntry>();
    TkwTableItem holder;
    holder.SetItem(entry.get());
    holder.SetLink(std::make_unique<TkwLinkObject>("x"));  // lets the entry go
    EXPECT_EQ(entry->RefCount(), 0);
    EXPECT_EQ(TestEntry::Frees, 0);
    EXPECT_EQ(holder.Item(), nullptr);
    ASSERT_NE(holder.Link(), nullptr);
    holder.SetLink(std::make_unique<TkwLinkObject>("y"));  // frees the first link
    ASSERT_NE(holder.Link(), nullptr);
    EXPECT_EQ(holder.Link()->Name(), "y");
    holder.SetItem(nullptr);  // drops the link too
    EXPECT_EQ(holder.Link(), nullptr);
    EXPECT_EQ(holder.Item(), nullptr);
    holder.SetLink(nullptr);
    EXPECT_EQ(holder.Link(), nullptr);
}

// The count read here is the item's own: changing from one owner to another leaves it at 1, and
// having no owner brings it to 0.
TEST(ReferenceHolders, OwnerCountsOnce) {
    auto table = MakeEntity<TestContainer>();
    auto other = MakeEntity<TestContainer>();
    TkwOwneredItem item;
    item.SetOwner(table.get());
    item.SetOwner(other.get());
    EXPECT_EQ(item.RefCount(), 1);
    item.SetOwner(nullptr);
    EXPECT_EQ(item.RefCount(), 0);
    EXPECT_EQ(item.GetAncestor(), nullptr);
    TkwDictionaryItem dict(table.get());
    EXPECT_EQ(dict.Entity(), table.get());
}

TEST(ReferenceHolders, CreateAssignDestroyCyclesLeaveNothing) {
    // Run under the leak checker: every object made here must be gone at the end.
    TestEntry::Frees = 0;
    for (int round = 0; round < 200; ++round) {
        auto table = MakeEntity<TestContainer>();
        TkwOwned<TestEntry> made = MakeEntity<TestEntry>();
        TestEntry* layer = made.get();
        layer->SetName(std::to_string(round));
        layer->SetOwner(table.get());
        AddOwnedEntity(table.get(), std::move(made));
        TkwOwned<TestEntry> loose = MakeEntity<TestEntry>();
        auto src = MakeEntity<TkwDXFObjectEntityColor>();
        src->SetLayer(layer);
        src->SetHyperLink("a#b");
        auto dst = MakeEntity<TkwDXFObjectEntityColor>();
        dst->AssignEntity(src.get());
        // Replaces the layer copied by AssignEntity, and the link set next releases this one in
        // turn, so both ways of letting go are run in each round.
        dst->SetLayer(loose.get());
        dst->LayerItem().SetLink(std::make_unique<TkwLinkObject>("later"));
        src.reset();
        dst.reset();
    }
    // Each of the 200 rounds makes two entries, one freed by the table and one by loose, which
    // gives 400. A smaller number means a leak and a larger one a double free.
    EXPECT_EQ(TestEntry::Frees, 400);
}

}  // namespace
}  // namespace ravlin
