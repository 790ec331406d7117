#include "CAD/dwgdxf/DxfValueStream.h"

#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfObject.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CAD/base/CodePageNames.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Enums.h"
#include "CAD/base/TextUtils.h"
#include "CAD/model/DrawingProps.h"
#include "platform/core/NumberText.h"
#include "platform/core/Streams.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

constexpr uint8_t kKindInteger = 1;
constexpr uint8_t kKindReal = 2;
constexpr uint8_t kKindHandle = 8;

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

constexpr uint64_t kByteOnes = 0x0101010101010101u;
constexpr uint64_t kByteTops = 0x8080808080808080u;
constexpr uint64_t kDigitZeros = 0x3030303030303030u;

// Powers of ten up to a word's eight digits.
constexpr uint64_t kDigitScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Eight digits of a word (the first digit its lowest byte, each byte 0 to 9) as a number.
inline uint64_t WordDigits(uint64_t chunk) {
    // Pairs, then fours, then all eight.
    chunk = (chunk * 10 + (chunk >> 8)) & 0x00FF00FF00FF00FFu;
    chunk = (chunk * 100 + (chunk >> 16)) & 0x0000FFFF0000FFFFu;
    return (chunk * 10000 + (chunk >> 32)) & 0xFFFFFFFFu;
}

// Adds the run of decimal digits at p to v, a word at a time while a word of data is left: a
// coordinate's sixteen or seventeen digits take two or three steps.
[[gnu::always_inline]] inline const uint8_t* AddDigits(const uint8_t* p, const uint8_t* end,
                                                       uint64_t& v) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            // A byte below '0' borrows into its top bit, one above '9' carries into it; what
            // a byte borrows or carries reaches only the bytes behind it, so the lowest mark is
            // the first byte that is no digit.
            const uint64_t others =
                ((chunk - kDigitZeros) | (chunk + 0x4646464646464646u)) & kByteTops;
            if (others == 0) {
                v = v * 100000000 + WordDigits(chunk - kDigitZeros);
                p += 8;
                continue;
            }
            const int digits = std::countr_zero(others) / 8;
            if (digits > 0) {
                // The digits moved to the top, zeros in front of them.
                v = v * kDigitScale[digits] +
                    WordDigits((chunk - kDigitZeros) << (8 * (8 - digits)));
                p += digits;
            }
            return p;
        }
    }
    while (p < end && IsDigit(*p)) v = v * 10 + uint64_t(*p++ - '0');
    return p;
}

// The top bit of every byte of the word that equals b. A mark may stand wrongly only behind a
// byte that does equal b, so the lowest mark is always right.
inline uint64_t BytesEqual(uint64_t word, uint8_t b) {
    const uint64_t x = word ^ (kByteOnes * b);
    return (x - kByteOnes) & ~x & kByteTops;
}

// A code line as most writers write it: the code right-aligned to three places ("  0", " 10",
// "330") and a line end; true with the code, false for any other form. Four bytes must be left.
inline bool AlignedCode(const uint8_t* p, int32_t& code) {
    if (p[3] != '\n' && p[3] != '\r') return false;
    // Taken as unsigned, a blank is no digit either.
    const uint32_t a = p[0] - uint32_t('0'), b = p[1] - uint32_t('0'), c = p[2] - uint32_t('0');
    if (c > 9) return false;
    if (b > 9) {
        if (p[1] != ' ' || p[0] != ' ') return false;
        code = int32_t(c);
    } else if (a > 9) {
        if (p[0] != ' ') return false;
        code = int32_t(b * 10 + c);
    } else {
        code = int32_t(a * 100 + b * 10 + c);
    }
    return true;
}

// The first CR or LF at p or behind it, or the end. Values are mostly short: their words are
// tested here; a long value is left to the library's scan.
inline const uint8_t* LineEndFrom(const uint8_t* p, const uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
        for (int words = 0; words < 4 && end - p >= 8; ++words) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (const uint64_t marks = BytesEqual(word, '\n') | BytesEqual(word, '\r'))
                return p + std::countr_zero(marks) / 8;
            p += 8;
        }
    }
    // The first LF, then a CR before it.
    const void* lf = std::memchr(p, '\n', size_t(end - p));
    const uint8_t* line = lf ? static_cast<const uint8_t*>(lf) : end;
    const void* cr = std::memchr(p, '\r', size_t(line - p));
    return cr ? static_cast<const uint8_t*>(cr) : line;
}

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Powers of ten that are exact in a double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double ScaleByPow10(double m, int64_t power) {
    if (power == 0) return m;
    if (power > 0 && power <= 22) return m * kPow10[power];
    if (power < 0 && power >= -22) return m / kPow10[-power];
    return m * std::pow(10.0, double(power));
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}

// ASCII without a backslash: the value as it stands is its text. One pass over the bytes, where
// a search for the backslash behind the test was a library call for every name.
bool IsPlainText(std::string_view s) {
    for (char c : s)
        if (uint8_t(c) >= 0x80 || c == '\\') return false;
    return true;
}

enum class BinKind : uint8_t { Illegal, String, Double, Int16, Int32, Int64, Byte, Chunk };

BinKind BinaryKindOf(uint32_t c) {
    if (c <= 9 || (c >= 100 && c <= 109) || (c >= 300 && c <= 309) || (c >= 320 && c <= 369) ||
        c == 390 || (c >= 430 && c <= 439) || (c >= 470 && c <= 481) || (c >= 1000 && c <= 1003) ||
        (c >= 1005 && c <= 1009))
        return BinKind::String;
    // Written by the newer versions (required versions, colour names, handles of 480 and 481).
    if (c >= 160 && c <= 169) return BinKind::Int64;
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 249) ||
        (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
        return BinKind::Double;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
        (c >= 370 && c <= 389) || (c >= 1060 && c <= 1070))
        return BinKind::Int16;
    if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
        return BinKind::Int32;
    if ((c >= 255 && c <= 257) || (c >= 290 && c <= 299) || c == 512) return BinKind::Byte;
    if ((c >= 310 && c <= 319) || c == 1004) return BinKind::Chunk;
    return BinKind::Illegal;
}

}  // namespace

// ---- text reader ----

TdxfReader::TdxfReader(std::span<const uint8_t> AData, TkwDXFConverter* AConv)
    : FStore(AConv), FConverter(AConv), FData(AData.data()), FLimit(AData.size()) {}

void TdxfReader::SetSynthValue(std::string_view AValue) {
    FValue.assign(AValue);
    FValueSize = -1;
}

void TdxfReader::SkipLine() {
    FPos = size_t(LineEndFrom(FData + FPos, FData + FLimit) - FData);
}

// Optional sign and decimal digits; the line must end behind them or blanks follow. Anything
// else reads as 0 and the rest of the line goes.
int32_t TdxfReader::ParseInt() {
    const uint8_t* p = FData + FPos;
    const uint8_t* const end = FData + FLimit;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint32_t v = 0;  // wraps on overlong digit runs rather than overflowing
    while (p < end && IsDigit(*p)) v = v * 10 + uint32_t(*p++ - '0');
    FPos = size_t(p - FData);
    if (IsLineEnd(FPos)) return negative ? int32_t(0u - v) : int32_t(v);
    if (FData[FPos] == ' ') {
        SkipBlanks();
        return negative ? int32_t(0u - v) : int32_t(v);
    }
    SkipLine();
    return 0;
}

// The usual form: optional sign, at most 19 digits with an optional "." among them, an
// optional exponent, then the line end or blanks. The digits add up as an integer, without a
// rounding per digit; any other form goes to the loose rules below.
double TdxfReader::ParseReal() {
    const size_t start = FPos;
    const uint8_t* p = FData + FPos;
    const uint8_t* const end = FData + FLimit;
    auto isLineEnd = [end](const uint8_t* at) { return at == end || *at == '\r' || *at == '\n'; };
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const uint8_t* const digitsStart = p;
    uint64_t mantissa = 0;
    p = AddDigits(p, end, mantissa);
    ptrdiff_t digits = p - digitsStart;
    int64_t fractionDigits = 0;
    if (p < end && *p == '.') {
        const uint8_t* const fraction = ++p;
        p = AddDigits(p, end, mantissa);
        fractionDigits = p - fraction;
        digits += fractionDigits;
        // What stands between the separator and the next digit is for the loose rules.
        if (fractionDigits == 0 && !isLineEnd(p) && *p != 'e' && *p != 'E')
            return ParseLooseReal(start);
    }
    // More than 19 digits may have wrapped the mantissa.
    if (digits == 0 || digits > 19) return ParseLooseReal(start);
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '-' || *p == '+')) expNegative = *p++ == '-';
        const uint8_t* const expDigits = p;
        while (p < end && IsDigit(*p)) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (p == expDigits) return ParseLooseReal(start);
        if (expNegative) exponent = -exponent;
    }
    const uint8_t* const numberEnd = p;
    if (!isLineEnd(p) && *p != ' ') return ParseLooseReal(start);
    FPos = size_t(p - FData);
    SkipBlanks();
    // Up to 2^53 the mantissa is exact in a double, and so is a power of ten up to 1e22: one
    // multiplication or division rounds correctly, as the library's conversion does.
    const int64_t power = exponent - fractionDigits;
    if (mantissa <= (uint64_t(1) << 53) && power >= -22 && power <= 22) {
        const double m = double(mantissa);
        const double v = power < 0 ? m / kPow10[-power] : m * kPow10[power];
        return negative ? -v : v;
    }
    double v = 0;
    const char* first = reinterpret_cast<const char*>(digitsStart);
    const char* last = reinterpret_cast<const char*>(numberEnd);
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec == std::errc() && ptr == last) return negative ? -v : v;
    return ParseLooseReal(start);
}

// Both "." and "," separate the decimals, and whatever follows the separator up to the next
// digit or exponent is passed over, so that 1.#INF and -1.#IND read as 1 and -1.
double TdxfReader::ParseLooseReal(size_t AStart) {
    FPos = AStart;
    bool negative = false;
    if (FPos < FLimit && (FData[FPos] == '-' || FData[FPos] == '+'))
        negative = FData[FPos++] == '-';
    const size_t digitsStart = FPos;
    double mantissa = 0;
    int64_t fractionDigits = 0;
    int64_t digits = 0;
    bool plain = true;  // digits, "." and exponent only: the exact library conversion applies
    while (FPos < FLimit && IsDigit(FData[FPos])) {
        mantissa = mantissa * 10 + (FData[FPos++] - '0');
        ++digits;
    }
    if (FPos < FLimit && (FData[FPos] == '.' || FData[FPos] == ',')) {
        plain = FData[FPos] == '.';
        ++FPos;
        while (FPos < FLimit) {
            const uint8_t c = FData[FPos];
            if (c == '\r' || c == '\n' || IsDigit(c) || c == 'E' || c == 'e') break;
            plain = false;
            ++FPos;
        }
        while (FPos < FLimit && IsDigit(FData[FPos])) {
            mantissa = mantissa * 10 + (FData[FPos++] - '0');
            ++fractionDigits;
        }
        digits += fractionDigits;
    }
    int64_t exponent = 0;
    bool wellFormed;
    if (FPos < FLimit && (FData[FPos] == 'e' || FData[FPos] == 'E')) {
        ++FPos;
        bool expNegative = false;
        if (FPos < FLimit && (FData[FPos] == '-' || FData[FPos] == '+'))
            expNegative = FData[FPos++] == '-';
        while (FPos < FLimit && IsDigit(FData[FPos])) {
            if (exponent < 100000) exponent = exponent * 10 + (FData[FPos] - '0');
            ++FPos;
        }
        if (expNegative) exponent = -exponent;
    }
    const size_t numberEnd = FPos;
    wellFormed = IsLineEnd(FPos);
    if (!wellFormed && FData[FPos] == ' ') {
        SkipBlanks();
        wellFormed = true;
    }
    if (!wellFormed) {
        SkipLine();
        return 0;
    }
    // Plain decimal text gets the correctly rounded conversion; the loose forms the rules above
    // accept fall back to the digit sum.
    // Up to 15 digits the digit sum is exact, and so is a power of ten up to 1e22: one
    // multiplication or division rounds as the library does, without parsing again.
    const int64_t power = exponent - fractionDigits;
    if (plain && digits > 0 && digits <= 15 && power >= -22 && power <= 22) {
        const double v = power < 0 ? mantissa / kPow10[-power] : mantissa * kPow10[power];
        return negative ? -v : v;
    }
    if (plain && numberEnd > digitsStart) {
        double v = 0;
        const char* first = reinterpret_cast<const char*>(FData + digitsStart);
        const char* last = reinterpret_cast<const char*>(FData + numberEnd);
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec == std::errc() && ptr == last) return negative ? -v : v;
    }
    const double v = ScaleByPow10(mantissa, power);
    return negative ? -v : v;
}

uint64_t TdxfReader::ParseHandle() {
    const uint8_t* p = FData + FPos;
    const uint8_t* const end = FData + FLimit;
    uint64_t v = 0;
    int digit;
    while (p < end && (digit = HexValue(*p)) >= 0) {
        v = (v << 4) | uint64_t(digit);
        ++p;
    }
    FPos = size_t(p - FData);
    if (IsLineEnd(FPos)) return v;
    if (FData[FPos] == ' ') {
        SkipBlanks();
        return v;
    }
    SkipLine();
    return 0;
}

void TdxfReader::Next() {
    FPrev = FPos;
    if (AtLimit()) {
        FCode = 0;
        SetSynthValue("SEQEND");
        return;
    }
    const uint8_t* const end = FData + FLimit;
    const uint8_t* p = FData + FPos;
    if (end - p >= 4 && AlignedCode(p, FCode)) {
        p += 3;
    } else {
        while (p < end && *p == ' ') ++p;
        // Digits alone up to the line end; any other form takes ParseInt's rules.
        const uint8_t* const digits = p;
        uint32_t code = 0;
        while (p < end && IsDigit(*p)) code = code * 10 + uint32_t(*p++ - '0');
        if (p != digits && (p == end || *p == '\n' || *p == '\r')) {
            FCode = int32_t(code);
        } else {
            FPos = size_t(digits - FData);
            FCode = ParseInt();
            p = FData + FPos;
        }
    }
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
    ++FLine;
    FValueStartPos = size_t(p - FData);
    if (p == end) {
        // A code without its value line: an empty value, and AtEnd is true.
        FPos = FLimit;
        FValueSize = 0;
        return;
    }
    while (p < end && *p == ' ') ++p;
    FPos = size_t(p - FData);
    switch (GroupCodeKindOf(FCode)) {
        case kKindInteger:
            FInt = ParseInt();
            break;
        case kKindReal:
            FDouble = ParseReal();
            break;
        case kKindHandle:
            FHandle = ParseHandle();
            break;
        default:
            FPos = size_t(LineEndFrom(p, end) - FData);
            break;
    }
    FValueSize = int64_t(FPos - FValueStartPos);
    // Every line end behind the value: empty lines between pairs are passed over.
    p = FData + FPos;
    while (p < end && (*p == '\r' || *p == '\n')) ++p;
    FPos = size_t(p - FData);
    ++FLine;
    if (FStop && FStop->load(std::memory_order_relaxed)) FPos = FLimit;
    if (AtLimit()) {
        // The last pair of the data closes whatever sequence is open; a file's own (0, "EOF")
        // is seen through AtEnd before this.
        FCode = 0;
        SetSynthValue("SEQEND");
    }
}

std::string_view TdxfReader::Value() const {
    if (FValueSize >= 0)
        return {reinterpret_cast<const char*>(FData + FValueStartPos), size_t(FValueSize)};
    return FValue;
}

std::string TdxfReader::StrValue() const {
    const std::string_view v = Value();
    if (IsAscii(v)) return std::string(v);
    if (FVersion >= acR2007)
        return platform::IsValidUtf8(v) ? std::string(v) : platform::RepairUtf8(v);
    return platform::CodePageToUtf8(v, FCodePage);
}

std::string TdxfReader::UValue() const {
    std::string s = StrValue();
    if (s.find('\\') == std::string::npos) return s;
    return DecodeUnicodeEscapes(s, DecodeUnicodeU | DecodeUnicodeM);
}

std::string_view TdxfReader::NameValue(std::string& ADecoded) const {
    // A value kept aside lasts only until the next pair.
    if (FValueSize >= 0) return PairValue(ADecoded);
    ADecoded = UValue();
    return ADecoded;
}

std::string_view TdxfReader::PairValue(std::string& ADecoded) const {
    const std::string_view v = Value();
    if (IsPlainText(v)) return v;
    ADecoded = UValue();
    return ADecoded;
}

int32_t TdxfReader::IntValue() {
    if (GroupCodeKindOf(FCode) == kKindInteger) return FInt;
    std::string decoded;
    int32_t v = 0;
    FInt = platform::TryParseInt(Trimmed(PairValue(decoded)), v) ? v : 0;
    return FInt;
}

double TdxfReader::FloatValue() {
    if (GroupCodeKindOf(FCode) == kKindReal) return FDouble;
    std::string decoded;
    FDouble = StrToFloatPrefix(Trimmed(PairValue(decoded)), 0);
    return FDouble;
}

uint64_t TdxfReader::HandleValue() {
    if (GroupCodeKindOf(FCode) == kKindHandle) return FHandle;
    std::string decoded;
    FHandle = uint64_t(HexToInt64Def(Trimmed(PairValue(decoded)), 0));
    return FHandle;
}

bool TdxfReader::AtEnd() const {
    if (AtLimit()) return true;
    return FValueSize == 3 && std::memcmp(FData + FValueStartPos, "EOF", 3) == 0;
}

void TdxfReader::AddComment() {
    std::string s = UpperCaseAscii(UValue());
    // Files from that source hold Cyrillic text without saying so in their header.
    if (s.find("DOZARIRID") != std::string::npos) FCodePage = DWGCodePageToCodePage("ANSI_1251");
    FFileInfo.push_back(std::move(s));
}

bool TdxfReader::WrittenByThisLibrary() const {
    return !FFileInfo.empty() && FFileInfo.front() == UpperCaseAscii(DefaultDrawingComment());
}

std::string TdxfReader::FileInfo() const {
    return FFileInfo.empty() ? std::string() : FFileInfo.back();
}

// ---- binary reader ----

TdxfBinReader::TdxfBinReader(std::span<const uint8_t> AData, int32_t AGroupCodeSize,
                             TkwDXFConverter* AConv)
    : TdxfReader(AData, AConv), FGroupCodeSize(AGroupCodeSize == 1 ? 1 : 2) {}

void TdxfBinReader::Truncated() const {
    throw platform::EReadError("Read beyond the end of the data");
}

void TdxfBinReader::Next() {
    FCode = 0;
    FInt = 0;
    FDouble = 0;
    if (AtLimit()) {
        SetSynthValue("SEQEND");
        return;
    }
    Require(size_t(FGroupCodeSize));
    uint32_t code = FData[FPos];
    if (FGroupCodeSize == 2) code |= uint32_t(FData[FPos + 1]) << 8;
    FPos += size_t(FGroupCodeSize);
    if (FGroupCodeSize == 1 && code == 255) {
        // One-byte codes cannot hold the larger codes (extended data among them): 255 is
        // followed by the real code in two bytes.
        Require(2);
        code = uint32_t(FData[FPos]) | uint32_t(FData[FPos + 1]) << 8;
        FPos += 2;
    }
    FCode = int32_t(code);
    const BinKind kind = BinaryKindOf(code);
    if (kind == BinKind::Illegal) {
        // The offset counts from the start of the file, sentinel included, less 2. The value
        // of the last pair stays, for the message of the reading pass.
        char message[64];
        std::snprintf(message, sizeof message, "Illegal group code %d at %.8x", FCode,
                      unsigned(FPos - FPrev + 20));
        throw platform::EReadError(message);
    }
    FValueSize = -1;
    FValueStartPos = FPos;
    switch (kind) {
        case BinKind::String: {
            // A string the data ends inside of ends with the data.
            const void* z = std::memchr(FData + FPos, 0, FLimit - FPos);
            const size_t end = z ? size_t(static_cast<const uint8_t*>(z) - FData) : FLimit;
            FValueSize = int64_t(end - FPos);
            FPos = z ? end + 1 : FLimit;
            break;
        }
        case BinKind::Double: {
            Require(8);
            double d;
            std::memcpy(&d, FData + FPos, 8);
            FPos += 8;
            FDouble = std::isnan(d) ? 0 : d;
            break;
        }
        case BinKind::Int16: {
            Require(2);
            int16_t v;
            std::memcpy(&v, FData + FPos, 2);
            FPos += 2;
            FInt = v;
            break;
        }
        case BinKind::Int32: {
            Require(4);
            int32_t v;
            std::memcpy(&v, FData + FPos, 4);
            FPos += 4;
            FInt = v;
            break;
        }
        case BinKind::Int64: {
            Require(8);
            int64_t v;
            std::memcpy(&v, FData + FPos, 8);
            FPos += 8;
            FInt = int32_t(uint32_t(uint64_t(v)));
            FDouble = double(v);
            break;
        }
        case BinKind::Byte:
            Require(1);
            FInt = FData[FPos++];
            break;
        case BinKind::Chunk: {
            Require(1);
            const size_t n = FData[FPos++];
            Require(n);
            FInt = int32_t(n);
            FValue.resize(2 * n);
            for (size_t i = 0; i < n; ++i) {
                FValue[2 * i] = HexDigitPairs[FData[FPos + i]][0];
                FValue[2 * i + 1] = HexDigitPairs[FData[FPos + i]][1];
            }
            FPos += n;
            break;
        }
        case BinKind::Illegal:
            break;
    }
}

uint64_t TdxfBinReader::HandleValue() {
    std::string decoded;
    FHandle = uint64_t(HexToInt64Def(Trimmed(PairValue(decoded)), 0));
    return FHandle;
}

// ---- binary test ----

namespace {

int32_t GroupCodeSizeAfterSentinel(uint8_t a, uint8_t b) {
    return (a != 0 || b != 0) ? 1 : 2;
}

}  // namespace

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && uint8_t(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && uint8_t(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool IsBinaryDXF(std::span<const uint8_t> AData, int32_t& AGroupCodeSize) {
    const size_t n = kBinaryDXFSentinel.size();
    if (AData.size() < n + 2 || std::memcmp(AData.data(), kBinaryDXFSentinel.data(), n) != 0)
        return false;
    AGroupCodeSize = GroupCodeSizeAfterSentinel(AData[n], AData[n + 1]);
    return true;
}

bool IsBinaryDXF(platform::TStream& AStream, int32_t& AGroupCodeSize) {
    const size_t n = kBinaryDXFSentinel.size();
    char head[22];
    const int64_t got = AStream.Read(head, int64_t(n));
    if (got != int64_t(n) || std::memcmp(head, kBinaryDXFSentinel.data(), n) != 0) {
        AStream.Seek(-got, platform::soCurrent);
        return false;
    }
    uint8_t next[2] = {0, 0};
    const int64_t got2 = AStream.Read(next, 2);
    AStream.Seek(-got2, platform::soCurrent);
    if (got2 != 2) {
        AStream.Seek(-got, platform::soCurrent);
        return false;
    }
    AGroupCodeSize = GroupCodeSizeAfterSentinel(next[0], next[1]);
    return true;
}

std::unique_ptr<TdxfReader> MakeDxfReader(std::span<const uint8_t> AFile, TkwDXFConverter* AConv) {
    int32_t width = 0;
    if (IsBinaryDXF(AFile, width))
        return std::make_unique<TdxfBinReader>(AFile.subspan(kBinaryDXFSentinel.size()), width,
                                               AConv);
    return std::make_unique<TdxfReader>(AFile, AConv);
}

}  // namespace ravlin
