// The list as documents: the delimited export with the report options, and the command that
// writes it from the window's list.
#include <QAction>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "filemanager/window/ListReports.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "platform/ui/Dialogs.h"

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

class ListReportsTest : public qeltest::WindowTest {
protected:
    // Answers the file and folder dialogs with `path` (cancels with an empty one) and records
    // what was asked.
    void AnswerWith(std::string path) {
        Answer.reset();  // the scope it ends restores the fixture's answerer
        Asked.clear();
        Answer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this, path](const platform::TDialogRequest& r) {
                Asked.push_back(r);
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

}  // namespace
