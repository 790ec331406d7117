// The list as documents: the delimited export with the report options, the printed list
// replayed into a PDF file, and the HTML pages with their pictures.
#include <QAction>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "filemanager/common/PictureMakers.h"
#include "filemanager/report/PreviewForm.h"
#include "filemanager/report/PrintObject.h"
#include "filemanager/window/HtmlPages.h"
#include "filemanager/window/ListReports.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ThumbPanel.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace qeldesk;

namespace {

// Name, size, date and description columns; a folder, a.dwg and a name holding quotes.
TListTable SampleList(size_t columns = 4) {
    TListTable list;
    list.Captions = {"File Name", "Size", "Date", "Description"};
    list.Captions.resize(columns);
    list.Rows = {{"sub", true, {"", "1.1.2024"}},
                 {"a.dwg", false, {"10 KB", "2.1.2024", "Plan"}},
                 {"say \"hi\".txt", false, {"1 KB", "3.1.2024", "a \"b\""}}};
    for (TListRow& row : list.Rows) row.Fields.resize(std::min(row.Fields.size(), columns - 1));
    return list;
}

struct ExportCase {
    const char* Name;
    size_t Columns;
    TListExport Options;
    const char* Text;
};

const ExportCase kExportCases[] = {
    {"CommaQuotedAllColumns",
     4,
     {{true, true, true}, true, ldComma},
     "\"File Name\",\"Size\",\"Date\",\"Description\"\r\n"
     "\"a.dwg\",\"10 KB\",\"2.1.2024\",\"Plan\"\r\n"
     "\"say \"\"hi\"\".txt\",\"1 KB\",\"3.1.2024\",\"a \"\"b\"\"\"\r\n"},
    // The excluded last column leaves the delimiter after the size.
    {"DateExcludedOfThree",
     3,
     {{true, true, false}, false, ldTab},
     "File Name\tSize\t\r\n"
     "a.dwg\t10 KB\t\r\n"
     "say \"hi\".txt\t1 KB\t\r\n"},
    // The name keeps its delimiter when nothing follows; a missing field is empty.
    {"NameOnlyWithoutExtension",
     3,
     {{false, false, false}, false, ldBlank},
     "File Name \r\n"
     "a \r\n"
     "say \"hi\" \r\n"},
    {"SizeExcludedBlank",
     4,
     {{true, false, true}, false, ldBlank},
     "File Name Date Description\r\n"
     "a.dwg 2.1.2024 Plan\r\n"
     "say \"hi\".txt 3.1.2024 a \"b\"\r\n"},
};

void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.Name;
}

class ListExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ListExportTest, WritesTheColumnsTheOptionsKeep) {
    const ExportCase& c = GetParam();
    EXPECT_EQ(ExportListText(SampleList(c.Columns), c.Options), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListExportTest, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Pictures of drawings: three a row on the simple page, one a row beside its fields on the
// detailed page; names escaped in the captions and percent-encoded in the image references.
const char* const kPageHead =
    "<TABLE WIDTH = \"100%\" BORDER=\"4\">\n<HTML>\n<TITLE>DWG Thumbnail</TITLE>\n<HEAD>\n"
    "</HEAD>\n<BODY> \n<TABLE WIDTH = \"100%\" BORDER=\"1\">\n";
const char* const kPageTail = "</TR>\n</TABLE>\n</BODY>\n</HTML>\n";

struct HtmlCase {
    const char* Name;
    std::vector<const char*> Drawings;
    THtmlPage Page;
    std::string Body;  // between the head and the tail
};

std::string PictureCell(const std::string& jpeg, const std::string& caption) {
    return "<TD width=33% ALIGN=Center  >\n<IMG SRC=\"" + jpeg + "\"  ><br>\n" + caption +
           "\n</TD>\n";
}

const HtmlCase kHtmlCases[] = {
    {"SimpleFourDrawingsMakeTwoRows",
     {"a.dwg", "b.DWG", "c.Dwg", "plan.dwg"},
     {false, {}, false, 3},
     "<TR>\n" + PictureCell("a.jpg", "a.DWG") + PictureCell("b.jpg", "b.DWG") +
         PictureCell("c.jpg", "c.DWG") + "</TR>\n<TR>\n" + PictureCell("plan.jpg", "plan.DWG")},
    {"SimpleEscapesNames",
     {"a<b & \"c\".dwg"},
     {false, {}, false, 3},
     "<TR>\n" + PictureCell("a%3Cb%20%26%20%22c%22.jpg", "a&lt;b &amp; &quot;c&quot;.DWG")},
    // Drawings whose names differ only in the extension's case share no picture: each has its
    // own, under its whole name, the others keep the plain one.
    {"SimpleSharedPictureNamesTakeTheWholeName",
     {"a.dwg", "a.DWG", "b.dwg"},
     {false, {}, false, 3},
     "<TR>\n" + PictureCell("a.dwg.jpg", "a.DWG") + PictureCell("a.DWG.jpg", "a.DWG") +
         PictureCell("b.jpg", "b.DWG")},
    {"SimpleWholeNameTakenGetsANumber",
     {"a.dwg", "a.dwg.dwg", "a.DWG"},
     {false, {}, false, 3},
     "<TR>\n" + PictureCell("a.dwg-2.jpg", "a.DWG") + PictureCell("a.dwg.jpg", "a.dwg.DWG") +
         PictureCell("a.DWG.jpg", "a.DWG")},
    {"DetailedAllFields",
     {"plan.dwg"},
     {true, {}, false, 3},
     "<TR>\n" + PictureCell("plan.jpg", "plan.DWG") +
         "<TD  ALIGN=left  >\n10 KB\n<br>\n2.1.2024\n<br>\nPlan &lt;1&gt;\n</TD>\n</TR>\n"},
    {"DetailedSizeExcludedStartsWithABreak",
     {"plan.dwg"},
     {true, {true, false, true}, true, 3},
     "<TR>\n" + PictureCell("plan.jpg", "plan.DWG") +
         "<TD  ALIGN=right  >\n<br>\n2.1.2024\n<br>\nPlan &lt;1&gt;\n</TD>\n</TR>\n"},
    {"DetailedDateExcludedKeepsTwoBreaks",
     {"plan.dwg"},
     {true, {true, true, false}, false, 3},
     "<TR>\n" + PictureCell("plan.jpg", "plan.DWG") +
         "<TD  ALIGN=left  >\n10 KB\n<br>\n<br>\nPlan &lt;1&gt;\n</TD>\n</TR>\n"},
};

void PrintTo(const HtmlCase& c, std::ostream* os) {
    *os << c.Name;
}

class HtmlPageTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlPageTest, WritesTheLinesOfThePage) {
    const HtmlCase& c = GetParam();
    std::vector<THtmlDrawing> drawings;
    for (const char* name : c.Drawings)
        drawings.push_back({name, {"10 KB", "2.1.2024", "Plan <1>"}, {1}});
    std::string text;
    for (const std::string& line : HtmlPageLines(drawings, c.Page)) text += line + "\n";
    const std::string font = c.Page.Detailed ? "" : "<font face = \"Rod Transparent\">\n";
    EXPECT_EQ(text, font + kPageHead + c.Body + kPageTail);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtmlPageTest, ::testing::ValuesIn(kHtmlCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each drawing's picture is written to its own file, the one its page names.
TEST(HtmlPageFiles, DrawingsOfOneNameKeepTheirOwnPictures) {
    qeltest::TempFolder folder;
    const std::string out = folder.Path().native() + "/";
    const std::vector<THtmlDrawing> drawings = {
        {"a.dwg", {}, {1, 1}}, {"a.DWG", {}, {2, 2}}, {"b.dwg", {}, {3}}, {"c.dwg", {}, {}}};
    ASSERT_TRUE(WriteHtmlPage(out, drawings, {}, nullptr));
    EXPECT_EQ(qeltest::ReadFile(out + "a.dwg.jpg"), std::string("\1\1"));
    EXPECT_EQ(qeltest::ReadFile(out + "a.DWG.jpg"), std::string("\2\2"));
    EXPECT_EQ(qeltest::ReadFile(out + "b.jpg"), std::string("\3"));
    EXPECT_FALSE(fs::exists(out + "a.jpg"));
    EXPECT_FALSE(fs::exists(out + "c.jpg"));
    const std::string page = qeltest::ReadFile(out + "DWGs.htm");
    EXPECT_NE(page.find("<IMG SRC=\"a.dwg.jpg\""), std::string::npos);
    EXPECT_NE(page.find("<IMG SRC=\"a.DWG.jpg\""), std::string::npos);
}

class ListReportsTest : public qeltest::WindowTest {
protected:
    // Answers the file and folder dialogs with `path` (cancels with an empty one) and the
    // questions with `question`, and records what was asked.
    void AnswerWith(std::string path, int32_t question = platform::mrYes) {
        Answer.reset();  // the scope it ends restores the fixture's answerer
        Asked.clear();
        Answer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this, path, question](const platform::TDialogRequest& r) {
                Asked.push_back(r);
                if (r.Kind == platform::TDialogKind::MessageDlg)
                    return platform::TDialogAnswer{question, {}};
                return platform::TDialogAnswer{path.empty() ? 0 : 1, path};
            });
    }
    std::unique_ptr<platform::TScopedDialogAnswerer> Answer;
    std::vector<platform::TDialogRequest> Asked;
};

TEST_F(ListReportsTest, ExportWritesTheListedFilesWithTheStoredOptions) {
    Make();
    fs::create_directories(Dir / "sub");
    File("a.dwg", std::string(10240, 'x'));
    File("b.txt");
    List();
    Frv->PagesDlg->SetChecked("cbxQuote", true);
    Frv->PagesDlg->SetChecked("cbxExDate", false);
    const fs::path out = Root / "list";
    AnswerWith(out.native());
    Frv->Action(MainAction::Exporttofile1)->trigger();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Caption, "Save report as");
    // The dialog's default extension is added to a name without one.
    const std::string text = qeltest::ReadFile(out.native() + ".txt");
    // Every file of the list in its order; the folders give no line.
    std::string expected = "\"File Name\" \"Size\" \"Description\"\r\n";
    for (const std::string& name : Rows())
        if (name == "a.dwg" || name == "b.txt")
            expected += "\"" + name + "\" \"" + Row(name)->text(1).toStdString() + "\" \"\"\r\n";
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("\"a.dwg\" \"10.00 K\""), std::string::npos);

    // Cancelled, nothing is written.
    fs::remove(out.native() + ".txt");
    AnswerWith("");
    Frv->Action(MainAction::Exporttofile1)->trigger();
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_FALSE(fs::exists(out.native() + ".txt"));
}

// The window's HTML commands with pictures the test's maker paints red.
class HtmlCommandsTest : public ListReportsTest {
protected:
    void SetUp() override {
        ListReportsTest::SetUp();
        const TPictureMaker red = [](const TPictureRequest& r) {
            r.Small.Fill(platform::RGBColor(255, 0, 0));
            return true;
        };
        PictureMakers().LoadDwgThumbnail = red;
        PictureMakers().RenderDwgThumbnail = red;
    }
    void TearDown() override {
        PictureMakers() = {};
        ListReportsTest::TearDown();
    }
};

TEST_F(HtmlCommandsTest, ASelectionWithoutDrawingsWritesNothingAndAsksNothing) {
    Make();
    File("b.txt");
    File("c.dxf");
    List();
    Frv->SelectAll1Click();
    AnswerWith((Root / "out").native());
    Frv->Action(MainAction::CreateHTML1)->trigger();
    Frv->Action(MainAction::DetailedHtml1)->trigger();
    EXPECT_TRUE(Asked.empty());
    EXPECT_FALSE(fs::exists(Root / "out"));
}

TEST_F(HtmlCommandsTest, PagesShowTheSelectedDrawingsAndAskBeforeReplacing) {
    Make();
    File("plan.dwg");
    File("a.DWG");
    File("b.txt");
    List();
    Frv->SelectAll1Click();
    const fs::path out = Root / "out";
    fs::create_directories(out);
    AnswerWith(out.native());
    Frv->Action(MainAction::CreateHTML1)->trigger();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Kind, platform::TDialogKind::SelectDirectory);
    for (const char* jpeg : {"plan.jpg", "a.jpg"}) {
        const QImage picture(QString::fromStdString((out / jpeg).native()));
        ASSERT_FALSE(picture.isNull()) << jpeg;
        EXPECT_EQ(picture.size(), Frv->ThumbPanel().LargeSize());
        EXPECT_GT(qRed(picture.pixel(5, 5)), 200);
        EXPECT_LT(qGreen(picture.pixel(5, 5)), 60);
    }
    const std::string page = qeltest::ReadFile(out / "DWGs.htm");
    EXPECT_NE(page.find("<IMG SRC=\"plan.jpg\"  ><br>\r\nplan.DWG\r\n</TD>\r\n"),
              std::string::npos);
    EXPECT_EQ(page.find("b.txt"), std::string::npos);
    // Only the focused file stays selected.
    EXPECT_LE(Frv->SelectedRecords().size(), 1u);

    // The detailed page over them: the user is asked first and may keep the files.
    qeltest::WriteFile(out / "DWGs.htm", "old");
    Frv->SelectAll1Click();
    AnswerWith(out.native(), platform::mrNo);
    Frv->Action(MainAction::DetailedHtml1)->trigger();
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[1].Kind, platform::TDialogKind::MessageDlg);
    for (const char* name : {"DWGs.htm", "plan.jpg", "a.jpg"})
        EXPECT_NE(Asked[1].Text.find(name), std::string::npos) << Asked[1].Text;
    EXPECT_EQ(qeltest::ReadFile(out / "DWGs.htm"), "old");

    Frv->SelectAll1Click();
    AnswerWith(out.native(), platform::mrYes);
    Frv->Action(MainAction::DetailedHtml1)->trigger();
    EXPECT_NE(qeltest::ReadFile(out / "DWGs.htm").find("<TD  ALIGN=left  >"), std::string::npos);
}

// The printed list, printed straight into a PDF file in place of the preview.
class PrintListTest : public ListReportsTest {
protected:
    void SetUp() override {
        ListReportsTest::SetUp();
        Pdf = (Root / "list.pdf").native();
        Previous = platform::SetDialogRunner([this](QDialog& d) {
            auto* print = dynamic_cast<QPrintDialog*>(&d);
            if (!print) return int32_t(QDialog::Rejected);
            ++PrintDialogs;
            EXPECT_TRUE(print->testOption(QAbstractPrintDialog::PrintSelection));
            print->printer()->setPrintRange(Range);
            return int32_t(Accept ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    void TearDown() override {
        platform::SetDialogRunner(std::move(Previous));
        ListReportsTest::TearDown();
    }
    // The window's report printer, printing at once into the PDF.
    TMWPrintObject& Printer() {
        TMWPrintObject& prn = Frv->ListReports().prn();
        prn.Preview = false;
        prn.Printer().setOutputFormat(QPrinter::PdfFormat);
        prn.Printer().setOutputFileName(QString::fromStdString(Pdf));
        prn.Printer().setResolution(300);
        return prn;
    }
    // A poppler tool over the PDF, writing to its standard output.
    std::string Tool(const std::string& command, const char* out = "") {
        return qeltest::RunCommand(command + " '" + Pdf + "'" + out).Output;
    }
    int Pages() {
        const std::string info = Tool("pdfinfo");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    std::string PageText(int page) {
        const std::string n = std::to_string(page);
        return Tool("pdftotext -layout -f " + n + " -l " + n, " -");
    }
    // Page n at 72 pixels an inch, one pixel a point.
    QImage Render(int page) {
        const std::string n = std::to_string(page), prefix = (Root / ("page" + n)).native();
        Tool("pdftoppm -gray -r 72 -singlefile -f " + n + " -l " + n,
             (" '" + prefix + "'").c_str());
        return QImage(QString::fromStdString(prefix + ".pgm"));
    }
    // The left edge, in points, of the first word of page 1 that is exactly `word`.
    double WordLeft(const std::string& word) {
        const std::string html = Tool("pdftotext -bbox -f 1 -l 1", " -");
        const std::string tail = ">" + word + "</word>";
        const size_t end = html.find(tail);
        if (end == std::string::npos) return -1;
        const size_t at = html.rfind("xMin=\"", end);
        return std::stod(html.substr(at + 6));
    }

    std::string Pdf;
    platform::TDialogRunner Previous;
    QPrinter::PrintRange Range = QPrinter::AllPages;
    bool Accept = true;
    int PrintDialogs = 0;
};

TEST_F(PrintListTest, TheSelectionRangePrintsTheSelectedFilesAndNothingWithoutThem) {
    Make();
    File("a.dwg");
    File("b.dwg");
    List();
    Printer();
    Frv->ListView1->clearSelection();
    Range = QPrinter::Selection;
    Frv->Action(MainAction::Print1)->trigger();
    EXPECT_EQ(PrintDialogs, 1);
    EXPECT_FALSE(fs::exists(Pdf));
    Select("b.dwg");
    Frv->Action(MainAction::Print1)->trigger();
    const std::string text = PageText(1);
    EXPECT_NE(text.find("b.dwg"), std::string::npos) << text;
    EXPECT_EQ(text.find("a.dwg"), std::string::npos) << text;
    fs::remove(Pdf);
    // Cancelled, neither.
    Range = QPrinter::AllPages;
    Accept = false;
    Frv->Action(MainAction::Print1)->trigger();
    EXPECT_FALSE(fs::exists(Pdf));
}

TEST_F(PrintListTest, ALongListContinuesOnPagesWithTheTitleBoxAndTheirNumbers) {
    Make();
    for (int i = 0; i < 120; ++i) File("f" + std::to_string(1000 + i) + ".dwg");
    fs::create_directories(Dir / "sub");
    List();
    Printer();
    Frv->Action(MainAction::Print1)->trigger();
    const int pages = Pages();
    ASSERT_GE(pages, 2);
    int rows = 0;
    for (int p = 1; p <= pages; ++p) {
        const std::string text = PageText(p);
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(Folder()), std::string::npos);
        EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)),
                  std::string::npos);
        // The headings stand on the first page only.
        EXPECT_EQ(text.find("File Name") != std::string::npos, p == 1);
        EXPECT_EQ(text.find("sub"), std::string::npos);
        for (size_t at = text.find(".dwg"); at != std::string::npos; at = text.find(".dwg", at + 1))
            ++rows;
    }
    EXPECT_EQ(rows, 120);
    // The title box's top edge at half an inch, from the left margin across the page: a line
    // one printer pixel wide, light grey at this resolution.
    const QImage last = Render(pages);
    ASSERT_FALSE(last.isNull());
    for (int x : {40, 200, 500}) {
        int darkest = 255;
        for (int y = 34; y <= 38; ++y) darkest = std::min(darkest, qGray(last.pixel(x, y)));
        EXPECT_LT(darkest, 240) << x;
    }
}

TEST_F(PrintListTest, AnExcludedColumnTakesNoRoom) {
    Make();
    File("a.dwg", std::string(5000, 'x'));
    List();
    Printer();
    Frv->Action(MainAction::Print1)->trigger();
    const double date = WordLeft("Date"), description = WordLeft("Description");
    ASSERT_GT(date, 0);
    ASSERT_GT(description, date);
    // Without the date, the next column starts where the date did: its width and the 0.2-inch
    // gap are gone.
    Frv->PagesDlg->SetChecked("cbxDate", false);
    fs::remove(Pdf);
    Frv->Action(MainAction::Print1)->trigger();
    EXPECT_EQ(WordLeft("Date"), -1);
    EXPECT_NEAR(WordLeft("Description"), date, 0.5);
    // Without the extension, the name is printed bare.
    EXPECT_NE(PageText(1).find("a.dwg"), std::string::npos);
    Frv->PagesDlg->SetChecked("cbxExt", false);
    fs::remove(Pdf);
    Frv->Action(MainAction::Print1)->trigger();
    EXPECT_EQ(PageText(1).find("a.dwg"), std::string::npos);
    EXPECT_NE(WordLeft("a"), -1);
}

TEST_F(PrintListTest, ThePreviewShowsTheListAtFullSize) {
    Make();
    File("plan.dwg", std::string(2048, 'x'));
    File("notes.txt");
    List();
    TMWPrintObject& prn = Printer();
    prn.Preview = true;
    bool shown = false;
    platform::SetDialogRunner([&](QDialog& d) {
        if (dynamic_cast<QPrintDialog*>(&d)) return int32_t(QDialog::Accepted);
        if (auto* form = dynamic_cast<TPreviewForm*>(&d)) {
            shown = true;
            form->resize(900, 1000);
            form->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
            EXPECT_TRUE(form->grab().save(
                QString::fromStdString((PictureFolder() / "list-report-preview.png").native())));
        }
        return int32_t(QDialog::Rejected);
    });
    Frv->Action(MainAction::Print1)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fs::exists(Pdf));
}

}  // namespace
