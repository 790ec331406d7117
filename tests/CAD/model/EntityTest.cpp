/*
 * Tests the base entity classes: their defaults, child lists and handle search, hyperlinks kept as
 * extended data, visibility through the layer, the XML form and the data a converter holds for an
 * entity. Small local classes override just enough to feed a chosen block, box or line weight into
 * the base code. FakeConverter takes the place of the drawing and keeps what it is told in public
 * fields, where the tests read it.
 */
#include "CAD/model/Entity.h"

#include <gtest/gtest.h>

#include "CAD/base/Constants.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/LineType.h"
#include "CAD/model/LinkObject.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::TestContainer;
using testing::TestEntry;

// Class names the name rule is checked against, apart from the model's classes of these names.
namespace named {
class TkwDXFCircle : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
};
class TkwCADBasePolyline : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
};
class TkwBody : public TkwDXFEntity {
    KW_DECLARE_OBJECT_CLASS()
};
KW_DEFINE_OBJECT_CLASS(TkwDXFCircle, TkwDXFEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwCADBasePolyline, TkwDXFEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwBody, TkwDXFEntity, {})
}  // namespace named

// An insert whose block is set by the test.
class TestInsert : public TkwDXFObjectEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFEntity* Block = nullptr;
    bool IsInsert() const override { return true; }
    TkwDXFEntity* InsertBlock() const override { return Block; }
};
KW_DEFINE_OBJECT_CLASS(TestInsert, TkwDXFObjectEntity, {})

TEST(Entity, BareEntityDefaults) {
    auto e = MakeEntity<TkwDXFEntity>();
    EXPECT_EQ(e->LineWeight(), -1.0);
    EXPECT_EQ(e->LineTypeScale(), 1.0);
    EXPECT_EQ(e->ColorCAD().Active, acIndexColor);
    // Colour 256 and line weight -1 both mean by layer.
    EXPECT_EQ(e->ColorCAD().Color, 256u);
    EXPECT_TRUE(e->ColorCAD().AlbumString.empty());
    EXPECT_EQ(e->Extrusion(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(e->Box(), EmptyFRect());
    EXPECT_TRUE(e->Visible());
    EXPECT_TRUE(e->Visibility());
    EXPECT_EQ(e->EntType(), ceEntity);
    EXPECT_EQ(e->EntClass(), 0);
    EXPECT_EQ(e->Handle(), 0u);
    EXPECT_EQ(e->Flags(), 0);
    EXPECT_EQ(e->Count(), 0);
    EXPECT_EQ(e->Converter(), nullptr);
    EXPECT_EQ(e->Owner(), nullptr);
    EXPECT_EQ(e->Layer(), nullptr);
    EXPECT_EQ(e->LineType(), nullptr);
    EXPECT_EQ(e->Dictionary(), nullptr);
    EXPECT_EQ(e->GetEEDItem(1), nullptr);
    EXPECT_FALSE(e->NeedsHandle());
    EXPECT_FALSE(e->IsGeometric());
    EXPECT_TRUE(e->IsThinLine());
    EXPECT_TRUE(e->IsOnePixelOptimisationValid());
    EXPECT_EQ(e->GetThickness(), 0.0);
    EXPECT_EQ(e->Name(), "ENTITY");
    EXPECT_EQ(e->HyperLink(), "");

    // Setters of the root store nothing.
    e->SetLineWeight(0.5);
    e->SetHandle(7);
    e->SetFlags(3);
    e->SetVisibility(false);
    e->SetColorCAD({acRGBColor, 0x123456, {}});
    EXPECT_EQ(e->LineWeight(), -1.0);
    EXPECT_EQ(e->Handle(), 0u);
    EXPECT_EQ(e->Flags(), 0);
    EXPECT_TRUE(e->Visibility());
    EXPECT_EQ(e->ColorCAD().Color, 256u);
}

// A class without children answers with -1, false or null and keeps nothing; the caller still owns
// the entity it offered.
TEST(Entity, ChildOperationsOnAChildlessClass) {
    auto e = MakeEntity<TkwDXFEntity>();
    auto other = MakeEntity<TkwDXFEntity>();
    EXPECT_EQ(e->AddEntity(other.get()), -1);
    EXPECT_EQ(e->Count(), 0);
    EXPECT_FALSE(e->RemoveEntity(other.get()));
    EXPECT_EQ(e->GetEntity(0), nullptr);
    EXPECT_EQ(e->FindEntByName("x"), nullptr);
    EXPECT_EQ(e->FindEntByHandle(1, true, true), nullptr);
}

// The prefix goes and the rest is put in capitals: TkwDXFCircle loses TkwDXF, TkwCADBasePolyline
// loses TkwCAD, and TkwBody, having neither of the longer prefixes, loses just Tkw. Stripping the
// short prefix alone from the first would give DXFCIRCLE.
TEST(Entity, EntNameStripsOnlyKnownPrefixes) {
    EXPECT_EQ(MakeEntity<named::TkwDXFCircle>()->EntName(), "CIRCLE");
    EXPECT_EQ(MakeEntity<named::TkwCADBasePolyline>()->EntName(), "BASEPOLYLINE");
    EXPECT_EQ(MakeEntity<named::TkwBody>()->EntName(), "BODY");
}

TEST(Entity, DuplicateChildrenAreFoundLastAndAllRemoved) {
    // The list only names them: they outlive it.
    auto a = MakeEntity<TkwDXFObjectEntity>();
    auto b = MakeEntity<TkwDXFObjectEntity>();
    auto list = MakeEntity<TestContainer>();
    // The list becomes a, b, a. IndexOfEntity gives the last place of a, which is 2, while one
    // removal takes out both and leaves b at 0.
    EXPECT_EQ(list->AddEntity(a.get()), 0);
    EXPECT_EQ(list->AddEntity(b.get()), 1);
    EXPECT_EQ(list->AddEntity(a.get()), 2);
    EXPECT_EQ(list->IndexOfEntity(a.get()), 2);
    EXPECT_TRUE(list->RemoveEntity(a.get()));
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetEntity(0), b.get());
    EXPECT_EQ(list->IndexOfEntity(a.get()), -1);
    EXPECT_FALSE(list->RemoveEntity(a.get()));

    list->AddEntity(a.get());
    list->ExchangeEntity(0, 1);
    EXPECT_EQ(list->GetEntity(0), a.get());
    EXPECT_EQ(list->GetEntity(1), b.get());
}

// The second argument of the search lets it go below the direct children, the third into the
// blocks of inserts. Without the second, handle 0x11 is not found under root, since it lies one
// level down in group.
TEST(Entity, FindByHandleThroughChildrenAndInserts) {
    auto root = MakeEntity<TestContainer>();
    auto madeGroup = MakeEntity<TestContainer>();
    auto madeChild = MakeEntity<TkwDXFObjectEntity>();
    TestContainer* group = madeGroup.get();
    TkwDXFObjectEntity* grandchild = madeChild.get();
    group->SetHandle(0x10);
    grandchild->SetHandle(0x11);
    AddOwnedEntity(group, std::move(madeChild));
    AddOwnedEntity(root.get(), std::move(madeGroup));
    EXPECT_EQ(root->FindEntByHandle(0x10, false, false), group);
    EXPECT_EQ(root->FindEntByHandle(0x11, false, false), nullptr);
    EXPECT_EQ(root->FindEntByHandle(0x11, true, false), grandchild);

    // A block that inserts itself: the search must end.
    auto block = MakeEntity<TestContainer>();
    auto madeInsert = MakeEntity<TestInsert>();
    TestInsert* insert = madeInsert.get();
    insert->Block = block.get();
    AddOwnedEntity(block.get(), std::move(madeInsert));
    auto madeInner = MakeEntity<TkwDXFObjectEntity>();
    TkwDXFObjectEntity* inner = madeInner.get();
    inner->SetHandle(0x20);
    AddOwnedEntity(block.get(), std::move(madeInner));
    EXPECT_EQ(insert->FindEntByHandle(0x20, true, true), inner);
    EXPECT_EQ(insert->FindEntByHandle(0x20, true, false), nullptr);
    // An absent handle is the hard case: no hit cuts the search short, so it has to stop by itself
    // on coming round to the block again.
    EXPECT_EQ(insert->FindEntByHandle(0x99, true, true), nullptr);
}

TEST(Entity, HyperLinkRoundTrip) {
    // The link is split at '#': the part after it is written first and the part before it second,
    // so "a#b" gives "b" then "a". A link without '#' has an empty first string. Reading puts the
    // two together again.
    struct Case {
        const char* link;
        const char* first;   // the first 1000 string
        const char* second;  // the second one
    } cases[] = {{"a#b", "b", "a"}, {"a", "", "a"}, {"http://x/y#view 2", "view 2", "http://x/y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        auto src = MakeEntity<TkwDXFObjectEntityColor>();
        src->SetHyperLink(c.link);
        TkwCADExtendedData data;
        ASSERT_TRUE(src->GetExtData(data, "PE_URL"));
        ASSERT_EQ(data.DataCount(), 8);
        // Item 0 is the application name under code 1001; the two strings stand at 1 and 3.
        EXPECT_EQ(data.GetDataString(0), "PE_URL");
        EXPECT_EQ(data.GetDataCode(0), 1001);
        EXPECT_EQ(data.GetDataString(1), c.first);
        EXPECT_EQ(data.GetDataString(3), c.second);
        EXPECT_EQ(data.GetDataInt(5), 1);
        auto dst = MakeEntity<TkwDXFObjectEntityColor>();
        dst->SetExtDataHyperLink(data);
        EXPECT_EQ(dst->HyperLink(), c.link);
    }
    auto none = MakeEntity<TkwDXFObjectEntityColor>();
    TkwCADExtendedData empty;
    EXPECT_FALSE(none->GetExtData(empty, "PE_URL"));
    EXPECT_EQ(empty.DataCount(), 0);

    TkwCADExtendedData one;
    // The application name is matched without regard to case. A single string counts as the part
    // after '#', so the link reads "#only".
    one.AddString(1001, "pe_url");
    one.AddString(1000, "only");
    none->SetExtDataHyperLink(one);
    EXPECT_EQ(none->HyperLink(), "#only");

    TkwCADExtendedData other;
    other.AddString(1001, "OTHER");
    other.AddString(1000, "x");
    auto untouched = MakeEntity<TkwDXFObjectEntityColor>();
    untouched->SetExtDataHyperLink(other);
    EXPECT_EQ(untouched->HyperLink(), "");
}

TEST(Entity, ColorSpecialValues) {
    auto e = MakeEntity<TkwDXFObjectEntityColor>();
    // Three reserved values become colour indexes: 7 for the foreground, 0 for by block and 256
    // for by layer.
    e->SetColor(0x1FFFFFFF);
    EXPECT_EQ(e->ColorCAD().Color, 7u);
    e->SetColor(0x3FFFFFFF);
    EXPECT_EQ(e->ColorCAD().Color, 0u);
    e->SetColor(0x2FFFFFFF);
    EXPECT_EQ(e->ColorCAD().Color, 256u);
    EXPECT_EQ(e->ColorCAD().Active, acIndexColor);
}

TEST(Entity, SetLTypeTakesOnlyLineTypes) {
    // The root ignores line types; the check is what SetLType hands on.
    auto lt = MakeEntity<TkwDXFLineType>();
    auto circle = MakeEntity<named::TkwDXFCircle>();
    EXPECT_TRUE(IsLineTypeEntity(lt.get()));
    EXPECT_FALSE(IsLineTypeEntity(circle.get()));
    EXPECT_FALSE(IsLineTypeEntity(nullptr));
}

TEST(Entity, VisibleFollowsTheLayer) {
    FakeConverter conv;
    TestEntry* layer = conv.AddLayer("L1");
    {
        auto e = MakeEntity<TkwDXFObjectEntity>();
        e->SetLayer(layer);
        EXPECT_TRUE(e->Visible());
        layer->SetFlags(1);  // frozen
        EXPECT_FALSE(e->Visible());
        layer->SetFlags(0);
        layer->SetVisible(false);
        EXPECT_FALSE(e->Visible());
        // Visibility() is the entity's own switch and ignores the layer; Visible() needs both the
        // switch and a layer that is shown and not frozen.
        EXPECT_TRUE(e->Visibility());
        layer->SetVisible(true);
        e->SetVisibility(false);
        EXPECT_FALSE(e->Visible());
    }
}

TEST(Entity, ObjectsStandingAsEachOthersLayersAskOneStep) {
    // A damaged file can leave objects of other kinds as each other's layers: whether one shows
    // asks the other's own state, not the other's layer in turn.
    auto a = MakeEntity<TkwDXFObjectEntity>();
    auto b = MakeEntity<TkwDXFObjectEntity>();
    a->SetLayer(b.get());
    b->SetLayer(a.get());
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(b->Visible());
    // b is now off by its own switch. a asks b as its layer and is hidden too, although its own
    // switch is still on.
    b->SetVisibility(false);
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(b->Visible());
    // The links are cut before the two are released, so neither names a freed entity as its layer.
    a->SetLayer(nullptr);
    b->SetLayer(nullptr);
}

TEST(Entity, IterationFilterUsesTheViewportCut) {
    FakeConverter conv;
    class Boxed : public TkwDXFObjectEntity {
    public:
        TFRect B = EmptyFRect();
        TFRect Box() const override { return B; }
    };
    auto e = MakeEntity<Boxed>();
    // The fields run left, top, z, right, bottom, z: the box covers 0 to 10 in x and y, and the
    // cut below 20 to 30. Moved by 15 the box covers 15 to 25 and overlaps the cut.
    e->B = {0, 10, 0, 10, 0, 0};
    int calls = 0;
    // The running count is also the return value: 0 means the filter kept proc from being called,
    // and 2 at the third try shows that the second did not count.
    auto proc = [&](TkwDXFEntity*) { return ++calls; };
    EXPECT_EQ(e->IterateFiltered(&conv, proc, nullptr), 1);  // view mode takes everything
    conv.Mode = imImport;
    conv.HasCut = true;
    conv.Cut = {20, 30, 0, 30, 20, 0};
    EXPECT_EQ(e->IterateFiltered(&conv, proc, nullptr), 0);
    conv.CutMatrix.E0 = {15, 15, 0};  // moves the box into the cut
    EXPECT_EQ(e->IterateFiltered(&conv, proc, nullptr), 2);
    // The matrix is still set; an empty box is outside the cut all the same.
    e->B = EmptyFRect();
    EXPECT_FALSE(e->IsInIterateBox(&conv));
}

TEST(Entity, GetBoxPointsReportsCorners) {
    class Boxed : public TkwDXFEntity {
    public:
        TFRect Box() const override { return {0, 2, 0, 1, 0, 3}; }
    };
    auto e = MakeEntity<Boxed>();
    std::vector<TFPoint> pts;
    // With false two opposite corners are reported, the first and the last three numbers of the
    // box: (0, 2, 0) and (1, 0, 3). With true 8 corners come, and an empty box gives none.
    EXPECT_FALSE(e->GetBoxPoints([&](const TFPoint& p) { pts.push_back(p); }, false));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], (TFPoint{0, 2, 0}));
    EXPECT_EQ(pts[1], (TFPoint{1, 0, 3}));
    pts.clear();
    e->GetBoxPoints([&](const TFPoint& p) { pts.push_back(p); }, true);
    EXPECT_EQ(pts.size(), 8u);
    pts.clear();
    MakeEntity<TkwDXFEntity>()->GetBoxPoints([&](const TFPoint& p) { pts.push_back(p); }, true);
    EXPECT_TRUE(pts.empty());
}

// The parser owns the nodes, so the document has to live as long as node is used.
struct LoadedDocument {
    TkwParser parser;
    TkwNode* node = nullptr;
    explicit LoadedDocument(const std::string& text) {
        EXPECT_TRUE(parser.LoadFromString(text));
        node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
    }
};

// An entity that stores a line weight, as pen entities do.
class Weighted : public TkwDXFObjectEntityColor {
public:
    double W = -1.0;
    double LineWeight() const override { return W; }
    void SetLineWeight(double v) override { W = v; }
};

TEST(Entity, XmlLineWeight) {
    // A weight is moved to a standard one: 0.14 becomes 0.13 and 5 is cut to 2.11. -2 and 0 are
    // taken as they are. -0.5 is refused: the result is 1, the old -1 stays and one error node is
    // added.
    struct Case {
        const char* text;
        int32_t result;
        double stored;
    } cases[] = {{"-0.5", 1, -1.0}, {"0.13", 0, 0.13}, {"0.14", 0, 0.13},
                 {"-2", 0, -2.0},   {"5", 0, 2.11},    {"0", 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoadedDocument doc(std::string("<dvlEntity LineWeight='") + c.text + "'/>");
        TkwNode errors;
        TkwResultNode result(&errors);
        auto e = MakeEntity<Weighted>();
        EXPECT_EQ(e->FromXML(doc.node, &result), c.result);
        EXPECT_DOUBLE_EQ(e->W, c.stored);
        EXPECT_EQ(errors.ChildNodesCount(), c.result == 1 ? 1 : 0);
    }
}

TEST(Entity, XmlWritesWhatDiffersFromTheDefaults) {
    FakeConverter conv;
    TestEntry* zero = conv.AddLayer("0");
    TestEntry* walls = conv.AddLayer("Walls");
    auto e = MakeEntity<Weighted>();
    e->SetLayer(zero);
    TkwNode parent;
    TkwNode* n = e->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("LineWeight"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Handle"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Flags"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Layer"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Color"), nullptr);

    // This option asks for the defaults as well, so the same entity now shows layer "0" and a
    // colour.
    n = e->ToXML(&parent, {xmlGetDefaultValue});
    ASSERT_NE(n->GetAttributeByName("Layer"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Layer")->ValueAsStr(), "0");
    EXPECT_NE(n->GetAttributeByName("Color"), nullptr);

    e->SetLayer(walls);
    e->SetHandle(0x2A);
    e->SetFlags(4);
    e->W = 0.25;
    n = e->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("Layer")->ValueAsStr(), "Walls");
    EXPECT_NE(n->GetAttributeByName("Handle"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Flags")->ValueAsStr(), "4");
    EXPECT_EQ(n->GetAttributeByName("LineWeight")->ValueAsStr(), "0.25");

    // Reading the layer back through the database.
    auto back = MakeEntity<Weighted>();
    // The document gives the layer by name, and the name is looked up through the converter, so
    // attaching comes before reading.
    back->AttachConverter(&conv);
    LoadedDocument doc("<dvlEntity Layer='Walls' Flags='4'/>");
    EXPECT_EQ(back->FromXML(doc.node, nullptr), 0);
    EXPECT_EQ(back->Layer(), walls);
    EXPECT_EQ(back->Flags(), 4);
}

// Children are written on request. xmAddSubEntities puts the two under one SubEntities node, and
// xmNoSubEntitiesNode drops that node, so n has the 2 children directly.
TEST(Entity, XmlChildrenAreWrittenUnderSubEntities) {
    auto list = MakeEntity<TestContainer>();
    AddOwnedEntity(list.get(), MakeEntity<TkwDXFObjectEntity>());
    AddOwnedEntity(list.get(), MakeEntity<TkwDXFObjectEntity>());
    TkwNode parent;
    TkwNode* n = list->ToXML(&parent, {});
    EXPECT_EQ(n->ChildNodesCount(), 0);
    n = list->ToXML(&parent, {xmAddSubEntities});
    ASSERT_EQ(n->ChildNodesCount(), 1);
    EXPECT_EQ(n->GetChildNode(0)->Name(), "SubEntities");
    EXPECT_EQ(n->GetChildNode(0)->ChildNodesCount(), 2);
    n = list->ToXML(&parent, {xmAddSubEntities, xmNoSubEntitiesNode});
    EXPECT_EQ(n->ChildNodesCount(), 2);
}

TEST(Entity, LoadHooksRunInOrder) {
    FakeConverter conv;
    auto e = MakeEntity<TkwDXFObjectEntity>();
    e->LoadHooks(&conv);
    EXPECT_EQ(conv.Registered.size(), 1u);
    EXPECT_NE(e->Handle(), 0u);
    EXPECT_EQ(e->Converter(), &conv);
    EXPECT_TRUE(conv.Queued.empty());  // registered first, so it had a handle when attached
}

TEST(Entity, ExtendedDataItemsGoWithTheEntity) {
    FakeConverter conv;
    // Declared outside the block so that it outlives e: the converter's entries point to it until
    // e is gone.
    TkwDXFObjectEntity marker;
    {
        auto e = MakeEntity<TkwDXFObjectEntity>();
        e->SetHandle(0x50);
        e->AttachConverter(&conv);
        EXPECT_EQ(e->SetEEDItem(&marker, 3), 1);
        EXPECT_EQ(e->GetEEDItem(3), &marker);
        e->SetDictionary(&marker);
        EXPECT_EQ(e->Dictionary(), &marker);
    }
    // The entries are held by the converter, not by the entity; left behind, they would refer to
    // an entity that no longer exists.
    EXPECT_TRUE(conv.EED.empty());
    EXPECT_TRUE(conv.Dictionaries.empty());
}

TEST(Entity, ChildListNotifyClearsTheDictionary) {
    FakeConverter conv;
    TkwDXFObjectEntity dict;
    auto owner = MakeEntity<TestContainer>();
    owner->AttachConverter(&conv);
    auto child = MakeEntity<TkwDXFObjectEntity>();
    child->SetHandle(9);
    child->AttachConverter(&conv);
    child->SetDictionary(&dict);
    // The notifications are sent by hand; child is never put into the list. Adding keeps the
    // dictionary, deleting clears it, and the converter's count of 2 shows that both messages
    // reached it.
    owner->ChildListNotify(child.get(), lnAdded);
    EXPECT_EQ(child->Dictionary(), &dict);
    owner->ChildListNotify(child.get(), lnDeleted);
    EXPECT_EQ(child->Dictionary(), nullptr);
    EXPECT_EQ(conv.UnActivated, 2);
}

}  // namespace
}  // namespace ravlin
