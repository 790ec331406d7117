#pragma once
// Texts of the report printer: the page-number format and the length limit of its texts.
#include <cstdint>
#include <string>

namespace qeldesk {

// The format applied to one page number: %d (also %u, %x, %X, with flags and a width) and %%.
// False for any other specifier, or a second number, which the one argument cannot fill.
bool FormatPageNumber(const std::string& format, int32_t number, std::string& out);

// The first `chars` characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, size_t chars);

}  // namespace qeldesk
