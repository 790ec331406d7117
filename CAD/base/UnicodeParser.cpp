/*
 * Turns drawing text with percent codes and backslash escapes into characters, in two ways.
 * TkwUnicodeParser::Execute scans the UTF-16 text once and hands each decoded symbol to AddSymbol,
 * which appends to three parallel strings, asks the big font for the shape and may then merge the
 * last two elements. DecodeTextEscapes uses the same two static matchers but builds a single
 * string and needs no font. The remaining functions rewrite UTF-8 text, and some of them share a
 * process-wide substitution list guarded by a mutex and an atomic flag.
 */
#include "CAD/base/UnicodeParser.h"

#include <atomic>
#include <mutex>

#include "CAD/base/ShxFont.h"
#include "CAD/base/TextUtils.h"
#include "platform/core/FileNames.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

constexpr char16_t kDegree = 176;
constexpr char16_t kPlusMinus = 177;
constexpr char16_t kDiameter = 0x2205;

// The leading hexadecimal digits of text from pos, up to count of them.
size_t HexRun(std::u16string_view text, size_t pos, size_t count) {
    size_t n = 0;
    while (n < count && pos + n < text.size() && HexDigitValue(text[pos + n]) >= 0) ++n;
    return n;
}

// Expects hexadecimal digits only, as HexRun has counted them. Four digits fill the 16 bits
// exactly: "00B0" runs through 0, 0, 11 and 176.
uint16_t HexCode(std::u16string_view digits) {
    uint16_t v = 0;
    for (char16_t c : digits) v = static_cast<uint16_t>(v * 16 + HexDigitValue(c));
    return v;
}

// Bytes in a code page as UTF-16; empty when the code page cannot be converted or a byte does
// not decode.
std::u16string DecodeBytes(std::string_view bytes, int32_t codePage) {
    if (!platform::IsCodePageSupported(codePage)) return {};
    std::u16string r = platform::Utf8ToUtf16(platform::CodePageToUtf8(bytes, codePage));
    if (r.find(char16_t(platform::ReplacementChar)) != std::u16string::npos) return {};
    return r;
}

// High byte first, so 0x889F becomes the bytes 88 9F; a code below 256 gets a leading zero byte.
std::string TwoBytes(uint16_t code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The double-byte code of one UTF-16 unit in a code page, when it goes there and back
// unchanged in at most two bytes.
bool EncodeRoundTrip(char16_t unit, int32_t codePage, uint16_t& code) {
    if (!platform::IsCodePageSupported(codePage)) return false;
    const std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(&unit, 1));
    const std::string bytes = platform::Utf8ToCodePage(utf8, codePage);
    if (bytes.empty() || bytes.size() > 2) return false;
    // A conversion may put a substitute such as "?" for a character the code page lacks; comparing
    // the way back rejects it.
    if (platform::CodePageToUtf8(bytes, codePage) != utf8) return false;
    code = bytes.size() == 1 ? uint8_t(bytes[0])
                             : static_cast<uint16_t>(uint8_t(bytes[0]) * 256 + uint8_t(bytes[1]));
    return true;
}

// Most programs never set any: a text's conversion asks the flag and takes no lock.
struct Substitutions {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> list;
    std::atomic<bool> any{false};
};

// A function-local static is built on first use, under the language's own lock, so code running
// during static initialization can call this too.
Substitutions& TextSubstitutions() {
    static Substitutions s;
    return s;
}

}  // namespace

TkwUnicodeParser::TkwUnicodeParser(std::string_view text, int32_t codePage, TkwSHXFont* bigFont)
    : TkwUnicodeParser(platform::Utf8ToUtf16(text), codePage, bigFont) {}

TkwUnicodeParser::TkwUnicodeParser(std::u16string text, int32_t codePage, TkwSHXFont* bigFont)
    : FText(std::move(text)), FBigFont(bigFont), FCodePage(codePage) {
    if (!FBigFont) return;
    FBigFontCodePage = FBigFont->GetCodePage();
    // Bit 0 of the flags found for the font's file name switches off the pair joining in
    // AddSymbol.
    FBigFontInternal = (GetBigFontFlags(platform::ExtractFileName(FBigFont->Name())) & 1) != 0;
}

// The result counts from the first percent sign, so "%%d" gives 3 and a caller can add it to its
// position as it stands.
int TkwUnicodeParser::DecodePercentCode(std::u16string_view text, size_t index,
                                        std::u16string& output) {
    output.clear();
    if (index + 1 >= text.size() || text[index + 1] != '%') return 0;
    if (index + 2 >= text.size()) return 0;
    switch (text[index + 2]) {
        case '%':
            output = u"%";
            return 3;
        case 'c':
        case 'C':
            output.assign(1, kDiameter);
            return 3;
        case 'd':
        case 'D':
            output.assign(1, kDegree);
            return 3;
        case 'p':
        case 'P':
            output.assign(1, kPlusMinus);
            return 3;
        default:
            break;
    }
    // At most three digits are taken: "%%1765" gives character 176 and leaves the 5 as text.
    // Without a digit the result is still 2 with empty output, so "%%x" loses its percent signs
    // and the x is read next as plain text.
    int digits = 0;
    char16_t number = 0;
    while (digits < 3 && index + 2 + digits < text.size()) {
        const char16_t c = text[index + 2 + digits];
        if (c < '0' || c > '9') break;
        number = static_cast<char16_t>(number * 10 + (c - '0'));
        ++digits;
    }
    if (digits > 0) output.assign(1, number);
    return 2 + digits;
}

// The result is the number of hexadecimal digits, not the length of the escape. Callers add 3 for
// the backslash, the letter and the plus sign, which gives their steps of 7 and 8.
int TkwUnicodeParser::MatchUnicodeEscape(std::u16string_view text, size_t index,
                                         std::u16string& output) {
    output.clear();
    if (index + 3 >= text.size() || text[index + 2] != '+') return 0;
    const char16_t kind = text[index + 1];
    size_t wanted;
    if (kind == 'U' || kind == 'u')
        wanted = 4;
    else if (kind == 'M' || kind == 'm')
        wanted = 5;
    else
        return 0;
    if (HexRun(text, index + 3, wanted) < wanted) return 0;
    output = text.substr(index + 3, wanted);
    return static_cast<int>(wanted);
}

void TkwUnicodeParser::Execute(bool parsePercentSymbols) {
    FUnicode.clear();
    FSHXUnicode.clear();
    FSHXMap.clear();
    const std::u16string_view text = FText;
    std::u16string code;
    for (size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        const bool hasNext = i + 1 < text.size();
        if (c == '%' && parsePercentSymbols && hasNext && text[i + 1] == '%') {
            const int n = DecodePercentCode(text, i, code);
            for (char16_t ch : code) AddSymbol(ch, kNoDigit);
            // DecodePercentCode gives 0 when the text ends right after "%%". Both signs are
            // dropped here, while DecodeTextEscapes keeps them.
            i += n ? n : 2;
            continue;
        }
        if (c == '\\') {
            // With percent codes off, a doubled backslash stands for one, and what follows it is
            // not read as an escape. With them on, the first backslash is plain text and the
            // second may still open an escape.
            if (!parsePercentSymbols && hasNext && text[i + 1] == '\\') {
                AddSymbol('\\', kNoDigit);
                i += 2;
                continue;
            }
            const int n = MatchUnicodeEscape(text, i, code);
            if (n == 4) {
                AddSymbol(HexCode(code), kNoDigit);
                i += 7;
                continue;
            }
            if (n == 5) {
                // The first digit selects the code page and the other four are the code:
                // "\M+1889F" gives digit 1 and 0x889F.
                AddSymbol(HexCode(std::u16string_view(code).substr(1)), HexDigitValue(code[0]));
                i += 8;
                continue;
            }
        }
        AddSymbol(c, kNoDigit);
        ++i;
    }
}

// All three strings grow by one element before any joining, which keeps their indexes in step.
// Without a big font the code passes through unchanged, marked for the normal font.
void TkwUnicodeParser::AddSymbol(uint16_t code, int digit) {
    char16_t unicode = code;
    uint16_t shape = code;
    uint8_t map = 1;
    if (FBigFont) AddBigFontSymbol(code, digit, unicode, shape, map);
    FUnicode += unicode;
    FSHXUnicode += static_cast<char16_t>(shape);
    FSHXMap += static_cast<char>(map);
    if (FBigFont && !FBigFontInternal) JoinLastPair();
}

// The caller presets unicode and shape to the code and map to 1, so each early return leaves
// whatever has not been changed by then on the normal font.
void TkwUnicodeParser::AddBigFontSymbol(uint16_t code, int digit, char16_t& unicode,
                                        uint16_t& shape, uint8_t& map) const {
    const bool hasDigit = digit != kNoDigit;
    const int32_t codePage = hasDigit ? MIFDigitToCodePage(digit) : 0;
    // The code is already in the big font's own code page, so it is looked up directly, with no
    // conversion.
    if (hasDigit && codePage == FBigFontCodePage) {
        map = FBigFont->HasSymbol(code) ? 2 : 1;
        return;
    }
    if (hasDigit) {
        const std::u16string decoded = DecodeBytes(TwoBytes(code), codePage);
        // A code below 256 was passed as a zero byte and its own byte, so the wanted character is
        // the last one decoded.
        if (!decoded.empty()) unicode = decoded.back();
    }
    // These three signs keep their code as the shape and stay with the normal font, even if the
    // big font has a shape for them.
    if (code == kDegree || code == kPlusMinus || code == kDiameter) return;
    shape = unicode;
    if (FBigFontCodePage <= 0) return;
    uint16_t encoded = 0;
    if (!EncodeRoundTrip(unicode, FBigFontCodePage, encoded) || !FBigFont->HasSymbol(encoded)) {
        // Goes back to the raw code. This differs from unicode only when an escape was decoded
        // above.
        shape = code;
        return;
    }
    shape = encoded;
    map = 2;
}

// A font outside the known big fonts may spell a double-byte shape with two single bytes.
void TkwUnicodeParser::JoinLastPair() {
    const size_t n = FSHXMap.size();
    // Only two normal-font symbols can join. A joined pair is marked 2, so it never takes part in
    // another join.
    if (n < 2 || FSHXMap[n - 1] != 1 || FSHXMap[n - 2] != 1) return;
    // Shapes 0x88 and 0x9F give 136 * 256 + 159 = 34975, which is 0x889F.
    const auto joined =
        static_cast<uint16_t>((FSHXUnicode[n - 2] & 0xFF) * 256 + (FSHXUnicode[n - 1] & 0xFF));
    if (!FBigFont->HasSymbol(joined)) return;
    // One element leaves each string and the one before it is overwritten, so the three lengths
    // stay equal.
    FUnicode.pop_back();
    FSHXUnicode.pop_back();
    FSHXMap.pop_back();
    FSHXMap.back() = 2;
    FSHXUnicode.back() = static_cast<char16_t>(joined);
    const std::u16string decoded = DecodeBytes(TwoBytes(joined), FBigFontCodePage);
    FUnicode.back() = decoded.size() == 1 ? decoded[0] : static_cast<char16_t>(joined);
}

std::u16string DecodeTextEscapes(std::u16string_view text, bool parsePercentSymbols) {
    std::u16string out;
    out.reserve(text.size());
    std::u16string code;
    for (size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c == '%' && parsePercentSymbols) {
            if (const int n = TkwUnicodeParser::DecodePercentCode(text, i, code)) {
                out += code;
                i += n;
                continue;
            }
        }
        if (c == '\\') {
            const int n = TkwUnicodeParser::MatchUnicodeEscape(text, i, code);
            if (n == 4) {
                out += static_cast<char16_t>(HexCode(code));
                i += 7;
                continue;
            }
            if (n == 5) {
                const uint16_t bytes = HexCode(std::u16string_view(code).substr(1));
                char32_t ch = DecodeMBCSChar(bytes >> 8, bytes & 0xFF, HexDigitValue(code[0]));
                if (ch == 0) ch = bytes;
                std::string utf8;
                // The character goes through UTF-8 because a char32_t may need two UTF-16 units.
                platform::AppendUtf8(utf8, ch);
                out += platform::Utf8ToUtf16(utf8);
                i += 8;
                continue;
            }
        }
        // Up to the next character that may start a code, as it is.
        size_t end = i + 1;
        while (end < text.size() && text[end] != '\\' && text[end] != '%') ++end;
        // The end is at least i + 1, so a lone "%" or backslash that opened no code is copied and
        // the loop still advances.
        out.append(text.data() + i, end - i);
        i = end;
    }
    return out;
}

std::string ReplaceSpecialChars(std::string_view text) {
    std::string s(text);
    // Every code starts so; most texts have none and need no folded copy per code.
    if (s.find("%%") == std::string::npos) return s;
    ReplaceAllStr(s, "%%d", "\u00B0", false);
    ReplaceAllStr(s, "%%p", "\u00B1", false);
    // The diameter sign becomes an ASCII escape, which Execute or DecodeTextEscapes can later turn
    // into the character.
    ReplaceAllStr(s, "%%c", "\\U+2205", false);
    return s;
}

void ConvertSpecialChars(std::string& text) {
    if (auto& subs = TextSubstitutions(); subs.any.load(std::memory_order_acquire)) {
        std::lock_guard lock(subs.mutex);
        // Pairs apply in list order, each to the result of the one before, so a value may contain
        // a later name. They run before the percent codes, so a value may also contain "%%d".
        for (const auto& [name, value] : subs.list)
            if (!name.empty()) ReplaceAllStr(text, name, value, true);
    }
    if (text.find("%%") != std::string::npos) text = ReplaceSpecialChars(text);
}

void SetTextSubstitutions(std::vector<std::pair<std::string, std::string>> list) {
    auto& subs = TextSubstitutions();
    std::lock_guard lock(subs.mutex);
    subs.list = std::move(list);
    // Stored after the list and still under the lock, so a reader that sees the flag set and then
    // takes the lock finds a complete list.
    subs.any.store(!subs.list.empty(), std::memory_order_release);
}

bool HasTextSubstitutions() {
    return TextSubstitutions().any.load(std::memory_order_acquire);
}

void ReplaceAnsiPercentCodes(std::string& text) {
    static const std::pair<std::string_view, std::string_view> kCodes[] = {
        {"%%127", "?"},      {"%%128", "\u0080"}, {"%%176", "\u00B0"},
        {"%%179", "\u00B3"}, {"%%220", "\u00DC"},
    };
    for (const auto& [code, ch] : kCodes) ReplaceAllStr(text, code, ch, true);
}

}  // namespace ravlin
