/*
 * Turns texts of the five font conventions into display order, and keeps the font-type dictionary,
 * its file path and the clipboard writer in one process-wide state. A conversion first brings the
 * letters to code page 1255, then reverses the text while runs that are not Hebrew still read
 * forwards, and last swaps the brackets. All steps work on one byte per character, so UTF-8 texts
 * are converted on the way in and out.
 */
#include "CAD/base/HebrewText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/TextUtils.h"
#include "platform/core/BiDiText.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// The code page the conversions work in: Windows Hebrew, whose letters are 224..250.
constexpr int32_t kHebrewAnsi = 1255;
constexpr char kSection[] = "Fonts";

// Dictionary is borrowed from the caller, who must keep it alive for as long as it is remembered
// here.
struct TkwHebrewState {
    std::string Path;
    TkwFontTypeDictionary* Dictionary = nullptr;
    TkwClipboardWriter Clipboard;
};

TkwHebrewState& State() {
    static TkwHebrewState state;
    return state;
}

// The names a font type is written as, in the order of fntType.
constexpr std::array<std::string_view, 5> kTypeNames = {"DosHebrew", "DosEnglish", "DosEnglishR",
                                                        "Windows", "TrueType"};

// The index found is cast straight to the enum, so kTypeNames must keep the order of fntType. Only
// the first four names are compared, since TrueType is also the answer for anything unknown.
fntType TypeOfName(std::string_view AValue) {
    const std::string upper = UpperCaseAscii(AValue);
    for (size_t i = 0; i < 4; ++i)
        if (upper == UpperCaseAscii(kTypeNames[i])) return fntType(i);
    return TrueType;
}

bool HasByteIn(const std::string& s, uint8_t lo, uint8_t hi) {
    return std::any_of(s.begin(), s.end(), [&](char c) {
        // A plain char may be signed, and letters from 128 up would then compare as negative.
        const auto b = static_cast<uint8_t>(c);
        return b >= lo && b <= hi;
    });
}

// "%%" and three characters that read as a number from 128 to 154 become that byte.
std::string ExpandPercentCodes(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "%%") == 0 && i + 5 <= s.size()) {
            const std::string digits = s.substr(i + 2, 3);
            char* end = nullptr;
            const long v = std::strtol(digits.c_str(), &end, 10);
            // All three characters must belong to the number: "%%128" gives byte 128, while
            // "%%12x" stops early and "%%065" is out of range, so both stay as text. After a
            // refusal only one character is copied, so "%%%128" still yields "%" and byte 128.
            if (end == digits.c_str() + 3 && v >= 128 && v <= 154) {
                r += char(v);
                i += 5;
                continue;
            }
        }
        r += s[i++];
    }
    return r;
}

// Code page 862 letters become the code page 1255 ones.
std::string DosToWindows(std::string s) {
    for (char& c : s) {
        const auto b = static_cast<uint8_t>(c);
        // The 27 letters lie in the same order in both pages, so one offset serves: 128 becomes
        // 224 and 154 becomes 250.
        if (b >= 128 && b <= 154) c = char(b + 96);
    }
    return s;
}

// The Hebrew letter on each key of an English keyboard, as code page 862 bytes.
std::string KeyboardToDos(std::string s) {
    static constexpr std::pair<char, uint8_t> kKeys[] = {
        {'\'', 44}, {',', 154}, {'.', 149}, {'/', 46},  {';', 147}, {'a', 153}, {'b', 144},
        {'c', 129}, {'d', 130}, {'e', 151}, {'f', 139}, {'g', 146}, {'h', 137}, {'i', 143},
        {'j', 135}, {'k', 140}, {'l', 138}, {'m', 150}, {'n', 142}, {'o', 141}, {'p', 148},
        {'q', 47},  {'r', 152}, {'s', 131}, {'t', 128}, {'u', 133}, {'v', 132}, {'w', 39},
        {'x', 145}, {'y', 136}, {'z', 134}};
    for (char& c : s)
        for (const auto& [key, byte] : kKeys)
            if (c == key) {
                c = char(byte);
                // Without this stop a replaced character could match a later key: an apostrophe
                // becomes 44, which is the comma, and would then turn into 154.
                break;
            }
    return s;
}

// Right-to-left characters of code page 1255: the letters and the Yiddish ligatures and marks.
bool IsRightToLeft(char c) {
    const auto b = static_cast<uint8_t>(c);
    return (b >= 224 && b <= 250) || (b >= 212 && b <= 216);
}

// Runs of right-to-left characters keep their order; every other run is reversed.
std::string ReorderByClass(const std::string& s) {
    std::string r;
    // Applied to a text already reversed as a whole, this makes numbers and Latin words readable
    // again. Letters A, B followed by " 12" are reversed to "21 ", B, A and come out as " 12", B,
    // A. Each run holds at least the character at i, so the loop advances.
    for (size_t i = 0; i < s.size();) {
        const bool rtl = IsRightToLeft(s[i]);
        size_t j = i;
        while (j < s.size() && IsRightToLeft(s[j]) == rtl) ++j;
        std::string run = s.substr(i, j - i);
        if (!rtl) std::reverse(run.begin(), run.end());
        r += run;
        i = j;
    }
    return r;
}

// The visual order a right-to-left line shows the text in.
std::string VisualOrder(const std::string& s) {
    return platform::Utf8ToCodePage(platform::VisualOrder(platform::CodePageToUtf8(s, kHebrewAnsi)),
                                    kHebrewAnsi);
}

std::string Reversed(std::string s) {
    std::reverse(s.begin(), s.end());
    return s;
}

// Brackets face the other way on a right-to-left line.
std::string MirrorBrackets(std::string s) {
    for (char& c : s) switch (c) {
            case '(':
                c = ')';
                break;
            case ')':
                c = '(';
                break;
            case '<':
                c = '>';
                break;
            case '>':
                c = '<';
                break;
            default:
                break;
        }
    return s;
}

}  // namespace

const std::string& HebFontsPath() {
    return State().Path;
}

void SetHebFontsPath(std::string APath) {
    State().Path = std::move(APath);
}

TkwFontTypeDictionary* FontTypeDictionary() {
    return State().Dictionary;
}

void SetFontTypeDictionary(TkwFontTypeDictionary* ADictionary) {
    State().Dictionary = ADictionary;
}

void LoadHebFonts(const std::string& AFileName, TkwFontTypeDictionary& ADictionary) {
    ADictionary.clear();
    State().Path = AFileName;
    State().Dictionary = &ADictionary;
    const platform::TIniFile ini(AFileName);
    for (const auto& [key, value] : ini.ReadSectionValues(kSection))
        ADictionary.try_emplace(UpperCaseAscii(key), TypeOfName(value));
}

// The key is not upper-cased here, so it must come in upper case to replace an entry that
// LoadHebFonts made. With no dictionary remembered the call does nothing.
void SetHebFontType(const std::string& AKey, fntType AValue) {
    if (TkwFontTypeDictionary* d = State().Dictionary) (*d)[AKey] = AValue;
}

void SaveHebFonts(const std::string& AFileName, const TkwFontTypeDictionary& ADictionary) {
    platform::TIniFile ini(AFileName);
    // Erasing first drops the lines of fonts that are no longer in the dictionary.
    ini.EraseSection(kSection);
    // The type is capped at TrueType so that a value beyond the enum cannot index past the names.
    for (const auto& [key, type] : ADictionary)
        ini.WriteString(kSection, key, kTypeNames[std::min<size_t>(type, TrueType)]);
}

std::string ConvertHebAnsi(std::string AText, fntType AType, bool AReverse) {
    if (AText.empty()) return AText;
    if (AReverse) AText = Reversed(std::move(AText));
    std::string r;
    switch (AType) {
        case DosHebrew:
            // The codes are expanded before the reversal, which would turn "%%128" into "821%%". A
            // text without DOS letters keeps its order and only has its brackets swapped.
            r = HasByteIn(AText, 128, 154)
                    ? ReorderByClass(Reversed(DosToWindows(ExpandPercentCodes(AText))))
                    : AText;
            break;
        case DosEnglish:
            r = ReorderByClass(Reversed(DosToWindows(KeyboardToDos(AText))));
            break;
        case DosEnglishR:
            // Same as DosEnglish but without the whole reversal, as these texts are stored in
            // reversed order already.
            r = ReorderByClass(DosToWindows(KeyboardToDos(AText)));
            break;
        case WindowsHeb:
            // Here the runs are turned first and the whole after: "ab" and letters A, B become
            // "ba", A, B and then B, A, "ab".
            r = HasByteIn(AText, 224, 250) ? Reversed(ReorderByClass(AText)) : AText;
            break;
        default:
            // TrueType texts are Unicode already: put in order, never mirrored.
            return Reversed(ReorderByClass(VisualOrder(AText)));
    }
    return MirrorBrackets(std::move(r));
}

std::string ConvertHebText(const std::string& AText, fntType AType, bool AReverse) {
    // Reversing UTF-8 bytes directly would tear multi-byte letters apart, hence the detour through
    // a single-byte page.
    const std::string ansi = platform::Utf8ToCodePage(AText, kHebrewAnsi);
    return platform::CodePageToUtf8(ConvertHebAnsi(ansi, AType, AReverse), kHebrewAnsi);
}

void SetClipboardWriter(TkwClipboardWriter AWriter) {
    State().Clipboard = std::move(AWriter);
}

void CopyTextToClipboard(const std::string& AText) {
    // Calling an empty std::function throws, so the writer is tested first.
    if (State().Clipboard) State().Clipboard(platform::Utf8ToCodePage(AText, kHebrewAnsi));
}

}  // namespace ravlin
