// The small tools of the navigator: the system-menu icon areas, the units of a layout and the
// view box of the active viewport.
#include <gtest/gtest.h>

#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/model/VPortRecord.h"
#include "CAD/model/ViewState.h"
#include "NavigatorFixtures.h"
#include "engine/SysMenuIcons.h"
#include "engine/UnitsParameters.h"
#include "engine/ViewportViewBox.h"

using namespace navtest;

namespace {

// The icons fill the row from the right edge inwards: with a width of 16 the three spans are 282
// to 298, 266 to 282 and 250 to 266, so one icon's left edge is its neighbour's right edge.
TEST_F(NavigatorTest, SysMenuIconsSitAtTheTopRightCorner) {
    TkwSysMenuIcons icons(nav.get());
    EXPECT_TRUE(nav->ShowHint());
    EXPECT_EQ(icons.GetSysMenuIconRect(smiClose), (TRect{282, 2, 298, 14}));
    EXPECT_EQ(icons.GetSysMenuIconRect(smiRestore), (TRect{266, 2, 282, 14}));
    EXPECT_EQ(icons.GetSysMenuIconRect(smiMinimize), (TRect{250, 2, 266, 14}));
    // The left and top edges belong to the icon area and the right and bottom ones do not: x 297
    // and y 13 still hit, while x 298 and y 14 miss.
    EXPECT_TRUE(icons.PointInIcons({250, 2}));
    EXPECT_TRUE(icons.PointInIcons({297, 13}));
    EXPECT_FALSE(icons.PointInIcons({298, 5}));
    EXPECT_FALSE(icons.PointInIcons({260, 14}));
    EXPECT_EQ(icons.HintMinimize(), "Minimize");
    EXPECT_EQ(icons.HintClose(), "Close");
    EXPECT_EQ(icons.HintRestoreDown(), "Restore Down");
    // A cursor change of the navigator is heard and kept.
    EXPECT_EQ(icons.StoredCursor(), 6);
    nav->SetCursor(crHandFlat);
    EXPECT_EQ(icons.StoredCursor(), crHandFlat);
}

TEST_F(NavigatorTest, SysMenuIconsGiveTheHintsBackWhenTheyGo) {
    {
        // The inner block ends the life of the icons, so that the check after it sees what their
        // destructor did to the navigator's hint flag.
        TkwSysMenuIcons icons(nav.get());
        icons.SetWidth(20);
        // The third icon from the right starts three widths before the right edge: 298 - 3 * 20 =
        // 238.
        EXPECT_EQ(icons.GetSysMenuIconRect(smiMinimize), (TRect{238, 2, 258, 14}));
    }
    EXPECT_FALSE(nav->ShowHint());
}

TEST_F(NavigatorTest, PaperLayoutUnitsFollowItsPaperUnits) {
    TkwCADImage* image = ShowBox(100, 50);
    auto* sheet = dynamic_cast<TkwDXFLayout*>(image->GetLayout(1));
    ASSERT_NE(sheet, nullptr);
    struct Case {
        TkwPlotPaperUnits units;
        const char* text;
        int32_t result;
    } cases[] = {{ppuInches, "Inches", 1}, {ppuMM, "Inches", 1}, {ppuPixels, "MM", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        sheet->SetPlotPaperUnits(c.units);
        // The factor is the print scale as a fraction: a denominator of 4 gives 1/4 = 0.25.
        sheet->PlotSettings()->DataPtr()->DenominatorOfCustomPrintScale = 4;
        std::string units, alt = "kept";
        double altFactor = 0, factor = 0;
        EXPECT_EQ(GetUnitsParameters(image, sheet, units, altFactor, alt, factor), c.result);
        EXPECT_EQ(units, c.text);
        EXPECT_EQ(factor, 0.25);
        // A paper layout reports no alternate units: the factor comes back as -1 and the caller's
        // alt string keeps its text.
        EXPECT_EQ(altFactor, -1);
        EXPECT_EQ(alt, "kept");
    }
    std::string units, alt;
    double altFactor = 0, factor = 0;
    // A denominator this close to zero is not divided by, which would give a factor of ten
    // million; the factor falls back to 1.
    sheet->PlotSettings()->DataPtr()->DenominatorOfCustomPrintScale = 1e-7;
    GetUnitsParameters(image, sheet, units, altFactor, alt, factor);
    EXPECT_EQ(factor, 1);
    EXPECT_EQ(GetUnitsParameters(nullptr, sheet, units, altFactor, alt, factor), 0);
    EXPECT_EQ(factor, 1);
}

TEST_F(NavigatorTest, ModelUnitsComeFromTheHeader) {
    TkwCADImage* image = ShowBox(100, 50);
    // This is a reference into the drawing's header, so the changes made to it further down reach
    // the next call without being written back.
    TkwDimStyle& dims = image->Converter()->HeadVarStructPtr()->DimProps;
    dims.Post = "<> mm";
    dims.LFac = 2;
    dims.Alt = false;
    image->Converter()->HeadVarStructPtr()->Measurement = true;
    std::string units, alt = "x";
    double altFactor = 0, factor = 0;
    EXPECT_EQ(GetUnitsParameters(image, image->GetLayout(0), units, altFactor, alt, factor), 2);
    EXPECT_EQ(units, "<> mm");
    EXPECT_EQ(factor, 2);
    // The string began as "x", so the empty result shows that alt is cleared when alternate units
    // are off, unlike on a paper layout, where it is left alone.
    EXPECT_EQ(alt, "");
    EXPECT_EQ(altFactor, 1);
    dims.Alt = true;
    dims.APost = "in";
    dims.AltF = 0.0393;
    GetUnitsParameters(image, image->GetLayout(0), units, altFactor, alt, factor);
    EXPECT_EQ(alt, "in");
    EXPECT_EQ(altFactor, 0.0393);
}

TEST_F(NavigatorTest, VPortViewBoxOfARasterPictureIsEmpty) {
    CountingGraphic raster(10, 10);
    const TFRect box = GetVPortViewBox(&raster);
    EXPECT_EQ(box, EmptyFRect());
    // The empty box is inverted, with its left at a huge positive and its top at a huge negative
    // value, so it cannot be mistaken for a box of no size at the origin.
    EXPECT_EQ(box.Left, 1e20);
    EXPECT_EQ(box.Top, -1e20);
    EXPECT_EQ(GetVPortViewBox(nullptr), EmptyFRect());
}

TEST_F(NavigatorTest, VPortViewBoxIsTheViewAroundItsCentre) {
    TkwCADImage* image = ShowBox(100, 50);
    TkwDXFVport* vport = GetActiveVPort(*image->Converter());
    ASSERT_NE(vport, nullptr);
    // The view centre is relative to the target, so the box lies around (40 + 10, 20 + 5) = (50,
    // 25). Half the height is 15 and half the width is 30 * 2 / 2 = 30, which gives 20 to 80
    // across and 10 to 40 upwards.
    vport->SetViewCenterPoint({40, 20, 0});
    vport->SetViewTarget({10, 5, 0});
    vport->SetViewHeight(30);
    vport->SetViewAspectRatio(2);
    // An identity twist keeps the view unrotated, so the expected edges follow from centre and
    // size alone.
    image->Converter()->ViewTwistMatrix = IdentityMatrix();
    const TFRect box = GetVPortViewBox(image);
    EXPECT_NEAR(box.Left, 20, 1e-9);
    EXPECT_NEAR(box.Right, 80, 1e-9);
    EXPECT_NEAR(box.Bottom, 10, 1e-9);
    EXPECT_NEAR(box.Top, 40, 1e-9);
}

}  // namespace
