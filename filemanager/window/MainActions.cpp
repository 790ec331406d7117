#include "filemanager/window/MainActions.h"

#include <QAction>
#include <QKeySequence>

namespace qeldesk {

const std::vector<TActionDef>& MainActionDefs() {
    static const std::vector<TActionDef> defs = {
        // File
        {"NewFolder1", "&New Folder", "", "", "File"},
        {"DeleteFolder1", "&Delete Folder", "", "", "File"},
        {"RenameFolder1", "&Rename Folder", "", "", "File"},
        {"Renameselected1", "Re&name Selected", "F2", "", "File", false, true},
        {"PrintSelectedFile1", "&Print Selected File", "", "", "File"},
        {"Exporttofile1", "&Export  to file", "", "", "File/Report"},
        {"CreateHTML1", "&Simple Html", "", "", "File/HTML"},
        {"mnAlbum", "Print &Album", "", "", "File"},
        {"mmPdf", "Export to Pd&f", "", "", "File"},
        {"Pack1", "&Pack   Alt-F5", "", "", "File"},
        {"Unpack1", "&Unpack", "", "", "File"},
        {"Exit1", "&Exit", "", "", "File"},
        // Edit
        {"EditCopy1", "&Copy", "Ctrl+C", "", "Edit"},
        {"EditCut1", "Cu&t", "Ctrl+X", "", "Edit"},
        {"EditPaste1", "&Paste", "Ctrl+V", "", "Edit"},
        {"SelAll", "Select &All", "Ctrl+A", "", "Edit"},
        {"Action1", "&Invert Selection", "Ctrl+R", "", "Edit"},
        {"nameToClip", "&Copy File(s) path to Clipboard", "F12", "", "Edit"},
        {"ClipToName", "&Browse to Clipboard content", "Shift+F12", "", "Edit"},
        {"Find1", "&Find", "Alt+F7", "Find", "Edit"},
        {"Describe1", "&Describe", "", "", "Edit"},
        {"DescribeDirectory1", "&Describe Directory", "", "", "Edit"},
        {"ImportDescriptions1", "&Import Descriptions", "", "", "Edit"},
        {"Descriptionfieldsnames1", "&Description fields names", "", "", "Edit"},
        // View
        {"A2p", "Two &Panels", "Ctrl+2", "", "View", true},
        {"aswapp", "S&wap panels", "Ctrl+U", "", "View"},
        {"aTtee", "&Tree", "Ctrl+T", "", "View"},
        {"HideTree1", "&Hide Tree", "", "", "View", true},
        {"HideBottomBar1", "Hide &BottomBar", "", "", "View", true},
        {"asttop", "Stay &on Top", "", "", "View", true},
        // The state "Stay on Top" shows; kept off the menus and bars, which show that one.
        {"AlwaysOnTop1", "Always on top", "", "Always on top", "", true},
        {"MinimizeToTray1", "Minimize to System Tray", "", "Minimize to System Tray", "View"},
        {"Roller1", "Roll up", "", "Roll up", "View"},
        {"Sbname", "&Name", "", "", "View/Sort", true},
        {"sbsize", "&Size", "", "", "View/Sort", true},
        {"sbDate", " &Time", "", "", "View/Sort", true},
        {"Sbtype", "&Type", "", "", "View/Sort", true},
        {"tbRefresh", "&Refresh", "", "", "View"},
        {"aViewer", "Fullscreen View", "F3", "", "View"},
        {"viewonly", "Fullscreen View (Shift)", "Shift+F3", "", ""},
        {"view2004", "Fullscreen View (Ctrl)", "Ctrl+F3", "", ""},
        // Tools
        {"BatchProcessor1", "AutoCAD &Batch Processor", "", "", "Tools"},
        {"ConvertDWGDXFDWF1", "Convert DWG/DXF/DWF", "", "", "Tools"},
        {"SendPlt1", "Send *.plt to plotter", "", "", "Tools"},
        {"Captureimage1", "Capture &image", "", "", "Tools"},
        {"MapNetworkDrive1", "&Map Network Drive", "", "", "Tools"},
        {"DisconnectNetworkDrive1", "&Disconnect Network Drive", "", "", "Tools"},
        {"CopyDisk1", "&Copy Disk", "", "", "Tools"},
        {"FormatDisk1", "&FormatDisk", "", "", "Tools"},
        {"RegisterQELOCXs1", "Register QEL OCXs", "", "", "Tools"},
        {"MemoryBoost1", "M&emoryBoost", "", "", "Tools"},
        {"mnConfig", "&Options", "", "", "Tools"},
        // Help
        {"Contens1", "&Contents", "", "", "Help"},
        {"About1", "&About", "", "", "Help"},
        // Tool bar only
        {"btnback", "Back", "Alt+Left", "Back  ( Alt + Left)", ""},
        {"btnforw", "Forward", "Alt+Right", "Forward (Alt+Right)", ""},
        {"btnFav", "Favorits", "", "Hot Directories (Favorits)", ""},
        {"tbLarge", "Large", "", "Large thumbnails", "", true},
        {"tbSmall", "Small", "", "Small thumbnails", "", true},
        {"tbList", "List", "", "List", "", true},
        {"btnsort", "Sort", "", "Sort by", ""},
        {"ToolButton10", "Filter", "", "Filter", ""},
        {"ToolButton3", "+", "", "Add to selection (Grey +)", ""},
        {"ToolButton5", "-", "", "Remove from selection (Grey -)", ""},
        {"tbDelete", "Delete", "", "Delete Item(s)", ""},
        {"btnFastview", "Fast View", "", "DWG/PLT Fast View", "", true},
        {"tbView", "View", "", "View", ""},
        {"tbVolo", "Read only", "", "Read DWG in AutoCAD read only", ""},
    };
    return defs;
}

std::vector<QAction*> CreateMainActions(QObject* owner) {
    std::vector<QAction*> actions;
    for (const TActionDef& def : MainActionDefs()) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), owner);
        action->setObjectName(def.Name);
        if (def.Shortcut[0]) action->setShortcut(QKeySequence(QString::fromUtf8(def.Shortcut)));
        // Shown in the menu's key column, heard only while the menu itself has the keys.
        if (def.ShortcutShownOnly) action->setShortcutContext(Qt::WidgetShortcut);
        if (def.Hint[0]) {
            action->setToolTip(QString::fromUtf8(def.Hint));
            action->setStatusTip(QString::fromUtf8(def.Hint));
        }
        action->setCheckable(def.Checkable);
        action->setEnabled(false);
        actions.push_back(action);
    }
    return actions;
}

}  // namespace qeldesk
