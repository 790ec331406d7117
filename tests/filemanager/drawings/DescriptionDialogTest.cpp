// The description dialog, the Descriptions and Keywords tabs and the description commands of a
// main window, with a field configuration of three fields in the user's config folder.
#include "filemanager/drawings/DescriptionDialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include "filemanager/drawings/DescriptionCommands.h"
#include "filemanager/drawings/KeywordsDialog.h"
#include "platform/ui/DualListDialog.h"
#include "tests/filemanager/window/WindowFixture.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Config, Store and File lay out the disk state a test starts from, and Open then makes the window
// over it. A test that wants another configuration therefore changes or removes the file before
// Open, not after. What the window did is read back through its list columns, its status panels,
// the grid sgd and the bytes of the store file.
class DescriptionDialogTest : public qeltest::WindowTest {
protected:
    // The configuration is written and the descriptions are registered before any test makes a
    // window. Its three fields, in file order, have the indexes 0, 1 and 2 that the fd elements
    // carry in their i attribute.
    void SetUp() override {
        WindowTest::SetUp();
        Config("[Fields]\r\nf1=Title\r\nf2=Sheet\r\nf3=Client\r\n");
        RegisterDescriptions();
    }
    // The port maker is set outside the fixture object, so it would outlive the test. It is
    // emptied after the base teardown, and the next test registers its own.
    void TearDown() override {
        WindowTest::TearDown();
        SetDescriptionPortMaker({});
    }
    void Config(const std::string& text) { qeltest::WriteFile(ConfigPath(), text); }
    fs::path ConfigPath() const { return Root / "config" / "QELdesk" / "QELcfg.ini"; }
    fs::path StorePath() const { return Dir / "qelfiles.xml"; }
    // The body follows the files tag without a line break, and the tests write attributes in
    // single quotes. The program saves with line breaks, indents and double quotes, so a store
    // that was saved again differs in its bytes from one written here.
    void Store(const std::string& body) {
        qeltest::WriteFile(StorePath(),
                           qeltest::kStoreDeclaration + "<files>" + body + "\r\n</files>");
    }
    // A window listing the test folder with a file focused.
    void Open(const std::string& focused = "") {
        // The window is made and shown before the folder is listed, and a row can be selected only
        // once the list holds it. An empty name leaves the choice of row to the window.
        Make();
        Show();
        List();
        if (!focused.empty()) Select(focused);
    }
    // Needs a window from Open whose description port is a TDescriptionCommands. The cast result
    // is dereferenced without a check, so a call before Open is not allowed.
    TDescriptionCommands& Commands() const {
        return *dynamic_cast<TDescriptionCommands*>(Frv->Descriptions());
    }
    TdlgDesc& Dialog() const { return Commands().Dialog(); }
    // Column 1 holds the values and column 0 the field names. A grid cell without an item has
    // nothing to set a text on, so the item is made first.
    static void SetCell(QTableWidget* grid, int row, const QString& text) {
        if (!grid->item(row, 1)) grid->setItem(row, 1, new QTableWidgetItem);
        grid->item(row, 1)->setText(text);
    }
    // A cell without an item reads as a null string, which compares equal to an empty one. Tests
    // can thus expect "" whether or not the grid made an item.
    static QString Cell(QTableWidget* grid, int row) {
        return grid->item(row, 1) ? grid->item(row, 1)->text() : QString();
    }
    // Takes the columns from DescriptionColumn to the last one, so the length of the result also
    // tells how many description columns there are: three with the fixture's fields, one without a
    // configuration.
    QStringList Columns(const std::string& name) const {
        QStringList out;
        for (int c = DescriptionColumn; c < Frv->ListView1->columnCount(); ++c)
            out << Row(name)->text(c);
        return out;
    }
    // The assertion leaves this helper alone. A picture that cannot be saved marks the test as
    // failed, but the caller goes on with its next step.
    void Grab(QWidget* widget, const std::string& name) {
        ASSERT_TRUE(widget->grab().save(QString::fromStdString((PictureFolder() / name).native())));
    }
};

TEST_F(DescriptionDialogTest, FieldsBecomeColumnsStatusPanelsAndGridRows) {
    // Field 1 has no element, so ACME must land in the third column by its index 2 and not move up
    // into the gap.
    Store("<file name='a.dwg'><fd i='0'>Plan</fd><fd i='2'>ACME</fd></file>");
    File("a.dwg");
    Open("a.dwg");
    QTreeWidgetItem* header = Frv->ListView1->headerItem();
    // Three fixed columns and one for each of the three fields. The status panels are laid out the
    // same way, so panel 3 and column 3 both show field 0.
    ASSERT_EQ(Frv->ListView1->columnCount(), 6);
    EXPECT_EQ(header->text(3), "   Title");
    EXPECT_EQ(header->text(5), "   Client");
    EXPECT_EQ(Columns("a.dwg"), (QStringList{"Plan", "", "ACME"}));
    ASSERT_EQ(Frv->StatusBar1.size(), 6u);
    EXPECT_EQ(Frv->StatusBar1[3]->text(), "Plan");
    EXPECT_EQ(Frv->StatusBar1[5]->text(), "ACME");
    ASSERT_EQ(Frv->sgd->rowCount(), 3);
    // Captions in the list header start with three blanks. Trimming here leaves the padding of the
    // grid's names open.
    EXPECT_EQ(Frv->sgd->item(1, 0)->text().trimmed(), "Sheet");
    EXPECT_EQ(Cell(Frv->sgd, 2), "ACME");
    EXPECT_TRUE(Frv->Panel8->isHidden()) << "showing a file is no edit";
}

TEST_F(DescriptionDialogTest, WithoutConfigurationOneDescriptionColumnAndAMessage) {
    // SetUp has already written the configuration, so it is removed here, before Open makes the
    // window.
    fs::remove(ConfigPath());
    Open();
    EXPECT_EQ(Frv->ListView1->columnCount(), 4);
    EXPECT_EQ(Frv->ListView1->headerItem()->text(3), "Description");
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.front(),
              "File QELCFG.INI must present in the QEL directory!.\r\nCheck your configuration.");
}

TEST_F(DescriptionDialogTest, DescribingAFileWithoutAnEntryWritesABareEntry) {
    File("a.dwg");
    Open("a.dwg");
    Frv->Action(MainAction::Describe1)->trigger();
    TdlgDesc& dialog = Dialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Label1->text().toStdString(), "Description for: " + Folder() + "a.dwg");
    // A file without an entry opens with empty rows and an empty comment, not with values left
    // over from elsewhere.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Cell(dialog.sg, r), "");
    EXPECT_TRUE(dialog.memo1->toPlainText().isEmpty());
    dialog.OKBtn->click();
    EXPECT_FALSE(dialog.isVisible());
    // OK with nothing filled in still records the file: the entry has neither an fd nor a memo
    // element, but its name is there.
    EXPECT_EQ(
        qeltest::ReadFile(StorePath()),
        qeltest::kStoreDeclaration + "<files>\r\n  <file name=\"a.dwg\">\r\n  </file>\r\n</files>");
}

TEST_F(DescriptionDialogTest, OkStoresValuesAndACommentWithoutEmptyLines) {
    File("a.dwg");
    Open("a.dwg");
    Frv->Action(MainAction::Describe1)->trigger();
    TdlgDesc& dialog = Dialog();
    SetCell(dialog.sg, 0, "Ground floor");
    SetCell(dialog.sg, 2, "ACME & Sons");
    // Two empty lines in the middle and a final line break go in. The store gets "first" and
    // "second", each closed by CR LF, with nothing between them.
    dialog.memo1->setPlainText("first\n\n\nsecond\n");
    dialog.OKBtn->click();
    // Row 1 was left empty and gets no fd element, so the indexes jump from 0 to 2. The ampersand
    // is escaped in the file and comes back plain in the list below.
    EXPECT_EQ(qeltest::ReadFile(StorePath()),
              qeltest::kStoreDeclaration +
                  "<files>\r\n  <file name=\"a.dwg\">\r\n"
                  "    <fd i=\"0\">Ground floor</fd>\r\n    <fd i=\"2\">ACME &amp; Sons</fd>\r\n"
                  "    <memo>first\r\nsecond\r\n</memo>\r\n  </file>\r\n</files>");
    EXPECT_EQ(Columns("a.dwg"), (QStringList{"Ground floor", "", "ACME & Sons"}));
    EXPECT_EQ(Frv->StatusBar1[3]->text(), "Ground floor");
    EXPECT_EQ(Cell(Frv->sgd, 2), "ACME & Sons") << "the tab follows the dialog";
}

// What Describe stores shows in the list's description columns, when it is saved and after the
// folder is listed again: the fields' values, or without fields the comment's first line.
TEST_F(DescriptionDialogTest, ADescriptionSavedShowsInTheListAndAfterAnotherListing) {
    // The order of the cases matters: the second one removes the configuration and nothing writes
    // it again, so a case with fields has to run before it.
    const struct {
        const char* Label;
        bool Fields;
        QStringList Shown;
    } cases[] = {
        {"three fields", true, {"Ground floor", "", "ACME"}},
        {"no field configuration", false, {"first line"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // The last round's entry would otherwise fill the dialog and the columns before this round
        // has stored anything.
        fs::remove(StorePath());
        if (!c.Fields) fs::remove(ConfigPath());
        File("a.dwg");
        Open("a.dwg");
        Frv->Action(MainAction::Describe1)->trigger();
        TdlgDesc& dialog = Dialog();
        ASSERT_TRUE(dialog.isVisible());
        if (c.Fields) {
            SetCell(dialog.sg, 0, "Ground floor");
            SetCell(dialog.sg, 2, "ACME");
        }
        // Both cases store the same two-line comment. With fields it must stay out of the columns;
        // without fields its first line is the single column's text.
        dialog.memo1->setPlainText("first line\nsecond line");
        dialog.OKBtn->click();
        EXPECT_EQ(Columns("a.dwg"), c.Shown);
        Frv->RefreshFilePanel(false);  // the store file changed beside it
        EXPECT_EQ(Columns("a.dwg"), c.Shown);
        List();
        EXPECT_EQ(Columns("a.dwg"), c.Shown);
        // The next round makes its own window under its own configuration, so this one is closed
        // and released first.
        Frv->close();
        Frv.reset();
    }
}

TEST_F(DescriptionDialogTest, DescribeDirectoryCancelChangesNothingAndOkSavesTheAnnotation) {
    Store("<dir>Old note</dir>");
    // The store is compared byte for byte. Its hand-written layout differs from the saved one, so
    // even a save of unchanged content after Cancel would show.
    const std::string before = qeltest::ReadFile(StorePath());
    Open();
    EXPECT_EQ(Frv->Panel3->text(), "Old note");
    Frv->Action(MainAction::DescribeDirectory1)->trigger();
    TdlgDesc& dialog = Dialog();
    ASSERT_TRUE(dialog.isVisible());
    // A folder has one annotation, edited in Edit1, so the field grid is hidden for it.
    EXPECT_TRUE(dialog.sg->isHidden());
    EXPECT_EQ(dialog.Edit1->text(), "Old note");
    dialog.Edit1->setText("New note");
    dialog.CancelBtn->click();
    EXPECT_EQ(Frv->Panel3->text(), "Old note");
    EXPECT_EQ(qeltest::ReadFile(StorePath()), before);

    Frv->Action(MainAction::DescribeDirectory1)->trigger();
    // The reference from the first showing is used again, which holds because the commands keep
    // the same dialog object between showings.
    dialog.Edit1->setText("New note");
    dialog.OKBtn->click();
    EXPECT_EQ(Frv->Panel3->text(), "New note");
    EXPECT_EQ(qeltest::ReadFile(StorePath()),
              qeltest::kStoreDeclaration + "<files>\r\n  <dir>New note</dir>\r\n</files>");
}

TEST_F(DescriptionDialogTest, TabEditIsDroppedWithoutKeepChangeAndKeptWithIt) {
    Store("<file name='a.dwg'><fd i='0'>A</fd></file><file name='b.dwg'><fd i='0'>B</fd></file>");
    File("a.dwg");
    File("b.dwg");
    Open("a.dwg");
    const std::string before = qeltest::ReadFile(StorePath());
    // Changing a cell of the tab brings up Panel8. Selecting b.dwg then loads that file's values
    // and hides the panel, and going back to a.dwg shows the stored "A" again, with the store file
    // untouched.
    SetCell(Frv->sgd, 0, "edited");
    EXPECT_FALSE(Frv->Panel8->isHidden());
    Select("b.dwg");
    EXPECT_EQ(Cell(Frv->sgd, 0), "B");
    EXPECT_TRUE(Frv->Panel8->isHidden());
    Select("a.dwg");
    EXPECT_EQ(Cell(Frv->sgd, 0), "A");
    EXPECT_EQ(qeltest::ReadFile(StorePath()), before);

    SetCell(Frv->sgd, 1, "S1");
    Frv->Memo2->setPlainText("note");
    // Button1 keeps the edit. Row 0 was reloaded with "A" when a.dwg was selected again, so the
    // entry now holds A, S1 and the note, and the dropped text "edited" does not come back.
    Frv->Button1->click();
    EXPECT_TRUE(Frv->Panel8->isHidden());
    EXPECT_EQ(Columns("a.dwg"), (QStringList{"A", "S1", ""}));
    // The entry is searched for instead of comparing the whole file, because the entry of b.dwg is
    // saved beside it.
    EXPECT_NE(
        qeltest::ReadFile(StorePath())
            .find("<file name=\"a.dwg\">\r\n    <fd i=\"0\">A</fd>\r\n    <fd i=\"1\">S1</fd>\r\n"
                  "    <memo>note\r\n</memo>\r\n  </file>"),
        std::string::npos);
}

TEST_F(DescriptionDialogTest, ChoosingVisibleFieldsWritesThemToTheConfigFolder) {
    Open();
    Frv->Action(MainAction::Descriptionfieldsnames1)->trigger();
    platform::TDualListDialog& fields = *Dialog().dlfields;
    ASSERT_TRUE(fields.isVisible());
    EXPECT_EQ(fields.windowTitle(), "Description fields names");
    EXPECT_EQ(fields.List2(), (QStringList{"Title", "Sheet", "Client"}));
    // Excluding acts on the selected rows of the right list, which holds the visible fields, and
    // moves them to the left one.
    fields.ListBox2->item(0)->setSelected(true);
    fields.ExcludeClick();  // Title hidden
    EXPECT_EQ(fields.List1(), QStringList{"Title"});
    fields.OkButton->click();
    // Keys are field numbers counted from 1 and values are places. Title is first among the hidden
    // fields, hence -1; Sheet and Client move up to places 1 and 2.
    EXPECT_NE(qeltest::ReadFile(ConfigPath()).find("[VisibleFields]\r\n1=-1\r\n2=1\r\n3=2\r\n"),
              std::string::npos)
        << qeltest::ReadFile(ConfigPath());
}

TEST_F(DescriptionDialogTest, ImportMatchesNamesExactlyAndKeepsComments) {
    Store("<file name='plan.dwg'><memo>kept</memo></file>");
    File("plan.dwg");
    File("Plan.dwg");
    File("x.dwg");
    // The first line is a header. "plan.dwg" has an exact match and so leaves Plan.dwg alone,
    // "X.DWG" has none and falls back to x.dwg, and "none.dwg" matches no file. The line for X.DWG
    // has no sheet value, which gives an empty cell.
    qeltest::WriteFile(Root / "import.txt",
                       "name\ttitle\tsheet\r\nplan.dwg\tP1\t1\r\nX.DWG\tX1\r\nnone.dwg\tN\r\n");
    Open();
    // Stands in for the user and hands the import file's path to the dialog. It has to be alive
    // when the action is triggered below.
    platform::TScopedDialogAnswerer answer([this](const platform::TDialogRequest&) {
        return platform::TDialogAnswer{1, (Root / "import.txt").native()};
    });
    Frv->Action(MainAction::ImportDescriptions1)->trigger();
    EXPECT_EQ(Columns("plan.dwg"), (QStringList{"P1", "1", ""}));
    EXPECT_EQ(Columns("Plan.dwg"), (QStringList{"", "", ""}));
    EXPECT_EQ(Columns("x.dwg"), (QStringList{"X1", "", ""}));
    // The columns are compared before this call, the store file after it: the flush makes sure
    // that the imported values are on disk when the file is read.
    Frv->FlushDescriptions();
    const std::string stored = qeltest::ReadFile(StorePath());
    // Import writes the field's name in n beside its index, where OK in the dialog writes the
    // index alone. The comment was not part of the import and stays.
    EXPECT_NE(stored.find("<file name=\"plan.dwg\">\r\n    <fd i=\"0\" n=\"Title\">P1</fd>\r\n"
                          "    <fd i=\"1\" n=\"Sheet\">1</fd>\r\n    <memo>kept\r\n</memo>"),
              std::string::npos)
        << stored;
    EXPECT_EQ(stored.find("Plan.dwg"), std::string::npos);
    EXPECT_EQ(stored.find("none.dwg"), std::string::npos);
}

TEST_F(DescriptionDialogTest, DsrFileIsStoredBeforeItIsDeleted) {
    File("a.dwg");
    // The file is named in upper case while the drawing is in lower case, so the lookup has to try
    // that spelling too.
    qeltest::WriteFile(Dir / "A.DSR", "from the other program");
    Open();
    Frv->HandleCopyData("DESCR=" + Folder() + "a.dwg");  // a path names no listed file
    EXPECT_TRUE(fs::exists(Dir / "A.DSR"));
    Frv->HandleCopyData("DESCR=a.dwg");
    EXPECT_FALSE(fs::exists(Dir / "A.DSR"));
    // The whole text of the file becomes the comment. With fields configured a comment has no
    // column, which is why the three cells stay empty.
    EXPECT_NE(qeltest::ReadFile(StorePath()).find("<memo>from the other program\r\n</memo>"),
              std::string::npos);
    EXPECT_EQ(Columns("a.dwg"), (QStringList{"", "", ""}));
}

TEST_F(DescriptionDialogTest, DsrFileStaysWhenTheStoreCannotBeWritten) {
    File("a.dwg");
    qeltest::WriteFile(Dir / "A.DSR", "only copy");
    fs::create_directories(StorePath() / "in-the-way");  // a store nothing can read or replace
    Open();
    // The import has to save first and delete second. If the file went before the save was known
    // to have worked, its text would be lost here.
    Frv->HandleCopyData("DESCR=a.dwg");
    EXPECT_EQ(qeltest::ReadFile(Dir / "A.DSR"), "only copy");
}

class KeywordsTest : public DescriptionDialogTest {
protected:
    void SetUp() override {
        DescriptionDialogTest::SetUp();
        // One leading blank stands for one level: Oak is below Wood, which is below Doors. Walls
        // comes before Doors so that the tree's sorting can be seen.
        qeltest::WriteFile(Root / "config" / "QELdesk" / "keywords.txt",
                           "Walls\n Brick\n Concrete\nDoors\n Wood\n  Oak\n");
    }
    // Gives null when the click opened no dialog. The search goes through the window's children,
    // so the dialog has to be made as a child of the window.
    TdlgKeys* OpenKeywords() {
        Frv->btnNewkey->click();
        return Frv->findChild<TdlgKeys*>();
    }
    // Finds the first item on any level with exactly this text, so the keyword file should hold a
    // text once.
    static QTreeWidgetItem* Node(TdlgKeys* keys, const QString& text) {
        auto found = keys->TreeView->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void Pick(TdlgKeys* keys, const QString& text) {
        keys->TreeView->setCurrentItem(Node(keys, text));
        keys->Button1->click();
    }
};

TEST_F(KeywordsTest, PlusAddsKeywordsBelowTheTopOnceAndSaveJoinsThem) {
    File("a.dwg");
    Open("a.dwg");
    TdlgKeys* keys = OpenKeywords();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->TreeView->topLevelItem(0)->text(0), "Doors") << "sorted by text";
    // Traced through: Walls is on the top level and Wood has a child, so neither is added; Brick
    // and Oak are. The second Brick is a repeat, and Concrete is refused because the typed
    // CONCRETE is the same word in another case.
    Pick(keys, "Walls");  // top level
    Pick(keys, "Wood");   // a group
    Pick(keys, "Brick");
    Pick(keys, "Oak");
    Pick(keys, "Brick");
    keys->Memo1->appendPlainText("CONCRETE");
    Pick(keys, "Concrete");
    EXPECT_EQ(keys->Memo1->toPlainText(), "Brick\nOak\nCONCRETE");
    // OK copies the list to the window's own box. The store is written by the button
    // btnAddkeytolist, which joins the lines with commas.
    keys->OKBtn->click();
    EXPECT_EQ(Frv->mkeys->toPlainText(), "Brick\nOak\nCONCRETE");
    EXPECT_TRUE(Frv->btnAddkeytolist->isEnabled());
    Frv->btnAddkeytolist->click();
    EXPECT_NE(qeltest::ReadFile(StorePath())
                  .find("<DWG name=\"a.dwg\" keywords=\"Brick,Oak,CONCRETE\"/>"),
              std::string::npos);
    // Saving an empty box keeps the DWG element with an empty keywords attribute instead of
    // removing it.
    Frv->mkeys->clear();
    Frv->btnAddkeytolist->click();
    EXPECT_NE(qeltest::ReadFile(StorePath()).find("<DWG name=\"a.dwg\" keywords=\"\"/>"),
              std::string::npos);
}

TEST_F(KeywordsTest, ATooDeepLineKeepsTheDialogClosed) {
    // Two blanks directly below a line of level 0 skip level 1. The reader reports the line and
    // its level, and no dialog comes into being.
    qeltest::WriteFile(Root / "config" / "QELdesk" / "keywords.txt", "Walls\n  Brick\n");
    File("a.dwg");
    Open("a.dwg");
    EXPECT_EQ(OpenKeywords(), nullptr);
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.back(), "Invalid level (2) for item \"Brick\"");
}

TEST_F(KeywordsTest, ScriptWithoutAnExistingDrawingIsNotWritten) {
    Store("<DWG name='gone.dwg' keywords='k'/>");
    Open();
    const fs::path script = Root / "keys.scr";
    // One answerer serves both clicks. After the first there must be no script file, since the
    // only drawing with keywords does not exist; once gone.dwg is created the same click writes
    // one.
    platform::TScopedDialogAnswerer answer([&](const platform::TDialogRequest& r) {
        EXPECT_EQ(r.Caption, "Save Script File");
        EXPECT_EQ(r.Filter, "Autocad Script Files|*.scr");
        return platform::TDialogAnswer{1, script.native()};
    });
    Frv->btnSavekeysnow->click();
    EXPECT_FALSE(fs::exists(script));
    File("gone.dwg");
    Frv->btnSavekeysnow->click();
    EXPECT_NE(qeltest::ReadFile(script).find("(setkeys \"k\")\r\n"), std::string::npos);
}

// Checks that each picture can be saved, not what it shows. Each dialog is closed before the next
// one is opened.
TEST_F(KeywordsTest, DialogsAndTabsGrabToPictures) {
    Store(
        "<dir>Tower block</dir><file name='a.dwg'><fd i='0'>Ground floor</fd>"
        "<fd i='1'>A-101</fd><fd i='2'>ACME</fd><memo>Issued for tender</memo></file>");
    File("a.dwg");
    Open("a.dwg");
    // A page that is not the current one would be missing from the picture of the window.
    Frv->bpage->setCurrentWidget(Frv->sgd->parentWidget());
    Frv->dfsSplitter1->setSizes({300, 300});
    Frv->Memo2->setPlainText("Issued for tender");
    Grab(Frv.get(), "descriptions-tab.png");
    Frv->Action(MainAction::Describe1)->trigger();
    Grab(&Dialog(), "edit-description.png");
    Dialog().CancelBtn->click();
    Frv->Action(MainAction::Descriptionfieldsnames1)->trigger();
    Grab(Dialog().dlfields.get(), "description-fields.png");
    Dialog().dlfields->reject();
    TdlgKeys* keys = OpenKeywords();
    ASSERT_NE(keys, nullptr);
    keys->TreeView->expandAll();
    Grab(keys, "keywords.png");
    keys->reject();
}

}  // namespace
