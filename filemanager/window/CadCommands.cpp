/*
 * Carries out the file panel's CAD commands: opening, inserting, attaching and printing drawings
 * in a CAD program. TfDDE finds a running AutoCAD by trying service names in turn and sends it
 * macros, with a new conversation for each. TCadCommands takes its files from the panels, refuses
 * names that would break a macro, brings the CAD window forward and then sends the macro. Opening
 * and printing fall back on the desktop's own file opening when no link will do, and IntelliCAD is
 * reached by automation instead. FindAcadWindow keeps the window it found in FAcadWindow for later
 * activation.
 */
#include "filemanager/window/CadCommands.h"

#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <filesystem>

#include "filemanager/common/FileRecords.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/WaitCursor.h"
#include "platform/system/CadLink.h"
#include "platform/system/ShellOpen.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// A service there answers at once; one that is not fails at once too.
constexpr int kConnectMs = 1000;
// Two Escapes cancel a command in progress, so that the macro after them starts at an empty
// prompt.
constexpr const char* kEscEsc = "\x1B\x1B";
constexpr const char* kIntelliCad = "Icad.Application.1";

// Pairs a DDE service name with the number AcadReleaseCode returns for it. btnOpenClick chooses
// its route by these numbers, so changing one can change how drawings are opened.
struct TReleaseCode {
    const char* Service;
    int32_t Code;
};
// In the order AcadReleaseCode tries them; the first that answers decides.
constexpr TReleaseCode kReleaseCodes[] = {
    {"AutoCAD.r19.DDE", 24}, {"AutoCAD.r21.DDE", 27}, {"AutoCAD.r22.DDE", 32},
    {"AutoCAD.r20.DDE", 24}, {"AutoCAD.r18.DDE", 21}, {"AutoCAD.r17.DDE", 18},
    {"AutoCAD.r15.DDE", 16}, {"AutoCAD.r16.DDE", 15}, {"AutoCAD.r14.DDE", 14},
    {"AutoCAD LT.DDE", 1},
};
// In the order OpenDrawing tries them.
constexpr const char* kOpenServices[] = {
    "AutoCAD.r19.DDE", "AutoCAD.r20.DDE", "AutoCAD.r21.DDE", "AutoCAD.r22.DDE", "AutoCAD.r18.DDE",
    "AutoCAD.r17.DDE", "AutoCAD.r15.DDE", "AutoCAD.r16.DDE", "AutoCAD.r14.DDE", "AutoCAD LT.DDE"};

// A box of its own, standing over no window.
void WarnNoLink() {
    platform::MessageBox(nullptr, "Problem with establish DDE Link", "QEL Message",
                         platform::MB_OK | platform::MB_ICONWARNING);
}

// The result ends in a single "/": "/work/door.dwg" gives "/work/", and "/door.dwg" gives "/"
// without doubling it.
std::string MacroFolder(const std::string& path) {
    std::string folder = fs::path(path).parent_path().native();
    return folder.empty() || folder.back() != '/' ? folder + '/' : folder;
}

// Only the last extension is dropped: "/work/plan.v2.dwg" gives "plan.v2".
std::string BlockName(const std::string& path) {
    return fs::path(path).stem().native();
}

// The extensions passed in must be upper case and include the dot, since the file's own extension
// is put into upper case before comparing.
bool HasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const std::string ext = UpperExtension(fs::path(path).filename().native());
    for (const char* e : extensions)
        if (ext == e) return true;
    return false;
}

// A shortcut stands for the file it points to.
std::string ShortcutTarget(const std::string& path) {
    // An empty target means the path is used as it stands.
    std::string target = ResolveLink(path);
    return target.empty() ? path : target;
}

// Being created on first use, the command is ready whenever SetBatchPlotCommand runs, even during
// program start. It is empty until then, which btnPrintClick checks.
TBatchPlotCommand& BatchPlot() {
    static TBatchPlotCommand command;
    return command;
}

}  // namespace

// The order matters when several releases run at once: with r19 and r22 both up, a macro goes to
// r22.
const std::array<const char*, 10> TfDDE::Services = {
    "AutoCAD.r22.DDE", "AutoCAD.r21.DDE", "AutoCAD.r20.DDE", "AutoCAD.r19.DDE", "AutoCAD.r18.DDE",
    "AutoCAD.r17.DDE", "AutoCAD.r16.DDE", "AutoCAD.r15.DDE", "AutoCAD.r14.DDE", "AutoCAD LT.DDE"};

// The warning comes only after every service has been tried, and callers rely on it: they stop on
// false without a message of their own.
bool TfDDE::Connect(platform::TCadConversation& conversation) {
    for (const char* service : Services)
        if (conversation.Open(service, "System", kConnectMs)) return true;
    WarnNoLink();
    return false;
}

// True means that a service was reached and the macro handed over, not that the macro worked.
bool TfDDE::ExecuteMacro(std::string_view macro) {
    platform::TCadConversation conversation;
    if (!Connect(conversation)) return false;
    conversation.Execute(macro);
    conversation.Close();
    return true;
}

// Gives no warning when nothing answers, because 0 is an ordinary result here: the callers then
// open the file through the desktop.
int32_t TfDDE::AcadReleaseCode() {
    for (const TReleaseCode& release : kReleaseCodes) {
        platform::TCadConversation conversation;
        if (conversation.Open(release.Service, "System", kConnectMs)) return release.Code;
    }
    return 0;
}

// Uses the first service that answers. The r15 service is sent OPEN and the others _FILEOPEN, so a
// new entry in kOpenServices gets _FILEOPEN unless it is added to the test.
bool TfDDE::OpenDrawing(const std::string& path) {
    for (const char* service : kOpenServices) {
        platform::TCadConversation conversation;
        if (!conversation.Open(service, "System", kConnectMs)) continue;
        const std::string verb =
            std::string_view(service) == "AutoCAD.r15.DDE" ? "[OPEN " : "[_FILEOPEN ";
        conversation.Execute(verb + platform::MacroString(path) + " ]");
        return true;
    }
    WarnNoLink();
    return false;
}

void SetBatchPlotCommand(TBatchPlotCommand command) {
    BatchPlot() = std::move(command);
}

// ProgramFolder is joined directly to names such as "qelins.lsp", so it must end in "/". The
// window is kept by reference and has to outlive this object.
TCadCommands::TCadCommands(Tfrv& window)
    : ProgramFolder(window.ProgramDir()),
      Windows(platform::MakeDesktopWindowSystem()),
      WaitClock(platform::SystemWaitClock()),
      FWindow(window) {}

TCadCommands::~TCadCommands() = default;

// The second panel counts only while it is visible and has the focus. In that case an empty result
// is final; the main panel is not asked instead.
std::string TCadCommands::TargetFile() const {
    QListView* second = FWindow.SecondPanel().List();
    if (second->isVisible() && second->hasFocus()) {
        auto* model = qobject_cast<QFileSystemModel*>(second->model());
        const QModelIndex focused = second->currentIndex();
        return model && focused.isValid() ? S(model->filePath(focused)) : std::string();
    }
    return FWindow.HasSelection() ? FWindow.FocusedFile() : std::string();
}

std::vector<std::string> TCadCommands::SelectedPaths() const {
    std::vector<std::string> paths;
    for (const std::string& name : FWindow.SelectedNames())
        paths.push_back(FWindow.CurrentFolder() + name);
    return paths;
}

std::string TCadCommands::AcadCaption() const {
    return FWindow.PagesDlg ? FWindow.PagesDlg->FCadCaption : std::string("Autocad");
}

// The result is also kept in FAcadWindow, so AttachXref can activate the window again without
// another search.
platform::TWindowId TCadCommands::FindAcadWindow() {
    FAcadWindow = platform::FindWindowByTitle(*Windows, AcadCaption());
    return FAcadWindow;
}

void TCadCommands::WaitForAcadWindow() {
    const std::string texts[] = {AcadCaption(), "["};
    platform::WaitForWindowByTitles(*Windows, texts, WaitClock);
}

// Tells the user on refusal, so callers just skip or stop. Every path that goes into a macro,
// ProgramFolder included, has to pass through here first.
bool TCadCommands::CanSend(const std::string& path) const {
    // A line break would end the macro in the middle and run the rest as a command of its own.
    if (path.find_first_of("\r\n") == std::string::npos) return true;
    platform::ShowMessage(
        "Cannot send " + path + " to the CAD program: the name holds a line break", &FWindow);
    return false;
}

// The DataCAD choice comes before the DWG test because it concerns .DC5 files. The DataCAD and
// IntelliCAD routes take the one target file, while the AutoCAD route works through the whole
// selection.
void TCadCommands::btnOpenClick() {
    const std::string path = TargetFile();
    if (path.empty()) return;
    TPagesDlg* options = FWindow.PagesDlg.get();
    if (options && options->Checked("cbxDatacad") && HasExtension(path, {".DC5"})) {
        OpenWithDataCad(path);
        return;
    }
    if (!HasExtension(path, {".DWG"})) return;
    if (options && options->Checked("cbxIcad")) {
        OpenInIntelliCad(path);
        return;
    }
    TWaitCursor cursor;
    bool first = true;
    int32_t code = 0;
    for (const std::string& file : SelectedPaths()) {
        FWindow.AddDwgToHistory(file);
        // Asked only once, since each probe may try every service; the loop reuses the number.
        if (first) code = FDDE.AcadReleaseCode();
        first = false;
        // Drawings go over DDE only when a window is found and the code is not one of these. That
        // leaves 24, 27, 32, 14 and 1, so r21 with code 27 uses the link and r17 with code 18 the
        // desktop.
        const bool byLink =
            FindAcadWindow() && code != 0 && code != 15 && code != 16 && code != 18 && code != 21;
        // A name that cannot be sent is skipped and the loop goes on. A failed link ends the loop,
        // so its warning does not appear again for each remaining file.
        if (!byLink)
            FWindow.ShellOpen(file, "");
        else if (CanSend(file) && !FDDE.OpenDrawing(file))
            break;
    }
    WaitForAcadWindow();
    FWindow.SelectFocusedOnly();
}

// Reads PagesDlg without a check, so the caller must have made sure that it exists.
void TCadCommands::OpenWithDataCad(const std::string& path) {
    const std::string program = S(FWindow.PagesDlg->dlgDatacadexe->text());
    if (program.empty()) return;
    std::string reason;
    if (!platform::StartProgram(program, {path}, {}, reason))
        platform::ShowMessage(reason, &FWindow);
}

void TCadCommands::OpenInIntelliCad(const std::string& path) {
    platform::TCadAutomation icad;
    // Nothing here can start the program: only a running one is reached.
    if (!icad.Connect(kIntelliCad, kConnectMs)) {
        platform::ShowMessage(std::string(kIntelliCad) + ": no program serves it", &FWindow);
        return;
    }
    platform::TCadReply reply = icad.Invoke("Documents", "Open", {platform::TCadValue::Of(path)});
    // The caption is fetched after the Open and serves as the title to find the window by. Each
    // step runs only if the one before succeeded, so the message at the end belongs to the first
    // failure.
    if (!reply.Failed) reply = icad.Get("", "Caption");
    if (!reply.Failed) {
        platform::ActivateWindow(*Windows, platform::FindWindowByTitle(*Windows, reply.Value.Text));
        reply = icad.Put("", "Visible", platform::TCadValue::Of(true));
    }
    if (reply.Failed) platform::ShowMessage(reply.Message, &FWindow);
}

// The shortcut is resolved before the extension is tested, so a link to a .lsp file is loaded
// rather than inserted as a block.
void TCadCommands::btnInsertClick() {
    std::string path = TargetFile();
    if (path.empty()) return;
    path = ShortcutTarget(path);
    if (!HasExtension(path, {".LSP"})) {
        InsertAsBlock(path);
        return;
    }
    if (CanSend(path)) FDDE.ExecuteMacro("(load " + platform::MacroString(path) + ")\r");
}

void TCadCommands::InsertAsBlock(const std::string& path) {
    if (!CanSend(path) || !CanSend(ProgramFolder)) return;
    FWindow.showMinimized();
    platform::ActivateWindow(*Windows, FindAcadWindow());
    // Lets the minimizing and activation be processed before the macro goes out.
    QCoreApplication::processEvents();
    const std::string name = BlockName(path);
    // With qelins.lsp present, the macro loads it only if qel:ins is not defined yet, then passes
    // the block name and folder separately: "/work/door.dwg" becomes door and /work/.
    if (fs::exists(ProgramFolder + "qelins.lsp")) {
        FDDE.ExecuteMacro(std::string(kEscEsc) + "(if(not qel:ins) (load " +
                          platform::MacroString(ProgramFolder + "qelins.lsp") + "))" + "(qel:ins " +
                          platform::MacroString(name) + " " +
                          platform::MacroString(MacroFolder(path)) + ")\r");
        return;
    }
    // The second macro answers the block name prompt of the first, so it is sent only if the first
    // went out. The form door=/work/door.dwg makes -INSERT take the block's definition from that
    // file.
    if (FDDE.ExecuteMacro(std::string(kEscEsc) + "-INSERT\r"))
        FDDE.ExecuteMacro(platform::MacroString(name + "=" + path) + "\r");
}

void TCadCommands::btnXrefClick() {
    const std::string path = TargetFile();
    if (!path.empty()) AttachXref(ShortcutTarget(path));
}

void TCadCommands::AttachXref(const std::string& path) {
    if (!CanSend(path) || !CanSend(ProgramFolder)) return;
    FindAcadWindow();
    FWindow.showMinimized();
    platform::ActivateWindow(*Windows, FAcadWindow);
    // Without qelxref.lsp, a small function lxrf is defined first and then called with the path,
    // which it attaches through the "A" option of -XREF. The call depends on the definition, so it
    // is not sent if that macro found no link.
    if (!fs::exists(ProgramFolder + "qelxref.lsp")) {
        if (FDDE.ExecuteMacro("(defun lxrf ( s)    (command \"-XREF\" \"A\" s ))\r"))
            FDDE.ExecuteMacro("(lxrf " + platform::MacroString(path) + ")\r");
        platform::ActivateWindow(*Windows, FAcadWindow);
        return;
    }
    platform::ActivateWindow(*Windows, FAcadWindow);
    QCoreApplication::processEvents();
    FDDE.ExecuteMacro(std::string(kEscEsc) + "(if(not qel:xref) (load " +
                      platform::MacroString(ProgramFolder + "qelxref.lsp") + "))" + "(qel:xref " +
                      platform::MacroString(BlockName(path)) + " " +
                      platform::MacroString(MacroFolder(path)) + ")\r");
}

// Without an options dialog, or with item 1 chosen, the selected DWG files go to the registered
// batch plot. Otherwise only the target file is printed.
void TCadCommands::btnPrintClick() {
    TPagesDlg* options = FWindow.PagesDlg.get();
    if (!options || options->ItemIndex("RadioGroup1") == 1) {
        std::vector<std::string> drawings;
        for (const std::string& file : SelectedPaths())
            if (HasExtension(file, {".DWG"})) drawings.push_back(file);
        if (BatchPlot()) BatchPlot()(FWindow, drawings);
        FWindow.SelectFocusedOnly();
        return;
    }
    const std::string path = TargetFile();
    if (path.empty()) return;
    TWaitCursor cursor;
    const int32_t code = FDDE.AcadReleaseCode();
    // A running program is given the file through the desktop's "print" action, and no plot macro
    // is needed.
    if (FindAcadWindow() && code != 0) {
        FWindow.ShellOpen(path, "print");
        WaitForAcadWindow();
        return;
    }
    // With no program to print through, the file is opened first. The wait has to come before the
    // macro, since _PLOT needs a running program with a drawing to plot.
    FWindow.ShellOpen(path, "");
    WaitForAcadWindow();
    FDDE.ExecuteMacro("_PLOT\r");
}

void TCadCommands::tbVoloClick() {
    if (!FWindow.HasSelection()) return;
    const std::vector<std::string> files = SelectedPaths();
    // The vla- functions used below do not exist until vl-load-com has run. This macro also tests
    // the link: if it fails, no drawing is tried.
    if (FDDE.ExecuteMacro(std::string(kEscEsc) + "(vl-load-COM)\r")) {
        for (const std::string& file : files) {
            if (!HasExtension(file, {".DWG", ".DXF"})) continue;
            FWindow.AddDwgToHistory(file);
            // The last argument of vla-open asks for read-only access. Unlike in btnOpenClick, a
            // name that cannot be sent ends the loop just as a failed link does.
            if (!CanSend(file) ||
                !FDDE.ExecuteMacro(
                    "(vla-activate (vla-open (vla-get-documents (vlax-get-acad-object)) " +
                    platform::MacroString(file) + " :VLAX-TRUE))\r"))
                break;
        }
    }
    FWindow.SelectFocusedOnly();
}

}  // namespace qeldesk
