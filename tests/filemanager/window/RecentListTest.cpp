/*
 * Runs the recent lists that live in a menu and the history kept in a combo box, both stored in
 * sections of an ini file. A tmru is given a menu, a section name, a file path and a click
 * handler, and keeps its entries ahead of whatever else the menu holds. The tests write a settings
 * file or add entries, then read the menu back through Captions and the file through a second
 * TIniFile. The combo box needs its settings file and key set before LoadHistory finds anything.
 */
#include "filemanager/window/RecentList.h"

#include <QAction>
#include <QMenu>

#include "TestSupport.h"
#include "filemanager/window/HistoryComboBox.h"
#include "platform/core/IniFile.h"

using namespace qeldesk;

namespace {

// Separators come back as "-", so one comparison checks the captions, their order and the place of
// the divider.
QStringList Captions(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

class RecentListTest : public qeltest::PrivateHome {
protected:
    // A mask menu as the main window has it: the masks, a separator and the add item.
    void MakeMaskMenu() {
        Menu.addSeparator();
        Menu.addAction("Add New");
    }
    std::string Ini() const { return (Root / "lists.ini").string(); }
    QMenu Menu;
};

TEST_F(RecentListTest, MaskSectionLoadsAfterTheFixedEntryAndSavesBack) {
    // The count is 4 for three masks because the fixed entry at index 0 is counted too, although
    // it has no key of its own. The checked value is a menu index as well: 2 means "*.dxf".
    qeltest::WriteFile(Ini(),
                       "[Selected]\r\ncount=4\r\n1=*.dwg\r\n2=*.dxf\r\n3=plan*\r\nchecked=2\r\n");
    MakeMaskMenu();
    tmru list(&Menu, 1, "Selected", Ini(), nullptr);
    list.AddFixed("All | *.*");
    list.LoadMasks();
    EXPECT_EQ(Captions(Menu),
              (QStringList{"All | *.*", "*.dwg", "*.dxf", "plan*", "-", "Add New"}));
    EXPECT_TRUE(Menu.actions()[2]->isChecked());
    EXPECT_FALSE(Menu.actions()[3]->isChecked());
    // With the section erased first, the values read below can only come from SaveMasks and not
    // from the text written at the start.
    platform::TIniFile(Ini()).EraseSection("Selected");
    list.SaveMasks();
    platform::TIniFile saved(Ini());
    EXPECT_EQ(saved.ReadInteger("Selected", "count", 0), 4);
    EXPECT_EQ(saved.ReadString("Selected", "1", ""), "*.dwg");
    EXPECT_EQ(saved.ReadString("Selected", "2", ""), "*.dxf");
    EXPECT_EQ(saved.ReadString("Selected", "3", ""), "plan*");
    EXPECT_FALSE(saved.ValueExists("Selected", "0"));
    EXPECT_EQ(saved.ReadInteger("Selected", "checked", -1), 2);
}

TEST_F(RecentListTest, EleventhMaskRemovesIndexNine) {
    MakeMaskMenu();
    tmru list(&Menu, 1, "Selected", Ini(), nullptr);
    list.AddFixed("All | *.*");
    // Each mask goes in at index 1, right after the fixed entry, so after nine of them m9 stands
    // at 1 and m1 at 9. Ten entries, the separator and the add item make 12 actions.
    for (int i = 1; i <= 9; ++i) list.AddMask(QString("m%1").arg(i));
    ASSERT_EQ(Menu.actions().size(), 12);
    EXPECT_EQ(Menu.actions()[9]->text(), "m1");
    // The list is full at ten entries, so m10 pushes out m1, the oldest, and the menu stays at 12.
    // The fixed entry and the add item are not touched.
    QAction* newest = list.AddMask("m10");
    EXPECT_EQ(Menu.actions().size(), 12);
    EXPECT_FALSE(Captions(Menu).contains("m1"));
    EXPECT_EQ(Menu.actions()[1], newest);
    EXPECT_EQ(newest->objectName(), "tmru9");
    EXPECT_EQ(Captions(Menu).last(), "Add New");
    // Adding a mask checks it and takes the check from the others, the fixed entry included.
    for (QAction* a : Menu.actions())
        EXPECT_EQ(a->isChecked(), a == newest) << a->text().toStdString();
}

TEST_F(RecentListTest, HistoryKeepsNineAndLoadsEntryZeroOnTop) {
    // The empty entry 1 is skipped without ending the load, so "/oldest" still follows "/newest".
    qeltest::WriteFile(Ini(),
                       "[Histback]\r\ncount=3\r\n0=/newest\r\n1=\r\n2=/"
                       "oldest\r\n[Big]\r\ncount=99999999\r\n0=/x\r\n");
    tmru back(&Menu, 0, "Histback", Ini(), nullptr);
    back.LoadHistory();
    EXPECT_EQ(Captions(Menu), (QStringList{"/newest", "/oldest"}));
    EXPECT_EQ(Menu.actions()[0]->objectName(), "tmru0");
    // Two loaded and twelve added entries make 14. Only nine stay, the latest one on top.
    for (int i = 0; i < 12; ++i) back.AddHistoryItem(QString("/d%1").arg(i), i);
    EXPECT_EQ(Menu.actions().size(), 9);
    EXPECT_EQ(Menu.actions()[0]->text(), "/d11");
    QMenu other;
    tmru big(&other, 0, "Big", Ini(), nullptr);
    big.LoadHistory();  // a damaged count reads only the keys that exist
    EXPECT_EQ(Captions(other), (QStringList{"/x"}));
}

TEST_F(RecentListTest, PushPopAndClicks) {
    QAction* clicked = nullptr;
    tmru forward(&Menu, 0, "Histfwd", Ini(), [&](QAction* a) { clicked = a; });
    // An empty list answers Pop with null, and a null item has no index.
    EXPECT_EQ(forward.Pop(), nullptr);
    EXPECT_EQ(forward.IndexOfItem(nullptr), -1);
    auto* a = new QAction("/a", &Menu);
    auto* b = new QAction("/b", &Menu);
    // Push works as on a stack: b goes above a, which moves to index 1. Pop then returns b and
    // takes it out of the menu as well.
    forward.Push(a);
    forward.Push(b);
    EXPECT_EQ(forward.IndexOfItem(a), 1);
    b->trigger();
    EXPECT_EQ(clicked, b);
    EXPECT_EQ(forward.Pop(), b);
    EXPECT_EQ(Captions(Menu), (QStringList{"/a"}));
    // Pushing obeys the limit of nine too: "/a" and twelve more leave nine.
    for (int i = 0; i < 12; ++i) forward.Push(new QAction(QString("/p%1").arg(i), &Menu));
    EXPECT_EQ(Menu.actions().size(), 9);
    forward.Clear();
    EXPECT_TRUE(Menu.actions().isEmpty());
}

class HistoryComboTest : public qeltest::PrivateHome {};

TEST_F(HistoryComboTest, AddMovesToTopDropsOldestAndSaves) {
    std::string file = (Root / "cmd.ini").string();
    platform::TIniFile ini(file);
    THistoryComboBox box;
    box.SetHIni(&ini);
    box.SetKey("CmdLine");
    // Each text goes on top, which gives cd, ls, dir. Adding "dir" again moves it up instead of
    // storing it twice: dir, cd, ls.
    for (const char* t : {"dir", "ls", "cd"}) box.AddToHistory(t);
    box.AddToHistory("dir");
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), "dir");
    EXPECT_EQ(box.itemText(1), "cd");
    EXPECT_EQ(box.itemText(2), "ls");
    box.AddToHistory("");
    EXPECT_EQ(box.count(), 3);
    // Three entries and six new ones fill the nine places with "ls" last, so the next addition
    // drops "ls".
    for (int i = 0; i < 6; ++i) box.AddToHistory(QString("c%1").arg(i));
    EXPECT_EQ(box.count(), 9);
    EXPECT_EQ(box.itemText(8), "ls");
    box.AddToHistory("tenth");
    EXPECT_EQ(box.count(), 9);
    EXPECT_EQ(box.itemText(0), "tenth");
    EXPECT_EQ(box.currentText(), "tenth");
    EXPECT_EQ(box.findText("ls"), -1);
    box.clear();
    box.AddToHistory("only");
    // Saving one entry still writes H0 to H8, the unused ones empty, so no older text stays
    // behind. The default "?" tells a key that is empty from one that is absent.
    box.SaveHistory();
    platform::TIniFile saved(file);
    EXPECT_EQ(saved.ReadString("CmdLine", "H0", "?"), "only");
    EXPECT_EQ(saved.ReadString("CmdLine", "H8", "?"), "");
    EXPECT_FALSE(saved.ValueExists("CmdLine", "H9"));
}

TEST_F(HistoryComboTest, LoadStopsAtTheFirstEmptyEntry) {
    std::string file = (Root / "cmd.ini").string();
    // The load ends at the empty H1, so "third" is not reached. A saved history has its entries
    // from H0 on without gaps.
    qeltest::WriteFile(file, "[CmdLine]\r\nH0=first\r\nH1=\r\nH2=third\r\n");
    platform::TIniFile ini(file);
    THistoryComboBox box;
    box.LoadHistory();  // without a settings file or key: nothing
    EXPECT_EQ(box.count(), 0);
    box.SetHIni(&ini);
    box.SetKey("CmdLine");
    box.LoadHistory();
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), "first");
    EXPECT_EQ(box.MaxHistoryLength(), 9);
    EXPECT_EQ(box.RootKey(), hkCurrentUser);
}

}  // namespace
