// The Properties, Comments and Custom tabs: what a property view puts into them, and the
// emptying for a file without properties.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <cstring>

#include "TestSupport.h"
#include "filemanager/window/PropertyTabs.h"

using namespace qeldesk;

namespace {

// A cell that was never filled has no item, so it reads as empty text. Tests can then treat a
// removed item and an emptied one alike.
QString Cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

TEST(PropertyTabs, ShowsAViewAndClearsForTheNextFile) {
    qeltest::App();
    QTabWidget pages;
    auto* sg = new QTableWidget(5, 2, &pages);
    pages.addTab(sg, "Properties");
    pages.addTab(new QWidget, "Descriptions");
    TPropertyTabs tabs(&pages, sg);
    // The constructor itself rearranges the pages: index 1, added above as Descriptions, now reads
    // Comments, and Custom follows it.
    EXPECT_EQ(pages.tabText(1), "Comments");
    EXPECT_EQ(pages.tabText(2), "Custom");

    tavrel::DwgAttrRecord record{};
    std::strcpy(record.Title, "Plan");
    std::strcpy(record.Comments, "Second floor");
    std::strcpy(record.Custom[0], "Client=ACME");
    // A bare "=" is a custom slot with neither name nor value. Nine of the ten slots are like
    // that, so a single row is expected below.
    for (int i = 1; i < 10; ++i) std::strcpy(record.Custom[i], "=");
    tabs.Show(DwgAttributesView(record));
    EXPECT_EQ(Cell(sg, 0, 1), "Plan");
    EXPECT_EQ(tabs.Comments()->toPlainText(), "Second floor");
    ASSERT_EQ(tabs.Custom()->rowCount(), 1);
    EXPECT_EQ(Cell(tabs.Custom(), 0, 0).trimmed(), "Client");
    EXPECT_EQ(Cell(tabs.Custom(), 0, 1), "ACME");

    // Showing no view must also remove the custom rows, or the previous file's properties would
    // remain visible.
    tabs.Show(std::nullopt);
    EXPECT_EQ(Cell(sg, 0, 1), "");
    EXPECT_EQ(tabs.Comments()->toPlainText(), "");
    EXPECT_EQ(tabs.Custom()->rowCount(), 0);
}
