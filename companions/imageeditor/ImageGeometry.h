#pragma once
// The editor's geometry commands on a picture, apart from any window: flips, rotation, a new
// canvas size, resampling, clearing, cropping, filling and pasting. Each returns a new picture
// and leaves its argument alone.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace rastiv {

// The image processor's background, 16773867 as a colour value (red 235, green 242, blue 255):
// what Clear fills with and what uncovered corners and new canvas get.
inline constexpr QRgb ProcessorBackground = 0xFFEBF2FF;

// A 32-bit copy of any picture, the form every command works on.
QImage Rgb32(const QImage& image);
// The pixel of a 32-bit picture, positions beyond an edge taking the edge's pixel.
QRgb ClampedPixel(const QImage& rgb32, int x, int y);

QImage Flipped(const QImage& image, bool vertical);

// Turned by the angle in degrees, positive to the left (counter-clockwise), onto a picture just
// large enough; corners it does not cover get the background.
QImage Rotated(const QImage& image, double degrees, bool antialias,
               QRgb background = ProcessorBackground);

// The canvas made width x height, the picture kept at the top left unscaled; new room gets the
// background. Sizes of 0 or less: unchanged.
QImage ResizedCanvas(const QImage& image, int32_t width, int32_t height,
                     QRgb background = ProcessorBackground);

// Scaled to width x height with a zoom filter (0 none: nearest pixel; 1 triangle .. 6 Mitchell).
// Sizes of 0 or less: unchanged.
QImage Resampled(const QImage& image, int32_t width, int32_t height, int32_t filter);

QImage Cleared(const QImage& image, QRgb color = ProcessorBackground);

// The part inside the rectangle (clipped to the picture); nothing left: unchanged.
QImage Cropped(const QImage& image, const QRect& rect);

// Every pixel the mask (a grey picture of the same size) marks as not black gets the colour.
QImage Filled(const QImage& image, const QImage& mask, QRgb color);

// The clip scaled into the rectangle, or drawn unscaled with its top left at the point.
QImage PastedToRect(const QImage& image, const QImage& clip, const QRect& rect);
QImage PastedAt(const QImage& image, const QImage& clip, const QPoint& at);

}  // namespace rastiv
