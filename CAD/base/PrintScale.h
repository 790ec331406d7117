#pragma once
// Paper for plotting a drawing box, and the scale that fits the box on it.
#include <string>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

// The library's paper list holds only the default sheet: "A4", 297 x 210 mm, 3.2 mm margins.
void GetPaperFormatForBox(const TFRect& box, std::string& name, TF2DRect* margins, TF2DPoint& size);

// One paper unit shows scale.Denomenator drawing units: the box fits the paper less its margins
// (width and height of that area exchanged with swap); paper units are millimetres with inMM,
// inches otherwise. A box extent of 0 counts as the ratio 1.
TkwPlotScale GetPrintScale(const TFRect& box, const TF2DRect& margins, const TF2DPoint& size,
                           bool inMM, bool swap);

}  // namespace ravlin
