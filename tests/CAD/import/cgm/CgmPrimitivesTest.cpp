// Primitives to entities and the attributes they take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "CAD/base/Boxes.h"
#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/BoundaryCurves.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/Lines.h"
#include "CAD/model/MText.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Vertices.h"
#include "platform/core/Streams.h"
#include "tests/CAD/import/cgm/CgmDrawing.h"
#include "tests/CAD/import/cgm/CgmFiles.h"

namespace ravlin {
namespace {

// Loads short metafiles, mostly clear text, and checks which entities come out, in which order and
// with which attributes. A test usually walks a table of cases: the text goes to Load, Kinds turns
// the result into one string of class names, and casts to the expected classes then read geometry
// and style. SCOPED_TRACE names the failing row. Order matters in the strings, since fills are
// expected ahead of their outlines. StyleNamed reads the converter's tables, so it has to follow
// the load whose styles it looks for.
class CgmPrimitives : public CgmDrawingTest {
protected:
    // Looks in the converter's style table, csStyles. Callers compare the pointer with the one a
    // text holds, so a second style with equal contents would not pass.
    TkwDXFEntity* StyleNamed(std::string_view name) {
        return Conv->FindOrAddTableEntry(name, csStyles, false);
    }
};

// The entity must be a TkwDXFLWPolyline and the index one of its vertices. Neither is checked
// here, so the caller establishes the kind first, usually through Kinds.
TFPoint VertexOf(TkwDXFEntity* e, int32_t i) {
    return dynamic_cast<TkwDXFLWPolyline*>(e)->GetVertex(i)->Point();
}

// Joins the class names with single blanks in list order, so one comparison covers number, type
// and drawing order. An empty list gives "", which is how a case says that nothing is drawn.
std::string Kinds(const std::vector<TkwDXFEntity*>& entities) {
    std::string s;
    for (TkwDXFEntity* e : entities) {
        if (!s.empty()) s += ' ';
        s += e->ClassType().ClassName;
    }
    return s;
}

TEST_F(CgmPrimitives, ElementsGiveTheirEntities) {
    struct Case {
        const char* Text;
        const char* Kinds;
        // May be left empty where the kinds say enough. A check casts entities by position, so it
        // relies on the Kinds string of its own row.
        std::function<void(const std::vector<TkwDXFEntity*>&)> Check;
    };
    // Builds a check for the first entity. The values are captured by copy because the check runs
    // long after this call has returned. Angles are in degrees and run counter-clockwise from
    // start to end, so a half circle through the bottom is 180 to 0.
    const auto arc = [](double cx, double cy, double r, double start, double end) {
        return [=](const std::vector<TkwDXFEntity*>& e) {
            auto* a = dynamic_cast<TkwDXFArc*>(e[0]);
            EXPECT_NEAR(a->Point().X, cx, 1e-9);
            EXPECT_NEAR(a->Point().Y, cy, 1e-9);
            EXPECT_NEAR(a->Radius(), r, 1e-9);
            EXPECT_NEAR(a->StartAngle(), start, 1e-9);
            EXPECT_NEAR(a->EndAngle(), end, 1e-9);
        };
    };
    // The length of RadPt is the longer half axis and Ratio the shorter over the longer, whichever
    // diameter came first: (0,5) and (10,0) give 10 and 0.5. For the skewed pair, a^2 = 75 + 55.9
    // = 130.9 and b^2 = 19.1, so the major half axis is about 11.44 and the ratio 0.382.
    const auto ellipse = [](double major, double ratio, double start, double end) {
        return [=](const std::vector<TkwDXFEntity*>& e) {
            auto* a = dynamic_cast<TkwDXFEllipse*>(e[0]);
            EXPECT_NEAR(std::hypot(a->RadPt().X, a->RadPt().Y), major, 1e-6);
            EXPECT_NEAR(a->Ratio(), ratio, 1e-6);
            EXPECT_NEAR(a->StartAngle(), start, 1e-6);
            EXPECT_NEAR(a->EndAngle(), end, 1e-6);
        };
    };
    // Rows with empty kinds are input that draws nothing: a circle of radius 0, three points on
    // one straight line, a marker type without a shape here and an ellipse whose diameters are
    // both zero.
    const Case cases[] = {
        {"DISJTLINE (0,0)(1,1) (2,2)(3,5);", "TkwDXFLine TkwDXFLine",
         [](const auto& e) { EXPECT_EQ(dynamic_cast<TkwDXFLine*>(e[1])->Point1().Y, 5); }},
        {"RECT (0,0)(4,2);", "TkwDXFLWPolyline",
         [](const auto& e) {
             // The outline does not begin at the first corner given: vertex 0 has x = 4, on the
             // right side. One coordinate is compared per vertex, enough to see the walk pass both
             // x and both y values.
             EXPECT_TRUE(dynamic_cast<TkwDXFLWPolyline*>(e[0])->Closed());
             EXPECT_EQ(VertexOf(e[0], 0).X, 4);
             EXPECT_EQ(VertexOf(e[0], 1).Y, 2);
             EXPECT_EQ(VertexOf(e[0], 2).X, 0);
             EXPECT_EQ(VertexOf(e[0], 3).Y, 0);
         }},
        {"CIRCLE (1,1) 5;", "TkwDXFCircle",
         [](const auto& e) { EXPECT_EQ(dynamic_cast<TkwDXFCircle*>(e[0])->Radius(), 5); }},
        {"CIRCLE (1,1) 0;", "", {}},
        {"ARCCTR (0,0) (1,0) (0,1) 10;", "TkwDXFArc", arc(0, 0, 10, 0, 90)},
        {"ARCCTRCLOSE (0,0) (1,0) (0,1) 10 PIE;", "TkwDXFArc TkwDXFLWPolyline",
         [](const auto& e) {
             // A pie is closed by end, centre, end, hence three vertices, the last at the arc's
             // end (0,10). A chord joins the two ends directly and needs two.
             EXPECT_EQ(dynamic_cast<TkwDXFLWPolyline*>(e[1])->VertexCount(), 3);
             EXPECT_NEAR(VertexOf(e[1], 2).Y, 10, 1e-9);
         }},
        {"ARCCTRCLOSE (0,0) (1,0) (0,1) 10 CHORD;", "TkwDXFArc TkwDXFLWPolyline",
         [](const auto& e) { EXPECT_EQ(dynamic_cast<TkwDXFLWPolyline*>(e[1])->VertexCount(), 2); }},
        {"ARC3PT (10,0) (0,10) (-10,0);", "TkwDXFArc", arc(0, 0, 10, 0, 180)},
        // Through the bottom: start and end change places.
        {"ARC3PT (10,0) (0,-10) (-10,0);", "TkwDXFArc", arc(0, 0, 10, 180, 0)},
        {"ARC3PT (0,0) (1,1) (2,2);", "", {}},
        {"MARKERTYPE 2; MARKER (5,5) (9,9);", "TkwDXFLine TkwDXFLine TkwDXFLine TkwDXFLine",
         [](const auto& e) {
             // Half of the default marker size, 32.767 for integer VDC.
             auto* l = dynamic_cast<TkwDXFLine*>(e[0]);
             // Two markers of two strokes each make the four lines. The first stroke goes from x =
             // 21.3835 to x = -11.3835, around the marker's point at 5.
             EXPECT_NEAR(l->Point().X, 5 + 16.3835, 1e-9);
             EXPECT_NEAR(l->Point1().X, 5 - 16.3835, 1e-9);
         }},
        {"MARKERTYPE 1; MARKER (5,5);", "TkwDXFCircle", {}},
        {"MARKERTYPE 9; MARKER (5,5);", "", {}},
        {"ELLIPSE (0,0) (0,5) (10,0);", "TkwDXFEllipse", ellipse(10, 0.5, 0, 360)},
        {"ELLIPARC (0,0) (10,0) (0,5) (1,0) (0,1);", "TkwDXFEllipse", ellipse(10, 0.5, 0, 90)},
        // Diameters turning clockwise: the arc runs the other way round.
        {"ELLIPARC (0,0) (0,5) (10,0) (1,0) (0,1);", "TkwDXFEllipse", ellipse(10, 0.5, 90, 0)},
        // Skewed diameters (10,0) and (5,5): axes a, b with a^2 + b^2 = 150 and a b = 50.
        {"ELLIPSE (0,0) (10,0) (5,5);", "TkwDXFEllipse",
         ellipse(std::sqrt(75 + std::sqrt(3125.0)),
                 std::sqrt((75 - std::sqrt(3125.0)) / (75 + std::sqrt(3125.0))), 0, 360)},
        {"ELLIPARCCLOSE (0,0) (10,0) (0,5) (1,0) (0,1) PIE;", "TkwDXFEllipse TkwDXFLWPolyline",
         [](const auto& e) {
             EXPECT_EQ(dynamic_cast<TkwDXFLWPolyline*>(e[1])->VertexCount(), 3);
             // The same order as for a circular pie: arc start (10,0), centre, arc end (0,5).
             EXPECT_NEAR(VertexOf(e[1], 0).X, 10, 1e-6);
             EXPECT_NEAR(VertexOf(e[1], 1).X, 0, 1e-9);
             EXPECT_NEAR(VertexOf(e[1], 2).Y, 5, 1e-6);
         }},
        {"ELLIPSE (0,0) (0,0) (0,0);", "", {}},
        {"POLYBEZIER 1 (0,0) (0,10) (10,10) (10,0);", "TkwDXFLWPolyline",
         [](const auto& e) {
             auto* p = dynamic_cast<TkwDXFLWPolyline*>(e[0]);
             // The height of this curve is 30 t (1 - t), which peaks at t = 0.5 with 7.5. The
             // polyline samples the curve, so its highest vertex may fall a little short, hence
             // the tolerance of 0.05.
             double top = 0;
             for (int32_t i = 0; i < p->VertexCount(); ++i) top = std::max(top, VertexOf(p, i).Y);
             EXPECT_NEAR(top, 7.5, 0.05);
             // The end point is compared exactly: the last vertex has to be the control point
             // itself, not a value computed near it.
             EXPECT_EQ(VertexOf(p, p->VertexCount() - 1).X, 10);
             EXPECT_FALSE(p->Closed());
         }},
        // Continuous: the second curve starts where the first ends.
        {"POLYBEZIER 2 (0,0) (0,10) (10,10) (10,0) (10,-10) (20,-10) (20,0);", "TkwDXFLWPolyline",
         [](const auto& e) {
             auto* p = dynamic_cast<TkwDXFLWPolyline*>(e[0]);
             // The second curve is the first one turned downwards, so its lowest point is -7.5.
             // Reaching it and ending at x = 20 shows that both curves went into one polyline.
             double low = 0;
             for (int32_t i = 0; i < p->VertexCount(); ++i) low = std::min(low, VertexOf(p, i).Y);
             EXPECT_NEAR(low, -7.5, 0.05);
             EXPECT_EQ(VertexOf(p, p->VertexCount() - 1).X, 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto entities = Load(c.Text);
        // A non-fatal check, so a wrong row does not stop the rows after it. The next line
        // therefore has to make sure there is an entity before a check reads e[0].
        EXPECT_EQ(Kinds(entities), c.Kinds);
        if (c.Check && !entities.empty()) c.Check(entities);
    }
}

TEST_F(CgmPrimitives, LinesTakeWidthCapsAndJoins) {
    struct Case {
        const char* Text;
        double Weight;
        // The style values the entity returns for its caps and joins. Rows without LINECAP or
        // LINEJOIN expect 0 for both.
        int32_t Cap, Join;
    };
    // Numbers and keywords must lead to the same styles: cap 3 and round give 0x0000, cap 2 and
    // butt 0x0200, join 2 and mitre 0x2000, join 4 and bevel 0x1000. The rows that set no width
    // expect the default of 3.2767.
    const Case cases[] = {
        {"LINEWIDTH 7;", 7, 0, 0},
        // Wider than absolute widths go: the default, 0.0001 x 32767.
        {"LINEWIDTH 600;", 3.2767, 0, 0},
        {"LINECAP 3 1; LINEJOIN 2;", 3.2767, 0x0000, 0x2000},
        {"LINECAP 2 1; LINEJOIN 4;", 3.2767, 0x0200, 0x1000},
        {"LINECAP 4 1; LINEJOIN 3;", 3.2767, 0x0100, 0x0000},
        {"LINECAP butt match; LINEJOIN bevel;", 3.2767, 0x0200, 0x1000},
        {"LINECAP round unspecified; LINEJOIN mitre;", 3.2767, 0x0000, 0x2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The attributes stand before the line because they apply to primitives that follow them.
        const auto e = Load(std::string(c.Text) + " LINE (0,0) (1,1);");
        ASSERT_EQ(e.size(), 1u);
        EXPECT_NEAR(e[0]->LineWeight(), c.Weight, 1e-9);
        EXPECT_EQ(e[0]->GetEndCapStyle(), c.Cap);
        EXPECT_EQ(e[0]->GetJoinStyle(), c.Join);
    }
}

TEST_F(CgmPrimitives, EdgesAndColours) {
    // A hollow polygon without edges shows its fill colour at the default edge width.
    auto e = Load(
        "COLRTABLE 2 255 0 0 0 0 255; EDGEVIS OFF; EDGEWIDTH 9; FILLCOLR 3; "
        "EDGECOLR 2; POLYGON (0,0) (1,0) (1,1);");
    ASSERT_EQ(e.size(), 1u);
    // The table starts at index 2, so index 2 is red and index 3, the fill colour, is blue. The
    // model's colour value keeps red in its lowest byte, which makes blue 0xFF0000 here and red
    // 0x0000FF below.
    EXPECT_EQ(e[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0xFF0000, {}}));
    // EDGEWIDTH 9 must have no effect while edges are off. With EDGEVIS ON the next load expects
    // the 9 and the edge colour.
    EXPECT_NEAR(e[0]->LineWeight(), 3.2767, 1e-9);
    EXPECT_TRUE(e[0]->Visible());
    e = Load("COLRTABLE 2 255 0 0; EDGEVIS ON; EDGEWIDTH 9; EDGECOLR 2; RECT (0,0) (1,1);");
    EXPECT_EQ(e[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));
    EXPECT_NEAR(e[0]->LineWeight(), 9, 1e-9);
    // A table started beyond its end is filled with the foreground colour up to the start.
    e = Load("COLRTABLE 10 0 255 0; LINECOLR 9; LINE (0,0) (1,1); LINECOLR 10; LINE (0,0) (1,1);");
    // Index 9 lies just below the table's start at 10 and so takes the foreground, black. Index 10
    // is the first entry given, green.
    EXPECT_EQ(e[0]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x000000, {}}));
    EXPECT_EQ(e[1]->ColorCAD(), (TkwColorCAD{acRGBColor, 0x00FF00, {}}));
    // Line type 1 is solid: no line type.
    e = Load("LINETYPE 1; LINE (0,0) (1,1);");
    EXPECT_EQ(e[0]->LineType(), nullptr);
}

// The edges of a loop, one letter each: l line, a arc, e ellipse, p polyline.
std::string EdgeLetters(const Tkw2DBoundaryList* loop) {
    // Letters come in the order in which the loop holds its edges; tests that do not depend on
    // that order sort them afterwards.
    std::string s;
    for (int32_t i = 0; i < loop->Count(); ++i) {
        switch (loop->Items(i)->EdgeType()) {
            case etLine:
                s += 'l';
                break;
            case etArc:
                s += 'a';
                break;
            case etEllipse:
                s += 'e';
                break;
            case etPolyline:
                s += 'p';
                break;
            default:
                // An edge of another type still takes a letter, so it makes the comparison fail
                // instead of vanishing from the string.
                s += '?';
                break;
        }
    }
    return s;
}

TEST_F(CgmPrimitives, FilledShapesGiveFillAreas) {
    struct Case {
        const char* Text;
        const char* Kinds;
        // The boundary type expected of the loop: 7 in the rows where one polyline is the whole
        // loop, 1 where separate lines, arcs or an ellipse make it up.
        uint8_t LoopType;
        const char* Edges;
    };
    // The polygon set has a hidden edge, from (10,0) to (10,10). It still bounds the hatch, so the
    // loop has three lines. The pie's loop is its arc and two radii, "all".
    const Case cases[] = {
        // The fill comes first, under the outline it is made of.
        {"INTSTYLE SOLID; POLYGON (0,0) (10,0) (10,10);", "TkwCADCurvePolygon TkwDXFLWPolyline", 7,
         "p"},
        {"INTSTYLE SOLID; RECT (0,0) (10,10);", "TkwCADCurvePolygon TkwDXFLWPolyline", 7, "p"},
        {"INTSTYLE SOLID; CIRCLE (0,0) 5;", "TkwCADCurvePolygon TkwDXFCircle", 1, "a"},
        {"INTSTYLE SOLID; ARCCTRCLOSE (0,0) (1,0) (0,1) 10 PIE;",
         "TkwCADCurvePolygon TkwDXFArc TkwDXFLWPolyline", 1, "all"},
        {"INTSTYLE SOLID; ELLIPSE (0,0) (10,0) (0,5);", "TkwCADCurvePolygon TkwDXFEllipse", 1, "e"},
        {"INTSTYLE HATCH; HATCHINDEX 2; POLYGONSET (0,0) VIS (10,0) INVIS (10,10) CLOSEVIS;",
         "TkwCADHatch TkwDXFLWPolyline TkwDXFLWPolyline TkwDXFLWPolyline", 1, "lll"},
        // Open shapes and hollow interiors fill nothing.
        {"INTSTYLE SOLID; LINE (0,0) (10,0) (10,10);", "TkwDXFLWPolyline", 0, ""},
        {"INTSTYLE HOLLOW; POLYGON (0,0) (10,0) (10,10);", "TkwDXFLWPolyline", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Colour 2 is red for each row, which is the fill colour compared below as 0x0000FF.
        const auto e = Load(std::string("COLRTABLE 2 255 0 0; FILLCOLR 2; ") + c.Text);
        // Fatal, because e[0] is read next. No row expects an empty list, so passing here means
        // there is a first entity.
        ASSERT_EQ(Kinds(e), c.Kinds);
        auto* fill = dynamic_cast<TkwCADCurvePolygon*>(e[0]);
        // The last two rows make just an outline. Their loop type and edges are never read.
        if (!fill) continue;
        EXPECT_EQ(fill->ColorCAD(), (TkwColorCAD{acRGBColor, 0x0000FF, {}}));
        ASSERT_EQ(fill->BoundaryDataCount(), 1);
        Tkw2DBoundaryList* loop = fill->GetBoundaryData(0);
        EXPECT_EQ(loop->BoundaryType(), c.LoopType);
        EXPECT_EQ(EdgeLetters(loop), c.Edges);
        // The fill needs a usable extent of its own straight after loading.
        EXPECT_FALSE(IsBadFRect(fill->Box()));
    }
}

TEST_F(CgmPrimitives, HatchIndexGivesTheHatch) {
    struct Case {
        int32_t Index;
        const char* Name;
        // The number of line families in the hatch pattern: 1 for parallel lines, 2 for a cross.
        size_t Lines;
        double Angle;  // of the first line
        // Whether the hatch belongs on the "clearhatches" layer.
        bool Clear;
    };
    // Style -3 is not defined in this metafile, so it ends up as a clear hatch. The sign is
    // dropped in its name. The same index with a definition is covered by the next test.
    const Case cases[] = {
        {1, "HORIZONTAL", 1, 0, false},
        {2, "VERTICAL", 1, 90, false},
        {6, "HORIZONTAL/VERTICAL SLOPE CROSS", 2, 45, false},
        // No lines of their own: one wide line on the frozen layer of clear hatches.
        {0, "HATCH", 1, 0, true},
        {-3, "Hatch Style 3", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Index);
        const auto e =
            Load("INTSTYLE HATCH; HATCHINDEX " + std::to_string(c.Index) + "; RECT (0,0) (10,5);");
        ASSERT_EQ(Kinds(e), "TkwCADHatch TkwDXFLWPolyline");
        auto* hatch = dynamic_cast<TkwCADHatch*>(e[0]);
        EXPECT_EQ(hatch->HatchName(), c.Name);
        const auto& lines = hatch->HatchPatternData().Patterns();
        // Fatal, since lines[0] is read below and would not exist in an empty pattern.
        ASSERT_EQ(lines.size(), c.Lines);
        EXPECT_NEAR(lines[0].LineAngle, c.Angle, 1e-9);
        auto* layer = dynamic_cast<TkwDXFLayer*>(hatch->Layer());
        ASSERT_NE(layer, nullptr);
        // Comparing two truth values checks both directions: a clear hatch has to be on that layer
        // and an ordinary one must not be.
        EXPECT_EQ(layer->Name() == "clearhatches", c.Clear);
        if (!c.Clear) {
            // The scale is compared for ordinary hatches alone; the clear ones go on to the layer
            // and the line offset.
            EXPECT_NEAR(hatch->PatternScale(), 297, 1e-9);
            continue;
        }
        // The layer is frozen as well as switched off, so both flags have to be set.
        EXPECT_TRUE(layer->Frozen());
        EXPECT_FALSE(layer->Visible());
        // The offset of 20 in x and y is larger than the 10 by 5 rectangle being hatched.
        EXPECT_NEAR(lines[0].Offset.X, 20, 1e-9);
        EXPECT_NEAR(lines[0].Offset.Y, 20, 1e-9);
    }
}

TEST_F(CgmPrimitives, DefinitionsGiveLineTypesAndHatchStyles) {
    // Dash, gap, dash of a quarter of the lengths given.
    auto e = Load("LINEEDGETYPEDEF -2 4 8 4 2; LINETYPE -2; LINE (0,0) (100,0);");
    ASSERT_EQ(e.size(), 1u);
    auto* ltype = dynamic_cast<TkwDXFLineType*>(e[0]->LineType());
    ASSERT_NE(ltype, nullptr);
    // A negative type index appears in the name without its sign, as with hatch styles.
    EXPECT_EQ(ltype->Name(), "CGM Line Type 2");
    ASSERT_NE(ltype->Lines(), nullptr);
    // The lengths 8, 4 and 2 become 2, 1 and 0.5, which add up to 3.5.
    EXPECT_NEAR(ltype->Lines()->PatternLength(), 3.5, 1e-9);
    // A hatch style gives one line along its second direction.
    e = Load(
        "HATCHSTYLEDEF -3 0 1 0 0 1 10 1 5 1; INTSTYLE HATCH; HATCHINDEX -3; "
        "RECT (0,0) (10,5);");
    ASSERT_EQ(Kinds(e), "TkwCADHatch TkwDXFLWPolyline");
    auto* hatch = dynamic_cast<TkwCADHatch*>(e[0]);
    EXPECT_EQ(hatch->HatchName(), "Hatch Style 3");
    ASSERT_EQ(hatch->HatchPatternData().Patterns().size(), 1u);
    // The definition's second direction is (0,1), which points straight up, hence 90 degrees.
    EXPECT_NEAR(hatch->HatchPatternData().Patterns()[0].LineAngle, 90, 1e-9);
    // Now that style -3 is defined, the hatch must not fall back to the clear layer as it does in
    // the test before.
    EXPECT_NE(hatch->Layer()->Name(), "clearhatches");
}

TEST_F(CgmPrimitives, HugeCountsEndAtOnce) {
    // A colour index at the top of 32 bits and a hatch style claiming 2^31 - 1 gap widths.
    cgmtest::Writer w;
    // Integers and colour indexes are set to 32 bits first, so the raw bytes after them read as
    // four-byte numbers. The colour table then starts at 0xFFFFFFFF with one colour, and the hatch
    // style announces 0x7FFFFFFF gap widths but brings one, 5. Filling the table up to its start,
    // or reserving room for the gaps, on the word of these numbers would not end in useful time.
    w.BeginMetafile()
        .Element(1, 4, cgmtest::Params{}.I16(32))
        .Element(1, 8, cgmtest::Params{}.I16(32))
        .Element(5, 34, cgmtest::Params{}.Raw({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}))
        .Element(2, 18,
                 cgmtest::Params{}
                     .I16(-3)
                     .I16(0)
                     .Point(1, 0)
                     .Point(0, 1)
                     .I16(10)
                     .Raw({0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 5})
                     .I16(1))
        .Element(5, 22, cgmtest::Params{}.I16(3))
        .Element(5, 24, cgmtest::Params{}.I16(-3))
        .Element(4, 11, cgmtest::Params{}.Point(0, 0).Point(10, 5))
        .EndMetafile();
    const auto e = LoadBytes(w.bytes);
    // The rectangle after the two elements must still be hatched and outlined, which shows that
    // reading carried on in step.
    ASSERT_EQ(Kinds(e), "TkwCADHatch TkwDXFLWPolyline");
    EXPECT_EQ(dynamic_cast<TkwCADHatch*>(e[0])->HatchPatternData().Patterns().size(), 1u);
}

TEST_F(CgmPrimitives, FiguresMakeOneAreaOfTheirPrimitives) {
    struct Case {
        const char* Text;
        const char* Kinds;
        // The loop's edge letters in alphabetical order, so one arc and two lines read "all"
        // wherever the chain begins.
        const char* Edges;  // sorted
    };
    // In the first row the letters are the line, the arc and the closing line from (20,5) back to
    // (0,0). The second adds the connecting edge from (10,0) to the arc's start at (15,0), which
    // is also drawn as an entity, while the closing line is not.
    const Case cases[] = {
        // The region closes from the arc's end back to the start along an undrawn line.
        {"LINE (0,0) (10,0); ARCCTR (20,0) (1,0) (0,1) 5;",
         "TkwCADCurvePolygon TkwDXFLWPolyline TkwDXFArc", "all"},
        // A connecting edge is drawn from the line's end to the arc's start.
        {"LINE (0,0) (10,0); CONNEDGE; ARCCTR (20,0) (-1,0) (0,1) 5;",
         "TkwCADCurvePolygon TkwDXFLWPolyline TkwDXFLine TkwDXFArc", "alll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto e = Load(std::string("INTSTYLE SOLID; BEGFIGURE; ") + c.Text + " ENDFIGURE;");
        // The drawn primitives stay as entities beside the fill, which comes first although the
        // figure is complete only at ENDFIGURE.
        ASSERT_EQ(Kinds(e), c.Kinds);
        auto* fill = dynamic_cast<TkwCADCurvePolygon*>(e[0]);
        ASSERT_EQ(fill->BoundaryDataCount(), 1);
        // Loading puts the edges in chain order.
        std::string edges = EdgeLetters(fill->GetBoundaryData(0));
        std::sort(edges.begin(), edges.end());
        EXPECT_EQ(edges, c.Edges);
    }
    // A closed shape takes a loop of its own.
    const auto e = Load(
        "INTSTYLE SOLID; BEGFIGURE; POLYGON (0,0) (10,0) (10,10); NEWREGION; "
        "RECT (20,0) (30,10); ENDFIGURE;");
    ASSERT_EQ(Kinds(e), "TkwCADCurvePolygon TkwDXFLWPolyline TkwDXFLWPolyline");
    // Inside a figure a polygon or rectangle gives single line edges, three and four here, where a
    // polygon on its own gives one polyline edge.
    auto* fill = dynamic_cast<TkwCADCurvePolygon*>(e[0]);
    std::string loops;
    // Loops without edges are passed over, so the test does not fix how many of them the fill may
    // hold.
    for (int32_t i = 0; i < fill->BoundaryDataCount(); ++i)
        if (fill->GetBoundaryData(i)->Count() > 0)
            loops += "[" + EdgeLetters(fill->GetBoundaryData(i)) + "]";
    EXPECT_EQ(loops, "[lll][llll]");
}

TEST_F(CgmPrimitives, PolygonSetsKeepTheirHiddenEdges) {
    struct Case {
        // One flag for each corner, about the edge that leaves it. CLOSEVIS leads back to the
        // first corner and shows that edge.
        const char* Flags[3];
        // The corners of each expected polyline. With visible edges throughout there is one
        // polyline, with its first corner repeated at the end. A hidden edge splits the outline,
        // giving (0,0)-(10,0), (10,0)-(10,10) and (10,10)-(0,0) as pieces of their own.
        std::vector<std::vector<std::pair<double, double>>> Pieces;
        // The visibility of the piece at the same position in Pieces, so both lists need equal
        // length.
        std::vector<bool> Shown;
    };
    const Case cases[] = {
        {{"VIS", "VIS", "CLOSEVIS"}, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}, {true}},
        {{"VIS", "INVIS", "CLOSEVIS"},
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}},
         {true, false, true}},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("EDGEVIS ON; POLYGONSET (0,0) ") + c.Flags[0] +
                                 " (10,0) " + c.Flags[1] + " (10,10) " + c.Flags[2] + ";";
        SCOPED_TRACE(text);
        const auto e = Load(text);
        // Fatal, because the loop below uses the entity's position as an index into Pieces and
        // Shown.
        ASSERT_EQ(e.size(), c.Pieces.size());
        for (size_t i = 0; i < e.size(); ++i) {
            auto* p = dynamic_cast<TkwDXFLWPolyline*>(e[i]);
            ASSERT_EQ(p->VertexCount(), static_cast<int32_t>(c.Pieces[i].size()));
            for (size_t k = 0; k < c.Pieces[i].size(); ++k) {
                EXPECT_EQ(VertexOf(p, static_cast<int32_t>(k)).X, c.Pieces[i][k].first);
                EXPECT_EQ(VertexOf(p, static_cast<int32_t>(k)).Y, c.Pieces[i][k].second);
            }
            // A hidden edge is kept as an invisible entity and not dropped; the middle piece of
            // the second case is the one expected to be false.
            EXPECT_EQ(p->Visibility(), c.Shown[i]) << i;
        }
    }
}

TEST_F(CgmPrimitives, TextsTakeHeightAlignmentPathAndOrientation) {
    struct Case {
        const char* Text;
        const char* String;
        double Height, Rotation;
        int32_t HAlign, VAlign;
        bool UpsideDown;
        // The expected Point1 of the text, after a restricted text's box has moved it.
        double X, Y;
    };
    // Path LEFT turns the string round, while UP and DOWN turn the text by 90 and 270 degrees.
    // CHARORI gives the up and then the base direction: -1 0 0 1 has its base along (0,1), so 90
    // degrees, and 0 -1 1 0 keeps a base along (1,0) with up pointing down, so the text is upside
    // down. With a box of 100 by 20, alignment 0.25 and 0.5 moves the point by -25 and 10.
    const Case cases[] = {
        {"CHARHEIGHT 12; TEXT (10,20) FINAL 'ab';", "ab", 12, 0, 0, 0, false, 10, 20},
        // No height: a hundredth of the extent's longer side.
        {"CHARHEIGHT 0; TEXT (10,20) FINAL 'ab';", "ab", 327.67, 0, 0, 0, false, 10, 20},
        {"CHAREXPAN 0.5; TEXTALIGN CTR TOP 0 0; TEXT (0,0) FINAL 'ab';", "ab", 32.767, 0, 1, 3,
         false, 0, 0},
        {"TEXTALIGN RIGHT HALF 0 0; TEXT (0,0) FINAL 'ab';", "ab", 32.767, 0, 2, 2, false, 0, 0},
        {"TEXTALIGN CONTHORIZ BOTTOM 0 0; TEXT (0,0) FINAL 'ab';", "ab", 32.767, 0, 2, 1, false, 0,
         0},
        {"TEXTPATH LEFT; TEXT (0,0) FINAL 'abc';", "cba", 32.767, 0, 0, 0, false, 0, 0},
        {"TEXTPATH UP; TEXT (0,0) FINAL 'abc';", "abc", 32.767, 90, 0, 0, false, 0, 0},
        {"TEXTPATH DOWN; TEXT (0,0) FINAL 'abc';", "abc", 32.767, 270, 0, 0, false, 0, 0},
        {"CHARORI -1 0 0 1; TEXT (0,0) FINAL 'ab';", "ab", 32.767, 90, 0, 0, false, 0, 0},
        {"CHARORI 0 -1 1 0; TEXT (0,0) FINAL 'ab';", "ab", 32.767, 0, 0, 0, true, 0, 0},
        {"CHARORI 0 1 -1 0; TEXT (0,0) FINAL 'ab';", "ab", 32.767, 180, 0, 0, true, 0, 0},
        // A restricted text's box moves the point by the alignment: centre and top.
        {"TEXTALIGN CTR TOP 0 0; RESTRTEXT 100 20 (0,0) FINAL 'ab';", "ab", 32.767, 0, 1, 3, false,
         -50, 20},
        {"TEXTPATH LEFT; RESTRTEXT 100 20 (0,0) FINAL 'ab';", "ba", 32.767, 0, 0, 0, false, -100,
         0},
        {"TEXTALIGN CONTHORIZ CONTVERT 0.25 0.5; RESTRTEXT 100 20 (0,0) FINAL 'ab';", "ab", 32.767,
         0, 2, 0, false, -25, 10},
        {"TEXTPATH DOWN; RESTRTEXT 100 20 (0,0) FINAL 'ab';", "ab", 32.767, 270, 0, 0, false, -50,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto e = Load(c.Text);
        // Each row makes a single text and nothing else, restricted texts included: their box is
        // not drawn.
        ASSERT_EQ(Kinds(e), "TkwDXFText");
        auto* t = dynamic_cast<TkwDXFText*>(e[0]);
        EXPECT_EQ(t->Text(), c.String);
        EXPECT_NEAR(t->Height(), c.Height, 1e-4);
        EXPECT_NEAR(t->Rotation(), c.Rotation, 1e-4);
        EXPECT_EQ(t->HAlign(), c.HAlign);
        EXPECT_EQ(t->VAlign(), c.VAlign);
        EXPECT_EQ(t->UpsideDown(), c.UpsideDown);
        EXPECT_NEAR(t->Point1().X, c.X, 1e-9);
        EXPECT_NEAR(t->Point1().Y, c.Y, 1e-9);
    }
    // The width factor is not a column of the table, so the expansion of 0.5 is checked by a load
    // of its own.
    const auto e = Load("CHAREXPAN 0.5; TEXT (0,0) FINAL 'ab';");
    EXPECT_NEAR(dynamic_cast<TkwDXFText*>(e[0])->Scale(), 0.5, 1e-6);
}

TEST_F(CgmPrimitives, FontListGivesTextStyles) {
    // Font indexes count from 1: index 2 is 'Futura BT (W1)'. Index 9 lies past the four names.
    // The styles are looked up after this load.
    const auto e = Load(
        "FONTLIST 'Futura BT Medium (W1)', 'Futura BT (W1)', 'Helvetica PS Bold Italic', "
        "'a/b:c'; TEXTFONTINDEX 2; TEXT (0,0) FINAL 'x'; TEXTFONTINDEX 9; TEXT (0,0) FINAL 'y';");
    struct Case {
        // The style keeps the listed name, apart from '/' and ':' which become blanks, while the
        // font name is adapted further: " PS" drops out and " BT" may move. Bold and italic are
        // read from the words in the name.
        const char* Style;
        const char* Font;
        bool Bold, Italic;
    };
    const Case cases[] = {
        // " BT" moves before the parenthesis; right before it, it stays.
        {"Futura BT Medium (W1)", "Futura Medium BT (W1)", false, false},
        {"Futura BT (W1)", "Futura BT (W1)", false, false},
        {"Helvetica PS Bold Italic", "Helvetica Bold Italic", true, true},
        {"a b c", "a b c", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        auto* style = dynamic_cast<TkwDXFStyle*>(StyleNamed(c.Style));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->FontName(), c.Font);
        EXPECT_EQ(style->FontStyle().Contains(fmBold), c.Bold);
        EXPECT_EQ(style->FontStyle().Contains(fmItalic), c.Italic);
        // Some font has to be chosen for each style; which one is left open.
        EXPECT_FALSE(style->PrimaryFont().empty());
    }
    ASSERT_EQ(e.size(), 2u);
    // Pointers are compared: the text has to refer to the entry in the style table.
    EXPECT_EQ(dynamic_cast<TkwDXFText*>(e[0])->Style(), StyleNamed("Futura BT (W1)"));
    // An index past the list takes its last font.
    EXPECT_EQ(dynamic_cast<TkwDXFText*>(e[1])->Style(), StyleNamed("a b c"));
}

TEST_F(CgmPrimitives, TextPiecesBecomeOneMultilineText) {
    // Counts how often a piece of text occurs. The search goes on one character after each find,
    // so overlapping finds count too. The searched text must not be empty.
    const auto count = [](const std::string& s, std::string_view what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    // Clear text, real coordinates: the heights are written with a point.
    auto e = Load(
        "VDCTYPE REAL; FONTLIST 'Times'; TEXTFONTINDEX 1; CHARHEIGHT 2.5; "
        "TEXT (1,2) NOTFINAL 'one'; CHARHEIGHT 4; APNDTEXT 0 'two'; APNDTEXT 1 'three'; "
        "LINE (0,0) (1,1);");
    // The text is expected before the line, although its pieces arrive one at a time.
    ASSERT_EQ(Kinds(e), "TkwDXFMText TkwDXFLWPolyline");
    auto* m = dynamic_cast<TkwDXFMText*>(e[0]);
    // Each piece repeats font, height and colour. The height changes between the first and second
    // piece, so "one" has 2.5 and the other two have 4.
    EXPECT_EQ(m->Text(), "\\fTimes;\\h2.5;\\c0;one\\fTimes;\\h4;\\c0;two\\fTimes;\\h4;\\c0;three");
    EXPECT_NEAR(m->Point().Y, 2, 1e-9);
    // The flag as a keyword: the final piece draws the text before the line.
    e = Load(
        "TEXT (1,2) NOTFINAL 'one'; APNDTEXT NOTFINAL 'two'; APNDTEXT FINAL 'three'; "
        "LINE (0,0) (1,1);");
    ASSERT_EQ(Kinds(e), "TkwDXFMText TkwDXFLWPolyline");
    // The last piece must be in the text, so the final flag ends the text after adding its string
    // and not before.
    EXPECT_TRUE(dynamic_cast<TkwDXFMText*>(e[0])->Text().ends_with("three"));
    // Binary: the same pieces; a text left waiting at the end is drawn too.
    cgmtest::Writer w;
    // The flag after the text's point is 0 for more to come and 1 for the last piece. The text
    // "four" has flag 0 and no piece after it, so only the end of the metafile can complete it.
    w.BeginMetafile()
        .Element(1, 13, cgmtest::Params{}.Str("Times"))
        .Element(5, 10, cgmtest::Params{}.I16(1))
        .Element(5, 15, cgmtest::Params{}.I16(25))
        .Element(4, 4, cgmtest::Params{}.Point(1, 2).I16(0).Str("one"))
        .Element(4, 6, cgmtest::Params{}.I16(0).Str("two"))
        .Element(4, 6, cgmtest::Params{}.I16(1).Str("three"))
        .Element(4, 4, cgmtest::Params{}.Point(1, 2).I16(0).Str("four"))
        .EndMetafile();
    e = LoadBytes(w.bytes);
    // A waiting text of one piece becomes a plain text, not a multiline one.
    ASSERT_EQ(Kinds(e), "TkwDXFMText TkwDXFText");
    m = dynamic_cast<TkwDXFMText*>(e[0]);
    // An integer height is written without a point, 25, and again once for each of the three
    // pieces.
    EXPECT_EQ(count(m->Text(), "\\h25;"), 3u);
    EXPECT_TRUE(m->Text().ends_with("three"));
    EXPECT_EQ(dynamic_cast<TkwDXFText*>(e[1])->Text(), "four");
}

}  // namespace
}  // namespace ravlin
