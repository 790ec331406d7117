/*
 * Keeps a tab bar and a list of folder targets in step: tab i of FBar opens entry i of FPaths, so
 * a tab is added to or taken from both together. A click goes to Choose, which works out the
 * folder and asks for it by signal, while ShowFolder marks the tab that belongs to a folder.
 * FCurrent is the tab that renaming and deleting act on; with none it is -1, and a property on the
 * bar tells the strip to draw no tab as chosen. Where tabs change in code the bar's signals are
 * blocked, since Qt moves the current tab by itself.
 */
#include "filemanager/window/FolderTabs.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QUrl>
#include <charconv>
#include <filesystem>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// A Qt tab bar always has a current tab; while the folder shown has no tab, none is drawn as
// current.
class TTabStrip : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // The base class fills in the option first, or it would set the selected state again. The
    // neighbours' selectedPosition is reset too, as styles draw a tab beside the chosen one
    // differently.
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override {
        QTabBar::initStyleOption(option, tabIndex);
        if (property(TFolderTabs::NoCurrentTabProperty).toBool()) {
            option->state &= ~QStyle::State_Selected;
            option->selectedPosition = QStyleOptionTab::NotAdjacent;
        }
    }
};

// The folder of a tab's special-folder number; empty for numbers without one here.
std::string SpecialFolderPath(int32_t number) {
    struct Special {
        int32_t Number;
        QStandardPaths::StandardLocation Location;
    };
    // Several numbers may share a folder, as 5 and 46 do. The default 50 is not listed, so a tab
    // with an empty path and 50 opens nothing.
    static constexpr Special kSpecial[] = {
        {0, QStandardPaths::DesktopLocation},  {5, QStandardPaths::DocumentsLocation},
        {13, QStandardPaths::MusicLocation},   {14, QStandardPaths::MoviesLocation},
        {16, QStandardPaths::DesktopLocation}, {39, QStandardPaths::PicturesLocation},
        {40, QStandardPaths::HomeLocation},    {46, QStandardPaths::DocumentsLocation},
        {35, QStandardPaths::AppDataLocation}, {28, QStandardPaths::GenericDataLocation},
        {32, QStandardPaths::TempLocation},    {33, QStandardPaths::CacheLocation},
    };
    for (const Special& s : kSpecial) {
        if (s.Number != number) continue;
        QString path = QStandardPaths::writableLocation(s.Location);
        return QFile::encodeName(path).toStdString();
    }
    return {};
}

// The last folder name of a path, one trailing "/" ignored; the root is "/".
std::string LastFolderName(const std::string& path) {
    // "/home/ann/Music/" gives "Music"; with the slash left on, filename() would be empty.
    std::string folder = RemoveTrailingBackslash(path);
    if (folder.empty() || folder == "/") return "/";
    return fs::path(folder).filename().native();
}

}  // namespace

TFolderTabs::TFolderTabs(QWidget* parent) : QObject(parent) {
    FBar = new TTabStrip(parent);
    FBar->setObjectName("TabSet1");
    FBar->setShape(QTabBar::RoundedSouth);
    FBar->addTab(" ");  // measures the strip's height before the tabs are read
    FBar->setMinimumHeight(FBar->sizeHint().height());
    FBar->removeTab(0);
    // tabBarClicked also comes for the tab that is already the bar's current one, which
    // currentChanged would not report. A click beside the tabs gives -1.
    connect(FBar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) Choose(index);
    });
    FBar->setAcceptDrops(true);
    FBar->installEventFilter(this);
}

void TFolderTabs::Read(const platform::TIniFile& ini) {
    QSignalBlocker block(FBar);
    while (FBar->count() > 0) FBar->removeTab(0);
    FPaths.clear();
    int32_t count = ini.ReadInteger("tabs", "count", 0);
    // The stored count is capped by the size of the section, so a huge number cannot make a long
    // loop; a negative one reads no tabs.
    count = std::min<int32_t>(count, static_cast<int32_t>(ini.ReadSection("tabs").size()));
    for (int32_t i = 1; i <= count; ++i) {
        std::string value = ini.ReadString("tabs", std::to_string(i), "");
        // A value is caption;path;number. "Docs;;5" splits at 4, the rest ";5" splits at 0, and
        // the target gets an empty path and special folder 5.
        size_t first = value.find(';');
        // A value without ";" names the folder it opens.
        if (first == std::string::npos) {
            Add(value, {value, 50});
            continue;
        }
        std::string rest = value.substr(first + 1);
        size_t second = rest.find(';');
        thotpath target{rest.substr(0, second), 50};
        if (second != std::string::npos) {
            int32_t kind = 0;
            std::string kindText = rest.substr(second + 1);
            auto [end, ec] =
                std::from_chars(kindText.data(), kindText.data() + kindText.size(), kind);
            // The number counts when the whole text was read as one; "5x" or an empty text leaves
            // 50.
            if (ec == std::errc() && end == kindText.data() + kindText.size())
                target.SpecialFolder = kind;
        }
        Add(value.substr(0, first), target);
    }
    if (FBar->count() == 0) Add(HomeFolder(), {"", 5});
}

void TFolderTabs::Write(platform::TIniFile& ini) const {
    // Erasing first removes the higher numbered entries left from a time with more tabs.
    ini.EraseSection("tabs");
    ini.WriteInteger("tabs", "count", FBar->count());
    for (int i = 0; i < FBar->count(); ++i) {
        const thotpath& target = FPaths[static_cast<size_t>(i)];
        ini.WriteString("tabs", std::to_string(i + 1),
                        FBar->tabText(i).toStdString() + ";" + target.Path + ";" +
                            std::to_string(target.SpecialFolder));
    }
}

// Does not block signals itself: the first tab put on an empty bar becomes current and is
// signalled, so callers block them.
void TFolderTabs::Add(const std::string& caption, const thotpath& target) {
    FBar->addTab(QString::fromStdString(caption));
    FPaths.push_back(target);
}

// Stored paths may lack the final "/", so it is added before comparing. Special-folder tabs never
// match, and of duplicates the first wins.
int32_t TFolderTabs::Find(const std::string& folder) const {
    if (folder.empty()) return -1;
    for (size_t i = 0; i < FPaths.size(); ++i)
        if (!FPaths[i].Path.empty() && AddTrailingBackslash(FPaths[i].Path) == folder)
            return static_cast<int32_t>(i);
    return -1;
}

// The bar cannot drop its current tab while it has tabs, so a negative index leaves it and sets
// the property instead. Changing the property does not repaint, hence update().
void TFolderTabs::MarkCurrent(int32_t index) {
    FCurrent = index;
    if (index >= 0) FBar->setCurrentIndex(index);
    FBar->setProperty(NoCurrentTabProperty, index < 0);
    FBar->update();
}

void TFolderTabs::ShowFolder(const std::string& folder) {
    // Choosing a tab here must not navigate.
    QSignalBlocker quiet(FBar);
    MarkCurrent(Find(folder));
}

void TFolderTabs::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(FPaths.size())) return;
    const thotpath& target = FPaths[size_t(index)];
    // Set before the folder is checked, so a tab whose folder is gone can still be renamed or
    // deleted.
    FCurrent = index;
    std::string folder =
        target.Path.empty() ? SpecialFolderPath(target.SpecialFolder) : target.Path;
    if (!folder.empty() && DirectoryExists(folder)) emit FolderChosen(folder);
}

void TFolderTabs::Lock(const std::string& folder) {
    if (folder.empty() || Find(folder) >= 0) return;
    QSignalBlocker quiet(FBar);
    Add(LastFolderName(folder), {folder, 50});
    MarkCurrent(FBar->count() - 1);
}

// Changes the caption alone; the target in FPaths stays.
void TFolderTabs::RenameCurrent() {
    if (FCurrent < 0 || FCurrent >= FBar->count()) return;
    std::string caption = FBar->tabText(FCurrent).toStdString();
    if (platform::InputQuery("Rename Tab", "New sub directory", caption, FBar->window()))
        FBar->setTabText(FCurrent, QString::fromStdString(caption));
}

// Removing a tab makes the bar pick a neighbour; MarkCurrent(-1) hides that, and a second call
// does nothing until a tab is marked or clicked.
void TFolderTabs::DeleteCurrent() {
    if (FCurrent < 0 || FCurrent >= FBar->count()) return;
    QSignalBlocker quiet(FBar);
    FPaths.erase(FPaths.begin() + FCurrent);
    FBar->removeTab(FCurrent);
    MarkCurrent(-1);
}

void TFolderTabs::AddDropped(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    std::string folder = paths.front();
    // A dropped "/home/ann/Music/a.mp3" is no folder, so "/home/ann/Music" is used.
    if (!DirectoryExists(folder)) folder = fs::path(RemoveTrailingBackslash(folder)).parent_path();
    if (!DirectoryExists(folder)) return;
    folder = folder == "/" ? folder : RemoveTrailingBackslash(folder);
    for (const thotpath& tab : FPaths)
        if (!tab.Path.empty() && AddTrailingBackslash(tab.Path) == AddTrailingBackslash(folder))
            return;
    QSignalBlocker quiet(FBar);
    int current = FBar->currentIndex();
    Add(LastFolderName(folder), {folder, 50});
    FBar->setCurrentIndex(current);
}

bool TFolderTabs::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FBar) return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasUrls()) return false;
        // Copy is forced so that the program the files come from does not treat the drop as a move
        // and delete them.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    if (event->type() != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::string> paths;
    for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    AddDropped(paths);
    return true;
}

}  // namespace qeldesk

#include "moc_FolderTabs.cpp"
