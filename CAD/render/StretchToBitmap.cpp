#include "CAD/render/StretchToBitmap.h"

#include <algorithm>
#include <cmath>

#include "CAD/render/CADImage.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

namespace {

// At least one pixel; a side past the bitmap's limit stays past it, so sizing raises.
int32_t Proportional(int32_t side, int32_t numerator, int32_t denominator) {
    const double v = std::nearbyint(static_cast<double>(side) * numerator / denominator);
    return static_cast<int32_t>(std::clamp(v, 1.0, platform::Bitmap::MaxSide + 1.0));
}

}  // namespace

platform::TSize StretchTargetSize(const platform::TGraphic& G, int32_t W, int32_t H) {
    const int32_t gw = G.Width(), gh = G.Height();
    if (W == 0 && H == 0) return {gw, gh};
    if (W == 0) return {Proportional(H, gw, gh), H};
    if (H == 0) return {W, Proportional(W, gh, gw)};
    return {W, H};
}

bool PrepareStretchTarget(const platform::TGraphic& G, platform::Bitmap& Target) {
    if (G.Empty() || G.Width() <= 0 || G.Height() <= 0) {
        Target = platform::Bitmap();
        return false;
    }
    const platform::TSize size = StretchTargetSize(G, Target.Width(), Target.Height());
    Target.SetSize(size.cx, size.cy);
    return true;
}

void StretchGraphicToBitmap(platform::TGraphic& G, platform::Bitmap& Target) {
    if (!PrepareStretchTarget(G, Target)) return;
    const platform::TRect r{0, 0, Target.Width(), Target.Height()};
    // A bitmap of a drawing is drawn in bands on the cores there are, where its frame allows.
    if (auto* image = dynamic_cast<TkwCADImage*>(&G);
        image && image->DrawInBands(Target.GetCanvas(), r))
        return;
    G.Draw(Target.GetCanvas(), r);
}

}  // namespace ravlin
