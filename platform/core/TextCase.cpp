#include "platform/core/TextCase.h"

#include <algorithm>

#include "platform/core/TextConversion.h"

namespace platform {

namespace {

char32_t FoldChar(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs upper/lower, even/odd, except the stretch U+0139..U+0148 and U+0179..U+017E where
        // the upper case letter is odd.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        return (c & 1) ? c : c + 1;
    }
    return c;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++pos;
            continue;
        }
        const size_t start = pos;
        const char32_t c = NextCodePoint(utf8, pos);
        if (c == ReplacementChar && pos - start == 1) {
            out.push_back(utf8[start]);  // keep stray bytes as they are, so names stay distinct
            continue;
        }
        AppendUtf8(out, FoldChar(c));
    }
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // ASCII, the usual case, is compared in place: folding copies only from the first other
    // character on. Folding never empties a character, so an ASCII text and a longer one differ.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) return FoldCase(a.substr(i)) == FoldCase(b.substr(i));
        if (x == y) continue;
        const unsigned char lower = x | 0x20;
        if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
    }
    return a.size() == b.size();
}

}  // namespace platform
