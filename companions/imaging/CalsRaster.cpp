#include "companions/imaging/CalsRaster.h"

#include <charconv>
#include <string_view>

namespace imaging {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

bool ReadNumber(std::string_view text, uint32_t& value) {
    text = Trimmed(text);
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "a,b" -> two numbers.
bool ReadPair(std::string_view text, uint32_t& first, uint32_t& second) {
    size_t comma = text.find(',');
    return comma != std::string_view::npos && ReadNumber(text.substr(0, comma), first) &&
           ReadNumber(text.substr(comma + 1), second);
}

}  // namespace

uint16_t CalsOrientation(int pelPath, int lineProgression) {
    // Rows and columns of the stored picture against the page, as TIFF names them.
    struct Row {
        int pel;
        int line;
        uint16_t orientation;
    };
    static constexpr Row kTable[] = {
        {0, 270, 1},    // left to right, lines downwards: top-left
        {180, 90, 2},   // right to left, lines downwards: top-right
        {180, 270, 3},  // right to left, lines upwards: bottom-right
        {0, 90, 4},     // left to right, lines upwards: bottom-left
        {270, 90, 5},   // downwards, lines to the right: left-top
        {270, 270, 6},  // downwards, lines to the left: right-top
        {90, 90, 7},    // upwards, lines to the left: right-bottom
        {90, 270, 8},   // upwards, lines to the right: left-bottom
    };
    for (const Row& row : kTable)
        if (row.pel == pelPath && row.line == lineProgression) return row.orientation;
    return 0;
}

bool ReadCalsHeader(std::span<const uint8_t> file, TCalsHeader& header) {
    header = TCalsHeader{};
    if (file.size() <= kCalsHeaderSize) return false;
    bool size = false;
    for (size_t at = 0; at < kCalsHeaderSize; at += kCalsRecordSize) {
        std::string_view record(reinterpret_cast<const char*>(file.data() + at), kCalsRecordSize);
        size_t colon = record.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = Trimmed(record.substr(0, colon));
        std::string_view value = record.substr(colon + 1);
        uint32_t a = 0, b = 0;
        if (key == "rtype") {
            if (!ReadNumber(value, a) || a != 1) return false;
        } else if (key == "rorient") {
            if (!ReadPair(value, a, b)) return false;
            header.Orientation = a > 360 || b > 360 ? 0 : CalsOrientation(int(a), int(b));
            if (header.Orientation == 0) return false;
        } else if (key == "rpelcnt") {
            if (!ReadPair(value, a, b) || a == 0 || b == 0 || a > kCalsMaxPels || b > kCalsMaxPels)
                return false;
            header.Width = a;
            header.Height = b;
            size = true;
        } else if (key == "rdensty") {
            if (!ReadNumber(value, a) || a > 100000) return false;
            header.Density = a;
        }
    }
    return size;
}

}  // namespace imaging
