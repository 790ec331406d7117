/*
 * Turns group codes and values into the text lines of a DXF file and hands them to a buffered
 * stream. Numbers and short texts go through Line, which builds code and value in one stack array
 * and writes them together; longer texts and those needing conversion go out in pieces through
 * Code and Text. A value known late takes two steps: Reserve writes a placeholder and answers its
 * offset, which Patch later needs.
 */
#include "CAD/export/DxfGroupWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "CAD/base/TextUtils.h"

namespace ravlin {

namespace {

constexpr char kLineEnd[] = "\r\n";

// The group code right-aligned in three characters and its line end.
char* PutCode(char* out, int32_t ACode) {
    // Twelve bytes hold the longest int32_t, the 11 characters of -2147483648. Code 5 gets two
    // spaces in front; 1071 gets none and runs wider.
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, ACode).ptr;
    for (ptrdiff_t pad = 3 - (end - digits); pad > 0; --pad) *out++ = ' ';
    out = std::copy(static_cast<const char*>(digits), end, out);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

bool IsAscii(std::string_view AText) {
    for (char ch : AText)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

}  // namespace

char* FormatDxfReal(char* out, double AValue) {
    // Negative zero, NaN and the infinities also come out as a plain 0.
    if (AValue == 0 || !std::isfinite(AValue)) {
        *out++ = '0';
        return out;
    }
    // Fifteen significant digits, rounded once, then laid out by the exponent.
    char sci[32];
    const char* sciEnd =
        std::to_chars(sci, sci + sizeof sci, AValue, std::chars_format::scientific, 14).ptr;
    const char* p = sci;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    // One digit before the point and 14 after it fit the 16 bytes. 1500 arrives as
    // 1.50000000000000e+03 and leaves the digits 15, n = 2 and exponent = 3.
    char digits[16];
    int n = 0;
    for (; p < sciEnd && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    while (n > 1 && digits[n - 1] == '0') --n;
    ++p;  // the 'e'
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    // std::from_chars accepts no plus sign, so the sign is skipped here and applied afterwards.
    std::from_chars(p + 1, sciEnd, exponent);
    if (negativeExponent) exponent = -exponent;

    if (exponent < -5 || exponent >= 15) {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + n, out);
        }
        *out++ = 'E';
        return std::to_chars(out, out + 8, exponent).ptr;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        // 0.00123 has the digits 123 and exponent -3, so two zeros follow the point.
        for (int i = -1; i > exponent; --i) *out++ = '0';
        return std::copy(digits, digits + n, out);
    }
    // Digits 15 with exponent 3 are filled up to 1500; digits 12345 with exponent 1 become 12.345.
    for (int i = 0; i <= exponent; ++i) *out++ = i < n ? digits[i] : '0';
    if (n > exponent + 1) {
        *out++ = '.';
        out = std::copy(digits + exponent + 1, digits + n, out);
    }
    return out;
}

char* FormatDxfHex(char* out, uint64_t AValue, int32_t AWidth) {
    // Sixteen digits hold any uint64_t. 0x2F with width 4 gives 002F; a value longer than AWidth
    // is not cut.
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, AValue, 16).ptr;
    for (ptrdiff_t pad = AWidth - (end - digits); pad > 0; --pad) *out++ = '0';
    for (const char* p = digits; p < end; ++p) *out++ = *p >= 'a' ? char(*p - 'a' + 'A') : *p;
    return out;
}

TkwDxfGroupWriter::TkwDxfGroupWriter(platform::TStream& AStream, bool AUtf8, int32_t ACodePage)
    : FOut(&AStream, kBufferSize), FUtf8(AUtf8), FCodePage(ACodePage) {}

void TkwDxfGroupWriter::Line(const char* AFirst, const char* ALast, int32_t ACode) {
    // Values must stay within 40 characters: with 11 for the code and two line ends that makes 55
    // of the 64 bytes. Str checks this limit before calling.
    char line[64];
    char* out = PutCode(line, ACode);
    out = std::copy(AFirst, ALast, out);
    *out++ = '\r';
    *out++ = '\n';
    FOut.WriteBuffer(line, out - line);
}

void TkwDxfGroupWriter::Code(int32_t ACode) {
    char line[16];
    FOut.WriteBuffer(line, PutCode(line, ACode) - line);
}

void TkwDxfGroupWriter::Int(int32_t ACode, int64_t AValue) {
    char value[24];
    Line(value, std::to_chars(value, value + sizeof value, AValue).ptr, ACode);
}

void TkwDxfGroupWriter::Float(int32_t ACode, double AValue) {
    char value[32];
    Line(value, FormatDxfReal(value, AValue), ACode);
}

void TkwDxfGroupWriter::Hex(int32_t ACode, uint64_t AValue) {
    char value[20];
    Line(value, FormatDxfHex(value, AValue), ACode);
}

void TkwDxfGroupWriter::Str(int32_t ACode, std::string_view AValue) {
    if (AValue.size() <= 40 && (FUtf8 || IsAscii(AValue))) {
        Line(AValue.data(), AValue.data() + AValue.size(), ACode);
        return;
    }
    Code(ACode);
    Text(AValue);
    FOut.WriteBuffer(kLineEnd, 2);
}

void TkwDxfGroupWriter::Text(std::string_view AValue) {
    if (FUtf8 || IsAscii(AValue)) {
        FOut.WriteBuffer(AValue.data(), int64_t(AValue.size()));
        return;
    }
    const std::string bytes = WideToAnsiEscaped(AValue, FCodePage);
    FOut.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

int64_t TkwDxfGroupWriter::Reserve(int32_t ACode, int32_t AWidth) {
    Code(ACode);
    const int64_t at = FOut.Position();
    // Width 5 gives four spaces and a 0, so the line reads as a number even before Patch.
    for (int32_t i = 1; i < AWidth; ++i) FOut.WriteBuffer(" ", 1);
    FOut.WriteBuffer("0\r\n", 3);
    return at;
}

void TkwDxfGroupWriter::Patch(int64_t AOffset, std::string_view AValue) {
    // The position returns to the end so that later groups append. A value of another length would
    // leave placeholder characters behind or run over the line end.
    const int64_t end = FOut.Position();
    FOut.SetPosition(AOffset);
    FOut.WriteBuffer(AValue.data(), int64_t(AValue.size()));
    FOut.SetPosition(end);
}

}  // namespace ravlin
