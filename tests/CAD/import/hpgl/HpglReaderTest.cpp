/*
 * Runs short HP-GL plots through the reader and checks what comes out: entities, pages, pens, line
 * types, labels and the final pen position. LoadPlot takes the full path from raw bytes and is
 * compared through text dumps, while TPlot also gives access to the reader's state after the plot.
 * The reader keeps positions in plotter units, 40 to a millimetre, and the entities are in
 * millimetres, so PA100,100 ends at (2.5, 2.5). The model classes have to be registered before a
 * plot is loaded, which the fixtures do once for their suite.
 */
#include "CAD/import/hpgl/HpglReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/base/Unzip.h"
#include "CAD/import/hpgl/HpglLoad.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Splines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "PlotFiles.h"
#include "tests/support/TestFonts.h"

namespace ravlin {
namespace {

using testing::Dump;
using testing::TPlot;

class HpglReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }
};

// The whole load as the picture runs it: gzip, the reader, the loading protocol.
TkwConverterRef<TkwHPGLConverter> LoadPlot(std::string_view bytes) {
    auto conv = MakeConverter<TkwHPGLConverter>();
    // The span only points at the caller's bytes, so they have to outlive the read. They do,
    // because reading is finished before this function returns.
    platform::TMemoryViewStream stream(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    conv->SetLoading(true);
    ReadPlotData(*conv, stream);
    conv->SetLoading(false);
    return conv;
}

// 8-bit encoded polyline numbers: the sign in the lowest bit, base-64 digits, the last one
// from 191 up.
std::string PE(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t v : values) {
        // Doubling frees the lowest bit for the sign: 3 becomes 6 and -3 becomes 7.
        uint32_t n = v >= 0 ? uint32_t(v) * 2 : uint32_t(-v) * 2 + 1;
        // Digits go out lowest first. For 80 the number is 160 = 2 * 64 + 32, which gives the byte
        // 63 + 32 = 95 and then the closing byte 191 + 2 = 193. Zero is the single byte 191.
        while (n >= 64) {
            out += char(63 + (n & 63));
            n >>= 6;
        }
        out += char(191 + n);
    }
    return out;
}

std::vector<TFPoint> Points(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFPoint> out;
    for (auto [x, y] : xy) out.push_back({x, y, 0});
    return out;
}

void ExpectNear(const std::vector<TFPoint>& got, const std::vector<TFPoint>& want,
                const std::string& what) {
    // A failed size check leaves this helper before the loop, which would otherwise index past the
    // shorter list. The calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        // Parameters and the frame advance are kept in single precision.
        EXPECT_NEAR(got[i].X, want[i].X, 1e-5) << what << " point " << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 1e-5) << what << " point " << i;
    }
}

TEST_F(HpglReader, EveryIntakeFormGivesTheSameDrawing) {
    const std::string plot = "IN;SP1;PD;PA100,100;";
    const std::string want = Dump(*LoadPlot(plot));
    EXPECT_EQ(want, "Page01 FLATPOLY Pen 1 c1/536870911 w0.35 (0.000,0.000) (2.500,2.500)\n");
    // The folder entry comes first in the ZIP, so the loader has to pass it to reach the plot. The
    // two prologues hold a pen-down move to 900,900 that would change the dump if it were read as
    // part of the drawing.
    const struct {
        const char* form;
        std::string bytes;
    } forms[] = {
        {"gzip", testing::Gzip(plot)},
        {"ZIP behind a folder", testing::StoredZip({{"plots/", ""}, {"plots/a.plt", plot}})},
        {"UTF-16LE with mark", testing::Utf16LE(plot, true)},
        {"UTF-16LE without mark", testing::Utf16LE(plot, false)},
        {"UTF-16BE with mark", testing::Utf16BE(plot)},
        {"HDI prologue", "##HDI START\nPA900,900;PD;PA0,0;\n##HDI END\n" + plot},
        {"metafile prologue", "BEGMF PD;PA900,900; ENDMF" + plot},
    };
    for (const auto& f : forms) EXPECT_EQ(Dump(*LoadPlot(f.bytes)), want) << f.form;
}

TEST_F(HpglReader, FourBytesGiveAnEmptyDrawing) {
    TPlot plot("PD;P");
    EXPECT_EQ(Dump(*plot.Conv), "");
    // The running stage is missing: reading ends before even the complete PD at the front is
    // counted as an instruction.
    EXPECT_EQ(plot.Stages, (std::vector<int>{ppsStarting, ppsEnding}));
}

TEST_F(HpglReader, GzipBeyondTheUnpackLimitIsReadAsItIs) {
    const int64_t limit = UnpackOutputLimit();
    SetUnpackOutputLimit(1 << 20);
    // Eight megabytes of instructions in a few kilobytes.
    std::string many;
    while (many.size() < (8u << 20)) many += "PD;PA100,100;PA0,0;";
    const std::string bomb = testing::Gzip(many);
    // Shows that the packed data is small, so it is the unpacked size of eight megabytes that
    // meets the limit of one.
    ASSERT_LT(bomb.size(), 64u << 10);
    EXPECT_EQ(Dump(*LoadPlot(bomb)), "");
    SetUnpackOutputLimit(limit);
}

// The first cases bend the syntax: lower case, a line break inside a mnemonic, spaces around a
// comma and empty parameters, which are dropped so that PA10,,20 still means 10,20. An unknown
// instruction is skipped together with its numbers, and one with a malformed number moves nothing.
TEST_F(HpglReader, InstructionsAndParametersAsWritten) {
    const struct {
        std::string plot;
        // Expected points in millimetres. With P1 and P2 4000 units apart and a scale of 0 to 100,
        // one user unit is 40 plotter units, so PA50,50 lands on (50, 50). Encoded polylines move
        // relative to the pen, where 1 is 0.025 mm; "=" makes the pair absolute, so 80 is 2 mm,
        // and "<" makes it a move with the pen up. They draw without a PD.
        std::vector<TFPoint> part;
    } cases[] = {
        {"in;sp1;pa0,0;pd100,0;", Points({{0, 0}, {2.5, 0}})},
        {"IN;PD;P\r\nA10,10;", Points({{0, 0}, {0.25, 0.25}})},
        {"IN;PD;PA10 , 20;", Points({{0, 0}, {0.25, 0.5}})},
        {"IN;PD;PA,10,20;", Points({{0, 0}, {0.25, 0.5}})},
        {"IN;PD;PA10,,20;", Points({{0, 0}, {0.25, 0.5}})},
        {"IN;PD;XY1,2,3;PA10,20;", Points({{0, 0}, {0.25, 0.5}})},
        {"IN;PD;PA1.2.3;PA10,10;", Points({{0, 0}, {0.25, 0.25}})},
        {"IN;IP0,0,4000,4000;SC0,100,0,100;PA50,50;PD;PA60,50;", Points({{50, 50}, {60, 50}})},
        {"IN;RO90;PD;PA400,0;", Points({{0, 0}, {0, 10}})},
        {"IN;FR;PD;PA0,40;", Points({{0, 101.6}, {0, 102.6}})},
        {"IN;PD;PR10,10,10,10;", Points({{0, 0}, {0.25, 0.25}, {0.5, 0.5}})},
        {"IN;PU;PA40,40;PD;PE" + PE({1, 0}) + ";", Points({{1, 1}, {1.025, 1}})},
        {"IN;PA40,40;PE=" + PE({80, 0}) + ";", Points({{1, 1}, {2, 0}})},
        {"IN;PE<" + PE({40, 40, 40, 0}) + ";", Points({{1, 1}, {2, 1}})},
    };
    for (const auto& c : cases) {
        TPlot plot(c.plot);
        // Without an entity there are no parts to ask for, so the test stops here and names the
        // plot.
        ASSERT_GE(plot.Count(), 1) << c.plot;
        const auto parts = plot.FlatParts(0);
        ASSERT_EQ(parts.size(), 1u) << c.plot;
        ExpectNear(parts[0], c.part, c.plot);
    }
    // The bad number leaves the error flag set although reading continued and the next instruction
    // was drawn.
    EXPECT_TRUE(TPlot("IN;PD;PA1.2.3;PA10,10;").Reader->Error());
    EXPECT_FALSE(TPlot("IN;PD;PA1.5,2;").Reader->Error());
}

TEST_F(HpglReader, PagesAndPlotterWindow) {
    TPlot swapped("IN;IP;");
    // Without parameters P2 takes the default page of 8128 by 10160 with its sides exchanged.
    EXPECT_EQ(swapped.Reader->P2(), (TFPoint{10160, 8128, 0}));
    // Form feeds on a page with nothing drawn do not open another one. In the same way the PG that
    // closes the next plot leaves no empty third page.
    TPlot feeds("IN;\f\fPD;PA10,10;");
    EXPECT_EQ(feeds.Reader->LayoutNum(), 1);
    TPlot pages("IN;PD;PA10,10;PG;PD;PA20,20;PG;");
    ASSERT_EQ(pages.Reader->LayoutNum(), 2);
    EXPECT_EQ(pages.Page(0)->Name(), "Page01");
    EXPECT_EQ(pages.Page(1)->Name(), "Page02");
    EXPECT_EQ(pages.Count(1), 1);
    // The plot size is kept in plotter units: after PS the paper is the size given.
    TPlot sized("IN;PS20320,10160;PD;PA10,10;", true);
    EXPECT_EQ(sized.Reader->Page(), (TFPoint{20320, 10160, 0}));
    EXPECT_EQ(sized.Reader->Rotation(), 0);
    // A page that is higher than wide is turned by 90 degrees. The flag decides whether PS counts
    // at all: with false the default page stays.
    EXPECT_EQ(TPlot("IN;PS10160,20320;", true).Reader->Rotation(), 90);
    EXPECT_EQ(TPlot("IN;PS20320,10160;", false).Reader->Page(), (TFPoint{8128, 10160, 0}));
}

TEST_F(HpglReader, PensAndTheirLayers) {
    TPlot plain("IN;PD;PA10,10;");
    const TkwDXFEntity* line = plain.Entity(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Layer()->Name(), "Pen 1");
    EXPECT_EQ(line->ColorCAD().Color, kHPNoColor);
    EXPECT_DOUBLE_EQ(line->LineWeight(), 0.35);

    // Pen 2 changes from red to blue between two lines. Each line keeps the colour the pen had
    // when it was drawn, index 1 and then 5, while both share one layer, which keeps the colour of
    // the pen's first use.
    TPlot red("IN;SP2;PD;PA10,10;PC2,0,0,255;SP1;SP2;PA20,0;");
    ASSERT_EQ(red.Count(), 2);
    EXPECT_EQ(red.Entity(0)->ColorCAD(), (TkwColorCAD{acIndexColor, 1, {}}));
    EXPECT_EQ(red.Entity(0)->Layer()->Name(), "Pen 2");
    EXPECT_EQ(red.Entity(0)->Layer()->ColorCAD(), (TkwColorCAD{acIndexColor, 1, {}}));
    EXPECT_EQ(red.Entity(1)->ColorCAD(), (TkwColorCAD{acIndexColor, 5, {}}));
    EXPECT_EQ(red.Entity(1)->Layer(), red.Entity(0)->Layer());

    // Three zeros mean no colour of its own, not a fixed black. Other values are packed with red
    // in the lowest byte, and PC with only the pen number brings back that pen's default.
    EXPECT_EQ(TPlot("IN;PC3,0,0,0;").Reader->Pen(3).Color, kHPNoColor);
    EXPECT_EQ(TPlot("IN;PC3,1,2,3;").Reader->Pen(3).Color, 0x030201u);
    EXPECT_EQ(TPlot("IN;PC3,1,2,3;PC3;").Reader->Pen(3).Color, 0x008000u);
    // A width without a pen number goes to the pens at large, tested here on 256 and 0; with a
    // number it changes that pen alone, and PW without parameters restores 0.35.
    TPlot all("IN;PW0.5;");
    EXPECT_DOUBLE_EQ(all.Reader->Pen(256).Width, 0.5);
    EXPECT_DOUBLE_EQ(all.Reader->Pen(0).Width, 0.5);
    TPlot one("IN;PW0.7,3;");
    // 0.7 has no exact single-precision form, so it is compared with a tolerance, while 0.5 can be
    // compared directly.
    EXPECT_NEAR(one.Reader->Pen(3).Width, 0.7, 1e-6);
    EXPECT_DOUBLE_EQ(one.Reader->Pen(4).Width, 0.35);
    EXPECT_DOUBLE_EQ(TPlot("IN;PW0.5;PW;").Reader->Pen(9).Width, 0.35);
    // A pen number out of range is refused and the selected pen stays.
    EXPECT_EQ(TPlot("IN;SP300;").Reader->CurrentPen(), 1);

    TPlot shaded("IN;SP2;FT10,25;RA100,100;");
    ASSERT_EQ(shaded.Count(), 1);
    EXPECT_EQ(shaded.Entity(0)->EntName(), "FLATHATCH");
    // Shading of 25 percent mixes a quarter of the pen's red with three quarters of white: red
    // stays 255, green and blue become 0.75 * 255 = 191, which is 0xBF.
    EXPECT_EQ(shaded.Entity(0)->ColorCAD(), (TkwColorCAD{acRGBColor, 0xBFBFFF, {}}));
    EXPECT_FLOAT_EQ(TPlot("IN;FT10,25;FT1;").Reader->Shading(), 1);
}

TEST_F(HpglReader, LineTypes) {
    // The reader has no line type object for solid lines, so a null pointer is the normal answer
    // here and gets a name for the comparison.
    auto name = [](const TPlot& p) {
        return p.Reader->CurrentLineType() ? p.Reader->CurrentLineType()->Name() : "solid";
    };
    // In both cases the number in the name is the type plus 9: 2 gives 011 and -8 gives 001. LT
    // without a parameter, or with a type that does not exist, goes back to solid.
    EXPECT_EQ(name(TPlot("IN;LT2;")), "LType_011");
    EXPECT_EQ(name(TPlot("IN;LT-8;")), "LType_001");
    EXPECT_EQ(name(TPlot("IN;LT2;LT;")), "solid");
    EXPECT_EQ(name(TPlot("IN;LT2;LT99;")), "solid");
    // A built-in type has no length of its own: its pattern's length (10 mm) stands in.
    TPlot scaled("IN;LT2,20;");
    EXPECT_EQ(name(scaled), "LType_011");
    EXPECT_DOUBLE_EQ(scaled.Reader->LineTypeScale(), 2);
    // UL alone brings the built-in types back, so a length of 5 against the pattern's 10 gives
    // 0.5. UL2 without lengths gives a scale of 1 instead, whatever length LT asks for.
    EXPECT_DOUBLE_EQ(TPlot("IN;UL2,4,6;UL;LT2,5;").Reader->LineTypeScale(), 0.5);
    EXPECT_DOUBLE_EQ(TPlot("IN;UL2;LT2,5;").Reader->LineTypeScale(), 1);

    TPlot user("IN;UL3,40,10,40,10;LT3,50;");
    TkwDXFLineType* made = user.Reader->CurrentLineType();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "LType_018");
    const TkwLines* lines = made->Lines();
    ASSERT_EQ(lines->ElementsCount(), 4);
    // The lengths alternate between dash and gap, and gaps are stored as negative numbers. The
    // pattern is 40 + 10 + 40 + 10 = 100 long, so LT3,50 scales it by 0.5.
    const double want[] = {40, -10, 40, -10};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(lines->GetElement(i)->Dash, want[i]);
    EXPECT_DOUBLE_EQ(user.Reader->LineTypeScale(), 0.5);
}

TEST_F(HpglReader, SolidRunsMergeAndDashedLinesStayApart) {
    std::string plot = "IN;SP1;PA0,0;PD;";
    for (int32_t i = 1; i <= 10; ++i) plot += "PA" + std::to_string(i * 100) + ",0;";
    plot += "LT2;PA2000,0;LT;PA2100,0;";
    TPlot p(plot);
    // The dashed line does not end the run: the solid line after it joins the first ten.
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Entity(0)->EntName(), "FLATPOLY");
    // Each PA instruction adds a part of its own: ten from the loop and one for the solid line
    // drawn after the dashed one.
    EXPECT_EQ(p.FlatParts(0).size(), 11u);
    EXPECT_EQ(p.Entity(1)->EntName(), "LWPOLYLINE");
    EXPECT_EQ(p.Entity(1)->LineType()->Name(), "LType_011");
    // Another pen starts a run of its own.
    EXPECT_EQ(TPlot("IN;PD;PA10,0;SP2;PA20,0;SP1;PA30,0;").Count(), 3);
}

TEST_F(HpglReader, InputWindowsDissolveWhenNothingCrossesThem) {
    // Line and circle lie wholly inside the window, so they end up directly on the page, merged
    // into one entity, and no block is left behind.
    TPlot inside("IN;IW0,0,4000,4000;PA100,100;PD;PA200,200;CI50;");
    ASSERT_EQ(inside.Count(), 1);
    EXPECT_EQ(inside.Entity(0)->EntName(), "FLATPOLY");
    EXPECT_EQ(
        inside.Conv->GetCount(csBlocks) > 0 && inside.Conv->BlockByName("$00000001") != nullptr,
        false);

    // The line leaves the window at 400, so the content stays in a block that is shown through a
    // clipping insert. The clip edge is 400 / 40 = 10 mm.
    TPlot crossing("IN;IW0,0,400,400;PA100,100;PD;PA800,800;");
    ASSERT_EQ(crossing.Count(), 1);
    auto* insert = dynamic_cast<TkwCADClipInsert*>(crossing.Entity(0));
    ASSERT_NE(insert, nullptr);
    EXPECT_DOUBLE_EQ(insert->ClipBox().Right, 10);
    ASSERT_NE(insert->InsertBlock(), nullptr);
    EXPECT_EQ(insert->InsertBlock()->Name(), "$00000001");
    EXPECT_EQ(insert->InsertBlock()->Count(), 1);
}

TEST_F(HpglReader, ArcsCirclesAndRectangles) {
    // A quarter turn about (100, 0) from (200, 0) has a radius of 100 and ends at (100, 100). A
    // negative angle turns clockwise and ends at (100, -100).
    TPlot quarter("IN;PA200,0;PD;AA100,0,90;");
    EXPECT_NEAR(quarter.Reader->PenPos().X, 100, 1e-6);
    EXPECT_NEAR(quarter.Reader->PenPos().Y, 100, 1e-6);
    auto arc = quarter.FlatParts(0);
    ASSERT_EQ(arc.size(), 1u);
    EXPECT_NEAR(arc[0].front().X, 5, 1e-9);
    EXPECT_NEAR(arc[0].back().Y, 2.5, 1e-9);
    TPlot back("IN;PA200,0;PD;AA100,0,-90;");
    EXPECT_NEAR(back.Reader->PenPos().X, 100, 1e-6);
    EXPECT_NEAR(back.Reader->PenPos().Y, -100, 1e-6);

    // Three points on one line define no circle: nothing is drawn and the pen stays at the start.
    TPlot collinear("IN;PA10,0;PD;AT100,0,200,0;");
    EXPECT_EQ(collinear.Count(), 0);
    EXPECT_EQ(collinear.Reader->PenPos(), (TFPoint{10, 0, 0}));
    // From (40,0) through (0,-40) to (0,40): three quarters of a turn, clockwise.
    TPlot through("IN;LT2;PA40,0;PD;AT0,-40,0,40;");
    auto* big = dynamic_cast<TkwDXFArc*>(through.Entity(0));
    ASSERT_NE(big, nullptr);
    // The arc entity runs counter-clockwise from start to end, so the clockwise sweep shows up as
    // a positive 270. The dashed line type is what keeps the arc an entity of its own.
    EXPECT_NEAR(big->EndAngle() - big->StartAngle(), 270, 1e-9);
    EXPECT_NEAR(through.Reader->PenPos().X, 0, 1e-6);
    EXPECT_NEAR(through.Reader->PenPos().Y, 40, 1e-6);

    // The corner is relative to the pen, so the rectangle spans 40 to 140 units, 1 to 3.5 mm. Its
    // outline is closed with a fifth point and the pen does not move.
    TPlot square("IN;PA40,40;ER100,100;");
    EXPECT_EQ(square.Reader->PenPos(), (TFPoint{40, 40, 0}));
    auto box = square.FlatParts(0);
    ASSERT_EQ(box.size(), 1u);
    ExpectNear(box[0], Points({{1, 1}, {3.5, 1}, {3.5, 3.5}, {1, 3.5}, {1, 1}}), "ER");

    // The circle lifts the pen, so the PA after it draws nothing and the circle remains the only
    // part.
    TPlot circle("IN;PD;CI50;PA100,0;");
    EXPECT_FALSE(circle.Reader->PenDown());
    EXPECT_EQ(circle.FlatParts(0).size(), 1u);
}

TEST_F(HpglReader, PolygonModeFillsAndOutlines) {
    const std::string square = "PA0,0;PM0;PD;PA400,0,400,400,0,400;PM2;";
    TPlot filled("IN;" + square + "FP;EP;");
    ASSERT_EQ(filled.Count(), 2);
    auto* hatch = dynamic_cast<TkwFlatHatch*>(filled.Entity(0));
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->Counts()[0], 1);
    EXPECT_EQ(filled.Entity(1)->EntName(), "FLATPOLY");
    // The plot gives the start and three corners; closing the polygon at PM2 adds the return to
    // the start as the fifth point.
    EXPECT_EQ(filled.FlatParts(1)[0].size(), 5u);

    TPlot two(
        "IN;PA0,0;PM0;PD;PA400,0,400,400,0,400,0,0;PM1;PU;PA100,100;PD;PA200,100,200,200;"
        "PM2;FP;");
    auto* holes = dynamic_cast<TkwFlatHatch*>(two.Entity(0));
    ASSERT_NE(holes, nullptr);
    // PM1 ends one contour and lets the next begin, so the inner shape becomes a second contour of
    // the same hatch, not a hatch of its own.
    EXPECT_EQ(holes->Counts()[0], 2);
}

TEST_F(HpglReader, BezierCurves) {
    TPlot one("IN;LT2;PA0,0;PD;BZ0,100,100,100,100,0;");
    auto* spline = dynamic_cast<TkwDXFSpline*>(one.Entity(0));
    ASSERT_NE(spline, nullptr);
    // The pen position is the first control point and BZ supplies the other three. The knots
    // repeat four times at either end, so the curve starts and ends on its outer points.
    EXPECT_EQ(spline->ControlCount(), 4);
    std::vector<double> knots;
    for (int32_t i = 0; i < spline->KnotCount(); ++i) knots.push_back(spline->GetKnot(i));
    EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // Four numbers make only two of the three points a curve needs, so nothing is drawn.
    EXPECT_EQ(TPlot("IN;PD;BZ0,100,100,100;").Count(), 0);
    TPlot relative("IN;PA0,0;PD;BR0,100,100,100,100,0;");
    // All three points of BR count from the start of the curve. Added one to the next, they would
    // end at (200, 200).
    EXPECT_EQ(relative.Reader->PenPos(), (TFPoint{100, 0, 0}));
    TPlot twice("IN;LT2;PA0,0;PD;BR0,100,100,100,100,0,0,100,100,100,100,0;");
    EXPECT_EQ(twice.Reader->PenPos(), (TFPoint{200, 0, 0}));
    auto* joined = dynamic_cast<TkwDXFSpline*>(twice.Entity(0));
    ASSERT_NE(joined, nullptr);
    // A second curve in the same BR counts from the end of the first, and both go into one spline.
    // Point 7 is the end of the second curve, 200 / 40 = 5 mm.
    EXPECT_EQ(joined->GetControlPoint(7).X, 5);
}

TEST_F(HpglReader, StopLoadingEndsAfterTheInstructionInProgress) {
    std::string plot = "IN;PD;";
    for (int32_t i = 0; i < 100; ++i) plot += "PA" + std::to_string(i * 10) + ",10;";
    auto conv = MakeConverter<TkwHPGLConverter>();
    platform::TMemoryViewStream stream(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plot.data()), plot.size()));
    conv->SetLoading(true);
    // The converter and the stream are declared earlier, so they outlive the reader that is given
    // pointers to them.
    TkwHPGLReader reader(conv.get(), &stream);
    int32_t instructions = 0;
    reader.OnProgress = [&](uint8_t stage, int64_t, int64_t) {
        // The stop is asked for during the fifth of more than a hundred instructions, and the
        // count must stay at five. The line types and the text style have to be there all the same
        // after an interrupted load.
        if (stage == ppsRunning && ++instructions == 5) conv->StopLoading();
    };
    reader.ReadFile();
    conv->SetLoading(false);
    EXPECT_EQ(instructions, 5);
    EXPECT_NE(conv->LTypeByName("CONTINUOUS"), nullptr);
    EXPECT_NE(conv->LTypeByName("LType_017"), nullptr);
    EXPECT_NE(conv->StyleByName("STANDARD"), nullptr);
}

class HpglLabels : public HpglReader {
protected:
    // This function hides the one of the base fixture, so the registration is repeated. Label
    // widths depend on the font, which is why the fonts are fixed for this suite.
    static void SetUpTestSuite() {
        RegisterModelClasses();
        qeltest::PinTestFonts();
    }
    // The pointers lead to the plot's own entities, so the plot has to live while they are used. A
    // temporary TPlot lasts to the end of its full expression, which is enough for the one-line
    // checks.
    static std::vector<TkwDXFText*> Texts(const TPlot& plot) {
        std::vector<TkwDXFText*> texts;
        for (int32_t i = 0; i < plot.Count(); ++i)
            if (auto* text = dynamic_cast<TkwDXFText*>(plot.Entity(i))) texts.push_back(text);
        return texts;
    }
    static double Width(const TkwDXFText& text) { return text.Box().Right - text.Box().Left; }
};

TEST_F(HpglLabels, TerminatorsAndLineBreaks) {
    TPlot at("IN;DT@;PA400,400;LBAB@;PA0,0;PD;PA40,0;");
    auto texts = Texts(at);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text(), "AB");
    EXPECT_EQ(texts[0]->Style()->Name(), "STANDARD");
    EXPECT_EQ(texts[0]->Point(), (TFPoint{10, 10, 0}));
    EXPECT_EQ(at.Reader->LabelTerminator(), '@');
    // IN drops a terminator chosen with DT and returns to the character with code 3.
    EXPECT_EQ(TPlot("DT@;IN;").Reader->LabelTerminator(), 3);
    // The pen stands behind the label: the line after it starts where the pen is.
    EXPECT_NEAR(TPlot("IN;PA400,400;LBAB\x03").Reader->PenPos().X, 400 + Width(*texts[0]) * 40,
                1e-6);
    // A label without its terminator ends with the data.
    EXPECT_EQ(Texts(TPlot("IN;LBopen end")).at(0)->Text(), "open end");

    TPlot lines("IN;PA400,400;LBAB\r\nCD\x03");
    texts = Texts(lines);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->Text(), "CD");
    EXPECT_EQ(texts[1]->Point(), texts[0]->Point());

    // Empty and blank pieces make nothing and leave the pen.
    for (const char* blank :
         {"IN;PA400,0;LB\x03", "IN;PA400,0;LB   \x03", "IN;PA400,0;LB\x01 \x02\x03"}) {
        TPlot plot(blank);
        EXPECT_EQ(plot.Count(), 0) << blank;
        EXPECT_EQ(plot.Reader->PenPos(), (TFPoint{400, 0, 0})) << blank;
    }
    // Bytes above 127 are the characters of their codes.
    EXPECT_EQ(Texts(TPlot("IN;LB\xB0\xE9\x03")).at(0)->Text(), "\u00B0\u00E9");
}

TEST_F(HpglLabels, SizeSlantDirectionAndOrigin) {
    const struct {
        const char* plot;
        // SI gives centimetres: 0.3 is 3 mm, and the text height is 1.05 times that. SL takes the
        // tangent of the slant, so 1 is 45 degrees. DI and DR take a direction vector, whose angle
        // adds to that of RO: 90 + 90 = 180.
        double height, scale, slant, rotation;
        uint8_t align;
    } cases[] = {
        {"IN;SI0.2,0.3;LBA\x03", 3.15, 1.6 * 0.2 / 0.3, 0, 0, 0},
        {"IN;SI;LBA\x03", 4.057, 1, 0, 0, 0},
        {"IN;LBA\x03", 4.057, 0.4, 0, 0, 0},
        {"IN;SL1;LBA\x03", 4.057, 0.4, 45.0000008, 0, 0},
        {"IN;SL1;SL;LBA\x03", 4.057, 0.4, 0, 0, 0},
        {"IN;DI0,1;LBA\x03", 4.057, 0.4, 0, 90, 0},
        {"IN;DR-1,0;LBA\x03", 4.057, 0.4, 0, 180, 0},
        {"IN;RO90;DI0,1;LBA\x03", 4.057, 0.4, 0, 180, 0},
        {"IN;DI0,1;DI;LBA\x03", 4.057, 0.4, 0, 0, 0},
        {"IN;LO5;LBA\x03", 4.057, 0.4, 0, 0, 1},
        {"IN;LO16;LBA\x03", 4.057, 0.4, 0, 0, 1},
        {"IN;LO8;LBA\x03", 4.057, 0.4, 0, 0, 2},
        {"IN;LO2;LBA\x03", 4.057, 0.4, 0, 0, 0},
        {"IN;LO5;LO;LBA\x03", 4.057, 0.4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TPlot plot(c.plot);
        auto texts = Texts(plot);
        ASSERT_EQ(texts.size(), 1u) << c.plot;
        EXPECT_NEAR(texts[0]->Height(), c.height, 1e-5) << c.plot;
        EXPECT_NEAR(texts[0]->Scale(), c.scale, 1e-5) << c.plot;
        EXPECT_NEAR(texts[0]->ObliqueAngle(), c.slant, 1e-5) << c.plot;
        EXPECT_NEAR(texts[0]->Rotation(), c.rotation, 1e-4) << c.plot;
        EXPECT_EQ(texts[0]->HAlign(), c.align) << c.plot;
        EXPECT_EQ(texts[0]->VAlign(), 0) << c.plot;
    }
    // Relative size: percentages of P2 - P1, the width a "W" measures.
    TPlot relative("IN;IP0,0,4000,4000;SR;LBW\x03");
    auto texts = Texts(relative);
    ASSERT_EQ(texts.size(), 1u);
    // The height is 1.5 percent of 4000 units, 60 units or 1.5 mm. The width is 0.75 percent, 30
    // units or 0.75 mm.
    EXPECT_NEAR(texts[0]->Height(), 1.5, 1e-5);
    EXPECT_NEAR(Width(*texts[0]), 0.0075 * 0.025 * 4000, 1e-3);
    EXPECT_NE(texts[0]->Scale(), 1);
    // Slant and alignment survive IN; size and direction do not.
    TPlot kept("IN;SL1;LO5;SI1,1;DI0,1;IN;LBA\x03");
    EXPECT_NEAR(Texts(kept).at(0)->ObliqueAngle(), 45, 1e-4);
    EXPECT_EQ(Texts(kept).at(0)->HAlign(), 1);
    EXPECT_NEAR(Texts(kept).at(0)->Height(), 4.057, 1e-5);
    EXPECT_EQ(Texts(kept).at(0)->Rotation(), 0);
}

TEST_F(HpglLabels, CharacterPlotMovesThePenByCells) {
    // The cell is the box of a "Q" in the current size.
    TPlot q("IN;SI0.2,0.3;LBQ\x03");
    ASSERT_EQ(Texts(q).size(), 1u);
    const TFRect cell = Texts(q)[0]->Box();
    // The height is taken without its sign, so it does not matter which of the two edges has the
    // larger value.
    const double w = cell.Right - cell.Left, h = std::abs(cell.Top - cell.Bottom);

    TPlot spaces("IN;SI0.2,0.3;PA400,400;CP2,0;");
    EXPECT_NEAR(spaces.Reader->PenPos().X, 400 + 2 * 40 * w, 1e-6);
    EXPECT_NEAR(spaces.Reader->PenPos().Y, 400, 1e-6);
    TPlot turned("IN;SI0.2,0.3;DI0,1;PA400,400;CP2,0;");
    EXPECT_NEAR(turned.Reader->PenPos().X, 400, 1e-6);
    // With the text direction pointing up, the same two cells move the pen along Y and leave X
    // alone.
    EXPECT_NEAR(turned.Reader->PenPos().Y, 400 + 2 * 40 * w, 1e-6);
    // Alone: a line down, 1.7 cells, back to where the label line began.
    TPlot feed(
        "IN;SI0.2,0.3;PA400,400;LBABC\x03"
        "CP;");
    EXPECT_NEAR(feed.Reader->PenPos().X, 400, 1e-6);
    // 1.7 cells at 40 units to a millimetre make 68 times the cell height. The label's position
    // below is in millimetres, so there the same distance is divided by 40 again.
    EXPECT_NEAR(feed.Reader->PenPos().Y, 400 - 68 * h, 1e-6);
    TPlot next(
        "IN;SI0.2,0.3;PA400,400;LBAB\x03"
        "CP;LBCD\x03");
    ASSERT_EQ(Texts(next).size(), 2u);
    EXPECT_NEAR(Texts(next)[1]->Point().X, 10, 1e-6);
    EXPECT_NEAR(Texts(next)[1]->Point().Y, 10 - 68 * h / 40, 1e-6);
    // CP with only one of its two numbers leaves the pen where it is.
    EXPECT_EQ(TPlot("IN;PA400,400;CP1;").Reader->PenPos(), (TFPoint{400, 400, 0}));
}

}  // namespace
}  // namespace ravlin
