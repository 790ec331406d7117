/*
 * Works a CAD program through a list of drawings, one at a time. TCadBatchRun is a state machine
 * on a one-shot timer: Step does one piece of work or one poll for the current state, and the
 * timer is armed again until End. A drawing worked by macro passes through Open, Answered and
 * DrawingDone, while a Direct drawing is finished inside Open. TfrmBatch checks the chosen file
 * and the list, packs them into a TSteps of callbacks and hears of the end through Finished. Those
 * callbacks read FDrawings and FPrefix during the run, so closing the window cancels the run
 * before it clears the list.
 */
#include "filemanager/window/BatchProcessor.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/window/CadCommands.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/PlotScript.h"
#include "filemanager/window/QtText.h"
#include "platform/core/Streams.h"
#include "platform/system/CadLink.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;
using platform::TCadReply;
using platform::TCadValue;

namespace qeldesk {

namespace {

// Start connects without the timer, so each program id it tries can hold up the window for about
// this long.
constexpr int kRunConnectMs = 1000;
constexpr const char* kIcadProgramId = "Icad.Application.1";

// The steady clock keeps a deadline right when the system time is changed during a wait.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whole seconds are shown as seconds, the rest as milliseconds: 120000 gives "120 s", 250 gives
// "250 ms" and 1500 gives "1500 ms".
std::string Duration(int32_t ms) {
    return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
}

// Automation values carry their number as text, which is also why Step compares CMDACTIVE with
// "0".
TCadValue Integer(int32_t value) {
    return {platform::TCadValueKind::Integer, std::to_string(value)};
}

}  // namespace

TCadBatchRun::TCadBatchRun()
    : FCad(std::make_unique<platform::TCadAutomation>()), FTimer(std::make_unique<QTimer>()) {
    // Each step has to arm the timer again itself, so a slow automation call cannot pile up
    // further timeouts behind it.
    FTimer->setSingleShot(true);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Step(); });
}

// Defined here because the header only forward-declares TCadAutomation and QTimer, and unique_ptr
// needs the full types to delete them.
TCadBatchRun::~TCadBatchRun() = default;

bool TCadBatchRun::Running() const {
    return FState != sIdle;
}

void TCadBatchRun::Schedule(int32_t ms) {
    FTimer->start(ms);
}

// Does nothing while a run is going on. When no program id connects, Finished is called before
// Start returns, so a caller must have its own state ready beforehand.
void TCadBatchRun::Start(TSteps steps) {
    if (Running()) return;
    FSteps = std::move(steps);
    // The reply limit is taken over once per run; the other limits are read again whenever a wait
    // or poll begins.
    FCad->ReplyTimeoutMs = Limits.ReplyMs;
    std::string tried;
    bool connected = false;
    for (const std::string& id : FSteps.ProgramIds) {
        if ((connected = FCad->Connect(id, kRunConnectMs))) break;
        tried += (tried.empty() ? "" : ", ") + id;
    }
    FIndex = 0;
    FFirstDocument.clear();
    if (!connected) {
        FState = sOpen;  // for End
        End(TCadRunEnd::Failed, tried + ": no program serves it", false);
        return;
    }
    // A Direct run skips the wait for the active document and with it Setup, so AcceptVersion is
    // not asked.
    if (FSteps.Direct) {
        FCad->Put("", "Visible", TCadValue::Of(true));
        FState = sOpen;
        Schedule(0);
        return;
    }
    Wait(sDocument, Limits.DocumentMs, "the active document");
}

// Does nothing when idle. The window relies on this when it closes from inside Finished, since End
// has already made the run idle by then.
void TCadBatchRun::Cancel() {
    if (Running()) End(TCadRunEnd::Cancelled, {}, false);
}

// Enters a polled state. The first poll comes on the next pass of the event loop, and the text in
// what completes the time limit message.
void TCadBatchRun::Wait(TState state, int32_t limitMs, std::string what) {
    FState = state;
    FLimitMs = limitMs;
    FDeadline = NowMs() + limitMs;
    FWhat = std::move(what);
    Schedule(0);
}

// Another poll soon, or the end of the run when the wait is over its limit.
void TCadBatchRun::Poll(bool done) {
    // When done is true, the handler has already chosen the next state or ended the run, and
    // arming the timer here would disturb that.
    if (done) return;
    // The deadline is checked only after an attempt has failed, so each wait gets at least one
    // attempt however short its limit.
    if (NowMs() >= FDeadline) {
        End(TCadRunEnd::TimedOut,
            "Time limit of " + Duration(FLimitMs) + " reached waiting for " + FWhat, false);
        return;
    }
    Schedule(Limits.PollMs);
}

// The text means something only when ok comes back true; a failed call is how a program that is
// still busy shows itself to the polls.
std::string TCadBatchRun::Variable(const std::string& document, const char* name, bool& ok) {
    TCadReply reply = FCad->Invoke(document, "GetVariable", {TCadValue::Of(std::string(name))});
    ok = !reply.Failed;
    return reply.Value.Text;
}

void TCadBatchRun::Step() {
    bool ok = false;
    switch (FState) {
        case sIdle:
            return;
        case sDocument: {
            TCadReply document = FCad->Get("", "ActiveDocument");
            if (!document.Failed) {
                // Later calls name their target by this text. An object reply gives the document
                // itself, so it still means the first document after another becomes active;
                // otherwise the property name has to do.
                FFirstDocument = document.Value.Kind == platform::TCadValueKind::Object
                                     ? document.Value.Text
                                     : std::string("ActiveDocument");
                Setup();
                return;
            }
            Poll(false);
            return;
        }
        case sOpen:
            Open();
            return;
        case sAnswer:
            // The value of CMDACTIVE does not matter here. That the call succeeds at all shows the
            // program is answering again after the Open.
            Variable(FSteps.SameDocument ? FFirstDocument : "ActiveDocument", "CMDACTIVE", ok);
            if (ok) Answered();
            Poll(ok);
            return;
        case sWork: {
            const std::string document = FSteps.SameDocument ? FFirstDocument : "ActiveDocument";
            // CMDACTIVE is 0 when no command is active. The && makes ok be read after the call
            // that sets it, so text from a failed call never counts as finished.
            bool done = Variable(document, "CMDACTIVE", ok) == "0" && ok;
            if (!done && FSteps.UsersComplete)
                done = Variable("ActiveDocument", "USERS1", ok) == "complete" && ok;
            if (done) DrawingDone();
            Poll(done);
            return;
        }
    }
}

void TCadBatchRun::Setup() {
    FCad->Put("", "Visible", TCadValue::Of(true));
    FCad->Put("", "Windowstate", Integer(3));
    FCad->Put("ActiveDocument", "Windowstate", Integer(3));
    const std::string version = FCad->Get("", "version").Value.Text;
    // This overwrites whatever the caller put in SameDocument. A version text such as "14.0" turns
    // it on, "15.0" leaves it off, and it is settled before AcceptVersion is asked.
    FSteps.SameDocument = version.find("14") != std::string::npos;
    if (FSteps.AcceptVersion && !FSteps.AcceptVersion(version)) {
        End(TCadRunEnd::Stopped, {}, false);
        return;
    }
    FState = sOpen;
    Schedule(0);
}

void TCadBatchRun::Open() {
    // An empty list ends here at once as Done. Only a macro run asks the program to quit; a Direct
    // run leaves it open.
    if (FIndex >= FSteps.Count) {
        End(TCadRunEnd::Done, {}, !FSteps.Direct);
        return;
    }
    FDrawing.clear();
    FMacro.clear();
    // The end carries no message because Prepare has already told the user.
    if (!FSteps.Prepare(FIndex, FDrawing, FMacro)) {
        End(TCadRunEnd::Stopped, {}, false);
        return;
    }
    if (FSteps.Started) FSteps.Started(FIndex, FDrawing);
    if (FSteps.Direct) {
        TCadReply reply = FSteps.Direct(*FCad, FDrawing);
        if (reply.Failed) {
            End(TCadRunEnd::Failed, reply.Message, false);
            return;
        }
        // Returning through the timer rather than looping lets the event loop handle a click on
        // Cancel between two drawings.
        ++FIndex;
        Schedule(0);
        return;
    }
    // With SameDocument the first document opens the drawing in its own place; otherwise the
    // Documents collection adds a new document, which becomes the active one used by the later
    // steps.
    TCadReply reply = FSteps.SameDocument
                          ? FCad->Invoke(FFirstDocument, "Open", {TCadValue::Of(FDrawing)})
                          : FCad->Invoke("Documents", "Open", {TCadValue::Of(FDrawing)});
    if (reply.Failed) {
        End(TCadRunEnd::Failed, reply.Message, false);
        return;
    }
    Wait(sAnswer, Limits.DocumentMs, "the answer of " + FDrawing);
}

void TCadBatchRun::Answered() {
    FCad->Invoke("ActiveDocument", "GetVariable", {TCadValue::Of(std::string("filedia"))});
    // With FILEDIA at 0, commands ask for file names on the command line, where a script or macro
    // can answer them; a file dialog would wait for the user.
    FCad->Invoke("ActiveDocument", "SetVariable",
                 {TCadValue::Of(std::string("filedia")), Integer(0)});
    TfDDE link;
    // The macro travels over a DDE conversation of its own, not over FCad, so it can fail although
    // automation is answering.
    if (!link.ExecuteMacro(FMacro)) {
        End(TCadRunEnd::Failed, {}, false);  // the link told the user
        return;
    }
    Wait(sWork, Limits.WorkMs, "the end of " + FDrawing);
    // The first poll of the work waits a poll's time: the macro has only just been sent.
    Schedule(Limits.PollMs);
}

void TCadBatchRun::DrawingDone() {
    // FILEDIA goes back to 1 while the drawing is still the active document, before the Close
    // below.
    FCad->Invoke("ActiveDocument", "SetVariable",
                 {TCadValue::Of(std::string("filedia")), Integer(1)});
    // The false argument closes without saving, so changes survive only if the script or macro
    // saved them itself.
    if (!FSteps.SameDocument) FCad->Invoke("ActiveDocument", "Close", {TCadValue::Of(false)});
    ++FIndex;
    FState = sOpen;
    Schedule(0);
}

// The single way out of a run. The timer stops first so that no Step follows, and Quit must go out
// before Release drops the link. The state is idle before Finished is called, so the callback may
// close the window or start another run.
void TCadBatchRun::End(TCadRunEnd end, std::string message, bool quit) {
    FTimer->stop();
    FState = sIdle;
    if (quit) FCad->Invoke("", "Quit", {});
    FCad->Release();
    if (Finished) Finished(end, message);
}

TfrmBatch::TfrmBatch(QWidget* parent) : QDialog(parent), FRun(std::make_unique<TCadBatchRun>()) {
    setObjectName("frmBatch");
    setWindowTitle("QEL Batch Processor");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select Lisp or Script File", this));
    auto* fileRow = new QHBoxLayout;
    FilenameEdit1 = new QLineEdit(this);
    FilenameEdit1->setObjectName("FilenameEdit1");
    FilenameEdit1->setToolTip("Define the Lisp/Script for processing");
    auto* browse = new QToolButton(this);
    browse->setText("...");
    fileRow->addWidget(FilenameEdit1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    auto* list = new QPushButton("Load the Drawing List from file", this);
    list->setObjectName("Button2");
    list->setToolTip(
        "Load the List of Drawings (DWG or DXF) from the ASCII file.\n"
        "Optional, override the QEL selected list.");
    layout->addWidget(list);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    FExecute = new QPushButton("Execute", this);
    FExecute->setObjectName("btnExe");
    FCancel = new QPushButton("Cancel", this);
    FCancel->setObjectName("btnCancel");
    // Cancel is enabled only between btnExeClick and RunFinished, and Execute is disabled for the
    // same span.
    FCancel->setEnabled(false);
    auto* exitButton = new QPushButton("Exit", this);
    exitButton->setObjectName("Button1");
    buttons->addWidget(FExecute);
    buttons->addWidget(FCancel);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    const int widths[] = {80, 80, 50};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(status);
        FPanels[i]->setMinimumWidth(widths[i]);
        status->addWidget(FPanels[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(status);
    resize(420, 200);

    connect(browse, &QToolButton::clicked, this, &TfrmBatch::BrowseClick);
    connect(list, &QPushButton::clicked, this, &TfrmBatch::Button2Click);
    connect(FExecute, &QPushButton::clicked, this, &TfrmBatch::btnExeClick);
    connect(FCancel, &QPushButton::clicked, this, [this] { FRun->Cancel(); });
    connect(exitButton, &QPushButton::clicked, this, &TfrmBatch::Button1Click);
    // Capturing this is sound because the window owns the run, which therefore cannot outlive it.
    FRun->Finished = [this](TCadRunEnd end, const std::string& message) {
        RunFinished(end, message);
    };
}

TfrmBatch::~TfrmBatch() = default;

// The prefix is put directly before each name, so it must end in "/": "/work/" and "a.dwg" give
// "/work/a.dwg". With full paths in the list it must be empty.
void TfrmBatch::SetDrawings(std::vector<std::string> drawings, std::string prefix) {
    FDrawings = std::move(drawings);
    FPrefix = std::move(prefix);
}

std::string TfrmBatch::StatusText(int panel) const {
    return S(FPanels[panel]->text());
}

// The reset happens only on the first show after SetFreshStart, so hiding and showing the window
// again keeps the progress.
void TfrmBatch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FFreshStart) return;
    FPanels[0]->setText(Q(std::to_string(FDrawings.size())));
    ProgressBar1->setValue(0);
    // Five drawings give the range 0 to 4, which matches the zero-based index that Started passes
    // to setValue.
    if (!FDrawings.empty()) ProgressBar1->setRange(0, int(FDrawings.size()) - 1);
    FFreshStart = false;
}

void TfrmBatch::closeEvent(QCloseEvent* event) {
    // Cancel comes before the clear because Prepare indexes FDrawings for as long as the run is
    // alive.
    FRun->Cancel();
    FDrawings.clear();
    QDialog::closeEvent(event);
}

// close() leads to closeEvent, which repeats the cancel and the clear; both do nothing the second
// time.
void TfrmBatch::Button1Click() {
    FRun->Cancel();
    FDrawings.clear();
    close();
}

void TfrmBatch::BrowseClick() {
    std::string file = S(FilenameEdit1->text());
    if (platform::OpenFileDialog(
            this, "", "Lisp (*.lsp)|*.lsp|Script  (*.scr)|*.scr|All files (*.*)|*.*", file))
        FilenameEdit1->setText(Q(file));
}

void TfrmBatch::Button2Click() {
    std::string file;
    if (!platform::OpenFileDialog(this, "", "Text(*.txt)|*.txt|All files|*.*", file)) return;
    std::string text;
    try {
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
        return;
    }
    // The loaded list replaces the panel's selection. Its entries stand on their own, so the
    // folder prefix has to go as well. A cancelled dialog or a failed read returns earlier and
    // leaves both as they were.
    FDrawings = ParseDrawingList(text);
    FPrefix.clear();
}

void TfrmBatch::btnExeClick() {
    if (FRun->Running()) return;
    const std::string file = S(FilenameEdit1->text());
    if (file.empty()) return;
    const std::string ext = UpperExtension(fs::path(file).filename().native());
    if (ext != ".LSP" && ext != ".SCR") {
        platform::ShowMessage("File must be *.LSP or *.SCR", this);
        return;
    }
    if (FDrawings.empty()) {
        platform::ShowMessage("No Files", this);
        return;
    }
    // Goes from the end so that erasing an entry does not move those still to be checked. Entries
    // that are not DWG or DXF, or do not exist, leave the list for good, so Count and the indexes
    // given to Prepare agree.
    for (size_t i = FDrawings.size(); i-- > 0;) {
        const std::string drawingExt = UpperExtension(fs::path(FDrawings[i]).filename().native());
        if ((drawingExt != ".DWG" && drawingExt != ".DXF") || !fs::exists(FPrefix + FDrawings[i]))
            FDrawings.erase(FDrawings.begin() + long(i));
    }
    if (FDrawings.empty()) {
        platform::ShowMessage("No DWGs", this);
        return;
    }
    FPanels[0]->setText(Q("Files: " + std::to_string(FDrawings.size())));
    const bool script = ext == ".SCR";
    TCadBatchRun::TSteps steps;
    steps.Count = FDrawings.size();
    steps.Started = [this](size_t i, const std::string& drawing) {
        FPanels[1]->setText(Q("  " + std::to_string(i)));
        FPanels[2]->setText(Q(" " + drawing));
        ProgressBar1->setValue(int(i));
    };
    if (IntelliCad) {
        steps.ProgramIds = {kIcadProgramId};
        // The macro parameter stays unused, since a Direct run sends none.
        steps.Prepare = [this](size_t i, std::string& drawing, std::string&) {
            drawing = FPrefix + FDrawings[i];
            return true;
        };
        // Each call is made only if the one before succeeded, so the reply returned is the first
        // failure, whose message ends the run. The file name is captured by value because the run
        // goes on after this method returns.
        steps.Direct = [file, script](platform::TCadAutomation& cad, const std::string& drawing) {
            TCadReply reply = cad.Invoke("Documents", "Open", {TCadValue::Of(drawing)});
            if (!reply.Failed)
                reply = cad.Invoke("", script ? "Runscript" : "LoadLisp", {TCadValue::Of(file)});
            if (!reply.Failed)
                reply = cad.Invoke("ActiveDocument", "runcommand",
                                   {TCadValue::Of(std::string("CLOSE"))});
            return reply;
        };
    } else {
        // A line break would end the macro early and run the rest as commands of their own.
        if (file.find_first_of("\r\n") != std::string::npos) {
            platform::ShowMessage("The file name holds a line break: " + file, this);
            return;
        }
        steps.ProgramIds = {"AutoCAD.Application"};
        // The script can end a drawing's wait itself by setting USERS1 to "complete", even while
        // CMDACTIVE is not 0.
        steps.UsersComplete = true;
        // The closing "\r" acts as Enter. The leading dot calls the built-in SCRIPT command even
        // where it has been redefined.
        const std::string macro =
            script ? ".script " + file + "\r" : "(load " + platform::MacroString(file) + ")\r";
        steps.Prepare = [this, macro](size_t i, std::string& drawing, std::string& sent) {
            drawing = FPrefix + FDrawings[i];
            sent = macro;
            return true;
        };
    }
    // The buttons change before Start, because a failed connection calls RunFinished from within
    // Start; setting them afterwards would leave Cancel enabled with nothing running.
    FExecute->setEnabled(false);
    FCancel->setEnabled(true);
    FRun->Start(std::move(steps));
}

void TfrmBatch::RunFinished(TCadRunEnd end, const std::string& message) {
    FExecute->setEnabled(true);
    FCancel->setEnabled(false);
    if (!message.empty()) platform::ShowMessage(message, this);
    // AutoCAD quits after the last drawing and the window closes; IntelliCAD stays, and so does
    // the window.
    if (end == TCadRunEnd::Done && !IntelliCad) close();
}

// With nothing selected the window opens with an empty list, and the user has to load one from a
// file. Without an options dialog the run goes to AutoCAD.
void mnBatchClick(Tfrv& window) {
    const std::vector<std::string> selected = window.SelectedNames();
    TfrmBatch form(&window);
    if (!selected.empty()) form.SetDrawings(selected, window.CurrentFolder());
    form.IntelliCad = window.PagesDlg && window.PagesDlg->Checked("cbxIcad");
    // Must come before the dialog is shown, because showEvent is what reads the flag.
    form.SetFreshStart();
    platform::ExecDialog(form);
    window.SelectFocusedOnly();
}

}  // namespace qeldesk

#include "moc_BatchProcessor.cpp"
