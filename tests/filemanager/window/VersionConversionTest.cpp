// Drawing version conversion through the converter library in the program folder: a stand-in
// library that writes what it was asked shows which call ran with which code and what became of
// the files; our own library converts a real drawing that reads back with its expected counts.
#include <QMenu>
#include <map>
#include <set>
#include <tuple>

#include "CAD/dwgdxf/DwgLoad.h"
#include "WindowFixture.h"
#include "filemanager/window/VersionConversion.h"
#include "platform/core/Streams.h"
#include "tests/support/Corpus.h"
#include "tests/support/ExpectedCounts.h"
#include "tests/support/RowCounts.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using quorvex::TTargetFormat;

namespace {

class VersionConversionTest : public qeltest::WindowTest {
protected:
    // The window with the library (when given) as the converter in its program folder.
    void MakeWindow(const char* library) {
        Programs = Root / "program";
        fs::create_directories(Programs);
        if (library) fs::create_symlink(library, Programs / kQuorvexLibrary);
        Make();
        Frv->SetProgramDir(Programs.native() + "/");
        List();
        Conversion().ShowWhenPresent();
    }
    // Lists the folder again after the test changed its files.
    void Relist() {
        if (!Frv->RefreshFolderChanges(Folder())) Frv->LoadFolder(Folder());
    }
    TVersionConversion& Conversion() const { return *Frv->findChild<TVersionConversion*>(); }
    // The item of the submenu ("to DWG " ...) with that caption in the file views' menu.
    QAction* Item(const char* submenu, const char* caption) const {
        for (QAction* sub : Conversion().ConvertTo1()->actions())
            if (sub->text() == submenu)
                for (QAction* item : sub->menu()->actions())
                    if (item->text() == caption) return item;
        return nullptr;
    }
    // The files of the folder with their contents, hidden ones too.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Dir))
            files[entry.path().filename()] = qeltest::ReadFile(entry.path());
        return files;
    }

    fs::path Programs;
};

TEST_F(VersionConversionTest, MenusShowOnlyWithTheLibrary) {
    for (const char* library : {static_cast<const char*>(nullptr), FAKE_QUORVEX}) {
        SCOPED_TRACE(library ? "with the library" : "without");
        MakeWindow(library);
        Frv->InitOnFirstIdle({Dir.native()});
        EXPECT_EQ(Conversion().ConvertTo1()->menuAction()->isVisible(), library != nullptr);
        EXPECT_EQ(Frv->Action(MainAction::ConvertDWGDXFDWF1)->isVisible(), library != nullptr);
        fs::remove_all(Programs);
    }
    ASSERT_NE(Item("to DWG ", "R 14"), nullptr);
    ASSERT_NE(Item("to DXF", "R 9"), nullptr);
    ASSERT_NE(Item("to DWF", "Ver. 6.0"), nullptr);
    // The Tools item holds the same three submenus.
    QMenu* tools = Frv->Action(MainAction::ConvertDWGDXFDWF1)->menu();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->actions().size(), 3);
    EXPECT_EQ(tools->actions()[0]->text(), "to DWG ");
}

// Each case converts one selected file through the stand-in, whose target tells the call and
// the code; no case leaves a temporary file behind.
TEST_F(VersionConversionTest, SelectedFilesConvertThroughTheLibrary) {
    struct Case {
        const char* What;
        std::map<std::string, std::string> Before;
        const char* Selected;
        const char* Submenu;
        const char* Caption;
        std::map<std::string, std::string> After;
        bool Reported;
    };
    const Case cases[] = {
        {"a DWG converts in place",
         {{"a.dwg", "old"}},
         "a.dwg",
         "to DWG ",
         "R 14",
         {{"a.dwg", "DWG2DWG 8"}},
         false},
        {"a DXF gets a DWG beside it",
         {{"a.dxf", "old"}},
         "a.dxf",
         "to DWG ",
         "R 2000",
         {{"a.dxf", "old"}, {"a.DWG", "DWG2DWG 12"}},
         false},
        {"a DWG becomes a DXF",
         {{"a.dwg", "old"}},
         "a.dwg",
         "to DXF",
         "R 12",
         {{"a.dwg", "old"}, {"a.DXF", "DWG2DWG 1"}},
         false},
        {"a DXF kept a DXF converts in place",
         {{"a.dxf", "old"}},
         "a.dxf",
         "to DXF",
         "R 9",
         {{"a.dxf", "DWG2DWG -5"}},
         false},
        {"a DWF goes through its own call",
         {{"a.dwf", "old"}},
         "a.dwf",
         "to DWG ",
         "R2013/2014",
         {{"a.dwf", "old"}, {"a.DWG", "DWF2DWG 60"}},
         false},
        {"a DWF to DWF does nothing",
         {{"a.dwf", "old"}},
         "a.dwf",
         "to DWF",
         "Ver. 4.2",
         {{"a.dwf", "old"}},
         false},
        {"other files are skipped",
         {{"a.txt", "old"}},
         "a.txt",
         "to DWG ",
         "R 14",
         {{"a.txt", "old"}},
         false},
        {"an existing target is replaced",
         {{"a.dxf", "old"}, {"a.DWG", "older"}},
         "a.dxf",
         "to DWG ",
         "R 2004-2006",
         {{"a.dxf", "old"}, {"a.DWG", "DWG2DWG 24"}},
         false},
        {"a failed conversion leaves the drawing and the user's plan_.DWG",
         {{"plan.dwg", "fail"}, {"plan_.DWG", "mine"}},
         "plan.dwg",
         "to DWG ",
         "R 2000",
         {{"plan.dwg", "fail"}, {"plan_.DWG", "mine"}},
         true},
        {"success without a written file is a failure",
         {{"a.dwg", "silent"}},
         "a.dwg",
         "to DWG ",
         "R 2000",
         {{"a.dwg", "silent"}},
         true},
        {"a failed conversion keeps an existing target",
         {{"a.dxf", "fail"}, {"a.DWG", "older"}},
         "a.dxf",
         "to DWG ",
         "R 2000",
         {{"a.dxf", "fail"}, {"a.DWG", "older"}},
         true},
    };
    MakeWindow(FAKE_QUORVEX);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        for (const auto& [name, text] : c.Before) File(name, text);
        Relist();
        Select(c.Selected);
        Shown.clear();
        QAction* item = Item(c.Submenu, c.Caption);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(Files(), c.After);
        ASSERT_EQ(Shown.size(), c.Reported ? 1u : 0u);
        if (c.Reported) {
            EXPECT_TRUE(Shown[0].starts_with("Not converted:\n" + std::string(c.Selected) + ": "))
                << Shown[0];
        }
        // The listing shows what the conversion made.
        for (const auto& [name, text] : c.After) EXPECT_NE(Row(name), nullptr) << name;
    }
}

TEST_F(VersionConversionTest, NothingSelectedOrNoLibraryIsTold) {
    File("a.dwg", "old");
    MakeWindow(nullptr);
    Item("to DWG ", "R 14")->trigger();
    Frv->Action(MainAction::ConvertDWGDXFDWF1)->trigger();
    EXPECT_EQ(Shown, (std::vector<std::string>{" Nothing to onvert", " Nothing to onvert"}));
    Shown.clear();
    Select("a.dwg");
    Frv->Action(MainAction::ConvertDWGDXFDWF1)->trigger();
    EXPECT_TRUE(Shown.empty());
    // Neither a library found by its bare name nor one of a relative folder is loaded.
    for (const std::string& folder : {std::string(), std::string("program/")}) {
        Frv->SetProgramDir(folder);
        Item("to DWG ", "R 14")->trigger();
    }
    EXPECT_EQ(Shown, (std::vector<std::string>{"Problem with loading quorvex.dll",
                                               "Problem with loading quorvex.dll"}));
    EXPECT_EQ(qeltest::ReadFile(Dir / "a.dwg"), "old");
}

// The target of a job by the source's extension in any letter case.
TEST(VersionConversionJobs, TargetsByExtension) {
    struct Case {
        const char* Path;
        TTargetFormat Format;
        const char* Target;  // null: skipped
        bool FromDwf;
    };
    const Case cases[] = {
        {"/d/a.DwG", TTargetFormat::Dwg, "/d/a.DwG", false},
        {"/d/a.b.dxf", TTargetFormat::Dwg, "/d/a.b.DWG", false},
        {"/d/a.dwf", TTargetFormat::Dxf, "/d/a.DXF", true},
        {"/d/a.dwf", TTargetFormat::Dwf, nullptr, false},
        {"/d/a.dwg", TTargetFormat::Dwf, "/d/a.DWF", false},
        {"/d.dwg/a", TTargetFormat::Dwg, nullptr, false},
        {"/d/a.dw", TTargetFormat::Dwg, nullptr, false},
    };
    for (const Case& c : cases) {
        const auto job = ConversionJob(c.Path, c.Format);
        ASSERT_EQ(job.has_value(), c.Target != nullptr) << c.Path;
        if (!job) continue;
        EXPECT_EQ(job->Target, c.Target) << c.Path;
        EXPECT_EQ(job->FromDwf, c.FromDwf) << c.Path;
    }
}

// Our library converts a real drawing into a DWG that reads back with the tables and layouts
// of the drawing's row of expected counts, and converts that DWG again; what it cannot write
// fails and leaves no file.
class VersionConversionCorpus : public VersionConversionTest {};

TEST_F(VersionConversionCorpus, OurLibraryWritesADrawingThatReadsBack) {
    const fs::path sample = qeltest::CorpusFolder() / "acadsharp" / "sample_AC1015_ascii.dxf";
    if (!fs::exists(sample)) GTEST_SKIP() << "no " << sample << " (set QEL_CORPUS)";
    const auto rows = qeltest::ExpectedCountsIn(sample.parent_path());
    const qeltest::JsonValue* row = rows ? rows->Find(sample.filename()) : nullptr;
    ASSERT_NE(row, nullptr);
    fs::copy_file(sample, Dir / "sample.dxf");
    File("a.dwf", "(DWF V06.00)");
    MakeWindow(OUR_QUORVEX);
    // The DXF file into an R2000 DWG beside it, that DWG in place into R2004.
    const std::set<std::string> fileBlocks = qeltest::DxfBlockNames(sample);
    for (const auto& [source, caption, version] :
         {std::tuple{"sample.dxf", "R 2000", ravlin::acR2000},
          std::tuple{"sample.DWG", "R 2004-2006", ravlin::acR2004}}) {
        SCOPED_TRACE(caption);
        Select(source);
        Item("to DWG ", caption)->trigger();
        EXPECT_EQ(Shown, std::vector<std::string>());
        auto copy = ravlin::MakeConverter<ravlin::TkwDWGConverter>();
        const ravlin::TdwgLoadResult read =
            ravlin::LoadDwg(*copy, platform::ReadFileBytes(Dir / "sample.DWG"));
        EXPECT_EQ(read.Version, version);
        EXPECT_EQ(read.Warning, "");
        qeltest::ExpectRowCounts(qeltest::RowCounts(*copy, fileBlocks), *row);
    }
    // R14 is no version the engine writes, DWF no format it reads.
    Shown.clear();
    Select("sample.dxf");
    Item("to DWG ", "R 14")->trigger();
    Select("a.dwf");
    Item("to DXF", "R 12")->trigger();
    EXPECT_EQ(Shown, (std::vector<std::string>{
                         "Not converted:\nsample.dxf: the converter cannot write this version",
                         "Not converted:\na.dwf: the converter cannot read this file"}));
    EXPECT_FALSE(fs::exists(Dir / "a.DXF"));
}

}  // namespace
