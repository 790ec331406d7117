/*
 * Splits a canvas that draws nothing into canvases of the same kind, one for each range of rows
 * that BandRows yields within the visible area.
 */
#include "platform/graphics/NullCanvas.h"

#include <algorithm>

namespace platform {

std::vector<std::unique_ptr<Canvas>> NullCanvas::SplitIntoBands(std::span<const double> AShares) {
    if (InPath()) return {};
    TRect visible{0, 0, size_.cx, size_.cy};
    // Only the clip's bounding box counts here; if it misses the canvas, no bands result.
    if (const std::optional<Region>& clip = CurrentState().clip) {
        const TRect box = clip->Box();
        visible = {std::max(visible.Left, box.Left), std::max(visible.Top, box.Top),
                   std::min(visible.Right, box.Right), std::min(visible.Bottom, box.Bottom)};
    }
    std::vector<std::unique_ptr<Canvas>> bands;
    if (visible.Right <= visible.Left || visible.Bottom <= visible.Top) return bands;
    for (const auto& [top, bottom] : BandRows(visible.Top, visible.Height(), AShares)) {
        // Each band keeps the full canvas size; its rows go to TakeBandState.
        auto band = std::make_unique<NullCanvas>(size_);
        band->TakeBandState(*this, top, bottom);
        bands.push_back(std::move(band));
    }
    return bands;
}

}  // namespace platform
