/*
 * Builds the drive bar and links its volume buttons to the folder on show. ShowFolder records the
 * folder under its mount point and presses the matching button silently; a user's click comes
 * through Click, which looks up that record and emits FolderChosen. Both share FLastFolders, whose
 * keys must be spelled like the panel's volume roots.
 */
#include "filemanager/window/DriveBar.h"

#include <QToolBar>
#include <QToolButton>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DrivePanel.h"

namespace qeldesk {

TDriveBar::TDriveBar(QWidget* window) : QObject(window) {
    FBar = new QToolBar("dfsdrivebar", window);
    FBar->setObjectName("dfsdrivebar");
    FPanel = new TMPDrivePanel(FBar);
    FPanel->setObjectName("MPDrivePanel1");
    FPanel->SetDriveTypes(FPanel->DriveTypes() - TMPDriveTypes{drtUnavailable});
    FPanel->SetAllowAllUp(true);
    FPanel->SetGroupIndex(1);
    FPanel->OnClickButton = [this](TMPDrivePanel&, QToolButton*, const std::string& root) {
        Click(root);
    };
    FButton = new QToolButton(FBar);
    FButton->setObjectName("btnDriveBar");
    FButton->setToolTip("Drive Bar");
    FButton->setAutoRaise(true);
    connect(FButton, &QToolButton::clicked, this, [this] { SetExpanded(!FExpanded); });
    FBar->addWidget(FButton);
    FPanelItem = FBar->addWidget(FPanel);
    SetExpanded(FExpanded);
}

void TDriveBar::SetExpanded(bool expanded) {
    FExpanded = expanded;
    // A widget on a tool bar shows and hides through its item.
    FPanelItem->setVisible(expanded);
    FButton->setArrowType(expanded ? Qt::LeftArrow : Qt::RightArrow);
}

void TDriveBar::ShowFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::string drive = PathMountPoint(folder);
    if (drive.empty()) return;
    // Recorded before the check for buttons, so the folder is remembered even while the panel is
    // empty.
    FLastFolders[drive] = folder;
    if (!FPanel->HasButtons()) return;
    // Pressing the button must not navigate; the event comes back whatever happens.
    auto handler = std::move(FPanel->OnClickButton);
    try {
        FPanel->SetDrive(drive);
    } catch (const std::exception&) {
    }
    FPanel->OnClickButton = std::move(handler);
}

// With "/mnt/cad" last showing "/mnt/cad/plans/", a click chooses that folder; once it is deleted,
// or if none was recorded, the click chooses "/mnt/cad".
void TDriveBar::Click(const std::string& drive) {
    auto last = FLastFolders.find(drive);
    std::string folder =
        last != FLastFolders.end() && DirectoryExists(last->second) ? last->second : drive;
    emit FolderChosen(folder);
}

}  // namespace qeldesk

#include "moc_DriveBar.cpp"
