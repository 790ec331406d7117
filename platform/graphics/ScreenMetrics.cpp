/*
 * Answers device capability queries from one settings object shared by the whole process; a change
 * made through ScreenSettings shows in later answers, as nothing is cached.
 */
#include "platform/graphics/ScreenMetrics.h"

#include <cmath>

namespace platform {
namespace {

// 1920 pixels at 96 per inch give 508 mm; 1080 give 285.75, rounded to 286. Without a positive
// density the answer is 0.
int32_t Millimetres(int32_t pixels, int32_t perInch) {
    return perInch > 0 ? int32_t(std::lround(pixels * 25.4 / perInch)) : 0;
}

}  // namespace

TScreenSettings& ScreenSettings() {
    static TScreenSettings settings;
    return settings;
}

int32_t GetScreenDeviceCaps(int32_t index) {
    const TScreenSettings& s = ScreenSettings();
    switch (index) {
        case HORZSIZE:
            return Millimetres(s.Width, s.PixelsPerInch);
        case VERTSIZE:
            return Millimetres(s.Height, s.PixelsPerInch);
        case HORZRES:
            return s.Width;
        case VERTRES:
            return s.Height;
        case BITSPIXEL:
            return s.BitsPerPixel;
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return s.PixelsPerInch;
        default:
            return 0;
    }
}

// Built on whole millimetres, so it carries their rounding.
double GetScreenMMPerPixel() {
    const int32_t pixels = GetScreenDeviceCaps(HORZRES);
    return pixels > 0 ? double(GetScreenDeviceCaps(HORZSIZE)) / pixels : 0;
}

TPoint GetScreenSize() {
    return {GetScreenDeviceCaps(HORZRES), GetScreenDeviceCaps(VERTRES)};
}

}  // namespace platform
