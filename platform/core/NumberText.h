#pragma once
// Numbers to and from text, independent of the process locale. The decimal separator is always
// given by the caller ('.' unless stated).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The general format below with as many digits as x needs to read back exactly: "0.1",
// "0.30000000000000004", "1E20", "-2.5E-7".
std::string FormatShortest(double x, char separator = '.');

// The class library's general format: rounded to `precision` significant digits (half away from
// zero, on the 17-digit decimal form), trailing zeros removed; scientific ("1.5E20", "1E-5") when
// the decimal exponent is above precision or the value is below 1E-4; "NAN", "INF", "-INF".
std::string FormatGeneral(double x, int precision = 15, char separator = '.');

// Plain fixed-point text with exactly `decimals` decimals (rounded half away from zero on the
// 17-digit decimal form): FormatFixed(2.5, 2) is "2.50".
std::string FormatFixed(double x, int decimals, char separator = '.');

// The class library's fixed format: at most `precision` significant digits, then padded with zeros
// to `decimals` decimals; the general format when the integer part has more digits than precision.
// FormatFixedPrecision(123456.789, 7, 4) is "123456.8000".
std::string FormatFixedPrecision(double x, int precision, int decimals, char separator = '.');

// Integers.
std::string FormatInt(int64_t value);
std::string FormatUInt(uint64_t value);
// Upper-case hexadecimal digits, at least minDigits of them (zeros in front): FormatHex(255, 4) is
// "00FF".
std::string FormatHex(uint64_t value, int minDigits = 0);

// Reads a whole text as a decimal number: optional blanks around it, an optional sign, digits with
// at most one decimal separator, an optional exponent (E or e). No hexadecimal, "inf" or "nan".
// Values beyond the range of double fail.
bool TryParseDouble(std::string_view text, double& value, char separator = '.');
// The longest prefix of text (after leading blanks) that reads as a number by the rules above;
// returns the number of characters taken, blanks included, or 0 when there is no number.
size_t ParseDoublePrefix(std::string_view text, double& value, char separator = '.');

// Reads a whole text as an integer: optional blanks around it, an optional sign, decimal digits or
// hexadecimal after "$", "0x" or "0X". Out-of-range values fail.
bool TryParseInt(std::string_view text, int64_t& value);
bool TryParseInt(std::string_view text, int32_t& value);
bool TryParseUInt(std::string_view text, uint64_t& value);
// Bare hexadecimal digits only (no prefix, no sign, no blanks), at most 16 of them.
bool TryParseHex(std::string_view text, uint64_t& value);

}  // namespace platform
