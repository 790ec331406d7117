#pragma once
// A recorded picture written as an enhanced metafile: its drawing calls become GDI records in the
// same order and state, so that a player draws the same pixels. Output of the antialiased path
// with alpha and gradients, which GDI records cannot state, becomes an alpha-blended bitmap of
// the area it covers.
#include <cstdint>
#include <vector>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

class Picture;

// `frame` is the picture's size in hundredths of a millimetre; zero takes its pixel size at 96
// pixels an inch.
std::vector<uint8_t> WriteEmf(const Picture& picture, TSize frame = {});

}  // namespace platform
