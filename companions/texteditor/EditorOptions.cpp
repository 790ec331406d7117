/*
 * Carries the shared editor options between the settings file, a running Scintilla control and an
 * edit dialog. Load and Save use the same sections and keys, so a name changed in one must change
 * in the other. ApplyTo pushes the values into one control, and EditOptions lets the user change
 * them. The dialog neither saves nor applies anything: after a true result the caller has to call
 * Save and ApplyTo for the change to last and to show.
 */
#include "companions/texteditor/EditorOptions.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

// Fallbacks come from a fresh TEditorOptions, not from the current fields, so a missing key resets
// its option to the default even when other values were loaded before.
void TEditorOptions::Load(const platform::TIniFile& ini) {
    TEditorOptions d;
    FontName = ini.ReadString("Options", "FontName", d.FontName);
    FontHeight = ini.ReadInteger("Options", "FontHeight", d.FontHeight);
    // An out-of-range height is replaced, not clamped: 300 in the file gives the default 15, not
    // 200.
    if (FontHeight < 4 || FontHeight > 200) FontHeight = d.FontHeight;
    TabWidth = ini.ReadInteger("Options", "TabWidth", d.TabWidth);
    if (TabWidth < 1 || TabWidth > 64) TabWidth = d.TabWidth;
    RightEdge = ini.ReadInteger("Options", "RightEdge", d.RightEdge);
    AutoIndent = ini.ReadBool("Options", "AutoIndent", d.AutoIndent);
    TabsToSpaces = ini.ReadBool("Options", "TabsToSpaces", d.TabsToSpaces);
    GutterVisible = ini.ReadBool("Gutter", "Visible", d.GutterVisible);
    LineNumbers = ini.ReadBool("Gutter", "ShowLineNumbers", d.LineNumbers);
}

void TEditorOptions::Save(platform::TIniFile& ini) const {
    ini.WriteString("Options", "FontName", FontName);
    ini.WriteInteger("Options", "FontHeight", FontHeight);
    ini.WriteInteger("Options", "TabWidth", TabWidth);
    ini.WriteInteger("Options", "RightEdge", RightEdge);
    ini.WriteBool("Options", "AutoIndent", AutoIndent);
    ini.WriteBool("Options", "TabsToSpaces", TabsToSpaces);
    ini.WriteBool("Gutter", "Visible", GutterVisible);
    ini.WriteBool("Gutter", "ShowLineNumbers", LineNumbers);
}

void TEditorOptions::ApplyTo(QsciScintilla& text) const {
    QFont font(QString::fromStdString(FontName));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // The control sizes its styles in points: the height in pixels at the usual 96 dpi.
    font.setPointSizeF(FontHeight * 72.0 / 96.0);
    text.setFont(font);
    // A lexer's own styles override the control's font, so it needs the font too; a lexer attached
    // later needs ApplyTo again.
    if (QsciLexer* lexer = text.lexer()) lexer->setFont(font);
    text.setTabWidth(TabWidth);
    text.setAutoIndent(AutoIndent);
    text.setIndentationsUseTabs(!TabsToSpaces);
    text.setEdgeMode(RightEdge > 0 ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    text.setEdgeColumn(RightEdge);
    // Margin 1 is the symbol gutter and margin 0 the line numbers; each has its own switch, so
    // numbers can show while the gutter is hidden.
    text.setMarginWidth(1, GutterVisible ? 16 : 0);
    text.setMarginLineNumbers(0, LineNumbers);
    text.setMarginWidth(0, LineNumbers ? QString("000000") : QString());
}

bool EditOptions(QWidget* parent, TEditorOptions& options) {
    QDialog dialog(platform::DialogParent(parent));
    dialog.setWindowTitle("Editor Options");
    auto* form = new QFormLayout(&dialog);
    auto* font = new QFontComboBox(&dialog);
    font->setCurrentFont(QFont(QString::fromStdString(options.FontName)));
    auto spin = [&](int value, int low, int high) {
        auto* box = new QSpinBox(&dialog);
        // The range must come first: a new spin box stops at 99 and would cut a height of 150 to
        // that.
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    auto check = [&](const char* caption, bool on) {
        auto* box = new QCheckBox(caption, &dialog);
        box->setChecked(on);
        return box;
    };
    // These limits match the ones Load accepts, so a height or tab width chosen here survives a
    // Save and Load.
    QSpinBox* height = spin(options.FontHeight, 4, 200);
    QSpinBox* tab = spin(options.TabWidth, 1, 64);
    QSpinBox* edge = spin(options.RightEdge, 0, 1000);
    QCheckBox* indent = check("Auto indent", options.AutoIndent);
    QCheckBox* spaces = check("Tabs to spaces", options.TabsToSpaces);
    QCheckBox* gutter = check("Gutter visible", options.GutterVisible);
    QCheckBox* numbers = check("Line numbers", options.LineNumbers);
    form->addRow("Font:", font);
    form->addRow("Font height:", height);
    form->addRow("Tab width:", tab);
    form->addRow("Right edge:", edge);
    for (QCheckBox* box : {indent, spaces, gutter, numbers}) form->addRow(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel leaves the caller's options as they were; the widgets are read only after OK, while
    // the dialog still lives.
    if (platform::ExecDialog(dialog) != QDialog::Accepted) return false;
    options.FontName = font->currentFont().family().toStdString();
    options.FontHeight = height->value();
    options.TabWidth = tab->value();
    options.RightEdge = edge->value();
    options.AutoIndent = indent->isChecked();
    options.TabsToSpaces = spaces->isChecked();
    options.GutterVisible = gutter->isChecked();
    options.LineNumbers = numbers->isChecked();
    return true;
}

}  // namespace qeltedit
