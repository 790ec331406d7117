// "Fullscreen View" on the archive tab: the focused entry is extracted into the work folder and
// its viewer, a stand-in that records its arguments, told to delete it.
#include <gtest/gtest.h>

#include <QAction>
#include <QTreeWidget>

#include "ArchiveFixtures.h"
#include "FakePrograms.h"
#include "WindowFixture.h"
#include "filemanager/archive/ArchivePanel.h"
#include "filemanager/window/ViewerRouting.h"

namespace {

namespace fs = std::filesystem;
using namespace qeldesk;

class ViewingEntriesTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterArchivePanel();
        Programs = std::make_unique<qeltest::FakePrograms>(Root / "programs");
        ASSERT_TRUE(qeltest::MakeArchive(Dir / "set.zip", {{"pics/photo.JPG", "jpeg bytes", ""},
                                                           {"scan.gp4", "gp4 bytes", ""},
                                                           {"ps.plt", "%!PS-Adobe-3.0\n", ""}}));
        Make();
        Frv->SetProgramDir(Programs->FolderText());
        Panel = dynamic_cast<TArchivePanel*>(Frv->Archive());
        ASSERT_NE(Panel, nullptr);
        Show();
        List();
        Select("set.zip");
        ASSERT_TRUE(Panel->TryOpenArchive());
    }
    void TearDown() override {
        WindowTest::TearDown();
        SetArchivePortMaker({});
    }
    // Views the entry of that name from the focused archive list.
    void View(const std::string& name) {
        QTreeWidget* list = Frv->ListView2;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(TArchivePanel::colName).toStdString() == name)
                list->setCurrentItem(list->topLevelItem(i));
        FocusPane(list);
        Frv->Action(MainAction::aViewer)->trigger();
    }
    // The viewer got an extracted copy of the entry and the switch that deletes it.
    void ExpectExtracted(const std::string& program, const std::string& tail,
                         const std::string& bytes) {
        const std::vector<std::string> args = Programs->Arguments(program);
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[1], "/d");
        EXPECT_TRUE(args[0].ends_with(tail)) << args[0];
        EXPECT_EQ(qeltest::ReadFile(args[0]), bytes);
    }

    std::unique_ptr<qeltest::FakePrograms> Programs;
    TArchivePanel* Panel = nullptr;
};

TEST_F(ViewingEntriesTest, EntriesAreExtractedAndTheirViewerToldToDeleteThem) {
    Programs->Make(kRastiv);
    Programs->Make(kDornelc);
    Programs->Make(kTextEditor);
    View("photo.JPG");
    ExpectExtracted(kRastiv, "/pics/photo.JPG", "jpeg bytes");
    Programs->Clear();
    View("scan.gp4");
    ExpectExtracted(kRastiv, "/scan.gp4", "gp4 bytes");
    // Inside an archive a PostScript plot file is taken for a plot file.
    View("ps.plt");
    ExpectExtracted(kDornelc, "/ps.plt", "%!PS-Adobe-3.0\n");
    EXPECT_FALSE(Programs->Ran(kTextEditor));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(ViewingEntriesTest, NoFocusedEntryIsTold) {
    Programs->Make(kRastiv);
    Frv->ListView2->setCurrentItem(nullptr);
    FocusPane(Frv->ListView2);
    Frv->Action(MainAction::aViewer)->trigger();
    EXPECT_EQ(Shown, std::vector<std::string>{"No files selected!"});
    EXPECT_FALSE(Programs->Ran(kRastiv));
}

}  // namespace
