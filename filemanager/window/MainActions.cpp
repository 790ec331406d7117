/*
 * Holds one constant row for each command of the window: its id, texts, key, place, the function
 * it runs, and the rule and flags that go with it. A caller takes the whole table from
 * MainActionDefs or one row from MainActionDef, and a row's function gets the window as its
 * argument, so the table keeps no state. Rows are found by position alone, so their order must be
 * that of MainAction, which is checked at compile time. Commands may share a function: tbDelete
 * and btnDelete both run tbDeleteClick, so a change there reaches both.
 */
#include "filemanager/window/MainActions.h"

#include "filemanager/window/AboutBox.h"
#include "filemanager/window/BatchProcessor.h"
#include "filemanager/window/CadCommands.h"
#include "filemanager/window/ListReports.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/MemoryBoostDialog.h"
#include "filemanager/window/PlotSender.h"
#include "filemanager/window/ThumbnailAlbum.h"
#include "filemanager/window/ToolButtons.h"
#include "filemanager/window/ViewerRouting.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

using A = MainAction;
// Fills the place of the flags in rows that have none but give a later field, such as btnCopy with
// its "F5".
constexpr TActionFlags kNoFlags{};
// For commands that show a state, such as Hide Tree, the four sort orders and the four views of
// the second panel.
constexpr TActionFlags kCheck{afCheckable};
// Used by the Renameselected1 row alone. Its F2 also stands as the last field of btnRename, and
// both rows run btnRenameClick.
constexpr TActionFlags kShownKey{afShortcutShownOnly};
// A hidden row may still have work to do: EditCut1 is hidden but gives the key Ctrl+X and a
// function.
constexpr TActionFlags kHidden{afHidden};
// Used by the Fast View row alone; the other checkable rows go without afOnToggle.
constexpr TActionFlags kToggle{afCheckable, afOnToggle};

// Rows of commands no feature works yet, or whose feature connects them itself.
constexpr TActionDef Supplied(MainAction id, const char* name, const char* caption,
                              const char* shortcut, const char* hint, const char* place,
                              TActionFlags flags = {}) {
    // The null function and arSupplied are set together here, so a row made this way cannot have
    // one without the other. It is constexpr because kDefs is built from its results at compile
    // time. A command that gets a function of its own needs a plain row instead, with the function
    // in the seventh place and the row at the same position in the table.
    return {id, name, caption, shortcut, hint, place, nullptr, arSupplied, flags};
}

// Fields are given by position: id, name, caption, key, hint, place, function, rule and flags,
// then two more texts that few rows use. Fields left out at the end take the defaults of
// TActionDef, so a row that needs a late field must fill those before it, as btnCopy does with
// arAlways, kNoFlags and nullptr. The lambdas capture nothing and get the window when they are
// called, which lets them stand in a constant table. Commands of one family differ by an argument:
// the sort rows pass 1 to 4, the views of the second panel 0 to 3.
constexpr TActionDef kDefs[] = {
    // File
    {A::NewFolder1, "NewFolder1", "&New Folder", "", "", "File",
     [](Tfrv& w) { w.NewFolder1Click(); }},
    {A::DeleteFolder1, "DeleteFolder1", "&Delete Folder", "", "", "File",
     [](Tfrv& w) { w.DeleteFolder1Click(); }, arTreeFolder},
    {A::RenameFolder1, "RenameFolder1", "&Rename Folder", "", "", "File",
     [](Tfrv& w) { w.RenameFolder1Click(); }, arTreeFolder},
    {A::Renameselected1, "Renameselected1", "Re&name Selected", "F2", "", "File",
     [](Tfrv& w) { w.btnRenameClick(); }, arAlways, kShownKey},
    {A::PrintSelectedFile1, "PrintSelectedFile1", "&Print Selected File", "", "", "File",
     [](Tfrv& w) { w.ListView1DblClick(true); }},
    {A::Exporttofile1, "Exporttofile1", "&Export  to file", "", "", "File/Report",
     [](Tfrv& w) { w.ListReports().Exporttofile1Click(); }},
    {A::Print1, "Print1", "&Print...", "", "", "File/Report",
     [](Tfrv& w) { w.ListReports().Print1Click(); }},
    {A::CreateHTML1, "CreateHTML1", "&Simple Html", "", "", "File/HTML",
     [](Tfrv& w) { w.ListReports().CreateHTML1Click(); }},
    {A::DetailedHtml1, "DetailedHtml1", "&Detailed Html", "", "", "File/HTML",
     [](Tfrv& w) { w.ListReports().DetailedHtml1Click(); }},
    {A::mnAlbum, "mnAlbum", "Print &Album", "", "", "File", [](Tfrv& w) { mnAlbumClick(w); }},
    {A::mmPdf, "mmPdf", "Export to Pd&f", "", "", "File", [](Tfrv& w) { mmPdfClick(w); }},
    Supplied(A::Pack1, "Pack1", "&Pack   Alt-F5", "", "", "File"),
    Supplied(A::Unpack1, "Unpack1", "&Unpack", "", "", "File"),
    {A::Exit1, "Exit1", "&Exit", "", "", "File", [](Tfrv& w) { w.Exit1Click(); }},
    // Edit
    {A::EditCopy1, "EditCopy1", "&Copy", "Ctrl+C", "", "Edit",
     [](Tfrv& w) { w.EditCopy1Execute(); }},
    {A::EditCut1, "EditCut1", "Cu&t", "Ctrl+X", "", "Edit", [](Tfrv& w) { w.EditCut1Execute(); },
     arAlways, kHidden},
    {A::EditPaste1, "EditPaste1", "&Paste", "Ctrl+V", "", "Edit",
     [](Tfrv& w) { w.EditPaste1Execute(); }},
    {A::SelAll, "SelAll", "Select &All", "Ctrl+A", "", "Edit",
     [](Tfrv& w) { w.SelectAll1Click(); }},
    {A::Action1, "Action1", "&Invert Selection", "Ctrl+R", "", "Edit",
     [](Tfrv& w) { w.ReverrSelection1Click(); }},
    {A::nameToClip, "nameToClip", "&Copy File(s) path to Clipboard", "F12", "", "Edit",
     [](Tfrv& w) { w.nameToClipExecute(); }},
    {A::ClipToName, "ClipToName", "&Browse to Clipboard content", "Shift+F12", "", "Edit",
     [](Tfrv& w) { w.ClipToNameExecute(); }},
    {A::Find1, "Find1", "&Find", "Alt+F7", "Find", "Edit",
     [](Tfrv& w) { w.btnFindClick(w.Action(A::Find1)); }},
    Supplied(A::Describe1, "Describe1", "&Describe", "", "", "Edit"),
    Supplied(A::DescribeDirectory1, "DescribeDirectory1", "&Describe Directory", "", "", "Edit"),
    Supplied(A::ImportDescriptions1, "ImportDescriptions1", "&Import Descriptions", "", "", "Edit"),
    Supplied(A::Descriptionfieldsnames1, "Descriptionfieldsnames1", "&Description fields names", "",
             "", "Edit"),
    // View
    {A::A2p, "A2p", "Two &Panels", "Ctrl+2", "", "View", [](Tfrv& w) { w.A2pExecute(); }, arAlways,
     kCheck, "btn2p"},
    {A::aswapp, "aswapp", "S&wap panels", "Ctrl+U", "", "View",
     [](Tfrv& w) { w.Swappanels1Click(); }},
    {A::aTtee, "aTtee", "&Tree", "Ctrl+T", "", "View", [](Tfrv& w) { w.aTteeExecute(); }},
    {A::HideTree1, "HideTree1", "&Hide Tree", "", "", "View", [](Tfrv& w) { w.HideTree1Click(); },
     arAlways, kCheck},
    {A::HideBottomBar1, "HideBottomBar1", "Hide &BottomBar", "", "", "View",
     [](Tfrv& w) { w.HideBottomBar1Click(); }, arAlways, kCheck},
    {A::asttop, "asttop", "Stay &on Top", "", "", "View", [](Tfrv& w) { w.btnStClick(); }, arAlways,
     kCheck, "btnSt"},
    // The state "Stay on Top" shows, worked by the window's always-on-top helper; kept off the
    // menus and bars, which show that one.
    {A::AlwaysOnTop1, "AlwaysOnTop1", "Always on top", "", "Always on top", "", nullptr, arAlways,
     kCheck},
    {A::MinimizeToTray1, "MinimizeToTray1", "Minimize to System Tray", "",
     "Minimize to System Tray", "View"},
    {A::Roller1, "Roller1", "Roll up", "", "Roll up", "View"},
    {A::Sbname, "Sbname", "&Name", "", "", "View/Sort", [](Tfrv& w) { w.SortbyName1Click(1); },
     arAlways, kCheck},
    {A::sbsize, "sbsize", "&Size", "", "", "View/Sort", [](Tfrv& w) { w.SortbyName1Click(2); },
     arAlways, kCheck},
    {A::sbDate, "sbDate", " &Time", "", "", "View/Sort", [](Tfrv& w) { w.SortbyName1Click(3); },
     arAlways, kCheck},
    {A::Sbtype, "Sbtype", "&Type", "", "", "View/Sort", [](Tfrv& w) { w.SortbyName1Click(4); },
     arAlways, kCheck},
    {A::tbRefresh, "tbRefresh", "&Refresh", "", "", "View", [](Tfrv& w) { w.tbRefreshClick(); }},
    {A::aViewer, "aViewer", "Fullscreen View", "F3", "", "View",
     [](Tfrv& w) { w.ViewerRouting().aViewerExecute(); }},
    {A::viewonly, "viewonly", "Fullscreen View (Shift)", "Shift+F3", "", "",
     [](Tfrv& w) { w.ViewerRouting().viewonlyExecute(); }},
    {A::view2004, "view2004", "Fullscreen View (Ctrl)", "Ctrl+F3", "", "",
     [](Tfrv& w) { w.ViewerRouting().view2004Execute(); }},
    // Tools
    {A::BatchProcessor1, "BatchProcessor1", "AutoCAD &Batch Processor", "", "", "Tools",
     [](Tfrv& w) { mnBatchClick(w); }},
    // Shown once a converter program is found.
    Supplied(A::ConvertDWGDXFDWF1, "ConvertDWGDXFDWF1", "Convert DWG/DXF/DWF", "", "", "Tools",
             kHidden),
    {A::SendPlt1, "SendPlt1", "Send *.plt to plotter", "", "", "Tools",
     [](Tfrv& w) { Sendplttoplotter1Click(w); }},
    {A::Captureimage1, "Captureimage1", "Capture &image", "", "", "Tools",
     [](Tfrv& w) { w.Captureimage1Click(); }, arCapture},
    // The desktop's own tools map, copy and format drives; these four have nothing to start.
    Supplied(A::MapNetworkDrive1, "MapNetworkDrive1", "&Map Network Drive", "", "", "Tools",
             kHidden),
    Supplied(A::DisconnectNetworkDrive1, "DisconnectNetworkDrive1", "&Disconnect Network Drive", "",
             "", "Tools", kHidden),
    Supplied(A::CopyDisk1, "CopyDisk1", "&Copy Disk", "", "", "Tools", kHidden),
    Supplied(A::FormatDisk1, "FormatDisk1", "&FormatDisk", "", "", "Tools", kHidden),
    {A::RegisterQELOCXs1, "RegisterQELOCXs1", "Register QEL OCXs", "", "", "Tools",
     [](Tfrv& w) { w.ToolButtons().RegisterQELOCXs1Click(); }},
    {A::MemoryBoost1, "MemoryBoost1", "M&emoryBoost", "", "", "Tools",
     [](Tfrv& w) {
         // The dialog lives on the stack for this one call. The window is its parent, but the
         // dialog goes out of scope first and takes itself off the parent's list of children, so
         // it is not deleted twice. Each use of the command starts with a new dialog.
         Tdlgmsxmem dialog(&w);
         platform::ExecDialog(dialog);
     }},
    {A::mnConfig, "mnConfig", "&Options", "", "", "Tools", [](Tfrv& w) { w.mnConfigClick(); }},
    // Help
    {A::Contens1, "Contens1", "&Contents", "", "", "Help", [](Tfrv& w) { w.Contens1Click(); }},
    {A::About1, "About1", "&About", "", "", "Help",
     [](Tfrv& w) {
         // Made anew for each call and gone when the box closes, like the MemoryBoost dialog
         // above.
         TAboutBox box(&w);
         platform::ExecDialog(box);
     }},
    // The top tool bar
    {A::btnback, "btnback", "Back", "Alt+Left", "Back  ( Alt + Left)", "",
     [](Tfrv& w) { w.btnbackClick(); }, arBackList},
    {A::btnforw, "btnforw", "Forward", "Alt+Right", "Forward (Alt+Right)", "",
     [](Tfrv& w) { w.btnforwClick(); }, arForwardList},
    // All menu: the hot folders.
    {A::btnFav, "btnFav", "Favorits", "", "Hot Directories (Favorits)", ""},
    {A::tbLarge, "tbLarge", "Large", "", "Large thumbnails", "",
     [](Tfrv& w) { w.tbSmallClick(w.Action(A::tbLarge)); }, arAlways, kCheck},
    {A::tbSmall, "tbSmall", "Small", "", "Small thumbnails", "",
     [](Tfrv& w) { w.tbSmallClick(w.Action(A::tbSmall)); }, arAlways, kCheck},
    {A::tbList, "tbList", "List", "", "List", "", [](Tfrv& w) { w.tbListClick(); }, arAlways,
     kCheck},
    Supplied(A::btnsort, "btnsort", "Sort", "", "Sort by", ""),
    {A::ToolButton10, "ToolButton10", "Filter", "", "Filter", "",
     [](Tfrv& w) { w.ToolButton10Click(); }},
    // The + and - buttons do what Grey + and Grey - do; their arrows offer the stored masks.
    {A::ToolButton3, "ToolButton3", "+", "", "Add to selection (Grey +)", "",
     [](Tfrv& w) { w.AddNew1Click(); }},
    {A::ToolButton5, "ToolButton5", "-", "", "Remove from selection (Grey -)", "",
     [](Tfrv& w) { w.Addnew2Click(); }},
    {A::tbDelete, "tbDelete", "Delete", "", "Delete Item(s)", "",
     [](Tfrv& w) { w.tbDeleteClick(); }},
    {A::btnFastview, "btnFastview", "Fast View", "", "DWG/PLT Fast View", "",
     [](Tfrv& w) { w.btnFastviewClick(); }, arAlways, kToggle},
    {A::tbView, "tbView", "View", "", "View", "", [](Tfrv& w) { w.ViewerRouting().tbViewClick(); }},
    {A::tbVolo, "tbVolo", "Read only", "", "Read DWG in AutoCAD read only", "",
     [](Tfrv& w) { w.CadCommands().tbVoloClick(); }},
    Supplied(A::btnzip, "btnzip", "Pack", "", "Pack selected", ""),
    // The pop-up menus
    {A::Newfilter1, "Newfilter1", "&New filter", "", "", "pupFilter",
     [](Tfrv& w) { w.Newfilter1Click(); }},
    {A::AddNew1, "AddNew1", "Add New", "", "", "pupSel", [](Tfrv& w) { w.AddNew1Click(); }},
    {A::Addnew2, "Addnew2", "Add new", "", "", "pupUnselect", [](Tfrv& w) { w.Addnew2Click(); }},
    {A::Lock, "Lock", "&Lock Current folder", "", "", "mtabs", [](Tfrv& w) { w.LockClick(); }},
    {A::RenameTab1, "RenameTab1", "&Rename Tab", "", "", "mtabs",
     [](Tfrv& w) { w.RenameTab1Click(); }},
    {A::Delete2, "Delete2", "&Delete", "", "", "mtabs", [](Tfrv& w) { w.Delete2Click(); }},
    {A::AddCurrent1, "AddCurrent1", "&Add current dir", "", "", "HotDirectories1",
     [](Tfrv& w) { w.AddCurrent1Click(); }},
    {A::KeepSelectedinHistory1, "KeepSelectedinHistory1", "&Keep Selected in History", "", "",
     "pupView", [](Tfrv& w) { w.KeepSelectedinHistory1Click(); }},
    // The shell's own context menu has no counterpart here.
    Supplied(A::context, "context", "&MSE context ", "", "", "pupView", kHidden),
    {A::Property1, "Property1", "P&roperties", "", "", "pupView",
     [](Tfrv& w) { w.Property1Click(); }},
    {A::Openfilelocation1, "Openfilelocation1", "Open file location", "", "", "pupView",
     [](Tfrv& w) { w.Openfilelocation1Click(); }},
    // The bottom button bar; its keys are answered by the file views.
    {A::btnOpen, "btnOpen", "&Open ", "", "Open file with AutoCAD", "ToolBar2",
     [](Tfrv& w) { w.CadCommands().btnOpenClick(); }},
    {A::btnInsert, "btnInsert", "Insert", "", "Insert Block", "ToolBar2",
     [](Tfrv& w) { w.CadCommands().btnInsertClick(); }},
    {A::btnXref, "btnXref", "XRef", "", "Insert XREF", "ToolBar2",
     [](Tfrv& w) { w.CadCommands().btnXrefClick(); }},
    {A::btnPrint, "btnPrint", "&Plot", "", "Print with AutoCAD", "ToolBar2",
     [](Tfrv& w) { w.CadCommands().btnPrintClick(); }},
    {A::btnCopy, "btnCopy", "F5  Copy", "", "", "ToolBar2", [](Tfrv& w) { w.btnCopyClick(); },
     arAlways, kNoFlags, nullptr, "F5"},
    {A::btnMove, "btnMove", "F6 &Move", "", "", "ToolBar2", [](Tfrv& w) { w.btnMoveClick(); },
     arAlways, kNoFlags, nullptr, "F6"},
    {A::btnDelete, "btnDelete", "F8 &Delete", "", "", "ToolBar2",
     [](Tfrv& w) { w.tbDeleteClick(); }, arAlways, kNoFlags, nullptr, "Del, F8"},
    {A::btnRename, "btnRename", "F2 &Rename", "", "", "ToolBar2",
     [](Tfrv& w) { w.btnRenameClick(); }, arAlways, kNoFlags, nullptr, "F2"},
    // The second panel's tool bar: up one level and the four views, whose captions are their
    // tips.
    {A::btnup, "btnup", "Up one level", "", "", "PTGroup1", [](Tfrv& w) { w.btnupClick(); }},
    {A::btnlargeicon, "btnlargeicon", "Large Icons", "", "", "PTGroup1",
     [](Tfrv& w) { w.btnlargeiconClick(0); }, arAlways, kCheck},
    {A::btnSmallicins, "btnSmallicins", "Small Icons", "", "", "PTGroup1",
     [](Tfrv& w) { w.btnlargeiconClick(1); }, arAlways, kCheck},
    {A::btnList, "btnList", "List", "", "", "PTGroup1", [](Tfrv& w) { w.btnlargeiconClick(2); },
     arAlways, kCheck},
    {A::btnDetail, "btnDetail", "Detail", "", "", "PTGroup1",
     [](Tfrv& w) { w.btnlargeiconClick(3); }, arAlways, kCheck},
    // The tray icon's menu; the tray icon restores the window itself.
    {A::Restore1, "Restore1", "&Restore", "", "", "pupTray"},
    {A::CaptureImage2, "CaptureImage2", "&Capture Image", "", "", "pupTray",
     [](Tfrv& w) { w.Captureimage1Click(); }},
    {A::Exit2, "Exit2", "Exit", "", "", "pupTray", [](Tfrv& w) { w.Exit2Click(); }},
};

// Compares each row's id with its index, then the number of rows with MainAction::Count. Both
// tests are needed: the loop finds a row that is out of place or given twice, the count finds
// values at the end of the enumeration that have no row. It is constexpr so that the static_assert
// below can run it.
constexpr bool RowsInEnumOrder() {
    // With the rows of DeleteFolder1 and RenameFolder1 exchanged, index 1 would hold the id 2 and
    // the answer would be false.
    for (size_t i = 0; i < std::size(kDefs); ++i)
        if (static_cast<size_t>(kDefs[i].Id) != i) return false;
    // A value added just before Count without a row leaves every index right, but Count is then
    // one more than the number of rows.
    return std::size(kDefs) == static_cast<size_t>(MainAction::Count);
}
// A build with a wrong order stops here. Without this check a misplaced row would compile, and
// MainActionDef would return another command's caption and function. A new command therefore needs
// its enumerator and its row at the same position, in the middle of the table as well as at its
// end.
static_assert(RowsInEnumOrder(), "one row per MainAction, in the enumeration's order");

}  // namespace

// Gives a view of the constant table, not a copy, and it stays valid for the whole run of the
// program. A row's position in the span equals the value of its id. The rows cannot be changed
// through it, so whether a command is checked at the moment has to be kept elsewhere.
std::span<const TActionDef> MainActionDefs() {
    return kDefs;
}

// Plain indexing without a search or a range check, which the order check above makes right for
// each real command: A::NewFolder1 is 0 and gives the first row, A::DeleteFolder1 is 1 and gives
// the second. MainAction::Count is no command and as an index lies just past the last row, so it
// must not be passed. The reference is to the table itself and does not expire.
const TActionDef& MainActionDef(MainAction action) {
    return kDefs[static_cast<size_t>(action)];
}

}  // namespace qeldesk
