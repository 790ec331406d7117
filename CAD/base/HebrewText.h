#pragma once
// Hebrew texts of SHX fonts. Such a font follows one of several conventions for its character
// codes: DOS Hebrew (code page 862 letters, in logical or reversed order), Hebrew typed on an
// English keyboard, Windows Hebrew (code page 1255), or Unicode for TrueType fonts. The font
// types are kept per SHX font name in an INI file (HebFonts.txt), and a text of a given type
// is turned into the string a right-to-left display shows.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace ravlin {

enum fntType : uint8_t { DosHebrew, DosEnglish, DosEnglishR, WindowsHeb, TrueType };

// Upper-cased SHX font name (without extension) to its type.
using TkwFontTypeDictionary = std::map<std::string, fntType>;

// The font-type file last loaded, and the dictionary last loaded into (the caller's; only
// remembered here). The quick-view window sets both.
const std::string& HebFontsPath();
void SetHebFontsPath(std::string APath);
TkwFontTypeDictionary* FontTypeDictionary();
void SetFontTypeDictionary(TkwFontTypeDictionary* ADictionary);

// Empties the dictionary and fills it from the section "Fonts" of the file: each key, upper
// cased, takes the type named by its value ("DOSHEBREW", "DOSENGLISH", "DOSENGLISHR",
// "WINDOWS" in any case; anything else is TrueType); of two lines for one font the first wins.
// A missing file reads as an empty section. Remembers the file and the dictionary.
void LoadHebFonts(const std::string& AFileName, TkwFontTypeDictionary& ADictionary);
// Sets the type of a font in the remembered dictionary (the key as given).
void SetHebFontType(const std::string& AKey, fntType AValue);
// Rewrites the section "Fonts" of the file with every entry of the dictionary.
void SaveHebFonts(const std::string& AFileName, const TkwFontTypeDictionary& ADictionary);

// The display form of a text in the Hebrew ANSI code page (1255), bytes in and out.
std::string ConvertHebAnsi(std::string AText, fntType AType, bool AReverse);
// The same for a UTF-8 text: converted to the Hebrew ANSI code page and back.
std::string ConvertHebText(const std::string& AText, fntType AType, bool AReverse);

// Where texts copied for other programs go: the host supplies a writer that takes the text in
// the Hebrew ANSI code page. Without one, copying does nothing.
using TkwClipboardWriter = std::function<void(const std::string& AAnsiBytes)>;
void SetClipboardWriter(TkwClipboardWriter AWriter);
void CopyTextToClipboard(const std::string& AText);

}  // namespace ravlin
