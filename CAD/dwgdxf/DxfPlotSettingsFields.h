#pragma once
// The groups of a PLOTSETTINGS object (and of the page setup a LAYOUT holds) after its subclass
// marker, in the order they are written, each with the value of the page setup it carries. The
// reader visits the list to place a group it meets, the writer visits it to write every group:
// a field is read and written from this one place.
#include <cstdint>
#include <string>

#include "CAD/base/HeaderVars.h"

namespace ravlin {

// Read but not written: the style sheet of a page setup stays with the drawing it was read from.
inline constexpr bool kDxfPlotFieldReadOnly = true;

// TData is TkwPlotSettingsData, const for writing. The visitor takes (code, field) for texts,
// numbers and the flags, (code, field, last) for the kinds (a value past the last reads as the
// first) and (code, field, kDxfPlotFieldReadOnly) for a field the writer leaves out.
template <class TData, class TVisitor>
void VisitDxfPlotSettingsFields(TData& d, TVisitor&& v) {
    v(1, d.PageSetupName);
    v(2, d.PrintOrConfigName);
    v(4, d.PaperSize);
    v(6, d.PlotViewName);
    v(7, d.CurrentStyleSheet, kDxfPlotFieldReadOnly);
    v(40, d.UnprintableMargin.Left);
    v(41, d.UnprintableMargin.Bottom);
    v(42, d.UnprintableMargin.Right);
    v(43, d.UnprintableMargin.Top);
    v(44, d.PlotPaperSize.X);
    v(45, d.PlotPaperSize.Y);
    v(46, d.PlotOrigin.X);
    v(47, d.PlotOrigin.Y);
    v(48, d.PlotWindowAreaMin.X);
    v(49, d.PlotWindowAreaMin.Y);
    v(70, d.PlotLayoutFlags);
    v(72, d.PlotPaperUnits, ppuPixels);
    v(73, d.PlotRotation, pr90DegreesCW);
    v(74, d.PlotType, ptLayoutInformation);
    v(75, d.StandardScaleType);
    v(76, d.ShadePlotMode);
    v(77, d.ShadePlotResolutionLevel);
    v(78, d.ShadePlotCustomDPI);
    v(140, d.PlotWindowAreaMax.X);
    v(141, d.PlotWindowAreaMax.Y);
    v(142, d.NumeratorOfCustomPrintScale);
    v(143, d.DenominatorOfCustomPrintScale);
    v(147, d.FloatingPointScaleFactor);
    v(148, d.PaperImageOrigin.X);
    v(149, d.PaperImageOrigin.Y);
}

}  // namespace ravlin
