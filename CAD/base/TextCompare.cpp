#include "CAD/base/TextCompare.h"

#include <cstdint>
#include <cstring>

namespace ravlin {
namespace {

// Decodes one UTF-8 character; an invalid byte stands for itself as U+DC80..U+DCFF so that two
// different malformed texts still compare as different.
char32_t NextChar(std::string_view s, size_t& i) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = b >= 0xF8 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra > 0) {
        char32_t cp = b & (0x3F >> extra);
        int k = 1;
        for (; k <= extra && i + k < s.size(); ++k) {
            auto c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (k > extra) {
            i += extra + 1;
            return cp;
        }
    }
    ++i;
    return 0xDC00 + b;
}

// Base letters of U+0100..U+017F.
constexpr char kLatinExtA[] =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllllllln"
    "nnnnnnnnoooooooorrrrrrsssssssstttttt"
    "uuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(sizeof(kLatinExtA) - 1 == 128);

// Base letters of U+00E0..U+00FF (0 for the division sign).
constexpr char kLatin1Lower[] = "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";
static_assert(sizeof(kLatin1Lower) - 1 == 32);

char32_t Fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
    if (c < 0x100) return c;
    if (c < 0x180) {
        if (c == 0x130) return 0x131;
        if (c == 0x178) return 0xFF;
        if (c < 0x138 || (c >= 0x14A && c < 0x178)) return c | 1;
        if ((c >= 0x139 && c < 0x149) || (c >= 0x179 && c < 0x17F)) return (c & 1) ? c + 1 : c;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x460 && c <= 0x481) return c | 1;
    return c;
}

bool Ignorable(char32_t c) {
    return c == '-' || c == '\'' || c == 0xAD;
}

struct Weights {
    uint32_t primary;
    uint32_t secondary;  // the accented letter, 0 for a plain one
    uint32_t tertiary;   // 1 for a capital
};

Weights Weigh(char32_t c) {
    char32_t low = Fold(c);
    Weights w{0, 0, low != c ? 1u : 0u};
    auto put = [&](uint32_t cls, uint32_t value) { w.primary = (cls << 24) | value; };
    if (low < 0x20 || (low >= 0x7F && low < 0xA0)) {
        put(0, low);
    } else if (low < 0x80) {
        if (low >= '0' && low <= '9') {
            put(2, low);
        } else if (low >= 'a' && low <= 'z') {
            put(3, low);
        } else {
            put(1, low);
        }
    } else if (low < 0xC0 || low == 0xD7 || low == 0xF7) {
        put(1, low);
    } else if (low == 0xDF) {
        put(3, 's');
        w.secondary = low;
    } else if (low < 0x100) {
        char base = kLatin1Lower[low >= 0xE0 ? low - 0xE0 : low - 0xC0];
        put(3, static_cast<uint8_t>(base));
        w.secondary = low;
    } else if (low < 0x180) {
        put(3, static_cast<uint8_t>(kLatinExtA[low - 0x100]));
        w.secondary = low;
    } else if ((low >= 0x2000 && low < 0x2C00) || (low >= 0x3000 && low < 0x3040)) {
        put(1, low);
    } else {
        put(4, low);
    }
    return w;
}

// Walks the characters of a text that carry weight.
struct Walker {
    std::string_view s;
    size_t i = 0;
    bool Next(Weights& w) {
        while (i < s.size()) {
            char32_t c = NextChar(s, i);
            if (!Ignorable(c)) {
                w = Weigh(c);
                return true;
            }
        }
        return false;
    }
};

int Sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// One level of the comparison: the texts' weight sequences at that level.
template <typename Key>
int CompareLevel(std::string_view a, std::string_view b, Key key) {
    Walker wa{a}, wb{b};
    Weights x{}, y{};
    for (;;) {
        bool ha = wa.Next(x), hb = wb.Next(y);
        if (!ha || !hb) return ha ? 1 : (hb ? -1 : 0);
        if (int c = Sign(int64_t(key(x)) - int64_t(key(y)))) return c;
    }
}

// The hyphens and apostrophes, by where they stand among the weighted characters.
int CompareIgnorables(std::string_view a, std::string_view b) {
    size_t ia = 0, ib = 0, pa = 0, pb = 0;
    for (;;) {
        char32_t ca = 0, cb = 0;
        while (ia < a.size() && !Ignorable(ca = NextChar(a, ia))) ++pa, ca = 0;
        while (ib < b.size() && !Ignorable(cb = NextChar(b, ib))) ++pb, cb = 0;
        bool ha = Ignorable(ca), hb = Ignorable(cb);
        if (!ha || !hb) return ha ? 1 : (hb ? -1 : 0);
        // The text whose mark comes later stands closer to the text without it.
        if (pa != pb) return pa > pb ? -1 : 1;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
}

// Byte for byte the same but for the case of ASCII letters. A byte that differs is an ASCII
// letter in both texts, never part of a longer character, so both decode to the same characters
// but for those letters' case.
bool SameButPlainLetterCase(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (x == y) continue;
        const uint8_t low = x | 0x20;
        if (low != (y | 0x20) || low < 'a' || low > 'z') return false;
    }
    return true;
}

}  // namespace

int CompareStrings(std::string_view a, std::string_view b, bool caseSensitive) {
    if (a == b) return 0;  // the usual answer of a look-up, without weighing
    if (int c = CompareLevel(a, b, [](const Weights& w) { return w.primary; })) return c;
    if (int c = CompareLevel(a, b, [](const Weights& w) { return w.secondary; })) return c;
    if (caseSensitive) {
        if (int c = CompareLevel(a, b, [](const Weights& w) { return w.tertiary; })) return c;
    }
    if (int c = CompareIgnorables(a, b)) return c;
    if (!caseSensitive) return 0;
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c == 0) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    return c < 0 ? -1 : 1;
}

bool IsEqualText(std::string_view a, std::string_view b) {
    // The usual look-up differs from the name it finds at most in the case of plain letters:
    // only the case level, which this compare leaves out, tells those apart.
    if (a.size() == b.size() && SameButPlainLetterCase(a, b)) return true;
    return CompareStrings(a, b, false) == 0;
}

namespace {

// FNV-1a over the folded characters of a text that is not plain ASCII.
size_t FoldedCharsHash(std::string_view text) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (size_t i = 0; i < text.size();) h = (h ^ Fold(NextChar(text, i))) * 0x100000001B3ULL;
    return static_cast<size_t>(h);
}

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Eight ASCII bytes with their capitals made small: a byte from 'A' to 'Z' gains 0x20. No byte
// has its high bit set, so the sums below never carry into the next byte.
uint64_t FoldAsciiWord(uint64_t w) {
    const uint64_t fromA = w + (0x80 - 'A') * kEveryByte;
    const uint64_t pastZ = w + (0x80 - 'Z' - 1) * kEveryByte;
    return w | ((fromA & ~pastZ & kHighBits) >> 2);
}

uint64_t Mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
}

uint64_t LoadWord(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The last bytes of a text shorter than a word, in one word: the two halves of four to seven
// bytes overlapping, or the first, middle and last of one to three.
uint64_t LoadShort(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a | uint64_t(b) << 32;
    }
    return uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 |
           uint64_t(uint8_t(p[n - 1])) << 16;
}

}  // namespace

size_t FoldedTextHash(std::string_view text) {
    // Plain ASCII, the usual name, is folded and mixed a word at a time. A text with any other
    // byte takes the character walk: the two never need to agree, as every character past
    // ASCII weighs apart from all of ASCII, so no such text equals an ASCII one.
    const char* p = text.data();
    const size_t n = text.size();
    uint64_t h = n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t w = LoadWord(p + i);
        if (w & kHighBits) return FoldedCharsHash(text);
        h = Mix(h, FoldAsciiWord(w));
    }
    if (i < n) {
        // The last word overlaps the one before it when there is one.
        const uint64_t w = n >= 8 ? LoadWord(p + n - 8) : LoadShort(p, n);
        if (w & kHighBits) return FoldedCharsHash(text);
        h = Mix(h, FoldAsciiWord(w));
    }
    // A last mix, so that the low bits a table masks depend on every byte.
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<size_t>(h ^ (h >> 33));
}

}  // namespace ravlin
