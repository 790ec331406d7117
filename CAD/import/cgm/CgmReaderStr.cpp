/*
 * Turns clear-text elements into typed values by way of a token list. ReadTagHeader fills FBuffer
 * with one element's tokens and sets FBufferIndex to the keyword at 0; the typed reads then step
 * the index with ReadBytes and interpret the token it lands on. ReadIntValue and ReadRealValue do
 * not step, so the wanted token must already be current when they run. Enumerations go through
 * ReadKeyword, which turns a word into its place in a table, and BeginReadBits recuts hexadecimal
 * cell data so that ReadByteCount can take one byte per token.
 */
#include "CAD/import/cgm/CgmReaderStr.h"

#include <charconv>

#include "CAD/base/TextUtils.h"
#include "CAD/import/cgm/CgmElements.h"
#include "platform/core/StreamErrors.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

using TkwKeywords = std::span<const std::string_view>;

// The place of a word in these tables is the value handed to the caller, so the order must not
// change: "REAL" is 1 here. New words can only go at the end.
constexpr std::string_view kVDCTypes[] = {"INTEGER", "REAL"};
constexpr std::string_view kTextPrecisions[] = {"STRING", "CHAR", "STROKE"};
constexpr std::string_view kColourModels[] = {"RGB", "CIELAB", "CIELUV", "CMYK", "RGB-RELATED"};
constexpr std::string_view kColourModes[] = {"INDEXED", "DIRECT"};
constexpr std::string_view kScalingModes[] = {"ABSTRACT", "METRIC"};
constexpr std::string_view kWidthModes[] = {"ABS", "SCALED", "FRACTIONAL", "MM"};
// Two vocabularies share this table: the first two words stand for 0 and 1, and the remaining four
// are shifted down by 2 in ReadVisibility.
constexpr std::string_view kVisibility[] = {"OFF", "ON", "INVIS", "VIS", "CLOSEINVIS", "CLOSEVIS"};
constexpr std::string_view kInteriorStyles[] = {"HOLLOW", "SOLID",  "PAT",   "HATCH",
                                                "EMPTY",  "GEOPAT", "INTERP"};
constexpr std::string_view kElementLists[] = {"DRAWINGPLUS",  "DRAWINGSET", "VERSION2", "EXTDPRIM",
                                              "VERSION2GKSM", "VERSION3",   "VERSION4"};
constexpr std::string_view kCloseTypes[] = {"PIE", "CHORD"};
// Read through ReadIndexOrKeyword, which counts from 1: "BUTT" gives 2, the same as a written 2.
constexpr std::string_view kLineCaps[] = {"UNSPECIFIED", "BUTT", "ROUND", "PROJECTING SQUARE",
                                          "TRIANGLE"};
constexpr std::string_view kDashCaps[] = {"UNSPECIFIED", "BUTT", "MATCH"};
constexpr std::string_view kLineJoins[] = {"UNSPECIFIED", "MITRE", "ROUND", "BEVEL"};
constexpr std::string_view kTextPieces[] = {"NOTFINAL", "FINAL"};
constexpr std::string_view kHorzAligns[] = {"NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ"};
constexpr std::string_view kVertAligns[] = {"NORMVERT", "TOP",    "CAP",     "HALF",
                                            "BASE",     "BOTTOM", "CONTVERT"};
constexpr std::string_view kTextPaths[] = {"RIGHT", "LEFT", "UP", "DOWN"};
constexpr std::string_view kCharCodings[] = {"BASIC7BIT", "BASIC8BIT", "EXTD7BIT", "EXTD8BIT"};
constexpr std::string_view kCharSetTypes[] = {"STD94", "STD96", "STD94MULTIBYTE", "STD96MULTIBYTE",
                                              "COMPLETECODE"};

// A precision element gives the smallest and largest value; both are compared as text.
struct TkwPrecisionRange {
    // Kept as text, so only this exact spelling matches; "+127" or "0127" would not be found.
    std::string_view Smallest, Largest;
    TkwCgmIntPrecision Precision;
    // The width that ReadColourPrecisionValue returns, found from the largest value alone.
    int32_t Bits;
};
// Each Largest must stay different from the others: the colour precision is looked up by that
// field only and takes the first hit.
constexpr TkwPrecisionRange kPrecisionRanges[] = {
    {"0", "0", ip0, 0},
    {"-128", "127", ipShortInt, 8},
    {"0", "255", ipByte, 8},
    {"-32766", "32767", ipSmallInt, 16},
    {"0", "65535", ipWord, 16},
    {"16777215", "16777215", ipInt24, 24},
    {"-2147483648", "2147483647", ipInteger, 32},
    {"0", "4294967295", ipCardinal, 32},
};

// The argument has to be unsigned: as a signed char, bytes 133 and 160 would be negative and never
// match.
bool IsSpace(uint8_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

TkwCGMReaderStr::TkwCGMReaderStr() {
    ResetDefault();
}

std::unique_ptr<TkwCGMReader> TkwCGMReaderStr::CreateSibling() const {
    return std::make_unique<TkwCGMReaderStr>();
}

// Moves the text gathered so far into FBuffer without its parentheses and leaves AText empty. The
// point "(10,20)" arrives as the two runs "(10" and "20)", since the comma ends a run, and yields
// the tokens 10 and 20. Empty text adds no token, so repeated separators leave no gaps in the
// list.
void TkwCGMReaderStr::FlushToken(std::string& AText) {
    while (!AText.empty()) {
        const size_t p = AText.find_first_of("()");
        std::string token;
        if (p != std::string::npos && AText[p] == '(') {
            AText.erase(0, p + 1);
            continue;
        }
        if (p != std::string::npos) {
            token = AText.substr(0, p);
            AText.erase(0, p + 1);
        } else {
            token = std::move(AText);
            AText.clear();
        }
        if (token.empty()) {
            token = std::move(AText);
            AText.clear();
        }
        if (!token.empty()) FBuffer.push_back(std::move(token));
    }
}

// Reads runs of characters up to a separator until the separator is a semicolon. Separators inside
// quotes or between percent signs do not count, and the index is left on the keyword so that the
// first ReadBytes reaches the first parameter.
int32_t TkwCGMReaderStr::ReadTagHeader() {
    FBufferIndex = 0;
    FBuffer.clear();
    const int64_t size = Size();
    const uint8_t* data = FMemory.data();
    char end = ';';
    do {
        // Reset on each pass so that running out of data counts as a semicolon and ends the outer
        // loop.
        end = ';';
        std::string text;
        if (FPosition >= size) break;
        while (FPosition < size && IsSpace(data[FPosition])) ++FPosition;
        while (FPosition < size) {
            const char c = static_cast<char>(data[FPosition++]);
            if (c == '\'' || c == '"') {
                // Text standing before the quote goes in first, which keeps the tokens in file
                // order.
                FlushToken(text);
                std::string quoted;
                while (FPosition < size && data[FPosition] != static_cast<uint8_t>(c))
                    quoted.push_back(static_cast<char>(data[FPosition++]));
                if (FPosition < size) ++FPosition;
                // Pushed directly and not through FlushToken: parentheses within a string survive,
                // and an empty string still takes up a token.
                FBuffer.push_back(std::move(quoted));
            } else if (c == '%') {
                while (FPosition < size && data[FPosition] != '%') ++FPosition;
                if (FPosition < size) ++FPosition;
            } else if (c == '$' || c == '_') {
            } else if (c == ',' || c == ';' || IsSpace(static_cast<uint8_t>(c))) {
                end = c;
                break;
            } else {
                text.push_back(c);
            }
        }
        FlushToken(text);
    } while (end != ';');
    // Reached with a lone semicolon as well as at the end of the data.
    if (FBuffer.empty()) return kCgmUnknownElement;
    return CgmElementByKeyword(FBuffer[0]);
}

// The view points into FBuffer, so it must not be held across ReadTagHeader or BeginReadBits,
// which replace the tokens.
std::string_view TkwCGMReaderStr::Token() const {
    if (FBufferIndex < 0 || FBufferIndex >= static_cast<int64_t>(FBuffer.size())) return {};
    return FBuffer[static_cast<size_t>(FBufferIndex)];
}

// Looks one token ahead without moving, so a caller can choose between a number and a keyword
// before either read consumes it.
std::string_view TkwCGMReaderStr::NextToken() const {
    const int64_t next = FBufferIndex + 1;
    if (next < 0 || next >= static_cast<int64_t>(FBuffer.size())) return {};
    return FBuffer[static_cast<size_t>(next)];
}

// Trims whatever surrounds the number in the current token: "+5" becomes "5" and "12." becomes
// "12". A token without digits, such as a lone "-", comes back empty.
std::string_view TkwCGMReaderStr::NumberToken() const {
    const std::string_view t = Token();
    size_t first = 0;
    // A leading point starts a number too: ".5" is a half.
    while (first < t.size() && !IsDigit(t[first]) && t[first] != '-' &&
           !(t[first] == '.' && first + 1 < t.size() && IsDigit(t[first + 1])))
        ++first;
    size_t last = t.size();
    while (last > first && !IsDigit(t[last - 1])) --last;
    if (first >= last) return {};
    return t.substr(first, last - first);
}

int64_t TkwCGMReaderStr::ReadIntValue(TkwCgmIntPrecision) {
    const std::string_view n = NumberToken();
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    // The whole token has to be consumed, so "2.5" read as an integer gives 0, not 2; a value too
    // large for 64 bits also gives 0.
    return ec == std::errc() && end == n.data() + n.size() ? v : 0;
}

double TkwCGMReaderStr::ReadRealValue(TkwCgmRealPrecision) {
    // from_chars wants a digit before the point.
    const std::string_view t = NumberToken();
    // The sign is set aside so that the zero lands between it and the point: "-.5" is rebuilt as
    // "-0.5".
    const bool negative = t.starts_with('-');
    const std::string_view digits = negative ? t.substr(1) : t;
    std::string n = negative ? "-" : "";
    if (digits.starts_with('.')) n += '0';
    n.append(digits);
    double v = 0;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    return ec == std::errc() && end == n.data() + n.size() ? v : 0;
}

// Steps to the next token and compares it regardless of ASCII case. The token is consumed even
// when it is not in the table.
int32_t TkwCGMReaderStr::ReadKeyword(TkwKeywords ATable) {
    ReadBytes(1);
    const std::string upper = UpperCaseAscii(Token());
    for (size_t i = 0; i < ATable.size(); ++i)
        if (ATable[i] == upper) return static_cast<int32_t>(i);
    return -1;
}

int32_t TkwCGMReaderStr::ReadCharCodingValue() {
    return ReadKeyword(kCharCodings);
}
int32_t TkwCGMReaderStr::ReadCharSetTypeValue() {
    return ReadKeyword(kCharSetTypes);
}
int32_t TkwCGMReaderStr::ReadColourModelValue() {
    // Models count from 1, so "RGB" gives 1 and an unknown word gives 0.
    return ReadKeyword(kColourModels) + 1;
}
int32_t TkwCGMReaderStr::ReadColourModeValue() {
    return ReadKeyword(kColourModes);
}
int32_t TkwCGMReaderStr::ReadInteriorStyleValue() {
    return ReadKeyword(kInteriorStyles);
}
int32_t TkwCGMReaderStr::ReadScalingModeValue() {
    return ReadKeyword(kScalingModes);
}
int32_t TkwCGMReaderStr::ReadTextPieceValue() {
    // Some writers give the flag as the number the binary encoding holds.
    if (!NextToken().empty() && IsDigit(NextToken()[0])) return ReadE();
    return ReadKeyword(kTextPieces);
}
int32_t TkwCGMReaderStr::ReadHorzAlignValue() {
    return ReadKeyword(kHorzAligns);
}
int32_t TkwCGMReaderStr::ReadTextPathValue() {
    return ReadKeyword(kTextPaths);
}
int32_t TkwCGMReaderStr::ReadVertAlignValue() {
    return ReadKeyword(kVertAligns);
}
int32_t TkwCGMReaderStr::ReadVDCTypeValue() {
    return ReadKeyword(kVDCTypes);
}
int32_t TkwCGMReaderStr::ReadWidthModeValue() {
    return ReadKeyword(kWidthModes);
}
int32_t TkwCGMReaderStr::ReadCloseSpec() {
    return ReadKeyword(kCloseTypes);
}
int32_t TkwCGMReaderStr::ReadIndexOrKeyword(TkwKeywords ATable) {
    // Writers give these as the index itself, as the binary encoding does.
    if (!NextToken().empty() && IsDigit(NextToken()[0])) return static_cast<int32_t>(ReadIX());
    // An unknown keyword turns from -1 into 0.
    return ReadKeyword(ATable) + 1;
}
int32_t TkwCGMReaderStr::ReadLineCap() {
    return ReadIndexOrKeyword(kLineCaps);
}
int32_t TkwCGMReaderStr::ReadDashCap() {
    return ReadIndexOrKeyword(kDashCaps);
}
int32_t TkwCGMReaderStr::ReadLineJoin() {
    return ReadIndexOrKeyword(kLineJoins);
}

int32_t TkwCGMReaderStr::ReadVisibility() {
    const int32_t v = ReadKeyword(kVisibility);
    // "INVIS" at 2 becomes 0 and "CLOSEVIS" at 5 becomes 3; "OFF", "ON" and the -1 of an unknown
    // word pass unchanged.
    return v >= 2 ? v - 2 : v;
}

int32_t TkwCGMReaderStr::ReadElementListValue() {
    ReadBytes(1);
    return ReadKeyword(kElementLists);
}

// Takes two tokens, smallest then largest: "-128" and "127" give ipShortInt. A pair outside the
// table gives ip0.
TkwCgmIntPrecision TkwCGMReaderStr::ReadPrecisionValue() {
    ReadBytes(1);
    const std::string smallest(Token());
    ReadBytes(1);
    const std::string_view largest = Token();
    for (const TkwPrecisionRange& r : kPrecisionRanges)
        if (r.Largest == largest && (smallest.empty() || r.Smallest == smallest))
            return r.Precision;
    return ip0;
}

int32_t TkwCGMReaderStr::ReadColourPrecisionValue() {
    ReadBytes(1);
    const std::string_view largest = Token();
    for (const TkwPrecisionRange& r : kPrecisionRanges)
        if (r.Largest == largest) return r.Bits;
    return 0;
}

TkwCgmRealPrecision TkwCGMReaderStr::ReadRealPrecisionValue() {
    // ReadBytes ignores its count in this class and moves one token, so these three calls skip
    // three tokens, not nine.
    ReadBytes(3);
    ReadBytes(3);
    ReadBytes(3);
    return rp0;
}

std::string TkwCGMReaderStr::ReadSF() {
    ReadBytes(1);
    return platform::TextToUtf8(Token());
}

// Takes two angles in degrees. The first becomes a count of quarter turns, 180 giving 2, and the
// second only tells 270 from everything else; other angles fall back to 0.
TPoint TkwCGMReaderStr::ReadDirection() {
    TPoint p;
    switch (ReadE()) {
        case 90:
            p.X = 1;
            break;
        case 180:
            p.X = 2;
            break;
        case 270:
            p.X = 3;
            break;
        default:
            p.X = 0;
            break;
    }
    p.Y = ReadE() == 270 ? 1 : 0;
    return p;
}

void TkwCGMReaderStr::SavePosition() {
    TkwCGMReader::SavePosition();
    // Only the index is saved, not the tokens, so a restore makes sense only while the same
    // element is still loaded.
    FBufferIndexSave = FBufferIndex;
}

void TkwCGMReaderStr::RestorePosition() {
    TkwCGMReader::RestorePosition();
    FBufferIndex = FBufferIndexSave;
}

// Joins up to ASize hexadecimal tokens, most significant first: "01" and "2C" give 1 and then 1 *
// 256 + 44 = 300. A token that is not hexadecimal counts as 0 but keeps its place, while an empty
// one ends the read with what has been gathered.
int64_t TkwCGMReaderStr::ReadByteCount(int32_t ASize) {
    uint64_t result = 0;
    for (int32_t i = 0; i < ASize; ++i) {
        ReadBytes(1);
        const std::string_view t = Token();
        if (t.empty()) break;
        uint32_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
        if (ec != std::errc() || end != t.data() + t.size()) v = 0;
        result = (result << 8) | v;
    }
    return static_cast<int64_t>(result);
}

void TkwCGMReaderStr::BeginReadBits() {
    const auto next = static_cast<size_t>(FBufferIndex + 1);
    if (next >= FBuffer.size()) throw platform::EReadError("No cell data");
    // The first data token sets the bytes per token for all that follow; with fewer than two
    // characters, the tokens stay uncut.
    const size_t n = FBuffer[next].size() / 2;
    if (n >= 1) {
        // Tokens up to the current one are copied unchanged, so FBufferIndex stays valid and the
        // next read takes the first byte.
        std::vector<std::string> rebuilt(FBuffer.begin(),
                                         FBuffer.begin() + static_cast<std::ptrdiff_t>(next));
        for (size_t i = next; i < FBuffer.size(); ++i) {
            const std::string& t = FBuffer[i];
            size_t k = 0;
            // With "0A1B2C" first, n is 3 and it becomes "0A", "1B", "2C"; a following "FF"
            // becomes "FF" and an empty piece. Pairs beyond the first n are left out.
            for (; k < n && 2 * k < t.size(); ++k) rebuilt.push_back(t.substr(2 * k, 2));
            // A shorter run ends in one empty piece, which stops the byte reads there.
            if (k < n) rebuilt.emplace_back();
        }
        FBuffer = std::move(rebuilt);
    }
    TkwCGMReader::BeginReadBits();
}

}  // namespace ravlin
