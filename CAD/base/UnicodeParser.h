#pragma once
// Decoding of drawing text into what the fonts draw. Besides its code page a text carries
// percent codes ("%%d", "%%p", "%%c", "%%%", "%%" and a decimal number), "\U+XXXX" escapes and
// "\M+NXXXX" escapes (a code-page digit and a double-byte code). The parser gives three strings
// of equal length, one element per symbol: the Unicode character a TrueType font draws, the
// shape code an SHX font draws, and whether that shape comes from the normal font (1) or the
// big font (2). With a big font it also joins two single bytes into the double-byte shape they
// spell.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravlin {

class TkwSHXFont;

class TkwUnicodeParser {
public:
    // The text is UTF-8. The big font is not owned and may be null.
    TkwUnicodeParser(std::string_view text, int32_t codePage, TkwSHXFont* bigFont);
    TkwUnicodeParser(std::u16string text, int32_t codePage, TkwSHXFont* bigFont);

    void Execute(bool parsePercentSymbols);

    const std::u16string& Unicode() const { return FUnicode; }
    const std::u16string& SHXUnicode() const { return FSHXUnicode; }
    const std::string& SHXMap() const { return FSHXMap; }
    int32_t CodePage() const { return FCodePage; }

    // At index, the position of a "%": how many characters after it belong to a percent code,
    // and the text of that code. 0 when no code starts there.
    static int DecodePercentCode(std::u16string_view text, size_t index, std::u16string& output);
    // At index, the position of a backslash: 4 and the hexadecimal digits of a "\U+" escape,
    // 5 and the five characters of a "\M+" escape, else 0 and nothing.
    static int MatchUnicodeEscape(std::u16string_view text, size_t index, std::u16string& output);

private:
    static constexpr int kNoDigit = -1;
    void AddSymbol(uint16_t code, int digit);
    void AddBigFontSymbol(uint16_t code, int digit, char16_t& unicode, uint16_t& shape,
                          uint8_t& map) const;
    void JoinLastPair();

    std::u16string FText;
    TkwSHXFont* FBigFont = nullptr;
    int32_t FBigFontCodePage = -1;
    bool FBigFontInternal = false;
    int32_t FCodePage = 0;
    std::u16string FUnicode;
    std::u16string FSHXUnicode;
    std::string FSHXMap;
};

// A text for a TrueType font: escapes, and percent codes when asked, become their characters;
// a "\M+" escape is decoded in the code page of its digit.
std::u16string DecodeTextEscapes(std::u16string_view text, bool parsePercentSymbols);

// The text with "%%d" as "°", "%%p" as "±" and "%%c" as the escape "\U+2205", in any case.
std::string ReplaceSpecialChars(std::string_view text);
// The process-wide list of name=value substitutions applied to every text set on a text
// entity, then the replacements above.
void ConvertSpecialChars(std::string& text);
void SetTextSubstitutions(std::vector<std::pair<std::string, std::string>> list);
bool HasTextSubstitutions();
// Percent codes of characters that a single-byte text in ANSI mode cannot carry as codes: each
// becomes the character itself (the DEL code 127 a question mark).
void ReplaceAnsiPercentCodes(std::string& text);

}  // namespace ravlin
