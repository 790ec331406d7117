#pragma once
// The screen as the engine measures it: a configured resolution, so that results do not depend
// on which display, if any, the process runs on.
#include <cstdint>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

struct TScreenSettings {
    int32_t Width = 1920, Height = 1080;  // pixels
    int32_t PixelsPerInch = 96;
    int32_t BitsPerPixel = 32;
};

TScreenSettings& ScreenSettings();

// Capability indexes as the device queries number them.
enum TDeviceCap : int32_t {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90
};

// 0 for an index the screen does not answer.
int32_t GetScreenDeviceCaps(int32_t index);
double GetScreenMMPerPixel();
TPoint GetScreenSize();

}  // namespace platform
