#pragma once
// Bitmaps to and from the toolkit's images, for the program windows that show and decode
// pictures with the toolkit.
#include <QImage>

#include "platform/graphics/Bitmap.h"

namespace platform {

// A copy of the bitmap's pixels.
QImage ToQImage(const Bitmap& bitmap);
// A 24-bit bitmap of the image (transparent pixels over white); empty for a null image or one
// beyond Bitmap::MaxSide.
Bitmap FromQImage(const QImage& image);

}  // namespace platform
