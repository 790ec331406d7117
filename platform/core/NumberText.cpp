#include "platform/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

namespace platform {

namespace {

// x = 0.d1d2d3... * 10^exponent; no digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Splits to_chars scientific text "d.ddde+XX" into digits and exponent.
void SplitScientific(std::string_view s, Decimal& d) {
    const size_t e = s.find('e');
    d.digits.assign(1, s[0]);
    if (e > 2) d.digits.append(s.substr(2, e - 2));
    int exp10 = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
    d.exponent = exp10 + 1;
}

// The correctly rounded 17-digit decimal form of a finite x, then rounded half away from zero to
// at most `precision` significant digits and to at most `maxDecimals` decimals.
Decimal ToDecimal(double x, int precision, int maxDecimals) {
    Decimal d;
    d.negative = std::signbit(x);
    if (x == 0) return d;
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 16);
    SplitScientific(std::string_view(buf, r.ptr - buf), d);

    long keep = std::min<long>(precision, static_cast<long>(d.exponent) + maxDecimals);
    if (keep < 0) {
        d.digits.clear();
    } else if (keep < static_cast<long>(d.digits.size())) {
        const bool up = d.digits[keep] >= '5';
        d.digits.resize(keep);
        if (up) {
            long i = keep - 1;
            while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
            if (i >= 0) {
                ++d.digits[i];
            } else {
                d.digits.assign(1, '1');  // all nines: the next power of ten
                ++d.exponent;
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d = Decimal{};
    return d;
}

const char* NonFinite(double x, bool upper) {
    if (std::isnan(x)) return upper ? "NAN" : "nan";
    if (x > 0) return upper ? "INF" : "inf";
    return upper ? "-INF" : "-inf";
}

std::string Scientific(const Decimal& d, char separator) {
    std::string out;
    if (d.negative) out.push_back('-');
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back(separator);
        out.append(d.digits, 1);
    }
    out.push_back('E');
    out += std::to_string(d.exponent - 1);
    return out;
}

// Digits at and after the decimal point, `decimals` of them or as many as there are when -1.
std::string FixedText(const Decimal& d, int decimals, char separator) {
    std::string out;
    if (d.negative && !d.digits.empty()) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent <= 0) {
        out.push_back('0');
    } else {
        for (int i = 0; i < d.exponent; ++i) out.push_back(i < n ? d.digits[i] : '0');
    }
    if (decimals < 0) decimals = std::max(0, n - d.exponent);
    if (decimals > 0) {
        out.push_back(separator);
        for (int i = 0; i < decimals; ++i) {
            const int k = d.exponent + i;
            out.push_back(k >= 0 && k < n ? d.digits[k] : '0');
        }
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the longest number at the start of s (no blanks); 0 when none. Writes the text with
// '.' as separator into norm.
size_t ScanNumber(std::string_view s, char separator, std::string& norm) {
    size_t i = 0;
    norm.clear();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') norm.push_back('-');
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) norm.push_back(s[i++]), ++mantissaDigits;
    if (i < s.size() && s[i] == separator) {
        size_t j = i + 1;
        std::string frac;
        while (j < s.size() && IsDigit(s[j])) frac.push_back(s[j++]);
        if (mantissaDigits > 0 || !frac.empty()) {
            norm.push_back('.');
            norm += frac;
            mantissaDigits += frac.size();
            i = j;
        }
    }
    if (mantissaDigits == 0) return 0;
    if (norm.back() == '.') norm.pop_back();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
        size_t expDigits = 0;
        while (j < s.size() && IsDigit(s[j])) exp.push_back(s[j++]), ++expDigits;
        if (expDigits > 0) {
            norm += exp;
            i = j;
        }
    }
    return i;
}

// The text is a number as ScanNumber writes it: [-]digits[.digits][e[sign]digits], the
// mantissa with a digit; it needs no copy to be read. Without an exponent and of at most 15
// digits, its value comes in SHORTVALUE: a whole number below 2^53 over a power of ten, both
// exact, whose one rounding in the division gives the nearest double, as the full conversion.
bool IsScannedForm(std::string_view s, std::optional<double>& shortValue) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !s.empty() && s[0] == '-';
    size_t i = negative;
    uint64_t m = 0;  // wraps past 19 digits, when it is no longer used
    size_t digits = 0, fraction = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) m = m * 10 + uint64_t(s[i] - '0');
    if (i < s.size() && s[i] == '.') {
        const size_t frac = ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i) m = m * 10 + uint64_t(s[i] - '0');
        if (i == frac) return false;  // "5." loses its point
        fraction = i - frac;
        digits += fraction;
    }
    if (digits == 0) return false;
    if (i == s.size()) {
        if (digits <= 15) {
            const double v = double(m) / kTens[fraction];
            shortValue = negative ? -v : v;
        }
        return true;
    }
    if (s[i] == 'e') {
        if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t exp = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        if (i == exp) return false;
    }
    return i == s.size();
}

bool Convert(std::string_view norm, double& value) {
    double v = 0;
    auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow fails.
        const size_t e = norm.find('e');
        if (e != std::string_view::npos && norm[e + 1] == '-') {
            value = norm[0] == '-' ? -0.0 : 0.0;
            return true;
        }
        return false;
    }
    if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) return false;
    value = v;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unsigned magnitude of decimal or prefixed hexadecimal digits; false on bad digits or overflow.
bool ParseMagnitude(std::string_view s, uint64_t& value) {
    if (!s.empty() && s[0] == '$') return TryParseHex(s.substr(1), value);
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return TryParseHex(s.substr(2), value);
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string FormatShortest(double x, char separator) {
    if (!std::isfinite(x)) return NonFinite(x, true);
    if (x == 0) return "0";
    char buf[64];
    // The shortest decimal that reads back as x lies on x's side of 1e-4 and of 1e15 (rounding
    // keeps order), so x alone tells whether it is written without an exponent.
    if (const double a = std::fabs(x); a >= 1e-4 && a < 1e15) {
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        std::string out(buf, r.ptr);
        if (separator != '.') std::replace(out.begin(), out.end(), '.', separator);
        return out;
    }
    Decimal d;
    d.negative = std::signbit(x);
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    SplitScientific(std::string_view(buf, r.ptr - buf), d);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return Scientific(d, separator);
}

std::string FormatGeneral(double x, int precision, char separator) {
    if (!std::isfinite(x)) return NonFinite(x, true);
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    Decimal d = ToDecimal(x, precision, 400);
    if (d.digits.empty()) return "0";
    if (d.exponent > precision || d.exponent < -3) return Scientific(d, separator);
    return FixedText(d, -1, separator);
}

std::string FormatFixed(double x, int decimals, char separator) {
    if (!std::isfinite(x)) return NonFinite(x, true);
    if (decimals < 0) decimals = 0;
    return FixedText(ToDecimal(x, 17, decimals), decimals, separator);
}

std::string FormatFixedPrecision(double x, int precision, int decimals, char separator) {
    if (!std::isfinite(x)) return NonFinite(x, true);
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    if (decimals < 0) decimals = 0;
    Decimal d = ToDecimal(x, precision, decimals);
    if (d.exponent > precision) return FormatGeneral(x, precision, separator);
    return FixedText(d, decimals, separator);
}

std::string FormatInt(int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatUInt(uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatHex(uint64_t value, int minDigits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char buf[16];
    int n = 0;
    do {
        buf[15 - n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string out;
    if (minDigits > n) out.assign(minDigits - n, '0');
    out.append(buf + 16 - n, n);
    return out;
}

bool TryParseDouble(std::string_view text, double& value, char separator) {
    text = TrimBlanks(text);
    // Most numbers are already in the form the scan would write: read them where they are.
    if (std::optional<double> shortValue; separator == '.' && IsScannedForm(text, shortValue)) {
        if (!shortValue) return Convert(text, value);
        value = *shortValue;
        return true;
    }
    std::string norm;
    const size_t n = ScanNumber(text, separator, norm);
    if (n == 0 || n != text.size()) return false;
    return Convert(norm, value);
}

size_t ParseDoublePrefix(std::string_view text, double& value, char separator) {
    size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    std::string norm;
    const size_t n = ScanNumber(text.substr(lead), separator, norm);
    if (n == 0 || !Convert(norm, value)) return 0;
    return lead + n;
}

bool TryParseInt(std::string_view text, int64_t& value) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    uint64_t m = 0;
    if (!ParseMagnitude(text, m)) return false;
    if (negative) {
        if (m > uint64_t{1} << 63) return false;
        value = static_cast<int64_t>(0 - m);
    } else {
        if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        value = static_cast<int64_t>(m);
    }
    return true;
}

bool TryParseInt(std::string_view text, int32_t& value) {
    int64_t v = 0;
    if (!TryParseInt(text, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TryParseUInt(std::string_view text, uint64_t& value) {
    text = TrimBlanks(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    uint64_t m = 0;
    if (!ParseMagnitude(text, m)) return false;
    value = m;
    return true;
}

bool TryParseHex(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 16) return false;
    uint64_t v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    value = v;
    return true;
}

}  // namespace platform
