#pragma once
// The folder tabs under the file panel. Each tab opens a folder, or a special folder when its
// path is empty; the tab of the folder shown looks chosen, and while the folder shown has none,
// no tab does. The tabs are kept in the settings' [tabs] section.
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QTabBar;
class QWidget;

namespace platform {
class TIniFile;
}

namespace qeldesk {

// A folder tab's target: a path, or a special folder when the path is empty.
struct thotpath {
    std::string Path;
    int32_t SpecialFolder = 50;
};

class TFolderTabs : public QObject {
    Q_OBJECT
public:
    // Set on the tab bar while no tab stands for the folder shown.
    static constexpr const char* NoCurrentTabProperty = "noCurrentTab";

    // Makes the tab bar as a child of parent; its menu is the window's.
    explicit TFolderTabs(QWidget* parent);

    QTabBar* Bar() const { return FBar; }
    const std::vector<thotpath>& Paths() const { return FPaths; }
    // The tab of the folder shown, -1 for none.
    int32_t Current() const { return FCurrent; }

    void Read(const platform::TIniFile& ini);
    void Write(platform::TIniFile& ini) const;

    void Add(const std::string& caption, const thotpath& target);
    // The tab whose path is the folder (ending in "/"); -1 for none.
    int32_t Find(const std::string& folder) const;
    // Marks the tab of the folder shown; never navigates.
    void ShowFolder(const std::string& folder);
    // A tab clicked: its folder is asked for through FolderChosen when it exists.
    void Choose(int index);
    // "Lock Current folder": a tab for the folder unless it has one; it becomes the current one.
    void Lock(const std::string& folder);
    void RenameCurrent();
    void DeleteCurrent();
    // Paths dropped on the tabs: the first one's folder (a file's own folder) gets a tab unless
    // it has one; the tab chosen and the folder shown stay.
    void AddDropped(const std::vector<std::string>& paths);

signals:
    void FolderChosen(const std::string& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MarkCurrent(int32_t index);

    QTabBar* FBar = nullptr;
    std::vector<thotpath> FPaths;
    int32_t FCurrent = -1;
};

}  // namespace qeldesk
