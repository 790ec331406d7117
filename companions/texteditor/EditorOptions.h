#pragma once
// The editor options every document shares, kept in the settings file's "Options" and "Gutter"
// sections, and the small dialog that edits them.
#include <cstdint>
#include <string>

class QWidget;
class QsciScintilla;

namespace platform {
class TIniFile;
}

namespace qeltedit {

struct TEditorOptions {
    std::string FontName = "Courier New";
    int32_t FontHeight = 15;  // pixels
    int32_t TabWidth = 8;
    int32_t RightEdge = 80;  // column of the right edge line, 0 for none
    bool AutoIndent = true;
    bool TabsToSpaces = true;
    bool GutterVisible = true;
    bool LineNumbers = true;

    void Load(const platform::TIniFile& ini);
    void Save(platform::TIniFile& ini) const;
    void ApplyTo(QsciScintilla& text) const;
};

// The options dialog; true with the changed options after OK.
bool EditOptions(QWidget* parent, TEditorOptions& options);

}  // namespace qeltedit
