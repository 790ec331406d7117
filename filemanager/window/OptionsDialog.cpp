/*
 * Builds the Options dialog page by page in code, loads it from the main settings file and writes
 * it back. Controls registered by name share one settings section; they are saved on OK, on Cancel
 * and on destruction, and other code can query them live at any time. Paths, font folders,
 * external viewers and the conversion switch have their own sections, written by OK alone.
 * Colours, fonts and the other look switches bypass both routes and go straight to the window's
 * settings. The pages must exist before FormCreate fills them, and each method that uses the
 * shared MainIni opens and frees it itself.
 */
#include "filemanager/window/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "filemanager/common/CadClient.h"
#include "filemanager/common/MainIni.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/ColorPickerButton.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ProgramStart.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

// Holds the named switches of all pages, not just those of the report page. The control name is
// the key, so renaming a control in code makes it fall back to its default on the next start.
const char* const StoredSection = "Report";
const char* const PaletteSection = "Palette0";
// Contains Ctrl, so it meets the rule htCaptureExit applies to keys typed by the user.
const char* const DefaultCaptureKey = "Ctrl+Shift+F5";
// Programs here carry no extension: the pattern shows every file.
const char* const ExecutableFilter = "Executable(*.*)|*";
const char* const ViewerFilter = "*.exe;  *.bat;  *.pif|*";

// Changes only a to z. Other bytes, including those of multi-byte UTF-8 characters, pass through
// untouched, so the result does not depend on the locale.
std::string UpperText(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

std::string Trim(const std::string& text) {
    // Both searches fail together on empty or blank text, so testing b alone is enough. For " dxf
    // " b is 1 and e is 3, giving a length of 3.
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// The key an association is stored under: trimmed, upper case, without a leading dot, so
// that ".dxf" and "dxf" both reach the routing's lookup of "DXF".
std::string ViewerKey(const std::string& extension) {
    // Trimming comes first so that a dot behind blanks is still at the front: " .dxf" becomes
    // ".DXF", then "DXF". Just one dot is removed, and "." ends up empty, which OKBtnClick skips.
    std::string key = UpperText(Trim(extension));
    if (!key.empty() && key.front() == '.') key.erase(0, 1);
    return key;
}

// Matches anywhere in the path, so a folder name counts as much as the program's file name.
bool NamesBricsCad(const std::string& path) {
    return UpperText(path).find("BRICSCAD") != std::string::npos;
}

// The layout is set here because Group, AddCheck, AddRadios and AddEdit all append to their
// parent's existing layout and would dereference null without one.
QWidget* Page(QTabWidget* pages, const char* caption) {
    auto* page = new QWidget(pages);
    page->setLayout(new QVBoxLayout);
    pages->addTab(page, caption);
    return page;
}

// A captioned set of controls on a page or in another set.
QGroupBox* Group(QWidget* parent, const char* caption) {
    auto* group = new QGroupBox(caption, parent);
    group->setLayout(new QVBoxLayout);
    parent->layout()->addWidget(group);
    return group;
}

// The controls keep together at the top of their page.
void EndPage(QWidget* page) {
    // The cast relies on Page having installed a QVBoxLayout. Call this after the last control is
    // added, since anything added later would land below the stretch.
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
}

}  // namespace

// The order matters: the pages create the controls, the connections then dereference them, and
// FormCreate loads the values last, when the toggle handlers are already listening.
TPagesDlg::TPagesDlg(Tfrv* frv, QWidget* parent) : QDialog(parent), FFrv(frv) {
    setObjectName("PagesDlg");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    // Nine pages: every tab stays in sight.
    Pages->tabBar()->setUsesScrollButtons(false);
    layout->addWidget(Pages);
    CreateAppearancePage();
    CreateApplicationsPage();
    CreateFilesPage();
    CreatePlottingPage();
    CreateViewerPage();
    CreateReportPage();
    CreateShortcutsPage();
    CreateBrowserPage();
    CreateExternalViewersPage();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The values are written before accept() closes the dialog and announces the result.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        CancelClick();
        reject();
    });
    // textEdited fires for typing but not for setText, so filling the field in FormCreate does not
    // count as an edit. OKBtnClick then writes the caption only when the user really changed it.
    connect(edBCaption, &QLineEdit::textEdited, this, [this] { FCaptionEdited = true; });
    // The index operator would insert a null box for an unknown name, so these two names must
    // match the ones CreateApplicationsPage registers.
    connect(FStoredChecks["cbxDatacad"], &QCheckBox::toggled, this, &TPagesDlg::cbxDatacadClick);
    connect(FStoredChecks["cbxIcad"], &QCheckBox::toggled, this, &TPagesDlg::cbxDatacadClick);
    // Appearance switches are in force at once; Cancel does not take them back.
    connect(cbxGrid, &QCheckBox::toggled, this,
            [this](bool on) { SetLook(&TViewLook::ListGridLines, on); });
    connect(cbxtrack, &QCheckBox::toggled, this,
            [this](bool on) { SetLook(&TViewLook::ListHotTracking, on); });
    connect(CheckBox1, &QCheckBox::toggled, this,
            [this](bool on) { SetLook(&TViewLook::LstFontBold, on); });
    connect(CheckBox2, &QCheckBox::toggled, this,
            [this](bool on) { SetLook(&TViewLook::ImgFontBold, on); });
    FormCreate();
}

// Copies the whole look, changes the one member the pointer selects and hands the complete copy
// back, so the other members keep their current values. The pointer's type fixes T, which lets one
// body serve colours, switches and font names.
template <typename T>
void TPagesDlg::SetLook(T TViewLook::*field, T value) {
    TViewLook look = FFrv->Settings().Look();
    look.*field = std::move(value);
    FFrv->Settings().SetLook(look);
}

// The button is remembered together with the member it edits, so FormCreate can later load every
// colour in one loop. A picked colour goes to the window at once through SetLook, while a change
// to the shared custom colours is saved to the settings file separately.
void TPagesDlg::AddColorButton(QWidget* group, const char* name, const char* caption,
                               int32_t automatic, int32_t TViewLook::*field) {
    auto* button = new TColorPickerButton(caption, automatic, &FCustomColors, group);
    button->setObjectName(name);
    group->layout()->addWidget(button);
    FColorButtons.emplace_back(button, field);
    connect(button, &TColorPickerButton::ColorChanged, this,
            [this, field](int32_t color) { SetLook(field, color); });
    connect(button, &TColorPickerButton::CustomColorsChanged, this, &TPagesDlg::SaveCustomColors);
}

// The Bold box is returned through the reference parameter and the font box as the result. Neither
// is registered as a stored control; FormCreate fills both from the window's look.
QFontComboBox* TPagesDlg::AddFontRow(QWidget* group, const char* name, QCheckBox*& bold,
                                     const char* boldName) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("&Font", group);
    auto* font = new QFontComboBox(group);
    font->setObjectName(name);
    label->setBuddy(font);
    row->addWidget(label);
    row->addWidget(font, 1);
    bold = new QCheckBox("&Bold", group);
    bold->setObjectName(boldName);
    row->addWidget(bold);
    static_cast<QVBoxLayout*>(group->layout())->addLayout(row);
    return font;
}

void TPagesDlg::CreateAppearancePage() {
    constexpr int32_t clBtnFace = int32_t(0xFF00000F), clWindowText = int32_t(0xFF000008),
                      clHighlight = int32_t(0xFF00000D), clWindow = int32_t(0xFF000005);
    QWidget* look = Page(Pages, "Appearance");
    QGroupBox* window = Group(look, "Main window");
    // Passed as not stored because its value comes from the window's FMaximized, which OKBtnClick
    // also writes back. The same flag keeps cbxtrack and cbxGrid out of the named store, as they
    // belong to the look.
    cbxMaximize = AddCheck(window, "cbxMaximize", "Maximized", false, true);
    auto* views = new QWidget(look);
    auto* side = new QHBoxLayout(views);
    side->setContentsMargins(0, 0, 0, 0);
    look->layout()->addWidget(views);

    QGroupBox* list = Group(views, "File list");
    AddColorButton(list, "ColorBtn1", "&Background color", clBtnFace, &TViewLook::LstBackGround);
    AddColorButton(list, "ColorBtn2", "&Text color", clWindowText, &TViewLook::LstFontColor);
    FontComboBox1 = AddFontRow(list, "FontComboBox1", CheckBox1, "CheckBox1");
    cbxtrack = AddCheck(list, "cbxtrack", "&Hot tracking on", false, false);
    cbxGrid = AddCheck(list, "cbxGrid", "Display &grid lines", false, false);
    static_cast<QVBoxLayout*>(list->layout())->addStretch(1);

    QGroupBox* thumbs = Group(views, "Thumbnails");
    AddColorButton(thumbs, "ColorBtn3", "&Background color", clBtnFace, &TViewLook::IMBackGround);
    AddColorButton(thumbs, "ColorBtn5", "&Text color", clWindowText, &TViewLook::ImgFontColor);
    AddColorButton(thumbs, "ColorBtn4", "&Highlight color", clHighlight, &TViewLook::IMHighLight);
    AddColorButton(thumbs, "ColorBtn6", "&Text Highlight color", clWindow,
                   &TViewLook::IMTextHighLight);
    FontComboBox2 = AddFontRow(thumbs, "FontComboBox2", CheckBox2, "CheckBox2");
    // Unlike its neighbours on this page, this choice is a stored radio group: it is read through
    // ItemIndex("rdTBack"), 0 for Black and 1 for White, and does not pass through SetLook.
    AddRadios(thumbs, "rdTBack", "DWG thumbnail background", {"Black", "White"}, 0);
    EndPage(look);
}

void TPagesDlg::CreateApplicationsPage() {
    QWidget* apps = Page(Pages, "Applications");
    QGroupBox* base = Group(apps, "Base CAD application");
    edBCaption = AddEdit(base, "edBCaption", "Base Application Caption");
    dlgAName = AddFileEdit(base, "dlgAName", "&Base Cad Application", ExecutableFilter, "");
    dlgacadCfg = AddFileEdit(base, "dlgacadCfg", "Application Config File",
                             "CFG files (*.CFG)|*.CFG;*.cfg", "");
    QGroupBox* others = Group(apps, "Other CAD programs");
    AddCheck(others, "cbxIcad", "IntelliCAD", true, false);
    AddCheck(others, "cbxDatacad", "DataCAD", true, false);
    dlgDatacadexe = AddFileEdit(others, "dlgDatacadexe", "Exe", ExecutableFilter, "");
    dlgDatacadview = AddFileEdit(others, "dlgDatacadview", "View", ExecutableFilter, "");
    EndPage(apps);
}

void TPagesDlg::CreateFilesPage() {
    QWidget* files = Page(Pages, "&Files");
    QGroupBox* cache = Group(files, "Thumbnail cache");
    cbxCachname = AddFolderEdit(cache, "cbxCachname", "Cache Folder Name");
    AddCheck(cache, "cbxCach", "Disable Cache", true, false);
    QGroupBox* copies = Group(files, "Copies and conversions");
    AddCheck(copies, "cbxNetbk", "Create BACKUP for network drives", true, true);
    cbxPFD = AddCheck(copies, "cbxPFD", "Preserve File Date after conversion", false, false);
    EndPage(files);
}

void TPagesDlg::CreatePlottingPage() {
    QWidget* plot = Page(Pages, "Plotting");
    AddRadios(plot, "RadioGroup1", "Plot button",
              {"AutoCAD Plot dialog", "AutoCAD 2000-2009 Batch Plot"}, 1);
    EndPage(plot);
}

void TPagesDlg::CreateViewerPage() {
    QWidget* viewer = Page(Pages, "&Internal Viewer");
    QGroupBox* fonts = Group(viewer, "DWG viewer Font Path");
    lstFontPath = new QListWidget(fonts);
    lstFontPath->setObjectName("lstFontPath");
    fonts->layout()->addWidget(lstFontPath);
    auto* fontButtons = new QHBoxLayout;
    // The caption doubles as the command: the click handler compares it to decide what to do.
    // Changing a caption here without changing the comparison below would send that button into
    // the last branch, which adds a folder.
    for (const char* caption : {"&Add", "&Delete", "Move&Up", "Move&Down"}) {
        auto* b = new QPushButton(caption, fonts);
        fontButtons->addWidget(b);
        QString c = caption;
        connect(b, &QPushButton::clicked, this, [this, c] {
            if (c == "&Delete")
                btnFontDeleteClick();
            else if (c == "Move&Up")
                btnFontMoveClick(-1);
            else if (c == "Move&Down")
                btnFontMoveClick(1);
            else if (std::string folder = HomeFolder();
                     platform::SelectDirectory(this, "Select Directory", folder))
                btnFontAddClick(folder);
        });
    }
    static_cast<QVBoxLayout*>(fonts->layout())->addLayout(fontButtons);
    AddRadios(viewer, "rd2004", "Using View2007",
              {"Using View2007 for all files (force with Ctrl+F3)",
               "Using View2007 for R2004-2007 DWG only (force with Shift+F3)"},
              0);
    AddRadios(
        viewer, "rdplt", "Using PLT (HPGL) Viewer",
        {"Using Viewer #1 (force with Ctrl+F3)", "Using Alternate Viewer (force with Shift+F3)"},
        1);
}

void TPagesDlg::CreateReportPage() {
    QWidget* report = Page(Pages, "&Report");
    auto* columns = new QWidget(report);
    auto* side = new QHBoxLayout(columns);
    side->setContentsMargins(0, 0, 0, 0);
    report->layout()->addWidget(columns);
    QGroupBox* print = Group(columns, "Print");
    // Printing and exporting keep separate switches under separate names, so cbxExt and cbxExExt
    // can differ.
    AddCheck(print, "cbxExt", "Include file extension", true, true);
    AddCheck(print, "cbxDate", "Include Date field", true, true);
    AddCheck(print, "cbxSize", "Include Size field", true, true);
    QGroupBox* exportBox = Group(columns, "Export to file");
    AddCheck(exportBox, "cbxExExt", "Include file extension", true, true);
    AddCheck(exportBox, "cbxExDate", "Include Date field", true, true);
    AddCheck(exportBox, "cbxExSize", "Include Size field", true, true);
    QGroupBox* format = Group(report, "Format");
    AddCheck(format, "cbxQuote", "Quote fields (\"...\")", true, false);
    // The position is what gets stored and what ItemIndex("rgDelimiter") returns: 0 for Blank, 1
    // for Comma, 2 for Tab.
    AddRadios(format, "rgDelimiter", "Delimiter", {"Blank", "Comma", "Tab"}, 0);
    EndPage(report);
}

void TPagesDlg::CreateShortcutsPage() {
    QWidget* keys = Page(Pages, "&Shortcuts");
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("&Capture Image", keys);
    // The default is put into the control itself, because RestoreStored uses the control's current
    // content as the fallback when the file has no entry.
    htCapture = new QKeySequenceEdit(QKeySequence(DefaultCaptureKey), keys);
    htCapture->setObjectName("htCapture");
    // Cleared, the capture has no key.
    htCapture->setClearButtonEnabled(true);
    label->setBuddy(htCapture);
    row->addWidget(label);
    row->addWidget(htCapture);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(keys->layout())->addLayout(row);
    connect(htCapture, &QKeySequenceEdit::editingFinished, this, &TPagesDlg::htCaptureExit);
    EndPage(keys);
}

void TPagesDlg::CreateBrowserPage() {
    QWidget* browser = Page(Pages, "&Browser");
    QGroupBox* trees = Group(browser, "Folder trees");
    AddCheck(trees, "cbxDrop", "Disable Drop on Folder Trees", true, false);
    AddCheck(trees, "cbxDrag", "Disable Drag on Folder Trees", true, false);
    QGroupBox* list = Group(browser, "File list");
    AddCheck(list, "cbxDWGProp", "Show DWG Properties in the Browser Fields", true, false);
    EndPage(browser);
}

void TPagesDlg::CreateExternalViewersPage() {
    QWidget* ext = Page(Pages, "&External Viewers");
    lvex = new QTreeWidget(ext);
    lvex->setObjectName("lvex");
    lvex->setRootIsDecorated(false);
    lvex->setHeaderLabels({"External Viewer Application", "Extension"});
    lvex->setColumnWidth(0, 370);
    ext->layout()->addWidget(lvex);
    flapp = AddFileEdit(ext, "flapp", "External Viewer Application", ViewerFilter,
                        "Browse for Application");
    edext = AddEdit(ext, "edext", "Associate with");
    auto* exButtons = new QHBoxLayout;
    auto* add = new QPushButton("&Add", ext);
    auto* edit = new QPushButton("&Replace", ext);
    auto* del = new QPushButton("&Delete", ext);
    for (QPushButton* b : {add, edit, del}) exButtons->addWidget(b);
    exButtons->addStretch(1);
    static_cast<QVBoxLayout*>(ext->layout())->addLayout(exButtons);
    connect(add, &QPushButton::clicked, this, &TPagesDlg::btnexaddClick);
    connect(edit, &QPushButton::clicked, this, &TPagesDlg::btnexeditClick);
    connect(del, &QPushButton::clicked, this, &TPagesDlg::btnexdelClick);
    // Selecting a row copies it into the two edits, so Replace starts from the row's present
    // values. The row is null once the list has no current item, for instance after the last one
    // is deleted; the edits then keep their text.
    connect(lvex, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (!row) return;
        flapp->setText(row->text(0));
        edext->setText(row->text(1));
    });
}

// Saves once more so that switches changed through SetChecked while the dialog was closed reach
// the file. The controls are still alive here, since Qt deletes child widgets later, in the base
// class destructor.
TPagesDlg::~TPagesDlg() {
    SaveStored();
}

// A stored box is entered under its name for Checked, SetChecked, RestoreStored and SaveStored.
// The initial state given here is also its default when the file has no value. Names must be
// unique among stored boxes, as a second one would replace the first in the map.
QCheckBox* TPagesDlg::AddCheck(QWidget* page, const char* name, const char* caption, bool stored,
                               bool checked) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->setChecked(checked);
    page->layout()->addWidget(box);
    if (stored) FStoredChecks[name] = box;
    return box;
}

// Button ids are the positions in items, and these ids are what the file holds. Reordering the
// items or inserting one in the middle would therefore change the meaning of values already saved;
// new choices belong at the end.
QButtonGroup* TPagesDlg::AddRadios(QWidget* page, const char* name, const char* caption,
                                   const std::vector<const char*>& items, int32_t defaultIndex) {
    auto* box = new QGroupBox(caption, page);
    box->setObjectName(name);
    box->setLayout(new QVBoxLayout);
    page->layout()->addWidget(box);
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        box->layout()->addWidget(radio);
        group->addButton(radio, static_cast<int>(i));
    }
    // defaultIndex must be a valid position in items, because button() returns null for an unknown
    // id.
    group->button(defaultIndex)->setChecked(true);
    FStoredRadios[name] = group;
    return group;
}

QLineEdit* TPagesDlg::AddFileEdit(QWidget* page, const char* name, const char* caption,
                                  const char* filter, const char* title) {
    QLineEdit* edit = AddEdit(page, name, caption);
    // Copied into strings that the click handler owns, so it does not depend on the caller's
    // pointers still being valid when the button is pressed.
    std::string dialogTitle = title;
    std::string dialogFilter = filter;
    AddBrowseButton(edit, [this, edit, dialogTitle, dialogFilter] {
        std::string fileName = edit->text().toStdString();
        // The edit's text goes in as the starting file name and comes back as the chosen one. The
        // edit is left alone when the dialog reports no choice.
        if (platform::OpenFileDialog(this, dialogTitle, dialogFilter, fileName))
            edit->setText(QString::fromStdString(fileName));
    });
    return edit;
}

QLineEdit* TPagesDlg::AddFolderEdit(QWidget* page, const char* name, const char* caption) {
    QLineEdit* edit = AddEdit(page, name, caption);
    AddBrowseButton(edit, [this, edit] {
        std::string folder = edit->text().toStdString();
        if (platform::SelectDirectory(this, "", folder))
            edit->setText(QString::fromStdString(folder));
    });
    return edit;
}

// Needs an edit that already sits in its parent's layout, as AddEdit leaves it. The edit's slot is
// given to a new row widget and the edit moves into that row, so it keeps its place under its
// label. Afterwards the edit's parent is the row, not the page.
void TPagesDlg::AddBrowseButton(QLineEdit* edit, std::function<void()> browse) {
    // The edit and its button share the edit's row.
    QLayout* layout = edit->parentWidget()->layout();
    auto* row = new QWidget(edit->parentWidget());
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    layout->replaceWidget(edit, row);
    rowLayout->addWidget(edit);
    auto* button = new QToolButton(row);
    button->setObjectName(edit->objectName() + "Browse");
    button->setText("...");
    button->setToolTip("Browse");
    rowLayout->addWidget(button);
    connect(button, &QToolButton::clicked, this, std::move(browse));
}

QLineEdit* TPagesDlg::AddEdit(QWidget* page, const char* name, const char* caption) {
    auto* label = new QLabel(caption, page);
    page->layout()->addWidget(label);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    label->setBuddy(edit);
    page->layout()->addWidget(edit);
    return edit;
}

// Reads the live control rather than the file, so a switch flipped in the open dialog counts
// before OK. An unknown name, or one of a box that is not stored, gives false.
bool TPagesDlg::Checked(const std::string& name) const {
    auto found = FStoredChecks.find(name);
    return found != FStoredChecks.end() && found->second->isChecked();
}

// Triggers the box's toggled handlers just as a click would, when the state changes. The file gets
// the value at the next SaveStored; unknown names are ignored.
void TPagesDlg::SetChecked(const std::string& name, bool on) {
    if (auto found = FStoredChecks.find(name); found != FStoredChecks.end())
        found->second->setChecked(on);
}

// Gives -1 for an unknown name, so callers can tell it from the first choice, which is 0.
int32_t TPagesDlg::ItemIndex(const std::string& name) const {
    auto found = FStoredRadios.find(name);
    return found == FStoredRadios.end() ? -1 : found->second->checkedId();
}

// Compares both sides in upper case because keys read from the file are taken as they stand. The
// split is at the first '=', so an application path may contain one itself: "DXF=/opt/a=b" yields
// "/opt/a=b". The first match wins, and an empty string means that no viewer is registered.
std::string TPagesDlg::LookupViewer(const std::string& extension) const {
    std::string key = UpperText(extension);
    for (const std::string& line : FExternalViewers) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && UpperText(line.substr(0, eq)) == key)
            return line.substr(eq + 1);
    }
    return {};
}

// Runs once, from the constructor. The sections with their own keys are read first in one open and
// free of MainIni; ini must not be used after FreeMainIni. The named switches follow through
// RestoreStored, which opens the file for itself.
void TPagesDlg::FormCreate() {
    OpenMainIni();
    platform::TIniFile& ini = *MainIni;
    FCadCaption = ini.ReadString("Applications", "Caption", "Autocad");
    edBCaption->setText(QString::fromStdString(FCadCaption));
    dlgAName->setText(QString::fromStdString(ini.ReadString("Applications", "Acad", "")));
    IsBricsCAD = NamesBricsCad(dlgAName->text().toStdString());
    dlgacadCfg->setText(QString::fromStdString(ini.ReadString("Applications", "CFG", "")));
    for (const std::string& folder : ini.ReadList("ViewerFontPath"))
        lstFontPath->addItem(QString::fromStdString(folder));
    // Publishes the loaded folders in ViewerFontPaths right away, so the list is in force without
    // the dialog ever being opened.
    BuildFontPathList();
    cbxPFD->setChecked(ini.ReadBool("Convert", "PFD", false));
    // Remembers the folder shown at start, which is the program's default when the entry is
    // missing or blank. OKBtnClick compares against it, so an untouched default is not written to
    // the file as if the user had chosen it.
    FCacheAtCreation = Trim(ini.ReadString("Cache", "FolderName", ""));
    if (FCacheAtCreation.empty()) FCacheAtCreation = DefaultThumbCacheFolder();
    cbxCachname->setText(QString::fromStdString(FCacheAtCreation));
    for (const auto& [key, app] : ini.ReadSectionValues("ExternalViewers")) {
        FExternalViewers.push_back(key + "=" + app);
        auto* row = new QTreeWidgetItem(lvex);
        row->setText(0, QString::fromStdString(app));
        row->setText(1, QString::fromStdString(key));
    }
    FCustomColors.clear();
    // The count is capped at what the picker can hold, so a larger number in the file cannot
    // overfill the list. A missing, zero or negative count leaves the list empty.
    for (int32_t i = 0, n = std::min(ini.ReadInteger(PaletteSection, "Count", 0),
                                     int32_t(TColorPickerButton::MaxCustomColors));
         i < n; ++i)
        FCustomColors.push_back(ini.ReadColor(PaletteSection, "Item" + std::to_string(i), 0));
    FreeMainIni();
    // Must come before the hot key is registered, since it loads the key into htCapture.
    RestoreStored();
    RegisterCaptureHotKey();
    const TViewLook& look = FFrv->Settings().Look();
    for (auto& [button, field] : FColorButtons) button->SetColor(look.*field);
    cbxMaximize->setChecked(FFrv->FMaximized);
    cbxGrid->setChecked(look.ListGridLines);
    cbxtrack->setChecked(look.ListHotTracking);
    CheckBox1->setChecked(look.LstFontBold);
    CheckBox2->setChecked(look.ImgFontBold);
    FontComboBox1->setCurrentFont(QFont(QString::fromStdString(look.LstFontName)));
    FontComboBox2->setCurrentFont(QFont(QString::fromStdString(look.ImgFontName)));
    // Connected only after the fonts are set above. If a saved font is not installed, the box may
    // settle on another one, and an earlier connection would write that substitute over the saved
    // name.
    connect(FontComboBox1, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { SetLook(&TViewLook::LstFontName, f.family().toStdString()); });
    connect(FontComboBox2, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { SetLook(&TViewLook::ImgFontName, f.family().toStdString()); });
    // Called outright because toggled is not emitted when the restored value equals the default,
    // and the path fields would then stay enabled with DataCAD switched off.
    cbxDatacadClick();
}

void TPagesDlg::SaveCustomColors() {
    try {
        OpenMainIni();
        // Erasing first removes old entries that the new list does not overwrite: going from five
        // colours to three would otherwise leave Item3 and Item4 behind.
        MainIni->EraseSection(PaletteSection);
        MainIni->WriteInteger(PaletteSection, "Count", int32_t(FCustomColors.size()));
        for (size_t i = 0; i < FCustomColors.size(); ++i)
            MainIni->WriteColor(PaletteSection, "Item" + std::to_string(i), FCustomColors[i]);
        FreeMainIni();
    } catch (const std::exception&) {
        FreeMainIni();  // the colours stay chosen for this run
    }
}

bool TPagesDlg::RegisterCaptureHotKey() {
    // Releases the old key first, as the same id is reused for the new one. When there is no key,
    // or the window cannot capture, the result is false and no capture key stays registered.
    FFrv->UnregisterHotKey(CaptureHotKeyId);
    QKeySequence sequence = htCapture->keySequence();
    // A key taken from every other program must do something here.
    if (sequence.isEmpty() || !FFrv->CanCapture()) return false;
    // A key sequence can hold several combinations, but only the first is registered.
    return FFrv->RegisterHotKey(CaptureHotKeyId, sequence[0]);
}

void TPagesDlg::htCaptureExit() {
    // One key with Ctrl or Alt, or none; a plain key or Shift alone would take the key from
    // every other program, so the last accepted key stays.
    QKeySequence sequence = htCapture->keySequence();
    // An empty sequence has no first combination, so it is checked before sequence[0] is read.
    Qt::KeyboardModifiers mods =
        sequence.isEmpty() ? Qt::NoModifier : sequence[0].keyboardModifiers();
    // Clearing the field is accepted as "no key". Of "Ctrl+K, Ctrl+C" only "Ctrl+K" is kept. F5 or
    // Shift+F5 matches neither branch, so the previous key remains and is put back into the field
    // below.
    if (sequence.isEmpty())
        FAcceptedCaptureKey.clear();
    else if (mods & (Qt::ControlModifier | Qt::AltModifier))
        FAcceptedCaptureKey = QKeySequence(sequence[0]).toString().toStdString();
    htCapture->setKeySequence(QKeySequence(QString::fromStdString(FAcceptedCaptureKey)));
    RegisterCaptureHotKey();
}

// Each control's current state serves as the default for its own entry, so on a first start the
// values set while building the pages survive.
void TPagesDlg::RestoreStored() {
    OpenMainIni();
    for (auto& [name, box] : FStoredChecks)
        box->setChecked(MainIni->ReadBool(StoredSection, name, box->isChecked()));
    for (auto& [name, group] : FStoredRadios) {
        int32_t index = MainIni->ReadInteger(StoredSection, name, group->checkedId());
        // An index with no button, such as 7 in a group of two, gives null and the present choice
        // stays selected.
        if (auto* button = group->button(index)) button->setChecked(true);
    }
    dlgDatacadexe->setText(QString::fromStdString(
        MainIni->ReadString(StoredSection, "dlgDatacadexe", dlgDatacadexe->text().toStdString())));
    dlgDatacadview->setText(QString::fromStdString(MainIni->ReadString(
        StoredSection, "dlgDatacadview", dlgDatacadview->text().toStdString())));
    htCapture->setKeySequence(QKeySequence(QString::fromStdString(MainIni->ReadString(
        StoredSection, "htCapture", htCapture->keySequence().toString().toStdString()))));
    // Gives htCaptureExit a key to return to if the first one typed is rejected.
    FAcceptedCaptureKey = htCapture->keySequence().toString().toStdString();
    FreeMainIni();
    // Tells the window explicitly, since the box's toggled signal is silent when the loaded state
    // equals the present one.
    FFrv->SetDataCad(Checked("cbxDatacad"));
}

// Runs on OK, on Cancel and from the destructor. The catch matters most for the last: an exception
// leaving a destructor would end the program.
void TPagesDlg::SaveStored() {
    try {
        OpenMainIni();
        for (auto& [name, box] : FStoredChecks)
            MainIni->WriteBool(StoredSection, name, box->isChecked());
        for (auto& [name, group] : FStoredRadios)
            MainIni->WriteInteger(StoredSection, name, group->checkedId());
        MainIni->WriteString(StoredSection, "dlgDatacadexe", dlgDatacadexe->text().toStdString());
        MainIni->WriteString(StoredSection, "dlgDatacadview", dlgDatacadview->text().toStdString());
        MainIni->WriteString(StoredSection, "htCapture",
                             htCapture->keySequence().toString().toStdString());
        FreeMainIni();
    } catch (const std::exception&) {
        FreeMainIni();  // a settings file that cannot be written loses this close's values
    }
}

void TPagesDlg::FormActivate() {
    RestoreStored();
    cbxMaximize->setChecked(FFrv->FMaximized);
    cbxDatacadClick();
}

// Takes effect at once, on the window as well as on the two path fields, without waiting for OK.
void TPagesDlg::cbxDatacadClick() {
    bool on = Checked("cbxDatacad");
    dlgDatacadexe->setEnabled(on);
    dlgDatacadview->setEnabled(on);
    FFrv->SetDataCad(on);
}

// Puts the separator between folders only: A and B become "A;B", one folder stands alone, and an
// empty list gives an empty string. The list order is kept, so moving a folder up or down changes
// the result.
void TPagesDlg::BuildFontPathList() {
    std::string joined;
    for (int i = 0; i < lstFontPath->count(); ++i) {
        if (i) joined += ';';
        joined += lstFontPath->item(i)->text().toStdString();
    }
    ViewerFontPaths = joined;
}

void TPagesDlg::btnFontAddClick(const std::string& folder) {
    if (folder.empty()) return;
    // Changes the list alone; ViewerFontPaths and the file follow when OKBtnClick runs.
    lstFontPath->addItem(QString::fromStdString(AddTrailingBackslash(folder)));
}

void TPagesDlg::btnFontDeleteClick() {
    // Deleting an item also takes it out of its list, and with nothing selected this deletes null,
    // which does nothing.
    delete lstFontPath->currentItem();
}

void TPagesDlg::btnFontMoveClick(int32_t step) {
    int row = lstFontPath->currentRow();
    int to = row + step;
    // Stops when nothing is selected (row is -1) or the item is already at the end it would move
    // past: in a list of three, row 2 with step 1 gives 3, which equals the count.
    if (row < 0 || to < 0 || to >= lstFontPath->count()) return;
    // takeItem hands over ownership, so the item must be inserted again or deleted. The target row
    // is right in both directions: moving A down in A, B, C leaves B, C, and inserting at 1 gives
    // B, A, C. Selecting it again lets repeated clicks carry the same folder on.
    QListWidgetItem* item = lstFontPath->takeItem(row);
    lstFontPath->insertItem(to, item);
    lstFontPath->setCurrentRow(to);
}

void TPagesDlg::btnexaddClick() {
    FViewersChanged = true;
    if (flapp->text().isEmpty() || edext->text().isEmpty()) return;
    auto* row = new QTreeWidgetItem(lvex);
    // The extension is kept as typed for now; OKBtnClick turns it into its stored form, and
    // LookupViewer does not know the association until then.
    row->setText(0, flapp->text());
    row->setText(1, edext->text());
}

void TPagesDlg::btnexeditClick() {
    FViewersChanged = true;
    QTreeWidgetItem* row = lvex->currentItem();
    if (!row || flapp->text().isEmpty() || edext->text().isEmpty()) return;
    row->setText(0, flapp->text());
    row->setText(1, edext->text());
}

void TPagesDlg::btnexdelClick() {
    FViewersChanged = true;
    delete lvex->currentItem();
}

// Applies the window state and font folders first, then writes the sections that OK alone saves.
// MainIni is freed before SaveStored, which opens it again for the named switches.
void TPagesDlg::OKBtnClick() {
    BuildFontPathList();
    FFrv->FMaximized = cbxMaximize->isChecked();
    // Both calls below also show the window, so they are skipped while it is hidden; FMaximized
    // still records the choice.
    if (FFrv->isVisible()) {
        if (FFrv->FMaximized)
            FFrv->showMaximized();
        else
            FFrv->showNormal();
    }
    OpenMainIni();
    platform::TIniFile& ini = *MainIni;
    // The section and FExternalViewers are rebuilt together from the rows, so LookupViewer agrees
    // with the file at once. Erasing first is what makes deleted or renamed extensions disappear
    // from the file.
    if (FViewersChanged) {
        FViewersChanged = false;
        FExternalViewers.clear();
        ini.EraseSection("ExternalViewers");
        for (int i = 0; i < lvex->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lvex->topLevelItem(i);
            std::string key = ViewerKey(row->text(1).toStdString());
            // An extension of blanks or a lone dot leaves no key to store under, so its row is not
            // saved.
            if (key.empty()) continue;
            std::string app = row->text(0).toStdString();
            FExternalViewers.push_back(key + "=" + app);
            ini.WriteString("ExternalViewers", key, app);
        }
    }
    std::vector<std::string> folders;
    for (int i = 0; i < lstFontPath->count(); ++i)
        folders.push_back(lstFontPath->item(i)->text().toStdString());
    // Erased before writing so that folders from a longer earlier list cannot remain.
    ini.EraseSection("ViewerFontPath");
    ini.WriteList("ViewerFontPath", folders);
    ini.WriteString("Applications", "Acad", dlgAName->text().toStdString());
    // Kept in step with the path just written, so a switch to or from BricsCAD counts without a
    // restart.
    IsBricsCAD = NamesBricsCad(dlgAName->text().toStdString());
    ini.WriteString("Applications", "CFG", dlgacadCfg->text().toStdString());
    ini.WriteBool("Convert", "PFD", cbxPFD->isChecked());
    if (cbxCachname->text().toStdString() != FCacheAtCreation)
        ini.WriteString("Cache", "FolderName", cbxCachname->text().toStdString());
    if (FCaptionEdited) {
        FCadCaption = edBCaption->text().toStdString();
        ini.WriteString("Applications", "Caption", FCadCaption);
    }
    FreeMainIni();
    SaveStored();
}

// Cancel still saves the named switches, the two DataCAD paths and the capture key. What it leaves
// unwritten are the sections that OKBtnClick handles, such as the viewers and font folders.
void TPagesDlg::CancelClick() {
    SaveStored();
}

void TPagesDlg::ShowOptions() {
    // Reloads the stored values before the dialog appears, so it opens showing what the file
    // holds.
    FormActivate();
    setWindowModality(Qt::ApplicationModal);
    open();  // returns at once; OK and Cancel finish the work from their own handlers
}

}  // namespace qeldesk

#include "moc_OptionsDialog.cpp"
