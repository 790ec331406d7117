#pragma once
// The editor's colour commands on a picture, apart from any window: negative, grey levels,
// fewer colours, and black and white by a threshold or by ordered dithering. Each returns a new
// 32-bit picture and leaves its argument alone.
#include <QImage>
#include <cstdint>

namespace rastiv {

QImage Negative(const QImage& image);
QImage GreyScale(const QImage& image);

// At most `colors` colours, chosen by median cut over the picture's own colours; a picture with
// no more colours than that keeps them. Fewer than 2 colours: unchanged.
QImage ReduceColors(const QImage& image, int32_t colors);

// The grey level that best parts the picture's dark and light pixels (Otsu's method).
int32_t AutomaticThreshold(const QImage& image);
// Pixels of a grey level at or above the threshold become white, the rest black; a threshold
// of -1 takes the automatic one.
QImage ThresholdBW(const QImage& image, int32_t threshold);
// Black and white through an 8 x 8 ordered (Bayer) dither of the grey levels.
QImage OrderedDitherBW(const QImage& image);

// How the magic wand grows from the clicked pixel over pixels whose red, green and blue each lie
// within the tolerance of its own.
enum TWandMode : int32_t {
    wmInclusive,  // the connected pixels and every hole they enclose
    wmExclusive,  // the connected pixels only
    wmGeneral,    // every such pixel of the picture, connected or not
};
// The magic wand's pixels: 255 in a mask of the picture's size (8-bit grey), 0 elsewhere.
QImage MagicWandMask(const QImage& image, const QPoint& seed, int32_t tolerance, int32_t mode);

}  // namespace rastiv
