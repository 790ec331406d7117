/*
 * Converts numbers to and from text, searches and replaces in UTF-8 text, checks names and moves
 * characters between code pages and escapes. Number parsing, code-page conversion and
 * single-character coding go to the platform layer; the logic here is mostly byte scanning.
 * Searches that ignore case work on a copy with A..Z lowered, which keeps its length, so a
 * position found there also fits the original text. Escape decoding runs in a fixed order: "\U+"
 * codes become characters, surrogate halves are paired, then "\M+" codes are decoded through a
 * code page. The functions share only constant tables, and edits are made in the string or list
 * the caller passes.
 */
#include "CAD/base/TextUtils.h"

#include <algorithm>
#include <cstring>

#include "platform/core/NumberText.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// Counts control characters as blank along with the space. The cast matters: where char is signed,
// the bytes of a multi-byte character would be negative and pass as blank.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Byte length of the UTF-8 character that starts with b (1 for a stray byte).
size_t CharLength(unsigned char b) {
    // Only the first byte is examined, so the bytes that follow are not checked. Continuation
    // bytes 0x80..0xBF and bytes from 0xF8 up give 1, which keeps a scan moving through malformed
    // text.
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

// The text split into its characters.
std::vector<std::string_view> SplitChars(std::string_view s) {
    std::vector<std::string_view> chars;
    for (size_t i = 0; i < s.size();) {
        // A character cut off by the end of the text yields a shorter last piece, so the pieces
        // together cover exactly the input. The views point into s and live only as long as its
        // storage.
        size_t n = std::min(CharLength(static_cast<unsigned char>(s[i])), s.size() - i);
        chars.push_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

// A UTF-16 code unit into UTF-8. A surrogate is kept in its three-byte form until
// JoinSurrogates pairs it with its partner.
void AppendUnit(std::string& out, uint16_t unit) {
    // 0xD83D becomes the bytes ED A0 BD. JoinSurrogates looks for exactly this pattern: ED
    // followed by A0..AF for a high half, or by B0..BF for a low one.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
        return;
    }
    platform::AppendUtf8(out, unit);
}

// Escaped surrogate pairs become one character; a surrogate left alone becomes U+FFFD.
void JoinSurrogates(std::string& s) {
    // Each encoded half starts with ED, so a text without that byte needs no rebuilding. The byte
    // alone proves nothing, as U+D000..U+D7FF begin with it too; the second byte decides.
    if (s.find('\xED') == std::string::npos) return;
    auto surrogate = [&](size_t i) -> int {  // 1 high, 2 low, 0 neither
        // Needs three bytes from i on. This bound also lets the caller ask about i + 3 near the
        // end of the text, where the answer is simply 0.
        if (i + 2 >= s.size() + 0 || s[i] != '\xED') return 0;
        auto b = static_cast<unsigned char>(s[i + 1]);
        if (b >= 0xA0 && b <= 0xAF) return 1;
        if (b >= 0xB0 && b <= 0xBF) return 2;
        return 0;
    };
    // Rebuilds the UTF-16 unit from its three bytes. Valid only where surrogate() gave 1 or 2,
    // since the leading 0xD000 is taken for granted.
    auto unit = [&](size_t i) {
        return 0xD000u | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
               (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        int kind = surrogate(i);
        if (kind == 0) {
            out += s[i++];
            continue;
        }
        if (kind == 1 && surrogate(i + 3) == 2) {
            // Each half carries ten bits above 0x10000. D83D and DE00 give 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600, and the six bytes of the pair are consumed together.
            char32_t cp = 0x10000 + ((unit(i) - 0xD800) << 10) + (unit(i + 3) - 0xDC00);
            platform::AppendUtf8(out, cp);
            i += 6;
            continue;
        }
        platform::AppendUtf8(out, platform::ReplacementChar);
        i += 3;
    }
    s = std::move(out);
}

using EscapeConverter = std::string (*)(std::string_view code);

// Replaces each Prefix and the Len characters after it by Convert's text. The search resumes
// where the inserted text could complete a new prefix with what stands before it, which finds
// the same occurrences as searching from the start again after every replacement.
bool ReplaceEscapes(std::string& s, std::string_view prefix, EscapeConverter convert, size_t len) {
    // Works on a virtual text made of front from fi on, followed by s from i on; at() peeks into
    // it and take() consumes from it. Bytes that can no longer belong to a prefix collect in out.
    // The result tells whether a code was handed to convert.
    if (s.find(prefix) == std::string::npos) return false;
    std::string out;
    out.reserve(s.size());
    std::string front;  // text to scan before s[i..]
    size_t fi = 0, i = 0;
    bool replaced = false;
    auto avail = [&] { return (front.size() - fi) + (s.size() - i); };
    auto at = [&](size_t k) {
        size_t f = front.size() - fi;
        return k < f ? front[fi + k] : s[i + k - f];
    };
    auto take = [&](size_t k, std::string* into) {
        for (size_t n = 0; n < k; ++n) {
            char c = fi < front.size() ? front[fi++] : s[i++];
            if (into) *into += c;
        }
    };
    while (avail() > 0) {
        bool match = avail() >= prefix.size();
        for (size_t k = 0; match && k < prefix.size(); ++k) match = at(k) == prefix[k];
        if (!match) {
            take(1, &out);
            continue;
        }
        take(prefix.size(), nullptr);
        std::string code;
        size_t count = 0;
        while (count < len && avail() > 0) {
            // The length counts characters, not bytes, so a multi-byte character inside a code
            // uses up one place. Near the end of the text fewer than len may be collected, and
            // convert must cope with a short code.
            take(std::min(CharLength(static_cast<unsigned char>(at(0))), avail()), &code);
            ++count;
        }
        if (count == 0) continue;  // a prefix at the very end just goes
        replaced = true;
        // Up to prefix.size() - 1 bytes already written are taken back, because they may form a
        // prefix together with the inserted text. With "\U+005CU+0041" the first code gives a
        // backslash, which joins the following "U+0041" into a new escape, and the result is "A".
        size_t back = std::min(out.size(), prefix.size() - 1);
        std::string next = out.substr(out.size() - back);
        next += convert(code);
        // Keeps the part of the old front not yet read. Dropping it would lose text whenever two
        // replacements fall close together.
        next.append(front, fi);
        out.resize(out.size() - back);
        front = std::move(next);
        fi = 0;
    }
    s = std::move(out);
    return replaced;
}

// Reads two hexadecimal pairs as the high and low byte of one UTF-16 unit: "20AC" gives 0x20 * 256
// + 0xAC = 0x20AC. A pair that does not parse counts as 0. Fewer than four characters give an
// empty text, so a truncated escape disappears.
std::string HexCodeToChar(std::string_view code) {
    auto chars = SplitChars(code);
    if (chars.size() < 4) return {};
    std::string hi(chars[0]), lo(chars[2]);
    hi += chars[1];
    lo += chars[3];
    auto h = static_cast<uint16_t>(HexToInt64Def(hi, 0) & 0xFF);
    auto l = static_cast<uint16_t>(HexToInt64Def(lo, 0) & 0xFF);
    std::string out;
    AppendUnit(out, static_cast<uint16_t>(h * 256 + l));
    return out;
}

std::string MIFCodeToChar(std::string_view code) {
    auto chars = SplitChars(code);
    if (chars.size() < 5) return {};
    int digit =
        chars[0].size() == 1 && chars[0][0] >= '0' && chars[0][0] <= '9' ? chars[0][0] - '0' : 0;
    std::string lead(chars[1]), trail(chars[3]);
    lead += chars[2];
    trail += chars[4];
    char32_t ch = DecodeMBCSChar(static_cast<uint8_t>(HexToInt64Def(lead, 0) & 0xFF),
                                 static_cast<uint8_t>(HexToInt64Def(trail, 0) & 0xFF), digit);
    std::string out;
    // A code that gives no character leaves nothing behind rather than a NUL.
    if (ch != 0) platform::AppendUtf8(out, ch);
    return out;
}

// Continues a search for Old after Pos in Lowered (the text with A..Z lowered): the position of
// the first occurrence, or npos.
size_t FindFolded(const std::string& lowered, const std::string& oldLower, size_t pos) {
    return lowered.find(oldLower, pos);
}

// The first Unicode decimal digits (zero) of the BMP's digit blocks above U+00FF.
constexpr char16_t kDigitZeros[] = {
    0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
    0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90,
    0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

// Indexes by byte value: entry 0x3F holds '3' and 'F'. The pairs are not NUL-terminated, so they
// must be copied as two characters.
constexpr std::array<std::array<char, 2>, 256> MakeHexDigitPairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = {digits[i >> 4], digits[i & 15]};
    return t;
}

}  // namespace

// The initializer is a constant expression, so the table is ready before any dynamic
// initialization and static objects elsewhere may use it.
const std::array<std::array<char, 2>, 256> HexDigitPairs = MakeHexDigitPairs();

std::string FloatToStrSep(char sep, double x) {
    return platform::FormatGeneral(x, 15, sep);
}

std::string FloatToStrFixedSep(int digits, char sep, double x) {
    return platform::FormatFixedPrecision(x, 7, digits, sep);
}

std::string FPointToStrSep(const TFPoint& p, char sep) {
    return FloatToStrSep(sep, p.X) + "; " + FloatToStrSep(sep, p.Y) + "; " +
           FloatToStrSep(sep, p.Z);
}

double StrToFloatSep(std::string_view s, char sep) {
    double v = 0;
    return platform::TryParseDouble(s, v, sep) ? v : 0;
}

// Parses into a local first, so value keeps what the caller had in it when the text is not a
// number.
bool TryStrToFloatSep(std::string_view s, double& value, char sep) {
    double v = 0;
    if (!platform::TryParseDouble(s, v, sep)) return false;
    value = v;
    return true;
}

double ValFloatDot(std::string_view s, int& code) {
    code = 0;
    if (s.empty()) return 0;
    double v = 0;
    size_t n = platform::ParseDoublePrefix(s, v, '.');
    if (n == s.size()) return v;
    // When nothing could be parsed, leading blanks are stepped over so that the code points at the
    // offending character: "  x" gives 3. A text of blanks alone gives the position just past its
    // end.
    if (n == 0)
        while (n < s.size() && IsBlank(s[n])) ++n;
    code = static_cast<int>(n + 1);
    return 0;
}

// The whole text is tried first; only when that fails does the longest numeric start count. The
// default is returned when not even one character could be used.
double StrToFloatPrefix(std::string_view s, double def) {
    double v = 0;
    if (platform::TryParseDouble(s, v, '.')) return v;
    if (platform::ParseDoublePrefix(s, v, '.') > 0) return v;
    return def;
}

// The bits are taken over unchanged, so a value with the top bit set comes back negative.
int64_t HexToInt64Def(std::string_view s, int64_t def) {
    uint64_t v = 0;
    return platform::TryParseHex(s, v) ? static_cast<int64_t>(v) : def;
}

// Above U+00FF each table entry covers ten consecutive characters: U+0663 falls in the block
// starting at U+0660. The table ends within the BMP, so digits in higher planes give false.
bool IsDigitChar(char32_t ch) {
    if (ch <= 0xFF) return ch >= '0' && ch <= '9';
    for (char16_t zero : kDigitZeros)
        if (ch >= zero && ch < char32_t(zero) + 10) return true;
    return false;
}

// Accepts the non-ASCII decimal digits as well, for which HexDigitValue answers -1. Code that uses
// both must expect that combination.
bool IsHexDigitChar(char32_t ch) {
    return IsDigitChar(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

int HexDigitValue(char32_t ch) {
    if (ch >= '0' && ch <= '9') return static_cast<int>(ch - '0');
    if (ch >= 'a' && ch <= 'f') return static_cast<int>(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F') return static_cast<int>(ch - 'A' + 10);
    return -1;
}

// Converts between the 1-based positions used here and the 0-based ones of find. An empty pattern,
// a start of 0 and a start beyond the text all count as not found, which lets callers loop with p
// + 1 without a bounds check.
size_t PosFrom(std::string_view sub, std::string_view s, size_t start) {
    if (start == 0 || start > s.size() || sub.empty()) return 0;
    size_t p = s.find(sub, start - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

// Gives the answer of PosFrom, but leaves early when the pattern no longer fits between start and
// the end.
size_t PosFromAnsi(std::string_view sub, std::string_view s, size_t start) {
    if (sub.empty() || s.empty() || start == 0 || start - 1 + sub.size() > s.size()) return 0;
    return PosFrom(sub, s, start);
}

// "aa" is found twice in "aaa", at 1 and 2.
int CountOccurrences(std::string_view sub, std::string_view s) {
    int count = 0;
    for (size_t p = PosFrom(sub, s, 1); p != 0; p = PosFrom(sub, s, p + 1)) ++count;
    return count;
}

// Occurrences may overlap, as in CountOccurrences: the third "aa" in "aaaa" is at 3. Returns 0 as
// soon as the text runs out of them.
size_t PosNth(std::string_view sub, std::string_view s, int n, size_t start) {
    if (s.empty() || sub.empty() || n <= 0) return 0;
    size_t p = PosFrom(sub, s, start);
    for (int k = 1; k < n && p != 0; ++k) p = PosFrom(sub, s, p + 1);
    return p;
}

// Forward, a start of 0 is treated as 1. Backward, a start of 0 or 1 gives 0 without looking at
// the first character, though a search from further right can still reach it.
size_t CharPos(char ch, std::string_view s, size_t start, bool backward) {
    if (!backward) {
        for (size_t i = std::max<size_t>(start, 1); i <= s.size(); ++i)
            if (s[i - 1] == ch) return i;
        return 0;
    }
    if (start <= 1 || start > s.size()) return 0;
    for (size_t i = start; i >= 1; --i)
        if (s[i - 1] == ch) return i;
    return 0;
}

bool ReplaceAllStr(std::string& s, std::string_view oldText, std::string_view newText,
                   bool caseSensitive) {
    if (oldText.empty() || s.size() < oldText.size()) return false;
    std::string lowered = caseSensitive ? std::string() : LowerCaseAscii(s);
    std::string oldLower = caseSensitive ? std::string(oldText) : LowerCaseAscii(oldText);
    // Refers to s itself in the case-sensitive branch, so s must stay untouched until the loop is
    // done; the result is built in out for that reason.
    const std::string& hay = caseSensitive ? s : lowered;
    size_t p = hay.find(oldLower);
    if (p == std::string::npos) return false;
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (p != std::string::npos) {
        // Copies from s, not from hay, so the text between the hits keeps its case.
        out.append(s, pos, p - pos);
        out += newText;
        pos = p + oldText.size();
        p = hay.find(oldLower, pos);
    }
    out.append(s, pos);
    s = std::move(out);
    return true;
}

bool ReplaceStr(std::string& s, std::string_view oldText, std::string_view newText) {
    return ReplaceAllStr(s, oldText, newText, true);
}

// Edits s and its lowered copy in step, so that each position holds for both. Unlike ReplaceAllStr
// it can match text that a replacement has just formed: removing "ab" from "aabb" leaves "ab",
// which is removed too, for a count of 2.
int ReplaceAllText(std::string& s, std::string_view oldText, std::string_view newText,
                   size_t maxPos) {
    if (oldText.empty()) return 0;
    std::string lowered = LowerCaseAscii(s), oldLower = LowerCaseAscii(oldText),
                newLower = LowerCaseAscii(newText);
    // A replacement holding the searched text would be found again for ever: go on after it.
    bool skipInserted = newLower.find(oldLower) != std::string::npos;
    int count = 0;
    size_t from = 0;
    for (;;) {
        size_t p = FindFolded(lowered, oldLower, from);
        // maxPos is 1-based and is compared with positions in the text as changed so far, not in
        // the original.
        if (p == std::string::npos || p + 1 > maxPos) break;
        s.replace(p, oldText.size(), newText);
        lowered.replace(p, oldText.size(), newLower);
        ++count;
        // Nothing before the occurrence matched; only text reaching into the insert can now.
        from = skipInserted ? p + newText.size()
                            : (p + 1 > oldText.size() ? p + 1 - oldText.size() : 0);
    }
    return count;
}

// The turn passes to the other text after each replacement, also when the match was formed by an
// earlier insert. Replacing a quote mark by "<" and ">" turns a quoted x into <x>. If either new
// text contains the old one, the search goes on behind every insert.
void ReplaceAlternating(std::string& s, std::string_view oldText, std::string_view new1,
                        std::string_view new2) {
    if (oldText.empty()) return;
    std::string lowered = LowerCaseAscii(s), oldLower = LowerCaseAscii(oldText);
    std::string lower1 = LowerCaseAscii(new1), lower2 = LowerCaseAscii(new2);
    bool skipInserted =
        lower1.find(oldLower) != std::string::npos || lower2.find(oldLower) != std::string::npos;
    bool first = true;
    size_t from = 0;
    for (;;) {
        size_t p = FindFolded(lowered, oldLower, from);
        if (p == std::string::npos) break;
        std::string_view replacement = first ? new1 : new2;
        s.replace(p, oldText.size(), replacement);
        lowered.replace(p, oldText.size(), first ? lower1 : lower2);
        first = !first;
        from = skipInserted ? p + replacement.size()
                            : (p + 1 > oldText.size() ? p + 1 - oldText.size() : 0);
    }
}

// Spans from the first open to the last close, so nested pairs stay inside: "a(b(c)d)e" gives
// "b(c)d". An empty result means either a missing pair or nothing between the two.
std::string ExtractBetweenChars(std::string_view s, char open, char close) {
    size_t i = s.find(open);
    if (i == std::string_view::npos) return {};
    size_t j = s.rfind(close);
    if (j == std::string_view::npos || j <= i) return {};
    return std::string(s.substr(i + 1, j - i - 1));
}

// Removes the space character only; tabs and line ends stay, unlike the blanks trimmed in
// StripParentheses.
std::string TrimSpaces(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string UpperCaseAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

char LowerCaseAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string LowerCaseAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = LowerCaseAscii(c);
    return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Lowering works byte by byte and keeps the length, so texts of different size cannot be
    // equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerCaseAscii(a[i]) != LowerCaseAscii(b[i])) return false;
    return true;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(LowerCaseAscii(a[i]));
        const auto cb = static_cast<unsigned char>(LowerCaseAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Removes one outer pair and the blanks just inside it: "( a )" gives "a" and "((a))" gives "(a)".
// Text without the pair is returned with its blanks intact.
std::string StripParentheses(std::string_view s) {
    if (s.size() <= 1 || s.front() != '(' || s.back() != ')') return std::string(s);
    std::string_view inner = s.substr(1, s.size() - 2);
    while (!inner.empty() && IsBlank(inner.front())) inner.remove_prefix(1);
    while (!inner.empty() && IsBlank(inner.back())) inner.remove_suffix(1);
    return std::string(inner);
}

// An empty text stays empty instead of becoming the bare suffix. The check for an existing suffix
// is case-sensitive.
std::string AppendSuffixIfMissing(std::string_view s, std::string_view suffix) {
    if (s.empty() || suffix.empty() || s.ends_with(suffix)) return std::string(s);
    std::string r(s);
    r += suffix;
    return r;
}

// Cuts after the last slash or colon; a backslash does not separate. A text ending in a separator
// gives an empty name.
std::string ExtractURLFileName(std::string_view s) {
    size_t p = s.find_last_of("/:");
    return std::string(p == std::string_view::npos ? s : s.substr(p + 1));
}

int DeleteEmptyLines(TkwStringList& list) {
    int count = 0;
    // Runs from the end so that a deletion does not shift the lines still to be visited.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (list.Strings(i).empty()) {
            list.Delete(i);
            ++count;
        }
    }
    return count;
}

void SplitTextToList(std::string_view text, std::string_view lineBreak, TkwStringList& list) {
    // The line break is set before the text is handed over, and it is not restored afterwards: the
    // caller's list keeps it.
    list.SetLineBreak(std::string(lineBreak));
    list.SetText(text);
}

bool ContainsPipe(std::string_view s) {
    return s.find('|') != std::string_view::npos;
}

bool StartsWithDollar(std::string_view s) {
    return !s.empty() && s[0] == '$';
}

int IndexOfStr(std::string_view s, std::span<const std::string_view> items, int high,
               const TkwStringCompare& compare) {
    // Clamping lets high exceed the number of items. With no items or a negative high the loop
    // does not run and the result is -1.
    int last = std::min<int>(high, static_cast<int>(items.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        int c = compare ? compare(s, items[i]) : CompareStrings(s, items[i], true);
        if (c == 0) return i;
    }
    return -1;
}

// Answers 0 for success because it serves as a comparison. Passed to IndexOfStr, it finds the
// first item that occurs inside s; an empty item occurs in every text and so matches.
int NotContainsText(std::string_view s, std::string_view sub) {
    return s.find(sub) == std::string_view::npos ? 1 : 0;
}

std::string GetEntityClassTag(std::string_view className, int n) {
    std::string tag = UpperCaseAscii(className);
    // The prefix is tested after upper-casing, so its case does not matter: "TkwLine" with 3 gives
    // "LINE". The cut is n characters whatever the prefix length, limited to the whole tag.
    if (tag.starts_with("TKW") && n > 0) tag.erase(0, std::min<size_t>(n, tag.size()));
    return tag;
}

bool FindSignature(std::span<const uint8_t> data, std::span<const std::string_view> signatures,
                   int& index, int high) {
    int last = std::min<int>(high, static_cast<int>(signatures.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        std::string_view sig = signatures[i];
        // The size test must come first, as it keeps memcmp within the block. It is strict, so a
        // block holding a signature and nothing more is not recognised.
        if (sig.size() < data.size() && std::memcmp(data.data(), sig.data(), sig.size()) == 0) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

bool IsACISBinary(std::span<const uint8_t> data) {
    static constexpr std::string_view signatures[] = {"ACIS BinaryFile", "ASM BinaryFile"};
    int index;
    // The last argument is the highest index, not the count, so 1 covers both signatures.
    return FindSignature(data, signatures, index, 1);
}

bool IsValidNameEx(std::string_view name, std::string_view allowed) {
    size_t units = 0;
    for (size_t i = 0; i < name.size();) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        size_t n = std::min(CharLength(b), name.size() - i);
        // A four-byte character needs two UTF-16 units, so 127 of them pass (254 units) and 128 do
        // not (256).
        units += n == 4 ? 2 : 1;  // as UTF-16 counts them
        // Only single bytes can be forbidden characters. The test for b != 0 is needed because
        // strchr also finds the terminating NUL of its list.
        if (n == 1 && std::strchr("\"\\`|*,/:;<=>?", b) != nullptr && b != 0 &&
            allowed.find(static_cast<char>(b)) == std::string_view::npos)
            return false;
        i += n;
    }
    return units >= 1 && units <= 255;
}

bool IsValidName(std::string_view name) {
    return IsValidNameEx(name, {});
}

// An unsupported code page and an empty text both give an empty result; a caller that must tell
// them apart has to check the code page itself.
std::string WideToAnsiCP(std::string_view s, int32_t codePage) {
    if (!platform::IsCodePageSupported(codePage)) return {};
    return platform::Utf8ToCodePage(s, codePage);
}

std::string AnsiToWideCP(std::string_view s, int32_t codePage) {
    if (!platform::IsCodePageSupported(codePage)) return {};
    return platform::CodePageToUtf8(s, codePage);
}

// Converts one character at a time, so that a character the code page lacks is escaped alone. With
// an unsupported code page everything from 128 up is escaped.
std::string WideToAnsiEscaped(std::string_view s, int32_t codePage) {
    bool supported = platform::IsCodePageSupported(codePage);
    std::string out;
    out.reserve(s.size());
    auto escape = [&](uint32_t unit) {
        out += "\\U+";
        // Writes exactly four digits, highest first: 0xE9 becomes "00E9". DecodeUnicodeEscapes
        // relies on that width.
        for (int shift = 12; shift >= 0; shift -= 4)
            out += "0123456789ABCDEF"[(unit >> shift) & 15];
    };
    for (size_t i = 0; i < s.size();) {
        size_t start = i;
        char32_t cp = platform::NextCodePoint(s, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        if (supported) {
            std::string one = platform::Utf8ToCodePage(s.substr(start, i - start), codePage);
            // The default character stands in for what the code page lacks.
            if (!one.empty() && one != "?") {
                out += one;
                continue;
            }
        }
        if (cp > 0xFFFF) {
            // An escape holds one UTF-16 unit, so higher characters are written as two: U+1F600
            // gives "\U+D83D\U+DE00", which JoinSurrogates turns back into one character.
            escape(0xD800 + ((cp - 0x10000) >> 10));
            escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            escape(cp);
        }
    }
    return out;
}

int32_t GetLocaleAnsiCodePage(uint32_t locale) {
    // The low ten bits are the primary language and the bits above them the regional variant:
    // 0x0407 gives 0x07 and so 1252.
    uint32_t language = locale & 0x3FF;
    // Variants whose script differs from the rest of their language must be settled before the
    // language switch. 0x0C1A would otherwise reach language 0x1A and get 1250 instead of 1251.
    switch (locale & 0xFFFF) {
        case 0x0804:
        case 0x1004:
            return 936;  // Chinese, simplified
        case 0x0404:
        case 0x0C04:
        case 0x1404:
            return 950;
        case 0x0C1A:
        case 0x1C1A:
        case 0x201A:
            return 1251;  // Serbian and Bosnian, Cyrillic
        case 0x0443:
        case 0x082C:
            return 1251;  // Uzbek and Azeri, Cyrillic
        default:
            break;
    }
    switch (language) {
        case 0x11:
            return 932;
        case 0x12:
            return 949;
        case 0x1E:
            return 874;
        case 0x02:
        case 0x19:
        case 0x22:
        case 0x23:
        case 0x2F:
        case 0x3F:
        case 0x40:
        case 0x44:
        case 0x50:
            return 1251;
        case 0x05:
        case 0x0E:
        case 0x15:
        case 0x18:
        case 0x1A:
        case 0x1B:
        case 0x1C:
        case 0x24:
            return 1250;
        case 0x08:
            return 1253;
        case 0x1F:
        case 0x2C:
        case 0x43:
            return 1254;
        case 0x0D:
            return 1255;
        case 0x01:
        case 0x20:
        case 0x29:
            return 1256;
        case 0x25:
        case 0x26:
        case 0x27:
            return 1257;
        case 0x2A:
            return 1258;
        case 0x03:
        case 0x06:
        case 0x07:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0F:
        case 0x10:
        case 0x13:
        case 0x14:
        case 0x16:
        case 0x1D:
        case 0x21:
        case 0x2D:
        case 0x36:
        case 0x38:
        case 0x3E:
        case 0x41:
        case 0x56:
            return 1252;
        default:
            return platform::AnsiCodePage();
    }
}

int32_t MIFDigitToCodePage(int digit) {
    switch (digit) {
        case 1:
            return 932;
        case 2:
            return 950;
        case 3:
            return 949;
        case 5:
            return 936;
        default:
            return 0;
    }
}

// Both bytes are converted together and only the first resulting character is returned. If the
// lead byte is a whole character by itself, such as 0x41 in code page 932, the trail byte has no
// effect.
char32_t DecodeMBCSChar(uint8_t lead, uint8_t trail, int digit) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::string text =
        platform::CodePageToUtf8(std::string_view(bytes, 2), MIFDigitToCodePage(digit));
    if (text.empty()) return 0;
    size_t pos = 0;
    return platform::NextCodePoint(text, pos);
}

std::string DecodeUnicodeEscapes(std::string_view s, uint32_t flags) {
    // Every escape starts so; most texts have none.
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string r(s);
    bool unicode = false;
    if (flags & DecodeUnicodeU) unicode = ReplaceEscapes(r, "\\U+", HexCodeToChar, 4);
    // Pairing waits until all "\U+" codes are replaced, because the two halves arrive as separate
    // escapes. It is skipped when no code was converted, leaving the text's own bytes alone.
    if (unicode) JoinSurrogates(r);
    // Works on the output of the first pass, so an "\M+" escape completed by a "\U+" code is
    // decoded as well.
    if (flags & DecodeUnicodeM) ReplaceEscapes(r, "\\M+", MIFCodeToChar, 5);
    return r;
}

}  // namespace ravlin
