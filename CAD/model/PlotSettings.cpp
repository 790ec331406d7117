/*
 * Keeps one page setup record and works out from it where paper, margins and plot window lie.
 * CustomPrintScaleKoef supplies the factor that turns paper lengths into drawing units, and the
 * rotation decides how sides and axes are swapped. PaperImageOffset gives the first corner of the
 * margins area, and the paper area is laid out around that same point. SetDefaultValueByExtents
 * fills the record so that a given box lands on a sheet.
 */
#include "CAD/model/PlotSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CAD/base/Boxes.h"
#include "CAD/base/PrintScale.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFPlotSettings, TkwDXFOwneredItem, {})

namespace {

constexpr double kInch = 25.4;

TFRect AreaOf(const TF2DPoint& first, const TF2DPoint& second) {
    return {first.X, first.Y, 0.0, second.X, second.Y, 0.0};
}

// Orders the corners so that Left <= Right and Top >= Bottom, Top being the larger Y; AreaOf puts
// the first corner's Y in Top whichever it is.
TFRect NormalizedXY(TFRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top < r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

}  // namespace

void TkwDXFPlotSettings::SetName(std::string_view value) {
    TkwDXFOwneredItem::SetName(value);
    FData.PageSetupName = Name();
}

void TkwDXFPlotSettings::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFOwneredItem::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFPlotSettings*>(source);
    if (s && s != this) FData = s->FData;
}

void TkwDXFPlotSettings::ResetForDefaultValue(const TkwPlotSettingsData* defaultValue) {
    FData = defaultValue ? *defaultValue : ResetPlotSettingsData();
}

bool TkwDXFPlotSettings::SetDefaultValueByExtents(const TFRect& box, bool needSaveSize) {
    FData.PlotType = ptDrawingExtents;
    FData.PlotLayoutFlags.Include(plfUseStandardScale);
    FData.StandardScaleType = 0;
    FData.PrintOrConfigName = "none_device";
    FData.PlotPaperUnits = ppuMM;

    std::string paperName;
    TF2DRect margins;
    TF2DPoint size;
    if (needSaveSize) {
        size = {std::fabs(box.Right - box.Left), std::fabs(box.Top - box.Bottom)};
        paperName = "none_device";
    } else {
        GetPaperFormatForBox(box, paperName, &margins, size);
    }
    FData.PaperSize = paperName;
    FData.PlotPaperSize = size;
    // The sheet is turned when its orientation differs from the box's: a 400 by 200 box on a 210
    // by 297 sheet is wide against tall, so the rotation becomes 90 degrees counterclockwise.
    const bool paperWide = size.X >= size.Y;
    const bool boxWide = (box.Right - box.Left) >= (box.Top - box.Bottom);
    if (paperWide != boxWide) FData.PlotRotation = pr90DegreesCounterCW;
    FData.UnprintableMargin = margins;
    FData.PlotOrigin = {0.0, 0.0};

    // The page fields above are already written at this point; a bad box only skips the fitted
    // scale and the image origin.
    if (IsBadFRect(box)) {
        SetCustomPrintScale({1.0, 1.0});
        return false;
    }
    const TkwPlotScale scale =
        GetPrintScale(box, margins, size, true, FData.PlotRotation == pr90DegreesCounterCW);
    SetCustomPrintScale({1.0, scale.Denomenator});
    // PaperImageOffset subtracts this origin. With the zero plot origin and millimetres set above,
    // a box starting at (100, 50) gives (-100, -50) here and an offset of (100, 50), so the
    // margins area begins at the box's lower left corner.
    FData.PaperImageOrigin = {-box.Left, -box.Bottom};
    return true;
}

TkwPlotScale TkwDXFPlotSettings::CustomPrintScale() const {
    return {FData.NumeratorOfCustomPrintScale, FData.DenominatorOfCustomPrintScale};
}

void TkwDXFPlotSettings::SetCustomPrintScale(const TkwPlotScale& value) {
    FData.NumeratorOfCustomPrintScale = value.Numerator;
    FData.DenominatorOfCustomPrintScale = value.Denomenator;
}

double TkwDXFPlotSettings::CustomPrintScaleKoef() const {
    double n = FData.NumeratorOfCustomPrintScale;
    // 1:50 in millimetres gives 50; in inches it is 50 / 25.4, about 1.97. A zero numerator gives
    // 1.0 instead of a division by zero.
    if (FData.PlotPaperUnits == ppuInches) n *= kInch;
    return n != 0 ? FData.DenominatorOfCustomPrintScale / n : 1.0;
}

bool TkwDXFPlotSettings::IsCenter() const {
    return FData.PlotLayoutFlags.Contains(plfPlotCentered);
}

bool TkwDXFPlotSettings::IsFitToPaper() const {
    return FData.PlotLayoutFlags.Contains(plfUseStandardScale) && FData.StandardScaleType == 0;
}

bool TkwDXFPlotSettings::IsRotated() const {
    return FData.PlotRotation == pr90DegreesCounterCW || FData.PlotRotation == pr90DegreesCW;
}

bool TkwDXFPlotSettings::LandScape() const {
    const bool wide = FData.PlotPaperSize.X > FData.PlotPaperSize.Y;
    // A quarter turn flips the sheet's orientation: 297 by 210 turned by 90 degrees is portrait. A
    // square sheet counts as not wide.
    return wide != IsRotated();
}

void TkwDXFPlotSettings::SetLandScape(bool value) {
    const bool wide = FData.PlotPaperSize.X > FData.PlotPaperSize.Y;
    FData.PlotRotation = (value == wide) ? prNoRotation : pr90DegreesCW;
}

TF2DRect TkwDXFPlotSettings::RotatedMargins() const {
    const TF2DRect& m = FData.UnprintableMargin;
    TF2DRect r;
    // Each quarter turn shifts the four sides by one place, so counterclockwise the left margin
    // comes from Top.
    switch (FData.PlotRotation) {
        case prNoRotation:
            r = {m.Left, m.Top, m.Right, m.Bottom};
            break;
        case pr90DegreesCounterCW:
            r = {m.Top, m.Right, m.Bottom, m.Left};
            break;
        case prUpsideDown:
            r = {m.Right, m.Bottom, m.Left, m.Top};
            break;
        case pr90DegreesCW:
            r = {m.Bottom, m.Left, m.Top, m.Right};
            break;
    }
    const double k = CustomPrintScaleKoef();
    return {r.Left * k, r.Top * k, r.Right * k, r.Bottom * k};
}

TF2DPoint TkwDXFPlotSettings::ScaledPaperSize() const {
    const double k = CustomPrintScaleKoef();
    TF2DPoint s{FData.PlotPaperSize.X * k, FData.PlotPaperSize.Y * k};
    if (IsRotated()) std::swap(s.X, s.Y);
    return s;
}

TF2DPoint TkwDXFPlotSettings::PaperImageOffset() const {
    const double k = CustomPrintScaleKoef();
    TF2DPoint origin{-FData.PlotOrigin.X * k, -FData.PlotOrigin.Y * k};
    if (IsRotated()) std::swap(origin.X, origin.Y);
    TF2DPoint image = FData.PaperImageOrigin;
    if (FData.PlotPaperUnits == ppuInches) image = {image.X / kInch, image.Y / kInch};
    return {origin.X - image.X, origin.Y - image.Y};
}

TFRect TkwDXFPlotSettings::PlotMarginsArea() const {
    const TF2DRect m = RotatedMargins();
    const TF2DPoint paper = ScaledPaperSize();
    const TF2DPoint size{paper.X - (m.Left + m.Right), paper.Y - (m.Top + m.Bottom)};
    const TF2DPoint first = PaperImageOffset();
    return AreaOf(first, {first.X + size.X, first.Y + size.Y});
}

TFRect TkwDXFPlotSettings::PlotPaperArea() const {
    const TF2DRect m = RotatedMargins();
    const TF2DPoint size = ScaledPaperSize();
    const TF2DPoint offset = PaperImageOffset();
    // Steps back from the margins area's corner: with scaled margins of 10 left and 20 bottom and
    // an offset of (0, 0), the sheet starts at (-10, -20).
    const TF2DPoint first{offset.X - m.Left, offset.Y - m.Bottom};
    return AreaOf(first, {first.X + size.X, first.Y + size.Y});
}

TFRect TkwDXFPlotSettings::PlotFrameArea() const {
    return AreaOf(FData.PlotWindowAreaMin, FData.PlotWindowAreaMax);
}

TFRect TkwDXFPlotSettings::PlotPrintableArea() const {
    TFRect area = PlotMarginsArea();
    if (FData.PlotType != ptWindowSpecified) return area;
    // The max and min below intersect correctly only on ordered corners. Areas that do not overlap
    // give Left > Right or Top < Bottom. For other plot types the area has been returned above
    // with its corners unordered.
    area = NormalizedXY(area);
    const TFRect frame = NormalizedXY(PlotFrameArea());
    return {std::max(area.Left, frame.Left),   std::min(area.Top, frame.Top),       0.0,
            std::min(area.Right, frame.Right), std::max(area.Bottom, frame.Bottom), 0.0};
}

}  // namespace ravlin
