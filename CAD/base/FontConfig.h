#pragma once
// The installed fonts as the system's font configuration lists and substitutes them. The
// configuration is read once per process; FONTCONFIG_FILE chooses another one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

struct TkwInstalledFace {
    std::string File;   // full path
    int32_t Index = 0;  // face inside a collection
    std::string Family, Style, FullName;
    bool Bold = false, Italic = false;
    bool Scalable = true;
};

// Every face the configuration knows, ordered by file and face index.
std::vector<TkwInstalledFace> ListInstalledFaces();
// The face the configuration substitutes for a family and style; none only when no font at all
// is installed.
std::optional<TkwInstalledFace> MatchFontFace(std::string_view family, bool bold, bool italic);
// The face nearest to a family and style that has a glyph for the character; none when no
// installed face has one.
std::optional<TkwInstalledFace> MatchFontFaceWithChar(std::string_view family, bool bold,
                                                      bool italic, char32_t code);
// The folders the configuration scans for fonts.
std::vector<std::string> GetFontFolders();
// Forgets the configuration read so far, so that the next call reads it again.
void ResetFontConfig();

}  // namespace ravlin
