#pragma once
// The colour and pen operations of a drawing pass. The colours last set are remembered so an
// unchanged colour is not set again; an exporter takes every call through its hook instead of
// the canvas.
#include <cstdint>
#include <functional>

#include "CAD/model/ExportHooks.h"
#include "CAD/render/ImageTypes.h"
#include "platform/graphics/Canvas.h"

namespace ravlin {

class TkwPens {
public:
    static constexpr uint32_t PS_GEOMETRIC = 0x10000;
    static constexpr uint32_t PS_JOIN_MITER = 0x2000;

    // The canvas drawn on; null while only hooks are fed.
    platform::Canvas* FCanvas = nullptr;
    TkwPenHooks Hooks;
    // What ColorValueForeground and a cleared brush stand for in this pass.
    uint32_t DefaultDrawColor = 0;
    uint32_t BackgroundDrawColor = 0xFFFFFF;

    uint32_t FColorPen = 0, FColorBrush = 0, FColorFont = 0;
    int32_t FPenWidth = 0;

    void SetColor(uint32_t AColor, TkwColorType AType);
    // Pen, brush and font styles are the canvas's own style values.
    void SetStyle(int32_t AStyle, TkwColorType AType);
    void SetFont(const platform::TFont& AFont);
    // The canvas gets whole pixels, rounded up; the hook gets the exact width.
    void SetPenWidth(double AWidth);
    void SetGeometricPen(uint32_t AStyle);
    void SetGeometricPenMiter(uint32_t AStyle, float ALimit);

private:
    // The width last asked for and the pixels it gave: most entities ask for the same again.
    double FAskedWidth = -1;
    int32_t FAskedPixels = -1;
};

// The colour for the alpha paths: the special values give the default colour; black mode keeps
// black and white apart on a black or white background; grey mode is mid grey. The result is an
// 0xAARRGGBB value whose alpha is 255 minus the colour's high byte.
uint32_t DrawModeColor(uint32_t AColor, TkwDXFDrawMode AMode, uint32_t ABackground,
                       uint32_t ADefaultDrawColor);

}  // namespace ravlin
