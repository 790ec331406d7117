#pragma once
// The header variables a drawing keeps as typed fields, the dimension-style and plot-settings
// records, and the values new drawings, dimension styles and plot settings start from.
#include <cstdint>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

// The dimension variables of a header or a dimension style.
struct TkwDimStyle {
    bool Alt = false;               // DIMALT
    double AltF = 0;                // DIMALTF
    std::string APost;              // DIMAPOST
    double Asz = 0;                 // DIMASZ
    bool Sah = false;               // DIMSAH
    TkwArrows Arrows;               // DIMBLK, DIMBLK1, DIMBLK2, leader arrow
    double Cen = 0;                 // DIMCEN
    TkwColorCAD ClrD;               // DIMCLRD
    TkwColorCAD ClrE;               // DIMCLRE
    TkwColorCAD ClrT;               // DIMCLRT
    bool SD1 = false, SD2 = false;  // DIMSD1, DIMSD2
    bool SE1 = false, SE2 = false;  // DIMSE1, DIMSE2
    int32_t Dec = 0;                // DIMDEC
    double Exe = 0;                 // DIMEXE
    double Exo = 0;                 // DIMEXO
    double Gap = 0;                 // DIMGAP
    double LFac = 0;                // DIMLFAC
    double LwD = 0;                 // DIMLWD
    double LwE = 0;                 // DIMLWE
    std::string Post;               // DIMPOST
    double Scale = 0;               // DIMSCALE
    int32_t Tad = 0;                // DIMTAD
    bool Tih = false;               // DIMTIH
    int32_t Tix = 0;                // DIMTIX
    bool Toh = false;               // DIMTOH
    double Txt = 0;                 // DIMTXT

    bool operator==(const TkwDimStyle&) const = default;
};

struct TkwHeadVarStruct {
    TkwColorCAD CEColor;       // $CECOLOR
    std::string CLayer;        // $CLAYER
    std::string CELType;       // $CELTYPE: a name, BYBLOCK or BYLAYER
    double CELTScale = 0;      // $CELTSCALE
    double CELWeight = 0;      // $CELWEIGHT, millimetres
    int32_t CodePage = 0;      // 0 when not known
    std::string DimStyle;      // $DIMSTYLE
    std::string DimTextStyle;  // $DIMTXSTY
    TkwDimStyle DimProps;
    TFPoint ExtMim;                        // $EXTMIN
    TFPoint ExtMax;                        // $EXTMAX
    std::string TextStyle;                 // $TEXTSTYLE
    double FilletRadius = 0;               // $FILLETRAD
    int32_t InsUnits = 0;                  // $INSUNITS
    double LTScale = 0;                    // $LTSCALE
    bool Measurement = false;              // $MEASUREMENT: False English, True metric
    int32_t PointDisplayMode = 0;          // $PDMODE
    double PointDisplaySize = 0;           // $PDSIZE
    double TextSize = 0;                   // $TEXTSIZE
    int32_t TileMode = 0;                  // $TILEMODE
    TFPoint UCSORG;                        // $UCSORG
    TFPoint UCSXDir;                       // $UCSXDIR
    TFPoint UCSYDir;                       // $UCSYDIR
    uint8_t Version = 0;                   // ordinal of TkwDWGVersion
    TFPoint InsBase;                       // $INSBASE
    TkwAttributeMode AttMode = attNormal;  // $ATTMODE
    uint8_t XClipFrame = 0;  // $XCLIPFRAME: clip frames of external references drawn when not 0

    bool operator==(const TkwHeadVarStruct&) const = default;
};

struct TkwPlotSettingsData {
    std::string PageSetupName;
    std::string PrintOrConfigName;
    TkwPlotLayoutFlags PlotLayoutFlags;
    TkwPlotPaperUnits PlotPaperUnits = ppuInches;
    uint8_t StandardScaleType = 0;
    double NumeratorOfCustomPrintScale = 0, DenominatorOfCustomPrintScale = 0;
    std::string PaperSize;
    std::string PlotViewName;
    TF2DRect UnprintableMargin;
    TF2DPoint PlotPaperSize, PlotOrigin, PlotWindowAreaMin, PlotWindowAreaMax;
    TkwPlotRotation PlotRotation = prNoRotation;
    TkwPlotType PlotType = ptLastScreenDisplay;
    std::string CurrentStyleSheet;
    int32_t ShadePlotMode = 0, ShadePlotResolutionLevel = 0, ShadePlotCustomDPI = 0;
    double FloatingPointScaleFactor = 0;
    TF2DPoint PaperImageOrigin;

    bool operator==(const TkwPlotSettingsData&) const = default;
};

// The start value of every drawing (English units).
const TkwHeadVarStruct& DefaultHeadVarStruct();
// The metric set.
const TkwHeadVarStruct& MetricHeadVarStruct();
// The header of entities that belong to no drawing; the metric set until someone changes it.
TkwHeadVarStruct& CurrentHeadVarStruct();
// Header becomes a copy of the metric set.
void LoadDefaultHeadVars(TkwHeadVarStruct& Header);

// Settings of a new plot-settings object.
const TkwPlotSettingsData& DefaultPlotSettingsData();
// Settings after a reset to defaults: A4 landscape on a 210 x 297 mm sheet.
const TkwPlotSettingsData& ResetPlotSettingsData();

}  // namespace ravlin
