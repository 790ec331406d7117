// The window's layout and keys: panels, sorting markers, the bottom bar, and the listing kept
// current on repaint.
#include "WindowFixture.h"
#include "filemanager/window/DirectoryWatch.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

class LayoutTest : public qeltest::WindowTest {};

TEST_F(LayoutTest, AChangeOnDiskShowsAtTheNextRepaint) {
    File("a.dwg");
    Make();
    Show();
    List();
    ASSERT_TRUE(Frv->DWatch->Active());
    EXPECT_EQ(Frv->DWatch->Directory(), Folder());
    File("b.dwg");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row("b.dwg") != nullptr; }, 5000));
    // Without a report from the watcher, a repaint a second after the last refresh still
    // finds the change.
    Frv->DWatch->SetActive(false);
    File("c.dwg");
    QTest::qWait(1100);
    Frv->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row("c.dwg") != nullptr; }, 5000));
    // Listing another folder moves the watch there.
    fs::create_directories(Dir / "sub");
    Frv->GoToPath((Dir / "sub").native());
    EXPECT_TRUE(Frv->DWatch->Active());
    EXPECT_EQ(Frv->DWatch->Directory(), Folder() + "sub/");
}

}  // namespace
