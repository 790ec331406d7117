#pragma once
// A recorded vector picture as a graphic: drawn by playing the recording scaled into the target
// rectangle. The navigator hands out the visible part of a plain picture this way.
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Picture.h"

namespace ravlin {

class TkwRecordedGraphic : public platform::TGraphic {
public:
    TkwRecordedGraphic() = default;
    explicit TkwRecordedGraphic(platform::Picture APicture) : FPicture(std::move(APicture)) {}

    const platform::Picture& Recording() const { return FPicture; }

    void Draw(platform::Canvas& ACanvas, const platform::TRect& Rect) override;
    // A recording has no file form: it loads nothing and saves nothing.
    void LoadFromStream(platform::TStream&) override {}
    void SaveToStream(platform::TStream&) override {}
    void Assign(const platform::TGraphic* Source) override;

protected:
    bool GetEmpty() const override { return FPicture.Empty(); }
    int32_t GetWidth() const override { return FPicture.Size().cx; }
    int32_t GetHeight() const override { return FPicture.Size().cy; }

private:
    platform::Picture FPicture;
};

}  // namespace ravlin
