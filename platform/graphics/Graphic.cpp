/*
 * Shared behaviour of graphics: file access is routed through the stream methods, and changes and
 * progress are reported through optional callbacks.
 */
#include "platform/graphics/Graphic.h"

#include "platform/core/Exception.h"

namespace platform {

void TGraphic::SetTransparent(bool Value) {
    // Setting the same value again neither marks the graphic modified nor fires OnChange.
    if (Value == FTransparent) return;
    FTransparent = Value;
    Changed();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    TMemoryStream data;
    data.LoadFromFile(FileName);
    data.SetPosition(0);
    LoadFromStream(data);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    TFileStream file(FileName, fmCreate);
    SaveToStream(file);
}

void TGraphic::Assign(const TGraphic* Source) {
    (void)Source;
    throw Exception("Cannot assign");
}

void TGraphic::Changed() {
    // Set before the callback, so a handler that reads Modified already sees true.
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::Progress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg) {
    if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

}  // namespace platform
