#pragma once
// A colour drop-down button: its face shows the chosen colour; its menu offers the automatic
// colour ("Default"), a palette of the standard colours, the custom colours and
// "&Other colors..." for any colour, which then joins the custom colours. Colours are the
// settings' numbers: $00BBGGRR, or a system colour.
#include <QToolButton>
#include <cstdint>
#include <vector>

class QMenu;

namespace qeldesk {

class TColorPickerButton : public QToolButton {
    Q_OBJECT
public:
    // The custom colours list is shared by the buttons of one dialog and outlives them.
    TColorPickerButton(const QString& caption, int32_t automatic,
                       std::vector<int32_t>* customColors, QWidget* parent = nullptr);

    int32_t Color() const { return FColor; }
    void SetColor(int32_t color);
    int32_t AutomaticColor() const { return FAutomatic; }

    // The menu's choices, also for callers that choose without the menu.
    void ChooseColor(int32_t color);
    void ChooseDefault() { ChooseColor(FAutomatic); }
    // Opens the toolkit's colour dialog without a nested loop; a colour chosen there is taken
    // and added to the custom colours.
    void OtherColorsClick();
    void AddCustomColor(int32_t color);
    QMenu* DropDown() const { return FMenu; }

    static constexpr int MaxCustomColors = 16;

signals:
    void ColorChanged(int32_t color);
    void CustomColorsChanged();

private:
    void RebuildMenu();
    void ShowColor();

    QString FCaption;
    int32_t FAutomatic;
    int32_t FColor;
    std::vector<int32_t>* FCustomColors;
    QMenu* FMenu;
};

}  // namespace qeldesk
