// The history of opened drawings: the days before a date, grouping by day, History.txt read
// and written, and the History tab with its commands in the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "filemanager/common/DrawingHistory.h"
#include "filemanager/window/HistoryPanel.h"

using namespace qeldesk;
namespace fs = std::filesystem;

namespace {

const QDate Day1(2021, 1, 1);
const QDate Day2(2021, 1, 2);

std::string Line(const std::string& path, const QDate& date) {
    return path + " | " + TDrawingHistory::DateText(date) + "\r\n";
}

// The paths of each group, in order.
std::vector<std::vector<std::string>> Paths(const TDrawingHistory& history) {
    std::vector<std::vector<std::string>> out;
    for (const THistoryGroup& g : history.Groups()) {
        out.emplace_back();
        for (const THistoryEntry& e : g.Entries) out.back().push_back(e.Path);
    }
    return out;
}

using Groups = std::vector<std::vector<std::string>>;

}  // namespace

TEST(DrawingHistory, PreviousDayAndMonthLengths) {
    const struct {
        int32_t y, m, d, py, pm, pd;
    } cases[] = {{2000, 3, 1, 2000, 2, 29}, {1900, 3, 1, 1900, 2, 28}, {2021, 1, 1, 2020, 12, 31},
                 {2024, 3, 1, 2024, 2, 29}, {2023, 5, 1, 2023, 4, 30}, {2023, 5, 17, 2023, 5, 16}};
    for (const auto& c : cases) {
        int32_t y = c.y, m = c.m, d = c.d;
        PreviousDay(y, m, d);
        EXPECT_EQ((std::array{y, m, d}), (std::array{c.py, c.pm, c.pd})) << c.y << "-" << c.m;
    }
}

TEST(DrawingHistory, DrawingsGroupedByDay) {
    TDrawingHistory history(Day1);
    EXPECT_TRUE(history.Add("/w/plan.dwg", Day1));
    EXPECT_FALSE(history.Add("/w/plan.dwg", Day1));  // once a day
    EXPECT_FALSE(history.Add("/w/notes.txt", Day1));
    EXPECT_FALSE(history.Add("/w/plan.dxf", Day1));
    EXPECT_TRUE(history.Add("/w/PART.DWG", Day1));
    EXPECT_EQ(history.Text(), "History\r\nToday " + TDrawingHistory::DateText(Day1) + "\r\n" +
                                  Line("/w/plan.dwg", Day1) + Line("/w/PART.DWG", Day1));
    // The next day: yesterday's entries keep their group, the drawing opened again joins today.
    history.Load(history.Text(), Day2);
    EXPECT_FALSE(history.DayChanged(Day2));
    EXPECT_TRUE(history.Add("/w/plan.dwg", Day2));
    EXPECT_EQ(Paths(history), (Groups{{"/w/plan.dwg"}, {"/w/plan.dwg", "/w/PART.DWG"}}));
    EXPECT_EQ(history.Groups()[0].Caption, "Today - " + TDrawingHistory::DateText(Day2));
    EXPECT_EQ(history.Groups()[1].Caption, "Yesterday - " + TDrawingHistory::DateText(Day1));
    // A day later still the regrouping is due; the older days get a group each.
    EXPECT_TRUE(history.DayChanged(QDate(2021, 1, 4)));
    history.Load(history.Text(), QDate(2021, 1, 4));
    EXPECT_EQ(Paths(history), (Groups{{}, {}, {"/w/plan.dwg"}, {"/w/plan.dwg", "/w/PART.DWG"}}));
    EXPECT_EQ(history.Groups()[2].Caption, TDrawingHistory::DateText(Day2));
}

TEST(DrawingHistory, LoadingHistoryText) {
    TDrawingHistory history(Day2);
    // Lines without "|" are no entries.
    history.Load("History\r\nToday 1/1/2021\r\nsomething\r\n", Day2);
    EXPECT_EQ(Paths(history), (Groups{{}, {}}));
    // An unreadable date files the entry under today.
    history.Load("  /w/a.dwg  | not a date\r\n", Day2);
    EXPECT_EQ(Paths(history), (Groups{{"/w/a.dwg"}, {}}));
    EXPECT_EQ(history.Groups()[0].Entries[0].Date, Day2);
    // Beyond 51 entry lines the rest are dropped.
    std::string text = "History\r\n";
    for (int i = 0; i < 60; ++i) text += Line("/w/" + std::to_string(i) + ".dwg", Day2);
    history.Load(text, Day2);
    ASSERT_EQ(history.Groups()[0].Entries.size(), TDrawingHistory::MaxLines);
    EXPECT_EQ(history.Groups()[0].Entries.back().Path, "/w/50.dwg");
    // A date written and read back is the same day, however the short format writes years.
    for (const QDate& d : {QDate(1999, 12, 31), QDate(2030, 6, 7), QDate(1950, 2, 3)})
        EXPECT_EQ(TDrawingHistory::ParseDate(TDrawingHistory::DateText(d)), d);
}

class HistoryTabTest : public qeltest::WindowTest {};

// A window whose viewer and shell commands are only noted.
struct HistoryFrv : Tfrv {
    std::vector<std::string> Viewed, Opened;
    void ViewFile(const std::string& path) override { Viewed.push_back(path); }
    void ShellOpen(const std::string& path, const std::string&) override { Opened.push_back(path); }
};

TEST_F(HistoryTabTest, OpenedDrawingsAreKeptAndServed) {
    File("plan.dwg");
    File("plan_old.dwg");
    File("notes.txt");
    auto* frv = Make<HistoryFrv>();
    Show();
    List();
    frv->AddDwgToHistory(Folder() + "plan.dwg");
    frv->AddDwgToHistory(Folder() + "notes.txt");
    THistoryPanel& panel = frv->HistoryPanel();
    QTreeWidgetItem* today = panel.Tree()->topLevelItem(0)->child(0);
    ASSERT_EQ(today->childCount(), 1);
    EXPECT_EQ(today->child(0)->text(0).toStdString(), Folder() + "plan.dwg");

    // "Goto Folder" shows the folder and selects the exact file.
    frv->GoToPath(Root.native());
    panel.Tree()->setCurrentItem(today->child(0));
    panel.findChild<QAction*>("ToolButton8")->trigger();
    EXPECT_EQ(frv->CurrentFolder(), Folder());
    ASSERT_TRUE(frv->ListView1->currentItem());
    EXPECT_EQ(frv->ListView1->currentItem()->text(0), "plan.dwg");
    EXPECT_EQ(frv->FocusedFile(), Folder() + "plan.dwg");
    panel.findChild<QAction*>("ToolButton12")->trigger();
    EXPECT_EQ(frv->Viewed, (std::vector<std::string>{Folder() + "plan.dwg"}));
    panel.Tree()->itemDoubleClicked(panel.Tree()->currentItem(), 0);
    EXPECT_EQ(frv->Opened, (std::vector<std::string>{Folder() + "plan.dwg"}));
    // Nothing is served while a group is selected.
    panel.Tree()->setCurrentItem(today);
    panel.findChild<QAction*>("ToolButton12")->trigger();
    EXPECT_EQ(frv->Viewed.size(), 1u);

    frv->PageControl1->setCurrentWidget(&panel);
    EXPECT_TRUE(panel.grab().save(
        QString::fromStdString((PictureFolder() / "qeldesk-history.png").string())));
    frv->close();
    Frv.reset();
    const std::string written = qeltest::ReadFile(HistoryFileName());
    EXPECT_NE(written.find(Line(Folder() + "plan.dwg", QDate::currentDate())), std::string::npos);

    // The next start shows it under today.
    Make();
    QTreeWidgetItem* again = Frv->HistoryPanel().Tree()->topLevelItem(0)->child(0);
    ASSERT_EQ(again->childCount(), 1);
    EXPECT_EQ(again->child(0)->text(0).toStdString(), Folder() + "plan.dwg");
}
