/*
 * Draws the surroundings of a drawing through the pens and canvas of a pass, and works out the
 * device box that a plot covers. The areas come from the plot settings of the current layout, and
 * Corners turns them into device points, so fills and outlines follow whatever transformation the
 * pass holds. DrawPlotSheet paints in layers, each over the one before, and depends on that order.
 * PlotClipRect only computes, and DrawAxes3D needs no layout.
 */
#include "CAD/render/PlotSheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CAD/model/CADIterate.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;

constexpr uint32_t kFrameColor = 0xA0A0A0;

// Each corner is transformed on its own, going round from the left top, so a rotated view gives a
// tilted figure and not an upright box. Neighbours in the list are neighbours on the outline,
// which Polygon and Polyline need.
std::vector<DevicePoint> Corners(const TkwDrawingPass& APass, const TFRect& AArea) {
    std::vector<DevicePoint> out;
    for (const TFPoint& p :
         {TFPoint{AArea.Left, AArea.Top, 0}, TFPoint{AArea.Right, AArea.Top, 0},
          TFPoint{AArea.Right, AArea.Bottom, 0}, TFPoint{AArea.Left, AArea.Bottom, 0}})
        out.push_back(APass.GetPoint(p));
    return out;
}

void FillArea(TkwDrawingPass& APass, const TFRect& AArea, uint32_t AColor) {
    // Pen and brush share the colour, so the border the polygon gets blends into its fill.
    APass.Pens.SetColor(AColor, ctPen);
    APass.Pens.SetColor(AColor, ctBrush);
    const std::vector<DevicePoint> points = Corners(APass, AArea);
    APass.FCanvas->Polygon(points);
}

void OutlineArea(TkwDrawingPass& APass, const TFRect& AArea, uint32_t AColor,
                 platform::TPenStyle AStyle) {
    APass.Pens.SetColor(AColor, ctPen);
    APass.Pens.SetStyle(AStyle, ctPen);
    std::vector<DevicePoint> points = Corners(APass, AArea);
    // A polyline is not closed by itself, so the first corner is repeated at the end.
    points.push_back(points.front());
    APass.FCanvas->Polyline(points);
}

// The sides are sorted first, so a rectangle with swapped edges compares correctly. The test is
// strict: paper from 0 to 210 lies inside a window from -10 to 220, but not inside one that also
// starts at 0.
bool Inside(const TFRect& AInner, const TFRect& AOuter) {
    const double il = std::min(AInner.Left, AInner.Right), ir = std::max(AInner.Left, AInner.Right);
    const double ib = std::min(AInner.Bottom, AInner.Top), it = std::max(AInner.Bottom, AInner.Top);
    const double ol = std::min(AOuter.Left, AOuter.Right),
                 orr = std::max(AOuter.Left, AOuter.Right);
    const double ob = std::min(AOuter.Bottom, AOuter.Top), ot = std::max(AOuter.Bottom, AOuter.Top);
    return il > ol && ir < orr && ib > ob && it < ot;
}

}  // namespace

void DrawPlotSheet(TkwDrawingPass& APass) {
    TkwCADImage& image = APass.Image();
    auto* layout = dynamic_cast<TkwDXFLayout*>(image.CurrentLayout());
    if (!APass.FCanvas || !layout || !layout->PlotSettings() || !image.IsCurLayoutShowPlot())
        return;
    // Puts the solid pen back however the function ends; the dash style of the margins would
    // otherwise carry over into what is drawn next.
    struct SolidPen {
        TkwDrawingPass& pass;
        ~SolidPen() { pass.Pens.SetStyle(platform::psSolid, ctPen); }
    } restore{APass};
    const TkwDXFPlotSettings& plot = *layout->PlotSettings();
    const TFRect window = plot.PlotFrameArea(), paper = plot.PlotPaperArea(),
                 margins = plot.PlotMarginsArea();
    const uint32_t background = APass.Pens.BackgroundDrawColor;
    APass.Pens.SetStyle(platform::psSolid, ctPen);
    FillArea(APass, paper, background);
    const bool windowPlot = plot.Data().PlotType == ptWindowSpecified;
    if (windowPlot && image.ShowPlotFrame) {
        // The fill gets no border of its own, as the dotted outline below is the window's frame.
        APass.Pens.SetStyle(platform::psClear, ctPen);
        FillArea(APass, window, image.PlotWindowAreaColor());
        APass.Pens.SetColor(kFrameColor, ctBrushClear);
        OutlineArea(APass, window, kFrameColor, platform::psDot);
        APass.Pens.SetStyle(platform::psSolid, ctPen);
    }
    // The window's fill may have covered paper lying wholly within it, so the paper is laid on top
    // again. Because Inside is strict, the window's frame stays outside the repainted part.
    if (windowPlot && Inside(paper, window)) FillArea(APass, paper, background);
    if (image.ShowPlotMargins) {
        APass.Pens.SetColor(background, ctBrushClear);
        OutlineArea(APass, margins, background == 0 ? 0xFFFFFF : 0, platform::psDash);
    }
}

bool PlotClipRect(const TkwDrawingPass& APass, platform::TRect& ARect) {
    auto* layout = dynamic_cast<TkwDXFLayout*>(APass.Image().CurrentLayout());
    const TkwDXFPlotSettings* plot = layout ? layout->PlotSettings() : nullptr;
    if (!plot) return false;
    const TFRect area = plot->Data().PlotType == ptWindowSpecified ? plot->PlotPrintableArea()
                                                                   : plot->PlotMarginsArea();
    const std::vector<DevicePoint> corners = Corners(APass, area);
    // The box starts at the first corner and grows over the others; two opposite corners alone
    // would not do under a rotation. Corners from X 10 to 200 end as 9 to 201.
    ARect = {corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
    for (const DevicePoint& p : corners) {
        ARect.Left = std::min(ARect.Left, p.X);
        ARect.Top = std::min(ARect.Top, p.Y);
        ARect.Right = std::max(ARect.Right, p.X);
        ARect.Bottom = std::max(ARect.Bottom, p.Y);
    }
    ARect = {ARect.Left - 1, ARect.Top - 1, ARect.Right + 1, ARect.Bottom + 1};
    return true;
}

void DrawAxes3D(TkwDrawingPass& APass) {
    TkwCADImage& image = APass.Image();
    platform::Canvas* canvas = APass.FCanvas;
    if (!canvas || image.IsIterator()) return;
    // A drawing of 400 by 200 gets axes 100 long.
    double length = std::max(std::fabs(image.AbsWidth()), std::fabs(image.AbsHeight())) / 4;
    // The negated test catches a length that is not a number as well as zero, so an empty drawing
    // still shows axes.
    if (!(length > 0)) length = 1;
    const TFPoint origin{};
    const DevicePoint o = APass.GetPoint(origin);
    struct Axis {
        TFPoint end;
        uint32_t color;
        const char* label;
    };
    // Colours hold red in the lowest byte: X is red, Y green and Z blue.
    const Axis axes[3] = {{{length, 0, 0}, 0x0000FF, "X"},
                          {{0, length, 0}, 0x8CEA44, "Y"},
                          {{0, 0, length}, 0xFF0000, "Z"}};
    APass.Pens.SetPenWidth(2);
    for (const Axis& axis : axes) {
        APass.Pens.SetColor(axis.color, ctPen);
        APass.Pens.SetColor(axis.color, ctFont);
        const DevicePoint e = APass.GetPoint(axis.end);
        canvas->MoveTo(o.X, o.Y);
        canvas->LineTo(e.X, e.Y);
        canvas->SetBkMode(platform::bkTransparent);
        canvas->TextOut(e.X, e.Y, axis.label);
    }
    platform::TFont font = canvas->Font();
    font.Height = -8;  // six points
    canvas->SetFont(font);
    APass.Pens.SetColor(0xFFFF00, ctPen);
    APass.Pens.SetColor(0xFFFF00, ctBrushClear);
    canvas->Ellipse({o.X - 1, o.Y - 1, o.X + 2, o.Y + 2});
    // Leaves the pen at width 1, whatever it was before the call.
    APass.Pens.SetPenWidth(1);
}

}  // namespace ravlin
