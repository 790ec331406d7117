#pragma once
// Small string look-ups the text code shares.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ravlin {

// The index of text among the first highIndex + 1 strings (case-sensitive); -1 when absent.
int32_t IndexOfString(std::string_view text, std::span<const std::string> strings,
                      int32_t highIndex);
// 1-based position of the first unit equal to ch; 0 when absent.
int32_t PosOfWideChar(std::u16string_view text, char16_t ch);

}  // namespace ravlin
