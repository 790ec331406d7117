/*
 * Checks how a hatch pattern turns families of parallel lines into segments clipped to closed
 * boundaries, and how the pattern itself turns, scales, copies and goes through XML. Most geometry
 * tests share one path: Loops builds the boundaries, Family adds a line family, and Generate
 * passes both with their bounding box to GenerateHatchLines and pairs the flat point list into
 * segments. The limit test calls the generator directly, since there an exception is the expected
 * end.
 */
#include "CAD/model/HatchPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"

namespace ravlin {
namespace {

using Segments = std::vector<std::pair<TF2DPoint, TF2DPoint>>;

// Each loop is closed by repeating its first point, so callers list a corner once. A loop must
// hold at least one point, because front() on an empty vector is undefined.
TkwBoundaryPolylines Loops(std::initializer_list<std::vector<TF2DPoint>> loops) {
    TkwBoundaryPolylines result;
    for (const auto& loop : loops) {
        result.push_back(std::make_unique<TF2DPointList>());
        for (const TF2DPoint& p : loop) result.back()->Add(p);
        result.back()->Add(loop.front());
    }
    return result;
}

std::vector<TF2DPoint> Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The points lie on the circle, so the polygon is inscribed and its chords stay within the radius.
// With r = 10 and 96 points a chord's middle is about 0.005 inside the circle.
std::vector<TF2DPoint> Circle(TF2DPoint c, double r, int n = 96) {
    std::vector<TF2DPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        pts.push_back({c.X + r * std::cos(a), c.Y + r * std::sin(a)});
    }
    return pts;
}

TFRect BoxOf(const TkwBoundaryPolylines& loops) {
    TFRect box = EmptyFRect();
    for (const auto& loop : loops)
        for (const TF2DPoint& p : *loop) ExpandFRect(box, {p.X, p.Y, 0});
    return box;
}

struct Generated {
    Segments segments;
    TkwHatchStyle style;
};

Generated Generate(const TkwCADHatchPatternData& pattern, const TkwBoundaryPolylines& loops,
                   TkwHatchStyle style = hsSolid, const TkwHatchLimits& limits = {}) {
    TFPointList lines;
    Generated g;
    g.style = pattern.GenerateHatchLines(lines, loops, style, BoxOf(loops), limits);
    EXPECT_EQ(lines.Count() % 2, 0);
    for (int32_t i = 0; i + 1 < lines.Count(); i += 2) {
        EXPECT_EQ(lines[i].Z, 0);
        g.segments.push_back({{lines[i].X, lines[i].Y}, {lines[i + 1].X, lines[i + 1].Y}});
    }
    return g;
}

// The offset that AddPatternData sets is replaced by the test's own. IsDash and DashNum are
// derived from the dash list so the three agree; an empty list makes the family solid.
TkwHatchPatternData& Family(TkwCADHatchPatternData& pattern, double angle, TFPoint base,
                            TFPoint offset, std::vector<double> dashes = {}) {
    TkwHatchPatternData& f = pattern.AddPatternData(base, angle, 1);
    f.Offset = offset;
    f.Lines.assign(dashes.begin(), dashes.end());
    f.IsDash = !f.Lines.empty();
    f.DashNum = int32_t(f.Lines.size());
    return f;
}

// Positions along the x axis of the segments of a horizontal line.
std::vector<double> Xs(const Segments& segments) {
    std::vector<double> xs;
    for (const auto& [a, b] : segments) {
        xs.push_back(a.X);
        xs.push_back(b.X);
    }
    return xs;
}

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want,
                  const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " " << i;
}

TEST(HatchLines, FamiliesOverASquare) {
    const auto square = Loops({Rect(0, 0, 10, 10)});
    TkwCADHatchPatternData pattern;
    // Rows 1 apart over a height of 10 fall on y = 0 to 10, eleven in number; without the two on
    // the edges nine are left.
    Family(pattern, 0, {0, 0, 0}, {0, 1, 0});
    Generated g = Generate(pattern, square);
    EXPECT_EQ(g.style, hsHorizontal);
    // The lines along the bottom and top edges are not drawn.
    ASSERT_EQ(g.segments.size(), 9u);
    std::vector<double> ys;
    for (const auto& [a, b] : g.segments) {
        EXPECT_EQ(a.Y, b.Y);
        EXPECT_NEAR(std::fabs(b.X - a.X), 10, 1e-9);
        ys.push_back(a.Y);
    }
    std::sort(ys.begin(), ys.end());
    ExpectValues(ys, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "rows");

    // For vertical lines just the X part of the offset (1, 1) separates neighbours; the Y part
    // slides a line along itself, which changes nothing without dashes.
    Family(pattern, 90, {0, 0, 0}, {1, 1, 0});
    g = Generate(pattern, square);
    EXPECT_EQ(g.style, hsCross);
    EXPECT_EQ(g.segments.size(), 18u);
}

TEST(HatchLines, DirectionsGiveTheHatchStyle) {
    const auto square = Loops({Rect(0, 0, 10, 10)});
    struct Case {
        // A direction and its opposite count as the same: 225 gives the style of 45, and -45 pairs
        // with 45 as 135 does. With no family the style passed in stays.
        std::vector<double> angles;
        TkwHatchStyle style;
    } cases[] = {
        {{0}, hsHorizontal},  {{90}, hsVertical},       {{90, 0}, hsCross},
        {{45}, hsFDiagonal},  {{135}, hsBDiagonal},     {{45, 135}, hsDiagCross},
        {{225}, hsFDiagonal}, {{-45, 45}, hsDiagCross}, {{}, hsPatternData},
    };
    for (const Case& c : cases) {
        TkwCADHatchPatternData pattern;
        for (double a : c.angles) {
            // Turning the offset with the lines keeps the spacing at 1; a fixed (0, 1) would run
            // along the lines at 90 degrees.
            const TFPoint o = RotateFPointDeg({0, 1, 0}, a);
            Family(pattern, a, {0, 0, 0}, o);
        }
        EXPECT_EQ(Generate(pattern, square, hsPatternData).style, c.style) << c.angles.size();
    }
}

TEST(HatchLines, OffsetsAlongTheLinesAndFlatBoxesGiveNothing) {
    // What separates two lines is the part of the offset at right angles to them. (1, 1) at 45
    // degrees has none, so stepping would never leave the first line; a spacing of 1e-7 would need
    // 10 / 1e-7 = 100 million steps to cross the square.
    struct Case {
        const char* what;
        double angle;
        TFPoint offset;
    } cases[] = {
        {"45 degrees, offset (1, 1)", 45, {1, 1, 0}},
        {"0 degrees, offset (1, 0)", 0, {1, 0, 0}},
        {"90 degrees, offset (0, 1)", 90, {0, 1, 0}},
        {"a spacing too small to step", 0, {0, 1e-7, 0}},
    };
    const auto square = Loops({Rect(0, 0, 10, 10)});
    for (const Case& c : cases) {
        TkwCADHatchPatternData pattern;
        Family(pattern, c.angle, {0, 0, 0}, c.offset);
        Generated g = Generate(pattern, square, hsPatternData);
        EXPECT_TRUE(g.segments.empty()) << c.what;
    }
    TkwCADHatchPatternData pattern;
    Family(pattern, 0, {0, 0, 0}, {0, 1, 0});
    TFPointList lines;
    // Two points make a loop that runs out and back, with a box of no height. The style stays
    // hsSolid although the family is horizontal.
    const TkwBoundaryPolylines flat = Loops({{{0, 0}, {10, 0}}});
    EXPECT_EQ(pattern.GenerateHatchLines(lines, flat, hsSolid, BoxOf(flat)), hsSolid);
    EXPECT_EQ(lines.Count(), 0);
}

TEST(HatchLines, DashesRunFromEachLinesOrigin) {
    // One line at y = 0.5 across a piece 1.5 long that starts at the dash origin.
    const auto strip = Loops({Rect(0, 0, 1.5, 1)});
    struct Case {
        const char* what;
        // Positive values are drawn, negative ones are gaps and zero is a dot. Values work in
        // pairs, so {0.5, -0.25, 7} repeats every 0.75, and a single value leaves no pair and
        // gives a solid line.
        std::vector<double> dashes;
        // The dash origin. The pattern extends both ways from it: an origin at 2 puts a dash start
        // at 2 - 3 * 0.75 = -0.25, hence the same result as an origin at -0.25. The dash from 1.25
        // to 1.75 is cut at the piece's end.
        TFPoint base;
        // Starts and ends in turn. A dash or dot that would begin right at the piece's end, 1.5,
        // is not drawn: dots every 0.5 from the origin give 0, 0.5 and 1.
        std::vector<double> xs;
    } cases[] = {
        {"dash and gap", {0.5, -0.25}, {0, 0.5, 0}, {0, 0.5, 0.75, 1.25}},
        {"an odd last value is left out", {0.5, -0.25, 7}, {0, 0.5, 0}, {0, 0.5, 0.75, 1.25}},
        {"a dot between gaps", {-0.5, 0}, {0, 0.5, 0}, {0.5, 0.5, 1, 1}},
        {"a dot at the origin", {0, -0.5}, {0, 0.5, 0}, {0, 0, 0.5, 0.5, 1, 1}},
        {"origin a whole pattern away", {0.5, -0.25}, {-7.5, 0.5, 0}, {0, 0.5, 0.75, 1.25}},
        {"origin inside a dash", {0.5, -0.25}, {-0.25, 0.5, 0}, {0, 0.25, 0.5, 1, 1.25, 1.5}},
        // An origin further along the line than the piece's start: the pattern runs back from
        // it, and the piece starts with what is left of a dash.
        {"origin ahead, the piece starts in a dash",
         {0.5, -0.25},
         {0.3, 0.5, 0},
         {0, 0.05, 0.3, 0.8, 1.05, 1.5}},
        {"origin ahead by more than a dash",
         {0.5, -0.25},
         {0.6, 0.5, 0},
         {0, 0.35, 0.6, 1.1, 1.35, 1.5}},
        {"origin beyond the piece's end", {0.5, -0.25}, {2, 0.5, 0}, {0, 0.25, 0.5, 1, 1.25, 1.5}},
        {"origin ahead, the piece starts in a gap",
         {0.5, -0.25},
         {1, 0.5, 0},
         {0.25, 0.75, 1, 1.5}},
        {"one value: drawn whole", {0.5}, {0, 0.5, 0}, {0, 1.5}},
        {"no length: drawn whole", {0, 0}, {0, 0.5, 0}, {0, 1.5}},
    };
    for (const Case& c : cases) {
        TkwCADHatchPatternData pattern;
        Family(pattern, 0, c.base, {0, 10, 0}, c.dashes);
        ExpectValues(Xs(Generate(pattern, strip).segments), c.xs, c.what);
    }
}

TEST(HatchLines, FamiliesPointingBackwardsMeetTheirDashesReversed) {
    const auto square = Loops({Rect(0, 0, 10, 10)});
    // The sequence differs from its mirror image and repeats every 1.1. Drawn backwards, the 0.5
    // dash ends at the base when read forwards, with the 0.1 gap before it; repeating -0.3, 0.2,
    // -0.1, 0.5 forwards from the base gives the same places.
    const std::vector<double> dashes = {0.5, -0.1, 0.2, -0.3};
    const std::vector<double> reversed(dashes.rbegin(), dashes.rend());
    const auto run = [&](double angle, const std::vector<double>& d) {
        TkwCADHatchPatternData pattern;
        // Vertical families step across X.
        const bool vertical = std::fabs(std::cos(angle * std::numbers::pi / 180)) < 1e-3;
        // The offset has to cross the lines, or no rows would be made. The cosine needs a
        // tolerance because a rounded pi does not give exactly zero at 90 degrees.
        Family(pattern, angle, {1, 2, 0}, vertical ? TFPoint{1.5, 0, 0} : TFPoint{0, 1.5, 0}, d);
        return Generate(pattern, square).segments;
    };
    // From 180 degrees on, up to but not including 360; the axes take their own branches.
    for (auto [ahead, back] : {std::pair{20.0, 200.0},
                               {0.0, 180.0},
                               {90.0, 270.0},
                               {20.0, -160.0},
                               {0.0, -180.0},
                               {179.0, 359.0}}) {
        SCOPED_TRACE(::testing::Message() << ahead << " / " << back);
        const Segments forward = run(ahead, reversed), backward = run(back, dashes);
        ASSERT_EQ(forward.size(), backward.size());
        ASSERT_GT(forward.size(), 20u);
        for (size_t i = 0; i < forward.size(); ++i) {
            EXPECT_NEAR(forward[i].first.X, backward[i].first.X, 1e-9) << i;
            EXPECT_NEAR(forward[i].first.Y, backward[i].first.Y, 1e-9) << i;
            EXPECT_NEAR(forward[i].second.X, backward[i].second.X, 1e-9) << i;
            EXPECT_NEAR(forward[i].second.Y, backward[i].second.Y, 1e-9) << i;
        }
        // The pattern is not the same both ways round.
        const Segments same = run(ahead, dashes);
        ASSERT_GT(same.size(), 3u);
        // With the list not reversed, the fourth segment must start elsewhere; otherwise the
        // comparison above would pass even if the dash order were ignored.
        EXPECT_TRUE(same[3].first.X != forward[3].first.X || same[3].first.Y != forward[3].first.Y);
    }
}

TEST(HatchLines, SegmentsLieInsideTheBoundariesOnly) {
    // A disc with a square hole, under families of several directions, dashed and solid.
    const auto loops = Loops({Circle({0, 0}, 10), Rect(-3, -2, 4, 3)});
    for (double angle : {0.0, 17.0, 90.0, 133.0, 250.0}) {
        for (bool dashed : {false, true}) {
            TkwCADHatchPatternData pattern;
            Family(pattern, angle, {0.3, 0.1, 0}, RotateFPointDeg({0.2, 0.7, 0}, angle),
                   dashed ? std::vector<double>{0.6, -0.2, 0, -0.2} : std::vector<double>{});
            const Segments segments = Generate(pattern, loops).segments;
            ASSERT_GT(segments.size(), 10u) << angle;
            for (const auto& [a, b] : segments) {
                const TF2DPoint m{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
                const bool inHole = m.X > -3 && m.X < 4 && m.Y > -2 && m.Y < 3;
                EXPECT_LT(std::hypot(m.X, m.Y), 10) << angle;
                EXPECT_FALSE(inHole && std::hypot(b.X - a.X, b.Y - a.Y) > 0) << angle;
            }
        }
    }
}

// A clock that moves on by a step at every look.
TkwHatchClock SteppingClock(std::chrono::milliseconds step) {
    // The time is held by shared pointer so that copies of the clock advance together. It depends
    // on how often the clock is looked at, not on the machine's speed, which makes the time limit
    // repeatable.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

TEST(HatchLines, LimitsEndGeneration) {
    const auto square = Loops({Rect(0, 0, 10, 10)});
    struct Case {
        const char* what;
        TFPoint offset;
        std::vector<double> dashes;
        TkwHatchLimits limits;
        bool time;
    } cases[] = {
        {"memory: lines too close", {0, 1e-5, 0}, {}, {}, false},
        {"memory: a small limit", {0, 0.01, 0}, {}, {std::chrono::hours(1), 20000, {}}, false},
        {"memory: less than one line", {0, 1, 0}, {}, {std::chrono::hours(1), 100, {}}, false},
        {"time: many lines",
         {0, 0.01, 0},
         {},
         {std::chrono::seconds(5), 33554432, SteppingClock(std::chrono::seconds(1))},
         true},
        {"time: a huge dash count",
         {0, 5, 0},
         std::vector<double>(50000, -1e-4),
         {std::chrono::seconds(5), 33554432, SteppingClock(std::chrono::seconds(1))},
         true},
    };
    for (Case& c : cases) {
        // One short dash followed by 49999 gaps gives a pattern 5 long. Rows 5 apart make at most
        // three, so a limit of five one-second looks is reached only if the clock is read more
        // often than once a row.
        if (!c.dashes.empty()) c.dashes[0] = 1e-4;
        TkwCADHatchPatternData pattern;
        Family(pattern, 0, {0, 0, 0}, c.offset, c.dashes);
        TFPointList lines;
        try {
            pattern.GenerateHatchLines(lines, square, hsSolid, BoxOf(square), c.limits);
            ADD_FAILURE() << c.what << ": no limit hit";
        } catch (const EkwLimitTimeUsesException& e) {
            EXPECT_TRUE(c.time) << c.what;
            EXPECT_STREQ(e.what(), "Hatch Time Limit");
        } catch (const EkwLimitMemoryUsesException& e) {
            EXPECT_FALSE(c.time) << c.what;
            EXPECT_STREQ(e.what(), "Hatch Memory Limit");
        }
    }
}

TEST(HatchPattern, AngleAndScaleApplyOnce) {
    TkwCADHatchPatternData pattern;
    TkwHatchPatternData& f = pattern.AddPatternData({1, 0, 0}, 0, -1);
    EXPECT_EQ(f.Offset, (TFPoint{1, -1, 0}));
    f.Lines = {1, -0.5};
    f.IsDash = true;
    // The angle is a target, not a step: asking for 30 twice leaves 30, and 390 is the same
    // direction, so the base point (1, 0) turns once, to X = cos 30 = 0.866.
    pattern.DoAngle(30);
    pattern.DoAngle(30);
    pattern.DoAngle(390);
    const TkwHatchPatternData& r = pattern.Patterns()[0];
    EXPECT_NEAR(r.LineAngle, 30, 1e-12);
    EXPECT_NEAR(r.BaseP.X, std::cos(std::numbers::pi / 6), 1e-12);
    EXPECT_NEAR(pattern.Angle(), 30, 1e-12);
    // Scale works the same way. The second call finds the factor in place, so the dash of 1 ends
    // at 2, not 4.
    pattern.DoScale(2);
    pattern.DoScale(2);
    EXPECT_EQ(pattern.Scale(), 2);
    EXPECT_NEAR(std::hypot(r.BaseP.X, r.BaseP.Y), 2, 1e-12);
    EXPECT_EQ(r.Lines, (TkwDashLengths{2, -1}));

    pattern.Patterns()[0].IsDash = false;
    pattern.ScalePatterns(3);
    EXPECT_EQ(r.Lines, (TkwDashLengths{2, -1}));  // not dashed: the values stay
    pattern.DoAngle(1e10);                        // refused: nothing turns
    EXPECT_NEAR(r.LineAngle, 30, 1e-12);

    TkwCADHatchPatternData copy;
    copy.CopyPatterns(pattern);
    // Copying appends, so two copies of one record make two; assigning replaces the records and
    // takes the scale too.
    copy.CopyPatterns(pattern);
    EXPECT_EQ(copy.Patterns().size(), 2u);
    copy.AssignPatternData(pattern);
    EXPECT_EQ(copy.Patterns().size(), 1u);
    EXPECT_EQ(copy.Scale(), 2);
    copy.ClearPatterns(true);
    EXPECT_TRUE(copy.Patterns().empty());
    EXPECT_EQ(copy.Scale(), 1);
    EXPECT_EQ(copy.Angle(), 0);
}

TEST(HatchPattern, XmlKeepsTheRecords) {
    TkwCADHatchPatternData pattern;
    pattern.SetName("ANSI31");
    pattern.SetAngle(15);
    pattern.SetScale(2.5);
    Family(pattern, 45, {1, 2, 0}, {-0.5, 0.5, 0}, {0.25, -0.125, 0});
    Family(pattern, 0, {0, 0, 0}, {0, 1, 0});
    TkwNode parent;
    TkwNode* node = pattern.ToXML(&parent, {});
    ASSERT_EQ(node->Name(), "Pattrens");
    // A count past the values sizes nothing.
    static_cast<TkwNode*>(node->GetChildNode(0))
        ->GetChildByName("Lines")
        ->GetAttributeByName("Count")
        ->SetValueAsInt(1000000000);

    TkwCADHatchPatternData read;
    EXPECT_EQ(read.FromXML(node, nullptr), 0);
    EXPECT_EQ(read.Name(), "ANSI31");
    // The pattern's angle and scale come back as plain values and are not applied to the records
    // again: the first family still lies at 45, not 60, and its base is still (1, 2).
    EXPECT_EQ(read.Angle(), 15);
    EXPECT_EQ(read.Scale(), 2.5);
    ASSERT_EQ(read.Patterns().size(), 2u);
    const TkwHatchPatternData& a = read.Patterns()[0];
    EXPECT_EQ(a.LineAngle, 45);
    EXPECT_EQ(a.BaseP, (TFPoint{1, 2, 0}));
    EXPECT_EQ(a.Offset, (TFPoint{-0.5, 0.5, 0}));
    EXPECT_EQ(a.Lines, (TkwDashLengths{0.25, -0.125, 0}));
    // Counted from the values read, not from the Count attribute raised to a billion above.
    EXPECT_EQ(a.DashNum, 3);
    EXPECT_TRUE(a.IsDash);
    EXPECT_TRUE(read.Patterns()[1].Lines.empty());
    EXPECT_FALSE(read.Patterns()[1].IsDash);

    TkwNode* help = pattern.ToXML(&parent, {xmCallHelp});
    EXPECT_EQ(help->ChildNodesCount(), 1);
}

}  // namespace
}  // namespace ravlin
