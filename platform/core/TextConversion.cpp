/*
 * Converts text between UTF-8, UTF-16 and numbered code pages. A code-page call first resolves
 * CP_ACP, then takes the cheapest path that fits: the hand-written UTF-8 and UTF-16LE code, a
 * plain copy for ASCII, and iconv for the rest. Iconv descriptors come from a per-thread cache and
 * are driven by RunIconv, which calls back for each sequence it cannot convert. NextCodePoint and
 * AppendUtf8 are the strict decoder and encoder that the hand-written paths share. The one state
 * shared between threads is the ANSI code page, an atomic number.
 */
#include "platform/core/TextConversion.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Relaxed access is enough, since no other data is published along with this number.
std::atomic<int32_t> g_ansiCodePage{1252};

// The iconv name of a Windows code-page number; empty when there is none we know of.
std::string IconvName(int32_t codePage) {
    switch (codePage) {
        case CP_UTF16LE:
            return "UTF-16LE";
        case CP_UTF16BE:
            return "UTF-16BE";
        case 12000:
            return "UTF-32LE";
        case 12001:
            return "UTF-32BE";
        case 65000:
            return "UTF-7";
        case CP_UTF8:
            return "UTF-8";
        case 1361:
            return "JOHAB";
        case 10000:
            return "MACINTOSH";
        case 20127:
            return "ASCII";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
        case 51932:
            return "EUC-JP";
        case 20936:
            return "GB2312";
        case 51949:
            return "EUC-KR";
        case 54936:
            return "GB18030";
        case 50220:
        case 50221:
        case 50222:
            return "ISO-2022-JP";
        case 50225:
            return "ISO-2022-KR";
        default:
            break;
    }
    // 28591 gives ISO-8859-1 and 28606 gives ISO-8859-16.
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    // A name built here, such as CP1252 for 1252, is only a candidate: iconv_open decides whether
    // it exists.
    if (codePage > 0 && codePage < 65536) return "CP" + std::to_string(codePage);
    return {};
}

// Code pages in which every byte below 0x80 is the ASCII character: ASCII text passes unchanged.
constexpr bool KeepsAscii(int32_t cp) {
    // 500 and 870 are EBCDIC pages inside the first range. UTF-7, UTF-16 and the ISO-2022 pages
    // stay out because their bytes below 0x80 can stand for something other than ASCII.
    return (cp >= 437 && cp <= 874 && cp != 500 && cp != 870 && cp != 875) || cp == 932 ||
           cp == 936 || cp == 949 || cp == 950 || (cp >= 1250 && cp <= 1258) || cp == 1361 ||
           cp == 10000 || cp == 20127 || cp == 20866 || cp == 21866 ||
           (cp >= 28591 && cp <= 28606) || cp == 20932 || cp == 51932 || cp == 51949 ||
           cp == 54936 || cp == CP_UTF8;
}

// The same for every code page that fits in 16 bits, as bits: each text read asks.
struct KeepsAsciiTable {
    // One bit per code page: 932 is bit 36 of word 14. The whole table takes 8 KB.
    uint64_t bits[65536 / 64] = {};
    constexpr KeepsAsciiTable() {
        for (int32_t cp = 0; cp < 65536; ++cp)
            if (KeepsAscii(cp)) bits[cp / 64] |= uint64_t{1} << (cp % 64);
    }
};

bool IsAsciiCompatible(int32_t cp) {
    // Being constexpr, the table is computed at compile time and needs no initialisation at run
    // time.
    static constexpr KeepsAsciiTable table;
    // A negative number turns into a huge unsigned one and fails the range check, so it cannot
    // index the table.
    const auto u = static_cast<uint32_t>(cp);
    return u < 65536 && (table.bits[u / 64] >> (u % 64) & 1) != 0;
}

// How many of the leading bytes are ASCII; eight at a time, as most text is.
size_t AsciiPrefix(std::string_view s) {
    constexpr uint64_t high = 0x8080808080808080u;
    size_t i = 0;
    for (uint64_t w; i + 8 <= s.size(); i += 8) {
        // Copying through memcpy allows any alignment of the text.
        std::memcpy(&w, s.data() + i, 8);
        // This only says that one of the eight bytes is not ASCII; the byte loop below finds which
        // one, and also handles a tail shorter than eight.
        if (w & high) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

// A text's tail is read as one word that may overlap the last whole one: names are short.
bool IsAscii(std::string_view s) {
    const char* p = s.data();
    const size_t n = s.size();
    if (n >= 8) {
        uint64_t w;
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080u) return false;
        }
        // With n = 11 the loop has checked bytes 0 to 7 and this word covers 3 to 10. When n is a
        // multiple of eight it repeats the last word, which does no harm.
        std::memcpy(&w, p + n - 8, 8);
        return (w & 0x8080808080808080u) == 0;
    }
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        // With n = 6 the two words cover bytes 0 to 3 and 2 to 5; four to seven bytes are thus
        // covered without a loop.
        std::memcpy(&b, p + n - 4, 4);
        return ((a | b) & 0x80808080u) == 0;
    }
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// Opening an iconv descriptor costs far more than a short conversion, and readers convert
// thousands of short strings. Each thread keeps its own few descriptors, so no locking.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    // Runs at thread exit for the thread_local instance. Slots may hold Invalid(), which must not
    // be passed to iconv_close.
    ~ConverterCache() {
        for (size_t i = 0; i < used_; ++i)
            if (slots_[i].cd != Invalid()) iconv_close(slots_[i].cd);
    }

    // A descriptor in its initial state, or Invalid() when the code page cannot be converted.
    iconv_t Get(int32_t codePage, bool toUtf8) {
        for (size_t i = 0; i < used_; ++i) {
            Slot& s = slots_[i];
            if (s.codePage == codePage && s.toUtf8 == toUtf8) {
                // The previous conversion may have stopped in the middle of a shift state, so the
                // descriptor is reset before reuse.
                if (s.cd != Invalid()) iconv(s.cd, nullptr, nullptr, nullptr, nullptr);
                return s.cd;
            }
        }
        const std::string name = IconvName(codePage);
        // A failed open is stored too, so a code page that iconv lacks costs one attempt while it
        // stays in the cache.
        iconv_t cd = Invalid();
        if (!name.empty())
            cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
        Slot* slot;
        if (used_ < slots_.size()) {
            slot = &slots_[used_++];
        } else {
            // Once all slots are taken they are replaced in turn, starting with slot 0. This
            // closes the old descriptor, so a descriptor from Get must not be kept across a later
            // Get.
            slot = &slots_[next_];
            next_ = (next_ + 1) % slots_.size();
            if (slot->cd != Invalid()) iconv_close(slot->cd);
        }
        *slot = Slot{codePage, toUtf8, cd};
        return cd;
    }

    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    struct Slot {
        int32_t codePage = 0;
        bool toUtf8 = false;
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
    };
    std::array<Slot, 12> slots_{};
    size_t used_ = 0;
    size_t next_ = 0;
};

ConverterCache& Cache() {
    thread_local ConverterCache cache;
    return cache;
}

// Must come before any comparison or cache lookup, so that CP_ACP shares the path and the slot of
// the page it stands for.
int32_t Resolve(int32_t codePage) {
    if (codePage == CP_ACP) return AnsiCodePage();
    return codePage;
}

// Runs iconv over the whole input, growing out as needed. onError is called with the input
// left when a sequence cannot be converted; it appends its replacement and returns how many
// input bytes to skip.
template <typename OnError>
void RunIconv(iconv_t cd, std::string_view in, std::string& out, OnError onError) {
    // The iconv interface wants a non-const pointer but does not write to the input.
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    // Text already in out is kept; used marks the end of the real output, and what lies beyond it
    // is spare room until the final resize.
    size_t used = out.size();
    // Only a first guess: 100 input bytes get room for 166. Longer output is handled by growing on
    // E2BIG.
    out.resize(used + in.size() + in.size() / 2 + 16);
    auto flush = [&] {
        // Returns a stateful encoding (ISO-2022) to its initial shift state.
        for (;;) {
            char* outp = out.data() + used;
            size_t outLeft = out.size() - used;
            size_t r = iconv(cd, nullptr, nullptr, &outp, &outLeft);
            used = outp - out.data();
            if (r != static_cast<size_t>(-1) || errno != E2BIG) break;
            out.resize(out.size() * 2 + 16);
        }
    };
    while (inLeft > 0) {
        char* outp = out.data() + used;
        size_t outLeft = out.size() - used;
        // Iconv advances inp and outp past what it managed to convert even when it fails, so the
        // next round continues from there and nothing is converted twice.
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        used = outp - out.data();
        // Success means the whole input was consumed.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ (invalid or unmappable) or EINVAL (incomplete at the end).
        flush();
        // Spare room is cut off so that onError appends directly after the converted text.
        out.resize(used);
        size_t skip = onError(std::string_view(inp, inLeft), out);
        used = out.size();
        // Keeps inLeft, which is unsigned, from wrapping below zero.
        if (skip > inLeft) skip = inLeft;
        inp += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Restores spare room, sized for the input still to come.
        out.resize(used + inLeft + inLeft / 2 + 16);
    }
    // Ends a stateful encoding properly even when the last conversion succeeded.
    flush();
    out.resize(used);
}

uint16_t LoadLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads units through a callback, so native char16_t text and little-endian byte pairs share one
// decoder. The callback is asked only for indexes below count.
template <typename GetUnit>
std::string Utf16UnitsToUtf8(size_t count, GetUnit unit) {
    std::string out;
    out.reserve(count + count / 2);
    for (size_t i = 0; i < count; ++i) {
        char32_t u = unit(i);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            char32_t lo = unit(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
            } else {
                // Only the high surrogate is used up; the unit after it is examined again on its
                // own in the next round.
                AppendUtf8(out, ReplacementChar);
            }
        } else {
            AppendUtf8(out, u);  // a lone surrogate comes out as U+FFFD
        }
    }
    return out;
}

template <typename PutUnit>
void Utf8ToUtf16Units(std::string_view utf8, PutUnit put) {
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = NextCodePoint(utf8, pos);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper part 0x3D gives D83D and whose lower ten bits
            // 0x200 give DE00.
            c -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (c >> 10)));
            put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
}

}  // namespace

int32_t AnsiCodePage() {
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

void SetAnsiCodePage(int32_t codePage) {
    // CP_ACP is ignored, because it would make the ANSI code page refer to itself and leave
    // Resolve without a real number.
    if (codePage != CP_ACP) g_ansiCodePage.store(codePage, std::memory_order_relaxed);
}

bool IsCodePageSupported(int32_t codePage) {
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8 || codePage == CP_UTF16LE) return true;
    // Each direction needs its own descriptor, and iconv may offer one without the other. The
    // probe also leaves both in the cache for the conversion that follows.
    return Cache().Get(codePage, true) != ConverterCache::Invalid() &&
           Cache().Get(codePage, false) != ConverterCache::Invalid();
}

std::string CodePageToUtf8(std::string_view bytes, int32_t codePage) {
    codePage = Resolve(codePage);
    if (bytes.empty()) return {};
    if (codePage == CP_UTF8) return RepairUtf8(bytes);
    if (codePage == CP_UTF16LE)
        return Utf16LEToUtf8({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (IsAsciiCompatible(codePage) && IsAscii(bytes)) return std::string(bytes);
    iconv_t cd = Cache().Get(codePage, true);
    if (cd == ConverterCache::Invalid()) {
        // With no converter for this page the text is decoded as the ANSI page instead. If that
        // page is the one that just failed, the bytes are treated as UTF-8, which also ends the
        // recursion.
        int32_t ansi = AnsiCodePage();
        if (ansi == codePage || ansi == CP_ACP) return RepairUtf8(bytes);
        return CodePageToUtf8(bytes, ansi);
    }
    std::string out;
    RunIconv(cd, bytes, out, [](std::string_view, std::string& o) {
        AppendUtf8(o, ReplacementChar);
        // Skipping a single byte lets decoding pick up again as early as possible, at the price of
        // possibly several U+FFFD for one damaged character.
        return size_t{1};
    });
    return out;
}

// Non-ASCII text gives false even for CP_UTF8, since its validity is not checked here.
bool IsUtf8AsItIs(std::string_view bytes, int32_t codePage) {
    return IsAsciiCompatible(Resolve(codePage)) && IsAscii(bytes);
}

std::string Utf8ToCodePage(std::string_view utf8, int32_t codePage) {
    codePage = Resolve(codePage);
    if (utf8.empty()) return {};
    if (codePage == CP_UTF8) return RepairUtf8(utf8);
    if (codePage == CP_UTF16LE) return Utf8ToUtf16LE(utf8);
    if (IsAsciiCompatible(codePage) && IsAscii(utf8)) return std::string(utf8);
    iconv_t cd = Cache().Get(codePage, false);
    if (cd == ConverterCache::Invalid()) {
        int32_t ansi = AnsiCodePage();
        if (ansi == codePage || ansi == CP_ACP) {
            // Nothing to convert with: keep ASCII, mark the rest.
            std::string out;
            size_t pos = 0;
            while (pos < utf8.size()) {
                char32_t c = NextCodePoint(utf8, pos);
                // NextCodePoint returns U+FFFD for a bad byte, so that becomes '?' as well.
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            return out;
        }
        return Utf8ToCodePage(utf8, ansi);
    }
    std::string out;
    RunIconv(cd, utf8, out, [](std::string_view rest, std::string& o) {
        o.push_back('?');
        size_t pos = 0;
        NextCodePoint(rest, pos);  // skip one whole character, or one bad byte
        return pos;
    });
    return out;
}

std::string TextToUtf8(std::string_view bytes) {
    // UTF-8 is tried first because its structure is strict: a lone byte E9 fails the test and,
    // with the default page 1252, becomes é.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return CodePageToUtf8(bytes, CP_ACP);
}

// Most text is ASCII: its leading run is copied in one loop, unit for unit, and only what
// follows goes character by character.
std::string Utf16ToUtf8(std::u16string_view text) {
    size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    std::string out(ascii, '\0');
    std::copy_n(text.begin(), ascii, out.begin());
    if (ascii == text.size()) return out;
    const std::u16string_view rest = text.substr(ascii);
    out += Utf16UnitsToUtf8(rest.size(), [&](size_t i) { return static_cast<char32_t>(rest[i]); });
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    const size_t ascii = AsciiPrefix(utf8);
    std::u16string out(ascii, u'\0');
    std::copy_n(utf8.begin(), ascii, out.begin());
    if (ascii == utf8.size()) return out;
    // A UTF-8 sequence never yields more UTF-16 units than it has bytes, so this one reservation
    // is enough.
    out.reserve(utf8.size());
    Utf8ToUtf16Units(utf8.substr(ascii), [&](char16_t u) { out.push_back(u); });
    return out;
}

std::string Utf16LEToUtf8(std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    std::string out = Utf16UnitsToUtf8(
        bytes.size() / 2, [&](size_t i) { return static_cast<char32_t>(LoadLE16(p + 2 * i)); });
    // An odd last byte was left out of the unit count above and is reported here instead of being
    // lost.
    if (bytes.size() % 2 != 0) AppendUtf8(out, ReplacementChar);
    return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    Utf8ToUtf16Units(utf8, [&](char16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    });
    return out;
}

char32_t NextCodePoint(std::string_view text, size_t& pos) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    const uint8_t b0 = s[pos];
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    // Lead bytes C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes;
    // both end in the last branch, as do F5 and above.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return ReplacementChar;
    }
    // A sequence cut off at the end is given up one byte at a time, so every byte left of it
    // yields its own replacement.
    if (n - pos < len) {
        ++pos;
        return ReplacementChar;
    }
    for (size_t i = 1; i < len; ++i) {
        const uint8_t b = s[pos + i];
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return ReplacementChar;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms, such as E0 80 80 for zero, and the last test rejects
    // encoded surrogates, such as ED A0 80 for D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return ReplacementChar;
    }
    pos += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t c) {
    // The outer test lets everything below D800 through with a single comparison.
    if (c >= 0xD800 && (c <= 0xDFFF || c > 0x10FFFF)) c = ReplacementChar;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte, the lower six, 0x29, into
        // the second.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    size_t pos = 0;
    const size_t n = bytes.size();
    while (pos < n) {
        // Skip ASCII eight bytes at a time.
        while (pos + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, bytes.data() + pos, 8);
            if (w & 0x8080808080808080ull) break;
            pos += 8;
        }
        if (pos >= n) break;
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        size_t before = pos;
        if (NextCodePoint(bytes, pos) == ReplacementChar && pos - before != 3) return false;
        // U+FFFD itself is three bytes long; any replacement is one byte long.
    }
    return true;
}

std::string RepairUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // A bad byte grows to three bytes, so the result can outgrow this reservation; it is a
    // starting size, not a limit.
    out.reserve(bytes.size() + 8);
    size_t pos = 0;
    while (pos < bytes.size()) AppendUtf8(out, NextCodePoint(bytes, pos));
    return out;
}

}  // namespace platform
