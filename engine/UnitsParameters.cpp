/*
 * Works out the unit name, scale factor and alternate units for measuring in a layout, and returns
 * a unit code. Model space takes them from the drawing's dimension settings, a paper layout from
 * its plot settings; without an image or layout the code is 0.
 */
#include "engine/UnitsParameters.h"

#include <cmath>

#include "CAD/model/Converter.h"
#include "CAD/model/Layouts.h"
#include "CAD/render/CADImage.h"

namespace ravlin {

int32_t GetUnitsParameters(const TkwCADImage* AImage, const TkwDXFEntity* ALayout,
                           std::string& AUnits, double& AAltFactor, std::string& AAltUnits,
                           double& AFactor) {
    AFactor = 1.0;
    // Stays -1 unless model space has a converter; there, alternate units switched off give 1.
    AAltFactor = -1.0;
    const auto* layout = dynamic_cast<const TkwDXFLayout*>(ALayout);
    if (!AImage || !layout) return 0;
    if (layout->IsModel()) {
        const TkwDXFConverter* conv = AImage->Converter();
        if (conv) {
            const TkwDimStyle& dims = conv->HeadVarStruct().DimProps;
            AUnits = dims.Post;
            AFactor = dims.LFac;
            AAltUnits = dims.Alt ? dims.APost : std::string();
            AAltFactor = dims.Alt ? dims.AltF : 1.0;
        }
        return AImage->Measurement().DistanceUnits;
    }
    const TkwDXFPlotSettings* plot = layout->PlotSettings();
    const bool pixels = plot && plot->PlotPaperUnits() == ppuPixels;
    AUnits = pixels ? "MM" : "Inches";
    double denominator = plot ? plot->Data().DenominatorOfCustomPrintScale : 1;
    // Avoids dividing by zero; a denominator of 50 gives a factor of 0.02.
    if (std::fabs(denominator) < 1e-6) denominator = 1;
    AFactor = 1 / denominator;
    return pixels ? 2 : 1;
}

}  // namespace ravlin
