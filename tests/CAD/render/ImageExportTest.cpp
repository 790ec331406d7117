// The drawing as a metafile and the sheet of paper under a layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CAD/model/Hatches.h"
#include "CAD/model/PlotSettings.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/ScreenMetrics.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Golden.h"

using namespace ravlin;
using namespace rendertest;

namespace {

// A screen of the given resolution for the duration.
struct ScreenScope {
    // Initialised before the constructor body runs, so it holds the settings as they were until s
    // replaces them. The destructor puts them back even when an ASSERT leaves the test early.
    platform::TScreenSettings saved = platform::ScreenSettings();
    explicit ScreenScope(platform::TScreenSettings s) { platform::ScreenSettings() = s; }
    ~ScreenScope() { platform::ScreenSettings() = saved; }
};

class ExportTest : public RoutinesTest {
protected:
    // The border is switched off and the layout made current before GetExtents, so that the box is
    // worked out for that state. The result is not used here; the call is made for what it leaves
    // in the image.
    void Prepare(TkwDXFLayout* layout) {
        image->SetIsWithoutBorder(true);
        image->SetCurrentLayout(layout);
        image->GetExtents();
    }
    // Paper of 200 x 140 mm with margins of 10 and the window (30, 20)-(120, 100).
    TkwDXFPlotSettings* SetPaper(TkwPlotType AType) {
        // A sheet without plot settings gives null, which the callers check with ASSERT_NE before
        // they go on.
        TkwDXFPlotSettings* plot = sheet->PlotSettings();
        if (!plot) return nullptr;
        // The data is changed in place through the pointer. The fields below get the same values
        // on each call, so only AType tells two calls apart.
        TkwPlotSettingsData& d = *plot->DataPtr();
        d.PlotPaperUnits = ppuMM;
        d.PlotLayoutFlags = {};
        d.NumeratorOfCustomPrintScale = 1;
        d.DenominatorOfCustomPrintScale = 1;
        d.PlotPaperSize = {200, 140};
        d.UnprintableMargin = {10, 10, 10, 10};
        d.PlotOrigin = {0, 0};
        d.PaperImageOrigin = {0, 0};
        d.PlotRotation = prNoRotation;
        d.PlotType = AType;
        d.PlotWindowAreaMin = {30, 20};
        d.PlotWindowAreaMax = {120, 100};
        return plot;
    }
    // Puts a cross-hatched rectangle of 60 x 40 units into the model in colour 3, the green that
    // the replay test counts. The polyline passes to the hatch and the hatch to the model.
    void AddCrossHatch() {
        auto hatch = MakeEntity<TkwCADHatch>();
        hatch->SetFillStyle(fsCross);
        auto poly = std::make_unique<Tkw2DPolyline>();
        for (const TF2DPoint& p : {TF2DPoint{20, 20}, {80, 20}, {80, 60}, {20, 60}})
            poly->AddVertex(p);
        // Only four vertices are given, so the edge from (20, 60) back to (20, 20) comes from this
        // flag.
        poly->SetClosed(true);
        hatch->AddBoundaryList(kBoundaryExternal | kBoundaryPolyline)->Add(std::move(poly));
        Add(model, std::move(hatch), "0", 3);
    }
};

TEST_F(ExportTest, MetafileSizeIsKeptWithinWhatTheScreenAddresses) {
    // 400 pixels over 100 millimetres: a quarter of a millimetre a pixel.
    ScreenScope screen({400, 400, 102, 32});
    BuildModel();
    Prepare(model);
    struct Case {
        int32_t w, h, expectW, expectH;
    };
    // Sizes are in hundredths of a millimetre, so a pixel is 25 units. The longer side is cut to
    // 819125, which is 32765 pixels, and the shorter one shrinks with it: half of that is
    // 409562.5, expected as 409562. The last case is small enough to stay as asked.
    const Case cases[] = {{10000000, 5000000, 819125, 409562},
                          {5000000, 10000000, 409562, 819125},
                          {20000, 10000, 20000, 10000}};
    for (const Case& c : cases) {
        platform::TRect drawn{};
        // Set anew for each case, because an export clears the handler, as the last check of the
        // loop demands.
        image->OnMetafileExport = [&](platform::Canvas&, const platform::TRect& r) { drawn = r; };
        const std::unique_ptr<platform::Metafile> mf = image->ExportToMetafile(c.w, c.h);
        ASSERT_NE(mf, nullptr);
        EXPECT_EQ(mf->MMWidth(), c.expectW) << c.w;
        EXPECT_EQ(mf->MMHeight(), c.expectH) << c.w;
        // The rectangle handed to the event is in pixels: 409562 / 25 is 16382.48, so 16382 is
        // expected.
        EXPECT_EQ(drawn.Right, int32_t(std::nearbyint(c.expectW / 25.0))) << c.w;
        EXPECT_FALSE(image->OnMetafileExport) << "the event serves one export";
    }
}

TEST_F(ExportTest, TheMetafileReplayedEqualsTheDirectDrawing) {
    BuildModel();
    AddCrossHatch();
    Prepare(model);
    // 200 x 100 pixels at the screen's 96 pixels an inch.
    const std::unique_ptr<platform::Metafile> mf = image->ExportToMetafile(5292, 2646);
    ASSERT_NE(mf, nullptr);
    // At 96 pixels an inch 5292 hundredths of a millimetre come to 200.01 pixels and 2646 to
    // 100.01, so the recording is replayed at about its own size.
    Bitmap replayed(200, 100, platform::pf32bit), direct(200, 100, platform::pf32bit);
    replayed.Fill(platform::clWhite);
    direct.Fill(platform::clWhite);
    mf->Draw(replayed.GetCanvas(), {0, 0, 200, 100});
    image->Draw(direct.GetCanvas(), {0, 0, 200, 100});
    int differ = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) differ += replayed.Pixel(x, y) != direct.Pixel(x, y);
    EXPECT_EQ(differ, 0);
    // Two blank bitmaps would also be equal, so the direct drawing must be seen to hold the hatch.
    EXPECT_GT(CountColor(direct, kGreen), 100) << "the hatch is there";
}

TEST_F(ExportTest, AssignToStretchesTheDrawingOverABitmapOrIntoAMetafile) {
    BuildModel();
    Prepare(model);
    Bitmap b(60, 40, platform::pf32bit);
    image->AssignTo(b);
    EXPECT_GT(CountColor(b, kBlue), 0);
    platform::Metafile mf;
    // AssignTo is given no size, so the metafile gets one of 20 x 10 mm beforehand.
    mf.SetMMWidth(2000);
    mf.SetMMHeight(1000);
    image->AssignTo(mf);
    EXPECT_FALSE(mf.Empty());
}

TEST_F(ExportTest, TheAxesMarkerStandsAtTheOriginInItsThreeColours) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0");
    Prepare(model);
    const uint32_t red = 0x0000FF, green = 0x8CEA44;
    // Each check compares with axes itself, so the same lines demand that the marker is absent in
    // the first pass and present in the second.
    for (const bool axes : {false, true}) {
        image->IsDraw3DAxes = axes;
        // One pixel more than the drawing rectangle each way, so that row 100, where the X axis
        // may fall, can be read.
        Bitmap b(101, 101, platform::pf32bit);
        b.Fill(platform::clWhite);
        image->Draw(b.GetCanvas(), {0, 0, 100, 100});
        // The X axis runs right from the origin at the bottom left, the Y axis up.
        EXPECT_EQ(b.Pixel(5, 100) == red || b.Pixel(5, 99) == red, axes) << axes;
        EXPECT_EQ(b.Pixel(0, 95) == green || b.Pixel(1, 95) == green, axes) << axes;
    }
    image->IsDraw3DAxes = false;
}

TEST_F(ExportTest, APlotDrawsOnlyWhatItPrintsWhenThePlotSettingsAreUsed) {
    for (const TkwPlotType type : {ptLayoutInformation, ptWindowSpecified}) {
        // The line runs far past both sides of the 200 mm sheet, so where its red ends is decided
        // by the clipping and not by its own ends.
        TkwDXFLine* across = AddLine(sheet, {-500, 60, 0}, {700, 60, 0}, "0", 1);
        TkwDXFPlotSettings* plot = SetPaper(type);
        ASSERT_NE(plot, nullptr);
        image->SetUsePlotSetting(true);
        const Bitmap b = Render(sheet, 240, 180);
        image->SetUsePlotSetting(false);
        const TFRect printed =
            type == ptWindowSpecified ? plot->PlotFrameArea() : plot->PlotMarginsArea();
        // The area may have its sides in either order, so the smaller one is taken as the left
        // edge.
        const double left = std::min(printed.Left, printed.Right);
        // One point lies five units inside the printed edge and one five units outside, both on
        // the line. GetPoint is asked after Render, so that it maps them as the picture was drawn.
        const auto inside = image->GetPoint({left + 5, 60, 0});
        const auto outside = image->GetPoint({left - 5, 60, 0});
        EXPECT_EQ(b.Pixel(inside.X, inside.Y), kRed) << int(type);
        EXPECT_EQ(b.Pixel(outside.X, outside.Y), platform::clWhite) << int(type);

        // An exporter's pass is clipped alike, in its own units.
        std::vector<platform::TRect> clips;
        // The rectangles are copied out, so they can be checked after the pass has ended.
        image->Pass().ExpClipRgn = [&](const platform::TRect* r, int32_t n) {
            clips.insert(clips.end(), r, r + n);
        };
        image->SetUsePlotSetting(true);
        image->SetIsIterator(true);
        image->Pass().FIsIterator = true;
        image->Pass().DrawRectInt({0, 0, 100, 100}, 1);
        image->Pass().FIsIterator = false;
        image->SetIsIterator(false);
        image->SetUsePlotSetting(false);
        // The handler refers to the local clips, so it is taken off before clips goes out of
        // scope.
        image->Pass().ExpClipRgn = nullptr;
        ASSERT_FALSE(clips.empty()) << int(type);
        // The clip is rounded outwards by a further unit: an edge at 30 would give 29.
        EXPECT_EQ(clips[0].Left, int32_t(std::floor(left)) - 1) << int(type);
        // Taken out of the sheet before it is freed, so that the sheet keeps no pointer to it. The
        // next type adds a line of its own.
        sheet->RemoveEntity(across);
        across->Free();
    }
}

TEST_F(ExportTest, APaperLayoutShowsItsSheetWithWhiteMarginsOnBlack) {
    BuildSheet();
    TkwDXFPlotSettings* plot = SetPaper(ptWindowSpecified);
    ASSERT_NE(plot, nullptr);
    image->ShowPlotSetting = image->ShowPlotMargins = image->ShowPlotFrame = true;
    // Black behind the sheet, so that the white margins can be counted.
    image->SetBackgroundColor(0);
    const Bitmap b = Render(sheet, 240, 180);
    EXPECT_GT(CountColor(b, platform::clWhite), 50) << "dashed white margins";
    qeltest::ExpectMatchesReference(b, "sheet-plot-paper");

    // The model shows no sheet unless asked to.
    BuildModel();
    // The three Show flags set for the sheet are still on here, so they alone must not bring the
    // sheet's grey into the model.
    const Bitmap m = Render(model, 60, 60);
    EXPECT_EQ(CountColor(m, 0xC0C0C0), 0);
    image->ShowPlotForModel = true;
    const Bitmap m2 = Render(model, 60, 60);
    EXPECT_GT(CountColor(m2, 0xC0C0C0) + CountColor(m2, 0), 0);
}

}  // namespace
