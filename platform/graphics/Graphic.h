#pragma once
// The picture object of the class library: anything that has a size, draws itself into a
// rectangle of a canvas and loads from and saves to streams. Drawings, bitmaps and recorded
// pictures are graphics.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Streams.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

class Canvas;

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

class TGraphic {
public:
    using TProgressEvent =
        std::function<void(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone,
                           bool RedrawNow, const TRect& R, const std::string& Msg)>;

    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;
    virtual ~TGraphic() = default;

    bool Empty() const { return GetEmpty(); }
    int32_t Width() const { return GetWidth(); }
    int32_t Height() const { return GetHeight(); }
    void SetWidth(int32_t Value) { SetWidthImpl(Value); }
    void SetHeight(int32_t Value) { SetHeightImpl(Value); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    virtual void Draw(Canvas& ACanvas, const TRect& Rect) = 0;
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
    // Reads the whole file into memory, then LoadFromStream.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName);
    // Copies another graphic; the base raises "Cannot assign".
    virtual void Assign(const TGraphic* Source);

    std::function<void(TGraphic*)> OnChange;
    TProgressEvent OnProgress;

protected:
    virtual bool GetEmpty() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetWidthImpl(int32_t) {}
    virtual void SetHeightImpl(int32_t) {}
    // Marks the graphic modified and fires OnChange.
    virtual void Changed();
    virtual void Progress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone,
                          bool RedrawNow, const TRect& R, const std::string& Msg);

private:
    bool FTransparent = false;
    bool FModified = false;
};

}  // namespace platform
