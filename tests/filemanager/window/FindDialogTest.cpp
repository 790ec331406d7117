// The Find Files dialog: the typed pattern, size and date criteria, the drawing-property mode's
// verdict, a second start during a search, stopping, the result actions and "Go to file" in
// the main window, and the result list and thumbnails grabbed to pictures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <ctime>

#include "WindowFixture.h"
#include "filemanager/window/FindDialog.h"

using namespace qeldesk;
namespace fs = std::filesystem;

namespace {

// A window whose viewer and shell commands are only noted.
struct FindFrv : Tfrv {
    // Both lists keep the order of the calls, and the verb given to ShellOpen is dropped, so whole
    // lists of paths can be compared.
    std::vector<std::string> Viewed, Opened;
    void ViewFile(const std::string& path) override { Viewed.push_back(path); }
    void ShellOpen(const std::string& path, const std::string&) override { Opened.push_back(path); }
};

// Criteria set through the controls stay in force for later searches of the same test, so a test
// that goes on has to untick what it no longer wants.
class FindDialogTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Taken just before the window and its dialog are made, as an estimate of the time of day
        // the dialog starts with; the date test depends on it.
        Created = QTime::currentTime();
        Window = Make<FindFrv>();
        Dlg = &Window->FindDialog();
        Dlg->findChild<QComboBox*>("hbxDir")->setEditText(QString::fromStdString(Folder()));
    }
    template <class T>
    T* Control(const char* name) const {
        // A missing control is reported by name, but the null pointer is still returned, because
        // gtest's ASSERT macros work only in functions that return void.
        T* control = Dlg->findChild<T*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    // Runs a search with the typed pattern to its end; the captions below the test folder.
    std::vector<std::string> Search(const std::string& pattern) {
        Control<QComboBox>("hbxMask")->setEditText(QString::fromStdString(pattern));
        // The start returns while the walk is still under way, and the walk goes on as events are
        // processed, so the loop has to pump them until Searching() turns false.
        Dlg->btnStartClick();
        while (Dlg->Searching()) QCoreApplication::processEvents();
        std::vector<std::string> found;
        // A leading "[" is dropped first, then as many characters as the test folder has: with
        // "/t/" as the folder, "[/t/sub" becomes "sub". This relies on the search root set in
        // SetUp.
        for (const std::string& caption : Dlg->ResultCaptions())
            found.push_back(caption.substr(caption.front() == '[' ? 1 : 0).substr(Folder().size()));
        std::sort(found.begin(), found.end());
        return found;
    }
    // Relation and unit are combo box positions. The tests use relation 0 for equal and 2 for an
    // upper limit, unit 0 for bytes and 1 for kilobytes.
    void Size(int relation, int value, int unit) {
        Control<QCheckBox>("CheckBox2")->setChecked(true);
        Control<QComboBox>("ComboBox1")->setCurrentIndex(relation);
        Control<QSpinBox>("SpinEdit1")->setValue(value);
        Control<QComboBox>("ComboBox2")->setCurrentIndex(unit);
    }
    void SetWriteTime(const std::string& name, const QDateTime& t) {
        // The first entry is the access time and the second the modification time, both in whole
        // seconds.
        const struct timespec times[2] = {{time_t(t.toSecsSinceEpoch()), 0},
                                          {time_t(t.toSecsSinceEpoch()), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (Dir / name).c_str(), times, 0), 0);
    }
    void SelectResult(const std::string& caption) {
        auto* list = Control<QTreeWidget>("ListView1");
        // The whole text of the first column must match, so "plan.dwg" cannot pick "plan_old.dwg";
        // without a match the test fails and the current row stays as it was.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toStdString() == caption)
                return list->setCurrentItem(list->topLevelItem(i));
        ADD_FAILURE() << caption;
    }

    FindFrv* Window = nullptr;
    QTime Created;
    TfFind* Dlg = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(FindTexts, PatternsSizesAndKeywordQueries) {
    // Text without a wildcard is wrapped in stars, text with one is kept as typed, and blanks
    // alone stand for every name.
    EXPECT_EQ(SearchPattern("abc"), "*abc*");
    EXPECT_EQ(SearchPattern("a*"), "a*");
    EXPECT_EQ(SearchPattern("a?c"), "a?c");
    EXPECT_EQ(SearchPattern("  "), "*");
    EXPECT_EQ(SizeCellText(0), "0 KB");
    EXPECT_EQ(SizeCellText(1), "1 KB");
    // Sizes are rounded up to whole units of 1024 bytes: 5000 / 1024 is 4.88, shown as 5, and a
    // single byte already shows 1.
    EXPECT_EQ(SizeCellText(5000), "5 KB");
    EXPECT_EQ(SizeCellText(int64_t(3) << 30), "3145728 KB");  // past the low 32 bits
    using Groups = std::vector<std::vector<std::string>>;
    EXPECT_EQ(ParseKeywordQuery("a+b, c"), (Groups{{"a", "b"}, {"c"}}));
    EXPECT_EQ(ParseKeywordQuery(""), Groups{});
    // An empty needle must not count as contained, or a criterion left blank would match every
    // drawing.
    EXPECT_FALSE(ContainsText("anything", ""));
    EXPECT_TRUE(ContainsText("Steel Frame", "fRAME"));
}

TEST(FindTexts, DrawingPropertyVerdicts) {
    // The order here differs from that of the grid rows: the comments come fourth and the keywords
    // fifth, while row 3 is the keyword row and row 4 the revision.
    const TDrawingTexts drawing{"Bridge", "Deck", "Ann", "notes", "steel; concrete, beam"};
    // This gives the groups {steel, beam} and {timber}. Both terms of the first occur in the
    // keywords, so that group alone is enough, although timber is missing.
    const auto groups = ParseKeywordQuery("steel+beam, timber");
    const struct {
        const char* what;
        std::string general;
        std::vector<std::string> rows;
        bool match;
    } cases[] = {
        {"no criterion", "", {"", "", "", "", ""}, false},
        {"general text in the comments", "NOTE", {"", "", "", "", ""}, true},
        {"title and author rows", "", {"bri", "", "ann", "", ""}, true},
        {"a row that does not fit", "", {"bri", "", "bob", "", ""}, false},
        {"a revision value alone", "", {"", "", "", "", "A"}, false},
        {"every term of a keyword group", "", {"", "", "", "steel+beam, timber", ""}, true},
        {"a failed row falls to the keywords", "", {"x", "", "", "k", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatchesDrawingTexts(drawing, c.general, c.rows, groups), c.match);
    }
    // Within one group each term is required: steel occurs but timber does not, so the group
    // fails.
    EXPECT_FALSE(
        MatchesDrawingTexts(drawing, "", {"", "", "", "x", ""}, ParseKeywordQuery("steel+timber")));
    EXPECT_FALSE(MatchesDrawingTexts({"", "", "", "", ""}, "", {"", "", "", "x", ""}, groups));
}

TEST_F(FindDialogTest, NamePatternsAndSizes) {
    File("plan.dwg", std::string(5000, 'x'));
    File("plan_old.dwg", "x");
    File("abcd.txt", std::string(4999, 'x'));
    fs::create_directories(Dir / "sub" / "plans");
    File("sub/site.DWG");
    // The typed text becomes "*plan*", which also fits the folder "plans" but not "sub/site.DWG".
    EXPECT_EQ(Search("plan"), (Names{"plan.dwg", "plan_old.dwg", "sub/plans"}));
    EXPECT_EQ(Search("*.dwg"), (Names{"plan.dwg", "plan_old.dwg", "sub/site.DWG"}));
    // A blank pattern finds every name, folders too.
    EXPECT_EQ(Search(""),
              (Names{"abcd.txt", "plan.dwg", "plan_old.dwg", "sub", "sub/plans", "sub/site.DWG"}));
    // The criterion counts 1000 bytes to the kilobyte: 5 means exactly 5000, so the file of 4999
    // bytes stays out.
    Size(0, 5, 1);  // = 5 kilobytes
    EXPECT_EQ(Search("*"), (Names{"plan.dwg"}));
    Size(2, 4999, 0);  // < 4999 bytes, folders included
    // The file abcd.txt has exactly 4999 bytes and is expected, so the limit itself is included;
    // plan.dwg with 5000 is over it.
    EXPECT_EQ(Search("*.*"), (Names{"abcd.txt", "plan_old.dwg", "sub/site.DWG"}));
    Control<QCheckBox>("CheckBox2")->setChecked(false);
    // With this box cleared the search stays in the top folder, so sub/site.DWG is no longer
    // found.
    Control<QCheckBox>("CheckBox3")->setChecked(false);
    EXPECT_EQ(Search("*.dwg"), (Names{"plan.dwg", "plan_old.dwg"}));
    auto* list = Control<QTreeWidget>("ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The order of the two rows is not fixed, so the first row's name decides which order of sizes
    // is expected.
    EXPECT_EQ(
        list->topLevelItem(0)->text(1).toStdString() + list->topLevelItem(1)->text(1).toStdString(),
        list->topLevelItem(0)->text(0).endsWith("old.dwg") ? "1 KB5 KB" : "5 KB1 KB");
    EXPECT_EQ(Control<QStatusBar>("stb")->currentMessage(), "2 File(s) found");
}

TEST_F(FindDialogTest, DatesOnlyWhenTickedAndTheUpperDayEndsAtTheDialogsTime) {
    File("old.dwg");
    File("late.dwg");
    File("inside.dwg");
    SetWriteTime("old.dwg", QDateTime(QDate(1975, 5, 5), QTime(12, 0)));
    // The upper limit must fall between 00:01 and 23:59 for the two files to land on different
    // sides of it; near midnight that cannot be relied on.
    if (Created > QTime(23, 58) || Created < QTime(0, 2)) GTEST_SKIP() << "too close to midnight";
    const QDate upper(2020, 6, 15);
    SetWriteTime("late.dwg", QDateTime(upper, QTime(23, 59)));
    SetWriteTime("inside.dwg", QDateTime(upper, QTime(0, 1)));
    // Without the date box every date is listed, 1975 too.
    EXPECT_EQ(Search("*.dwg"), (Names{"inside.dwg", "late.dwg", "old.dwg"}));
    Control<QCheckBox>("CheckBox1")->setChecked(true);
    Control<QDateTimeEdit>("DateTimePicker1")->setDate(QDate(2020, 1, 1));
    // Setting only the date keeps the editor's time of day, so the range ends on 15 June at the
    // time it already held: 00:01 is inside, 23:59 is not.
    Control<QDateTimeEdit>("DateTimePicker2")->setDate(upper);
    EXPECT_EQ(Search("*.dwg"), (Names{"inside.dwg"}));
}

TEST_F(FindDialogTest, ModesWithoutACriterionFindNothing) {
    File("a.dwg");
    File("b.txt");
    auto* description = Control<QCheckBox>("chSesc");
    description->setChecked(true);
    // In Qt setChecked does not emit clicked, so the click handler is called by hand to switch the
    // mode.
    Dlg->chSescClick();
    EXPECT_FALSE(Control<QCheckBox>("cbxDWGprop")->isEnabled());
    EXPECT_EQ(Search("*"), Names{});
    // A folder without a store adds nothing, whatever the text.
    Control<QLineEdit>("cbxDesc")->setText("plan");
    EXPECT_EQ(Search("*"), Names{});
    description->setChecked(false);
    Dlg->chSescClick();
    auto* dwg = Control<QCheckBox>("cbxDWGprop");
    dwg->setChecked(true);
    Dlg->cbxDWGpropClick();
    Control<QLineEdit>("cbxDesc")->setText("");
    auto* grid = Control<QTableWidget>("Grid");
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(4, 0)->text().trimmed(), "Revision");
    EXPECT_EQ(Search("*"), Names{});
    // A revision value is no criterion by itself, in line with the verdict table above. The table
    // takes ownership of the new item.
    grid->setItem(4, 1, new QTableWidgetItem("A"));
    EXPECT_EQ(Search("*"), Names{});
}

TEST_F(FindDialogTest, SecondStartWhileSearchingDoesNothing) {
    for (int i = 0; i < 5; ++i) File("d" + std::to_string(i) + "/a.dwg");
    Control<QComboBox>("hbxMask")->setEditText("*.dwg");
    Dlg->btnStartClick();
    ASSERT_TRUE(Dlg->Searching());
    EXPECT_FALSE(Control<QPushButton>("btnStart")->isEnabled());
    Dlg->btnStartClick();
    while (Dlg->Searching()) QCoreApplication::processEvents();
    // A start that was not ignored could list files twice; exactly one result for each of the five
    // folders rules that out.
    EXPECT_EQ(Dlg->ResultCaptions().size(), 5u);
    EXPECT_TRUE(Control<QPushButton>("btnStart")->isEnabled());
    // "Stop Search" ends the walk at the next folder.
    Dlg->btnStartClick();
    // The stop comes before any event is processed, so the walk cannot have reached all five
    // folders.
    Dlg->Button1Click();
    while (Dlg->Searching()) QCoreApplication::processEvents();
    EXPECT_LT(Dlg->ResultCaptions().size(), 5u);
}

TEST_F(FindDialogTest, ResultActionsAndGoToTheExactFile) {
    File("plans/plan_old.dwg");
    File("plans/plan.dwg");
    File("plans/notes.txt");
    Show();
    List();
    EXPECT_EQ(Search("plan"), (Names{"plans", "plans/plan.dwg", "plans/plan_old.dwg"}));
    const std::string plan = Folder() + "plans/plan.dwg";
    SelectResult(plan);
    Dlg->SpeedButton1Click();
    Dlg->OpenClick();
    EXPECT_EQ(Window->Viewed, Names{plan});
    EXPECT_EQ(Window->Opened, Names{plan});
    // The window hands its drawing commands over; Insert and Xref act only through them.
    EXPECT_TRUE(Control<QPushButton>("btnInsert")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("btnXref")->isEnabled());
    std::vector<std::string> inserted;
    // The new pair replaces the window's own commands, and the empty second function is what
    // disables btnXref. The lambda writes to a local, which has to outlive the click.
    Dlg->SetCadCommands([&](const std::string& p) { inserted.push_back(p); }, {});
    EXPECT_TRUE(Control<QPushButton>("btnInsert")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("btnXref")->isEnabled());
    Dlg->btnInsertClick();
    EXPECT_EQ(inserted, Names{plan});
    // The list saved as text, its extension made ".Txt".
    Dlg->SaveList((Root / "found.txt").native());
    const std::string saved = qeltest::ReadFile(Root / "found.Txt");
    EXPECT_NE(saved.find(plan + "\t1 KB\t"), std::string::npos);

    Dlg->btnGofileClick();
    EXPECT_EQ(Dlg->result(), QDialog::Accepted);
    Window->btnFindClick(nullptr);
    EXPECT_EQ(Window->CurrentFolder(), Folder() + "plans/");
    ASSERT_TRUE(Window->ListView1->currentItem());
    // The neighbour plan_old.dwg begins alike, so landing on plan.dwg shows that the whole name
    // was compared.
    EXPECT_EQ(Window->ListView1->currentItem()->text(0), "plan.dwg");
    EXPECT_EQ(Window->FocusedFile(), plan);
}

TEST_F(FindDialogTest, GrabResultsAsListAndThumbnails) {
    for (const char* name : {"bridge.dwg", "deck.dwg", "site.png", "notes.txt"}) File(name);
    Dlg->resize(760, 560);
    Dlg->show();
    EXPECT_EQ(Search("*").size(), 4u);
    SelectResult(Folder() + "bridge.dwg");
    EXPECT_TRUE(Dlg->grab().save(
        QString::fromStdString((PictureFolder() / "qeldesk-find-list.png").native())));
    // Unlike clicked, the toggled signal is emitted by setChecked, so no handler has to be called
    // here.
    Control<QToolButton>("btnView")->setChecked(true);
    auto* thumbnails = Control<QListWidget>("Thumbnails");
    EXPECT_EQ(thumbnails->count(), 4);
    EXPECT_TRUE(thumbnails->isVisible());
    EXPECT_TRUE(Dlg->grab().save(
        QString::fromStdString((PictureFolder() / "qeldesk-find-thumbnails.png").native())));
    Control<QToolButton>("btnView")->setChecked(false);
    EXPECT_TRUE(Control<QTreeWidget>("ListView1")->isVisible());
    Dlg->reject();
}
