#pragma once
// What the model and the writers ask of the renderer's image: an image owns the drawing database
// it was loaded into, shows one layout with its settings, and replays its drawing through an
// exporter's hooks. The renderer's image class implements this, so neither the model nor the
// writers depend on the renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/model/Entity.h"

namespace platform {
struct TRect;
}  // namespace platform

namespace ravlin {

class TkwDXFConverter;
struct TkwReplayHooks;

// The image's settings that exporters copy or set.
struct TkwDrawSettings {
    // Values of the enumerations of the renderer they stand for.
    static constexpr uint8_t TextAsPolyPolygons = 3;
    static constexpr uint8_t BorderRatio = 1;
    static constexpr uint8_t PrintDirectColor = 1;

    uint32_t BackgroundColor = 0xFFFFFF;
    uint32_t DefaultColor = 0;
    double NullWidth = 0;
    double LineWeightScale = 1;
    double BorderSize = 0;
    uint8_t DrawMode = 0;
    uint8_t TTFMode = 0;
    uint8_t BorderType = 0;
    uint8_t Printing = 0;
    bool IsShowLineWeight = true;
    bool IsWithoutBorder = false;
    bool ShowImages = true;
    bool UseWinEllipse = false;
    bool DimensionsVisible = true;
    bool TextVisible = true;
    bool UsePlotSetting = false;
};

class TkwConverterOwner {
public:
    TkwConverterOwner() = default;
    TkwConverterOwner(const TkwConverterOwner&) = delete;
    TkwConverterOwner& operator=(const TkwConverterOwner&) = delete;
    virtual ~TkwConverterOwner() = default;

    virtual TkwDXFConverter* Converter() const = 0;
    // Reads a drawing file into the database (an external reference's file).
    virtual void LoadFromFile(const std::string& fileName) { (void)fileName; }
    // Shows the drawing of another image: both then share one database.
    virtual void ShareDrawing(const TkwConverterOwner& source) { (void)source; }

    // ----- what the writers use
    virtual TkwDXFEntity* CurrentLayout() const { return nullptr; }
    virtual void SetCurrentLayout(TkwDXFEntity* Value) { (void)Value; }
    // The file-information text of the drawing.
    virtual const std::string& FileInfo() const;
    virtual const TFRect& Extents() const;
    // The clipping box, relative to the extents' top-left corner; null for none.
    virtual const TFRect* ClippingRect() const { return nullptr; }
    virtual void SetClippingRect(const TFRect* Value) { (void)Value; }
    virtual TkwDrawSettings DrawSettings() const { return {}; }
    virtual void SetDrawSettings(const TkwDrawSettings& Value) { (void)Value; }
    // A new image of the same kind that shares the drawing and copies the view; null when the
    // kind cannot be copied.
    virtual std::unique_ptr<TkwConverterOwner> CreateCopy() const { return nullptr; }
    // The current view as a viewport entity and as the "*ACTIVE" VPORT entry with the handle;
    // made without a database, owned by the caller. Null when the image has no view.
    virtual TkwOwned<> CreateActiveViewport(uint64_t AHandle) const;
    virtual TkwOwned<> CreateActiveVport(uint64_t AHandle) const;
    // The current layout drawn stretched over a picture of that size: its pixels row by row
    // from the top, 0xAARRGGBB; empty when the image cannot draw.
    virtual std::vector<uint32_t> DrawPixels(int32_t AWidth, int32_t AHeight) {
        (void)AWidth, (void)AHeight;
        return {};
    }
    // Draws the current layout into the device rectangle through the hooks only: no canvas.
    virtual void ReplayDraw(const TkwReplayHooks& AHooks, const platform::TRect& ARect) {
        (void)AHooks, (void)ARect;
    }
};

}  // namespace ravlin
