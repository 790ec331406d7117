// Sorting the list from its column headers and the sort commands, and the arrow that shows
// the order.
#include <QAction>
#include <QHeaderView>

#include "WindowFixture.h"
#include "filemanager/window/FolderPanel.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class SortingTest : public qeltest::WindowTest {
protected:
    // The sizes are chosen so that name and size give different orders: a, b, c by name, but a, c,
    // b by size with 100, 200 and 300 bytes. The files must be there before List reads the folder.
    void SetUp() override {
        WindowTest::SetUp();
        fs::create_directory(Dir / "sub");
        File("b.dwg", std::string(300, 'x'));
        File("a.dxf", std::string(100, 'x'));
        File("c.dwg", std::string(200, 'x'));
        Make();
        Show();
        List();
    }
    // Section positions are counted in the header's viewport, so the click goes there. The middle
    // of the section keeps clear of the edges, where a press would resize the column.
    void ClickHeader(int column) {
        QHeaderView* header = Frv->ListView1->header();
        QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The column the arrow stands on and the way it points, or -1 without an arrow.
    std::pair<int, Qt::SortOrder> Arrow() const {
        QHeaderView* header = Frv->ListView1->header();
        if (!header->isSortIndicatorShown()) return {-1, Qt::AscendingOrder};
        return {header->sortIndicatorSection(), header->sortIndicatorOrder()};
    }
};

TEST_F(SortingTest, HeaderClicksSortAndShowTheArrow) {
    using Names = std::vector<std::string>;
    // The steps share one window, and each starts from the order the step before it left, so they
    // cannot be moved around or run alone. In all of them ".." and the folder stay on top,
    // whichever way the files are turned.
    struct Step {
        const char* What;
        int Column;                        // a header clicked, or -1
        std::optional<MainAction> Action;  // else a sort command
        Names Order;
        std::pair<int, Qt::SortOrder> Arrow;
    } steps[] = {
        {"name",
         0,
         std::nullopt,
         {"..", "sub", "a.dxf", "b.dwg", "c.dwg"},
         {0, Qt::AscendingOrder}},
        {"name again",
         0,
         std::nullopt,
         {"..", "sub", "c.dwg", "b.dwg", "a.dxf"},
         {0, Qt::DescendingOrder}},
        // The size keeps the turned order: smallest first, the arrow pointing up the sizes.
        {"size",
         1,
         std::nullopt,
         {"..", "sub", "a.dxf", "c.dwg", "b.dwg"},
         {1, Qt::AscendingOrder}},
        {"size again",
         1,
         std::nullopt,
         {"..", "sub", "b.dwg", "c.dwg", "a.dxf"},
         {1, Qt::DescendingOrder}},
        {"type",
         -1,
         MainAction::Sbtype,
         {"..", "sub", "b.dwg", "c.dwg", "a.dxf"},
         {-1, Qt::AscendingOrder}},
    };
    for (const Step& s : steps) {
        if (s.Column >= 0)
            ClickHeader(s.Column);
        else
            Frv->Action(*s.Action)->trigger();
        EXPECT_EQ(Rows(), s.Order) << s.What;
        EXPECT_EQ(Arrow(), s.Arrow) << s.What;
    }
    // Sorting by type was started from a command and not from a column, so the arrow is gone and
    // the checked command alone tells the order.
    EXPECT_TRUE(Frv->Action(MainAction::Sbtype)->isChecked());
    EXPECT_FALSE(Frv->Action(MainAction::Sbname)->isChecked());
}

TEST_F(SortingTest, DescriptionColumnSortsByItsTextAndStaysSortedInTheNextFolder) {
    // The texts are put straight into the rows, and "b.dwg" gets none. They run against the names,
    // "alpha" on "c.dwg" and "zeta" on "a.dxf", so an order by name would not pass.
    Row("a.dxf")->setText(DescriptionColumn, "zeta");
    Row("c.dwg")->setText(DescriptionColumn, "alpha");
    ClickHeader(DescriptionColumn);
    // The sort kind is the column number with its sign turned; here the negative value goes with
    // the texts running from "alpha" to "zeta".
    EXPECT_EQ(Frv->FolderPanel().SortKind(), -DescriptionColumn);
    // Rows without a description come last.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub", "c.dwg", "a.dxf", "b.dwg"}));
    EXPECT_EQ(Arrow().first, DescriptionColumn);
    // Going into "sub" and back lists the folder anew. The kind of sorting and the arrow have to
    // outlast both changes.
    Frv->GoToPath(Dir.native() + "/sub");
    Frv->GoToPath(Dir.native());
    EXPECT_EQ(Frv->FolderPanel().SortKind(), -DescriptionColumn);
    EXPECT_EQ(Arrow().first, DescriptionColumn);
}

}  // namespace
