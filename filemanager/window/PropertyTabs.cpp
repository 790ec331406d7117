/*
 * Builds the Comments and Custom pages beside an existing grid and fills all three from one
 * optional view. Show clears the old values first, so a missing view or an absent part leaves
 * blanks instead of the previous file's values.
 */
#include "filemanager/window/PropertyTabs.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "filemanager/common/ProgramUtils.h"

namespace qeldesk {

namespace {

// A table starts without cell objects, so a missing one is made here; the grid then owns it.
void SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
    if (QTableWidgetItem* cell = grid->item(row, column))
        cell->setText(QString::fromStdString(text));
    else
        grid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
}

}  // namespace

TPropertyTabs::TPropertyTabs(QTabWidget* pages, QTableWidget* properties)
    : FProperties(properties) {
    const int at = pages->indexOf(properties) + 1;
    Memo1 = new QPlainTextEdit(pages);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    pages->insertTab(at, Memo1, "Comments");
    FCustom = new QTableWidget(0, 2, pages);
    FCustom->setObjectName("sgCustom");
    FCustom->horizontalHeader()->hide();
    FCustom->verticalHeader()->hide();
    FCustom->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages->insertTab(at + 1, FCustom, "Custom");
}

void TPropertyTabs::Show(const std::optional<TPropertyView>& view) {
    // Only column 1 is emptied; column 0 and the rows themselves stay.
    for (int row = 0; row < FProperties->rowCount(); ++row)
        if (QTableWidgetItem* cell = FProperties->item(row, 1)) cell->setText(QString());
    Memo1->clear();
    FCustom->setRowCount(0);
    if (!view) return;
    // Stops at the shorter of view and grid: with 5 entries and 3 grid rows, entries 3 and 4 are
    // not shown. An entry without a value leaves its cell blank.
    for (int row = 0; row < int(view->Rows.size()) && row < FProperties->rowCount(); ++row)
        if (view->Rows[size_t(row)]) SetCell(FProperties, row, 1, *view->Rows[size_t(row)]);
    if (view->Comments) Memo1->setPlainText(QString::fromStdString(*view->Comments));
    if (view->Custom) {
        FCustom->setRowCount(int(view->Custom->size()));
        for (int row = 0; row < FCustom->rowCount(); ++row) {
            SetCell(FCustom, row, 0, (*view->Custom)[size_t(row)].first);
            SetCell(FCustom, row, 1, (*view->Custom)[size_t(row)].second);
        }
    }
    AutoSizeGridColumns(FProperties);
    AutoSizeGridColumns(FCustom);
}

}  // namespace qeldesk
