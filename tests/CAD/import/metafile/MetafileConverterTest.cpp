// Enhanced metafiles written record by record, converted into a drawing, and the entities made
// compared with what the records draw.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Solids.h"
#include "CAD/model/SpatialFilters.h"
#include "CAD/model/Table.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "platform/graphics/base/Dib.h"
#include "platform/graphics/base/EmfWriter.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

using platform::EmfWriter;

// Colours are in the metafile's order, 0x00BBGGRR with red in the low byte. In the drawing they
// are expected as palette indexes: red 1, green 3, blue 5.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;
// The set top bit marks a stock object, which EMR_SELECTOBJECT takes without a create record
// before it.
constexpr uint32_t kNullPen = 0x80000008, kNullBrush = 0x80000005, kLightGrayBrush = 0x80000001;

// Writes two records, the creation and the selection, which the progress test counts on. The index
// is the object's slot in the metafile's table, so objects that must live side by side, such as a
// pen and a brush, need different ones.
void Pen(EmfWriter& w, uint32_t index, uint32_t color, int32_t width = 1, uint32_t style = 0) {
    w.CreatePen({index, style, {width, 0}, color});
    w.Value(platform::EMR_SELECTOBJECT, index);
}

// Two records like Pen, sharing the same slots with it. The hatch value has a meaning for
// BS_HATCHED and is left 0 for solid brushes.
void Brush(EmfWriter& w, uint32_t index, uint32_t color, uint32_t style = platform::BS_SOLID,
           uint32_t hatch = 0) {
    w.CreateBrush({index, {style, color, hatch}});
    w.Value(platform::EMR_SELECTOBJECT, index);
}

// The record's own bounds stay empty, so the expected shapes can come from the points alone.
void Polygon(EmfWriter& w, std::vector<platform::TPoint> points) {
    w.Poly(platform::EMR_POLYGON, {{}, std::move(points)});
}

// Holds one drawing per test. Tests with a case table call SetUp and TearDown themselves around
// each case, on top of the calls the framework makes, so both must stand being run twice in a row:
// SetUp replaces whatever drawing is there, and TearDown may find none.
class MetafileConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Freed first because a repeated SetUp finds the classes of the previous call still
        // registered.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
    }
    void TearDown() override {
        conv.reset();
        FreeEntityClassRegistry();
    }

    // Converts at one drawing unit per metafile unit, y upwards.
    std::vector<TkwDXFEntity*> Convert(
        EmfWriter& w, platform::TRect bounds = {0, 0, 1000, 1000},
        const std::function<void(TkwConvertMetafileToCad&)>& options = {}) {
        // With bounds of 1000 and a scale of 1, a page point (10, 20) is expected at (10, -20).
        // The frame is in hundredths of a millimetre, so 2540 means 25.4 mm.
        platform::EmfHeader header;
        header.Bounds = bounds;
        header.Frame = {0, 0, 2540, 2540};
        const std::vector<uint8_t> file = w.Finish(header);
        TkwConvertMetafileToCad converter(conv.get(), TFRect{});
        converter.SetScale(1);
        // Runs after SetScale and before the conversion, so a test's options can override the
        // scale.
        if (options) options(converter);
        // An ASSERT cannot stand in a function that returns a value, so a failed conversion is
        // reported here and the test goes on with whatever entities were made.
        EXPECT_TRUE(converter.Convert(file)) << converter.Error();
        return Entities();
    }
    // The entities of the model space in the order they were made. The pointers are the drawing's
    // own and are dead after TearDown or another SetUp.
    std::vector<TkwDXFEntity*> Entities() const {
        std::vector<TkwDXFEntity*> result;
        TkwDXFEntity* model = conv->ModelSpaceBlock();
        for (int32_t i = 0; i < model->Count(); ++i) result.push_back(model->GetEntity(i));
        return result;
    }
    // Reduces a result to its kinds, so one comparison checks the number of entities, their types
    // and their order.
    static std::vector<TkwCADEntities> Kinds(const std::vector<TkwDXFEntity*>& entities) {
        std::vector<TkwCADEntities> kinds;
        for (const TkwDXFEntity* e : entities) kinds.push_back(e->EntType());
        return kinds;
    }

    // Null between TearDown and the next SetUp.
    TkwConverterRef<> conv;
};

TEST_F(MetafileConverterTest, PolygonsGiveTheirFillAndAnOutlineOnlyWhereThePenShows) {
    struct Case {
        const char* name;
        uint32_t pen;  // 0: the null pen
        std::vector<TkwCADEntities> expected;
    } cases[] = {
        {"null pen: the fill alone", 0, {ceCurvePolygon}},
        {"pen of the fill's colour: the fill alone", kRed, {ceCurvePolygon}},
        {"pen of another colour: fill and outline", kBlue, {ceCurvePolygon, ceLWPolyline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        // A pen value of 0 chooses the stock null pen, so black, which is also 0 as a colour,
        // cannot be used as a pen in this table.
        if (c.pen)
            Pen(w, 1, c.pen);
        else
            w.Value(platform::EMR_SELECTOBJECT, kNullPen);
        Brush(w, 2, kRed);
        Polygon(w, {{10, 10}, {110, 10}, {110, 60}});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        EXPECT_EQ(Kinds(made), c.expected);
        ASSERT_FALSE(made.empty());
        // The fill comes before its outline, so the first entity is the fill in all three cases.
        // Its colour is the brush's even when the pen is blue.
        EXPECT_EQ(made[0]->ColorCAD().Color, 1u) << "red is palette index 1";
        TearDown();
    }
}

// The fill of the first polygon is made as the second begins; the second keeps its points.
TEST_F(MetafileConverterTest, PolygonsInARowEachGiveTheirFill) {
    // Three triangles with one brush and no pen in between. The left edges 200 and 400 show that a
    // fill made late still has the points of its own polygon and not those of the one that
    // triggered it; the last fill has no following polygon and must be made all the same.
    EmfWriter w;
    w.Value(platform::EMR_SELECTOBJECT, kNullPen);
    Brush(w, 1, kRed);
    Polygon(w, {{10, 10}, {110, 10}, {110, 60}});
    Polygon(w, {{200, 10}, {300, 10}, {300, 60}});
    Polygon(w, {{400, 10}, {500, 10}, {500, 60}});
    const std::vector<TkwDXFEntity*> made = Convert(w);
    ASSERT_EQ(Kinds(made),
              (std::vector<TkwCADEntities>{ceCurvePolygon, ceCurvePolygon, ceCurvePolygon}));
    EXPECT_NEAR(made[1]->Box().Left, 200, 1e-6);
    EXPECT_NEAR(made[2]->Box().Left, 400, 1e-6);
}

TEST_F(MetafileConverterTest, AnOuterAndAnInnerRingBecomeOneFillWithAHole) {
    // The counts 4 and 4 split the eight points into a square from 0 to 100 and one from 40 to 60
    // inside it. Two separate fills would cover the hole, so one entity with two boundaries is
    // required.
    EmfWriter w;
    w.Value(platform::EMR_SELECTOBJECT, kNullPen);
    Brush(w, 1, kGreen);
    w.PolyPoly(platform::EMR_POLYPOLYGON,
               {{},
                {4, 4},
                {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {40, 40}, {60, 40}, {60, 60}, {40, 60}}});
    const std::vector<TkwDXFEntity*> made = Convert(w);
    ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceCurvePolygon});
    EXPECT_EQ(dynamic_cast<TkwCADCurvePolygon*>(made[0])->BoundaryDataCount(), 2);
}

TEST_F(MetafileConverterTest, BackgroundModeDecidesWhatFillsShow) {
    {
        SCOPED_TRACE("a brush of the background colour under TRANSPARENT: the outline alone");
        EmfWriter w;
        // The pen is blue and both the brush and the background are red, so the rectangle has an
        // outline that shows and a fill that does not.
        Pen(w, 1, kBlue);
        w.Value(platform::EMR_SETBKCOLOR, kRed);
        w.Value(platform::EMR_SETBKMODE, platform::TRANSPARENT);
        Brush(w, 2, kRed);
        w.Rect(platform::EMR_RECTANGLE, {10, 10, 50, 50});
        EXPECT_EQ(Kinds(Convert(w)), std::vector<TkwCADEntities>{ceLWPolyline});
    }
    // The second half needs an empty drawing: with the outline of the first half still in the
    // model space, the count of two would not hold.
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("after SETBKMODE fills take the background colour until a brush is chosen");
        EmfWriter w;
        w.Value(platform::EMR_SELECTOBJECT, kNullPen);
        Brush(w, 1, kRed);
        w.Value(platform::EMR_SETBKCOLOR, kBlue);
        // The order of the records is the point here. The red brush is selected before SETBKMODE,
        // so the first rectangle comes out in the blue background colour; the green brush is
        // selected after it and takes over for the second. The null pen keeps outlines out of the
        // count.
        w.Value(platform::EMR_SETBKMODE, platform::OPAQUE);
        w.Rect(platform::EMR_RECTANGLE, {10, 10, 50, 50});
        Brush(w, 2, kGreen);
        w.Rect(platform::EMR_RECTANGLE, {60, 10, 90, 50});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0]->ColorCAD().Color, 5u) << "blue, the background";
        EXPECT_EQ(made[1]->ColorCAD().Color, 3u) << "green, the new brush";
    }
}

TEST_F(MetafileConverterTest, StockObjectsChooseTheirColoursAndTheLightGrayBrushChangesNothing) {
    // The red brush is still in force after the light gray one is selected, so the rectangle's
    // fill is expected with index 1 and not in a gray.
    EmfWriter w;
    w.Value(platform::EMR_SELECTOBJECT, kNullPen);
    Brush(w, 1, kRed);
    w.Value(platform::EMR_SELECTOBJECT, kLightGrayBrush);
    w.Rect(platform::EMR_RECTANGLE, {10, 10, 50, 50});
    // The null pen draws no outline: a lone line is not made.
    w.Point(platform::EMR_MOVETOEX, {0, 0});
    w.Point(platform::EMR_LINETO, {100, 100});
    const std::vector<TkwDXFEntity*> made = Convert(w);
    ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceCurvePolygon});
    EXPECT_EQ(made[0]->ColorCAD().Color, 1u);
}

TEST_F(MetafileConverterTest, PathsCloseTheirFiguresAndFillWithTheBrushHatch) {
    {
        SCOPED_TRACE("two open lines closed by CLOSEFIGURE get a third");
        EmfWriter w;
        Pen(w, 1, kBlue);
        w.Empty(platform::EMR_BEGINPATH);
        // The figure runs (0, 0), (100, 0), (100, 100). CLOSEFIGURE has to add the side from the
        // last point back to the first, which in the drawing goes from (100, -100) to (0, 0).
        w.Point(platform::EMR_MOVETOEX, {0, 0});
        w.Point(platform::EMR_LINETO, {100, 0});
        w.Point(platform::EMR_LINETO, {100, 100});
        w.Empty(platform::EMR_CLOSEFIGURE);
        w.Empty(platform::EMR_ENDPATH);
        w.Rect(platform::EMR_STROKEPATH, {});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(Kinds(made), (std::vector<TkwCADEntities>{ceLine, ceLine, ceLine}));
        const auto* closing = dynamic_cast<TkwDXFLine*>(made[2]);
        EXPECT_DOUBLE_EQ(closing->Point().X, 100);
        EXPECT_DOUBLE_EQ(closing->Point().Y, -100);
        EXPECT_DOUBLE_EQ(closing->Point1().X, 0);
        EXPECT_DOUBLE_EQ(closing->Point1().Y, 0);
    }
    // A fresh drawing, so the three lines above are not counted with the path below.
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("a lone polyline is marked closed, and a cross-hatched brush hatches it");
        EmfWriter w;
        Pen(w, 1, kBlue);
        Brush(w, 2, kRed, platform::BS_HATCHED, platform::HS_DIAGCROSS);
        w.Empty(platform::EMR_BEGINPATH);
        // One polyline record makes one entity, so closing the figure sets its Closed flag where
        // the separate lines above needed a further line. The hatch is expected before the
        // outline, as with plain polygons.
        w.Poly(platform::EMR_POLYLINE, {{}, {{0, 0}, {100, 0}, {100, 100}}});
        w.Empty(platform::EMR_CLOSEFIGURE);
        w.Empty(platform::EMR_ENDPATH);
        w.Rect(platform::EMR_STROKEANDFILLPATH, {});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(Kinds(made), (std::vector<TkwCADEntities>{ceHatch, ceLWPolyline}));
        EXPECT_EQ(dynamic_cast<TkwCADHatch*>(made[0])->FillStyle(), fsDiagCross);
        EXPECT_TRUE(dynamic_cast<TkwDXFPolyline*>(made[1])->Closed());
    }
}

// Widths 0 and 1 both give -2, so the thinnest pens share one weight, while 61 gives 1.
TEST_F(MetafileConverterTest, PenWidthsBecomeLineWeights) {
    struct Case {
        int32_t width;
        double weight;
    } cases[] = {{1, -2.0}, {61, 1.0}, {0, -2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SetUp();
        EmfWriter w;
        Pen(w, 1, kBlue, c.width);
        // No MOVETOEX comes first, so the line starts at the initial current position, (0, 0).
        w.Point(platform::EMR_LINETO, {100, 0});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_DOUBLE_EQ(made[0]->LineWeight(), c.weight);
        TearDown();
    }
}

// Where a pixel at logical (10, 20) lands after the mapping records before it.
TEST_F(MetafileConverterTest, MappingAppliesTheWorldTransformThenWindowAndViewport) {
    // Each setup writes mapping records between the pen and the pixel. The expected values are
    // drawing coordinates, so a y that runs down the page is negative here.
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> setup;
        double x, y;
    } cases[] = {
        {"identity: y turns upwards", [](EmfWriter&) {}, 10, -20},
        {"outside the bounds: the nearest edge",
         [](EmfWriter& w) {
             // The six numbers are the matrix and then the shift, here 5000 across. The pixel
             // would land at x = 5010, beyond the bounds' right edge, and is pulled back to 1000;
             // y is inside and stays.
             w.SetWorldTransform({1, 0, 0, 1, 5000, 0});
         },
         1000, -20},
        {"window extent under MM_LOMETRIC changes nothing",
         [](EmfWriter& w) {
             w.Value(platform::EMR_SETMAPMODE, platform::MM_LOMETRIC);
             // If this extent were applied, y would change by a factor of ten. MM_LOMETRIC has a
             // fixed scale and y upwards, so the expected y is +20 and not -20.
             w.Point(platform::EMR_SETWINDOWEXTEX, {1, 10});
         },
         10, 20},
        {"anisotropic 10:1",
         [](EmfWriter& w) {
             w.Value(platform::EMR_SETMAPMODE, platform::MM_ANISOTROPIC);
             // Viewport over window is 1 / 10, so (10, 20) becomes (1, 2) on the page.
             w.Point(platform::EMR_SETWINDOWEXTEX, {10, 10});
             w.Point(platform::EMR_SETVIEWPORTEXTEX, {1, 1});
         },
         1, -2},
        {"a zero extent resets both",
         [](EmfWriter& w) {
             w.Value(platform::EMR_SETMAPMODE, platform::MM_ANISOTROPIC);
             w.Point(platform::EMR_SETWINDOWEXTEX, {10, 10});
             // One zero side is enough to drop both extents. The window extent of 10 set just
             // before no longer divides either, and the result is that of the identity case.
             w.Point(platform::EMR_SETVIEWPORTEXTEX, {0, 1});
         },
         10, -20},
        {"world transform first, then the window origin and the extents",
         [](EmfWriter& w) {
             // The numbers tell the order of the steps apart: (10 + 10 - 5) * 2 = 30, while
             // shifting after the extents would give (10 - 5) * 2 + 10 = 20. In y it is 20 * 2 =
             // 40, turned upwards.
             w.SetWorldTransform({1, 0, 0, 1, 10, 0});
             w.Value(platform::EMR_SETMAPMODE, platform::MM_ANISOTROPIC);
             w.Point(platform::EMR_SETWINDOWORGEX, {5, 0});
             w.Point(platform::EMR_SETWINDOWEXTEX, {1, 1});
             w.Point(platform::EMR_SETVIEWPORTEXTEX, {2, 2});
         },
         30, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        Pen(w, 1, kBlue);
        c.setup(w);
        // A pixel becomes a single point entity, so its position shows the mapping with nothing
        // else mixed in.
        w.Pixel({{10, 20}, kBlue});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NEAR(dynamic_cast<TkwDXFPoint*>(made[0])->Point().X, c.x, 1e-6);
        EXPECT_NEAR(dynamic_cast<TkwDXFPoint*>(made[0])->Point().Y, c.y, 1e-6);
        TearDown();
    }
}

TEST_F(MetafileConverterTest, SizesTakeTheExtentsOfTheMappingAndAreNeverClamped) {
    EmfWriter w;
    Pen(w, 1, kBlue);
    w.Value(platform::EMR_SETMAPMODE, platform::MM_ANISOTROPIC);
    // Positions and sizes both shrink to a tenth: the centre (500, 500) goes to (50, 50) and the
    // radius 500 to 50.
    w.Point(platform::EMR_SETWINDOWEXTEX, {10, 10});
    w.Point(platform::EMR_SETVIEWPORTEXTEX, {1, 1});
    // A whole circle: its centre lands on the corner of the bounds, its radius of 500 maps to 50
    // all the same.
    w.Arc(platform::EMR_ARC, {{0, 0, 1000, 1000}, {1000, 500}, {1000, 500}});
    // The bounds start at 200, so the centre at (50, 50) is outside them and is pulled to (200,
    // 200). Clamping the radius the same way would distort the circle, hence the check on 50.
    // Equal start and end points are what make the arc a whole circle.
    const std::vector<TkwDXFEntity*> made = Convert(w, {200, 200, 300, 300});
    ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceCircle});
    EXPECT_NEAR(dynamic_cast<TkwDXFCircle*>(made[0])->Radius(), 50, 1e-6);
}

TEST_F(MetafileConverterTest, ArcsRunTheWayThePageDrawsThem) {
    // Start and end are the angles stored in the drawing, where an arc runs counter-clockwise with
    // y upwards. The point (100, 50) is at 0 degrees and (50, 0), the top of the page box, at 90.
    // A clockwise arc between them covers the other three quarters, so its ends are swapped. Under
    // MM_LOMETRIC y = 0 is the bottom of the box, which turns 90 into 270.
    struct Case {
        const char* name;
        uint32_t mapMode, direction;
        double start, end;
    } cases[] = {
        {"counter-clockwise on the page", platform::MM_TEXT, platform::AD_COUNTERCLOCKWISE, 0, 90},
        {"clockwise on the page", platform::MM_TEXT, platform::AD_CLOCKWISE, 90, 0},
        {"counter-clockwise, y upwards", platform::MM_LOMETRIC, platform::AD_COUNTERCLOCKWISE, 270,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        Pen(w, 1, kBlue);
        w.Value(platform::EMR_SETMAPMODE, c.mapMode);
        w.Value(platform::EMR_SETARCDIRECTION, c.direction);
        // From the box's right end to its top on the page.
        w.Arc(platform::EMR_ARC, {{0, 0, 100, 100}, {100, 50}, {50, 0}});
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceArc});
        const auto* arc = dynamic_cast<TkwDXFArc*>(made[0]);
        // Brings the angles into one turn before comparing, so -90 reads as 270 and 360 as 0.
        EXPECT_NEAR(std::fmod(arc->StartAngle() + 360, 360), c.start, 1e-6);
        EXPECT_NEAR(std::fmod(arc->EndAngle() + 360, 360), c.end, 1e-6);
        TearDown();
    }
}

TEST_F(MetafileConverterTest, ArcToLeavesTheCurrentPositionAtTheArcsEnd) {
    EmfWriter w;
    Pen(w, 1, kBlue);
    w.Arc(platform::EMR_ARCTO, {{0, 0, 100, 100}, {100, 50}, {50, 0}});
    // The arc ends at (50, 0). Had ARCTO left the position alone, this line would start at (0, 0),
    // so the check on x = 50 tells the two apart.
    w.Point(platform::EMR_LINETO, {50, 100});
    const std::vector<TkwDXFEntity*> made = Convert(w);
    ASSERT_EQ(Kinds(made), (std::vector<TkwCADEntities>{ceArc, ceLine}));
    const auto* line = dynamic_cast<TkwDXFLine*>(made[1]);
    EXPECT_DOUBLE_EQ(line->Point().X, 50);
    EXPECT_DOUBLE_EQ(line->Point().Y, 0);
}

TEST_F(MetafileConverterTest, ArcBoxesNearlySquareGiveCirclesAndEllipseRecordsOnlyExactSquares) {
    EmfWriter w;
    Pen(w, 1, kBlue);
    // Without a brush an ellipse record gives its outline alone, which keeps the result at one
    // entity a record.
    w.Value(platform::EMR_SELECTOBJECT, kNullBrush);
    // Sides of 100 and 101 still count as a circle for an arc record, 100 and 104 do not. An
    // ellipse record with 100 and 101 already gives an ellipse. Start and end points are equal, so
    // both arcs are whole turns.
    w.Arc(platform::EMR_ARC, {{0, 0, 100, 101}, {100, 50}, {100, 50}});
    w.Arc(platform::EMR_ARC, {{0, 0, 100, 104}, {100, 50}, {100, 50}});
    w.Rect(platform::EMR_ELLIPSE, {0, 0, 100, 101});
    w.Rect(platform::EMR_ELLIPSE, {0, 0, 100, 100});
    EXPECT_EQ(Kinds(Convert(w)),
              (std::vector<TkwCADEntities>{ceCircle, ceEllipse, ceEllipse, ceCircle}));
}

TEST_F(MetafileConverterTest, RestoreDCGoesBackAsManyStatesAsItsCountSays) {
    EmfWriter w;
    // Red is in force at the first save and green at the second, with blue selected after both.
    // The colour of a line therefore tells which state was restored: red for two steps back, green
    // for one, blue for none.
    Pen(w, 1, kRed);
    w.Empty(platform::EMR_SAVEDC);
    Pen(w, 2, kGreen);
    w.Empty(platform::EMR_SAVEDC);
    Pen(w, 3, kBlue);
    // A depth beyond the two states saved restores nothing.
    w.Value(platform::EMR_RESTOREDC, 3);
    // The record's count is signed and the writer takes an unsigned value, hence the cast. -2 goes
    // back over both saved states to the red pen.
    w.Value(platform::EMR_RESTOREDC, uint32_t(-2));
    w.Point(platform::EMR_LINETO, {100, 0});
    // The stack is empty now: another restore changes nothing.
    w.Value(platform::EMR_RESTOREDC, uint32_t(-1));
    w.Point(platform::EMR_LINETO, {100, 100});
    const std::vector<TkwDXFEntity*> made = Convert(w);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->ColorCAD().Color, 1u) << "the first saved state's red pen";
    EXPECT_EQ(made[1]->ColorCAD().Color, 1u);
}

// Sets up the converter by hand instead of through Convert, which would always set a scale of 1
// and an empty owner box.
TEST_F(MetafileConverterTest, TheScaleComesFromTheHeaderBoundsAndTheOwnerBox) {
    struct Case {
        const char* name;
        platform::TRect bounds;
        TFRect owner;
        // 0 stands for no scale set, which leaves the converter to find one from the header and
        // the owner box.
        double scale;
        // The factor is this radius over 100. Owner sides of 100 and 80 over bounds of 200 and 100
        // give 0.5 and 0.8, and the smaller makes it 50. With one side of the bounds empty, 400 /
        // 200 alone gives 200. In the last case the frame of 25.4 mm over 100 units gives 254.
        double radius;  // of an arc of radius 100
    } cases[] = {
        {"a set scale wins", {0, 0, 200, 100}, {}, 2, 200},
        {"owner box narrower than tall: the smaller factor",
         {0, 0, 200, 100},
         {0, 80, 0, 100, 0, 0},
         0,
         50},
        {"bounds empty across: the other side's factor",
         {0, 0, 200, 0},
         {0, 0, 0, 400, 0, 0},
         0,
         200},
        {"both empty: 1", {0, 0, 0, 0}, {0, 10, 0, 10, 0, 0}, 0, 100},
        {"no scale and a point: the header's size at base 1000",
         {0, 0, 100, 100},
         {},
         0,
         1000 * 25.4 / 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        Pen(w, 1, kBlue);
        // A quarter turn, so the result is an arc and not a circle, and its radius reads off the
        // scale directly.
        w.AngleArc({{0, 0}, 100, 0, 90});
        platform::EmfHeader header;
        header.Bounds = c.bounds;
        header.Frame = {0, 0, 2540, 2540};
        TkwConvertMetafileToCad converter(conv.get(), c.owner);
        converter.SetScale(c.scale);
        const std::vector<uint8_t> file = w.Finish(header);
        ASSERT_TRUE(converter.Convert(file));
        const std::vector<TkwDXFEntity*> made = Entities();
        ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceArc});
        EXPECT_NEAR(dynamic_cast<TkwDXFArc*>(made[0])->Radius(), c.radius, 1e-6);
        TearDown();
    }
}

TEST_F(MetafileConverterTest, ProgressRisesInStepsOfTenForTenRecordsAndTheModelLayoutIsNamed) {
    EmfWriter w;
    Pen(w, 1, kBlue);  // two records
    // Six lines and the pen's two records make eight; the header and the end-of-file record bring
    // the file to ten. Adding a record here changes each expected percentage.
    for (int i = 0; i < 6; ++i) w.Point(platform::EMR_LINETO, {10 * (i + 1), 0});
    platform::EmfHeader header;
    header.Bounds = {0, 0, 100, 100};
    const std::vector<uint8_t> file = w.Finish(header);
    // Written in lower case on purpose: the conversion is expected to leave the layout with the
    // name "Model".
    conv->GetLayout(0)->SetName("model");
    std::vector<std::string> reports;
    // The callback gets the percentage and a text of the form "done/total", joined here so that
    // order, number and wording are checked in one comparison.
    TkwConvertMetafileToCad converter(conv.get(), {}, [&](uint8_t percent, const std::string& m) {
        reports.push_back(std::to_string(percent) + " " + m);
    });
    ASSERT_TRUE(converter.Convert(file));
    EXPECT_EQ(reports,
              (std::vector<std::string>{"10 1/10", "20 2/10", "30 3/10", "40 4/10", "50 5/10",
                                        "60 6/10", "70 7/10", "80 8/10", "90 9/10", "100 10/10"}));
    EXPECT_EQ(conv->GetLayout(0)->Name(), "Model");
}

// A STRETCHDIBITS of a 24-bit bitmap of the given size into a destination rectangle.
platform::EmfBlit DibBlit(int32_t w, int32_t h, platform::TPoint at, platform::TSize size,
                          std::vector<uint8_t>& info, std::vector<uint8_t>& bits) {
    // Builds one plain colour, as the tests look at where a picture lands and not at its contents.
    // The header and the bits go into the caller's vectors, so they are still there when the
    // returned blit is written.
    platform::DibImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.assign(size_t(w) * size_t(h), 0xFF112233u);
    // The depth of 24 must be the same in both calls, or the header would describe other bits than
    // those that follow.
    info = platform::EncodeDibInfo(w, h, 24);
    bits = platform::EncodeDibBits(image, 24, false);
    platform::EmfBlit b;
    b.Dest = at;
    b.DestSize = size;
    b.SrcSize = {w, h};
    // SRCCOPY: the source replaces the destination and no brush takes part.
    b.Rop = 0x00CC0020;
    b.Bitmap = {info, bits};
    return b;
}

TEST_F(MetafileConverterTest, BlitsBecomeImagesSolidsOrPoints) {
    // Shared by the cases through the lambdas' captures; each DibBlit call overwrites them.
    std::vector<uint8_t> info, bits;
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> blit;
        std::vector<TkwCADEntities> expected;
    } cases[] = {
        {"a brush copy with a blue brush: one solid",
         [](EmfWriter& w) {
             Brush(w, 1, kBlue);
             platform::EmfBlit b;
             b.Dest = {10, 10};
             b.DestSize = {40, 20};
             b.Rop = 0x00F00021;  // PATCOPY
             w.Blit(platform::EMR_BITBLT, b);
         },
         {ceSolid}},
        {"a brush copy in the background colour: nothing",
         [](EmfWriter& w) {
             // White is the background colour a metafile starts with, so a solid of it would not
             // show and none is made.
             Brush(w, 1, 0xFFFFFF);
             platform::EmfBlit b;
             b.Dest = {10, 10};
             b.DestSize = {40, 20};
             b.Rop = 0x00F00021;
             w.Blit(platform::EMR_BITBLT, b);
         },
         {}},
        {"one source pixel: a point",
         [&](EmfWriter& w) {
             // The destination is 30 by 30, yet a single source pixel gives a point and not a
             // solid or an image: the size of the source decides.
             w.Blit(platform::EMR_STRETCHDIBITS, DibBlit(1, 1, {5, 5}, {30, 30}, info, bits));
         },
         {cePoint}},
        {"a bitmap: an image",
         [&](EmfWriter& w) {
             w.Blit(platform::EMR_STRETCHDIBITS, DibBlit(4, 2, {10, 10}, {40, 20}, info, bits));
         },
         {ceImageEnt}},
        {"5000 x 5000 pixels: dropped",
         [&](EmfWriter& w) {
             // The header and bits are those of a 2 x 2 bitmap, and just the record's source size
             // claims more. That tests the size without building 25 million pixels.
             platform::EmfBlit b = DibBlit(2, 2, {0, 0}, {10, 10}, info, bits);
             b.SrcSize = {5000, 5000};
             w.Blit(platform::EMR_STRETCHDIBITS, b);
         },
         {}},
        {"bits shorter than the source: refused",
         [&](EmfWriter& w) {
             platform::EmfBlit b = DibBlit(2, 2, {0, 0}, {10, 10}, info, bits);
             // One column less than the case before, 24,995,000 pixels against 25,000,000. The
             // refusal is meant to come from the bits, which hold four pixels, and not from the
             // number of pixels.
             b.SrcSize = {4999, 5000};
             w.Blit(platform::EMR_STRETCHDIBITS, b);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        // A red pen against the blue brush: a solid that took the pen's colour would have index 1
        // and fail the check for 5.
        Pen(w, 9, kRed);
        c.blit(w);
        const std::vector<TkwDXFEntity*> made = Convert(w);
        EXPECT_EQ(Kinds(made), c.expected);
        if (!made.empty() && made[0]->EntType() == ceSolid) {
            EXPECT_EQ(made[0]->ColorCAD().Color, 5u) << "blue";
        }
        TearDown();
    }
}

TEST_F(MetafileConverterTest, ABitmapSpansItsDestinationAndAMirroredHeightTurnsItOver) {
    std::vector<uint8_t> info, bits;
    for (const int32_t height : {20, -20}) {
        SCOPED_TRACE(height);
        SetUp();
        EmfWriter w;
        // Both rectangles cover the page from y = 10 to 30. A height of 20 starts at the top edge,
        // one of -20 at the bottom edge, so the two cases differ in the direction of the picture
        // and not in its place.
        const int32_t top = height > 0 ? 10 : 30;
        w.Blit(platform::EMR_STRETCHDIBITS, DibBlit(4, 2, {10, top}, {40, height}, info, bits));
        const std::vector<TkwDXFEntity*> made = Convert(w);
        ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceImageEnt});
        const auto* image = dynamic_cast<TkwDXFImageEnt*>(made[0]);
        // Lower left at page (10, 30) or, turned over, upper left at page (10, 10).
        EXPECT_DOUBLE_EQ(image->Point().X, 10);
        EXPECT_DOUBLE_EQ(image->Point().Y, height > 0 ? -30 : -10);
        // The vectors span one pixel: 40 units over 4 pixels across and 20 over 2 upwards both
        // give 10. The mirrored picture hangs down from its upper corner, so its V vector is
        // negative.
        EXPECT_DOUBLE_EQ(image->UVector().X, 10);
        EXPECT_DOUBLE_EQ(image->VVector().Y, height > 0 ? 10 : -10);
        EXPECT_DOUBLE_EQ(image->Size().X, 4);
        EXPECT_DOUBLE_EQ(image->Size().Y, 2);
        TearDown();
    }
}

// A font selected as object `index`.
void Font(EmfWriter& w, uint32_t index, int32_t height, std::string face = "Arial",
          int32_t weight = 400, uint8_t italic = 0) {
    platform::EmfCreateFont f;
    f.Index = index;
    // A negative height asks for the height of the characters and a positive one for that of the
    // whole cell. The tests pass -20.
    f.Font.Height = height;
    f.Font.Weight = weight;
    f.Font.Italic = italic;
    f.Font.FaceName = std::move(face);
    w.CreateFont(f);
    w.Value(platform::EMR_SELECTOBJECT, index);
}

// The text is placed by its reference point, and the bounds stay near the origin whatever that
// point is. Their height of 20 is what top alignment adds to get from the reference point down to
// the text's lower edge.
void TextOut(EmfWriter& w, std::string text, platform::TPoint at,
             platform::TRect bounds = {0, 0, 60, 20}) {
    platform::EmfExtTextOut t;
    t.Bounds = bounds;
    t.Text.Reference = at;
    t.Text.Text = std::move(text);
    w.ExtTextOut(platform::EMR_EXTTEXTOUTW, t);
}

// Picks the plain texts in their order. The kind is checked as well as the class, so an entity of
// a class derived from TkwDXFText that reports another kind is left out.
std::vector<TkwDXFText*> Texts(const std::vector<TkwDXFEntity*>& entities) {
    std::vector<TkwDXFText*> texts;
    for (TkwDXFEntity* e : entities)
        if (auto* t = dynamic_cast<TkwDXFText*>(e); t && e->EntType() == ceText) texts.push_back(t);
    return texts;
}

TEST_F(MetafileConverterTest, TextRecordsBecomeTexts) {
    qeltest::PinTestFonts();
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> draw;
        bool skipDuplicates;
        // The texts made, and everything made.
        std::function<void(const std::vector<TkwDXFText*>&, const std::vector<TkwDXFEntity*>&)>
            check;
    } cases[] = {
        {"the same text at the same place twice: one text",
         [](EmfWriter& w) {
             // The second text repeats both the string and the place of the first, while the third
             // differs in place. Two are left, and the one at x = 400 must be the second of them.
             Font(w, 1, -20);
             TextOut(w, "Valve", {100, 100});
             TextOut(w, "Valve", {100, 100});
             TextOut(w, "Valve", {400, 100});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(texts.size(), 2u);
             EXPECT_DOUBLE_EQ(texts[1]->Point().X, 400);
         }},
        {"the same text twice without skipping duplicates: two texts",
         [](EmfWriter& w) {
             Font(w, 1, -20);
             TextOut(w, "Valve", {100, 100});
             TextOut(w, "Valve", {100, 100});
         },
         false,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             EXPECT_EQ(texts.size(), 2u);
         }},
        {"a zero before the count ends the string; an empty string makes nothing",
         [](EmfWriter& w) {
             Font(w, 1, -20);
             // The length is passed because the string would otherwise end at its zero before it
             // reached the writer, and the converter would have no "CD" to drop. The second string
             // starts with a zero and so is empty.
             TextOut(w, std::string("AB\0CD", 5), {100, 100});
             TextOut(w, std::string("\0X", 2), {100, 300});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_EQ(texts[0]->Text(), "AB");
         }},
        {"height -20 at scale 1 gives 12.1; baseline alignment starts at the reference point",
         [](EmfWriter& w) {
             Font(w, 1, -20);
             w.Value(platform::EMR_SETTEXTALIGN, 24);  // TA_BASELINE
             TextOut(w, "Pump", {100, 200});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_NEAR(texts[0]->Height(), 12.1, 1e-5);
             EXPECT_DOUBLE_EQ(texts[0]->Point().X, 100);
             EXPECT_DOUBLE_EQ(texts[0]->Point().Y, -200);
             EXPECT_EQ(texts[0]->Rotation(), 0);
         }},
        {"top alignment starts at the box's lower left",
         [](EmfWriter& w) {
             Font(w, 1, -20);
             // The reference point is the top of the text here: 200 plus the bounds' height of 20
             // gives a lower edge at 220 on the page, -220 in the drawing.
             TextOut(w, "Pump", {100, 200}, {0, 0, 60, 20});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_DOUBLE_EQ(texts[0]->Point().X, 100);
             EXPECT_DOUBLE_EQ(texts[0]->Point().Y, -220);
         }},
        {"TA_UPDATECP starts at the current position and leaves it",
         [](EmfWriter& w) {
             Font(w, 1, -20);
             Pen(w, 2, kBlue);
             // 1 is TA_UPDATECP, added to the baseline alignment. The text's own point (5, 5) lies
             // far from the current position (300, 400), so using the wrong one would show.
             w.Value(platform::EMR_SETTEXTALIGN, 24 | 1);
             w.Point(platform::EMR_MOVETOEX, {300, 400});
             TextOut(w, "Pump", {5, 5});
             w.Point(platform::EMR_LINETO, {350, 400});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>& made) {
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_DOUBLE_EQ(texts[0]->Point().X, 300);
             EXPECT_DOUBLE_EQ(texts[0]->Point().Y, -400);
             const auto* line = dynamic_cast<TkwDXFLine*>(made.back());
             ASSERT_NE(line, nullptr);
             EXPECT_DOUBLE_EQ(line->Point().X, 300) << "the line starts where the text did";
         }},
        {"turned by -30 degrees by the world transform: +30",
         [](EmfWriter& w) {
             const float c = float(std::cos(M_PI / 6)), s = float(std::sin(M_PI / 6));
             // The page's x axis goes to (c, -s). Since y runs down the page, that direction
             // points upwards, and the text turns by +30 degrees in the drawing.
             w.SetWorldTransform({c, -s, s, c, 0, 0});
             Font(w, 1, -20);
             TextOut(w, "Pump", {100, 300});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_NEAR(texts[0]->Rotation(), 30, 1e-4);
         }},
        {"a bold italic face: the style of the face and number 3, slanted by 15 degrees",
         [](EmfWriter& w) {
             // Weight 700 is bold. Bold and italic together give the number 3 at the end of the
             // style's name, while an upright face gets 0, as the test of StyleForFace shows.
             Font(w, 1, -20, "Arial", 700, 1);
             TextOut(w, "Pump", {100, 300});
         },
         true,
         [](const std::vector<TkwDXFText*>& texts, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(texts.size(), 1u);
             const TkwDXFStyle* style = texts[0]->Style();
             ASSERT_NE(style, nullptr);
             EXPECT_EQ(style->Name(), "Arial3");
             EXPECT_EQ(style->FontName(), "Arial");
             EXPECT_EQ(style->ObliqueAngle(), 15);
             EXPECT_EQ(texts[0]->ObliqueAngle(), 15);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        // Written ahead of the case's own records, none of which sets a text colour, so the texts
        // of each case can be checked for red in one place below.
        w.Value(platform::EMR_SETTEXTCOLOR, kRed);
        c.draw(w);
        const std::vector<TkwDXFEntity*> made =
            Convert(w, {0, 0, 1000, 1000},
                    [&](TkwConvertMetafileToCad& m) { m.SetSkipDuplicateTexts(c.skipDuplicates); });
        const std::vector<TkwDXFText*> texts = Texts(made);
        // An ASSERT inside the check leaves that lambda and not the test, so the colours are still
        // compared and TearDown still runs.
        c.check(texts, made);
        for (const TkwDXFText* t : texts) EXPECT_EQ(t->ColorCAD().Color, 1u) << "red";
        TearDown();
    }
}

TEST_F(MetafileConverterTest, EachFaceHasItsOwnTextStyle) {
    struct Case {
        const char* name;
        TkwFontFace face;
        const char* style;
        // Null where the primary font is not compared, as for the TrueType faces.
        const char* primaryFont;
        double oblique;
    } cases[] = {
        {"an SHX font: its file and the rounded slant",
         {2.5, false, "", {}, 0, 0, "romans.shx", 15.4},
         "romans.shx15",
         "romans.shx",
         15.4},
        {"an SHX font in a folder: the file name alone",
         {2.5, false, "", {}, 0, 0, "/fonts/txt.shx", 0},
         "txt.shx0",
         "/fonts/txt.shx",
         0},
        {"a bold italic TrueType face: the face, style number 3, slanted",
         {2.5, true, "Arial", {fmBold, fmItalic}, 0, 0, "", 0},
         "Arial3",
         nullptr,
         15},
        {"an upright TrueType face", {2.5, true, "Arial", {}, 0, 0, "", 0}, "Arial0", nullptr, 0},
    };
    // One converter and one drawing serve all the cases, with no metafile converted. The styles
    // pile up, so each case must find or make its own among those before it.
    TkwConvertMetafileToCad converter(conv.get(), TFRect{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkwDXFStyle* style = converter.StyleForFace(c.face);
        ASSERT_NE(style, nullptr);
        // The name is made of the file or face name without its folder and a whole number: a slant
        // of 15.4 gives "romans.shx15", while the style itself keeps 15.4.
        EXPECT_EQ(style->Name(), c.style);
        if (c.primaryFont) {
            EXPECT_EQ(style->PrimaryFont(), c.primaryFont);
        }
        // The expected value is narrowed to float first, as 15.4 is not the same number in float
        // and double.
        EXPECT_FLOAT_EQ(style->ObliqueAngle(), float(c.oblique));
        // Compares pointers: asking again for the same face must return the existing style and not
        // a second one of the same name.
        EXPECT_EQ(converter.StyleForFace(c.face), style) << "made once";
    }
}

TEST_F(MetafileConverterTest, ATextAlreadyInTheDrawingIsNotMadeAgain) {
    qeltest::PinTestFonts();
    // Both passes go into the same drawing, but Convert makes a new converter each time. The
    // second one can know of the text only from the drawing, so remembering the texts of the
    // current run would not be enough. No option is set, so this is also the converter's behaviour
    // by default.
    for (int pass = 0; pass < 2; ++pass) {
        EmfWriter w;
        Font(w, 1, -20);
        TextOut(w, "Valve", {100, 100});
        Convert(w);
    }
    EXPECT_EQ(Texts(Entities()).size(), 1u);
}

// The clip inserts of the model space with their filters' points and their blocks' entities.
struct ClipSeen {
    // Points into the drawing and is dead after TearDown; the points below are copies.
    TkwDXFInsert* insert;
    std::vector<TFPoint> bounds;
    // The number of entities in the insert's block, or -1 for an insert without a block, which
    // keeps that apart from an empty block.
    int32_t held;
};

std::vector<ClipSeen> Clips(const std::vector<TkwDXFEntity*>& entities) {
    std::vector<ClipSeen> clips;
    for (TkwDXFEntity* e : entities) {
        auto* insert = dynamic_cast<TkwDXFInsert*>(e);
        if (!insert) continue;
        ClipSeen seen{insert, {}, insert->Block() ? insert->Block()->Count() : -1};
        // An insert without a filter is still listed, with no points.
        if (const TkwCADSpatialFilter* filter = insert->FindInsertClip())
            for (int32_t i = 0; i < filter->Bounds()->Count(); ++i)
                seen.bounds.push_back((*filter->Bounds())[i]);
        clips.push_back(seen);
    }
    return clips;
}

// Drops the third coordinate so that expected points can be written as pairs. They are compared
// exactly, which works because the tests clip at whole coordinates with a scale of 1.
std::vector<std::pair<double, double>> XY(const std::vector<TFPoint>& points) {
    std::vector<std::pair<double, double>> xy;
    for (const TFPoint& p : points) xy.emplace_back(p.X, p.Y);
    return xy;
}

// Moves first, so the line does not depend on where the records before it left the current
// position.
void Line(EmfWriter& w, platform::TPoint a, platform::TPoint b) {
    w.Point(platform::EMR_MOVETOEX, a);
    w.Point(platform::EMR_LINETO, b);
}

// Polygons between BEGINPATH and ENDPATH are collected as figures of the path and not drawn. The
// path must be ended before it can be selected as the clip.
void ClipPath(EmfWriter& w, const std::vector<std::vector<platform::TPoint>>& polygons) {
    w.Empty(platform::EMR_BEGINPATH);
    for (const auto& polygon : polygons) Polygon(w, polygon);
    w.Empty(platform::EMR_ENDPATH);
    w.Value(platform::EMR_SELECTCLIPPATH, 5);  // RGN_COPY
}

void ClipRegion(EmfWriter& w, std::vector<platform::TRect> rects, uint32_t mode = 5) {
    platform::EmfSelectClipRegion c;
    c.Mode = mode;
    c.HasRegion = true;
    c.Region.Rects = std::move(rects);
    // Sixteen bytes for each rectangle of four 32-bit numbers. It is counted from the moved
    // vector, as the parameter is empty by now. The size must agree with the count, or the
    // converter takes no clip from the record.
    c.Region.RegionSize = uint32_t(c.Region.Rects.size() * 16);
    w.SelectClipRegion(c);
}

TEST_F(MetafileConverterTest, ClipsBecomeFilteredInsertsOfTheBlocksTheyHold) {
    using XYs = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> draw;
        std::function<void(const std::vector<ClipSeen>&, const std::vector<TkwDXFEntity*>&)> check;
    } cases[] = {
        {"two equal clip rectangles: one block and one insert",
         [](EmfWriter& w) {
             // The second record leaves the clip as it was, so both lines go into the block
             // already begun. A plain rectangle is kept as two opposite corners and not as a ring
             // of points.
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 200});
             Line(w, {0, 0}, {500, 500});
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 200});
             Line(w, {0, 500}, {500, 0});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>& made) {
             ASSERT_EQ(made.size(), 1u);
             ASSERT_EQ(clips.size(), 1u);
             EXPECT_EQ(clips[0].held, 2);
             EXPECT_EQ(XY(clips[0].bounds), (XYs{{100, -100}, {300, -200}}));
         }},
        {"a second clip rectangle keeps only what lies within the first",
         [](EmfWriter& w) {
             // The overlap of the two squares is 200 to 300 both ways. The first clip leaves its
             // insert behind, and the line goes into the second, whose bounds are a closed ring of
             // five points.
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 300});
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {200, 200, 400, 400});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(clips.size(), 2u);
             EXPECT_EQ(clips[1].held, 1);
             EXPECT_EQ(XY(clips[1].bounds),
                       (XYs{{200, -200}, {200, -300}, {300, -300}, {300, -200}, {200, -200}}));
         }},
        {"a region of two rectangles stacked edge to edge: one rectangle",
         [](EmfWriter& w) {
             // The rectangles share the edge at y = 200, which must vanish: one ring from 100 to
             // 300, with no points at 200.
             ClipRegion(w, {{100, 100, 300, 200}, {100, 200, 300, 300}});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(clips.size(), 1u);
             EXPECT_EQ(XY(clips[0].bounds),
                       (XYs{{100, -100}, {100, -300}, {300, -300}, {300, -100}, {100, -100}}));
         }},
        {"two rectangles apart: down both left sides and up both right sides",
         [](EmfWriter& w) {
             // A single ring covers both rectangles. It goes down the left sides, 0 and then 20,
             // and comes back up the right sides, 30 and then 10, with slanting sides joining the
             // two.
             ClipRegion(w, {{0, 0, 10, 10}, {20, 20, 30, 30}});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(clips.size(), 1u);
             EXPECT_EQ(XY(clips[0].bounds), (XYs{{0, 0},
                                                 {0, -10},
                                                 {20, -20},
                                                 {20, -30},
                                                 {30, -30},
                                                 {30, -20},
                                                 {10, -10},
                                                 {10, 0},
                                                 {0, 0}}));
         }},
        {"region data whose size disagrees with its count: no clip",
         [](EmfWriter& w) {
             platform::EmfSelectClipRegion c;
             c.HasRegion = true;
             c.Region.Rects = {{0, 0, 10, 10}};
             // 32 would be right for two rectangles, and there is one. The record is refused and
             // the line lands straight in the model space.
             c.Region.RegionSize = 32;
             w.SelectClipRegion(c);
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>& made) {
             EXPECT_TRUE(clips.empty());
             EXPECT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceLine});
         }},
        {"a clip path of two polygons: two inserts of one block",
         [](EmfWriter& w) {
             // The line is stored once, in a block that both inserts share, and each insert shows
             // the part inside its own triangle. The rings repeat their first point at the end.
             ClipPath(w, {{{0, 0}, {100, 0}, {100, 100}}, {{200, 0}, {300, 0}, {300, 100}}});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(clips.size(), 2u);
             EXPECT_EQ(clips[0].insert->Block(), clips[1].insert->Block());
             EXPECT_EQ(clips[0].held, 1);
             EXPECT_EQ(XY(clips[0].bounds), (XYs{{0, 0}, {100, 0}, {100, -100}, {0, 0}}));
             EXPECT_EQ(XY(clips[1].bounds), (XYs{{200, 0}, {300, 0}, {300, -100}, {200, 0}}));
         }},
        {"a bow tie is cut at its crossing into two parts running the same way",
         [](EmfWriter& w) {
             // The sides cross at (50, 50), which is not a corner of the polygon. It appears twice
             // in the result, and the corners at x = 100 are visited in reverse order, so both
             // triangles run the same way round.
             ClipPath(w, {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(clips.size(), 1u);
             EXPECT_EQ(
                 XY(clips[0].bounds),
                 (XYs{{0, 0}, {50, -50}, {100, 0}, {100, -100}, {50, -50}, {0, -100}, {0, 0}}));
         }},
        {"a clip path without area: no clip",
         [](EmfWriter& w) {
             // Three points on one line enclose nothing, and clipping to them would hide the
             // drawing; the line is made without an insert instead.
             ClipPath(w, {{{0, 0}, {100, 0}, {200, 0}}});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>& made) {
             EXPECT_TRUE(clips.empty());
             EXPECT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceLine});
         }},
        {"RESTOREDC brings the saved clip back, and an empty region ends clipping",
         [](EmfWriter& w) {
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 300});
             w.Empty(platform::EMR_SAVEDC);
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {200, 200, 400, 400});
             Line(w, {0, 0}, {500, 500});
             // The clip saved first is in force again, and its block is taken up once more and not
             // a new one made, so the next two lines go into the first insert. The line after the
             // empty region stands outside both, which gives two inserts and a line.
             w.Value(platform::EMR_RESTOREDC, uint32_t(-1));
             Line(w, {0, 500}, {500, 0});
             Line(w, {0, 250}, {500, 250});
             platform::EmfSelectClipRegion none;
             w.SelectClipRegion(none);
             Line(w, {250, 0}, {250, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>& made) {
             ASSERT_EQ(clips.size(), 2u);
             EXPECT_EQ(clips[0].held, 2) << "the saved clip holds the lines after the restore";
             EXPECT_EQ(clips[1].held, 1);
             EXPECT_EQ(Kinds(made), (std::vector<TkwCADEntities>{ceInsert, ceInsert, ceLine}));
         }},
        {"an offset moves the clip",
         [](EmfWriter& w) {
             w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 200});
             // The corners (100, 100) and (300, 200) move to (150, 110) and (350, 210). The clip
             // before the move drew nothing, but its insert stays with an empty block.
             w.Point(platform::EMR_OFFSETCLIPRGN, {50, 10});
             Line(w, {0, 0}, {500, 500});
         },
         [](const std::vector<ClipSeen>& clips, const std::vector<TkwDXFEntity*>&) {
             ASSERT_EQ(clips.size(), 2u);
             EXPECT_EQ(clips[0].held, 0);
             EXPECT_EQ(clips[1].held, 1);
             EXPECT_EQ(XY(clips[1].bounds), (XYs{{150, -110}, {350, -210}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        Pen(w, 1, kBlue);
        c.draw(w);
        const std::vector<TkwDXFEntity*> made = Convert(w);
        // The checks get the inserts taken apart as well as the plain list, which shows what was
        // made outside a clip.
        c.check(Clips(made), made);
        TearDown();
    }
}

// What a reader of the drawing finds of a clip: the filter under the insert's dictionary, the
// dictionary among the objects, and a block of its own.
TEST_F(MetafileConverterTest, AClipsFilterAndDictionariesAreInTheDrawing) {
    EmfWriter w;
    Pen(w, 1, kBlue);
    w.Rect(platform::EMR_INTERSECTCLIPRECT, {100, 100, 300, 200});
    Line(w, {0, 0}, {500, 500});
    const std::vector<ClipSeen> clips = Clips(Convert(w));
    ASSERT_EQ(clips.size(), 1u);
    TkwDXFInsert* insert = clips[0].insert;
    // The dictionary below is looked up by this handle, so an insert without one could not lead to
    // its filter.
    EXPECT_NE(insert->Handle(), 0u);
    TkwDXFEntity* dictionary = conv->GetDictionary(insert->Handle());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->Name(), "DICTIONARY");
    // Follows the chain by name as a DXF reader does: from the insert to its dictionary, to
    // ACAD_FILTER, to SPATIAL. The filter at its end must be the very object FindInsertClip
    // returns.
    const TkwDXFEntity* filters = dictionary->FindEntByName("ACAD_FILTER");
    ASSERT_NE(filters, nullptr);
    const auto* spatial =
        dynamic_cast<const TkwCADSpatialFilter*>(filters->FindEntByName("SPATIAL"));
    ASSERT_NE(spatial, nullptr);
    EXPECT_EQ(spatial, insert->FindInsertClip());
    EXPECT_TRUE(spatial->ClipEnabled());
    EXPECT_GE(conv->GetSection(csObjects)->IndexOfEntity(dictionary), 0);
    ASSERT_NE(insert->Block(), nullptr);
    EXPECT_EQ(insert->Block()->Name().substr(0, 2), "MF");
    // Finding the block by its name shows that the drawing knows it, and not the insert alone.
    EXPECT_EQ(conv->BlockByName(insert->Block()->Name()), insert->Block());
    EXPECT_EQ(insert->Scale().X, 1);
    // The insert's box is its clip's.
    EXPECT_NEAR(insert->Box().Left, 100, 1e-6);
    EXPECT_NEAR(insert->Box().Right, 300, 1e-6);
}

TEST_F(MetafileConverterTest, RegionPaintingGivesAPictureOfTheRegion) {
    struct Case {
        const char* name;
        uint32_t type;
        // The bounds include their last pixel and the region's rectangles do not, so 39 and 40
        // name the same right edge.
        platform::TRect bounds;
        std::vector<platform::TRect> rects;
        bool made;
    } cases[] = {
        {"PAINTRGN", platform::EMR_PAINTRGN, {10, 10, 39, 29}, {{10, 10, 40, 30}}, true},
        {"FILLRGN", platform::EMR_FILLRGN, {10, 10, 39, 29}, {{10, 10, 40, 30}}, true},
        {"FRAMERGN", platform::EMR_FRAMERGN, {10, 10, 39, 29}, {{10, 10, 40, 30}}, true},
        {"INVERTRGN", platform::EMR_INVERTRGN, {10, 10, 39, 29}, {{10, 10, 40, 30}}, true},
        {"bounds far beyond the region: the picture spans the region",
         platform::EMR_PAINTRGN,
         {-2000000000, -2000000000, 2000000000, 2000000000},
         {{10, 10, 40, 30}},
         true},
        {"a region of 5000 x 5000 pixels: nothing",
         platform::EMR_PAINTRGN,
         {0, 0, 5000, 5000},
         {{0, 0, 5000, 5000}},
         false},
        {"a region outside its bounds: nothing",
         platform::EMR_PAINTRGN,
         {0, 0, 5, 5},
         {{10, 10, 40, 30}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EmfWriter w;
        Brush(w, 1, kBlue);
        platform::EmfRegionPaint p;
        p.Bounds = c.bounds;
        p.BrushIndex = 1;
        // The width and height of a frame, which belong to FRAMERGN; the other kinds are given
        // them too and must not be changed by them.
        p.Stroke = {2, 2};
        p.Region.Rects = c.rects;
        p.Region.RegionSize = uint32_t(c.rects.size() * 16);
        w.RegionPaint(c.type, p);
        // Wider bounds than usual, so a region of 5000 by 5000 lies inside the picture and is
        // dropped for its size alone.
        const std::vector<TkwDXFEntity*> made = Convert(w, {0, 0, 10000, 10000});
        if (!c.made) {
            EXPECT_TRUE(made.empty());
            // The skipped cases leave the loop body here, so they have to do their own TearDown.
            TearDown();
            continue;
        }
        ASSERT_EQ(Kinds(made), std::vector<TkwCADEntities>{ceImageEnt});
        const auto* image = dynamic_cast<TkwDXFImageEnt*>(made[0]);
        // The region's 30 by 20 pixels at one unit a pixel. With the bounds of four thousand
        // million units across, which do not fit a 32-bit integer, the size has to come from the
        // region and still be 30 by 20.
        EXPECT_DOUBLE_EQ(image->Size().X, 30);
        EXPECT_DOUBLE_EQ(image->Size().Y, 20);
        EXPECT_DOUBLE_EQ(image->Point().X, 10);
        EXPECT_DOUBLE_EQ(image->Point().Y, -30);
        EXPECT_DOUBLE_EQ(image->UVector().X, 1);
        EXPECT_DOUBLE_EQ(image->VVector().Y, 1);
        TearDown();
    }
}

TEST_F(MetafileConverterTest, DataThatIsNoMetafileFailsWithAReasonAndMakesNothing) {
    // Sixty-four equal bytes, enough in number that the refusal does not rest on an empty input.
    const std::vector<uint8_t> junk(64, 0x41);
    TkwConvertMetafileToCad converter(conv.get(), {});
    EXPECT_FALSE(converter.Convert(junk));
    EXPECT_FALSE(converter.Error().empty());
    EXPECT_TRUE(Entities().empty());
}

// A file cut short converts what it holds, but the call fails: it is not the whole picture.
TEST_F(MetafileConverterTest, AMetafileCutShortKeepsWhatWasMadeAndFails) {
    EmfWriter w;
    Pen(w, 1, kBlue);
    Line(w, {0, 0}, {100, 100});
    Line(w, {0, 100}, {100, 0});
    platform::EmfHeader header;
    header.Bounds = {0, 0, 1000, 1000};
    header.Frame = {0, 0, 2540, 2540};
    std::vector<uint8_t> file = w.Finish(header);
    file.resize(file.size() - 8);  // the end-of-file record runs past the end
    // Set up by hand, because the Convert helper expects success and this call has to return
    // false.
    TkwConvertMetafileToCad converter(conv.get(), {});
    converter.SetScale(1);
    EXPECT_FALSE(converter.Convert(file));
    // Matches part of the converter's message, so a change of that wording has to be made here
    // too.
    EXPECT_NE(converter.Error().find("past the end"), std::string::npos) << converter.Error();
    // Both lines come before the cut and were converted already, so they stay in the drawing
    // although the call failed.
    EXPECT_EQ(Entities().size(), 2u);
}

}  // namespace
}  // namespace ravlin
