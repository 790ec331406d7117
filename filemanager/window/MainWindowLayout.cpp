// The window's layout and its keys: two panels, the tree and the bottom bar shown or hidden,
// the bottom buttons' widths, stay on top, Refresh, and the listing kept current on repaint.
#include <QDebug>
#include <QTimer>

#include "filemanager/window/DirectoryWatch.h"
#include "filemanager/window/MainWindow.h"

namespace qeldesk {

void Tfrv::WatchListedFolder(const std::string& folder) {
    try {
        DWatch->SetDirectory(folder);
        DWatch->SetActive(true);
    } catch (const std::exception&) {
        // A folder that cannot be watched is still refreshed once a second on repaint.
    }
    FFolderChanged = false;
    FLastPaintRefresh = std::chrono::steady_clock::now();
}

void Tfrv::DWatchChange() {
    FFolderChanged = true;
    Timer1->start();
    update();  // the repaint picks the change up
}

void Tfrv::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    FormPaint();
}

void Tfrv::FormPaint() {
    if (FCurrentDir.empty() || FPaintRefreshQueued || FClosing) return;
    auto now = std::chrono::steady_clock::now();
    if (!FFolderChanged && now - FLastPaintRefresh < std::chrono::seconds(1)) return;
    // The listing changes its widgets: that waits until the paint is over.
    FPaintRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        FPaintRefreshQueued = false;
        if (FCurrentDir.empty() || FClosing) return;
        FFolderChanged = false;
        FLastPaintRefresh = std::chrono::steady_clock::now();
        try {
            if (!RefreshFolderChanges(FCurrentDir)) LoadFolder(FCurrentDir);
        } catch (const std::exception&) {
            qDebug() << "problem";
        }
    });
}

void Tfrv::RestoreFromTrayIfHidden() {
    if (!FInTray) return;
    FInTray = false;
    show();
    raise();
    activateWindow();
}

}  // namespace qeldesk
