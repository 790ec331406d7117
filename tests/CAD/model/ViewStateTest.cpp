/*
 * Checks the view state kept with a drawing: its user coordinate system, twist angle, active
 * viewport, view direction, default layout, curve segment counts and the chain of owner
 * converters. The fixture supplies a fresh converter per test, and the free functions read or
 * change state on it. Some of that state is remembered, so the order of calls is part of what is
 * tested: the active viewport's twist reaches the drawing only through SetActiveVPort, and the
 * default layout keeps its first answer.
 */
#include "CAD/model/ViewState.h"

#include <gtest/gtest.h>

#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/VPortRecord.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

using ViewState = testing::ModelDrawingTest;

// UCS coordinates by the dot-product rule.
TFPoint ToUCS(const TFMatrix& m, const TFPoint& p) {
    // Each coordinate is the dot product with one axis plus an offset already expressed in the
    // UCS, so E0 is not the origin itself. For origin (10,0,0) and Y axis (-1,0,0), the point
    // (10,5,0) gives -10 and needs the offset 10 to reach 0.
    return {DotFPoint(p, m.EX) + m.E0.X, DotFPoint(p, m.EY) + m.E0.Y, DotFPoint(p, m.EZ) + m.E0.Z};
}

void ExpectViewNear(const TFPoint& a, const TFPoint& b) {
    EXPECT_NEAR(a.X, b.X, 1e-12);
    EXPECT_NEAR(a.Y, b.Y, 1e-12);
    EXPECT_NEAR(a.Z, b.Z, 1e-12);
}

TEST_F(ViewState, UCSOfTheModelComesFromTheViewportOrTheHeader) {
    TkwHeadVarStruct& header = *conv->HeadVarStructPtr();
    header.UCSORG = {10, 0, 0};
    header.UCSXDir = {0, 1, 0};
    header.UCSYDir = {-1, 0, 0};
    // From the header origin (10,0,0) the point lies 5 along world Y, which is the UCS X axis,
    // hence (5,0,0).
    ExpectViewNear(ToUCS(GetUCS(*conv, conv->ModelLayout()), {10, 5, 0}), {5, 0, 0});
    // A paper layout is always in world coordinates.
    ASSERT_GE(conv->LayoutsCount(), 2);
    const TFMatrix paper = GetUCS(*conv, conv->GetLayout(1));
    ExpectViewNear(ToUCS(paper, {10, 5, 3}), {10, 5, 3});

    TkwDXFVport* vport = GetActiveVPort(*conv);
    ASSERT_NE(vport, nullptr);
    vport->SetUCSOrigin({0, 0, 2});
    vport->SetUCSXDir({1, 0, 0});
    vport->SetUCSYDir({0, 1, 0});
    // The viewport has its own UCS by now, but the header's still counts until UCSVP is switched
    // on. After that the origin (0,0,2) and world axes give (10,5,-2).
    ExpectViewNear(ToUCS(GetUCS(*conv, conv->ModelLayout()), {10, 5, 0}), {5, 0, 0});
    vport->SetUCSVP(true);
    ExpectViewNear(ToUCS(GetUCS(*conv, conv->ModelLayout()), {10, 5, 0}), {10, 5, -2});
}

TEST_F(ViewState, TwistAngleLosesWholeTurns) {
    // Whole turns come off toward zero, so the sign stays: -405 gives -45, not 315. For 3e9 the
    // remainder would be 120, but the expected -45 is the angle the case before it left in the
    // same drawing, so these two must stay in this order.
    struct Case {
        float value;
        double twist;
    } cases[] = {{405, 45}, {-405, -45}, {3e9f, -45}, {720, 0}, {-30, -30}};
    for (const Case& c : cases) {
        SetAngle(*conv, c.value);
        EXPECT_DOUBLE_EQ(GetAngle(*conv), c.twist) << c.value;
    }
}

TEST_F(ViewState, TheActiveViewportSetsTheTwistMatrixOnlyWhenWritten) {
    TkwDXFVport* active = GetActiveVPort(*conv);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Name(), "*ACTIVE");
    EXPECT_EQ(conv->GetSection(csVPorts)->FindEntByName("*ACTIVE"), active);
    active->SetViewTwistAngle(90);
    active->SetViewHeight(10);
    // Editing the record alone leaves the drawing's matrix as it was.
    EXPECT_EQ(conv->ViewTwistMatrix, IdentityMatrix());

    SetActiveVPort(*conv, active);
    const TFMatrix twisted = GetOCSMatrixWithAngle({0, 0, 1}, 90);
    EXPECT_EQ(conv->ViewTwistMatrix, twisted);
    conv->IsCrossoverMatrix = false;
    SetActiveVPort(*conv, active);
    // With IsCrossoverMatrix off, the twist is combined with a mirroring of Y.
    EXPECT_EQ(conv->ViewTwistMatrix, FMatMul(twisted, ScaleMatrix(1, -1, 1)));
    conv->IsCrossoverMatrix = true;
    SetActiveVPort(*conv, active);

    // The number is measured against the view height of 10: 5 keeps the viewport, while 1e-12 is
    // too small and puts the twist back to identity.
    EXPECT_FALSE(ResetActiveVPortIfTooSmall(*conv, 5));
    EXPECT_TRUE(ResetActiveVPortIfTooSmall(*conv, 1e-12));
    EXPECT_EQ(conv->ViewTwistMatrix, IdentityMatrix());
    // Found again, without the twist.
    EXPECT_EQ(GetActiveVPort(*conv), active);
    EXPECT_EQ(conv->ViewTwistMatrix, IdentityMatrix());
    // With a height of 0 even 100 leads to a reset. The second call finds nothing left to reset,
    // because GetActiveVPort was not called in between.
    active->SetViewHeight(0);
    EXPECT_TRUE(ResetActiveVPortIfTooSmall(*conv, 100));
    EXPECT_FALSE(ResetActiveVPortIfTooSmall(*conv, 100));
}

TEST_F(ViewState, ViewDirection) {
    EXPECT_FALSE(Is3D(*conv));
    // Looking straight up or down Z is a flat view; only a tilted direction makes it 3D.
    SetVPort(*conv, {0, 0, -1});
    EXPECT_FALSE(Is3D(*conv));
    SetVPort(*conv, {1, -1, 1});
    EXPECT_TRUE(Is3D(*conv));
    EXPECT_EQ(GetVPort(*conv), (TFPoint{1, -1, 1}));
}

TEST_F(ViewState, DefaultLayoutIsComputedOnce) {
    conv->HeadVarStructPtr()->TileMode = 0;
    ASSERT_GE(conv->LayoutsCount(), 2);
    EXPECT_EQ(GetDefaultLayoutIndex(*conv), 1);
    // The first answer is kept, so changing TileMode afterwards has no effect on this converter.
    // The fresh one below shows that TileMode 1 would give layout 0.
    conv->HeadVarStructPtr()->TileMode = 1;
    EXPECT_EQ(GetDefaultLayoutIndex(*conv), 1);

    auto other = MakeConverter();
    other->HeadVarStructPtr()->TileMode = 1;
    EXPECT_EQ(GetDefaultLayoutIndex(*other), 0);
}

TEST_F(ViewState, NewSegmentCountsRebuildTheCurves) {
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetRadius(1);
    // Ownership moves to the block, so the raw pointer is taken beforehand to watch the point
    // count.
    TkwDXFCircle* raw = circle.get();
    AddOwnedEntity(conv->ModelSpaceBlock(), std::move(circle));
    conv->SetNumberOfPartsInCircle(12);
    conv->Loads(raw);
    const int32_t with12 = raw->PointCount();

    // One part is too few for a circle, so the default count is used, and the loaded circle is
    // rebuilt at once with more points.
    conv->SetNumberOfPartsInCircle(1);
    EXPECT_EQ(conv->NumberOfPartsInCircle(), DefaultCirclePartsCount());
    EXPECT_GT(raw->PointCount(), with12);
    conv->SetNumberOfPartsInCircle(12);
    EXPECT_EQ(raw->PointCount(), with12);

    // While the drawing is edited nothing is rebuilt.
    conv->SetStatus(stEditing);
    conv->SetNumberOfPartsInCircle(0);
    EXPECT_EQ(raw->PointCount(), with12);
    conv->SetStatus(stDefault);

    conv->SetNumberOfPartsInSpline(-3);
    EXPECT_EQ(conv->NumberOfPartsInSpline(), DefaultSplinePartsCount());
}

TEST(ViewStateChain, TransformsComposeUpTheOwnerChain) {
    auto inner = MakeConverter();
    auto middle = MakeConverter();
    auto outer = MakeConverter();
    inner->OwnerConverter = middle.get();
    middle->OwnerConverter = outer.get();
    inner->SetTransform3D(ScaleMatrix(2, 2, 2));
    middle->SetTransform3D(ScaleMatrix(1, 3, 1));
    TFMatrix moved = IdentityMatrix();
    moved.E0 = {5, 0, 0};
    outer->SetTransform3D(moved);
    const TFMatrix full = GetFullTransform3d(*inner);
    // The outermost transform is the left factor. Its translation does not commute with the
    // scales, so a reversed product would differ.
    EXPECT_EQ(full,
              FMatMul(outer->Transform3D(), FMatMul(middle->Transform3D(), inner->Transform3D())));
    EXPECT_EQ(RootConverter(inner.get()), outer.get());
    EXPECT_EQ(RootConverter(outer.get()), outer.get());
    // A chain that loops still ends.
    outer->OwnerConverter = inner.get();
    EXPECT_NE(RootConverter(inner.get()), nullptr);
    GetFullTransform3d(*inner);
    outer->OwnerConverter = nullptr;
}

}  // namespace
}  // namespace ravlin
