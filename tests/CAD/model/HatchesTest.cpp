/*
 * Exercises hatch entities from building to loading: Square makes one with a square boundary,
 * LoadHooks loads it against a fake converter, and ParsedLines hands out the pattern lines as a
 * flat list of point pairs. Fill style, hatch style and pattern records can be set separately but
 * some changes to one affect another, and the tests pin down how. The rest covers limits, copying,
 * XML and the polygon variant with its offset.
 */
#include "CAD/model/Hatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "CAD/base/Boxes.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

template <class T = TkwCADHatch>
TkwOwned<T> Square(double x0, double y0, double x1, double y1) {
    auto hatch = MakeEntity<T>();
    Tkw2DBoundaryList* path = hatch->AddBoundaryList(kBoundaryExternal);
    const TF2DPoint c[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // The modulo closes the outline: the fourth edge runs from c[3] back to c[0].
    for (int i = 0; i < 4; ++i) path->Add(std::make_unique<Tkw2DLine>(c[i], c[(i + 1) % 4]));
    return hatch;
}

// The distinct Y of horizontal segments and X of vertical ones.
std::pair<std::set<double>, std::set<double>> Rows(const TFPointList& lines) {
    std::set<double> ys, xs;
    for (int32_t i = 0; i + 1 < lines.Count(); i += 2) {
        if (lines[i].Y == lines[i + 1].Y) ys.insert(lines[i].Y);
        if (lines[i].X == lines[i + 1].X) xs.insert(lines[i].X);
    }
    return {ys, xs};
}

// Small limits for one test; the defaults come back after it.
class SmallLimits {
public:
    // The limits are global, so the present ones are saved by value in the initialiser, before the
    // body replaces them; the destructor also restores them when a test leaves early.
    explicit SmallLimits(TkwHatchLimits limits) : FSaved(HatchLimits()) {
        SetHatchLimits(std::move(limits));
    }
    ~SmallLimits() { SetHatchLimits(FSaved); }

private:
    TkwHatchLimits FSaved;
};

TEST(Hatch, ANewHatchIsACadFillWithoutLines) {
    FakeConverter conv;
    auto hatch = Square(0, 0, 10, 10);
    EXPECT_EQ(hatch->FillStyle(), fsCAD);
    EXPECT_EQ(hatch->HatchStyle(), hsSolid);
    EXPECT_EQ(hatch->HatchName(), "SOLID");
    // False although both the name and the hatch style say solid; without pattern records, loading
    // then makes no lines.
    EXPECT_FALSE(hatch->SolidFill());
    hatch->LoadHooks(&conv);
    EXPECT_EQ(hatch->ParsedLines().Count(), 0);
    EXPECT_FALSE(IsBadFRect(hatch->Box()));
    hatch->SetHatchName("ANSI31");
    EXPECT_EQ(hatch->HatchName(), "ANSI31");
}

TEST(Hatch, LoadingGeneratesThePattern) {
    FakeConverter conv;
    auto hatch = Square(0, 0, 10, 10);
    hatch->AddPatternData({0, 0, 0}, 0, 1).Offset = {0, 1, 0};
    hatch->LoadHooks(&conv);
    EXPECT_EQ(hatch->HatchStyle(), hsHorizontal);
    const auto [ys, xs] = Rows(hatch->ParsedLines());
    EXPECT_EQ(ys, (std::set<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Nine rows of two points; the rows at y = 0 and y = 10 fall on the edges and are left out.
    EXPECT_EQ(hatch->ParsedLines().Count(), 18);
}

// The lines are made when first asked for; a change of the pattern after the load and before
// that leaves the lines the load would have made, as they stay until the next load.
TEST(Hatch, LinesMadeLateAreTheLoadsOwn) {
    FakeConverter conv;
    auto loaded = Square(0, 0, 10, 10);
    loaded->AddPatternData({0, 0, 0}, 0, 1).Offset = {0, 1, 0};
    loaded->LoadHooks(&conv);
    const TFPointList& made = loaded->ParsedLines();
    ASSERT_EQ(made.Count(), 18);
    using TChange = void (*)(TkwCADHatch&);
    const std::pair<const char*, TChange> changes[] = {
        {"scale", [](TkwCADHatch& h) { h.SetPatternScale(2); }},
        {"angle", [](TkwCADHatch& h) { h.SetPatternAngle(90); }},
        {"turn", [](TkwCADHatch& h) { h.RotatePattern(45); }},
        {"fill style", [](TkwCADHatch& h) { h.SetFillStyle(fsCross); }},
        {"hatch style", [](TkwCADHatch& h) { h.SetHatchStyle(hsVertical); }},
        {"records", [](TkwCADHatch& h) { h.ClearHatchPatternData(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        auto hatch = Square(0, 0, 10, 10);
        hatch->AddPatternData({0, 0, 0}, 0, 1).Offset = {0, 1, 0};
        hatch->LoadHooks(&conv);
        // The change falls between the load and the first ParsedLines call, the moment when lines
        // made late could pick up the new state. Asking for the lines before it would make the
        // test prove nothing.
        change(*hatch);
        ASSERT_EQ(hatch->ParsedLines().Count(), made.Count());
        EXPECT_TRUE(std::equal(made.begin(), made.end(), hatch->ParsedLines().begin()));
    }
}

TEST(Hatch, FillStylesArePresetsUntilThePatternIsChanged) {
    FakeConverter conv;
    auto hatch = Square(0, 0, 10, 10);
    hatch->SetFillStyle(fsCross);
    ASSERT_EQ(hatch->HatchPatternData().Patterns().size(), 2u);
    EXPECT_EQ(hatch->HatchPatternData().Patterns()[0].LineAngle, 0);
    EXPECT_EQ(hatch->HatchPatternData().Patterns()[1].LineAngle, 90);
    hatch->LoadHooks(&conv);
    EXPECT_EQ(hatch->ParsedLines().Count(), 0);  // a simple style draws without lines

    hatch->SetFillStyle(fsCross);  // the same style again keeps the records
    EXPECT_EQ(hatch->HatchPatternData().Patterns().size(), 2u);
    // A changed preset is no longer the preset, so the style becomes fsCAD and lines are
    // generated. The spacing of 1 doubles, giving 2, 4, 6 and 8 in both directions; AfterLoad is
    // called because lines change with a load, not with the setter.
    hatch->SetPatternScale(2);
    EXPECT_EQ(hatch->FillStyle(), fsCAD);
    EXPECT_EQ(hatch->PatternScale(), 2);
    hatch->AfterLoad(&conv);
    EXPECT_EQ(hatch->HatchStyle(), hsCross);
    const auto [ys, xs] = Rows(hatch->ParsedLines());
    EXPECT_EQ(ys, (std::set<double>{2, 4, 6, 8}));
    EXPECT_EQ(xs, (std::set<double>{2, 4, 6, 8}));

    hatch->SetPatternScale(1e-9);  // ignored
    EXPECT_EQ(hatch->PatternScale(), 2);
    // Solid needs no records and drops them, so the next preset starts from an empty list.
    hatch->SetFillStyle(fsSolid);
    EXPECT_TRUE(hatch->HatchPatternData().Patterns().empty());
    hatch->SetFillStyle(fsBDiagonal);
    ASSERT_EQ(hatch->HatchPatternData().Patterns().size(), 1u);
    EXPECT_EQ(hatch->HatchPatternData().Patterns()[0].Offset, (TFPoint{1, -1, 0}));
    // SetPatternAngle takes the preset's 45 degrees to 75. RotatePattern then turns the records by
    // 10 more without touching the stored angle, which is why LineAngle is 85 and PatternAngle
    // still 30.
    hatch->SetPatternAngle(30);
    EXPECT_EQ(hatch->FillStyle(), fsCAD);
    EXPECT_EQ(hatch->HatchPatternData().Patterns()[0].LineAngle, 75);
    EXPECT_TRUE(hatch->RotatePattern(10));
    EXPECT_FALSE(hatch->RotatePattern(1e-9));
    EXPECT_EQ(hatch->HatchPatternData().Patterns()[0].LineAngle, 85);
    EXPECT_EQ(hatch->PatternAngle(), 30);
    // A factor of 1 would change nothing, so the result is false, as for the turn by 1e-9 above.
    EXPECT_FALSE(hatch->ScalePattern(1));
    EXPECT_TRUE(hatch->ScalePattern(3));
}

TEST(Hatch, OverALimitTheHatchKeepsNoLinesAndLoadingGoesOn) {
    auto stepping = std::make_shared<std::chrono::steady_clock::time_point>();
    struct Case {
        const char* what;
        TkwHatchLimits limits;
    } cases[] = {
        {"memory", {std::chrono::hours(1), 2000, {}}},
        {"time",
         {std::chrono::seconds(3), 33554432,
          [stepping] { return *stepping += std::chrono::seconds(1); }}},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so the limits are in force until the case ends, including at
        // ParsedLines, where lines may first be made, and are restored before the next case.
        SmallLimits limits(c.limits);
        FakeConverter conv;
        auto hatch = Square(0, 0, 10, 10);
        hatch->AddPatternData({0, 0, 0}, 0, 1).Offset = {0, 0.1, 0};
        // A finished run would replace this with hsHorizontal, so finding it unchanged afterwards
        // shows that a run broken off by a limit leaves the style alone.
        hatch->SetHatchStyle(hsPatternData);
        EXPECT_NO_THROW(hatch->LoadHooks(&conv)) << c.what;
        EXPECT_EQ(hatch->ParsedLines().Count(), 0) << c.what;
        EXPECT_EQ(hatch->HatchStyle(), hsPatternData) << c.what;
        EXPECT_EQ(hatch->Boundaries().size(), 1u) << c.what;
        EXPECT_FALSE(IsBadFRect(hatch->Box())) << c.what;
    }
}

TEST(Hatch, FillStyleBitsKeepTheHatchStyle) {
    auto hatch = MakeEntity<TkwCADHatch>();
    hatch->SetHatchStyle(hsDiagCross);
    for (TkwFillStyle style : {fsSolid, fsClear, fsHorizontal, fsDiagCross, fsCAD}) {
        hatch->SetFillStyle(style);
        EXPECT_EQ(hatch->FillStyle(), style);
        EXPECT_EQ(hatch->HatchStyle(), hsDiagCross);
    }
}

TEST(Hatch, CopiesAndXmlKeepThePattern) {
    RegisterBoundaryCurveClasses();
    FakeConverter conv;
    auto hatch = Square(0, 0, 6, 6);
    TkwHatchPatternData& f = hatch->AddPatternData({0, 0, 0}, 45, 1);
    f.Offset = {-1, 1, 0};
    f.Lines = {1, -0.5};
    f.IsDash = true;
    f.DashNum = 2;
    hatch->HatchPatternData().SetName("DASHED45");
    hatch->SetLineWeight(0.35);
    hatch->LoadHooks(&conv);
    ASSERT_GT(hatch->ParsedLines().Count(), 0);

    auto copy = MakeEntity<TkwCADHatch>();
    copy->AssignEntity(hatch.get());
    EXPECT_EQ(copy->HatchName(), "DASHED45");
    EXPECT_EQ(copy->HatchPatternData().Patterns().size(), 1u);
    EXPECT_EQ(copy->HatchStyle(), hatch->HatchStyle());
    // The copy is loaded on its own before its lines are counted; the hatch read from XML below
    // needs no such call, as FromXML with a converter attached leaves it ready to give lines.
    copy->LoadHooks(&conv);
    EXPECT_EQ(copy->ParsedLines().Count(), hatch->ParsedLines().Count());

    TkwNode parent;
    TkwNode* node = hatch->ToXML(&parent, {});
    auto read = MakeEntity<TkwCADHatch>();
    read->AttachConverter(&conv);
    TkwNode errors;
    TkwResultNode result(&errors);
    EXPECT_EQ(read->FromXML(node, &result), 0);
    EXPECT_EQ(errors.ChildNodesCount(), 0);
    EXPECT_EQ(read->HatchName(), "DASHED45");
    EXPECT_EQ(read->LineWeight(), 0.35);
    ASSERT_EQ(read->HatchPatternData().Patterns().size(), 1u);
    EXPECT_EQ(read->HatchPatternData().Patterns()[0].Lines, f.Lines);
    EXPECT_EQ(read->ParsedLines().Count(), hatch->ParsedLines().Count());
}

TEST(MPolygon, OffsetFillColourAndSolidFlag) {
    FakeConverter conv;
    auto mpolygon = Square<TkwCADMPolygon>(0, 0, 4, 4);
    EXPECT_TRUE(mpolygon->SolidFill());
    EXPECT_EQ(mpolygon->FillColor(), mpolygon->ColorCAD());
    EXPECT_EQ(mpolygon->EntName(), "MPOLYGON");
    // The offset is kept in the plane: Z 5 becomes 0.
    mpolygon->SetOffset({10, 0, 5});
    EXPECT_EQ(mpolygon->Offset(), (TFPoint{10, 0, 0}));
    mpolygon->SetFillColor({acIndexColor, 3, {}});
    mpolygon->LoadHooks(&conv);
    const TFRect box = mpolygon->Box();
    EXPECT_NEAR(box.Left, 10, 1e-12);
    EXPECT_NEAR(box.Right, 14, 1e-12);
    // In import mode the box leaves the offset out, so the left edge of the same loaded entity
    // goes from 10 back to 0. The mode counts at the time the box is asked for, with no new load.
    conv.Mode = imImport;
    EXPECT_NEAR(mpolygon->Box().Left, 0, 1e-12);

    mpolygon->SetSolidFill(false);
    EXPECT_FALSE(mpolygon->SolidFill());
    EXPECT_EQ(mpolygon->Flags(), 0);
    auto copy = MakeEntity<TkwCADMPolygon>();
    copy->AssignEntity(mpolygon.get());
    EXPECT_EQ(copy->Offset(), (TFPoint{10, 0, 0}));
    EXPECT_EQ(copy->FillColor().Color, 3u);
    EXPECT_FALSE(copy->SolidFill());
}

}  // namespace
}  // namespace ravlin
