/*
 * Supplies the default sheet and works out the largest scale at which a drawing box still fits the
 * printable area, taking the tighter of the two directions.
 */
#include "CAD/base/PrintScale.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ravlin {

void GetPaperFormatForBox(const TFRect&, std::string& name, TF2DRect* margins, TF2DPoint& size) {
    name = "A4";
    size = {297.0, 210.0};
    if (margins) *margins = {3.2, 3.2, 3.2, 3.2};
}

TkwPlotScale GetPrintScale(const TFRect& box, const TF2DRect& margins, const TF2DPoint& size,
                           bool inMM, bool swap) {
    double w = size.X - margins.Left - margins.Right;
    double h = size.Y - margins.Top - margins.Bottom;
    if (swap) std::swap(w, h);
    const double bw = std::fabs(box.Right - box.Left);
    const double bh = std::fabs(box.Top - box.Bottom);
    const double sx = bw == 0 ? 1.0 : w / bw;
    const double sy = bh == 0 ? 1.0 : h / bh;
    double s = std::min(sx, sy);
    if (!(s > 0) || !std::isfinite(s)) s = 1.0;  // no printable area: keep 1:1
    // On A4 less its margins, 290.6 x 203.6, a box of 2906 x 1018 gives ratios 0.1 and 0.2; the
    // smaller yields 10 units per millimetre, or 254 per inch.
    return {1.0, (inMM ? 1.0 : 25.4) / s};
}

}  // namespace ravlin
