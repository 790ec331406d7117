#pragma once
// Qt side of Bitmap, for the canvas implementations only.
#include <QImage>

#include "platform/graphics/Bitmap.h"

namespace platform {

struct Bitmap::Impl {
    QImage image;
};

}  // namespace platform
