#include "CAD/model/ViewState.h"

#include <gtest/gtest.h>

#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/VPortRecord.h"

namespace ravlin {
namespace {

class ViewState : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelClasses();
        Conv = MakeConverter();
    }
    void TearDown() override {
        Conv.reset();
        FreeEntityClassRegistry();
    }
    TkwConverterRef<> Conv;
};

// UCS coordinates by the dot-product rule.
TFPoint ToUCS(const TFMatrix& m, const TFPoint& p) {
    return {DotFPoint(p, m.EX) + m.E0.X, DotFPoint(p, m.EY) + m.E0.Y, DotFPoint(p, m.EZ) + m.E0.Z};
}

void ExpectViewNear(const TFPoint& a, const TFPoint& b) {
    EXPECT_NEAR(a.X, b.X, 1e-12);
    EXPECT_NEAR(a.Y, b.Y, 1e-12);
    EXPECT_NEAR(a.Z, b.Z, 1e-12);
}

TEST_F(ViewState, UCSOfTheModelComesFromTheViewportOrTheHeader) {
    TkwHeadVarStruct& header = *Conv->HeadVarStructPtr();
    header.UCSORG = {10, 0, 0};
    header.UCSXDir = {0, 1, 0};
    header.UCSYDir = {-1, 0, 0};
    ExpectViewNear(ToUCS(GetUCS(*Conv, Conv->ModelLayout()), {10, 5, 0}), {5, 0, 0});
    // A paper layout is always in world coordinates.
    ASSERT_GE(Conv->LayoutsCount(), 2);
    const TFMatrix paper = GetUCS(*Conv, Conv->GetLayout(1));
    ExpectViewNear(ToUCS(paper, {10, 5, 3}), {10, 5, 3});

    TkwDXFVport* vport = GetActiveVPort(*Conv);
    ASSERT_NE(vport, nullptr);
    vport->SetUCSOrigin({0, 0, 2});
    vport->SetUCSXDir({1, 0, 0});
    vport->SetUCSYDir({0, 1, 0});
    ExpectViewNear(ToUCS(GetUCS(*Conv, Conv->ModelLayout()), {10, 5, 0}), {5, 0, 0});
    vport->SetUCSVP(true);
    ExpectViewNear(ToUCS(GetUCS(*Conv, Conv->ModelLayout()), {10, 5, 0}), {10, 5, -2});
}

TEST_F(ViewState, TwistAngleLosesWholeTurns) {
    struct Case {
        float value;
        double twist;
    } cases[] = {{405, 45}, {-405, -45}, {3e9f, -45}, {720, 0}, {-30, -30}};
    for (const Case& c : cases) {
        SetAngle(*Conv, c.value);
        EXPECT_DOUBLE_EQ(GetAngle(*Conv), c.twist) << c.value;
    }
}

TEST_F(ViewState, TheActiveViewportSetsTheTwistMatrixOnlyWhenWritten) {
    TkwDXFVport* active = GetActiveVPort(*Conv);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Name(), "*ACTIVE");
    EXPECT_EQ(Conv->GetSection(csVPorts)->FindEntByName("*ACTIVE"), active);
    active->SetViewTwistAngle(90);
    active->SetViewHeight(10);
    EXPECT_EQ(Conv->ViewTwistMatrix, IdentityMatrix());

    SetActiveVPort(*Conv, active);
    const TFMatrix twisted = GetOCSMatrixWithAngle({0, 0, 1}, 90);
    EXPECT_EQ(Conv->ViewTwistMatrix, twisted);
    Conv->IsCrossoverMatrix = false;
    SetActiveVPort(*Conv, active);
    EXPECT_EQ(Conv->ViewTwistMatrix, FMatMul(twisted, ScaleMatrix(1, -1, 1)));
    Conv->IsCrossoverMatrix = true;
    SetActiveVPort(*Conv, active);

    EXPECT_FALSE(ResetActiveVPortIfTooSmall(*Conv, 5));
    EXPECT_TRUE(ResetActiveVPortIfTooSmall(*Conv, 1e-12));
    EXPECT_EQ(Conv->ViewTwistMatrix, IdentityMatrix());
    // Found again, without the twist.
    EXPECT_EQ(GetActiveVPort(*Conv), active);
    EXPECT_EQ(Conv->ViewTwistMatrix, IdentityMatrix());
    active->SetViewHeight(0);
    EXPECT_TRUE(ResetActiveVPortIfTooSmall(*Conv, 100));
    EXPECT_FALSE(ResetActiveVPortIfTooSmall(*Conv, 100));
}

TEST_F(ViewState, ViewDirection) {
    EXPECT_FALSE(Is3D(*Conv));
    SetVPort(*Conv, {0, 0, -1});
    EXPECT_FALSE(Is3D(*Conv));
    SetVPort(*Conv, {1, -1, 1});
    EXPECT_TRUE(Is3D(*Conv));
    EXPECT_EQ(GetVPort(*Conv), (TFPoint{1, -1, 1}));
}

TEST_F(ViewState, DefaultLayoutIsComputedOnce) {
    Conv->HeadVarStructPtr()->TileMode = 0;
    ASSERT_GE(Conv->LayoutsCount(), 2);
    EXPECT_EQ(GetDefaultLayoutIndex(*Conv), 1);
    Conv->HeadVarStructPtr()->TileMode = 1;
    EXPECT_EQ(GetDefaultLayoutIndex(*Conv), 1);

    auto other = MakeConverter();
    other->HeadVarStructPtr()->TileMode = 1;
    EXPECT_EQ(GetDefaultLayoutIndex(*other), 0);
}

TEST_F(ViewState, NewSegmentCountsRebuildTheCurves) {
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetRadius(1);
    TkwDXFCircle* raw = circle.get();
    Conv->ModelSpaceBlock()->AddEntity(circle.release());
    Conv->SetNumberOfPartsInCircle(12);
    Conv->Loads(raw);
    const int32_t with12 = raw->PointCount();

    Conv->SetNumberOfPartsInCircle(1);
    EXPECT_EQ(Conv->NumberOfPartsInCircle(), DefaultCirclePartsCount());
    EXPECT_GT(raw->PointCount(), with12);
    Conv->SetNumberOfPartsInCircle(12);
    EXPECT_EQ(raw->PointCount(), with12);

    // While the drawing is edited nothing is rebuilt.
    Conv->SetStatus(stEditing);
    Conv->SetNumberOfPartsInCircle(0);
    EXPECT_EQ(raw->PointCount(), with12);
    Conv->SetStatus(stDefault);

    Conv->SetNumberOfPartsInSpline(-3);
    EXPECT_EQ(Conv->NumberOfPartsInSpline(), DefaultSplinePartsCount());
}

TEST(ViewStateChain, TransformsComposeUpTheOwnerChain) {
    auto inner = MakeConverter();
    auto middle = MakeConverter();
    auto outer = MakeConverter();
    inner->OwnerConverter = middle.get();
    middle->OwnerConverter = outer.get();
    inner->Transform3D = ScaleMatrix(2, 2, 2);
    middle->Transform3D = ScaleMatrix(1, 3, 1);
    outer->Transform3D = IdentityMatrix();
    outer->Transform3D.E0 = {5, 0, 0};
    const TFMatrix full = GetFullTransform3d(*inner);
    EXPECT_EQ(full, FMatMul(outer->Transform3D, FMatMul(middle->Transform3D, inner->Transform3D)));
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
