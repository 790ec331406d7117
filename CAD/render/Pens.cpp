/*
 * Passes colours, styles, fonts and pen widths on to a host hook or to the canvas. A hook that is
 * set takes the place of the canvas call. Without hooks, remembered colours and widths spare the
 * canvas repeated calls; with no canvas either, those values still change. DrawModeColor stands
 * apart and keeps no state: it computes a colour with alpha from the draw mode and the background.
 */
#include "CAD/render/Pens.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Colors.h"

namespace ravlin {

void TkwPens::SetColor(uint32_t AColor, TkwColorType AType) {
    // Replaced ahead of the hook, so that the hook receives the default drawing colour as well.
    if (AColor == ColorValueForeground) AColor = DefaultDrawColor;
    if (Hooks.ExpSetColor) {
        Hooks.ExpSetColor(AColor, AType);
        return;
    }
    switch (AType) {
        case ctPen:
            if (AColor == FColorPen) return;
            FColorPen = AColor;
            if (FCanvas) FCanvas->SetPenColor(AColor);
            return;
        case ctBrush: {
            // The remembered colour alone is not enough: after ctBrushClear it may equal the
            // wanted colour while the canvas brush is still clear and has to become solid again.
            const bool canvasDiffers = FCanvas && (FCanvas->Brush().Style == platform::bsClear ||
                                                   FCanvas->Brush().Color != AColor);
            if (AColor == FColorBrush && !canvasDiffers) return;
            FColorBrush = AColor;
            if (FCanvas) FCanvas->SetBrush({AColor, platform::bsSolid});
            return;
        }
        case ctFont:
            if (AColor == FColorFont) return;
            FColorFont = AColor;
            if (FCanvas) FCanvas->SetFontColor(AColor);
            return;
        case ctBrushClear:
            if (BackgroundDrawColor != FColorBrush) {
                FColorBrush = BackgroundDrawColor;
                if (FCanvas) FCanvas->SetBrushColor(BackgroundDrawColor);
            }
            if (FCanvas) FCanvas->SetBrushStyle(platform::bsClear);
            return;
    }
}

void TkwPens::SetStyle(int32_t AStyle, TkwColorType AType) {
    if (Hooks.ExpSetStyle) {
        Hooks.ExpSetStyle(AStyle, AType);
        return;
    }
    if (AType == ctBrushClear) {
        // Without a colour hook the colour passed here has no effect, since the ctBrushClear case
        // uses BackgroundDrawColor.
        SetColor(FColorBrush, ctBrushClear);
        return;
    }
    if (!FCanvas) return;
    switch (AType) {
        case ctPen:
            FCanvas->SetPenStyle(static_cast<platform::TPenStyle>(AStyle));
            break;
        case ctBrush:
            FCanvas->SetBrushStyle(static_cast<platform::TBrushStyle>(AStyle));
            break;
        case ctFont: {
            platform::TFont font = FCanvas->Font();
            font.Style = platform::TFontStyles::FromBits(static_cast<uint32_t>(AStyle) & 0xF);
            FCanvas->SetFont(font);
            break;
        }
        case ctBrushClear:
            break;
    }
}

void TkwPens::SetFont(const platform::TFont& AFont) {
    if (Hooks.ExpSetFont)
        Hooks.ExpSetFont(AFont);
    else if (FCanvas)
        FCanvas->SetFont(AFont);
    // Keeps the remembered colour in step with the font; otherwise a later SetColor could take a
    // stale value for the current one and skip the change.
    FColorFont = AFont.Color;
}

void TkwPens::SetPenWidth(double AWidth) {
    // The hook receives the unrounded width on each call, repeats included, and the remembered
    // values below are still updated.
    if (Hooks.ExpSetPenWidth) {
        Hooks.ExpSetPenWidth(AWidth);
    } else if (AWidth == FAskedWidth && FPenWidth == FAskedPixels) {
        return;
    }
    // A width beyond any device is as good as the largest one.
    const double up = std::ceil(AWidth);
    // Rounding up makes 1.2 into 2 and 0.3 into 1, and negative widths end at 0. Infinity and NaN
    // are kept from the cast, which is undefined for them; NaN gives 0.
    const int32_t width = std::isfinite(up) ? static_cast<int32_t>(std::clamp(up, 0.0, 32767.0))
                                            : (up > 0 ? 32767 : 0);
    FAskedWidth = AWidth;
    FAskedPixels = width;
    if (width == FPenWidth) return;
    FPenWidth = width;
    if (!Hooks.ExpSetPenWidth && FCanvas) FCanvas->SetPenWidth(width);
}

void TkwPens::SetGeometricPen(uint32_t AStyle) {
    AStyle |= PS_GEOMETRIC;
    if (Hooks.ExpSetPenGeometric) {
        Hooks.ExpSetPenGeometric(AStyle);
        return;
    }
    if (FCanvas) FCanvas->SetPen(platform::MakeGeometricPen(AStyle, FPenWidth, FColorPen));
}

void TkwPens::SetGeometricPenMiter(uint32_t AStyle, float ALimit) {
    // The pen comes first because this call replaces it as a whole, and a limit set earlier would
    // be lost.
    SetGeometricPen(AStyle);
    if ((AStyle & PS_JOIN_MITER) == 0) return;
    if (Hooks.ExpSetPenMiterLimit) {
        Hooks.ExpSetPenMiterLimit(ALimit);
    } else if (FCanvas) {
        platform::TPen pen = FCanvas->Pen();
        pen.MiterLimit = ALimit;
        FCanvas->SetPen(pen);
    }
}

uint32_t DrawModeColor(uint32_t AColor, TkwDXFDrawMode AMode, uint32_t ABackground,
                       uint32_t ADefaultDrawColor) {
    // The high byte counts transparency, so it is inverted: 0 gives alpha 255 and 0x40 gives 191.
    uint32_t alpha = 255u - (AColor >> 24);
    uint32_t rgb;
    if (AColor == ColorValueForeground || AColor == ColorValueByLayer ||
        AColor == ColorValueByBlock) {
        // Their high byte marks them special; it is no transparency.
        alpha = 255;
        rgb = SwapRedBlue(ADefaultDrawColor);
    } else if (AMode == dmBlack) {
        // On white, pure white stays and the rest turns black; on black, pure black stays and the
        // rest turns white. Any other background takes the default drawing colour.
        const uint32_t plain = AColor & 0xFFFFFF;
        if (ABackground == 0)
            rgb = plain == 0 ? 0 : 0xFFFFFF;
        else if (ABackground == 0xFFFFFF)
            rgb = plain == 0xFFFFFF ? 0xFFFFFF : 0;
        else
            rgb = SwapRedBlue(ADefaultDrawColor);
    } else if (AMode == dmGray) {
        rgb = 0x808080;
    } else {
        rgb = SwapRedBlue(AColor);
    }
    return alpha << 24 | (rgb & 0xFFFFFF);
}

}  // namespace ravlin
