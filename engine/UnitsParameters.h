#pragma once
// The units a layout measures in, as the navigator needs them for the drawing's real size.
#include <cstdint>
#include <string>

namespace ravlin {

class TkwCADImage;
class TkwDXFEntity;

// The units kind of the layout: 1 inches, 2 millimetres, 0 unknown (and without image or
// layout). The model layout answers the drawing's measurement with the header's dimension
// suffix and factor (and the alternate ones when switched on, else none and 1); a paper layout
// answers "MM" and 2 only for paper units in pixels, else "Inches" and 1, with the factor one
// over the custom print scale's denominator. AFactor starts as 1 and AAltFactor as -1.
int32_t GetUnitsParameters(const TkwCADImage* AImage, const TkwDXFEntity* ALayout,
                           std::string& AUnits, double& AAltFactor, std::string& AAltUnits,
                           double& AFactor);

}  // namespace ravlin
