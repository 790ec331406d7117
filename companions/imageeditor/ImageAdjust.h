#pragma once
// The preview dialogs' adjustments and effects on a picture, apart from any window: contrast and
// brightness, HSL, HSV and RGB shifts, a user's 3 x 3 filter, equalisation, sharpening, and the
// effects bump map, lens, wave and the morphological filters. Each returns a new 32-bit picture.
#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>

namespace rastiv {

// Both from -100 to 100: contrast spreads the levels around the middle grey, brightness shifts
// them.
QImage ContrastBrightness(const QImage& image, int32_t contrast, int32_t brightness);
// Hue in degrees; saturation and lightness (or value) from -100 to 100.
QImage AdjustHsl(const QImage& image, int32_t hue, int32_t saturation, int32_t lightness);
QImage AdjustHsv(const QImage& image, int32_t hue, int32_t saturation, int32_t value);
// Added to each channel, from -255 to 255.
QImage AdjustRgb(const QImage& image, int32_t red, int32_t green, int32_t blue);

// The 3 x 3 kernel (rows from the top) over each channel, divided by the divisor (0 taken as 1)
// and offset by the bias.
QImage UserFilter(const QImage& image, const std::array<int32_t, 9>& kernel, int32_t divisor,
                  int32_t bias = 0);
// The grey levels spread evenly over 0..255, each channel kept in proportion.
QImage Equalized(const QImage& image);
// The picture plus amount percent of its difference from its 3 x 3 blur.
QImage Sharpened(const QImage& image, int32_t amount);

// Relief lit from the top left, depth from 1 to 10, mixed with the picture by mix percent.
QImage BumpMapped(const QImage& image, int32_t depth, int32_t mix);
// A round lens of the radius at the centre, magnifying by the refraction (above 1).
QImage Lensed(const QImage& image, const QPoint& centre, int32_t radius, double refraction);
// Rows shifted sideways along a sine of the amplitude and wave length (pixels) and phase
// (degrees).
QImage Waved(const QImage& image, int32_t amplitude, int32_t wavelength, int32_t phase);
enum TMorphFilter : uint8_t { mfErode, mfDilate, mfOpen, mfClose };
// Each channel the minimum (erode) or maximum (dilate) over a square window of the size (odd).
QImage Morphed(const QImage& image, TMorphFilter filter, int32_t window);

}  // namespace rastiv
