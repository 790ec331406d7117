#pragma once
// The commands of the main window: every menu item and tool button, declared once in the table
// of MainActions.cpp with its name, caption, hint, shortcut, place, handler and the rule that
// enables it. The menus, the tool bars and the file views' keys all read that table.
#include <cstdint>
#include <span>

#include "platform/core/Set.h"

namespace qeldesk {

class Tfrv;

// One member per row of the table, in the table's order; the names are the commands' own.
enum class MainAction : uint8_t {
    // File
    NewFolder1,
    DeleteFolder1,
    RenameFolder1,
    Renameselected1,
    PrintSelectedFile1,
    Exporttofile1,
    Print1,
    CreateHTML1,
    DetailedHtml1,
    mnAlbum,
    mmPdf,
    Pack1,
    Unpack1,
    Exit1,
    // Edit
    EditCopy1,
    EditCut1,
    EditPaste1,
    SelAll,
    Action1,
    nameToClip,
    ClipToName,
    Find1,
    Describe1,
    DescribeDirectory1,
    ImportDescriptions1,
    Descriptionfieldsnames1,
    // View
    A2p,
    aswapp,
    aTtee,
    HideTree1,
    HideBottomBar1,
    asttop,
    AlwaysOnTop1,
    MinimizeToTray1,
    Roller1,
    Sbname,
    sbsize,
    sbDate,
    Sbtype,
    tbRefresh,
    aViewer,
    viewonly,
    view2004,
    // Tools
    BatchProcessor1,
    ConvertDWGDXFDWF1,
    SendPlt1,
    Captureimage1,
    MapNetworkDrive1,
    DisconnectNetworkDrive1,
    CopyDisk1,
    FormatDisk1,
    RegisterQELOCXs1,
    MemoryBoost1,
    mnConfig,
    // Help
    Contens1,
    About1,
    // The top tool bar
    btnback,
    btnforw,
    btnFav,
    tbLarge,
    tbSmall,
    tbList,
    btnsort,
    ToolButton10,
    ToolButton3,
    ToolButton5,
    tbDelete,
    btnFastview,
    tbView,
    tbVolo,
    btnzip,
    // The pop-up menus of the filter, selection and tab buttons, the hot folders and the views
    Newfilter1,
    AddNew1,
    Addnew2,
    Lock,
    RenameTab1,
    Delete2,
    AddCurrent1,
    KeepSelectedinHistory1,
    context,
    Property1,
    Openfilelocation1,
    // The bottom button bar
    btnOpen,
    btnInsert,
    btnXref,
    btnPrint,
    btnCopy,
    btnMove,
    btnDelete,
    btnRename,
    // The second panel's tool bar
    btnup,
    btnlargeicon,
    btnSmallicins,
    btnList,
    btnDetail,
    // The tray icon's menu
    Restore1,
    CaptureImage2,
    Exit2,
    Count
};

// When a command is enabled.
enum TActionRule : uint8_t {
    arAlways,       // from the start
    arSupplied,     // off until the feature doing its work connects it
    arCapture,      // while the screen capture can work
    arTreeFolder,   // while a folder of the tree is chosen
    arBackList,     // while there is a folder to go back to
    arForwardList,  // while there is a folder to go forward to
};

enum TActionFlag : uint8_t {
    afCheckable,
    // The shortcut only shows in the menu; the views handle the key themselves.
    afShortcutShownOnly,
    afHidden,
    // The handler runs on every change of the checked state, also one made by the program.
    afOnToggle,
};
using TActionFlags = platform::Set<TActionFlag>;

struct TActionDef {
    MainAction Id;
    const char* Name;      // the action's object name
    const char* Caption;   // with its "&" mnemonic
    const char* Shortcut;  // in the key-sequence text form, or empty
    const char* Hint;
    // The menu or bar that lists it in table order: "File", "Edit", "View", "View/Sort",
    // "Tools", "Help", "File/Report", "File/HTML", a pop-up menu's name, or the bottom bar
    // "ToolBar2" or the second panel's bar "PTGroup1"; empty for the top tool bar, which lays
    // its buttons out itself, and for commands shown nowhere.
    const char* Place;
    void (*Run)(Tfrv& frv) = nullptr;
    TActionRule Rule = arAlways;
    TActionFlags Flags = {};
    const char* Button = nullptr;  // the tool button's name where it is not the action's
    // Keys the file list and the thumbnails answer on release with this command, comma-separated
    // in the key-sequence text form.
    const char* ViewKeys = "";
};

// The "Sort by" commands of the sort kinds 1 to 4.
inline constexpr MainAction SortKindActions[] = {MainAction::Sbname, MainAction::sbsize,
                                                 MainAction::sbDate, MainAction::Sbtype};

std::span<const TActionDef> MainActionDefs();
const TActionDef& MainActionDef(MainAction action);

}  // namespace qeldesk
