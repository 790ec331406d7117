// "Send PLT to Plotter" against a print sink that records every job: the order of the jobs over
// files and copies, their exact bytes and chunks, the list the dialog builds from ticked folders
// and files, and what a failing step tells the user and leaves unsent.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "filemanager/window/PlotSender.h"
#include "platform/system/RawPrint.h"

namespace fs = std::filesystem;
using namespace qeldesk;
using platform::TRawJobStep;

namespace {

// One print job as the sink saw it: Data is everything written, joined, and Chunks holds the size
// of each write.
struct RecordedJob {
    std::string Device, Document, Data;
    std::vector<size_t> Chunks;
    bool Ended = false, Aborted = false;
};

// What the sinks of one test saw, and the step that is to fail.
struct PrintLog {
    std::vector<RecordedJob> Jobs;
    // Counted apart from the jobs, because a printer that fails to open never gets one.
    int Opened = 0, Closed = 0;
    // Done matches none of the steps the sink compares it with, so by default everything succeeds.
    TRawJobStep FailAt = TRawJobStep::Done;
};

// Keeps what it is told in a shared log, so the record survives the sink and several sinks can add
// to the same one. Each step records first and reports failure afterwards, so a failing step still
// shows up in the log.
class RecordingSink : public platform::TRawPrintSink {
public:
    explicit RecordingSink(std::shared_ptr<PrintLog> log) : FLog(std::move(log)) {}
    std::vector<platform::TPrinterQueue> Queues() override {
        // The second queue carries the default flag, so a dialog that simply took the first one
        // would be noticed.
        return {{"Office laser", "laser", false}, {"Big plotter", "plotter", true}};
    }
    bool OpenPrinter(const std::string& device) override {
        // Remembered because StartDoc is given the document's name but not the device.
        FDevice = device;
        ++FLog->Opened;
        return FLog->FailAt != TRawJobStep::OpenPrinter;
    }
    bool StartDoc(const std::string& name) override {
        // The job is added even when this step is set to fail. The later steps write to the last
        // job, so they need a StartDoc before them.
        FLog->Jobs.push_back({FDevice, name, {}, {}, false, false});
        return FLog->FailAt != TRawJobStep::StartDoc;
    }
    bool WritePrinter(std::span<const uint8_t> bytes) override {
        FLog->Jobs.back().Data.append(bytes.begin(), bytes.end());
        FLog->Jobs.back().Chunks.push_back(bytes.size());
        return FLog->FailAt != TRawJobStep::WritePrinter;
    }
    bool EndDoc() override {
        FLog->Jobs.back().Ended = true;
        return FLog->FailAt != TRawJobStep::EndDoc;
    }
    void AbortDoc() override { FLog->Jobs.back().Aborted = true; }
    bool ClosePrinter() override {
        ++FLog->Closed;
        return FLog->FailAt != TRawJobStep::ClosePrinter;
    }

private:
    std::shared_ptr<PrintLog> FLog;
    std::string FDevice;
};

// Puts recording sinks in place of real printing for the length of a test, so that clicking OK
// reaches no printer.
class PlotSenderTest : public qeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The maker runs whenever a sink is asked for, and each sink shares this fixture's log.
        // The previous maker is kept for TearDown.
        FPrevious = SetPrintSinkMaker([this] { return std::make_unique<RecordingSink>(Log); });
    }
    void TearDown() override {
        // The dialog goes first, while the maker it may use and the folder it shows still exist.
        Dlg.reset();
        SetPrintSinkMaker(FPrevious);
        WindowTest::TearDown();
    }
    // Names are relative to the test folder; the dialog turns them into full paths, as the
    // recorded document names show.
    void Open(const std::vector<std::string>& names) {
        Dlg = std::make_unique<TdlgSendPlt>(nullptr, names, Folder());
    }
    template <typename T>
    T* Child(const char* name) const {
        T* child = Dlg->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The buttons carry their caption as object name, so changing a caption breaks these lookups.
    void Click(const char* caption) { Child<QPushButton>(caption)->click(); }
    // Ticks an entry of the folder tree or the file list.
    void Tick(const char* view, const fs::path& path) {
        // Ticks through the model and not by mouse, so the entry need not be visible or scrolled
        // to.
        auto* model = qobject_cast<QFileSystemModel*>(Child<QTreeView>(view)->model());
        QModelIndex index = model->index(QString::fromStdString(path.native()));
        ASSERT_TRUE(index.isValid()) << path;
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
    }
    // Chooses a folder in the tree; the file list shows its files.
    void Browse(const fs::path& folder) {
        auto* tree = Child<QTreeView>("tree");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        tree->setCurrentIndex(model->index(QString::fromStdString(folder.native())));
    }
    // The names the file list shows, once they are the ones expected or three seconds passed.
    std::vector<std::string> ListShows(const std::vector<std::string>& expected) const {
        // The file system model reads folders in the background, so rows may arrive later. Waiting
        // keeps the event loop running, and the names are returned in any case, so a mismatch
        // shows what was really listed. They are sorted so that the order of the view does not
        // matter.
        auto* list = Child<QTreeView>("shlist");
        auto names = [&] {
            std::vector<std::string> out;
            QModelIndex root = list->rootIndex();
            for (int i = 0; i < list->model()->rowCount(root); ++i)
                out.push_back(list->model()->index(i, 0, root).data().toString().toStdString());
            std::sort(out.begin(), out.end());
            return out;
        };
        (void)QTest::qWaitFor([&] { return names() == expected; }, 3000);
        return names();
    }
    // Paths relative to the test folder, in the order in which they would be sent.
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        for (const std::string& path : Dlg->Files())
            out.push_back(fs::relative(path, Dir).generic_string());
        return out;
    }

    // The sinks hold this same object, so a test starts afresh by assigning new contents to it,
    // not by replacing the pointer.
    std::shared_ptr<PrintLog> Log = std::make_shared<PrintLog>();
    std::unique_ptr<TdlgSendPlt> Dlg;

private:
    TPrintSinkMaker FPrevious;
};

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // The slow second term breaks the repetition every 256 bytes: byte 0 is 0, but byte 256 is
    // 1793, which is 1 in a single byte. Chunks swapped or sent twice therefore change the data.
    // Zero bytes occur too, so treating the data as text would be noticed.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST_F(PlotSenderTest, FilesGoOneCopyAfterAnotherWithTheirExactBytesInChunks) {
    // Two full chunks and a rest: 2 * 32768 + 4464 = 70000 bytes.
    const std::string big = Pattern(2 * platform::RawChunkSize + 4464);
    File("big.plt", big);
    File("empty.plt", "");
    Open({"big.plt", "empty.plt"});
    // The default queue is the one chosen at first.
    ASSERT_EQ(Child<QTreeWidget>("ListView1")->currentItem()->text(1), "plotter");
    Child<QSpinBox>("SpinEdit1")->setValue(2);
    Click("OK");

    ASSERT_EQ(Log->Jobs.size(), 4u);
    const std::string paths[] = {Folder() + "big.plt", Folder() + "empty.plt"};
    for (size_t i = 0; i < 4; ++i) {
        const RecordedJob& job = Log->Jobs[i];
        EXPECT_EQ(job.Device, "plotter");
        // The whole list is sent once before the second copy begins: big, empty, big, empty. Hence
        // the remainder by two picks the path.
        EXPECT_EQ(job.Document, paths[i % 2]) << i;
        EXPECT_TRUE(job.Ended);
        EXPECT_FALSE(job.Aborted);
    }
    EXPECT_EQ(Log->Jobs[0].Data, big);
    EXPECT_EQ(Log->Jobs[0].Chunks, (std::vector<size_t>{32768, 32768, 4464}));
    EXPECT_EQ(Log->Jobs[2].Data, big);
    // An empty file is a job without data.
    EXPECT_TRUE(Log->Jobs[1].Chunks.empty());
    EXPECT_EQ(Log->Opened, 4);
    EXPECT_EQ(Log->Closed, 4);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(Dlg->result(), QDialog::Accepted);
}

TEST_F(PlotSenderTest, AFailingStepTellsWhichAndStopsTheFilesAfterIt) {
    // A failed close comes when the job is already complete, so the next file still goes out; each
    // earlier failure ends the run.
    struct Case {
        TRawJobStep Step;
        const char* Message;
        size_t Jobs;     // started
        int Opened;      // printers opened
        bool Continues;  // the second file is sent all the same
    };
    const Case cases[] = {
        {TRawJobStep::OpenPrinter, "Error:OpenPrinter!", 0, 1, false},
        {TRawJobStep::StartDoc, "Error:StartDocPrinter!", 1, 1, false},
        {TRawJobStep::WritePrinter, "Error:WritePrinter!", 1, 1, false},
        {TRawJobStep::EndDoc, "Error:EndDocPrinter!", 1, 1, false},
        {TRawJobStep::ClosePrinter, "Error:ClosePrinter!", 2, 2, true},
    };
    File("1.plt", "IN;SP1;PD0,0;");
    File("2.plt", "IN;SP2;");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        *Log = PrintLog{};
        // Set after the log has been emptied, which would otherwise put it back to Done, and
        // before OK starts the sending.
        Log->FailAt = c.Step;
        Shown.clear();
        Open({"1.plt", "2.plt"});
        Click("OK");
        EXPECT_EQ(Log->Jobs.size(), c.Jobs);
        EXPECT_EQ(Log->Opened, c.Opened);
        // The failing close happens for both files and is reported for each; the other steps stop
        // at the first file with one message.
        const size_t messages = c.Continues ? 2 : 1;
        EXPECT_EQ(Shown, std::vector<std::string>(messages, c.Message));
        // The job of a failed start, write or end is dropped; the printer is closed again.
        if (!c.Continues && c.Jobs == 1) {
            EXPECT_TRUE(Log->Jobs[0].Aborted);
            EXPECT_EQ(Log->Closed, 1);
        }
    }
}

TEST_F(PlotSenderTest, WithNoPrinterChosenNothingIsSent) {
    File("1.plt", "IN;");
    Open({"1.plt"});
    // Clearing the selection leaves the current item in place, so this shows that sending goes by
    // the selected row.
    Child<QTreeWidget>("ListView1")->clearSelection();
    Click("OK");
    EXPECT_TRUE(Log->Jobs.empty());
}

TEST_F(PlotSenderTest, CopyAllTakesTickedFoldersAndFilesOnceFollowingNoFolderLinks) {
    File("a.plt");
    File("b.HPG");
    File("c.txt");
    fs::create_directories(Dir / "sub" / "deep");
    // Capital letters in the extension: the filter must match whatever the case.
    File("sub/s.PLT");
    File("sub/deep/d.plt");
    File("sub/t.hpg");
    // Lies outside the shown folder and is reachable only through the link in "sub". If links were
    // followed, x.plt would appear in the list.
    fs::create_directories(Root / "elsewhere");
    qeltest::WriteFile(Root / "elsewhere" / "x.plt", "x");
    fs::create_directory_symlink(Root / "elsewhere", Dir / "sub" / "link");
    Open({});

    Tick("tree", Dir / "sub");
    // A ticked file inside the ticked folder.
    Browse(Dir / "sub");
    EXPECT_EQ(ListShows({"s.PLT"}), std::vector<std::string>{"s.PLT"});
    // The file now counts twice, by itself and through its ticked folder, yet it must be listed
    // once.
    Tick("shlist", Dir / "sub" / "s.PLT");
    Click("Copy All  >>");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"sub/deep/d.plt", "sub/s.PLT"}));
    Browse(Dir);
    EXPECT_EQ(ListShows({"a.plt"}), std::vector<std::string>{"a.plt"});
    Tick("shlist", Dir / "a.plt");
    Click("Copy All  >>");
    // Nothing already listed comes twice.
    Click("Copy All  >>");
    // The folder is still ticked and gives its files again; only a.plt is new, and it goes to the
    // end without disturbing the order.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"sub/deep/d.plt", "sub/s.PLT", "a.plt"}));

    // Another extension changes what the list shows and what ticked folders give; a file the
    // list no longer shows is no longer ticked.
    Child<QLineEdit>("fext")->setText("hpg");
    EXPECT_EQ(ListShows({"b.HPG"}), std::vector<std::string>{"b.HPG"});
    // Clears the list but not the tick on "sub", so the next copy takes that folder's files with
    // the new extension. b.HPG is shown but was never ticked, and so stays out.
    Click("Clear All");
    Click("Copy All  >>");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"sub/t.hpg"}));
}

TEST_F(PlotSenderTest, TheListIsEditedInPlace) {
    for (const char* name : {"1.plt", "2.plt", "3.plt", "4.plt"}) File(name);
    Open({"1.plt", "2.plt", "3.plt", "4.plt"});
    auto* list = Child<QListWidget>("ListView2");
    // From 1, 2, 3, 4 the first file cannot go up and then moves down one, giving 2, 1, 3, 4. The
    // current row moves along with it, so repeated clicks carry the same file on.
    list->setCurrentRow(0);
    Click("Move Up");  // not past the top
    Click("Move Down");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"2.plt", "1.plt", "3.plt", "4.plt"}));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    Click("Invert");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"4.plt", "3.plt", "1.plt", "2.plt"}));
    // Leaves exactly rows 0 and 2 selected. In 4, 3, 1, 2 these are files 4 and 1, so 3 and 2
    // remain.
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    Click("Delete");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"3.plt", "2.plt"}));
    // A double click adds the file even when it is listed.
    auto* shlist = Child<QTreeView>("shlist");
    // Waits until the folder has been read before an index of its model is used.
    ASSERT_EQ(ListShows({"1.plt", "2.plt", "3.plt", "4.plt"}).size(), 4u);
    auto* model = qobject_cast<QFileSystemModel*>(shlist->model());
    Dlg->shlistDblClick(model->index(QString::fromStdString((Dir / "3.plt").native())));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"3.plt", "2.plt", "3.plt"}));
}

TEST_F(PlotSenderTest, TheMenuHandsOverTheSelectedFilesAndBothTabsAreGrabbed) {
    File("a.plt");
    File("b.plt");
    fs::create_directories(Dir / "folder");
    Make();
    List();
    Select("b.plt");
    // A folder is selected beside the file to show that only files are handed over.
    Row("folder")->setSelected(true);
    std::vector<std::string> handed;
    // Takes the place of running the dialog modally, so the trigger returns without anyone
    // answering it. The files are copied out here, while the dialog certainly exists.
    auto previous = platform::SetDialogRunner([&](QDialog& dialog) {
        // A cast to a reference throws if the menu opened some other dialog, so the test cannot go
        // on with the wrong one.
        auto& sender = dynamic_cast<TdlgSendPlt&>(dialog);
        handed = sender.Files();
        EXPECT_EQ(dialog.windowTitle(), "Send PLT to Plotter");
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* pages = dialog.findChild<QTabWidget*>();
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            // The tree and the file list work only on their own tab.
            EXPECT_EQ(dialog.findChild<QTreeView*>("tree")->isEnabled(), page == 1);
            const std::string name = "qeldesk-sendplt-" + std::to_string(page) + ".png";
            EXPECT_TRUE(
                dialog.grab().save(QString::fromStdString((PictureFolder() / name).native())));
        }
        dialog.hide();
        return QDialog::Rejected;
    });
    ASSERT_TRUE(Frv->Action(MainAction::SendPlt1)->isEnabled());
    Frv->Action(MainAction::SendPlt1)->trigger();
    // The runner refers to local variables of this test and must not stay installed after they are
    // gone.
    platform::SetDialogRunner(previous);
    EXPECT_EQ(handed, (std::vector<std::string>{Folder() + "b.plt"}));
    EXPECT_TRUE(Log->Jobs.empty());
}

// Goes through the real CUPS sink but needs no printer: an unknown queue has to be reported at the
// opening step, before any job is started.
TEST(RawPrint, AQueueThatIsNotThereFailsToOpen) {
    auto sink = platform::MakeCupsPrintSink();
    EXPECT_EQ(platform::SendRawFile(*sink, "qel-no-such-queue", "/dev/null"),
              TRawJobStep::OpenPrinter);
}

}  // namespace
