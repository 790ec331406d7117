#pragma once
// Seismic sections carried by GENERALIZED DRAWING PRIMITIVE -4 (the display set-up) and -5 (one
// trace): each trace drawn as a wiggle line, variable-area fills and variable-density bars in
// flat entities. Samples run along Y, traces follow each other along X.
#include <cstdint>
#include <span>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwCGMLoader;
class TkwDXFEntity;
class TkwFlatPoly;

class TkwSism {
public:
    TkwSism(TkwCGMLoader& ALoader, TkwDXFEntity* AActiveSection)
        : FLoader(ALoader), FActiveSection(AActiveSection) {}

    // The block that was active when the interpreter was made.
    TkwDXFEntity* ActiveSection() const { return FActiveSection; }
    // No trace drawn, no samples.
    void Clear();
    void ReadSetup();
    void ReadTrace();

private:
    // Display bit g of the mode drawn for the current trace.
    void Draw(int32_t AGroup);
    void DrawWiggle(double ALower, double AUpper);
    // One polygon a pair of samples inside the band; with ANegative the negative side.
    void DrawVariableArea(double ALower, double AUpper, bool APerSampleColour, bool ANegative);
    void DrawVariableDensity();
    // A flat hatch of one polygon in the colour of sample k (-1: the default colour).
    void AddFill(std::span<const TFPoint> APolygon, int64_t AColourOf);
    double SampleY(int64_t AIndex) const;
    double FullScale() const;

    TkwCGMLoader& FLoader;
    TkwDXFEntity* FActiveSection;
    TFPoint FTraceStartPoint;
    TFPoint FBaseDirection;
    TFPoint FAmpDirection;
    TFPoint FTraceDirection;
    double FBaseScaleFactor = 0;
    double FAmplitudeScaleFactor = 0;
    double FTraceStepFactor = 0;
    double FVAOffset = 0;
    double FPositiveClippingLimit = 0;
    double FNegativeClippingLimit = 0;
    int32_t FTraceDisplayMode = 0;
    int32_t FSampleType = 0;
    int64_t FNumberOfSamples = 0;
    double FPositiveBackFillBoundary = 0;
    double FNegativeBackFillBoundary = 0;
    int32_t FWiggleTraceModulus = 0;
    int32_t FNullColorIndex = 0;
    int32_t FNumberTracesPerLocation = 0;
    std::vector<double> FSampleD;
    // A colour per sample for the sample types that carry one.
    std::vector<TkwColorCAD> FCoind;
    TkwFlatPoly* FFlatPoly = nullptr;
    int64_t FTrace = 0;
    // The current trace's baseline.
    double FX0 = 0;
};

}  // namespace ravlin
