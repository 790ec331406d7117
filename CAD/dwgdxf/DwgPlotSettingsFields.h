#pragma once
// The fields of a PLOTSETTINGS object of R2000 to R2018 files (and of the page setup a LAYOUT
// begins with) in file order, with the versions that have them. The reader visits the list with
// TdwgFieldIn (DwgObject.h) and the DWG writer with TdwgFieldOut (DwgBits.h); a visitor is
// described in DwgEntityFields.h.
#include <cstdint>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/HeaderVars.h"

namespace ravlin {

// A kind stored as BS: a value past Last reads as the first kind.
template <class IO, class TKind>
void DwgKindField(IO& io, TKind& kind, TKind last) {
    int32_t v = kind;
    io.BS(v);
    kind = static_cast<TKind>(v >= 0 && v <= last ? v : 0);
}

template <class IO>
void DwgPointField(IO& io, TF2DPoint& p) {
    io.BD(p.X);
    io.BD(p.Y);
}

template <class IO>
void DwgPlotSettingsFields(IO& io, TkwPlotSettingsData& d) {
    const TkwDWGVersion v = io.Version();
    io.T(d.PageSetupName);
    io.T(d.PrintOrConfigName);
    int32_t flags = static_cast<int32_t>(d.PlotLayoutFlags.Bits());
    io.BS(flags);
    d.PlotLayoutFlags = TkwPlotLayoutFlags::FromBits(MaskFlags15(static_cast<uint16_t>(flags)));
    io.BD(d.UnprintableMargin.Left);
    io.BD(d.UnprintableMargin.Bottom);
    io.BD(d.UnprintableMargin.Right);
    io.BD(d.UnprintableMargin.Top);
    DwgPointField(io, d.PlotPaperSize);
    io.T(d.PaperSize);
    DwgPointField(io, d.PlotOrigin);
    DwgKindField(io, d.PlotPaperUnits, ppuPixels);
    DwgKindField(io, d.PlotRotation, pr90DegreesCW);
    DwgKindField(io, d.PlotType, ptLayoutInformation);
    DwgPointField(io, d.PlotWindowAreaMin);
    DwgPointField(io, d.PlotWindowAreaMax);
    if (v < acR2004) io.T(d.PlotViewName);
    io.BD(d.NumeratorOfCustomPrintScale);
    io.BD(d.DenominatorOfCustomPrintScale);
    io.T(d.CurrentStyleSheet);
    int32_t scaleType = d.StandardScaleType;
    io.BS(scaleType);
    d.StandardScaleType = static_cast<uint8_t>(scaleType);
    io.BD(d.FloatingPointScaleFactor);
    DwgPointField(io, d.PaperImageOrigin);
    if (v < acR2004) return;
    io.BS(d.ShadePlotMode);
    io.BS(d.ShadePlotResolutionLevel);
    io.BS(d.ShadePlotCustomDPI);
}

}  // namespace ravlin
