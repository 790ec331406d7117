#pragma once
// Numbers as the plot interpreter keeps them: parameters in single precision, counts and
// modes taken to the nearest integer (halves to even), pens with their default colours.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ravlin {

// Beyond the single range a value stays at its largest single, not at infinity.
inline double ToSingle(double value) {
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// The nearest integer, halves to even; beyond the integer range its end, not-a-number 0.
inline int32_t RoundToInt(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

inline constexpr double kDefaultPenWidth = 0.35;

inline constexpr uint8_t kFormFeed = 12;
inline constexpr uint8_t kEscape = 27;

inline bool IsAsciiLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline uint8_t UpperAscii(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

// Pens 0 and 1 and those above 7 have no colour of their own; 2 to 7 red, green, yellow,
// blue, purple and aqua ($00BBGGRR).
inline uint32_t DefaultPenColor(int32_t pen) {
    constexpr uint32_t colors[8] = {0x1FFFFFFF, 0x1FFFFFFF, 0x0000FF, 0x008000,
                                    0x00FFFF,   0xFF0000,   0x800080, 0xFFFF00};
    return pen >= 0 && pen < 8 ? colors[pen] : 0x1FFFFFFF;
}

}  // namespace ravlin
