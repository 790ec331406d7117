#pragma once
// The archive tab of the main window: one row per entry of the archive shown (name, folder,
// date, unpacked size, file type, and the CRC that no column shows), sorted by a click on a
// column; entries run, extracted, deleted, dragged out and previewed, files dropped in, and
// "Pack" with its dialog.
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/window/ArchivePort.h"

class QDrag;
class QProgressDialog;
class QTreeWidgetItem;

namespace qeldesk {

class TdtZip;
class TfrmPack;

class TArchivePanel : public QObject, public TArchivePort {
    Q_OBJECT
public:
    // The list's columns; the CRC column stays hidden.
    enum TColumn : int { colName, colFolder, colDate, colSize, colType, colCrc, colCount };

    explicit TArchivePanel(Tfrv& window);
    ~TArchivePanel() override;

    bool TryOpenArchive() override;
    void CopyEntries(bool move) override;
    void DeleteEntries() override;
    std::string FocusedEntry() const override;
    std::string ExtractToWork(const std::string& storedName) override;

    // Reads the archive into the list; false (with the warning shown) when it cannot be read.
    bool OpenArchive(const std::string& path);
    const std::string& ArchivePath() const;
    TdtZip& Module() const { return *FModule; }
    TfrmPack& PackDialog() const { return *FPack; }
    // The stored names (folder + name) of the selected rows, in list order.
    std::vector<std::string> SelectedEntries() const;
    // "Pack" and "Unpack".
    void btnzipClick();
    void Unpack1Click();
    void RunEntry();
    // Sorts by a column; the same column again reverses the order.
    void ColumnClick(int column);
    // Dragging the selected entries out: extracted into the work folder first, and whatever
    // is left of them there removed afterwards, whatever the target did.
    void StartDragOut();
    // Adds dropped files to the archive and reads it again.
    void DropFiles(const std::vector<std::string>& paths);
    // The preview image shows a DWG or picture entry.
    void PreviewEntry(QTreeWidgetItem* item);
    // Runs a drag; a test answers in place of the drop target.
    std::function<Qt::DropAction(QDrag& drag)> DragRunner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListViewKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void AfterChange();
    Tfrv& FWindow;
    std::unique_ptr<TdtZip> FModule;
    std::unique_ptr<TfrmPack> FPack;
    std::unique_ptr<QProgressDialog> FProgress;
    int FSortColumn = -1;
    bool FSortDown = false;
    QPoint FPressPoint;
    bool FPressed = false;
    bool FDragging = false;
    bool FPreviewing = false;
};

// The archive a pack proposes in `folder` (ending in "/"), before the packer's extension: named
// after the folder, inside it; the file-system root has no name of its own, so "root" there.
std::string ProposedArchivePath(const std::string& folder);

// Plugs the archive panel into every main window made from now on.
void RegisterArchivePanel();

}  // namespace qeldesk
