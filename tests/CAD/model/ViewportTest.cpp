/*
 * Checks the viewport entity, which shows the model on a paper sheet. Loading turns its sheet
 * centre and size and its view centre, height, target, direction and twist into a rectangle and a
 * matrix from model to sheet; the early tests check this without a drawing. The tests with
 * ViewportDrawingTest then put viewports into layouts and walk a sheet, where the viewport
 * temporarily changes the converter and the iteration parameters while the model passes through.
 * That state has to be put back afterwards, even when a callback throws.
 */
#include "CAD/model/Viewport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "LayoutFixtures.h"

namespace ravlin {
namespace {

using testing::BoxEntity;

// The matrices involve rotations and divisions, so points are compared within 1e-9 rather than
// exactly.
void ExpectViewportNear(const TFPoint& a, const TFPoint& b) {
    EXPECT_NEAR(a.X, b.X, 1e-9);
    EXPECT_NEAR(a.Y, b.Y, 1e-9);
    EXPECT_NEAR(a.Z, b.Z, 1e-9);
}

// A paper viewport outside any drawing, loaded.
TkwOwned<TkwDXFViewport> Loaded(const TFPoint& sheetCenter, double w, double h,
                                const TFPoint& viewCenter, double viewHeight) {
    auto v = MakeEntity<TkwDXFViewport>();
    v->SetPSpaceCenter(sheetCenter);
    v->SetPSpaceWidth(w);
    v->SetPSpaceHeight(h);
    v->SetMSpaceCenter(viewCenter);
    v->SetMSpaceHeight(viewHeight);
    // The rectangle and matrix are built by AfterLoad, so it comes after the setters.
    v->AfterLoad(nullptr);
    return v;
}

TEST(Viewport, Defaults) {
    auto v = MakeEntity<TkwDXFViewport>();
    EXPECT_EQ(v->EntType(), ceViewport);
    EXPECT_EQ(v->StatusField(), 1);
    EXPECT_EQ(v->ThisID(), 1);
    EXPECT_EQ(v->OrdIndex(), -1);
    EXPECT_EQ(v->ViewDirection(), (TFPoint{0, 0, 1}));
    EXPECT_EQ(v->XDataAppName(), "Dravolt");
    EXPECT_TRUE(v->VisibleBoundary());
    EXPECT_DOUBLE_EQ(v->LineTypeScale(), 1.0);
}

TEST(Viewport, LoadingBuildsTheSheetRectangle) {
    auto v = Loaded({100, 50, 0}, 40, 20, {}, 10);
    // Half the size to each side of the centre: 100 - 20 and 100 + 20 across, 50 + 10 and 50 - 10
    // in height. The rectangle lists left, top, then right, bottom, each followed by a Z.
    EXPECT_EQ(v->Rect(), (TFRect{80, 60, 0, 120, 40, 0}));
    // Status 1 without an owner, identifier 1 and no ordinal: the overall sheet, not a view.
    EXPECT_FALSE(v->ShowsModelView());
    EXPECT_TRUE(IsBadFRect(v->Box()));
    // Status 0 gives the box back although the viewport shows no model, so an empty box belongs to
    // this sheet case and not to being off.
    v->SetStatusField(0);
    EXPECT_EQ(v->Box(), v->Rect());
    // With another status and an identifier other than 1 it counts as a real view.
    v->SetStatusField(2);
    v->SetThisID(3);
    EXPECT_TRUE(v->ShowsModelView());
    EXPECT_EQ(v->Box(), v->Rect());
}

// The view centre (target plus the centre in view coordinates) lands on the sheet centre, the
// view height fills the sheet height, whatever the direction and twist.
TEST(Viewport, ViewCentreLandsOnTheSheetCentre) {
    // The cases go from a plain view to combinations of target, tilt and twist. In the first, a
    // view 200 high on a sheet height of 20 has scale 0.1, so model point (500,300,0) lands on
    // (150,100,0), and a point one unit higher lands at Y 100.1.
    struct Case {
        TFPoint target, direction;
        float twist;
        TFPoint viewCenter;
        double viewHeight, sheetHeight;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 0, {500, 300, 0}, 200, 20},
        {{10, 20, 0}, {0, 0, 1}, 0, {5, -5, 0}, 100, 50},
        {{10, 20, 5}, {0, 0, 1}, 30, {1, 2, 0}, 80, 40},
        {{3, 4, 5}, {1, 1, 1}, 45, {-2, 7, 0}, 10, 10},
        {{0, 0, 0}, {0, -1, 0}, 90, {7, 8, 0}, 4, 12},
    };
    for (const Case& c : cases) {
        auto v = MakeEntity<TkwDXFViewport>();
        v->SetPSpaceCenter({150, 100, 0});
        v->SetPSpaceWidth(60);
        v->SetPSpaceHeight(c.sheetHeight);
        v->SetMSpaceCenter(c.viewCenter);
        v->SetMSpaceHeight(c.viewHeight);
        v->SetViewTarget(c.target);
        v->SetViewDirection(c.direction);
        v->SetViewTwistAngle(c.twist);
        v->AfterLoad(nullptr);
        // The model point at the view centre, back from view coordinates.
        const TFMatrix view = GetOCSMatrixWithAngle(c.direction, c.twist);
        const TFPoint t = TransformFPoint(c.target, view);
        const TFMatrix back = GetInvertedMatrix(view);
        const TFPoint centre =
            TransformFPoint({t.X + c.viewCenter.X, t.Y + c.viewCenter.Y, t.Z}, back);
        ExpectViewportNear(TransformFPoint(centre, v->Matrix()), {150, 100, 0});
        // One model unit along the view's Y is sheetHeight/viewHeight on the sheet.
        const TFPoint up =
            TransformFPoint({t.X + c.viewCenter.X, t.Y + c.viewCenter.Y + 1, t.Z}, back);
        const TFPoint onSheet = TransformFPoint(up, v->Matrix());
        // The step goes along the view's own Y, so on the sheet it must be purely vertical; a
        // wrong twist would move X away from 150.
        EXPECT_NEAR(onSheet.Y - 100, c.sheetHeight / c.viewHeight, 1e-9);
        EXPECT_NEAR(onSheet.X, 150, 1e-9);
    }
}

TEST(Viewport, MissingHeightsAndDirectionFallBack) {
    // No model height: the sheet height serves for both, so the scale is 1.
    auto v = Loaded({10, 10, 0}, 4, 8, {2, 3, 0}, 0);
    // The view centre (2,3) maps to the sheet centre (10,10). At scale 1, a point one unit to its
    // right lands one unit to the right on the sheet.
    ExpectViewportNear(TransformFPoint({3, 3, 0}, v->Matrix()), {11, 10, 0});
    // No sheet height either: still scale 1.
    auto w = Loaded({0, 0, 0}, 0, 0, {0, 0, 0}, 0);
    ExpectViewportNear(TransformFPoint({5, 6, 0}, w->Matrix()), {5, 6, 0});
    // A zero view direction is stored as looking down Z.
    auto d = MakeEntity<TkwDXFViewport>();
    d->SetViewDirection({0, 0, 0});
    d->AfterLoad(nullptr);
    EXPECT_EQ(d->ViewDirection(), (TFPoint{0, 0, 1}));
}

TEST(Viewport, SwitchingOffAndOn) {
    auto v = Loaded({0, 0, 0}, 10, 10, {}, 10);
    // The extra bit 4 shows that switching on clears only the off flag and leaves other flags
    // alone.
    v->SetFlags(TkwDXFViewport::FlagViewportOff | 4);
    v->SetViewportOff(false);
    // Switching on stores status -1, and switching off stores 0.
    EXPECT_EQ(v->StatusField(), -1);
    EXPECT_EQ(v->Flags(), 4);
    EXPECT_FALSE(v->ViewportIsOff());
    v->SetViewportOff(true);
    EXPECT_EQ(v->StatusField(), 0);
    EXPECT_TRUE(v->ViewportIsOff());
    // A viewport that is off is still drawn because of its visible boundary; once the boundary is
    // hidden too, nothing remains to draw.
    EXPECT_TRUE(v->IsDraw());
    v->SetVisibleBoundary(false);
    EXPECT_FALSE(v->IsDraw());
    // The offset moves the view centre in the plane and ignores its Z part, so the 9 is dropped.
    v->Offset({2, 3, 9});
    EXPECT_EQ(v->MSpaceCenter(), (TFPoint{2, 3, 0}));
}

// A curve standing for a clipping boundary of given points.
class PointChain : public TkwCADBasePolyline {
public:
    explicit PointChain(int32_t n) {
        // The points (0,0), (1,1), (2,4) and so on lie on a parabola, so three of them always form
        // a real triangle and never a straight line.
        for (int32_t i = 0; i < n; ++i) FlatPoints().Add({double(i), double(i * i), 0});
    }
};

// GetBoundary returns the entity that was set whether or not it can clip; GetValidBoundary returns
// null unless it can. Two points enclose no area and three do, while a region with no parts is
// refused as well.
TEST(Viewport, OnlyAPolygonOrARegionWithPartsClips) {
    testing::RegisterLayoutTestClasses();
    {
        TkwConverterRef<> conv = testing::MakeTestDrawing();
        auto v = MakeEntity<TkwDXFViewport>();
        EXPECT_EQ(v->GetBoundary(conv.get()), nullptr);
        auto two = MakeEntity<PointChain>(2);
        v->SetBoundary(two.get());
        // Setting a boundary also raises the flag for non-rectangular clipping.
        EXPECT_NE(v->Flags() & TkwDXFViewport::FlagNonRectangularClipping, 0);
        EXPECT_EQ(v->GetBoundary(conv.get()), two.get());
        EXPECT_EQ(v->GetValidBoundary(conv.get()), nullptr);
        auto three = MakeEntity<PointChain>(3);
        v->SetBoundary(three.get());
        EXPECT_EQ(v->GetValidBoundary(conv.get()), three.get());
        auto region = MakeEntity<BoxEntity>();
        region->Kind = ceRegion;
        v->SetBoundary(region.get());
        EXPECT_EQ(v->GetValidBoundary(conv.get()), nullptr);  // no parts
        // Locals are destroyed in reverse order, so the region would go before the viewport that
        // refers to it. This call comes while both still exist.
        v->BeforeFree();
    }
    testing::ResetLayoutTestClasses();
}

// Gives each test a drawing made with the real model classes, its model layout, one sheet and the
// iteration parameters that the walk changes.
class ViewportDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class registry is shared by the whole process, so it is emptied and filled again
        // before the converter is made.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
        conv->InitializeSectionsBegin();
        // The drawing starts with its model layout and one sheet.
        model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
        paper = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(1));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(paper, nullptr);
        conv->SetParams(&params);
    }
    void TearDown() override {
        // The drawing goes first and the class registry after it, the reverse of the setup.
        conv.reset();
        FreeEntityClassRegistry();
    }

    // Adds a viewport of 40 by 20 around sheet point (100,100), showing a view 10 high around
    // model point (10,10), so its scale is 2. It is loaded only after the layout owns it, because
    // the layout decides whether it lies in model space. The layout owns the entity; the pointer
    // returned only refers to it.
    TkwDXFViewport* AddViewport(TkwDXFLayout* layout, int32_t ordIndex) {
        auto v = MakeEntity<TkwDXFViewport>();
        v->SetPSpaceCenter({100, 100, 0});
        v->SetPSpaceWidth(40);
        v->SetPSpaceHeight(20);
        v->SetMSpaceCenter({10, 10, 0});
        v->SetMSpaceHeight(10);
        v->SetOrdIndex(ordIndex);
        TkwDXFViewport* raw = v.get();
        EXPECT_GE(AddOwnedEntity(layout, std::move(v)), 0);
        conv->Loads(raw);
        return raw;
    }

    // Declared before the converter, which is given its address, so it is destroyed after the
    // converter.
    TkwCADIterate params;
    TkwConverterRef<> conv;
    TkwDXFLayout* model = nullptr;
    TkwDXFLayout* paper = nullptr;
};

TEST_F(ViewportDrawingTest, AViewportInModelSpaceIsOff) {
    EXPECT_NE(dynamic_cast<TkwDXFViewport*>(
                  CreateRegisteredEntity("TkwDXFViewport", 0, nullptr, nullptr).get()),
              nullptr);
    // Loading a viewport owned by the model layout switches it off and hides its boundary. The
    // calls below try to undo both and must have no effect.
    TkwDXFViewport* v = AddViewport(model, 2);
    EXPECT_TRUE(v->InModelSpace());
    EXPECT_TRUE(v->ViewportIsOff());
    EXPECT_FALSE(v->VisibleBoundary());
    EXPECT_EQ(v->StatusField(), 0);
    EXPECT_TRUE(IsBadFRect(v->Box()));
    v->SetViewportOff(false);
    EXPECT_TRUE(v->ViewportIsOff());
    v->SetVisibleBoundary(true);
    EXPECT_FALSE(v->VisibleBoundary());
}

TEST_F(ViewportDrawingTest, OrdinalZeroInALayoutIsNoModelView) {
    // In a sheet, ordinal 0 stands for the sheet itself: no model view and, with its initial
    // status, no box. Status 0 brings the box back, and ordinal 1 makes an ordinary view.
    TkwDXFViewport* overall = AddViewport(paper, 0);
    EXPECT_FALSE(overall->InModelSpace());
    EXPECT_FALSE(overall->ShowsModelView());
    EXPECT_TRUE(IsBadFRect(overall->Box()));
    overall->SetStatusField(0);
    EXPECT_FALSE(IsBadFRect(overall->Box()));
    EXPECT_TRUE(AddViewport(paper, 1)->ShowsModelView());
}

TEST_F(ViewportDrawingTest, WalksTheModelThroughItsViewAndPutsEverythingBack) {
    TkwDXFViewport* v = AddViewport(paper, 1);
    auto* layer = dynamic_cast<TkwDXFLayer*>(conv->LayerByName("HIDDEN"));
    ASSERT_NE(layer, nullptr);
    // Layers are frozen per viewport by handle, not by pointer, so the handle is what goes into
    // the list.
    v->FrozenLayers().Add(static_cast<int64_t>(layer->Handle()));
    auto e = MakeEntity<BoxEntity>();
    // The box surrounds model point (10,10), the centre of the view, so the entity lies inside
    // what the viewport shows.
    e->Bounds = {9, 11, 0, 11, 9, 0};
    BoxEntity* inModel = e.get();
    ASSERT_GE(AddOwnedEntity(model, std::move(e)), 0);

    const TFMatrix before = conv->Transform3D();
    // The shift of 1000 stands for the sheet's own transform, which the view's matrix must be
    // combined with and not replace.
    params.Matrix = MakeTranslationMatrixXYZ(1000, 0, 0);
    params.Insert = inModel;  // anything: the view must start outside inserts
    std::vector<TkwDXFEntity*> seen, finished;
    bool frozenInside = false, cutInside = false;
    TFRect cutBox;
    TFPoint centreInside;
    auto proc = [&](TkwDXFEntity* entity) {
        seen.push_back(entity);
        if (entity == inModel) {
            // The freeze, the cut and the combined matrix exist only during the walk, so they are
            // recorded inside the callback and checked after it.
            frozenInside = layer->IsFrozenByViewPort();
            centreInside = TransformFPoint({10, 10, 0}, params.Matrix);
            TFMatrix cutMatrix;
            cutInside = conv->GetViewportCut(cutBox, cutMatrix);
            EXPECT_EQ(params.Insert, nullptr);
        }
        return 0;
    };
    auto finish = [&](TkwDXFEntity* entity) {
        finished.push_back(entity);
        return 0;
    };
    paper->Iterate(conv.get(), proc, finish);

    // The viewport itself is reported first and then the model entity seen through it. The
    // finishing callback runs for the viewport but not for the model entity.
    EXPECT_EQ(seen, (std::vector<TkwDXFEntity*>{v, inModel}));
    EXPECT_EQ(finished, (std::vector<TkwDXFEntity*>{v}));
    EXPECT_TRUE(frozenInside);
    EXPECT_TRUE(cutInside);
    // The sheet rectangle under the matrix of the sheet, and the view centre on the sheet
    // centre under the same matrix.
    EXPECT_EQ(cutBox, (TFRect{1080, 110, 0, 1120, 90, 0}));
    // Model point (10,10) goes to sheet centre (100,100) and then to (1100,100).
    ExpectViewportNear(centreInside, {1100, 100, 0});
    // Afterwards: nothing of the view is left behind.
    EXPECT_FALSE(layer->IsFrozenByViewPort());
    TFMatrix cutMatrix;
    EXPECT_FALSE(conv->GetViewportCut(cutBox, cutMatrix));
    EXPECT_TRUE(IsBadFRect(conv->ViewPortRect()));
    EXPECT_EQ(conv->Transform3D(), before);
    EXPECT_EQ(params.Matrix, MakeTranslationMatrixXYZ(1000, 0, 0));
    EXPECT_FALSE(v->Active());
}

TEST_F(ViewportDrawingTest, AThrowingEntityLeavesNothingBehind) {
    TkwDXFViewport* v = AddViewport(paper, 1);
    auto* layer = dynamic_cast<TkwDXFLayer*>(conv->LayerByName("Frozen"));
    v->FrozenLayers().Add(static_cast<int64_t>(layer->Handle()));
    auto e = MakeEntity<BoxEntity>();
    e->Bounds = {0, 1, 0, 1, 0, 0};
    BoxEntity* inModel = e.get();
    ASSERT_GE(AddOwnedEntity(model, std::move(e)), 0);
    auto proc = [&](TkwDXFEntity* entity) -> int32_t {
        // The exception starts in the middle of the view, when the layer is frozen and the
        // matrices are changed.
        if (entity == inModel) throw std::runtime_error("drawing failed");
        return 0;
    };
    // The exception has to reach the caller, so the walk must neither swallow it nor skip its
    // restoring steps. The checks below ask for the same state as before the walk.
    EXPECT_THROW(paper->Iterate(conv.get(), proc, nullptr), std::runtime_error);
    EXPECT_FALSE(v->Active());
    EXPECT_FALSE(layer->IsFrozenByViewPort());
    EXPECT_TRUE(IsBadFRect(conv->ViewPortRect()));
    EXPECT_EQ(conv->Transform3D(), IdentityMatrix());
    EXPECT_EQ(params.Matrix, TFMatrix{});
}

TEST_F(ViewportDrawingTest, AViewportIsNeverWalkedInsideItself) {
    // A viewport that ended up in model space among what it shows (damaged files do this) is
    // off; one walked while active does nothing.
    TkwDXFViewport* v = AddViewport(paper, 1);
    int walks = 0;
    auto proc = [&](TkwDXFEntity* entity) {
        // Tries to walk the viewport again from inside its own walk. The count rises only when the
        // viewport is reported, and the limit of 3 keeps a failure from recursing without end.
        if (entity == v && ++walks < 3) v->IterateFiltered(conv.get(), nullptr, nullptr);
        return 0;
    };
    ASSERT_GE(AddOwnedEntity(model, MakeEntity<BoxEntity>()), 0);
    paper->Iterate(conv.get(), proc, nullptr);
    EXPECT_EQ(walks, 1);
}

TEST(Viewport, XmlRoundTripAssignAndExtendedData) {
    auto v = Loaded({1, 2, 0}, 30, 15, {4, 5, 0}, 60);
    v->SetViewDirection({0, -1, 1});
    v->SetViewTarget({7, 8, 9});
    // These clip distances and the twist 12.5 are exact in binary, so any difference after reading
    // comes from the writing or reading and not from the constant.
    v->SetFrontClipPlane(1.5f);
    v->SetBackClipPlane(-2.5f);
    v->SetViewTwistAngle(12.5f);
    v->SetStatusField(3);
    v->SetThisID(4);
    v->SetClippingBoundaryHandle(0x2A);
    v->FrozenLayers().Add(0x10);
    TkwNode parent;
    TkwNode* n = v->ToXML(&parent, {});
    // As only these attribute strings are passed on, the loop also proves that each of them is
    // written. Other data, such as the frozen layers, cannot reach the copy that is read.
    std::string text = "<dvlViewport";
    for (const char* name :
         {"PSpaceCenter", "MSpaceCenter", "ViewDirection", "ViewTarget", "PSpaceWidth",
          "PSpaceHeight", "FrontClipPlane", "BackClipPlane", "MSpaceHeight", "ViewTwistAngle",
          "StatusField", "ThisID", "ClippingBoundaryHandle"}) {
        ASSERT_NE(n->GetAttributeByName(name), nullptr) << name;
        text += std::string(" ") + name + "='" + n->GetAttributeByName(name)->ValueAsStr() + "'";
    }
    text += "/>";
    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString(text));
    auto read = MakeEntity<TkwDXFViewport>();
    EXPECT_EQ(read->FromXML(dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0)), nullptr), 0);
    auto copy = MakeEntity<TkwDXFViewport>();
    copy->AssignEntity(v.get());
    for (const TkwDXFViewport* r : {read.get(), copy.get()}) {
        EXPECT_EQ(r->PSpaceCenter(), (TFPoint{1, 2, 0}));
        EXPECT_EQ(r->MSpaceCenter(), (TFPoint{4, 5, 0}));
        EXPECT_EQ(r->ViewDirection(), (TFPoint{0, -1, 1}));
        EXPECT_EQ(r->ViewTarget(), (TFPoint{7, 8, 9}));
        EXPECT_DOUBLE_EQ(r->PSpaceWidth(), 30);
        EXPECT_DOUBLE_EQ(r->PSpaceHeight(), 15);
        EXPECT_DOUBLE_EQ(r->MSpaceHeight(), 60);
        EXPECT_FLOAT_EQ(r->FrontClipPlane(), 1.5f);
        EXPECT_FLOAT_EQ(r->BackClipPlane(), -2.5f);
        EXPECT_FLOAT_EQ(r->ViewTwistAngle(), 12.5f);
        EXPECT_EQ(r->StatusField(), 3);
        EXPECT_EQ(r->ThisID(), 4);
        EXPECT_EQ(r->ClippingBoundaryHandle(), 0x2Au);
    }
    // Frozen layers are copied, never written.
    EXPECT_EQ(copy->FrozenLayers().Count(), 1);
    EXPECT_EQ(read->FrozenLayers().Count(), 0);
    // The copy was never loaded itself, so assignment has to leave it with an equal matrix.
    EXPECT_EQ(copy->Matrix(), v->Matrix());

    TkwCADExtendedData data;
    ASSERT_TRUE(v->GetExtData(data, "ACAD"));
    // Header of three, the view's ten values, the closing brace.
    ASSERT_EQ(data.DataCount(), 14);
    EXPECT_EQ(data.Item(1).ECode, 1000);
    EXPECT_EQ(data.Item(3).ECode, 1070);
    EXPECT_EQ(data.Item(7).ECode, 1040);
    EXPECT_EQ(data.Item(13).ECode, 1002);
    // Another application name must add nothing to the data.
    TkwCADExtendedData other;
    v->GetExtData(other, "OTHER");
    EXPECT_EQ(other.DataCount(), 0);
}

}  // namespace
}  // namespace ravlin
