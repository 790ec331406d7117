/*
 * Checks how a layout makes, swaps and links its paper space block, reaches its children through
 * it, computes its extents, and is copied, walked and stored as XML. Children added to a layout
 * live in its block, so both report the same count. Layout and block point to each other and the
 * two links change together, except when a layout is read from XML. CalcBox computes the extents
 * from what the drawing shows, so the tests call it before they read Box and again after a change.
 */
#include "CAD/model/Layouts.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Rays.h"
#include "LayoutFixtures.h"

namespace ravlin {
namespace {

using testing::BoxEntity;
using testing::TestBlock;

class LayoutsTest : public testing::LayoutDrawingTest {
protected:
    TkwDXFLayout* AddLayout(std::string_view name) {
        auto* layout = conv->MakeObject<TkwDXFLayout>();
        layout->SetName(name);
        EXPECT_GE(conv->AddLayout(layout), 0);
        return layout;
    }

    // The rectangle lists left, top, z, right, bottom, z, with top above bottom: {0, 20, 0, 5, 15,
    // 0} spans 0 to 5 across and 15 to 20 upwards.
    BoxEntity* AddChild(TkwDXFLayout* layout, TFRect box, TkwCADEntities kind = ceLine,
                        TkwDXFEntity* layer = nullptr) {
        auto e = MakeEntity<BoxEntity>();
        e->Bounds = box;
        e->Kind = kind;
        // Layer "0" is on and not frozen, so a child placed there is judged by its own settings
        // alone.
        e->SetLayer(layer ? layer : conv->LayerByName("0"));
        // Taken before the move, which leaves e empty.
        BoxEntity* raw = e.get();
        EXPECT_GE(AddOwnedEntity(layout, std::move(e)), 0);
        return raw;
    }
};

TEST(Layout, OutsideADrawing) {
    // Registered by hand because the fixture would make a drawing as well. The inner scope frees
    // the layout before the classes are reset.
    testing::RegisterLayoutTestClasses();
    {
        auto layout = MakeEntity<TkwDXFLayout>();
        EXPECT_EQ(layout->Name(), "Model");
        EXPECT_EQ(layout->CADSpace(), cs3D);
        EXPECT_TRUE(IsBadFRect(layout->Box()));
        EXPECT_EQ(layout->PaperSpaceBlock(), nullptr);
        // With no drawing to hold it, asking for the block creates none.
        EXPECT_EQ(TestBlock::Made, 0);
        EXPECT_EQ(layout->AddEntity(nullptr), -1);
        EXPECT_EQ(layout->IndexOfName("x"), -1);
        EXPECT_EQ(layout->Count(), 0);
        EXPECT_TRUE(layout->IsEmpty());
        EXPECT_TRUE(layout->IsModel());
        EXPECT_EQ(layout->Index(), -1);
        EXPECT_EQ(layout->GetBlockRecord(), nullptr);
        EXPECT_EQ(layout->BlockNameForIndex(-1), "*[Model]");
    }
    testing::ResetLayoutTestClasses();
}

TEST(Layout, BlockNames) {
    auto layout = MakeEntity<TkwDXFLayout>();
    // From index 2 on, the number in the name is the index less two: 2 gives 0 and 12 gives 10.
    // Index 0 is model space, and index 1 has no number.
    const std::pair<int32_t, const char*> cases[] = {{0, "*MODEL_SPACE"},
                                                     {1, "*PAPER_SPACE"},
                                                     {2, "*PAPER_SPACE0"},
                                                     {3, "*PAPER_SPACE1"},
                                                     {12, "*PAPER_SPACE10"}};
    for (const auto& [index, name] : cases) EXPECT_EQ(layout->BlockNameForIndex(index), name);
}

TEST_F(LayoutsTest, ThirdLayoutMakesPaperSpace0) {
    // A new drawing comes with a model and one paper layout, so the next one added gets index 2.
    ASSERT_EQ(conv->LayoutsCount(), 2);
    auto* model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->IsModel());
    EXPECT_EQ(model->PaperSpaceBlock()->Name(), "*MODEL_SPACE");

    TkwDXFLayout* third = AddLayout("Sheet 2");
    EXPECT_EQ(third->Index(), 2);
    EXPECT_FALSE(third->IsModel());
    // The block must be complete when it is handed out: listed in the blocks section, linked back
    // to the layout, and with handles for itself and its record.
    TkwDXFEntity* block = third->PaperSpaceBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name(), "*PAPER_SPACE0");
    EXPECT_EQ(conv->GetSection(csBlocks)->FindEntByName("*PAPER_SPACE0"), block);
    EXPECT_EQ(dynamic_cast<TestBlock*>(block)->Layout(), third);
    EXPECT_NE(block->Handle(), 0u);
    ASSERT_NE(third->GetBlockRecord(), nullptr);
    EXPECT_NE(third->GetBlockRecord()->Handle(), 0u);
    // Asked again, the same block, marked for a new load.
    block->SetInternalFlags(1);
    EXPECT_EQ(third->PaperSpaceBlock(), block);
    EXPECT_EQ(block->GetInternalFlags() & 1, 0);
}

TEST_F(LayoutsTest, PaperSpaceBlockLinks) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    TkwDXFEntity* first = layout->PaperSpaceBlock();
    // Stays with the test and never joins the drawing; its block comes from the block factory.
    auto other = MakeEntity<TkwDXFBlockRecord>();
    layout->SetPaperSpaceBlock(other.get());  // a record stands for its block
    EXPECT_EQ(layout->AssignedPaperSpaceBlock(), other->Block());
    EXPECT_EQ(dynamic_cast<TestBlock*>(other->Block())->Layout(), layout);
    // The block given up must lose its link as well, or two blocks would name the same layout.
    EXPECT_EQ(dynamic_cast<TestBlock*>(first)->Layout(), nullptr);
    EXPECT_EQ(layout->GetBlockRecord(), other.get());
    // The layout passes its box on to the block, where OwnBox records it; Right is the fourth
    // value, 3.
    layout->SetBox({1, 2, 0, 3, 0, 0});
    EXPECT_EQ(dynamic_cast<TestBlock*>(other->Block())->OwnBox.Right, 3);
    layout->SetPaperSpaceBlock(nullptr);
    EXPECT_EQ(dynamic_cast<TestBlock*>(other->Block())->Layout(), nullptr);
}

TEST_F(LayoutsTest, ABlockTakenByAnotherLayoutLeavesTheFirst) {
    TkwDXFLayout* first = AddLayout("One");
    TkwDXFLayout* second = AddLayout("Two");
    TkwDXFEntity* block = first->PaperSpaceBlock();
    // A block belongs to one layout at a time, so this call must also clear the pointer held by
    // first. Otherwise both layouts would show the same children.
    second->SetPaperSpaceBlock(block);
    EXPECT_EQ(second->AssignedPaperSpaceBlock(), block);
    EXPECT_EQ(first->AssignedPaperSpaceBlock(), nullptr);
    EXPECT_EQ(dynamic_cast<TestBlock*>(block)->Layout(), second);
}

TEST_F(LayoutsTest, ChildrenAreThoseOfTheBlock) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    BoxEntity* a = AddChild(layout, {0, 1, 0, 1, 0, 0});
    EXPECT_EQ(layout->Count(), 1);
    EXPECT_EQ(layout->PaperSpaceBlock()->Count(), 1);
    // The same object comes back, not a copy, so changes made through the pointer reach the
    // layout.
    EXPECT_EQ(layout->GetEntity(0), a);
    EXPECT_EQ(layout->IndexOfEntity(a), 0);
    EXPECT_FALSE(layout->IsEmpty());
    layout->Clear(true);
    EXPECT_TRUE(layout->IsEmpty());
}

TEST_F(LayoutsTest, ExtentsCountWhatIsShown) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    TkwDXFEntity* off = conv->LayerByName("Off");
    off->SetVisible(false);
    TkwDXFEntity* frozen = conv->LayerByName("Frozen");
    // Bit 0 of the flags is the one that freezes a layer.
    frozen->SetFlags(1);

    // Gives left 0, right 10 and bottom 0. Each child that must not count would move an edge: the
    // ceEntity one left to -50, the invisible one right to 99, the one on the layer that is off
    // right to 110, the frozen one left to -20. The viewport raises the top to 20.
    AddChild(layout, {0, 10, 0, 10, 0, 0});
    AddChild(layout, {-50, 0, 0, -40, -5, 0}, ceEntity);
    AddChild(layout, {0, 99, 0, 99, 0, 0})->SetVisibility(false);
    AddChild(layout, {100, 0, 0, 110, -5, 0}, ceLine, off);
    AddChild(layout, {-20, 0, 0, -10, -5, 0}, ceLine, frozen);
    // A viewport counts on a layer that is off.
    AddChild(layout, {0, 20, 0, 5, 15, 0}, ceViewport, off);
    layout->CalcBox(conv.get());
    TFRect box = layout->Box();
    EXPECT_DOUBLE_EQ(box.Left, 0);
    EXPECT_DOUBLE_EQ(box.Right, 10);
    EXPECT_DOUBLE_EQ(box.Top, 20);
    EXPECT_DOUBLE_EQ(box.Bottom, 0);
}

TEST_F(LayoutsTest, InsertOnALayerThatIsOffCountsWhenItsBlockShowsSomething) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    TkwDXFEntity* off = conv->LayerByName("Off");
    off->SetVisible(false);
    auto shown = MakeEntity<BoxEntity>();
    auto hidden = MakeEntity<BoxEntity>();
    hidden->SetLayer(off);
    // A layer frozen in the viewport hides its entities as well; it outlives the entity.
    auto viewportFrozen = MakeEntity<TkwDXFLayer>();
    auto inViewport = MakeEntity<BoxEntity>();
    viewportFrozen->SetIsFrozenByViewPort(true);
    inViewport->SetLayer(viewportFrozen.get());
    // The insert is the same in both rounds and only its block differs. With nothing but hidden
    // entities in it the right edge stays at 1; one shown entity makes the insert count and moves
    // it to 70.
    for (bool withShown : {false, true}) {
        SCOPED_TRACE(withShown);
        auto content = MakeEntity<TestBlock>();
        content->AddEntity(hidden.get());
        content->AddEntity(inViewport.get());
        if (withShown) {
            shown->SetLayer(conv->LayerByName("0"));
            content->AddEntity(shown.get());
        }
        // Must come before CalcBox: the insert of the previous round still points to that round's
        // block, which is gone by now.
        layout->Clear(true);
        AddChild(layout, {0, 1, 0, 1, 0, 0});
        AddChild(layout, {50, 60, 0, 70, 55, 0}, ceInsert, off)->Shown = content.get();
        layout->CalcBox(conv.get());
        EXPECT_DOUBLE_EQ(layout->Box().Right, withShown ? 70 : 1);
        // These children belong to the test and serve the next round too, so the block is emptied
        // with false, where the layout's own children are cleared with true.
        content->Clear(false);
    }
}

TEST_F(LayoutsTest, RaysCountWhereTheyMeetTheRest) {
    // The start (-5, 5) lies left of the other child. A ray towards it meets it, so the start
    // moves the left edge to -5; a ray pointing away misses and the edge stays at 0. An xline runs
    // both ways, so it counts even with the direction that makes a ray miss.
    struct Case {
        const char* name;
        TkwCADEntities kind;
        TFPoint start, direction;
        bool visible;
        double left;  // of the box afterwards; the other children span 0..10
    } cases[] = {
        {"ray towards the box", ceRay, {-5, 5, 0}, {1, 0, 0}, true, -5},
        {"ray pointing away", ceRay, {-5, 5, 0}, {-1, 0, 0}, true, 0},
        {"xline through the box", ceXline, {-5, 5, 0}, {-1, 0, 0}, true, -5},
        {"invisible xline", ceXline, {-5, 5, 0}, {1, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwDXFLayout* layout = AddLayout(c.name);
        AddChild(layout, {0, 10, 0, 10, 0, 0});
        // TkwDXFXline derives from TkwDXFRay, so both can be set up through one pointer; the
        // explicit conversion gives the two branches the same type.
        TkwOwned<TkwDXFRay> ray = c.kind == ceRay ? MakeEntity<TkwDXFRay>()
                                                  : TkwOwned<TkwDXFRay>(MakeEntity<TkwDXFXline>());
        ray->SetStartPoint(c.start);
        ray->SetDirection(c.direction);
        ray->SetVisibility(c.visible);
        ray->SetLayer(conv->LayerByName("0"));
        ASSERT_GE(AddOwnedEntity(layout, std::move(ray)), 0);
        layout->CalcBox(conv.get());
        EXPECT_DOUBLE_EQ(layout->Box().Left, c.left);
        // Stays at 10 in all cases, so the endless side of a line does not enter the extents.
        EXPECT_DOUBLE_EQ(layout->Box().Right, 10);
    }
}

TEST_F(LayoutsTest, RaysAloneMakeTheBoxOfTheirStartPoints) {
    TkwDXFEntity* off = conv->LayerByName("Off");
    off->SetVisible(false);
    struct Ray {
        TkwCADEntities kind;
        TFPoint start;
        // Null stands for layer "0", which is filled in when the ray is made.
        TkwDXFEntity* layer = nullptr;
    };
    // With no other child to meet, the start points alone make the box. Starts (3, 4) and (-2, 7)
    // give left -2, top 7, right 3, bottom 4, and a single start gives a box without size that is
    // still valid.
    struct Case {
        const char* name;
        std::vector<Ray> rays;
        bool empty;
        TFRect box;  // when not empty
    } cases[] = {
        {"a lone ray: its start point", {{ceRay, {3, 4, 0}}}, false, {3, 4, 0, 3, 4, 0}},
        {"a lone xline", {{ceXline, {-2, 7, 1}}}, false, {-2, 7, 1, -2, 7, 1}},
        {"a ray and an xline: both starts",
         {{ceRay, {3, 4, 0}}, {ceXline, {-2, 7, 0}}},
         false,
         {-2, 7, 0, 3, 4, 0}},
        {"a ray on a layer that is off", {{ceRay, {3, 4, 0}, off}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwDXFLayout* layout = AddLayout(c.name);
        for (const Ray& r : c.rays) {
            TkwOwned<TkwDXFRay> ray = r.kind == ceRay
                                          ? MakeEntity<TkwDXFRay>()
                                          : TkwOwned<TkwDXFRay>(MakeEntity<TkwDXFXline>());
            ray->SetStartPoint(r.start);
            // The same for all, since only the starts should matter here.
            ray->SetDirection({1, 1, 0});
            ray->SetLayer(r.layer ? r.layer : conv->LayerByName("0"));
            ASSERT_GE(AddOwnedEntity(layout, std::move(ray)), 0);
        }
        layout->CalcBox(conv.get());
        const TFRect b = layout->Box();
        // Ends the test on a mismatch, because the edges of a bad box mean nothing and are not
        // worth comparing.
        ASSERT_EQ(IsBadFRect(b), c.empty);
        if (c.empty) continue;
        EXPECT_DOUBLE_EQ(b.Left, c.box.Left);
        EXPECT_DOUBLE_EQ(b.Top, c.box.Top);
        EXPECT_DOUBLE_EQ(b.Right, c.box.Right);
        EXPECT_DOUBLE_EQ(b.Bottom, c.box.Bottom);
        EXPECT_DOUBLE_EQ(b.Z1, c.box.Z1);
    }
}

TEST_F(LayoutsTest, PointsFollowThePointMode) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    // A point has no size: left equals right and top equals bottom, yet the box counts as valid.
    AddChild(layout, {5, 5, 0, 5, 5, 0}, cePoint);
    layout->CalcBox(conv.get());
    EXPECT_DOUBLE_EQ(layout->Box().Left, 5);
    conv->HeadVarStructPtr()->PointDisplayMode = 1;  // points not shown
    layout->CalcBox(conv.get());
    // The only child no longer counts, so the second calculation must also wipe the box left by
    // the first.
    EXPECT_TRUE(IsBadFRect(layout->Box()));
}

TEST_F(LayoutsTest, PageSetupByName) {
    auto setup = MakeEntity<TkwDXFPlotSettings>();
    setup->SetName("Setup1");
    setup->DataPtr()->PaperSize = "A3";
    // AfterLoad looks for a page setup by name among the objects, so the setup has to be there
    // before the layouts are loaded.
    ASSERT_GE(AddOwnedEntity(conv->GetSection(csObjects), std::move(setup)), 0);

    TkwDXFLayout* named = AddLayout("Named");
    named->PlotSettings()->SetPageSetupName("Setup1");
    named->AfterLoad(conv.get());
    EXPECT_EQ(named->PlotSettings()->Data().PaperSize, "A3");

    TkwDXFLayout* unknown = AddLayout("Unknown");
    unknown->PlotSettings()->SetPageSetupName("Nowhere");
    // Set so that a lookup that fails can be seen to leave the layout's own data alone.
    unknown->PlotSettings()->DataPtr()->PaperSize = "Own";
    unknown->AfterLoad(conv.get());
    EXPECT_EQ(unknown->PlotSettings()->Data().PaperSize, "Own");
}

TEST_F(LayoutsTest, AssignTakesViewAndPlotSettings) {
    TkwDXFLayout* a = AddLayout("A");
    a->GetView()->PushView({1, 2, 3, 4});
    a->PlotSettings()->DataPtr()->PaperSize = "A2";
    a->SetUCSOrigin({1, 1, 1});
    auto b = MakeEntity<TkwDXFLayout>();
    b->AssignEntity(a);
    EXPECT_EQ(b->Name(), "A");
    EXPECT_EQ(b->GetView()->ActiveView(), (TRect{1, 2, 3, 4}));
    // Each layout has its own view object; with a shared one, a view pushed on the copy would
    // change the source too.
    EXPECT_NE(b->GetView(), a->GetView());
    EXPECT_EQ(b->PlotSettings()->Data().PaperSize, "A2");
    // The origin is not copied: the source has (1, 1, 1) and the copy still zero. Neither is the
    // block, which can belong to only one layout.
    EXPECT_EQ(b->UCSOrigin(), (TFPoint{0, 0, 0}));
    EXPECT_EQ(b->AssignedPaperSpaceBlock(), nullptr);
}

TEST_F(LayoutsTest, IterateWalksThePaperSpaceBlock) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    BoxEntity* a = AddChild(layout, {0, 1, 0, 1, 0, 0});
    BoxEntity* b = AddChild(layout, {0, 1, 0, 1, 0, 0});
    TkwCADIterate params;
    // Values that Iterate must replace: colour 5 becomes 0x2FFFFFFF and scale 3 becomes 0.
    params.Color = 5;
    params.XScale = 3;
    conv->SetParams(&params);
    std::vector<TkwDXFEntity*> seen;
    layout->Iterate(
        conv.get(),
        [&](TkwDXFEntity* e) {
            seen.push_back(e);
            // Zero lets the walk go on, so b is reached after a.
            return 0;
        },
        nullptr);
    EXPECT_EQ(seen, (std::vector<TkwDXFEntity*>{a, b}));
    EXPECT_EQ(params.Color, 0x2FFFFFFFu);
    EXPECT_EQ(params.XScale, 0);
    EXPECT_EQ(params.BlockStack, nullptr);  // the stack made for the call is gone
    // The converter outlives params, a local of this test, so the pointer is taken back before it
    // dangles.
    conv->SetParams(nullptr);
}

TEST_F(LayoutsTest, Xml) {
    TkwDXFLayout* layout = AddLayout("Sheet");
    TkwDXFEntity* block = layout->PaperSpaceBlock();
    TkwNode parent;
    TkwNode* n = layout->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("PaperSpaceBlock")->ValueAsStr(), block->Name());
    // A direction or origin that was not set is left out of the XML; setting the x direction adds
    // that attribute alone.
    EXPECT_EQ(n->GetAttributeByName("UCSOrigin"), nullptr);
    layout->SetUCSXDir({1, 0, 0});
    n = layout->ToXML(&parent, {});
    EXPECT_NE(n->GetAttributeByName("UCSXDir"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("UCSYDir"), nullptr);

    char handle[32];
    // A handle is written as '$' and upper-case hex digits, so 0x1F would be "$1F". The cast
    // matches the type that %llX expects.
    std::snprintf(handle, sizeof handle, "$%llX", (unsigned long long)block->Handle());
    // The attribute may hold either the handle or the name, and both must lead to the same block.
    for (const std::string& value : {std::string(handle), block->Name()}) {
        SCOPED_TRACE(value);
        TkwParser parser;
        ASSERT_TRUE(
            parser.LoadFromString("<dvlLayout PaperSpaceBlock='" + value + "' UCSYDir='0,2,0'/>"));
        TkwDXFLayout* other = AddLayout("Other " + value);
        EXPECT_EQ(other->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
        EXPECT_EQ(other->AssignedPaperSpaceBlock(), block);
        EXPECT_EQ(other->UCSYDir(), (TFPoint{0, 2, 0}));
        // Read as stored: the block keeps its own layout.
        EXPECT_EQ(dynamic_cast<TestBlock*>(block)->Layout(), layout);
    }
}

}  // namespace
}  // namespace ravlin
