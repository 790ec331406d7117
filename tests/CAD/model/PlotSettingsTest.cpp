/*
 * Checks plot settings: how the margins, paper, frame and printable areas follow from paper size,
 * margins, origins, rotation and scale, and how defaults, landscape and extents rewrite those
 * inputs. Most cases fill the data through DataPtr and then ask the entity for a result, which
 * follows the data as it stands at the call. The area tests share the sheet built by Sheet, so a
 * change to its numbers alters the expected values in several tests.
 */
#include "CAD/model/PlotSettings.h"

#include <gtest/gtest.h>

#include "CAD/base/Tolerance.h"

namespace ravlin {
namespace {

// Takes the edges in the order left, top, right, bottom. In the margins and paper areas Top is the
// smaller Y value. Z must be exactly zero, without tolerance.
void ExpectArea(const TFRect& r, double left, double top, double right, double bottom) {
    EXPECT_NEAR(r.Left, left, 1e-9);
    EXPECT_NEAR(r.Top, top, 1e-9);
    EXPECT_NEAR(r.Right, right, 1e-9);
    EXPECT_NEAR(r.Bottom, bottom, 1e-9);
    EXPECT_EQ(r.Z1, 0);
    EXPECT_EQ(r.Z2, 0);
}

// 210 x 297 mm sheet, margins 5/10/15/20, two drawing units per millimetre.
TkwOwned<TkwDXFPlotSettings> Sheet(TkwPlotRotation rotation) {
    auto p = MakeEntity<TkwDXFPlotSettings>();
    TkwPlotSettingsData& d = *p->DataPtr();
    d.PlotPaperSize = {210, 297};
    d.UnprintableMargin = {5, 10, 15, 20};
    d.NumeratorOfCustomPrintScale = 1;
    d.DenominatorOfCustomPrintScale = 2;
    d.PlotOrigin = {1, 2};
    d.PaperImageOrigin = {3, 4};
    d.PlotRotation = rotation;
    return p;
}

// A new object and a reset one hold different defaults: the new one plots 1:1, the reset one fits
// to paper. A null argument picks the reset values; a given record is taken instead.
TEST(PlotSettings, NewObjectDefaults) {
    auto p = MakeEntity<TkwDXFPlotSettings>();
    EXPECT_EQ(p->Data(), DefaultPlotSettingsData());
    EXPECT_EQ(p->Data().PrintOrConfigName, "none_device");
    EXPECT_EQ(p->Data().PlotLayoutFlags.Bits(), 0x2B0u);
    EXPECT_DOUBLE_EQ(p->CustomPrintScaleKoef(), 1.0);
    EXPECT_FALSE(p->IsFitToPaper());  // standard scale type 16 is 1:1
    p->ResetForDefaultValue(nullptr);
    EXPECT_EQ(p->Data(), ResetPlotSettingsData());
    EXPECT_TRUE(p->IsFitToPaper());
    TkwPlotSettingsData own = DefaultPlotSettingsData();
    own.PaperSize = "mine";
    p->ResetForDefaultValue(&own);
    EXPECT_EQ(p->Data().PaperSize, "mine");
}

// The factor is denominator / numerator, divided by 25.4 more for inch plots: 2540 / 1 / 25.4 =
// 100. A zero numerator gives 1 instead of a division by zero.
TEST(PlotSettings, ScaleFactor) {
    struct Case {
        const char* name;
        TkwPlotPaperUnits units;
        double numerator, denominator, koef;
    } cases[] = {
        {"mm", ppuMM, 1, 2, 2},
        {"inch", ppuInches, 1, 25.4, 1},
        {"inch 1:100", ppuInches, 1, 2540, 100},
        {"zero numerator", ppuMM, 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = MakeEntity<TkwDXFPlotSettings>();
        p->SetPlotPaperUnits(c.units);
        p->SetCustomPrintScale({c.numerator, c.denominator});
        EXPECT_NEAR(p->CustomPrintScaleKoef(), c.koef, 1e-12);
    }
}

TEST(PlotSettings, AreasOfAnUnrotatedPlot) {
    auto p = Sheet(prNoRotation);
    // Origin (1, 2) scaled by -2, less the image origin (3, 4): (-5, -8).
    // Paper 420 x 594 less margins (10 + 30, 20 + 40).
    ExpectArea(p->PlotMarginsArea(), -5, -8, 375, 526);
    // The paper lies around the margins area: left -5 - 10, top -8 - 40 from the bottom margin,
    // right 375 + 30, bottom 526 + 20.
    ExpectArea(p->PlotPaperArea(), -15, -48, 405, 546);
    EXPECT_FALSE(p->LandScape());
}

TEST(PlotSettings, AreasOfARotatedPlot) {
    // The plot origin becomes (2, 1), scaled by -2 to (-4, -2); the image origin (3, 4) is not
    // exchanged, which gives (-7, -6). The width is 594 - 2 * (10 + 20) = 534, so the right edge
    // is 527.
    auto p = Sheet(pr90DegreesCounterCW);
    // Margins turn to (T, R, B, L); origin and paper exchange X and Y.
    ExpectArea(p->PlotMarginsArea(), -7, -6, 527, 374);
    ExpectArea(p->PlotPaperArea(), -27, -16, 567, 404);
    EXPECT_TRUE(p->LandScape());
}

// With scale 1 and both origins at zero, the margins area starts at (0, 0). The negated left and
// top edges of the paper are then the turned left and bottom margins themselves.
TEST(PlotSettings, MarginsFollowEachRotation) {
    struct Case {
        TkwPlotRotation rotation;
        double left, bottom;  // of the rotated margins, read back from the paper area
    } cases[] = {
        {prNoRotation, 5, 20},
        {pr90DegreesCounterCW, 10, 5},
        {prUpsideDown, 15, 10},
        {pr90DegreesCW, 20, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rotation));
        auto p = Sheet(c.rotation);
        p->SetCustomPrintScale({1, 1});
        p->DataPtr()->PlotOrigin = {};
        p->DataPtr()->PaperImageOrigin = {};
        TFRect paper = p->PlotPaperArea();
        EXPECT_DOUBLE_EQ(-paper.Left, c.left);
        EXPECT_DOUBLE_EQ(-paper.Top, c.bottom);
    }
}

// The factor is 25.4 / 25.4 = 1, so sizes stay as they are. The image origin becomes (1, 2) and
// the margins area starts at (-1, -2); its right edge is -1 + 100 - 1 - 3 = 95.
TEST(PlotSettings, AreasOfAnInchPlot) {
    auto p = MakeEntity<TkwDXFPlotSettings>();
    TkwPlotSettingsData& d = *p->DataPtr();
    d.PlotPaperUnits = ppuInches;
    d.PlotPaperSize = {100, 50};
    d.UnprintableMargin = {1, 2, 3, 4};
    d.NumeratorOfCustomPrintScale = 1;
    d.DenominatorOfCustomPrintScale = 25.4;
    // The image origin is divided by 25.4 for inch plots.
    d.PaperImageOrigin = {25.4, 50.8};
    EXPECT_DOUBLE_EQ(p->CustomPrintScaleKoef(), 1.0);
    ExpectArea(p->PlotMarginsArea(), -1, -2, 95, 42);
    ExpectArea(p->PlotPaperArea(), -2, -6, 98, 44);
}

TEST(PlotSettings, WindowPlotIsClippedToTheMargins) {
    auto p = Sheet(prNoRotation);
    // A reference to the live data: the later writes to the plot type and the window corners reach
    // the entity without a setter.
    TkwPlotSettingsData& d = *p->DataPtr();
    d.PlotWindowAreaMin = {100, -50};
    d.PlotWindowAreaMax = {400, 300};
    ExpectArea(p->PlotFrameArea(), 100, -50, 400, 300);
    // Not a window plot: the margins area as it is.
    ExpectArea(p->PlotPrintableArea(), -5, -8, 375, 526);
    d.PlotType = ptWindowSpecified;
    // X is cut from 400 to 375 and the lower Y from -50 to -8. Unlike the margins area, this
    // result has the larger Y in Top, so callers can't rely on one vertical order.
    ExpectArea(p->PlotPrintableArea(), 100, 300, 375, -8);
    // Window corners given the other way round give the same result.
    std::swap(d.PlotWindowAreaMin, d.PlotWindowAreaMax);
    ExpectArea(p->PlotPrintableArea(), 100, 300, 375, -8);
}

// The sheet is turned only when its own shape disagrees with the wanted one. Writing picks the
// clockwise turn, while reading takes a counterclockwise turn of an upright sheet as landscape
// too.
TEST(PlotSettings, LandScapeWrite) {
    struct Case {
        TF2DPoint paper;
        bool value;
        TkwPlotRotation rotation;
    } cases[] = {
        {{210, 297}, true, pr90DegreesCW},
        {{210, 297}, false, prNoRotation},
        {{297, 210}, true, prNoRotation},
        {{297, 210}, false, pr90DegreesCW},
    };
    for (const Case& c : cases) {
        auto p = MakeEntity<TkwDXFPlotSettings>();
        p->DataPtr()->PlotPaperSize = c.paper;
        p->SetLandScape(c.value);
        EXPECT_EQ(p->Data().PlotRotation, c.rotation);
        EXPECT_EQ(p->LandScape(), c.value);
    }
}

TEST(PlotSettings, NameAndPageSetupNameGoTogether) {
    auto p = MakeEntity<TkwDXFPlotSettings>();
    p->SetName("Setup A");
    EXPECT_EQ(p->PageSetupName(), "Setup A");
    p->SetPageSetupName("Setup B");
    EXPECT_EQ(p->Name(), "Setup B");
    // Assigning carries over both the data record and the name, so the page setup name stays in
    // step in the copy.
    auto q = MakeEntity<TkwDXFPlotSettings>();
    p->DataPtr()->PlotPaperSize = {1, 2};
    q->AssignEntity(p.get());
    EXPECT_EQ(q->Data(), p->Data());
    EXPECT_EQ(q->Name(), "Setup B");
}

// The boxes are written left, top, Z1, right, bottom, Z2. A4 less 3.2 on each side leaves 290.6 x
// 203.6; 290.6 / 100 = 2.906 is smaller than 203.6 / 50 = 4.072 and so sets the scale. The image
// origin is the negated lower left corner of the box.
TEST(PlotSettings, ExtentsOnTheDefaultSheet) {
    struct Case {
        const char* name;
        TFRect box;
        TkwPlotRotation rotation;
    } cases[] = {
        {"wide box", {10, 70, 0, 110, 20, 0}, prNoRotation},
        {"tall box turns the sheet", {10, 120, 0, 60, 20, 0}, pr90DegreesCounterCW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = MakeEntity<TkwDXFPlotSettings>();
        ASSERT_TRUE(p->SetDefaultValueByExtents(c.box, false));
        const TkwPlotSettingsData& d = p->Data();
        EXPECT_EQ(d.PlotType, ptDrawingExtents);
        EXPECT_TRUE(p->IsFitToPaper());
        EXPECT_EQ(d.PrintOrConfigName, "none_device");
        EXPECT_EQ(d.PlotPaperUnits, ppuMM);
        EXPECT_EQ(d.PaperSize, "A4");
        EXPECT_EQ(d.PlotRotation, c.rotation);
        EXPECT_DOUBLE_EQ(d.UnprintableMargin.Left, 3.2);
        EXPECT_DOUBLE_EQ(d.NumeratorOfCustomPrintScale, 1);
        // 100 x 50 on 290.6 x 203.6 (exchanged when turned): 290.6 / 100 limits.
        EXPECT_NEAR(d.DenominatorOfCustomPrintScale, 1 / 2.906, 1e-12);
        EXPECT_DOUBLE_EQ(d.PaperImageOrigin.X, -10);
        EXPECT_DOUBLE_EQ(d.PaperImageOrigin.Y, -20);
    }
}

// With the second argument true the paper takes the size of the box, 100 x 40, without margins and
// at factor 1, instead of fitting the box on A4.
TEST(PlotSettings, ExtentsKeepingTheBoxSize) {
    auto p = MakeEntity<TkwDXFPlotSettings>();
    ASSERT_TRUE(p->SetDefaultValueByExtents({0, 40, 0, 100, 0, 0}, true));
    EXPECT_EQ(p->Data().PaperSize, "none_device");
    EXPECT_DOUBLE_EQ(p->Data().PlotPaperSize.X, 100);
    EXPECT_DOUBLE_EQ(p->Data().PlotPaperSize.Y, 40);
    EXPECT_DOUBLE_EQ(p->Data().UnprintableMargin.Left, 0);
    EXPECT_DOUBLE_EQ(p->CustomPrintScaleKoef(), 1.0);
}

// A refused box still changes the settings: the plot type becomes extents and the scale 1:1. The
// odd scale 3:7 is set first so that the 1:1 can't be a leftover default. One NaN edge is enough
// for a refusal.
TEST(PlotSettings, ExtentsOfABadBoxGiveOneToOne) {
    TFRect nan = {0, 1, 0, 1, 0, 0};
    nan.Left = std::nan("");
    for (const TFRect& box : {EmptyFRect(), nan}) {
        auto p = MakeEntity<TkwDXFPlotSettings>();
        p->SetCustomPrintScale({3, 7});
        EXPECT_FALSE(p->SetDefaultValueByExtents(box, false));
        EXPECT_DOUBLE_EQ(p->Data().NumeratorOfCustomPrintScale, 1);
        EXPECT_DOUBLE_EQ(p->Data().DenominatorOfCustomPrintScale, 1);
        EXPECT_EQ(p->Data().PlotType, ptDrawingExtents);
    }
}

}  // namespace
}  // namespace ravlin
