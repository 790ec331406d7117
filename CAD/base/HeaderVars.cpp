/*
 * Builds four sets of start values and keeps each in a function-local static, made on the first
 * call and shared from then on: the English and metric headers, and the plot settings of a new
 * object and of a reset. One builder serves each pair, its flag choosing the values that differ.
 * The current header is handed out for writing; it starts as a copy of the metric set, and changes
 * to it do not reach the constant sets.
 */
#include "CAD/base/HeaderVars.h"

namespace ravlin {

namespace {

// The initializers must stand in the order in which the struct declares its fields. Fields left
// out, such as SD1 to SE2, keep the false of their declaration.
TkwHeadVarStruct MakeDefaultHeadVars(bool Metric) {
    const TkwColorCAD byLayer{acIndexColor, 256, {}};
    const TkwColorCAD byBlock{acIndexColor, 0, {}};
    return TkwHeadVarStruct{
        .CEColor = byLayer,
        .CLayer = std::string("0"),
        .CELType = std::string("BYLAYER"),
        .CELTScale = 1.0,
        .CELWeight = -1.0,
        .CodePage = 0,
        .DimStyle = std::string("STANDARD"),
        .DimTextStyle = std::string("STANDARD"),
        .DimProps =
            TkwDimStyle{
                .Alt = false,
                .AltF = 1.0,
                .APost = {},
                .Asz = Metric ? 2.5 : 0.18,
                .Sah = false,
                .Arrows = {0, 0, 0, 0},
                .Cen = 0.09,
                .ClrD = byBlock,
                .ClrE = byBlock,
                .ClrT = byBlock,
                .Dec = Metric ? 2 : 4,
                .Exe = Metric ? 2.5 : 0.18,
                .Exo = Metric ? 0.868 : 0.0625,
                .Gap = Metric ? 0.1 : 0.0625,
                .LFac = 1.0,
                .LwD = -1.0,
                .LwE = -1.0,
                .Post = {},
                .Scale = 1.0,
                .Tad = 0,
                .Tih = !Metric,
                .Tix = 0,
                .Toh = !Metric,
                .Txt = Metric ? 2.5 : 0.18,
            },
        .ExtMim = {0, 0, 0},
        .ExtMax = {0, 0, 0},
        .TextStyle = std::string("STANDARD"),
        .FilletRadius = 0.5,
        .InsUnits = Metric ? 6 : 4,
        .LTScale = 1.0,
        .Measurement = Metric,
        .PointDisplayMode = 0,
        .PointDisplaySize = 0.0,
        .TextSize = Metric ? 2.5 : 0.18,
        .TileMode = 1,
        .UCSORG = {0, 0, 0},
        .UCSXDir = {1, 0, 0},
        .UCSYDir = {0, 1, 0},
        .Version = acR09,
        .InsBase = {0, 0, 0},
        .AttMode = attNormal,
        .XClipFrame = 2,
    };
}

// Without Reset the paper size, margins and rotation keep the struct's own defaults, so the size
// name is empty and the rotation prNoRotation.
TkwPlotSettingsData MakePlotSettings(bool Reset) {
    TkwPlotSettingsData p;
    p.PrintOrConfigName = "none_device";
    p.PlotLayoutFlags = Reset ? TkwPlotLayoutFlags{plfUseStandardScale}
                              : TkwPlotLayoutFlags{plfUseStandardScale, plfPlotPlotStyles,
                                                   plfPrintLineweights, plfDrawViewportsFirst};
    p.PlotPaperUnits = ppuMM;
    p.StandardScaleType = Reset ? 0 : 16;
    p.NumeratorOfCustomPrintScale = 1.0;
    p.DenominatorOfCustomPrintScale = 1.0;
    if (Reset) {
        p.PaperSize = "ISO_A4_(297.00_x_210.00_MM)";
        p.UnprintableMargin = {20.0, 7.5, 20.0, 7.5};
        // The sheet is given upright, 210 wide and 297 high; the quarter turn set next lays the
        // plot out landscape.
        p.PlotPaperSize = {210.0, 297.0};
        p.PlotRotation = pr90DegreesCounterCW;
    }
    p.PlotType = ptLayoutInformation;
    p.ShadePlotCustomDPI = 100;
    p.FloatingPointScaleFactor = 1.0;
    return p;
}

}  // namespace

const TkwHeadVarStruct& DefaultHeadVarStruct() {
    static const TkwHeadVarStruct h = MakeDefaultHeadVars(false);
    return h;
}

const TkwHeadVarStruct& MetricHeadVarStruct() {
    static const TkwHeadVarStruct h = MakeDefaultHeadVars(true);
    return h;
}

TkwHeadVarStruct& CurrentHeadVarStruct() {
    // This builds the metric set too if nobody has asked for it yet, so the order of first calls
    // does not matter.
    static TkwHeadVarStruct h = [] {
        TkwHeadVarStruct c;
        LoadDefaultHeadVars(c);
        return c;
    }();
    return h;
}

// Replaces the whole record, so a layer, style or extents set earlier are lost.
void LoadDefaultHeadVars(TkwHeadVarStruct& Header) {
    Header = MetricHeadVarStruct();
}

const TkwPlotSettingsData& DefaultPlotSettingsData() {
    static const TkwPlotSettingsData p = MakePlotSettings(false);
    return p;
}

const TkwPlotSettingsData& ResetPlotSettingsData() {
    static const TkwPlotSettingsData p = MakePlotSettings(true);
    return p;
}

}  // namespace ravlin
