#pragma once
// Text at the edges: UTF-8 inside, UTF-16LE and numbered code pages in files.
// Bytes that do not decode become U+FFFD; characters a code page cannot hold become '?'.
// Nothing is dropped silently. Safe to call from several threads at once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Code-page numbers with a meaning beyond "a Windows code page".
inline constexpr int32_t CP_ACP = 0;         // the process-wide ANSI code page
inline constexpr int32_t CP_UTF16LE = 1200;  // Windows "Unicode"
inline constexpr int32_t CP_UTF16BE = 1201;
inline constexpr int32_t CP_UTF8 = 65001;

inline constexpr char32_t ReplacementChar = 0xFFFD;

// The code page used for text that names none and is not valid UTF-8 (default 1252).
int32_t AnsiCodePage();
void SetAnsiCodePage(int32_t codePage);

// True when the code page can be converted here (CP_ACP counts as supported).
bool IsCodePageSupported(int32_t codePage);

// Bytes in a code page to UTF-8. CP_ACP and code pages that cannot be converted here use the
// ANSI code page.
std::string CodePageToUtf8(std::string_view bytes, int32_t codePage);
inline std::string CodePageToUtf8(std::span<const uint8_t> bytes, int32_t codePage) {
    return CodePageToUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), codePage);
}
// True when the bytes in the code page are already that text in UTF-8: ASCII in a code page that
// keeps ASCII as it is, so that a reader can keep them without converting.
bool IsUtf8AsItIs(std::string_view bytes, int32_t codePage);
// UTF-8 to bytes in a code page; invalid UTF-8 and characters the code page lacks become '?'.
std::string Utf8ToCodePage(std::string_view utf8, int32_t codePage);

// ANSI shorthands.
inline std::string AnsiToUtf8(std::string_view bytes) {
    return CodePageToUtf8(bytes, CP_ACP);
}
inline std::string Utf8ToAnsi(std::string_view utf8) {
    return Utf8ToCodePage(utf8, CP_ACP);
}

// Text of unknown encoding from a file: kept when it is valid UTF-8, otherwise decoded from the
// ANSI code page.
std::string TextToUtf8(std::string_view bytes);

// UTF-16 (native char16_t units) and UTF-16LE byte strings. Unpaired surrogates become U+FFFD;
// an odd trailing byte becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16LEToUtf8(std::span<const uint8_t> bytes);
std::string Utf8ToUtf16LE(std::string_view utf8);  // bytes, two per unit, no terminator

// UTF-8 structure.
bool IsValidUtf8(std::string_view bytes);
// Valid UTF-8 unchanged; every byte that does not belong to a valid sequence becomes U+FFFD.
std::string RepairUtf8(std::string_view bytes);
// The code point at pos, advancing pos past it; an invalid byte gives U+FFFD and advances by one.
// pos must be below text.size().
char32_t NextCodePoint(std::string_view text, size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);  // surrogates and > U+10FFFF give U+FFFD

}  // namespace platform
