/*
 * Lets the user pair drawings with named plot definitions, then plots them in a batch run or
 * writes a script for them. The definitions stand in FDefinitions in the same order as their names
 * in cbxLayout, and Current() turns the chosen position into the definition being edited.
 * StoreFields copies the fields into that definition and cbxLayoutChange copies them back, with
 * FShowing set while code rather than the user changes the controls. Settings are read from the
 * ini file once the controls exist, and written back by the save button and the destructor.
 */
#include "filemanager/window/BatchPlot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <span>

#include "filemanager/common/ProgramFolders.h"
#include "filemanager/window/BatchProcessor.h"
#include "filemanager/window/CadCommands.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/WildcardMasks.h"
#include "platform/core/IniFile.h"
#include "platform/core/Streams.h"
#include "platform/core/TemporaryFolder.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

constexpr const char* kStorage = "frmPlt2k";
// Applies to the page, container and PC3 lists where entries are put on top; the list of
// definitions is not cut.
constexpr size_t kListLimit = 10;
constexpr const char* kNoDefinition = "Plot impossible, Plot definition not defined";
// Indexed by the position of the checked button in rdi, which is also the LayoutMode kept in a
// definition.
constexpr const char* kLayoutLabels[] = {"Layout number", "Layout name", "Model Space",
                                         "All Layouts"};
// The order must match kDialogKeys, because FDialogFolders is loaded and saved by position: dfPc3
// is 1 and so belongs to OpenDialog2.InitialDir.
enum TDialogFolder { dfDrawings, dfPc3, dfContainer, dfSets };
constexpr const char* kDialogKeys[] = {"OpenDialog1.InitialDir", "OpenDialog2.InitialDir",
                                       "OpenDialog3.InitialDir", "SaveDialog1.InitialDir"};
// The combo boxes whose lists are kept, by their names.
constexpr const char* kListKeys[] = {"cbxLayout.Items", "cbxpage.Items", "cbxPc3.Items",
                                     "cbxcont.Items"};

// Raises the stream errors when the file cannot be written.
void WriteText(const std::string& path, const std::string& text) {
    platform::WriteFileBytes(path,
                             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The prefix keeps definitions apart from the form's own settings: one named frmPlt2k is stored in
// lt_frmPlt2k and cannot overwrite the section kStorage names.
std::string Section(const std::string& name) {
    return "lt_" + name;
}

std::vector<std::string> ComboItems(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(S(box.itemText(i)));
    return items;
}

// The text goes to the top of the list (an earlier place of it removed, at most ten kept) and is
// chosen.
void PutOnTop(QComboBox& box, const std::string& text) {
    // The old entry is removed first, or the text would stand in the list twice. With ten entries,
    // a known text goes to nine and back to ten, while a new one makes eleven and the last is
    // dropped.
    const int old = box.findText(Q(text));
    if (old >= 0) box.removeItem(old);
    box.insertItem(0, Q(text));
    while (box.count() > int(kListLimit)) box.removeItem(box.count() - 1);
    box.setCurrentIndex(0);
}

// "&Delete" (and "&Rename") offered on the box's context menu.
template <typename Slot>
void AddMenuItem(QWidget& box, const char* caption, TfrmPlt2k* form, Slot slot) {
    // With this policy Qt builds the menu from the actions the widget holds, so a second call adds
    // a second line to the same menu. The box owns the action.
    box.setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* item = new QAction(caption, &box);
    QObject::connect(item, &QAction::triggered, form, slot);
    box.addAction(item);
}

QComboBox* EditableCombo(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Pressing Enter in the edit line adds nothing to the list; entries come from the form's own
    // methods.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

// The order matters: the controls must exist before the stored settings are put into them, and
// Finished is set before any button can start a run.
TfrmPlt2k::TfrmPlt2k(std::string folder, QWidget* parent)
    : QDialog(parent),
      FFolder(std::move(folder)),
      FConfigFile(ConfigFolder() + "plotcfg.ini"),
      FRun(std::make_unique<TCadBatchRun>()) {
    setObjectName("frmPlt2k");
    setWindowTitle("AutoCAD 2000..2007 Batch Plot");
    BuildControls();
    FRun->Finished = [this](TCadRunEnd end, const std::string& message) { RunEnded(end, message); };
    fstRestorePlacement();
}

TfrmPlt2k::~TfrmPlt2k() {
    // The run is cancelled first, because its callbacks use this form's controls and definitions.
    // closeEvent cancels too, but Escape ends a QDialog through reject(), which sends no close
    // event.
    FRun->Cancel();
    StoreFields();
    fstSavePlacement();
    // The plot programs are needed only while the form lives, unless a script was made that loads
    // them from this folder later. The error code keeps a failed removal from throwing out of the
    // destructor.
    if (!FProgramFolder.empty() && !FKeepPrograms) {
        std::error_code ignored;
        fs::remove_all(FProgramFolder, ignored);
    }
}

// Builds the form and ties its signals. The fields report through clicked, editingFinished and
// activated, which Qt sends for the user's actions and not when code sets a value. cbxLayout uses
// currentIndexChanged, which fires for changes by code as well, so code that must not trigger it
// sets FShowing.
void TfrmPlt2k::BuildControls() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({"File", "Plot Layout "});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Items() reads the rows as they are shown, so the sort order is also the order in which
    // drawings are plotted and written to a script.
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
    ListView1->header()->resizeSection(0, 300);
    left->addWidget(ListView1);
    auto* listButtons = new QGridLayout;
    struct TListButton {
        const char* Name;
        const char* Caption;
        void (TfrmPlt2k::*Slot)();
    };
    const TListButton listButtonDefs[] = {
        {"btFiles", "Add DWG ...", &TfrmPlt2k::btFilesClick},
        {"btSelectAll", "&Select All", &TfrmPlt2k::btSelectAllClick},
        {"btClearall", "&Clear List", &TfrmPlt2k::btClearallClick},
        {"btRemove", "&Remove", &TfrmPlt2k::btRemoveClick},
        {"btLoadSet", "&Load Plot Set", &TfrmPlt2k::btLoadSetClick},
        {"ntnSave", "S&ave Plot Set", &TfrmPlt2k::ntnSaveClick},
        {"btnApplay", "&Apply", &TfrmPlt2k::btnApplayClick},
    };
    int at = 0;
    for (const TListButton& b : listButtonDefs) {
        QPushButton* button = Button(this, b.Name, b.Caption);
        connect(button, &QPushButton::clicked, this, b.Slot);
        // Four buttons to a row: btLoadSet, at position 4, goes to row 1, column 0, and btnApplay,
        // at position 6, to row 1, column 2.
        listButtons->addWidget(button, at / 4, at % 4);
        ++at;
    }
    auto* selectAll = new QAction(this);
    selectAll->setShortcut(QKeySequence("Ctrl+A"));
    connect(selectAll, &QAction::triggered, this, &TfrmPlt2k::btSelectAllClick);
    addAction(selectAll);
    left->addLayout(listButtons);
    auto* fileRow = new QHBoxLayout;
    chkPFile = new QCheckBox("&Plot to File", this);
    chkPFile->setObjectName("chkPFile");
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName("DirectoryEdit1");
    DirectoryEdit1->setToolTip(
        "Directory name for storing plot files.\nIf blank - the program use the drawing "
        "directory.");
    // Matches the unchecked chkPFile; chkPFileClick keeps the two in step from here on.
    DirectoryEdit1->setEnabled(false);
    auto* folderButton = new QToolButton(this);
    folderButton->setText("...");
    fileRow->addWidget(chkPFile);
    fileRow->addWidget(DirectoryEdit1, 1);
    fileRow->addWidget(folderButton);
    left->addLayout(fileRow);
    layout->addLayout(left, 3);
    connect(chkPFile, &QCheckBox::clicked, this, &TfrmPlt2k::chkPFileClick);
    connect(folderButton, &QToolButton::clicked, this, [this] {
        std::string folder = S(DirectoryEdit1->text());
        if (platform::SelectDirectory(this, "", folder)) DirectoryEdit1->setText(Q(folder));
    });

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("QEL Plot Definition Name", this));
    auto* nameRow = new QHBoxLayout;
    cbxLayout = new QComboBox(this);
    cbxLayout->setObjectName("cbxLayout");
    QPushButton* newButton = Button(this, "ntnNew", "New");
    nameRow->addWidget(cbxLayout, 1);
    nameRow->addWidget(newButton);
    right->addLayout(nameRow);
    AddMenuItem(*cbxLayout, "&Delete", this, &TfrmPlt2k::Delete1Click);
    AddMenuItem(*cbxLayout, "&Rename", this, &TfrmPlt2k::Rename1Click);
    connect(newButton, &QPushButton::clicked, this, &TfrmPlt2k::ntnNewClick);
    connect(cbxLayout, &QComboBox::currentIndexChanged, this, &TfrmPlt2k::cbxLayoutChange);

    auto* group = new QGroupBox("Current Plot Definition", this);
    auto* form = new QVBoxLayout(group);
    auto labelled = [&](const char* label, QWidget* field, QWidget* extra = nullptr) {
        // The label's mnemonic moves to its field.
        auto* caption = new QLabel(label, group);
        caption->setBuddy(field);
        form->addWidget(caption);
        if (!extra) {
            form->addWidget(field);
            return;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(extra);
        form->addLayout(row);
    };
    edbefore = new QLineEdit(group);
    edbefore->setObjectName("edbefore");
    labelled("Lisp Before Plot - Optional", edbefore);
    cbxpage = EditableCombo(group, "cbxpage");
    labelled("P&age Setup name", cbxpage);
    AddMenuItem(*cbxpage, "&Delete", this, &TfrmPlt2k::MenuItem2Click);
    AddMenuItem(*cbxpage, "&Rename", this, &TfrmPlt2k::MenuItem3Click);
    cbxcont = EditableCombo(group, "cbxcont");
    auto* containerButton = new QToolButton(group);
    containerButton->setText("...");
    labelled("Page Setup Container (DWG)", cbxcont, containerButton);
    AddMenuItem(*cbxcont, "&Delete", this, &TfrmPlt2k::MenuItem1Click);
    connect(containerButton, &QToolButton::clicked, this, &TfrmPlt2k::RxSpeedButton1Click);
    cbxPc3 = EditableCombo(group, "cbxPc3");
    auto* pc3Button = new QToolButton(group);
    pc3Button->setText("...");
    labelled("&PC3 - Optional", cbxPc3, pc3Button);
    AddMenuItem(*cbxPc3, "&Delete", this, &TfrmPlt2k::MenuItem4Click);
    connect(pc3Button, &QToolButton::clicked, this, &TfrmPlt2k::btSample1Click);
    auto* modes = new QGroupBox("Drawing Layout", group);
    modes->setObjectName("rdi");
    auto* modeRows = new QGridLayout(modes);
    const char* modeCaptions[] = {"Layout number(s)", "layout name(s)", "Model Space",
                                  "All Layouts"};
    // The position in rdi is stored as the definition's LayoutMode and indexes kLayoutLabels, so
    // the order of the captions must not change alone.
    for (int i = 0; i < 4; ++i) {
        auto* mode = new QRadioButton(modeCaptions[i], modes);
        rdi.push_back(mode);
        modeRows->addWidget(mode, i / 2, i % 2);
        // rdiClick only adapts the label and Edit1; StoreFields is what puts the new mode into the
        // definition.
        connect(mode, &QRadioButton::clicked, this, [this] {
            rdiClick();
            StoreFields();
        });
    }
    rdi[0]->setChecked(true);
    form->addWidget(modes);
    FLayoutsLabel = new QLabel(kLayoutLabels[0], group);
    form->addWidget(FLayoutsLabel);
    Edit1 = new QLineEdit("1", group);
    Edit1->setObjectName("Edit1");
    Edit1->setToolTip(
        "Layout number(s)/names(s).\nMultiplaty values diveded by semicolon (e.g 1;3;4 or "
        "plan;front;back)");
    form->addWidget(Edit1);
    edafter = new QLineEdit(group);
    edafter->setObjectName("edafter");
    labelled("Lisp After Plot - Optional", edafter);
    right->addWidget(group);
    for (QLineEdit* edit : {edbefore, Edit1, edafter})
        connect(edit, &QLineEdit::editingFinished, this, &TfrmPlt2k::StoreFields);
    // cbxpage is tied separately below: a typed page name also joins its list, while a typed
    // container or PC3 name is only stored in the definition.
    for (QComboBox* box : {cbxcont, cbxPc3})
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, &TfrmPlt2k::StoreFields);
    connect(cbxpage->lineEdit(), &QLineEdit::editingFinished, this, &TfrmPlt2k::cbxpageExit);
    for (QComboBox* box : {cbxpage, cbxcont, cbxPc3})
        connect(box, &QComboBox::activated, this, &TfrmPlt2k::StoreFields);

    QPushButton* save = Button(this, "Button2", "Save Current Plot Definition");
    right->addWidget(save);
    connect(save, &QPushButton::clicked, this, &TfrmPlt2k::Button2Click);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel("Number of copies", this));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    // The range holds the single value 1, so setValue brings any stored number of copies to 1.
    SpinEdit1->setRange(1, 1);
    copiesRow->addWidget(SpinEdit1);
    copiesRow->addStretch();
    right->addLayout(copiesRow);
    auto* runRow = new QHBoxLayout;
    FPlotNow = Button(this, "btnPlotNow", "Plot &Now");
    QPushButton* script = Button(this, "Button1", "Create Script");
    FCancel = Button(this, "btnCancel", "Cancel");
    // Enabled by btnPlotNowClick and disabled again by RunEnded, so it can be pressed only during
    // a run.
    FCancel->setEnabled(false);
    QPushButton* exitButton = Button(this, "btnExit", "&Exit");
    for (QPushButton* b : {FPlotNow, script, FCancel, exitButton}) runRow->addWidget(b);
    right->addLayout(runRow);
    right->addStretch();
    layout->addLayout(right, 2);
    connect(FPlotNow, &QPushButton::clicked, this, &TfrmPlt2k::btnPlotNowClick);
    connect(script, &QPushButton::clicked, this, &TfrmPlt2k::Button1Click);
    connect(FCancel, &QPushButton::clicked, this, [this] { FRun->Cancel(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::close);
    resize(860, 560);
}

// Exact comparison, with case and spaces counting: "A3" and "a3" are two definitions. Gives -1
// when there is none.
int32_t TfrmPlt2k::DefinitionIndex(const std::string& name) const {
    for (size_t i = 0; i < FDefinitions.size(); ++i)
        if (FDefinitions[i].Name == name) return int32_t(i);
    return -1;
}

// The definition the fields edit. With nothing chosen the index is -1 and the edits go to
// FUnnamed, so callers need no special case. The reference holds only until FDefinitions grows or
// shrinks.
tplotlayout& TfrmPlt2k::Current() {
    const int index = cbxLayout->currentIndex();
    return index >= 0 && index < int(FDefinitions.size()) ? FDefinitions[size_t(index)] : FUnnamed;
}

const tplotlayout& TfrmPlt2k::CurrentDefinition() const {
    // The cast is only to share the lookup: Current() changes nothing, and the result goes out as
    // const.
    return const_cast<TfrmPlt2k*>(this)->Current();
}

// Fills the lists, definitions and fields from the ini file. Missing keys give empty texts, mode
// 0, one copy and no chosen definition.
void TfrmPlt2k::fstRestorePlacement() {
    const platform::TIniFile ini(FConfigFile);
    for (size_t i = 0; i < 4; ++i) FDialogFolders[i] = ini.ReadString(kStorage, kDialogKeys[i], "");
    QComboBox* lists[] = {cbxLayout, cbxpage, cbxPc3, cbxcont};
    // The first item added to cbxLayout becomes its current one and fires currentIndexChanged;
    // without the flag the fields would be filled from a half-loaded state.
    FShowing = true;
    for (size_t i = 1; i < 4; ++i)
        for (const std::string& item : ini.ReadList(std::string(kStorage) + "." + kListKeys[i]))
            lists[i]->addItem(Q(item));
    for (const std::string& name : ini.ReadList(std::string(kStorage) + "." + kListKeys[0])) {
        // A name listed twice is taken once, in both FDefinitions and cbxLayout, which keeps their
        // positions equal.
        if (DefinitionIndex(name) >= 0) continue;
        const std::string section = Section(name);
        tplotlayout d;
        d.Name = name;
        d.Pc3 = ini.ReadString(section, "pc3", "");
        d.PageSetup = ini.ReadString(section, "pagesetup", "");
        d.Container = ini.ReadString(section, "container", "");
        d.Layouts = ini.ReadString(section, "layoutv", "");
        d.Before = ini.ReadString(section, "before", "");
        d.After = ini.ReadString(section, "after", "");
        // Keeps a hand-edited value within the four modes: 7 becomes 3 and -2 becomes 0.
        d.LayoutMode = uint8_t(std::clamp(ini.ReadInteger(section, "layoutk", 0), 0, 3));
        FDefinitions.push_back(d);
        cbxLayout->addItem(Q(name));
    }
    // The unnamed definition starts in the layout mode last chosen.
    FUnnamed.LayoutMode = uint8_t(std::clamp(ini.ReadInteger(kStorage, "rdi.ItemIndex", 0), 0, 3));
    DirectoryEdit1->setText(Q(ini.ReadString(kStorage, "DirectoryEdit1.Text", "")));
    SpinEdit1->setValue(ini.ReadInteger(kStorage, "SpinEdit1.Value", 1));
    const int index = ini.ReadInteger("Current layout", "index", -1);
    // A position outside the list leaves nothing chosen. The -1 has to be set explicitly, because
    // adding the first name had already selected it.
    cbxLayout->setCurrentIndex(index >= 0 && index < cbxLayout->count() ? index : -1);
    FShowing = false;
    // The change signals were ignored while FShowing was set, so the fields are filled here.
    cbxLayoutChange();
}

// Writes what FDefinitions holds, not what the fields show, so StoreFields has to run first, as
// both callers do. FUnnamed is not written.
void TfrmPlt2k::fstSavePlacement() {
    platform::TIniFile ini(FConfigFile);
    for (size_t i = 0; i < 4; ++i) ini.WriteString(kStorage, kDialogKeys[i], FDialogFolders[i]);
    const QComboBox* lists[] = {cbxLayout, cbxpage, cbxPc3, cbxcont};
    for (size_t i = 0; i < 4; ++i)
        ini.WriteList(std::string(kStorage) + "." + kListKeys[i], ComboItems(*lists[i]));
    ini.WriteString(kStorage, "cbxLayout.Text", S(cbxLayout->currentText()));
    int mode = 0;
    for (size_t i = 0; i < rdi.size(); ++i)
        if (rdi[i]->isChecked()) mode = int(i);
    // The mode of whichever definition is shown; at the next start it becomes the mode of
    // FUnnamed.
    ini.WriteInteger(kStorage, "rdi.ItemIndex", mode);
    ini.WriteString(kStorage, "DirectoryEdit1.Text", S(DirectoryEdit1->text()));
    ini.WriteString(kStorage, "DirectoryEdit1.InitialDir", S(DirectoryEdit1->text()));
    ini.WriteInteger(kStorage, "SpinEdit1.Value", SpinEdit1->value());
    for (const tplotlayout& d : FDefinitions) {
        // A blank name would give a section with nothing but the prefix to identify it.
        if (Trimmed(d.Name).empty()) continue;
        const std::string section = Section(d.Name);
        ini.WriteString(section, "pc3", d.Pc3);
        ini.WriteString(section, "pagesetup", d.PageSetup);
        ini.WriteString(section, "container", d.Container);
        ini.WriteString(section, "layoutv", d.Layouts);
        ini.WriteString(section, "before", d.Before);
        ini.WriteString(section, "after", d.After);
        ini.WriteInteger(section, "layoutk", d.LayoutMode);
    }
    ini.WriteInteger("Current layout", "index", cbxLayout->currentIndex());
}

// Shows the chosen definition, or FUnnamed, in the fields. Does nothing while FShowing is set, so
// callers that change the list under the flag call it once afterwards.
void TfrmPlt2k::cbxLayoutChange() {
    if (FShowing) return;
    // Blocks StoreFields until all fields are set; a store halfway would write the previous
    // definition's remaining fields into this one.
    FShowing = true;
    const tplotlayout& d = Current();
    edbefore->setText(Q(d.Before));
    edafter->setText(Q(d.After));
    cbxPc3->setEditText(Q(d.Pc3));
    cbxpage->setEditText(Q(d.PageSetup));
    rdi[std::min<size_t>(d.LayoutMode, 3)]->setChecked(true);
    Edit1->setText(Q(d.Layouts));
    // A definition may name a container that has left the list. It is put back on top so that
    // findText below finds its position.
    if (!d.Container.empty() && cbxcont->findText(Q(d.Container)) < 0)
        cbxcont->insertItem(0, Q(d.Container));
    cbxcont->setCurrentIndex(cbxcont->findText(Q(d.Container)));
    cbxcont->setEditText(Q(d.Container));
    FShowing = false;
    // setChecked sends no clicked signal, so the label and the visibility of Edit1 are brought up
    // to date here.
    rdiClick();
}

// Copies all fields into the current definition in memory; the file is written only by
// fstSavePlacement. The methods that check, plot or save call it first, because an edit may not
// have been finished yet.
void TfrmPlt2k::StoreFields() {
    if (FShowing) return;
    tplotlayout& d = Current();
    d.Before = S(edbefore->text());
    d.After = S(edafter->text());
    d.Pc3 = S(cbxPc3->currentText());
    d.PageSetup = S(cbxpage->currentText());
    d.Container = S(cbxcont->currentText());
    d.Layouts = S(Edit1->text());
    for (size_t i = 0; i < rdi.size(); ++i)
        if (rdi[i]->isChecked()) d.LayoutMode = uint8_t(i);
}

// Stores the fields when the page name has been edited, then puts a new name on top of the list.
void TfrmPlt2k::cbxpageExit() {
    StoreFields();
    const QString page = cbxpage->currentText();
    // A blank name or one already listed leaves the list and its order as they are.
    if (page.trimmed().isEmpty() || cbxpage->findText(page) >= 0) return;
    FShowing = true;
    cbxpage->insertItem(0, page);
    while (cbxpage->count() > int(kListLimit)) cbxpage->removeItem(cbxpage->count() - 1);
    cbxpage->setCurrentIndex(0);
    FShowing = false;
}

void TfrmPlt2k::rdiClick() {
    int mode = 0;
    for (size_t i = 0; i < rdi.size(); ++i)
        if (rdi[i]->isChecked()) mode = int(i);
    FLayoutsLabel->setText(kLayoutLabels[mode]);
    // Only the number and name modes need a text; for model space and all layouts the edit is
    // hidden, but its text stays in the definition.
    Edit1->setVisible(mode < lmModelSpace);
}

// Adds a definition with empty fields at the top, or simply chooses the existing one when the name
// is already taken.
void TfrmPlt2k::ntnNewClick() {
    std::string name;
    if (!platform::InputQuery("New Plot Definition name", "Put name", name, this) ||
        Trimmed(name).empty())
        return;
    int index = DefinitionIndex(name);
    if (index < 0) {
        tplotlayout d;
        d.Name = name;
        FDefinitions.insert(FDefinitions.begin(), d);
        // The insert can move or set the current index and fire the change signal, so the fields
        // are left alone until the new entry is chosen.
        FShowing = true;
        cbxLayout->insertItem(0, Q(name));
        FShowing = false;
        index = 0;
    }
    cbxLayout->setCurrentIndex(index);
    // Called directly because setCurrentIndex is silent when the index is already right, as after
    // inserting into an empty list.
    cbxLayoutChange();
}

// Gives the chosen definition a new name. A name already in use is refused, the unchanged one
// included, since names are the keys of the ini sections and of the rows.
void TfrmPlt2k::Rename1Click() {
    const int index = cbxLayout->currentIndex();
    if (index < 0) return;
    std::string name = FDefinitions[size_t(index)].Name;
    if (!platform::InputQuery("Rename Plot Definition name", "Put name", name, this) ||
        Trimmed(name).empty() || DefinitionIndex(name) >= 0)
        return;
    // The next save writes under the new name, so the old section has to be erased while its name
    // is still known.
    platform::TIniFile(FConfigFile).EraseSection(Section(FDefinitions[size_t(index)].Name));
    FDefinitions[size_t(index)].Name = name;
    cbxLayout->setItemText(index, Q(name));
}

void TfrmPlt2k::Delete1Click() {
    const int index = cbxLayout->currentIndex();
    if (index < 0) return;
    platform::TIniFile(FConfigFile).EraseSection(Section(FDefinitions[size_t(index)].Name));
    // Between the two removals FDefinitions and cbxLayout differ in length, and a change signal
    // would look up the wrong definition.
    FShowing = true;
    FDefinitions.erase(FDefinitions.begin() + index);
    cbxLayout->removeItem(index);
    // The first remaining definition is chosen, or none, in which case the fields show FUnnamed.
    cbxLayout->setCurrentIndex(cbxLayout->count() ? 0 : -1);
    FShowing = false;
    cbxLayoutChange();
}

void TfrmPlt2k::MenuItem3Click() {
    const int index = cbxpage->currentIndex();
    if (index < 0) return;
    // The name offered is the chosen list entry, which can differ from what is typed in the edit
    // line.
    std::string name = S(cbxpage->itemText(index));
    if (!platform::InputQuery("Rename Page name", "Put name", name, this) || Trimmed(name).empty())
        return;
    cbxpage->setItemText(index, Q(name));
    cbxpage->setCurrentIndex(index);
    StoreFields();
}

namespace {

// Removes the chosen entry and chooses the first one left. The callers then run StoreFields, so
// the current definition takes over that entry, or an empty text once the list is empty.
void DeleteChosen(QComboBox& box) {
    const int index = box.currentIndex();
    if (index < 0) return;
    box.removeItem(index);
    box.setCurrentIndex(box.count() ? 0 : -1);
}

}  // namespace

void TfrmPlt2k::MenuItem2Click() {
    DeleteChosen(*cbxpage);
    StoreFields();
}

void TfrmPlt2k::MenuItem1Click() {
    DeleteChosen(*cbxcont);
    StoreFields();
}

void TfrmPlt2k::MenuItem4Click() {
    DeleteChosen(*cbxPc3);
    StoreFields();
}

void TfrmPlt2k::btSample1Click() {
    std::string file = FDialogFolders[dfPc3];
    if (!platform::OpenFileDialog(this, "", "PC3 files(*.pc3)|*.pc3", file)) return;
    FDialogFolders[dfPc3] = fs::path(file).parent_path().native();
    // Only the file name is kept for a PC3: /plotters/a3.pc3 is listed as a3.pc3, and its folder
    // is remembered just for the next dialog.
    PutOnTop(*cbxPc3, fs::path(file).filename().native());
    StoreFields();
}

void TfrmPlt2k::RxSpeedButton1Click() {
    std::string file = FDialogFolders[dfContainer];
    if (!platform::OpenFileDialog(this, "", "DWG files|*.DWG", file)) return;
    FDialogFolders[dfContainer] = fs::path(file).parent_path().native();
    // Unlike a PC3, the container keeps its full path.
    PutOnTop(*cbxcont, file);
    StoreFields();
}

// Adds a row for each file, with no check for duplicates. The definition column stays empty until
// btnApplayClick fills it, and plotting stops at a row without one.
void TfrmPlt2k::AddFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, Q(file));
    }
}

std::vector<TPlotSetItem> TfrmPlt2k::Items() const {
    std::vector<TPlotSetItem> items;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        items.push_back({S(item->text(0)), S(item->text(1))});
    }
    return items;
}

void TfrmPlt2k::btFilesClick() {
    std::vector<std::string> files;
    // The vector goes in with the folder of the last choice and comes back with the chosen files.
    if (!FDialogFolders[dfDrawings].empty()) files.push_back(FDialogFolders[dfDrawings]);
    if (!platform::OpenFilesDialog(this, "", "DWG files|*.DWG", files)) return;
    FDialogFolders[dfDrawings] = fs::path(files.front()).parent_path().native();
    AddFiles(files);
}

void TfrmPlt2k::btnApplayClick() {
    // The page setup is checked in the stored definition, so a name just typed has to be stored
    // first.
    StoreFields();
    const int index = cbxLayout->currentIndex();
    if (index < 0 || Trimmed(FDefinitions[size_t(index)].Name).empty()) {
        platform::ShowMessage(kNoDefinition, this);
        return;
    }
    if (Trimmed(FDefinitions[size_t(index)].PageSetup).empty()) {
        platform::ShowMessage("Plot impossible, Page setup not defined", this);
        return;
    }
    // A row keeps the definition's name and not its position, so adding or deleting other
    // definitions does not disturb it.
    for (QTreeWidgetItem* item : ListView1->selectedItems())
        item->setText(1, Q(FDefinitions[size_t(index)].Name));
}

void TfrmPlt2k::btRemoveClick() {
    // Deleting a tree item also takes it out of the tree; selectedItems() returns a list of its
    // own, which stays valid meanwhile.
    qDeleteAll(ListView1->selectedItems());
}

void TfrmPlt2k::btSelectAllClick() {
    ListView1->selectAll();
    ListView1->setFocus();
}

void TfrmPlt2k::btClearallClick() {
    ListView1->clear();
}

void TfrmPlt2k::chkPFileClick() {
    DirectoryEdit1->setEnabled(chkPFile->isChecked());
    // An empty folder is filled with the one the form was opened for; a folder already entered is
    // kept.
    if (chkPFile->isChecked() && DirectoryEdit1->text().isEmpty())
        DirectoryEdit1->setText(Q(FFolder));
}

void TfrmPlt2k::ntnSaveClick() {
    if (ListView1->topLevelItemCount() == 0) return;
    std::string file = FFolder;
    if (!platform::SaveFileDialog(this, "Svave Plot Set", "Plot Set Files(*.PLS)|*.PLS", file))
        return;
    // A name typed without an extension gets one: set1 becomes set1.PLS, while set1.txt stays.
    if (fs::path(file).extension().empty()) file += ".PLS";
    const std::string text = PlotSetText(Items());
    try {
        WriteText(file, text);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
    }
}

void TfrmPlt2k::btLoadSetClick() {
    std::string file = FFolder;
    if (!platform::OpenFileDialog(this, "", "Plot Set Files(*.PLS)|*.PLS", file)) return;
    std::vector<uint8_t> bytes;
    try {
        bytes = platform::ReadFileBytes(file);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
        return;
    }
    // Cleared only after the file was read, so a failed read leaves the present list in place.
    ListView1->clear();
    for (const TPlotSetItem& set : ParsePlotSet(
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, Q(set.File));
        item->setText(1, Q(set.Definition));
    }
}

void TfrmPlt2k::Button2Click() {
    StoreFields();
    fstSavePlacement();
}

// Empty both when plotting to a file is off and when the folder is left blank, which is why
// WriteProgram also passes on the state of chkPFile.
std::string TfrmPlt2k::PlotFolder() const {
    return chkPFile->isChecked() ? S(DirectoryEdit1->text()) : std::string();
}

// Looks up a row's definition, with a message and null when the row has none or its name is no
// longer known. The pointer is into FDefinitions, so it must be used before definitions are added
// or removed.
const tplotlayout* TfrmPlt2k::ItemDefinition(const std::string& name) {
    const int index = name.empty() ? -1 : DefinitionIndex(name);
    if (index < 0) {
        platform::ShowMessage(kNoDefinition, this);
        return nullptr;
    }
    return &FDefinitions[size_t(index)];
}

// Writes the plot program for one drawing and returns its path. An empty result means it was not
// written and the user has already been told why, so callers just stop.
std::string TfrmPlt2k::WriteProgram(const tplotlayout& definition, const std::string& drawing,
                                    const std::string& fileName) {
    const std::string problem = PlotDefinitionProblem(definition, drawing, PlotFolder());
    if (!problem.empty()) {
        platform::ShowMessage(problem, this);
        return {};
    }
    // Made at the first program and shared by all later ones; the destructor removes it.
    if (FProgramFolder.empty()) FProgramFolder = platform::MakePrivateTemporaryFolder("qel-plot");
    if (FProgramFolder.empty()) {
        platform::ShowMessage("Cannot make a private temporary folder for the plot programs", this);
        return {};
    }
    const std::string path = FProgramFolder + "/" + fileName;
    const std::string text =
        JoinCrLf(PlotProgramLines(definition, drawing, chkPFile->isChecked(), PlotFolder()));
    try {
        WriteText(path, text);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
        return {};
    }
    return path;
}

void TfrmPlt2k::btnPlotNowClick() {
    // The empty list is turned away here because Prepare divides by the number of rows.
    if (ListView1->topLevelItemCount() == 0 || FRun->Running()) return;
    StoreFields();
    const std::vector<TPlotSetItem> items = Items();
    TCadBatchRun::TSteps steps;
    steps.ProgramIds = {"AutoCAD.Application.16", "AutoCAD.Application.17", "AutoCAD.Application"};
    steps.Count = items.size() * size_t(std::max(1, SpinEdit1->value()));
    steps.AcceptVersion = [this](const std::string& version) {
        if (version.find("14") == std::string::npos) return true;
        platform::ShowMessage("The Batch plot applaed to AutoCAD 2000 and later only.", this);
        return false;
    };
    // The rows are captured by value, since the run keeps this function after the method has
    // returned, and later changes to the list must not shift its steps. Definitions are looked up
    // at each step, so edits to them still count.
    steps.Prepare = [this, items](size_t i, std::string& drawing, std::string& macro) {
        // Step numbers run through the whole list once for each copy, and the remainder gives the
        // row: with 3 rows, step 4 is row 1.
        const TPlotSetItem& item = items[i % items.size()];
        if (!fs::exists(item.File)) {
            platform::ShowMessage("Plot impossible, file does't exists", this);
            return false;
        }
        const tplotlayout* definition = ItemDefinition(item.Definition);
        if (!definition) return false;
        // Each step writes the same file again, so it holds the program of the step prepared last.
        const std::string program = WriteProgram(*definition, item.File, "$b.lsp");
        if (program.empty()) return false;
        drawing = item.File;
        macro = PlotLoadMacro(*definition, program);
        return true;
    };
    // Cursor and buttons are set before Start, so that RunEnded finds them set even if the run
    // ends at once. The override cursor is a stack, and RunEnded takes off this one entry.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FPlotNow->setEnabled(false);
    FCancel->setEnabled(true);
    FRun->Start(std::move(steps));
}

// Called through Finished when a run ends. The cursor and buttons are restored before the message,
// so the message box does not appear under the wait cursor.
void TfrmPlt2k::RunEnded(TCadRunEnd end, const std::string& message) {
    QApplication::restoreOverrideCursor();
    FPlotNow->setEnabled(true);
    FCancel->setEnabled(false);
    if (!message.empty()) platform::ShowMessage(message, this);
    // After the last plot, or a stop with a message, the window closes; a time limit, a
    // cancel or a failure leaves it open to try again.
    if (end == TCadRunEnd::Done || end == TCadRunEnd::Stopped) close();
}

// Writes a program for each row and one script that loads them in turn. The first row that fails
// ends the whole work before the script is written.
void TfrmPlt2k::Button1Click() {
    StoreFields();
    std::string file = FDialogFolders[dfSets].empty() ? FFolder : FDialogFolders[dfSets];
    if (!platform::SaveFileDialog(this, "", "Autocad Script files|*.scr", file)) return;
    if (fs::path(file).extension().empty()) file += ".scr";
    FDialogFolders[dfSets] = fs::path(file).parent_path().native();
    std::vector<std::string> lines;
    const std::vector<TPlotSetItem> items = Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!fs::exists(items[i].File)) {
            platform::ShowMessage("Plot impossible, file does't exists", this);
            return;
        }
        const tplotlayout* definition = ItemDefinition(items[i].Definition);
        if (!definition) return;
        // Each drawing loads its own program: one file would hold only the last drawing's.
        const std::string program =
            WriteProgram(*definition, items[i].File, "$b" + std::to_string(i + 1) + ".lsp");
        if (program.empty()) return;
        for (std::string& line : PlotScriptLines(*definition, items[i].File, program))
            lines.push_back(std::move(line));
    }
    // The script names the programs by their paths in the temporary folder, so from here on the
    // destructor must leave that folder in place.
    FKeepPrograms = true;
    const std::string text = JoinCrLf(lines);
    try {
        WriteText(file, text);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), this);
    }
}

void TfrmPlt2k::closeEvent(QCloseEvent* event) {
    // Stops a run still going when the window is closed by its frame, by Exit or by RunEnded.
    FRun->Cancel();
    QDialog::closeEvent(event);
}

// Plugs the form into the window's batch plot command. It lives for one call: the drawings passed
// in become its first rows, and its destructor saves the settings when the dialog ends.
void RegisterBatchPlot() {
    SetBatchPlotCommand([](QWidget& window, const std::vector<std::string>& drawings) {
        auto* frv = dynamic_cast<Tfrv*>(&window);
        // The current folder is where the plot set dialogs start and what an empty plot folder is
        // filled with; a window of another type gives an empty one.
        TfrmPlt2k form(frv ? frv->CurrentFolder() : std::string(), &window);
        form.AddFiles(drawings);
        platform::ExecDialog(form);
    });
}

}  // namespace qeldesk

#include "moc_BatchPlot.cpp"
