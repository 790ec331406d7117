// The sort commands: the four sort kinds of the menu and the tool button, the column headers,
// and the arrow that shows which column the list is sorted by and which way.
#include <QAction>
#include <QHeaderView>
#include <QListView>
#include <QTreeWidget>

#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"

namespace qeldesk {

void Tfrv::SortbyName1Click(int32_t sortKind) {
    for (int k = 1; k <= 4; ++k) Action(SortKindActions[k - 1])->setChecked(sortKind == k);
    FFolderPanel->SetSortKind(sortKind);
    FFolderPanel->MarkSortColumn(TFolderPanel::SortColumnOf(sortKind));
    SaveSelectionFlags();
    FFolderPanel->Sort(FFolderPanel->SortKind());
    BuildThumbCells();
    ApplySelectionFlags();
    FThumbPanel->Grid()->viewport()->update();
}

void Tfrv::ListView1ColumnClick(int column) {
    QString caption = ListView1->headerItem()->text(column).toUpper();
    if (caption.contains("FILE NAME"))
        SortbyName1Click(1);
    else if (caption.contains("SIZE"))
        SortbyName1Click(2);
    else if (caption.contains("DATE"))
        SortbyName1Click(3);
    else if (column > 0)
        SortbyName1Click(-column);
    else
        FFolderPanel->ShowSortIndicator();  // the header turned its arrow by itself
}

}  // namespace qeldesk
