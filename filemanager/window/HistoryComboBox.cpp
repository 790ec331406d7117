/*
 * Fills the drop-down list from a settings section and writes it back; without a settings file or
 * key both do nothing.
 */
#include "filemanager/window/HistoryComboBox.h"

#include "platform/core/IniFile.h"

namespace qeldesk {

THistoryComboBox::THistoryComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void THistoryComboBox::LoadHistory() {
    if (!FHIni || FKey.empty()) return;
    clear();
    for (int32_t i = 0; i < FMaxHistoryLength; ++i) {
        std::string value = FHIni->ReadString(FKey, platform::NumberedKey("H", i), "");
        if (value.empty()) break;
        addItem(QString::fromStdString(value));
    }
}

void THistoryComboBox::SaveHistory() {
    if (!FHIni || FKey.empty()) return;
    FHIni->EraseSection(FKey);
    // Unused slots are written empty, and LoadHistory stops at the first empty one.
    for (int32_t i = 0; i < FMaxHistoryLength; ++i)
        FHIni->WriteString(FKey, platform::NumberedKey("H", i),
                           i < count() ? itemText(i).toStdString() : "");
}

void THistoryComboBox::AddToHistory(const QString& text) {
    if (text.isEmpty()) return;
    insertItem(0, text);
    // Drops repeats and entries past the limit: adding b to a, b, c leaves b, a, c.
    for (int i = 1; i < count();) {
        if (itemText(i) == text || i >= FMaxHistoryLength)
            removeItem(i);
        else
            ++i;
    }
    setCurrentIndex(0);
}

}  // namespace qeldesk
