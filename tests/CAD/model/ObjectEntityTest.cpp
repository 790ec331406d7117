/*
 * Exercises the state that drawing entities have in common: flag and pen style bits, colour,
 * hyperlink, layer, handle and the converter they are attached to, then the naming of table
 * entries. FakeConverter plays the drawing database, with a layer table and a queue of entities
 * waiting for a handle. A layer may first be stored as a link, which ResolveReferences turns into
 * a counted reference. Since an entity detaches when it is destroyed, every test declares its
 * converter before the entities that attach to it, so that the converter outlives them.
 */
#include "CAD/model/ObjectEntity.h"

#include <gtest/gtest.h>

#include "CAD/model/LinkObject.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::TestContainer;
using testing::TestEntry;

TEST(ObjectEntity, NewObjectState) {
    auto e = MakeEntity<TkwDXFObjectEntityColor>();
    EXPECT_TRUE(e->NeedsHandle());
    EXPECT_EQ(e->Handle(), 0u);
    EXPECT_EQ(e->Flags(), 0);
    EXPECT_EQ(e->GetEndCapStyle(), 0);
    EXPECT_EQ(e->GetJoinStyle(), 0);
    EXPECT_EQ(e->GeneratedGroup(), nullptr);
    EXPECT_EQ(e->ColorCAD(), ByLayerColorCAD());
    EXPECT_EQ(MakeEntity<TkwDXFSeqend>()->EntType(), ceSeqEnd);
    EXPECT_EQ(MakeEntity<TkwDXFSeqend>()->EntClass(), ceSeqEnd * 256);
}

// Colour books and hyperlinks are kept apart from the entity; setting them and taking them
// away again answers what was set, and a copy takes the book with the colour.
TEST(ObjectEntity, ColorBookAndHyperLinkComeAndGo) {
    const TkwColorCAD colors[] = {
        {acRGBColor, 0x123456, "RAL CLASSIC$RAL 1000"},
        {acIndexColor, 5, {}},
        {acRGBColor, 0xFF, "PANTONE$100"},
        ByLayerColorCAD(),
    };
    // One entity goes through all the colours in turn, from a book colour to an index, to another
    // book and to by layer, so anything left over from the previous colour can spoil the
    // comparison.
    auto e = MakeEntity<TkwDXFObjectEntityColor>();
    for (const TkwColorCAD& c : colors) {
        e->SetColorCAD(c);
        EXPECT_EQ(e->ColorCAD(), c) << c.AlbumString;
        auto copy = MakeEntity<TkwDXFObjectEntityColor>();
        // The copy starts with a book of its own. Assigning a colour that has none, such as index
        // 5, must therefore remove "old book" and not merely skip the copying.
        copy->SetColorCAD({acRGBColor, 1, "old book"});
        copy->AssignEntity(e.get());
        EXPECT_EQ(copy->ColorCAD(), c) << c.AlbumString;
    }
    // The order covers clearing what was never set, setting, clearing, setting the same link twice
    // and clearing again. The colour loop ended with by layer, so that is the colour each step
    // must leave alone.
    for (const char* link : {"", "http://x", "", "a#b", "a#b", ""}) {
        e->SetHyperLinkValue(link);
        EXPECT_EQ(e->GetHyperLinkValue(), link);
        EXPECT_EQ(e->ColorCAD(), ByLayerColorCAD());
    }
    e->SetColorCAD(colors[0]);
    e->SetHyperLinkValue("x");
    // The book goes away here while a hyperlink is present; dropping the one must not take the
    // other with it.
    e->SetColorCAD(colors[1]);
    EXPECT_EQ(e->GetHyperLinkValue(), "x");
    EXPECT_EQ(e->ColorCAD(), colors[1]);
}

TEST(ObjectEntity, FlagBitsChangeAlone) {
    auto e = MakeEntity<TkwDXFObjectEntity>();
    const int32_t all = 0x7FFFFF7F;  // every bit but the invisible one and the sign
    e->SetFlags(all);
    // Bit 0x80 means hidden, so the sense is inverted: SetVisibility(false) turns 0x7FFFFF7F into
    // 0x7FFFFFFF, and true clears the bit again.
    e->SetVisibility(false);
    EXPECT_EQ(e->Flags(), all | 0x80);
    EXPECT_FALSE(e->Visibility());
    e->SetVisibility(true);
    EXPECT_EQ(e->Flags(), all);
    // The link flag is bit 0x10 and is not inverted: clearing it leaves 0x7FFFFF6F, and setting it
    // restores the full value.
    e->SetXrefLinkFlag(false);
    EXPECT_EQ(e->Flags(), all & ~0x10);
    EXPECT_FALSE(e->GetXrefLinkFlag());
    e->SetXrefLinkFlag(true);
    EXPECT_EQ(e->Flags(), all);
    EXPECT_TRUE(e->GetXrefLinkFlag());
}

TEST(ObjectEntity, PenStyleBits) {
    auto e = MakeEntity<TkwDXFObjectEntity>();
    e->SetEndCapStyle(0x0200);
    e->SetJoinStyle(0x2000);
    EXPECT_EQ(e->GetEndCapStyle(), 0x0200);
    EXPECT_EQ(e->GetJoinStyle(), 0x2000);
    // The setter keeps only the bits of its own mask: 0xFFFF is cut to 0x0F00, and the join style
    // 0x2000, which lies outside that mask, survives.
    e->SetEndCapStyle(0xFFFF);
    EXPECT_EQ(e->GetEndCapStyle(), 0x0F00);
    EXPECT_EQ(e->GetJoinStyle(), 0x2000);
}

TEST(ObjectEntity, AssignCopiesOwnFieldsOnly) {
    FakeConverter conv;
    TestEntry* layer = conv.AddLayer("L");
    auto src = MakeEntity<TkwDXFObjectEntityColor>();
    src->SetLayer(layer);
    src->SetFlags(5);
    src->SetInternalFlags(1);
    src->SetHandle(0x77);
    src->SetEndCapStyle(0x0100);
    src->SetHyperLink("a#b");
    src->SetColorCAD({acIndexColor, 3, {}});
    src->AttachConverter(&conv);

    auto dst = MakeEntity<TkwDXFObjectEntityColor>();
    // Assignment copies what the entity looks like and where it lies, but not its identity: the
    // handle stays 0 and no converter is taken over, although the source has both.
    dst->AssignEntity(src.get());
    EXPECT_EQ(dst->Layer(), layer);
    EXPECT_EQ(dst->Flags(), 5);
    EXPECT_EQ(dst->GetInternalFlags(), 1);
    EXPECT_EQ(dst->GetEndCapStyle(), 0x0100);
    EXPECT_EQ(dst->HyperLink(), "a#b");
    EXPECT_EQ(dst->ColorCAD().Color, 3u);
    EXPECT_EQ(dst->Handle(), 0u);
    EXPECT_EQ(dst->Converter(), nullptr);
    // Clone goes one step further than AssignEntity and takes the handle as well, so 0 becomes
    // 0x77.
    dst->Clone(src.get());
    EXPECT_EQ(dst->Handle(), 0x77u);

    // From another branch only the root's part comes over.
    auto item = MakeEntity<TestEntry>();
    auto plain = MakeEntity<TkwDXFObjectEntity>();
    plain->SetFlags(9);
    plain->AssignEntity(item.get());
    EXPECT_EQ(plain->Flags(), 9);
}

TEST(ObjectEntity, AttachQueuesForAGeneratedHandle) {
    FakeConverter a, b;
    auto e = MakeEntity<TkwDXFObjectEntity>();
    e->AttachConverter(&a);
    EXPECT_EQ(a.Queued.size(), 1u);
    // Attaching to the same converter again must not queue the entity twice, and moving to b must
    // first withdraw it from a. An entity thus waits in one queue at a time.
    e->AttachConverter(&a);
    EXPECT_EQ(a.Queued.size(), 1u);
    e->AttachConverter(&b);
    EXPECT_TRUE(a.Queued.empty());
    EXPECT_EQ(b.Queued.size(), 1u);
    e.reset();  // teardown detaches
    EXPECT_TRUE(b.Queued.empty());

    auto withHandle = MakeEntity<TkwDXFObjectEntity>();
    // The handle has to be set before attaching: an entity that already has one needs none
    // generated and never enters the queue.
    withHandle->SetHandle(5);
    withHandle->AttachConverter(&a);
    EXPECT_TRUE(a.Queued.empty());
}

TEST(ObjectEntity, SetOwnerTakesTheOwnersDatabase) {
    FakeConverter conv;
    auto owner = MakeEntity<TestContainer>();
    owner->AttachConverter(&conv);
    auto e = MakeEntity<TkwDXFObjectEntity>();
    e->SetOwner(owner.get());
    EXPECT_EQ(e->Converter(), &conv);
    // The converter follows the owner in both directions, so giving up the owner also detaches the
    // entity.
    e->SetOwner(nullptr);
    EXPECT_EQ(e->Converter(), nullptr);
}

TEST(ObjectEntity, LayerLinksResolve) {
    FakeConverter conv;
    TestEntry* zero = conv.AddLayer("0");
    TestEntry* walls = conv.AddLayer("Walls");
    // Indexes count from zero, so 1 is "Walls", added after "0". A handle or index that finds
    // nothing falls back to layer "0", while an unknown name creates its layer. That is why the
    // table ends with three layers instead of two.
    struct Case {
        const char* what;
        TkwLinkObject link;
        std::string expected;
    } cases[] = {
        {"name found", TkwLinkObject("Walls"), "Walls"},
        {"handle found", TkwLinkObject(walls->Handle(), lodtHandle), "Walls"},
        {"index found", TkwLinkObject(1, lodtIndex), "Walls"},
        {"handle missing", TkwLinkObject(0xDEAD, lodtHandle), "0"},
        {"index out of range", TkwLinkObject(40, lodtIndex), "0"},
        {"name missing is created", TkwLinkObject("Doors"), "Doors"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = MakeEntity<TkwDXFObjectEntity>();
        // The entity takes ownership of the link, so it gets a copy of the case's. Storing it
        // looks nothing up: Layer() stays null until ResolveReferences puts the layer in place,
        // drops the link and attaches the entity to the converter.
        e->LayerItem().SetLink(std::make_unique<TkwLinkObject>(c.link));
        EXPECT_EQ(e->Layer(), nullptr);
        e->ResolveReferences(&conv);
        ASSERT_NE(e->Layer(), nullptr);
        EXPECT_EQ(e->Layer()->Name(), c.expected);
        EXPECT_EQ(e->LayerItem().Link(), nullptr);
        EXPECT_EQ(e->Converter(), &conv);
    }
    EXPECT_EQ(conv.Layers->Count(), 3);
    EXPECT_EQ(zero->RefCount(), 1);  // only its table holds it once the entities are gone
}

TEST(ObjectEntity, LinkNamesAndCaching) {
    TkwLinkObject arrow = TkwLinkObject::Arrow(-1);
    EXPECT_EQ(arrow.LinkType(), lodtDimArrow);
    EXPECT_EQ(arrow.Name(), "");  // the closed filled arrow has no block
    TkwLinkObject handle(0x1F, lodtHandle);
    EXPECT_EQ(handle.Name(), "");
    EXPECT_EQ(handle.Handle(), 0x1Fu);
    // Giving a name to a handle link changes its kind too, from lodtHandle to lodtName, so kind
    // and name stay in step.
    handle.SetName("X");
    EXPECT_EQ(handle.LinkType(), lodtName);
    EXPECT_EQ(handle.Name(), "X");
    EXPECT_EQ(LinkObjectName(&handle), "X");
    EXPECT_EQ(LinkObjectName(nullptr), "");

    auto owner = MakeEntity<TestContainer>();
    TkwLinkObject byName("Late");
    EXPECT_EQ(byName.GetObject(owner.get()), nullptr);  // a failed lookup is retried
    auto made = MakeEntity<TestEntry>();
    TestEntry* late = made.get();
    late->SetName("Late");
    AddOwnedEntity(owner.get(), std::move(made));
    EXPECT_EQ(byName.GetObject(owner.get()), late);
    EXPECT_EQ(byName.GetObject(nullptr), late);  // cached
}

TEST(ObjectEntity, OwneredItemNameAndXml) {
    auto item = MakeEntity<TestEntry>();
    EXPECT_TRUE(item->NeedsHandle());
    // Until a name is set EntName answers "TESTENTRY"; afterwards it agrees with Name and
    // GetStrValue.
    EXPECT_EQ(item->EntName(), "TESTENTRY");
    item->SetName("Walls");
    EXPECT_EQ(item->Name(), "Walls");
    EXPECT_EQ(item->EntName(), "Walls");
    EXPECT_EQ(item->GetStrValue(), "Walls");
    EXPECT_EQ(item->GetOwneredItem(), &item->NamedItem());
    TkwNode parent;
    TkwNode* n = item->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("Name")->ValueAsStr(), "Walls");

    auto copy = MakeEntity<TestEntry>();
    copy->AssignEntity(item.get());
    EXPECT_EQ(copy->Name(), "Walls");
}

// A table that records its name-index calls.
class IndexedTable : public TestContainer {
public:
    std::vector<std::string> Calls;
    // The name is read at the moment of the call, so the record shows the order of steps: an entry
    // must leave the index under its old name and enter it under the new one.
    int32_t AddToNameIndex(TkwDXFEntity* e) override {
        Calls.push_back("add " + e->Name());
        return 0;
    }
    int32_t RemoveFromNameIndex(TkwDXFEntity* e) override {
        Calls.push_back("remove " + e->Name());
        return 0;
    }
};

TEST(ObjectEntity, RenamingReindexesInTheOwner) {
    auto table = MakeEntity<IndexedTable>();
    auto item = MakeEntity<TestEntry>();
    item->SetName("A");
    item->SetOwner(table.get());
    item->SetName("B");
    // Setting the same name again must not touch the index. Neither did "A", given before there
    // was an owner, so two calls remain.
    item->SetName("B");
    ASSERT_EQ(table->Calls.size(), 2u);
    EXPECT_EQ(table->Calls[0], "remove A");
    EXPECT_EQ(table->Calls[1], "add B");
}

}  // namespace
}  // namespace ravlin
