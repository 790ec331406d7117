#pragma once
// The two small dialogs of the quick view that show the text behind a picked entity in readable
// form: "Selected Text" for one text, "Block with  Attributes" for the attributes of a block
// reference. The user picks the convention (font type) of the text's SHX font, sees the text
// converted, copies it, and a changed type is kept for the font in HebFonts.txt.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/HebrewText.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace ravlin {

class TkwDXFEntity;
class TkwDXFText;

// The names the dialogs show for the font types, in the order of fntType.
const char* FontTypeName(fntType AType);

// What the dialogs need of a text's font: the font file's name without extension, upper case;
// whether it is an SHX font; whether its style writes backwards.
struct TkwTextFont {
    std::string Name;
    bool IsSHX = true;
    bool Backward = false;
};
TkwTextFont TextFontOf(const TkwDXFText& AText);

// The type a text opens with: its SHX font's entry in the font-type dictionary, Dos Hebrew for
// a font the dictionary lacks, True Type for a TrueType font.
fntType OpeningFontType(const TkwTextFont& AFont);

class TfrmText : public QDialog {
    Q_OBJECT
public:
    explicit TfrmText(QWidget* AParent = nullptr);

    void SetText(const std::string& ATxt, const std::string& AFname, fntType ATf, bool ABack);
    fntType FontType() const { return cFntType; }
    QString TypeText() const;
    QString ShownText() const;

    // The spin button: down takes the next type (the first after the last), up the previous.
    void SpinDown();
    void SpinUp();
    void CopyText();
    // Keeps a changed type for the font, then closes with OK.
    void Confirm();

private:
    void ShowConverted();

    std::string cFntName;
    fntType cFntType = DosHebrew;
    bool cBack = false;
    fntType cFntold = DosHebrew;
    std::string btxt;
    QLineEdit* edt1;
    QLineEdit* edt2;
};

class TfrmGrid : public QDialog {
    Q_OBJECT
public:
    struct tat {
        std::string tag, text, font;
        bool bak = false;
        fntType ft = DosHebrew, oldft = DosHebrew;
    };

    explicit TfrmGrid(QWidget* AParent = nullptr);
    // Keeps changed types for their fonts.
    ~TfrmGrid() override;

    // Fills the grid with the attributes of a block reference; false when it has none (the
    // dialog is then not to be shown).
    bool SetBlock(const TkwDXFEntity* AEnt);
    const std::vector<tat>& Attributes() const { return datr; }
    QTableWidget* Grid() const { return grid; }
    QString TypeText() const;
    // The value shown in a row.
    QString ValueText(int32_t ARow) const;

    // The spin button acts on the current row's attribute and on every attribute of its font.
    void SpinDown();
    void SpinUp();
    void CopyText();
    // The language button: the grid right-to-left or left-to-right.
    void SwitchLanguage();
    QPushButton* LanguageButton() const { return btnH; }

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int AResult) override;

private:
    // The value column from the stored texts, converted by each attribute's type.
    void UpdateValues();
    void ClearGrid();
    void Spin(int32_t AStep);
    void RowChosen();

    std::vector<tat> datr;
    QTableWidget* grid;
    QLineEdit* edt1;
    QPushButton* btnH;
};

}  // namespace ravlin
