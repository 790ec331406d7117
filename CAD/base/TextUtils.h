#pragma once
// Text routines of the engine: numbers to and from text with an explicit decimal separator,
// searching and replacing, name validity, code-page conversions and the "\U+" and "\M+"
// escapes drawings use for characters outside their code page.
//
// Texts are UTF-8. Positions are 1-based byte positions (0 means not found); the searched
// patterns are ASCII in every caller, so a byte position is a character position for them.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/StringList.h"
#include "CAD/base/TextCompare.h"

namespace ravlin {

// Numbers. The separator is passed to the formatter: no process-wide setting is touched, so
// these may run on any thread.
std::string FloatToStrSep(char sep, double x);                   // general format, 15 digits
std::string FloatToStrFixedSep(int digits, char sep, double x);  // precision 7, Digits decimals
std::string FPointToStrSep(const TFPoint& p, char sep);          // "X; Y; Z"
double StrToFloatSep(std::string_view s, char sep);              // 0 when not a number
bool TryStrToFloatSep(std::string_view s, double& value, char sep);
// 0 for an empty text; otherwise the number with "." as separator, Code 0 on success, else the
// 1-based position of the first character that breaks it (and the result 0).
double ValFloatDot(std::string_view s, int& code);
// The number in S, else the number in its part before the first bad character, else Default.
double StrToFloatPrefix(std::string_view s, double def);
int64_t HexToInt64Def(std::string_view s, int64_t def);
// "0".."9" up to U+00FF; the Unicode decimal digits above.
bool IsDigitChar(char32_t ch);
bool IsHexDigitChar(char32_t ch);
// The value of an ASCII hexadecimal digit; -1 for any other character.
int HexDigitValue(char32_t ch);
// For each byte value its two upper-case hexadecimal digits, high digit first.
extern const std::array<std::array<char, 2>, 256> HexDigitPairs;

// Searching and replacing.
size_t PosFrom(std::string_view sub, std::string_view s, size_t start);
size_t PosFromAnsi(std::string_view sub, std::string_view s, size_t start);
// Overlapping occurrences count: the search resumes one character after each hit.
int CountOccurrences(std::string_view sub, std::string_view s);
size_t PosNth(std::string_view sub, std::string_view s, int n, size_t start);
// Backward: the last Ch at or before Start, searched only for 1 < Start <= length.
size_t CharPos(char ch, std::string_view s, size_t start, bool backward);
// Replaces every Old left to right, the search going on after each inserted New; without
// CaseSensitive the letters A..Z match either case. True when anything was replaced.
bool ReplaceAllStr(std::string& s, std::string_view oldText, std::string_view newText,
                   bool caseSensitive);
bool ReplaceStr(std::string& s, std::string_view oldText, std::string_view newText);
// Ignoring the case of A..Z, replaces Old found at a position up to MaxPos, searching again from
// the start after each replacement; answers the number of replacements.
int ReplaceAllText(std::string& s, std::string_view oldText, std::string_view newText,
                   size_t maxPos);
// Ignoring the case of A..Z: the 1st, 3rd, ... occurrence becomes New1, the 2nd, 4th, ... New2.
void ReplaceAlternating(std::string& s, std::string_view oldText, std::string_view new1,
                        std::string_view new2);
std::string ExtractBetweenChars(std::string_view s, char open, char close);
std::string TrimSpaces(std::string_view s);
// a..z raised to A..Z; every other byte stays.
std::string UpperCaseAscii(std::string_view s);
// A..Z lowered to a..z; every other byte stays.
char LowerCaseAscii(char c);
std::string LowerCaseAscii(std::string_view s);
// Equal but for the case of A..Z; every other byte must match.
bool SameTextAscii(std::string_view a, std::string_view b);
// -1, 0 or 1 as a comes before, with or after b: A..Z lowered, then unsigned bytes, a prefix
// first.
int CompareTextAscii(std::string_view a, std::string_view b);
std::string StripParentheses(std::string_view s);
std::string AppendSuffixIfMissing(std::string_view s, std::string_view suffix);
std::string ExtractURLFileName(std::string_view s);
int DeleteEmptyLines(TkwStringList& list);
void SplitTextToList(std::string_view text, std::string_view lineBreak, TkwStringList& list);
bool ContainsPipe(std::string_view s);
bool StartsWithDollar(std::string_view s);

using TkwStringCompare = std::function<int(std::string_view, std::string_view)>;
// The first index 0..High whose item compares 0 with S (case-sensitive by default); -1 if none.
int IndexOfStr(std::string_view s, std::span<const std::string_view> items, int high,
               const TkwStringCompare& compare = {});
// 0 (a match for IndexOfStr) when Sub occurs in S.
int NotContainsText(std::string_view s, std::string_view sub);
// The class name upper-cased, less its first N characters when it begins with "TKW".
std::string GetEntityClassTag(std::string_view className, int n);
// Whether the block begins with one of Signatures[0..High] that is shorter than the block.
bool FindSignature(std::span<const uint8_t> data, std::span<const std::string_view> signatures,
                   int& index, int high);
bool IsACISBinary(std::span<const uint8_t> data);

// Names: 1..255 characters, none of " \ ` | * , / : ; < = > ? unless listed in Allowed.
bool IsValidNameEx(std::string_view name, std::string_view allowed);
bool IsValidName(std::string_view name);

// Code pages and escapes. Code page 0 is the ANSI code page.
// Empty when the code page cannot be converted.
std::string WideToAnsiCP(std::string_view s, int32_t codePage);
std::string AnsiToWideCP(std::string_view s, int32_t codePage);
// Characters below 128 as they are; others in the code page, or "\U+XXXX" when it lacks them.
std::string WideToAnsiEscaped(std::string_view s, int32_t codePage);
// The default ANSI code page of a Windows locale id; the ANSI code page for an unknown one.
int32_t GetLocaleAnsiCodePage(uint32_t locale);
// 1 932, 2 950, 3 949, 5 936, others 0.
int32_t MIFDigitToCodePage(int digit);
// The first character of the two bytes in the code page of Digit; 0 when they give nothing.
char32_t DecodeMBCSChar(uint8_t lead, uint8_t trail, int digit);

inline constexpr uint32_t DecodeUnicodeU = 1;  // "\U+XXXX"
inline constexpr uint32_t DecodeUnicodeM = 2;  // "\M+DLLTT": code-page digit, lead, trail
std::string DecodeUnicodeEscapes(std::string_view s, uint32_t flags);

}  // namespace ravlin
