// HATCH and MPOLYGON records built bit by bit in every entity layout: boundary paths of every
// edge kind, pattern lines, gradient data, the solid hatch that becomes a curve polygon, and
// counts that do not fit their object.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/Hatches.h"
#include "DwgEntityFiles.h"
#include "HatchEdgeChecks.h"

using namespace ravlin;
using namespace dwgtest;

namespace {

// HatchSpec turns a HatchRecord into bit writers for one entity, THatchFileRead wraps that entity
// in a file of a chosen version and reads it back, and the tests compare the resulting object with
// what the record held. The fields are packed with no lengths between them, so one field read in
// the wrong width or version shifts everything behind it; that is why the tests often check a
// value that stands late in the record. The path and pattern writers are supplied by each test and
// must fit the record's flags, which nothing here checks for them. The last test goes through the
// converter and looks at the model space instead of a single object.
constexpr int32_t kHatchType = 78;
constexpr int32_t kMPolygonType = 87;

// A 16-bit count and then one byte per character, with no terminator. It serves the versions
// before acR2007; later ones take their names from the strings writer of HatchSpec.
void WriteHatchText8(TkwDWGBits& b, std::string_view s) {
    b.WriteBS(int32_t(s.size()));
    for (char ch : s) b.WriteRC(ch);
}

using BitsWriter = std::function<void(TkwDWGBits&, TkwDWGVersion)>;

// The fields of a HATCH or MPOLYGON as written; each only where its version and kind have it.
struct HatchRecord {
    // Besides adding and dropping fields in HatchSpec, this asks for another path layout, which
    // Paths has to write itself: an MPOLYGON path has no flags, no edge lists and no source object
    // count.
    bool MPolygon = false;
    bool Gradient = false;
    // Each colour is written behind its position as a double, so {5, 2, 6} gives 0, 5, 1, 2, 2, 6
    // after a count of 3.
    std::vector<int32_t> GradientColors;  // index colours
    // Written from acR2004 on even when Gradient is false, so a test can show that the reader then
    // drops it.
    std::string GradientName;
    double GradientAngle = 0;  // radians
    double GradientShift = 0;
    double Elevation = 0;
    std::string Name = "ANSI31";
    bool Solid = false;
    // It gets the version because a spline edge has more fields from acR2010 on.
    BitsWriter Paths;  // the path count and the paths
    // Called whenever Solid is false, so such a record must set it: calling an empty std::function
    // throws.
    std::function<void(TkwDWGBits&)> Pattern;
    // Must be true when a path in Paths has kBoundaryDerived, and false otherwise; the record does
    // not work it out from the paths.
    bool Derived = false;  // a pixel size follows the pattern
    // This and Offset are written for an MPOLYGON only; a HATCH ignores them.
    int32_t FillColor = 0;
    TF2DPoint Offset;
    // The count of points at the end of the record, each written as (1, 1).
    int32_t Seeds = 0;
    uint16_t ColorFlags = 256;
};

EntitySpec HatchSpec(uint64_t handle, const HatchRecord& h) {
    EntityCommon common;
    common.ColorFlags = h.ColorFlags;
    // The record is captured by value, here and in the strings writer, so the spec stays valid
    // after the caller's record is changed or gone.
    const BitsWriter fields = [h](TkwDWGBits& b, TkwDWGVersion v) {
        if (h.MPolygon) b.WriteBL(0);  // version
        // The whole gradient block is present from acR2004 on, even for a hatch without a
        // gradient, where only its first value is 0.
        if (v >= acR2004) {
            b.WriteBL(h.Gradient ? 1 : 0);
            b.WriteBL(0);
            b.WriteBD(h.GradientAngle);
            b.WriteBD(h.GradientShift);
            b.WriteBL(0);
            b.WriteBD(0);
            b.WriteBL(int32_t(h.GradientColors.size()));
            for (size_t i = 0; i < h.GradientColors.size(); ++i) {
                b.WriteBD(double(i));
                b.WriteBS(h.GradientColors[i]);
            }
            // From acR2007 on neither name stands among the fields. Writing one here as well would
            // shift the elevation and all that follows.
            if (v < acR2007) WriteHatchText8(b, h.GradientName);
        }
        b.WriteBD(h.Elevation);
        b.Write3BD(TFPoint{0, 0, 1});
        if (v < acR2007) WriteHatchText8(b, h.Name);
        b.WriteBit(h.Solid);
        if (!h.MPolygon) b.WriteBit(false);  // associative
        h.Paths(b, v);
        b.WriteBS(0);                   // hatch style
        if (!h.MPolygon) b.WriteBS(1);  // pattern type
        // A solid record goes from the pattern type straight to the pixel size or the seeds, with
        // not even a line count between.
        if (!h.Solid) h.Pattern(b);
        // No test reads 0.75 back; it is there to be stepped over before the seed count.
        if (h.Derived) b.WriteBD(0.75);
        if (h.MPolygon) {
            b.WriteBS(h.FillColor);
            b.Write2RD(h.Offset);
        }
        b.WriteBL(h.Seeds);
        for (int32_t i = 0; i < h.Seeds; ++i) b.Write2RD(TF2DPoint{1, 1});
    };
    // The names come in the order in which the fields would hold them, the gradient's first.
    // Widening char by char is right for ASCII, which is all these names use.
    const BitsWriter strings = [h](TkwDWGBits& b, TkwDWGVersion) {
        WriteWide(b, std::u16string(h.GradientName.begin(), h.GradientName.end()));
        WriteWide(b, std::u16string(h.Name.begin(), h.Name.end()));
    };
    return EntitySpec{h.MPolygon ? kMPolygonType : kHatchType,
                      handle,
                      common,
                      fields,
                      LayerOnlyHandles,
                      {},
                      strings};
}

// A file of the version holding the one hatch record (handle 0x100), read.
struct THatchFileRead {
    // The reading is done in the constructor, so a test only looks at the stored error and the
    // object. The tests keep this struct alive as long as they use a pointer got from Reader.
    THatchFileRead(const HatchRecord& h, TkwDWGVersion version)
        : File(EntityFile(version, {HatchSpec(0x100, h)})), Reader(nullptr, File) {
        Reader.ReadAs(version);
    }
    // Must stay declared before Reader: members are initialized in the order of declaration, and
    // Reader is built from File.
    Bytes File;
    EntityReader Reader;
};

// A polyline path of the square (0, 0)-(4, 4); with bulges each vertex has 0.25.
BitsWriter SquarePolylinePath(int32_t flags, bool bulges, bool closedFirst = false) {
    return [=](TkwDWGBits& b, TkwDWGVersion) {
        b.WriteBL(1);
        // The flags must include kBoundaryPolyline, since two bits and a vertex list follow.
        // Without it the same bits would be read as a count of edges.
        b.WriteBL(flags);
        b.WriteBit(closedFirst ? true : bulges);
        b.WriteBit(closedFirst ? bulges : true);
        b.WriteBL(4);
        for (TF2DPoint p : {TF2DPoint{0, 0}, {4, 0}, {4, 4}, {0, 4}}) {
            b.Write2RD(p);
            // A bulge follows its own vertex rather than standing in a list of its own, and is
            // absent altogether when the bulge bit is 0.
            if (bulges) b.WriteBD(0.25);
        }
        // The count closes the path even when it is 0; the next path or the hatch style begins
        // right behind it.
        b.WriteBL(0);  // source objects
    };
}

// For solid records, whose pattern is not called, and for records whose object is dropped while
// its paths are read.
void NoPattern(TkwDWGBits&) {}

// Angle 15 degrees, scale 2; a continuous line and a line of two dashes.
void TwoPatternLines(TkwDWGBits& b) {
    b.WriteBD(std::numbers::pi / 12);
    b.WriteBD(2);
    b.WriteBit(false);
    // The number of lines. Each line is then its angle, base point, offset, dash count and dashes.
    b.WriteBS(2);
    b.WriteBD(0);
    b.Write2BD(TF2DPoint{0, 0});
    b.Write2BD(TF2DPoint{0, 1});
    // A dash count of 0 makes the line continuous; the next line's angle follows at once.
    b.WriteBS(0);
    b.WriteBD(std::numbers::pi / 2);
    b.Write2BD(TF2DPoint{1, 2});
    b.Write2BD(TF2DPoint{-1, 0});
    b.WriteBS(2);
    // A positive length is a dash and a negative one a gap, so the sign has to survive the
    // reading.
    b.WriteBD(0.5);
    b.WriteBD(-0.25);
}

// Null when the path is missing, holds more or less than one item, or holds an edge of another
// kind, so callers assert on the result before using it. The polyline still belongs to the
// polygon.
const Tkw2DPolyline* OnlyPolyline(const TkwCADCurvePolygon& polygon, int32_t path) {
    const Tkw2DBoundaryList* list = polygon.GetBoundaryData(path);
    if (!list || list->Count() != 1) return nullptr;
    return dynamic_cast<const Tkw2DPolyline*>(list->Items(0));
}

// Lines of as many dashes as each case gives, around the few a line keeps without a block of
// its own: every dash stays, in its order, and the next line starts where the last one ends.
TEST(DwgHatches, PatternLinesKeepEveryDashWhateverTheirCount) {
    for (int32_t count : {0, 1, 4, 5, 11}) {
        SCOPED_TRACE(count);
        std::vector<double> dashes;
        // No two values are alike, so a lost or swapped dash shows: a count of 4 gives 0.5, -0.25,
        // 2.5, -0.75.
        for (int32_t i = 0; i < count; ++i) dashes.push_back(i % 2 ? -0.25 * i : 0.5 + i);
        HatchRecord h;
        h.Paths = SquarePolylinePath(kBoundaryExternal | kBoundaryPolyline, false);
        h.Pattern = [&](TkwDWGBits& b) {
            b.WriteBD(0);
            b.WriteBD(1);
            b.WriteBit(false);
            b.WriteBS(2);
            for (int32_t line = 0; line < 2; ++line) {
                b.WriteBD(0);
                b.Write2BD(TF2DPoint{double(line), 0});
                b.Write2BD(TF2DPoint{0, 1});
                b.WriteBS(int16_t(count));
                // The second line's dashes are shifted by 1, for a count of 4 to 1.5, 0.75, 3.5,
                // 0.25, so dashes taken from the wrong line are noticed.
                for (double d : dashes) b.WriteBD(d + line);
            }
        };
        THatchFileRead read(h, acR2000);
        EntityReader& reader = read.Reader;
        EXPECT_EQ(reader.StoredError(), "");
        auto* hatch = reader.Object<TkwCADHatch>(0x100);
        ASSERT_NE(hatch, nullptr);
        const auto& lines = hatch->HatchPatternData().Patterns();
        ASSERT_EQ(lines.size(), 2u);
        for (size_t line = 0; line < 2; ++line) {
            EXPECT_EQ(lines[line].DashNum, count);
            EXPECT_EQ(lines[line].IsDash, count != 0);
            std::vector<double> expected = dashes;
            for (double& d : expected) d += double(line);
            // Exact comparison is sound here, as all the lengths are multiples of 0.25, which a
            // double holds without rounding.
            EXPECT_EQ(std::vector<double>(lines[line].Lines.begin(), lines[line].Lines.end()),
                      expected)
                << line;
            // The base point stands before the dashes, so a wrong dash count on the first line
            // would spoil it on the second.
            EXPECT_EQ(lines[line].BaseP.X, double(line));
        }
    }
}

TEST(DwgHatches, SolidHatchBecomesCurvePolygonWithItsPathColourAndName) {
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        HatchRecord h;
        h.Name = "SOLID";
        h.Solid = true;
        // An index colour unlike the record's default, so that the check below proves it came from
        // the common data.
        h.ColorFlags = 3;
        h.Elevation = 2.5;
        h.Paths = SquarePolylinePath(kBoundaryExternal | kBoundaryPolyline, false);
        h.Pattern = NoPattern;
        h.Seeds = 1;
        THatchFileRead read(h, v);
        EntityReader& reader = read.Reader;
        EXPECT_EQ(reader.StoredError(), "");
        auto* polygon = reader.Object<TkwCADCurvePolygon>(0x100);
        ASSERT_NE(polygon, nullptr);
        // A hatch also passes as a curve polygon, as OnlyPolyline shows by taking either, so the
        // lookup alone would not prove that the solid hatch changed its class.
        EXPECT_EQ(dynamic_cast<TkwCADHatch*>(polygon), nullptr);
        EXPECT_EQ(polygon->Handle(), 0x100u);
        EXPECT_EQ(polygon->ColorCAD(), (TkwColorCAD{acIndexColor, 3, {}}));
        EXPECT_EQ(polygon->HatchName(), "SOLID");
        EXPECT_EQ(polygon->Elevation().Z, 2.5);
        ASSERT_EQ(polygon->BoundaryDataCount(), 1);
        // The path's flags are kept as written: external, 1, together with polyline, 2.
        EXPECT_EQ(polygon->GetBoundaryData(0)->BoundaryType(), 3);
        const Tkw2DPolyline* poly = OnlyPolyline(*polygon, 0);
        ASSERT_NE(poly, nullptr);
        EXPECT_TRUE(poly->Closed());
        ASSERT_EQ(poly->VertexCount(), 4);
        EXPECT_EQ(poly->GetVertex(2), (TF2DPoint{4, 4}));
        EXPECT_EQ(poly->BulgeCount(), 0) << "bulge bit 0: vertices only";
    }
}

// A closed chain of a line, an unknown edge type, an arc, an elliptic arc and a spline, then a
// derived polyline path with bulges, then a pattern.
TEST(DwgHatches, EdgesOfEveryKindAndPatternLines) {
    const double pi = std::numbers::pi;
    const BitsWriter paths = [pi](TkwDWGBits& b, TkwDWGVersion v) {
        b.WriteBL(2);
        // Without the polyline flag the path is a list of edges, each led by a byte for its type.
        b.WriteBL(kBoundaryExternal);
        // The count includes the edge of unknown type, so five are written and four are kept.
        b.WriteBL(5);
        b.WriteRC(uint8_t(1));
        b.Write2RD(TF2DPoint{0, 0});
        b.Write2RD(TF2DPoint{4, 0});
        b.WriteRC(uint8_t(5));  // no fields: the next byte is the next edge's type
        b.WriteRC(uint8_t(2));
        // Centre (4, 2) and radius 2 from -90 to 90 degrees: the arc runs from (4, 0), where the
        // line ends, to (4, 4).
        b.Write2RD(TF2DPoint{4, 2});
        b.WriteBD(2);
        b.WriteBD(-pi / 2);
        b.WriteBD(pi / 2);
        b.WriteBit(true);
        b.WriteRC(uint8_t(3));
        // The centre is (2, 4) and the next point is the major axis as a vector from it. With
        // parameters 0 to pi the edge runs from (4, 4) to (0, 4), where the spline begins.
        b.Write2RD(TF2DPoint{2, 4});
        b.Write2RD(TF2DPoint{2, 0});
        b.WriteBD(0.5);
        b.WriteBD(0);
        b.WriteBD(pi);
        b.WriteBit(true);
        b.WriteRC(uint8_t(4));
        b.WriteBL(3);
        b.WriteBit(true);   // rational
        b.WriteBit(false);  // periodic
        // Knots equal controls plus degree plus one: 4 + 3 + 1 = 8. Both counts come before either
        // list.
        b.WriteBL(8);
        b.WriteBL(4);
        for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) b.WriteBD(k);
        for (TF2DPoint p : {TF2DPoint{0, 4}, {-1, 3}, {-1, 1}, {0, 0}}) {
            b.Write2RD(p);
            // The weight follows its control point, and is there only because the rational bit is
            // set.
            b.WriteBD(1);
        }
        // From acR2010 on a count of fit points follows, then the points and the two end tangents.
        // Read in the wrong version, they would be taken for the source object count and the next
        // path.
        if (v >= acR2010) {
            b.WriteBL(2);
            b.Write2RD(TF2DPoint{0, 4});
            b.Write2RD(TF2DPoint{0, 0});
            b.Write2RD(TF2DPoint{-1, 0});
            b.Write2RD(TF2DPoint{1, 0});
        }
        b.WriteBL(0);
        b.WriteBL(kBoundaryPolyline | kBoundaryDerived);
        b.WriteBit(true);   // bulges
        b.WriteBit(false);  // closed
        b.WriteBL(3);
        for (TF2DPoint p : {TF2DPoint{1, 1}, {2, 1}, {2, 2}}) {
            b.Write2RD(p);
            b.WriteBD(-0.5);
        }
        b.WriteBL(1);  // one source object, its handle not read
    };
    for (TkwDWGVersion v : EntityVersions()) {
        SCOPED_TRACE(int(v));
        HatchRecord h;
        h.Paths = paths;
        h.Pattern = TwoPatternLines;
        // Needed because the second path is derived. Without the pixel size the reader would take
        // the seed count's bits for it.
        h.Derived = true;
        h.Seeds = 2;
        THatchFileRead read(h, v);
        EntityReader& reader = read.Reader;
        EXPECT_EQ(reader.StoredError(), "");
        auto* hatch = reader.Object<TkwCADHatch>(0x100);
        ASSERT_NE(hatch, nullptr);
        EXPECT_EQ(hatch->HatchName(), "ANSI31");
        ASSERT_EQ(hatch->BoundaryDataCount(), 2);
        const Tkw2DBoundaryList* chain = hatch->GetBoundaryData(0);
        ASSERT_EQ(chain->Count(), 4);
        EXPECT_EQ(chain->Items(0)->EdgeType(), etLine);
        EXPECT_EQ(chain->Items(0)->EndPoint(), (TF2DPoint{4, 0}));
        auto* arc = dynamic_cast<Tkw2DArc*>(chain->Items(1));
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->EdgeType(), etArc);
        EXPECT_EQ(arc->Radius(), 2);
        // The record holds radians and the edge gives degrees, as do the ellipse's ends and the
        // pattern angles below.
        EXPECT_NEAR(arc->StartParam(), -90, 1e-9);
        EXPECT_NEAR(arc->EndParam(), 90, 1e-9);
        EXPECT_TRUE(arc->CounterClockWise());
        auto* ellipse = dynamic_cast<Tkw2DEllipse*>(chain->Items(2));
        ASSERT_NE(ellipse, nullptr);
        EXPECT_EQ(ellipse->MajorPoint(), (TF2DPoint{2, 0}));
        EXPECT_EQ(ellipse->Radius(), 0.5);
        EXPECT_FALSE(ellipse->IsAngleInParam());
        EXPECT_NEAR(ellipse->EndParam(), 180, 1e-9);
        auto* spline = dynamic_cast<Tkw2DSpline*>(chain->Items(3));
        ASSERT_NE(spline, nullptr);
        EXPECT_EQ(spline->Degree(), 3);
        EXPECT_TRUE(spline->Rational());
        EXPECT_FALSE(spline->Periodic());
        EXPECT_EQ(spline->KnotCount(), 8);
        ASSERT_EQ(spline->ControlCount(), 4);
        EXPECT_EQ(spline->GetControl(1), (TF2DPoint{-1, 3}));
        // Weights are looked at only after this check, since the spline may have none.
        ASSERT_NE(spline->Weights(), nullptr);
        EXPECT_EQ(spline->Weights()->Count(), 4);
        // Polyline, 2, together with derived, 4.
        EXPECT_EQ(hatch->GetBoundaryData(1)->BoundaryType(), 6);
        const Tkw2DPolyline* poly = OnlyPolyline(*hatch, 1);
        ASSERT_NE(poly, nullptr);
        EXPECT_FALSE(poly->Closed());
        ASSERT_EQ(poly->BulgeCount(), 3);
        EXPECT_EQ(poly->GetBulge(2), -0.5);
        EXPECT_NEAR(hatch->PatternAngle(), 15, 1e-9);
        EXPECT_EQ(hatch->PatternScale(), 2);
        const auto& lines = hatch->HatchPatternData().Patterns();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FALSE(lines[0].IsDash);
        EXPECT_EQ(lines[0].DashNum, 0);
        EXPECT_TRUE(lines[0].Lines.empty());
        // The record's pattern points are flat; they come back with Z 0.
        EXPECT_EQ(lines[0].Offset, (TFPoint{0, 1, 0}));
        EXPECT_NEAR(lines[1].LineAngle, 90, 1e-9);
        EXPECT_EQ(lines[1].BaseP, (TFPoint{1, 2, 0}));
        EXPECT_TRUE(lines[1].IsDash);
        EXPECT_EQ(lines[1].Lines, (TkwDashLengths{0.5, -0.25}));
    }
}

// An elliptic edge keeps the parameters of the ellipse at its ends, where the DXF groups of the
// same edge hold the angles from the major axis: the edge a DXF file gives with 45 and 180
// degrees on an ellipse of ratio 0.5 has its start at the parameter whose tangent is twice
// tan 45, and both formats give the same points. A clockwise edge gives 360 minus its
// parameters, swapped.
TEST(DwgHatches, EllipseEdgeEndsAreParametersOfTheEllipse) {
    const double pi = std::numbers::pi;
    // With x = y the equation becomes 5x^2 / 4 = 1, so x = 2 / sqrt(5), about 0.894.
    const double at45 = 2 / std::sqrt(5.0);  // x = y on x^2 / 4 + y^2 = 1
    // The ellipse is (2 cos t, sin t), so x = y needs tan t = 2: t is about 63.4 degrees, though
    // the point is seen at 45.
    const double param45 = std::atan(2.0);
    // The first and last points follow the direction of travel. The clockwise case is written with
    // 180 and about 296.6 degrees; 360 minus these gives 180 and 63.4, so it starts at (-2, 0) and
    // ends at the 45 degree point.
    struct Case {
        double start, end;  // radians
        bool ccw;
        TF2DPoint first, last;
    } const cases[] = {
        {param45, pi, true, {at45, at45}, {-2, 0}},
        {pi, 2 * pi - param45, false, {-2, 0}, {at45, at45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ccw);
        HatchRecord h;
        h.Paths = [c](TkwDWGBits& b, TkwDWGVersion) {
            b.WriteBL(1);
            b.WriteBL(kBoundaryExternal);
            b.WriteBL(1);
            b.WriteRC(uint8_t(3));
            b.Write2RD(TF2DPoint{0, 0});
            b.Write2RD(TF2DPoint{2, 0});
            b.WriteBD(0.5);
            b.WriteBD(c.start);
            b.WriteBD(c.end);
            b.WriteBit(c.ccw);
            b.WriteBL(0);
        };
        h.Pattern = TwoPatternLines;
        THatchFileRead read(h, acR2000);
        EntityReader& reader = read.Reader;
        EXPECT_EQ(reader.StoredError(), "");
        auto* hatch = reader.Object<TkwCADHatch>(0x100);
        ASSERT_NE(hatch, nullptr);
        ASSERT_EQ(hatch->BoundaryDataCount(), 1);
        auto* ellipse = dynamic_cast<Tkw2DEllipse*>(hatch->GetBoundaryData(0)->Items(0));
        ASSERT_NE(ellipse, nullptr);
        hatchtest::ExpectFlattenedEnds(*ellipse, c.first, c.last);
    }
}

TEST(DwgHatches, GradientDataFromR2004) {
    // The colour a hatch has before anything is read into it. With a gradient this is expected of
    // the entity, and not the 3 of the common data.
    const TkwColorCAD created = MakeEntity<TkwCADHatch>()->ColorCAD();
    struct Case {
        const char* name;
        bool gradient;
        std::vector<int32_t> colors;
        std::string gradientName;
        TkwColorCAD color;  // of the entity
    } const cases[] = {
        {"gradient flag 0 keeps the colour of the common data and no name",
         false,
         {},
         "LINEAR",
         {acIndexColor, 3, {}}},
        {"three colours: two kept, the third read and dropped",
         true,
         {5, 2, 6},
         "CYLINDER",
         created},
    };
    // In acR2004 the gradient's name stands among the fields; in the two later versions it comes
    // from the strings.
    for (TkwDWGVersion v : {acR2004, acR2007, acR2013}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(v)));
            HatchRecord h;
            h.Name = "SOLID";
            h.Solid = true;
            h.ColorFlags = 3;
            h.Gradient = c.gradient;
            h.GradientColors = c.colors;
            h.GradientName = c.gradientName;
            // Set in both cases: the angle is expected as 45 degrees even when the gradient flag
            // is 0.
            h.GradientAngle = std::numbers::pi / 4;
            h.Paths = SquarePolylinePath(kBoundaryExternal | kBoundaryPolyline, true);
            h.Pattern = NoPattern;
            THatchFileRead read(h, v);
            EntityReader& reader = read.Reader;
            EXPECT_EQ(reader.StoredError(), "");
            auto* polygon = reader.Object<TkwCADCurvePolygon>(0x100);
            ASSERT_NE(polygon, nullptr);
            EXPECT_EQ(polygon->GradientName(), c.gradient ? c.gradientName : "");
            EXPECT_EQ(polygon->ColorCAD(), c.color);
            EXPECT_NEAR(polygon->GradientAngle(), 45, 1e-9);
            // The shift is left at 0 in both cases, and that is what has to come back as centred.
            EXPECT_TRUE(polygon->GradientUseCenter());
            if (c.gradient) {
                EXPECT_EQ(polygon->GetGradientColorCAD(0), (TkwColorCAD{acIndexColor, 5, {}}));
                EXPECT_EQ(polygon->GetGradientColorCAD(1), (TkwColorCAD{acIndexColor, 2, {}}));
            }
            const Tkw2DPolyline* poly = OnlyPolyline(*polygon, 0);
            ASSERT_NE(poly, nullptr);
            EXPECT_EQ(poly->BulgeCount(), 4) << "the fields behind the gradient are in place";
        }
    }
}

TEST(DwgHatches, MPolygonReadsFillColourOffsetAndPatternByItsSolidBit) {
    for (bool solid : {true, false}) {
        for (TkwDWGVersion v : {acR2000, acR2004, acR2010}) {
            SCOPED_TRACE(std::string(solid ? "solid " : "pattern ") + std::to_string(int(v)));
            HatchRecord h;
            h.MPolygon = true;
            h.Solid = solid;
            h.Paths = [](TkwDWGBits& b, TkwDWGVersion) {
                // The path count is followed directly by the first path's bits, as there are no
                // flags to read.
                b.WriteBL(1);
                // The order is the reverse of a HATCH path, where the bulge bit comes first. The
                // two bits differ here, so mixing them up would give a closed polyline without
                // bulges.
                b.WriteBit(false);  // closed first
                b.WriteBit(true);   // bulges
                b.WriteBL(3);
                for (TF2DPoint p : {TF2DPoint{0, 0}, {4, 0}, {4, 4}}) {
                    b.Write2RD(p);
                    b.WriteBD(0.125);
                }
            };
            // Set for both kinds, but written only when the solid bit is 0; the pattern count
            // below depends on this.
            h.Pattern = TwoPatternLines;
            h.FillColor = 4;
            h.Offset = {10, 20};
            h.Seeds = 3;
            THatchFileRead read(h, v);
            EntityReader& reader = read.Reader;
            EXPECT_EQ(reader.StoredError(), "");
            auto* mpolygon = reader.Object<TkwCADMPolygon>(0x100);
            ASSERT_NE(mpolygon, nullptr);
            EXPECT_EQ(mpolygon->SolidFill(), solid);
            // Fill colour and offset stand behind the pattern, so they also show that the pattern
            // was read to its end, or rightly not looked for.
            EXPECT_EQ(mpolygon->FillColor(), (TkwColorCAD{acIndexColor, 4, {}}));
            EXPECT_EQ(mpolygon->Offset(), (TFPoint{10, 20, 0}));
            EXPECT_EQ(mpolygon->HatchPatternData().Patterns().size(), solid ? 0u : 2u);
            ASSERT_EQ(mpolygon->BoundaryDataCount(), 1);
            // The record has no path flags, so the reader supplies this value: external, polyline
            // and derived, 1 + 2 + 4.
            EXPECT_EQ(mpolygon->GetBoundaryData(0)->BoundaryType(), 7);
            const Tkw2DPolyline* poly = OnlyPolyline(*mpolygon, 0);
            ASSERT_NE(poly, nullptr);
            EXPECT_FALSE(poly->Closed());
            EXPECT_EQ(poly->BulgeCount(), 3);
        }
    }
}

// Counts the object cannot hold drop the object before anything is allocated for them.
TEST(DwgHatches, CountsBeyondTheObjectDropIt) {
    // Each writer is correct up to its one huge count. 1 << 30 is still positive in 32 bits, so a
    // test for negative counts would not stop it.
    struct Case {
        const char* name;
        BitsWriter paths;
    } const cases[] = {
        {"paths", [](TkwDWGBits& b, TkwDWGVersion) { b.WriteBL(1 << 30); }},
        {"edges",
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.WriteBL(1);
             b.WriteBL(1);
             b.WriteBL(1 << 30);
         }},
        {"vertices",
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.WriteBL(1);
             // Flags of 2 lead to the polyline branch, so the huge count is met as a number of
             // vertices.
             b.WriteBL(2);
             b.WriteBit(false);
             b.WriteBit(true);
             b.WriteBL(1 << 30);
         }},
        {"knots",
         [](TkwDWGBits& b, TkwDWGVersion) {
             b.WriteBL(1);
             b.WriteBL(1);
             b.WriteBL(1);
             b.WriteRC(uint8_t(4));
             b.WriteBL(3);
             b.WriteBit(false);
             b.WriteBit(false);
             // As doubles, this many knots would take 8 GiB.
             b.WriteBL(1 << 30);
             b.WriteBL(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HatchRecord h;
        h.Paths = c.paths;
        h.Pattern = NoPattern;
        THatchFileRead read(h, acR2000);
        EntityReader& reader = read.Reader;
        // The failure is kept as a stored error and not thrown, so building THatchFileRead needs
        // no guard.
        EXPECT_NE(reader.StoredError(), "");
        // Asked for as a plain entity, so that an object of another class under this handle would
        // not go unnoticed.
        EXPECT_EQ(reader.Object<TkwDXFEntity>(0x100), nullptr);
    }
}

// Loaded whole, a drawing's hatch, solid hatch and MPolygon stand in its model space.
TEST(DwgHatches, AFileOfHatchesLoadsWhole) {
    HatchRecord pattern;
    pattern.Paths = SquarePolylinePath(kBoundaryExternal | kBoundaryPolyline, true);
    pattern.Pattern = TwoPatternLines;
    // The copy keeps the pattern writer, but the solid bit set below means that it is not called.
    HatchRecord solid = pattern;
    solid.Name = "SOLID";
    solid.Solid = true;
    HatchRecord mpolygon = pattern;
    mpolygon.MPolygon = true;
    mpolygon.Paths = [](TkwDWGBits& b, TkwDWGVersion) {
        b.WriteBL(1);
        // Closed and without bulges, the opposite of the earlier MPOLYGON path, so each vertex is
        // followed directly by the next.
        b.WriteBit(true);
        b.WriteBit(false);
        b.WriteBL(3);
        for (TF2DPoint p : {TF2DPoint{0, 0}, {4, 0}, {4, 4}}) b.Write2RD(p);
    };
    const Bytes file = EntityFile(
        acR2000, {HatchSpec(0x100, pattern), HatchSpec(0x101, solid), HatchSpec(0x102, mpolygon)});
    auto conv = MakeConverter<TkwDWGConverter>();
    TdwgLoadResult result;
    // The result is assigned inside the macro because the warning is checked after it.
    ASSERT_NO_THROW(result = LoadDwg(*conv, file));
    EXPECT_EQ(result.Warning, "");
    const TkwDXFEntity* model = conv->ModelSpaceBlock();
    ASSERT_NE(model, nullptr);
    std::vector<std::string> kinds;
    for (int32_t i = 0; i < model->Count(); ++i) kinds.push_back(model->GetEntity(i)->EntName());
    // The order is that of the file, and the solid hatch appears under the name of the class it
    // became.
    EXPECT_EQ(kinds, (std::vector<std::string>{"HATCH", "CURVEPOLYGON", "MPOLYGON"}));
}

}  // namespace
