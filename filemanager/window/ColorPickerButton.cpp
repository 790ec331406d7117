/*
 * Turns one settings colour into a button face, a drop-down menu and a change signal. Choices from
 * the menu or the colour dialog end in ChooseColor, which stores the colour, redraws the face and
 * emits ColorChanged; SetColor does the same without the signal. The custom colour list belongs to
 * the caller and is changed in place, so the menu is rebuilt each time it is about to show and
 * picks up colours added through another button.
 */
#include "filemanager/window/ColorPickerButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>
#include <algorithm>

#include "filemanager/window/MainWindow.h"
#include "platform/core/IniFile.h"

namespace qeldesk {

namespace {

// The sixteen standard colours, $00BBGGRR.
constexpr int32_t StandardColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

QIcon Swatch(int32_t color) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Tfrv::ColorOf(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // With a one-pixel pen a 13 by 13 rectangle touches pixels 0 to 13, so it frames the whole
    // 14-pixel picture and a pale colour still shows against the menu.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// Packs red into the lowest byte, as the settings' numbers have it: red 255, green 128, blue 0
// gives 0x0080FF. Alpha is dropped.
int32_t FromQColor(const QColor& q) {
    return q.red() | (q.green() << 8) | (q.blue() << 16);
}

}  // namespace

TColorPickerButton::TColorPickerButton(const QString& caption, int32_t automatic,
                                       std::vector<int32_t>* customColors, QWidget* parent)
    : QToolButton(parent),
      FCaption(caption),
      FAutomatic(automatic),
      FColor(automatic),
      FCustomColors(customColors),
      FMenu(new QMenu(this)) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setText(caption);
    setMenu(FMenu);
    connect(FMenu, &QMenu::aboutToShow, this, &TColorPickerButton::RebuildMenu);
    // Filled once here as well, so DropDown() has its entries before the menu is first shown.
    RebuildMenu();
    ShowColor();
}

void TColorPickerButton::SetColor(int32_t color) {
    FColor = color;
    ShowColor();
}

void TColorPickerButton::ChooseColor(int32_t color) {
    SetColor(color);
    emit ColorChanged(color);
}

void TColorPickerButton::ShowColor() {
    setIcon(Swatch(FColor));
}

// The newest colour comes first: one already in the list moves to the front instead of appearing
// twice, and past MaxCustomColors the last one falls off. Without a list nothing changes and no
// signal goes out.
void TColorPickerButton::AddCustomColor(int32_t color) {
    if (!FCustomColors) return;
    auto& list = *FCustomColors;
    list.erase(std::remove(list.begin(), list.end(), color), list.end());
    list.insert(list.begin(), color);
    if (list.size() > MaxCustomColors) list.resize(MaxCustomColors);
    emit CustomColorsChanged();
}

void TColorPickerButton::OtherColorsClick() {
    auto* dialog = new QColorDialog(Tfrv::ColorOf(FColor), this);
    // open() returns at once, so the dialog lives on the heap and deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (FCustomColors)
        for (size_t i = 0; i < FCustomColors->size(); ++i)
            QColorDialog::setCustomColor(int(i), Tfrv::ColorOf((*FCustomColors)[i]));
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& chosen) {
        int32_t color = FromQColor(chosen);
        AddCustomColor(color);
        ChooseColor(color);
    });
    dialog->open();
}

void TColorPickerButton::RebuildMenu() {
    FMenu->clear();
    QAction* automatic = FMenu->addAction(Swatch(FAutomatic), "Default");
    automatic->setObjectName("Default");
    connect(automatic, &QAction::triggered, this, &TColorPickerButton::ChooseDefault);
    FMenu->addSeparator();
    auto addGrid = [this](const char* name, const std::vector<int32_t>& colors) {
        auto* grid = new QWidget(FMenu);
        grid->setObjectName(name);
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(2);
        for (size_t i = 0; i < colors.size(); ++i) {
            auto* cell = new QToolButton(grid);
            cell->setObjectName(QString::fromStdString(platform::ColorToText(colors[i])));
            cell->setIcon(Swatch(colors[i]));
            cell->setAutoRaise(true);
            int32_t color = colors[i];
            connect(cell, &QToolButton::clicked, this, [this, color] {
                // A click on a widget inside a QWidgetAction does not close the menu by itself.
                FMenu->close();
                ChooseColor(color);
            });
            // Eight cells to a row: index 10 lands in row 1, column 2.
            layout->addWidget(cell, int(i / 8), int(i % 8));
        }
        auto* action = new QWidgetAction(FMenu);
        action->setDefaultWidget(grid);
        FMenu->addAction(action);
    };
    addGrid("Palette", std::vector<int32_t>(std::begin(StandardColors), std::end(StandardColors)));
    if (FCustomColors && !FCustomColors->empty()) {
        FMenu->addSeparator();
        addGrid("CustomColors", *FCustomColors);
    }
    FMenu->addSeparator();
    QAction* other = FMenu->addAction("&Other colors...");
    other->setObjectName("OtherColors");
    connect(other, &QAction::triggered, this, &TColorPickerButton::OtherColorsClick);
}

}  // namespace qeldesk

#include "moc_ColorPickerButton.cpp"
