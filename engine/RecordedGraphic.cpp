/*
 * Plays a recording into a given rectangle and copies one from another recorded graphic.
 */
#include "engine/RecordedGraphic.h"

namespace ravlin {

void TkwRecordedGraphic::Draw(platform::Canvas& ACanvas, const platform::TRect& Rect) {
    FPicture.Replay(ACanvas, Rect);
}

void TkwRecordedGraphic::Assign(const platform::TGraphic* Source) {
    const auto* src = dynamic_cast<const TkwRecordedGraphic*>(Source);
    if (!src) {
        // A null Source also fails the cast and ends up here.
        TGraphic::Assign(Source);
        return;
    }
    FPicture = src->FPicture;
    Changed();
}

}  // namespace ravlin
