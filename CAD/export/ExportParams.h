#pragma once
// The one parameter block of every exporter. Each exporter reads only the fields that concern
// it; the others are carried for exporters of other kinds.
#include <cstdint>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Enums.h"

namespace ravlin {

// Which layouts an exporter writes.
enum TkwLayoutExportMode : uint8_t {
    lemModel,
    lemAllLayouts,
    lemLayoutByName,
    lemAllPaperSpaces,
    lemCurrentLayout,
    lemLayoutsByIndexes
};

struct TkwExportParams {
    TkwDWGVersion Version = acR2004;
    double PageWidth = 210;
    double PageHeight = 297;
    double Margin = 5;
    int32_t DrawMode = 0;
    int32_t BackgroundColor = 0xFFFFFF;
    int32_t DefaultColor = 0;
    double NullWidth = 0.3;
    double LineWeightScale = 1;
    bool SaveLineWeight = true;
    double Quality = 0.025;
    int32_t LayoutExportMode = lemAllPaperSpaces;
    std::string LayoutNameExportMode;
    std::string Title;
    std::string Author;
    std::string Subjct;
    std::string Keywords;
    std::string LineWeights;
    bool PdfSizeAsExtents = false;
    bool UseVectorLineWeight = false;
    bool UseExtentsFromPlotSettings = false;
    double HPGLXScale = 40;
    bool IsConvertImageToOLE = true;
    bool FillingEntity = true;
    TF2DPoint OffsetPoint{};
    bool AlternateBlack = true;
    double UnitSize = 1;
    bool Use01MM = true;
    int32_t LayersMode = 0;
    double Scale = 0;
    int32_t CurrentLayoutIndex = 0;
    uint8_t Precision = 4;
    int32_t FeedOnZ = 150;
    int32_t FeedOnXY = 450;
    int32_t SpindleSpeed = 3000;
    double DepthOnZ = -2;
    double DepartureOnZ = 5;
    int32_t MachineType = 0;
    int32_t WorkpieceZeroType = 0;
    TF2DPoint WorkpieceZeroOffset{};
    int32_t Delay = 0;
    std::string LaserOnCommand = "M3 ";
    std::string LaserOffCommand = "M5 ";
};

// The library's defaults: what a block made without changes holds.
inline const TkwExportParams& DefaultExportParams() {
    static const TkwExportParams params;
    return params;
}

}  // namespace ravlin
