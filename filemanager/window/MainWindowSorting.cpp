// The sort commands: the four sort kinds of the menu and the tool button, the column headers,
// and the arrow that shows which column the list is sorted by and which way.
#include <QAction>
#include <QHeaderView>
#include <QListView>
#include <QTreeWidget>

#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ThumbGrid.h"

namespace qeldesk {

int Tfrv::SortColumnOf(int32_t sortKind) {
    // Name, size and time have their columns; the type has none.
    if (sortKind >= 1 && sortKind <= 3) return sortKind - 1;
    return sortKind < 0 ? -sortKind : -1;
}

void Tfrv::SortbyName1Click(int32_t sortKind) {
    for (int k = 1; k <= 4; ++k) Action(SortKindActions[k - 1])->setChecked(sortKind == k);
    FSortKind = sortKind;
    MarkSortColumn(SortColumnOf(sortKind));
    SaveSelectionFlags();
    SortListItems(FSortKind);
    BuildThumbCells();
    ApplySelectionFlags();
    dgn->viewport()->update();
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
        ShowSortIndicator();  // the header turned its arrow by itself
}

void Tfrv::MarkSortColumn(int column) {
    if (column >= 0 && column == FMarkedColumn) FSortDescending = !FSortDescending;
    FMarkedColumn = column;
    ShowSortIndicator();
}

void Tfrv::ShowSortIndicator() {
    QHeaderView* header = ListView1->header();
    if (FMarkedColumn < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    // Sizes and times sort largest and newest first: the arrow shows the order as it is seen.
    bool largestFirst = FSortKind == 2 || FSortKind == 3;
    bool descending = FSortDescending != largestFirst;
    header->setSortIndicator(FMarkedColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
}

}  // namespace qeldesk
