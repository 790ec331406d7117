/*
 * Checks how TkwLines cuts lines, polylines and curves into the strokes of a line pattern.
 * Elements are put in first (positive for a dash, negative for a gap, zero for a dot), then Loaded
 * prepares the pattern, and only then do Line, Poly, Curve and Vertexes cut with it. They append
 * to a point list in pairs, start and end of a stroke, where a dot is a pair of equal points; a
 * test that cuts again therefore clears the list or counts on. The repetition limit, the outline
 * maker and the default continuous lines are shared by the whole process, so tests that change
 * them put them back.
 */
#include "CAD/model/LinePattern.h"

#include "CAD/model/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace ravlin {
namespace {

using Strokes = std::vector<std::pair<TFPoint, TFPoint>>;

// Walks the list two points at a time. An odd point left at the end is dropped, and an empty list
// gives no strokes.
Strokes PairsOf(const TFPointList& points) {
    Strokes r;
    for (int32_t i = 0; i + 1 < points.Count(); i += 2) r.push_back({points[i], points[i + 1]});
    return r;
}

// The strokes of a cut along the X axis, as start and end X.
std::vector<std::pair<double, double>> SpansX(const TFPointList& points) {
    std::vector<std::pair<double, double>> r;
    for (const auto& [a, b] : PairsOf(points)) r.push_back({a.X, b.X});
    return r;
}

void ExpectSpans(const TFPointList& points, const std::vector<std::pair<double, double>>& want) {
    auto got = SpansX(points);
    // The sizes have to agree before got is indexed. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "stroke " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << "stroke " << i;
    }
}

// Gaps are not in the list and dots add 0, so the sum is the length of the dashes alone.
double DrawnLength(const TFPointList& points) {
    double sum = 0;
    for (const auto& [a, b] : PairsOf(points)) sum += std::hypot(b.X - a.X, b.Y - a.Y, b.Z - a.Z);
    return sum;
}

TFPointList PointsOf(std::initializer_list<TFPoint> points) {
    TFPointList list;
    list.AppendArray(points);
    return list;
}

// Restores the shared repetition limit a test changes.
struct RepeatsGuard {
    // Read when the guard is constructed, so the guard has to be declared before the test sets its
    // own limit.
    int32_t saved = MaxPatternRepeats();
    ~RepeatsGuard() { SetMaxPatternRepeats(saved); }
};

// Restores the outline maker a test installs.
struct OutlineGuard {
    // Leaves no maker installed; one that was there before the test is not brought back.
    ~OutlineGuard() { SetLTypeOutlineMaker({}); }
};

class LinePatternTest : public ::testing::Test {
protected:
    // Initialize replaces earlier elements, so a test may prepare several patterns in turn. The
    // out list is left alone and has to be cleared by the test.
    void Prepare(std::initializer_list<double> parts, bool uniform = false) {
        lines.Initialize(parts);
        lines.SetIsUniform(uniform);
        lines.Loaded(nullptr);
    }

    TkwLines lines;
    TFPointList out;
};

// --- definition -----------------------------------------------------------------------------

TEST_F(LinePatternTest, ScaleStoresAbsoluteValueAndFallsBackToOne) {
    // Zero, a value as small as 1e-7, NaN and infinity cannot serve as a scale and become 1; a
    // negative scale only loses its sign.
    const struct {
        double in, want;
    } cases[] = {{0, 1},     {1e-7, 1},         {-2, 2},
                 {3.5, 3.5}, {std::nan(""), 1}, {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) {
        lines.SetScale(c.in);
        EXPECT_EQ(lines.Scale(), c.want) << c.in;
    }
}

TEST_F(LinePatternTest, SolidAndDottedFollowTheElements) {
    lines.Initialize({0.5});
    EXPECT_TRUE(lines.IsSolid()) << "one element is continuous even when it is a dash";
    Prepare({0, -0.25});
    EXPECT_FALSE(lines.IsSolid());
    EXPECT_TRUE(lines.IsDotted());
    Prepare({0.5, -0.25});
    EXPECT_FALSE(lines.IsDotted());
}

TEST_F(LinePatternTest, AssignCopiesElementsButNotThePreparedPattern) {
    Prepare({0.5, -0.25});
    lines.SetScale(2);
    TkwLines copy;
    copy.Assign(lines);
    EXPECT_EQ(copy.ElementsCount(), 2);
    // The sum of the absolute element lengths, 0.5 + 0.25. The scale of 2 has no part in it.
    EXPECT_EQ(copy.PatternLength(), 0.75);
    EXPECT_EQ(copy.Scale(), 2);
    // The copy owns elements of its own, so the two patterns do not share them. An index outside
    // the elements, on either side, gives null.
    EXPECT_NE(copy.GetElement(0), lines.GetElement(0));
    EXPECT_EQ(copy.GetElement(2), nullptr);
    EXPECT_EQ(copy.GetElement(-1), nullptr);

    // Unprepared, it draws solid until it is loaded.
    copy.Line({0, 0, 0}, {10, 0, 0}, out);
    EXPECT_EQ(out.Count(), 2);
    out.Clear();
    copy.Loaded(nullptr);
    copy.Line({0, 0, 0}, {10, 0, 0}, out);
    EXPECT_GT(out.Count(), 2);
}

TEST_F(LinePatternTest, EntitiesWithoutALineTypeDrawContinuous) {
    TkwLines* shared = DefaultContinuousLines();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsSolid());
    SetDefaultContinuousLines(&lines);
    EXPECT_EQ(DefaultContinuousLines(), &lines);
    // Null brings back the built-in lines. This has to happen before the test ends, because the
    // fixture's lines object is destroyed with it and the shared pointer would be left dangling.
    SetDefaultContinuousLines(nullptr);
    EXPECT_EQ(DefaultContinuousLines(), shared);
}

// With a length of 0 no number of repetitions would fill the line, so it is drawn as one stroke.
TEST_F(LinePatternTest, PatternOfLengthZeroIsSolid) {
    Prepare({0, 0});
    EXPECT_EQ(lines.PatternLength(), 0);
    lines.Line({0, 0, 0}, {5, 0, 0}, out);
    ExpectSpans(out, {{0, 5}});
}

// --- one segment ----------------------------------------------------------------------------

TEST_F(LinePatternTest, LineCutsDashesCentredOrFromTheStart) {
    const struct {
        bool uniform;
        std::vector<std::pair<double, double>> spans;
    } cases[] = {
        {false, {{0, 0.45}, {0.7, 1.2}, {1.45, 1.9}}},
        {true, {{0, 0.5}, {0.75, 1.25}, {1.5, 1.9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uniform ? "uniform" : "centred");
        Prepare({0.5, -0.25}, c.uniform);
        out.Clear();
        lines.Line({0, 0, 0}, {1.9, 0, 0}, out);
        ExpectSpans(out, c.spans);
    }
}

// The repetitions that fit whole are walked element by element; past the last of them one
// dash runs to the end of the line, as long as the first one that took the offset.
TEST_F(LinePatternTest, LastRepetitionRunsToTheEnd) {
    // The largest double below 2.25. Divided by 0.75 it can come out just under 3, and plain
    // truncation would then lose a repetition and make the first stroke 0.625 long instead of
    // 0.25. A length short by 1e-9 is outside that tolerance and does count two.
    const double below3 = std::nextafter(2.25, 0.0);
    const struct {
        const char* what;
        std::initializer_list<double> parts;
        bool uniform;
        double length;
        std::vector<std::pair<double, double>> spans;
    } cases[] = {
        {"two dashes a repetition",
         {0.5, -0.25, 0.2, -0.25},
         false,
         3,
         {{0, 0.55}, {0.8, 1}, {1.25, 1.75}, {2, 2.2}, {2.45, 3}}},
        {"from the start, the last repetition cut by the end",
         {0.5, -0.25, 0.2, -0.25},
         true,
         3,
         {{0, 0.5}, {0.75, 0.95}, {1.2, 1.7}, {1.95, 2.15}, {2.4, 2.9}}},
        {"three whole repetitions",
         {0.5, -0.25},
         false,
         2.25,
         {{0, 0.25}, {0.5, 1}, {1.25, 1.75}, {2, 2.25}}},
        {"a hair short of three still counts three",
         {0.5, -0.25},
         false,
         below3,
         {{0, 0.25}, {0.5, 1}, {1.25, 1.75}, {2, below3}}},
        {"clearly short of three counts two",
         {0.5, -0.25},
         false,
         2.25 - 1e-9,
         {{0, 0.625 - 5e-10}, {0.875 - 5e-10, 1.375 - 5e-10}, {1.625 - 5e-10, 2.25 - 1e-9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.parts, c.uniform);
        out.Clear();
        lines.Line({0, 0, 0}, {c.length, 0, 0}, out);
        ExpectSpans(out, c.spans);
    }
}

TEST_F(LinePatternTest, LineMeasuresThePatternInScaledUnits) {
    Prepare({0.5, -0.25});
    lines.SetScale(2);
    lines.Line({0, 0, 0}, {3.8, 0, 0}, out);
    // The repetition is 1.5 long. Two fit into 3.8 with 0.8 left over, so the first stroke is 0.5
    // + 0.4 = 0.9; the spans are twice those of the unscaled line of 1.9.
    ExpectSpans(out, {{0, 0.9}, {1.4, 2.4}, {2.9, 3.8}});
}

// A line shorter than one repetition has no room for the pattern. With dashes it becomes one
// stroke, but a dotted line must not turn solid, so it keeps a dot at each end.
TEST_F(LinePatternTest, ShortLineIsSolidAndADottedOneGivesDotsAtBothEnds) {
    Prepare({0.5, -0.25});
    lines.Line({0, 0, 0}, {0.5, 0, 0}, out);
    ExpectSpans(out, {{0, 0.5}});

    Prepare({0, -0.25});
    out.Clear();
    lines.Line({0, 0, 0}, {0.2, 0, 0}, out);
    ExpectSpans(out, {{0, 0}, {0.2, 0.2}});
}

TEST_F(LinePatternTest, DotsShareTheLeftoverAndTheLastSitsAtTheEnd) {
    Prepare({0, -0.25});
    lines.Line({0, 0, 0}, {1.1, 0, 0}, out);
    // 1.1 / 0.25 gives 4 repetitions with 0.1 left over. Half of that widens the first gap and
    // half the last, 0.3 each, while the inner gaps stay 0.25.
    ExpectSpans(out, {{0, 0}, {0.3, 0.3}, {0.55, 0.55}, {0.8, 0.8}, {1.1, 1.1}});
}

TEST_F(LinePatternTest, LineNeedingTooManyRepetitionsIsSolid) {
    RepeatsGuard guard;
    Prepare({0.5, -0.25});
    // The extra 1 makes the length a little over 8000 repetitions, which is past the default
    // limit. The same sum with 1000 and 999 tests either side of a limit the test sets itself.
    lines.Line({0, 0, 0}, {8000 * 0.75 + 1, 0, 0}, out);
    EXPECT_EQ(out.Count(), 2);

    SetMaxPatternRepeats(1000);
    out.Clear();
    lines.Line({0, 0, 0}, {1000 * 0.75 + 1, 0, 0}, out);
    EXPECT_EQ(out.Count(), 2);
    out.Clear();
    lines.Line({0, 0, 0}, {999 * 0.75, 0, 0}, out);
    EXPECT_GT(out.Count(), 2);
}

// A NaN or infinite length gives no usable number of repetitions to loop over. The bounds on the
// point count are loose on purpose: what matters is that the calls return and the output stays
// small.
TEST_F(LinePatternTest, DamagedNumbersDrawSolidWithoutHanging) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    Prepare({0.5, -0.25});
    lines.Line({0, 0, 0}, {nan, 0, 0}, out);
    lines.Line({0, 0, 0}, {inf, 0, 0}, out);
    lines.Curve(PointsOf({{0, 0, 0}, {nan, 1, 0}, {2, 2, 0}}), &out, false);
    // The coordinates are finite, but their squares are beyond the range of a double.
    lines.Curve(PointsOf({{0, 0, 0}, {1e300, 0, 0}, {-1e300, 0, 0}}), &out, true);
    EXPECT_LT(out.Count(), 20);

    // Here the coordinates are sound and the elements are damaged, so it is the pattern length
    // that is not finite.
    for (auto parts : {std::vector<double>{nan, -0.25}, std::vector<double>{inf, -inf}}) {
        lines.Initialize(parts);
        lines.Loaded(nullptr);
        out.Clear();
        lines.Line({0, 0, 0}, {10, 0, 0}, out);
        lines.Curve(PointsOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), &out, true);
        EXPECT_LE(out.Count(), 10);
    }
}

// --- polylines ------------------------------------------------------------------------------

TEST_F(LinePatternTest, PolySkipsRepeatedVerticesButNeverTheFirstSegment) {
    Prepare({0.5, -0.25});
    lines.Poly(PointsOf({{0, 0, 0}, {0, 0, 0}, {1.9, 0, 0}, {1.9, 0, 0}}), out, false);
    // The first, zero-length, segment is drawn as a solid point pair.
    ExpectSpans(out, {{0, 0}, {0, 0.45}, {0.7, 1.2}, {1.45, 1.9}});

    // Both segments are 0.5 long, shorter than a repetition, and are drawn solid: two strokes,
    // four points. The closing segment would run from (0, 0) to itself.
    out.Clear();
    lines.Poly(PointsOf({{0, 0, 0}, {0.5, 0, 0}, {0, 0, 0}}), out, true);
    EXPECT_EQ(out.Count(), 4) << "closing pair of equal points is not drawn";
}

TEST_F(LinePatternTest, CurveRunsOnePatternAcrossCorners) {
    Prepare({0.5, -0.25});
    // The path is 1.9 long in all, so it is cut like a straight line of 1.9. The dash from 0.7 to
    // 1.2 crosses the corner at 1 and is split there into two strokes that meet at the vertex.
    lines.Curve(PointsOf({{0, 0, 0}, {1, 0, 0}, {1, 0.9, 0}}), &out, false);
    const std::vector<TFPoint> want = {{0, 0, 0}, {0.45, 0, 0}, {0.7, 0, 0},  {1, 0, 0},
                                       {1, 0, 0}, {1, 0.2, 0},  {1, 0.45, 0}, {1, 0.9, 0}};
    ASSERT_EQ(out.Count(), int32_t(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(out[int32_t(i)].X, want[i].X, 1e-9) << i;
        EXPECT_NEAR(out[int32_t(i)].Y, want[i].Y, 1e-9) << i;
    }
}

TEST_F(LinePatternTest, CurveDropsZeroLengthSegments) {
    Prepare({0.5, -0.25});
    TFPointList plain;
    lines.Curve(PointsOf({{0, 0, 0}, {1, 0, 0}, {1, 0.9, 0}}), &plain, false);
    lines.Curve(PointsOf({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0.9, 0}}), &out, false);
    // Compared exactly, without a tolerance: repeated vertices must not change even the rounding.
    EXPECT_EQ(SpansX(out), SpansX(plain));
}

TEST_F(LinePatternTest, ClosedCurveStretchesToWholeRepetitions) {
    Prepare({0.5, -0.25});
    const TFPointList square = PointsOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    lines.Curve(square, &out, true);
    // Perimeter 4 holds 5 repetitions of 0.75 stretched by 4 / 3.75; the half dashes at both
    // ends meet at the closing corner.
    EXPECT_NEAR(DrawnLength(out), 2.5 * 4 / 3.75, 1e-9);
    EXPECT_EQ(out.First(), (TFPoint{0, 0, 0}));
    // The start is the given vertex itself and is compared exactly; the end is reached by adding
    // up stretched elements, so rounding is allowed for.
    EXPECT_NEAR(out.Last().X, 0, 1e-9);
    EXPECT_NEAR(out.Last().Y, 0, 1e-9);
    // Whole repetitions are counted down: 4.2 / 0.75 = 5.6 takes 5, each stretched by 4.2 /
    // 3.75, and the first stroke is half a dash of them.
    out.Clear();
    lines.Curve(PointsOf({{0, 0, 0}, {1.05, 0, 0}, {1.05, 1.05, 0}, {0, 1.05, 0}}), &out, true);
    ASSERT_GE(out.Count(), 2);
    EXPECT_NEAR(out[1].X, 0.25 * 4.2 / 3.75, 1e-9);
}

TEST_F(LinePatternTest, AlternativeRulesRoundTheRepetitionsOfAClosedCurve) {
    Prepare({0.5, -0.25});
    // Rounds to the nearest count instead of down, so the perimeter of 4.2 takes 6 repetitions
    // here and 5 without the flag.
    lines.SetIsAutocadMetod(true);
    // 3.9 / 0.75 = 5.2 rounds to 5 repetitions, stretched to fit.
    lines.Curve(PointsOf({{0, 0, 0}, {1.95, 0, 0}, {1.95, 1e-3, 0}, {0, 1e-3, 0}}), &out, true);
    EXPECT_NEAR(DrawnLength(out), 2.5 * (3.9 + 2e-3) / 3.75, 1e-9);

    // 4.2 / 0.75 = 5.6 rounds up to 6 repetitions, 6.6 to 7; 1.2 rounds to 1, and a closed
    // curve takes two at least. The first stroke is half a dash of the stretched pattern.
    for (auto [side, count] : {std::pair{1.05, 6}, {1.2375, 7}, {0.225, 2}}) {
        SCOPED_TRACE(side);
        out.Clear();
        lines.Curve(PointsOf({{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}}), &out, true);
        ASSERT_GE(out.Count(), 2);
        EXPECT_EQ(out[0], (TFPoint{0, 0, 0}));
        // 4 * side / count is the length of one stretched repetition, and half a dash is a third
        // of it, 0.25 / 0.75. For side 1.05 that is 4.2 / 6 / 3 = 0.2333.
        EXPECT_NEAR(out[1].X, 4 * side / count / 3, 1e-9);
        EXPECT_EQ(out[1].Y, 0);
    }

    // Shorter than one pattern: solid.
    out.Clear();
    // The perimeter is 0.6, below 0.75, and is drawn in full; the minimum of two repetitions does
    // not apply here.
    lines.Curve(PointsOf({{0, 0, 0}, {0.2, 0, 0}, {0.2, 0.1, 0}, {0, 0.1, 0}}), &out, true);
    EXPECT_NEAR(DrawnLength(out), 0.6, 1e-9);
}

TEST_F(LinePatternTest, CurveOfOnePointIsADot) {
    Prepare({0.5, -0.25});
    // The two equal points leave no length to cut, and what remains is one dot.
    lines.Curve(PointsOf({{2, 3, 0}, {2, 3, 0}}), &out, false);
    ExpectSpans(out, {{2, 2}});
    // An empty list and a null output both add nothing, so the dot's two points are still the
    // whole result.
    lines.Curve(PointsOf({}), &out, false);
    lines.Curve(PointsOf({{0, 0, 0}, {1, 0, 0}}), nullptr, false);
    EXPECT_EQ(out.Count(), 2);
}

// The path is 0.2 long, less than one repetition of 0.25. The dots go to the ends of the whole
// path, and the corner gets none.
TEST_F(LinePatternTest, ShortDottedCurveGivesDotsAtBothEnds) {
    Prepare({0, -0.25});
    lines.Curve(PointsOf({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}}), &out, false);
    ASSERT_EQ(out.Count(), 4);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[2], (TFPoint{0.1, 0.1, 0}));
    EXPECT_EQ(out[2], out[3]);
}

TEST_F(LinePatternTest, VertexesCutEachPolylineOfTheCounts) {
    Prepare({0.5, -0.25});
    TkwIntegerList counts;
    counts.AppendArray({1, 3});
    const TFPointList points = PointsOf({{0, 0, 0}, {1.9, 0, 0}, {3, 0, 0}, {4.9, 0, 0}});
    // The second polyline is 3 long, exactly 4 repetitions, so nothing is left over and it starts
    // and ends with half a dash. The pattern runs on past its inner vertex at 3, which falls into
    // the gap from 2.9 to 3.15.
    lines.Vertexes(points, counts, out, false);
    // Count 1 takes the pair (0, 1); count 3 takes points 1..3 as one polyline.
    ExpectSpans(out, {{0, 0.45},
                      {0.7, 1.2},
                      {1.45, 1.9},
                      {1.9, 2.15},
                      {2.4, 2.9},
                      {3.15, 3.65},
                      {3.9, 4.4},
                      {4.65, 4.9}});
}

// None of the counts fits the two points: they are negative, zero or larger than the list. Each is
// passed over without reading beyond the end.
TEST_F(LinePatternTest, VertexesIgnoreCountsBeyondThePoints) {
    Prepare({0.5, -0.25});
    TkwIntegerList counts;
    counts.AppendArray({5, -3, 0, 1000000});
    lines.Vertexes(PointsOf({{0, 0, 0}, {1, 0, 0}}), counts, out, false);
    EXPECT_EQ(out.Count(), 0);
}

TEST_F(LinePatternTest, UniformVertexesRunAsOneCurve) {
    Prepare({0.5, -0.25}, true);
    TkwIntegerList counts;
    counts.AppendArray({2, 2});
    // The second polyline carries on where the first one stopped in the pattern: the dash from
    // 0.75 to 1.25 is split at the vertex but not started anew. The doubled vertex at 1 adds no
    // stroke.
    lines.Vertexes(PointsOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1.9, 0, 0}}), counts, out, false);
    ExpectSpans(out, {{0, 0.5}, {0.75, 1}, {1, 1.25}, {1.5, 1.9}});
}

// --- text and shape elements ----------------------------------------------------------------

// A maker that answers a unit box with one horizontal stroke from (0, 0) to (1, 0).
void InstallStrokeMaker(TkwLTypeOutline::Kind kind) {
    // The maker outlives this function, so kind is captured by value. For the text "none" it
    // returns without touching the outline, which leaves the box as it was handed in.
    SetLTypeOutlineMaker([kind](const TkwLTypeElement& e, TkwDXFConverter*, TkwLTypeOutline& o) {
        if (e.Text == "none") return;
        o.Box = {0, 1, 0, 1, 0, 0};
        o.OutlineKind = kind;
        o.Polylines = {{{0, 0, 0}, {1, 0, 0}}};
    });
}

std::unique_ptr<TkwLTypeElement> TextElement(double dash, uint8_t flags, std::string text = "T") {
    auto e = std::make_unique<TkwLTypeElement>();
    e->ComplexType = uint8_t(ltcText | flags);
    e->Dash = dash;
    e->Text = std::move(text);
    return e;
}

TEST_F(LinePatternTest, TextElementsFollowTheLineUnlessTheyKeepTheirRotation) {
    OutlineGuard guard;
    InstallStrokeMaker(TkwLTypeOutline::Shx);
    const struct {
        uint8_t flags;
        TFPoint strokeEnd;
    } cases[] = {{0, {0, 1, 0}}, {ltcOwnRotation, {1, 0, 0}}};
    for (const auto& c : cases) {
        // Add and AddTick append, so the elements of the previous case have to go first.
        lines.Clear();
        lines.AddTick(1);
        lines.Add(TextElement(0, c.flags));
        lines.AddTick(-1);
        lines.Loaded(nullptr);
        EXPECT_EQ(lines.PatternLength(), 2);
        EXPECT_EQ(lines.MaxSizeOfPatterns(), 4) << "dashes plus the box's width and height";
        out.Clear();
        // A vertical line of exactly two repetitions, uniform so the outline sits at 1.
        lines.SetIsUniform(true);
        lines.Line({0, 0, 0}, {0, 4, 0}, out);
        auto strokes = PairsOf(out);
        ASSERT_EQ(strokes.size(), 4u);
        // Strokes come in the order dash, outline, dash, outline, so number 1 is the first
        // outline, placed at Y = 1. It turns with the vertical line and ends at (0, 2), or keeps
        // its own rotation and ends at (1, 1).
        EXPECT_EQ(strokes[1].first.Y, 1);
        EXPECT_NEAR(strokes[1].second.X, c.strokeEnd.X, 1e-12);
        EXPECT_NEAR(strokes[1].second.Y, 1 + c.strokeEnd.Y, 1e-12);
    }
}

TEST_F(LinePatternTest, TextElementWithADashAddsTheDashFirst) {
    OutlineGuard guard;
    InstallStrokeMaker(TkwLTypeOutline::TrueType);
    lines.Add(TextElement(0.5, 0));
    lines.AddTick(-0.5);
    lines.Loaded(nullptr);
    lines.SetIsUniform(true);
    lines.SetScale(2);
    // Outlines are not cut to the gap or to the line: the first runs to 3, over the next dash, and
    // the last ends at 5 on a line of 4.
    lines.Line({0, 0, 0}, {4, 0, 0}, out);
    // Dash 0..1, then the outline (scaled by 2) at 1, gap to 2, and again.
    ExpectSpans(out, {{0, 1}, {1, 3}, {2, 3}, {3, 5}});
}

TEST_F(LinePatternTest, ElementsWithoutOutlineKeepOnlyTheirDash) {
    OutlineGuard guard;
    // No maker at all, whatever a test before installed in this process.
    SetLTypeOutlineMaker({});
    lines.Add(TextElement(0.5, 0));
    lines.AddTick(-0.25);
    lines.Loaded(nullptr);
    // Only 0.5 + 0.25; with the unit box of a text the size would be larger by its width and
    // height.
    EXPECT_EQ(lines.MaxSizeOfPatterns(), 0.75);
    lines.Line({0, 0, 0}, {1.9, 0, 0}, out);
    ExpectSpans(out, {{0, 0.45}, {0.7, 1.2}, {1.45, 1.9}});

    // A maker that leaves the box inverted: nothing is added for the text.
    InstallStrokeMaker(TkwLTypeOutline::Shx);
    lines.Clear();
    lines.Add(TextElement(0.5, 0, "none"));
    lines.AddTick(-0.25);
    lines.Loaded(nullptr);
    EXPECT_EQ(lines.MaxSizeOfPatterns(), 0.75);

    // A shape without a style is a plain element.
    auto shape = std::make_unique<TkwLTypeElement>();
    // The stroke maker is still installed and would answer this element with a unit box, so the
    // plain size of 0.75 shows that the missing style keeps the outline out.
    shape->ComplexType = ltcShape;
    shape->Dash = 0.5;
    lines.Clear();
    lines.Add(std::move(shape));
    lines.AddTick(-0.25);
    lines.Loaded(nullptr);
    EXPECT_EQ(lines.MaxSizeOfPatterns(), 0.75);
}

TEST_F(LinePatternTest, OutlinePlacingStopsAtThePointLimit) {
    OutlineGuard guard;
    RepeatsGuard repeats;
    SetLTypeOutlineMaker([](const TkwLTypeElement&, TkwDXFConverter*, TkwLTypeOutline& o) {
        o.Box = {0, 1, 0, 1, 0, 0};
        o.OutlineKind = TkwLTypeOutline::Shx;
        std::vector<TFPoint> zigzag;
        for (int i = 0; i < 1000; ++i) zigzag.push_back({i * 1e-3, double(i & 1), 0});
        o.Polylines = {zigzag};
    });
    // The low limit also bounds the outline points. Seven repetitions of 1.1 fit into a line of 8,
    // and seven outlines of 999 strokes would come to nearly 14,000 points; the check allows 98.
    SetMaxPatternRepeats(10);
    // A negative dash with text is a gap that carries an outline, so the 0.1 tick is the only dash
    // of this pattern.
    lines.Add(TextElement(-1, 0));
    lines.AddTick(0.1);
    lines.Loaded(nullptr);
    lines.Line({0, 0, 0}, {8, 0, 0}, out);
    EXPECT_LE(out.Count(), 10 * 8 + 2 + 2 * 8);
}

}  // namespace
}  // namespace ravlin
