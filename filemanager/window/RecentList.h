#pragma once
// A short list of recent texts shown as items of a pop-up menu and kept in a section of the
// settings file. The menu may hold fixed items too; the list works by menu index.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace qeldesk {

class tmru {
public:
    using TClick = std::function<void(QAction*)>;

    tmru(QMenu* menu, int32_t insertAt, std::string section, std::string iniName, TClick click);

    QAction* AddMask(const QString& text);
    void AddFixed(const QString& text);
    void AddHistoryItem(const QString& text, int32_t number);
    void Push(QAction* item);
    QAction* Pop();
    void CheckOnly(QAction* item);
    int32_t IndexOfItem(QAction* item) const;
    void LoadMasks();
    void LoadHistory();
    void SaveMasks();
    void Clear();

    QMenu* Menu() const { return FMenu; }
    const std::string& Section() const { return FSection; }

private:
    QAction* MakeItem(const QString& text, const QString& name);
    QAction* ItemAt(int32_t index) const;
    void InsertAt(int32_t index, QAction* item);
    void RemoveAt(int32_t index);
    int32_t Count() const;

    TClick FClick;
    std::string FIniName;
    int32_t FInsertAt;
    std::string FSection;
    QMenu* FMenu;
};

}  // namespace qeldesk
