/*
 * Takes a view request from its trigger to a started program or the preview window. The triggers
 * leave their keys, and the History file, in members; tbViewClick moves the keys into a
 * TViewRequest and clears them, PickFile finds the file, and Route decides who opens it. Route
 * works in a fixed order: it follows a shortcut, then tries the viewer set for ".DC5", then an
 * associated viewer, and last the built-in choice of ChooseViewer, with the text editor for files
 * outside the built-in lists. The "Open as" commands skip this and start a fixed program.
 */
#include "filemanager/window/ViewerRouting.h"

#include <QAction>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/PictureMakers.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/common/WindowPort.h"
#include "filemanager/window/ArchivePort.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/ShellRun.h"
#include "platform/system/ShellOpen.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

// Extensions are matched as parts of these texts, as the lists were always searched.
constexpr std::string_view kRasterTypes =
    " .BMP .JPG .GIF .TIF .PCX .PNG .TGA .PCD .PSD .EPS .ICO .CAL";
constexpr std::string_view kViewerTypes =
    ".PLT .DWG .DXF .HTM .RTF .DOC .XLS .SLD .GP4 .CGM .SVG .RTL .HPG .DWF .DWFX .PDF .WMF .EMF";
constexpr std::string_view kVectorTypes[] = {".CGM",  ".SVG", ".HPG", ".RTL", ".DWF",
                                             ".DWFX", ".PDF", ".EMF", ".WMF"};
constexpr std::string_view kDocumentTypes[] = {".HTM", ".DOC", ".XLS", ".RTF", ".SLD"};

std::string ExtensionOf(const std::string& path) {
    return UpperExtension(fs::path(path).filename().native());
}

// The extension is searched for in the list, so a part of an entry matches as well: ".DWF" is
// found in ".DWFX", and an empty text is found everywhere.
bool Contains(std::string_view list, const std::string& ext) {
    return list.find(ext) != std::string_view::npos;
}

// A missing file or one shorter than head makes the read fail, which gives false.
bool StartsWith(const std::string& path, std::string_view head) {
    std::ifstream in(path, std::ios::binary);
    std::string read(head.size(), '\0');
    return in.read(read.data(), std::streamsize(read.size())) && read == head;
}

// 0 stands for no answer, when no reader is set or it fails; it lies outside 5 to 9, so
// ChooseViewer then goes by keys and options.
uint8_t VersionCodeOf(const std::string& path) {
    uint8_t code = 0;
    const auto& read = PictureMakers().ReadDwgVersionCode;
    if (!read || !read(path, code)) return 0;
    return code;
}

}  // namespace

bool HasBuiltInViewer(const TViewRequest& request) {
    const std::string ext = ExtensionOf(request.Path);
    // The length test keeps out an empty extension and short parts such as ".DW", which Contains
    // would find inside ".DWG".
    if (ext.size() < 4 || !(Contains(kRasterTypes, ext) || Contains(kViewerTypes, ext)))
        return false;
    // PostScript saved as a plot file reads as text; inside an archive it is not looked into.
    return !(ext == ".PLT" && !request.FromArchive && StartsWith(request.Path, "%!PS"));
}

TViewer ChooseViewer(const TViewRequest& request, const TViewerOptions& options,
                     bool rastivPresent) {
    const std::string ext = ExtensionOf(request.Path);
    // Shift always means dornel. Without it RdPlt 1 gives dornelc, and RdPlt 0 gives dornel unless
    // Ctrl is held.
    if (ext == ".PLT")
        return request.Shift || (options.RdPlt != 1 && !request.Ctrl) ? TViewer::Dornel
                                                                      : TViewer::Dornelc;
    for (std::string_view vector : kVectorTypes)
        if (ext == vector) return TViewer::Dornelc;
    // Here the entry is searched for in the extension, the other way round from the raster list,
    // so ".HTML" would match ".HTM".
    for (std::string_view document : kDocumentTypes)
        if (Contains(ext, std::string(document))) return TViewer::Dornel;
    if (ext != ".DWG" && ext != ".DXF") {
        // The image editor reads GP4 through its own converter.
        if (ext == ".GP4" && rastivPresent) return TViewer::Rastiv;
        return Contains(kRasterTypes, ext) && rastivPresent ? TViewer::Rastiv
                                                            : TViewer::PreviewWindow;
    }
    const uint8_t code = ext == ".DWG" ? VersionCodeOf(request.Path) : 0;
    // Tested before the keys, so Shift cannot send such a drawing to dornel. For code 4 the keys
    // decide, then Rd2004.
    if (code >= 5 && code <= 9) return TViewer::Dornelc;  // R2004 and later
    if (request.Ctrl) return TViewer::Dornelc;
    if (request.Shift) return TViewer::Dornel;
    return options.Rd2004 == 0 ? TViewer::Dornelc : TViewer::Dornel;
}

std::vector<std::string> ViewerArguments(TViewer viewer, const TViewRequest& request) {
    switch (viewer) {
        case TViewer::TextEditor:
            if (IsTextFile(request.Path)) return {request.Path};
            return {"/h", request.Path};
        case TViewer::PreviewWindow:
            return {};
        default:
            // An extracted file is the viewer's to delete.
            if (request.FromArchive) return {request.Path, "/d"};
            return {request.Path};
    }
}

TViewerRouting::TViewerRouting(Tfrv& window) : QObject(&window), FWindow(window) {
    // Shown nowhere: the window hears their keys.
    FWindow.addAction(FWindow.Action(MainAction::viewonly));
    FWindow.addAction(FWindow.Action(MainAction::view2004));
    if (QWidget* button = FWindow.ToolBar1->widgetForAction(FWindow.Action(MainAction::tbView)))
        button->installEventFilter(this);

    QMenu* openAs = new QMenu("Open as", FWindow.pupView);
    openAs->setObjectName("Openas1");
    auto item = [this, openAs](const char* name, const char* caption,
                               void (TViewerRouting::*slot)()) {
        QAction* action = openAs->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
    };
    item("mnDWG1", "&DWG", &TViewerRouting::mnDWG1Click);
    item("mnTXT1", "&Text", &TViewerRouting::mnTXT1Click);
    item("mnHTML1", "&HTML", &TViewerRouting::mnHTML1Click);
    item("HPGL21", "H&PGL/2", &TViewerRouting::HPGL21Click);
    FWindow.pupView->addMenu(openAs);
}

bool TViewerRouting::eventFilter(QObject* watched, QEvent* event) {
    // The View button is routed with the keys held as it was pressed.
    if (event->type() == QEvent::MouseButtonPress) {
        const Qt::KeyboardModifiers keys = static_cast<QMouseEvent*>(event)->modifiers();
        // The filter runs before the button handles the press, so the keys are stored by the time
        // its click arrives.
        FShift = keys & Qt::ShiftModifier;
        FCtrl = keys & Qt::ControlModifier;
    }
    return QObject::eventFilter(watched, event);
}

void TViewerRouting::aViewerExecute() {
    // Drops keys left by a press on the View button that ended without a click.
    FShift = FCtrl = false;
    tbViewClick();
}

void TViewerRouting::viewonlyExecute() {
    FShift = true;
    FCtrl = false;
    tbViewClick();
}

void TViewerRouting::view2004Execute() {
    FShift = false;
    FCtrl = true;
    tbViewClick();
}

void TViewerRouting::ViewHistoryFile(const std::string& path) {
    FShift = FCtrl = false;
    FHistoryFile = path;
    FFromHistory = true;
    tbViewClick();
}

void TViewerRouting::tbViewClick() {
    TViewRequest request;
    request.Shift = FShift;
    request.Ctrl = FCtrl;
    // Each trigger brings its own keys.
    FShift = FCtrl = false;
    if (PickFile(request)) Route(std::move(request));
}

bool TViewerRouting::PickFile(TViewRequest& request) {
    std::error_code error;
    QTreeWidget* entries = FWindow.ListView2;
    // A list with the focus comes first, the archive's before the folder panel, then the History
    // file, then the window's selection. The first two branches also drop a waiting History
    // request, so it cannot be used by a later trigger.
    if (FWindow.Archive() && entries->isVisible() && entries->hasFocus()) {
        FFromHistory = false;
        const std::string entry = FWindow.Archive()->FocusedEntry();
        if (entry.empty()) {
            ShowNoFilesSelected();
            return false;
        }
        // Every viewer needs the file itself, which is extracted first.
        request.Path = FWindow.Archive()->ExtractToWork(entry);
        request.FromArchive = true;
        return !request.Path.empty();
    }
    QListView* panel = FWindow.PTShellList1;
    if (panel->isVisible() && panel->hasFocus()) {
        FFromHistory = false;
        auto* model = qobject_cast<QFileSystemModel*>(panel->model());
        const QModelIndex current = panel->currentIndex();
        if (!model || !current.isValid()) return false;
        request.Path = S(model->filePath(current));
        return fs::is_regular_file(request.Path, error);
    }
    if (FFromHistory) {
        FFromHistory = false;
        request.Path = std::move(FHistoryFile);
        FHistoryFile.clear();
        return fs::is_regular_file(request.Path, error);
    }
    if (!FWindow.HasSelection()) return false;
    request.Path = FWindow.FocusedFile();
    return !request.Path.empty();
}

void TViewerRouting::Route(TViewRequest request) {
    TShortcutInfo link;
    std::error_code error;
    // An extracted entry is not followed as a shortcut: the path handed on is deleted after
    // viewing, and that would then be the link's target.
    if (!request.FromArchive && ResolveShortcut(request.Path, link) &&
        fs::is_regular_file(link.Target, error))
        request.Path = link.Target;
    const std::string ext = ExtensionOf(request.Path);
    // This branch ends the request in either case: with no viewer entered nothing is opened.
    if (FWindow.PagesDlg && FWindow.PagesDlg->Checked("cbxDatacad") && ext == ".DC5") {
        const std::string view = S(FWindow.PagesDlg->dlgDatacadview->text());
        if (!view.empty()) StartProgram(view, {request.Path});
        return;
    }
    if (FWindow.OpenWithAssociatedViewer(request.Path)) return;
    if (!HasBuiltInViewer(request)) {
        StartViewer(TViewer::TextEditor, request);
        return;
    }
    const bool rastiv = fs::is_regular_file(ProgramPath(kRastiv), error);
    const TViewer viewer = ChooseViewer(request, Options(), rastiv);
    if (viewer == TViewer::PreviewWindow)
        ShowInPreviewWindow(request);
    else
        StartViewer(viewer, request);
}

bool TViewerRouting::StartViewer(TViewer viewer, const TViewRequest& request) {
    // The order is that of TViewer, whose value is the index. The preview window is no program, so
    // its null makes StartViewer answer false.
    static constexpr const char* kPrograms[] = {kDornel, kDornelc, kRastiv, nullptr, kTextEditor};
    const char* name = kPrograms[static_cast<size_t>(viewer)];
    return name && StartProgram(ProgramPath(name), ViewerArguments(viewer, request));
}

bool TViewerRouting::StartProgram(const std::string& program,
                                  const std::vector<std::string>& args) {
    std::string reason;
    if (platform::StartProgram(program, args, {}, reason)) return true;
    platform::ShowMessage(reason, &FWindow);
    return false;
}

void TViewerRouting::ShowInPreviewWindow(const TViewRequest& request) {
    const auto& show = ViewerSupport().ShowInPreviewWindow;
    if (!show) return;
    // The callback keeps its own copy because the request may be gone when it runs. The copy is
    // empty for a file not from an archive, so such a file is never removed.
    std::string extracted = request.FromArchive ? request.Path : std::string();
    show(FWindow, request.Path, [extracted] {
        std::error_code error;
        if (!extracted.empty()) fs::remove(extracted, error);
    });
}

std::string TViewerRouting::ProgramPath(const std::string& name) const {
    return AddTrailingBackslash(FWindow.ProgramDir()) + name;
}

TViewerOptions TViewerRouting::Options() const {
    TViewerOptions options;
    // Without the dialog the defaults hold, Rd2004 0 and RdPlt 1, and both lead to dornelc when no
    // key is held.
    if (!FWindow.PagesDlg) return options;
    options.Rd2004 = FWindow.PagesDlg->ItemIndex("rd2004");
    options.RdPlt = FWindow.PagesDlg->ItemIndex("rdplt");
    return options;
}

void TViewerRouting::mnDWG1Click() {
    if (!FWindow.HasSelection()) return;
    const std::string path = FWindow.FocusedFile();
    const auto& isDwg = ViewerSupport().HasDwgSignature;
    if (!isDwg || !isDwg(path)) {
        platform::ShowMessage("This is not AutoCAD DWG file!", &FWindow);
        return;
    }
    // The signature alone decides here, not the extension, version, keys or options.
    StartProgram(ProgramPath(kDornelc), {path});
}

void TViewerRouting::mnTXT1Click() {
    // Only the path is given; the keys and FromArchive keep their false defaults, so the arguments
    // are the path, after "/h" if it is not a text file.
    if (FWindow.HasSelection()) StartViewer(TViewer::TextEditor, {FWindow.FocusedFile()});
}

void TViewerRouting::mnHTML1Click() {
    // The type goes along as a second argument, since the file's own extension may be another.
    if (FWindow.HasSelection()) StartProgram(ProgramPath(kDornel), {FWindow.FocusedFile(), "HTM"});
}

void TViewerRouting::HPGL21Click() {
    if (FWindow.HasSelection()) StartProgram(ProgramPath(kDornel), {FWindow.FocusedFile(), "PLT"});
}

}  // namespace qeldesk

#include "moc_ViewerRouting.cpp"
