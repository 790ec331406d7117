/*
 * Turns definition texts into tool bar buttons and a click on such a button into a program start.
 * Definitions come from the settings or from a drop, and AddToolButton appends to FDefinitions and
 * FButtons together, so one index serves both lists. After a change KeepDefinitions hands the
 * whole list back to the settings. A click finds its definition through the button, gathers the
 * window's state with ContextFor and lets PlanToolStart decide from these values alone. The list
 * file is written before the program starts, so that the program can read it.
 */
#include "filemanager/window/ToolButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ShellRun.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace qeldesk {

namespace {

constexpr std::string_view kFieldSeparator = "||";
// The index of a caption is the radio button's id, the TToolMode value and the digit stored in a
// definition, so reordering them would change the meaning of stored buttons.
constexpr const char* kModeCaptions[] = {"Folder Name and  &File name", "&Folder Name only",
                                         "File &Name only", "&Without parameters",
                                         "&Description fields"};

// An empty field keeps its place: "a||||3" gives "a", "" and "3". An empty text gives one empty
// field, so callers may read fields[0] unchecked.
std::vector<std::string> DefinitionFields(const std::string& definition) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = definition.find(kFieldSeparator, start)) != std::string::npos;
         start = at + kFieldSeparator.size())
        fields.push_back(definition.substr(start, at - start));
    fields.push_back(definition.substr(start));
    return fields;
}

std::string JoinedPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The program or document a target names, for its icon: a plain program name is looked up.
std::string TargetFile(const std::string& target) {
    // A target with a slash is taken as a path as it stands. A bare name is searched for in the
    // system's program folders and gives an empty text when not found, which AddToolButton treats
    // as gone.
    if (target.find('/') != std::string::npos) return target;
    return S(QStandardPaths::findExecutable(Q(target)));
}

}  // namespace

// Reads the fields by position: 0 target, 2 mode, 4 all selected files, 5 list file name. With
// "/b/x||/w/||0||Hint||0" and the focused file "/a/p.dwg" it starts /b/x in /w/ with the argument
// "/a/p.dwg".
TToolStart PlanToolStart(const std::string& definition, const TToolContext& context) {
    const std::vector<std::string> fields = DefinitionFields(definition);
    TToolStart start;
    start.Program = fields[0];
    start.Start = true;
    // Only a target: started as it is.
    if (fields.size() < 3) return start;
    // Field 1 is not read here, because ContextFor has already resolved it into StartFolder.
    start.Folder = context.StartFolder;
    // Only the first character counts, so "4" gives 4. A value outside the known modes ends in the
    // default case and starts the program without arguments.
    const int mode = fields[2].empty() ? tmWithoutParameters : fields[2][0] - '0';
    const bool all = fields.size() > 4 && fields[4] == "1";
    const std::string listName = fields.size() > 5 ? fields[5] : std::string();
    const std::string focusedName = fs::path(context.FocusedFile).filename().native();
    // The folder the focused file lies in, which the list file names.
    const std::string focusedFolder =
        context.FocusedFile.empty()
            ? context.CurrentDir
            : AddTrailingBackslash(fs::path(context.FocusedFile).parent_path().native());
    // This case must come before the general test for no files below, which would start the
    // program without a list file. ListName stays empty, and without a list file name nothing
    // starts.
    if (mode == tmDescriptionFields && !context.HasFiles) {
        // The list file then names the folder only.
        start.Start = !listName.empty();
        if (start.Start) {
            start.ListFile = JoinedPath(context.StartFolder, listName);
            start.ListFolder = context.CurrentDir;
        }
        return start;
    }
    if (mode == tmWithoutParameters || !context.HasFiles) return start;
    switch (mode) {
        case tmFolderAndFile:
            if (!all) start.Args = {context.FocusedFile};
            // CurrentDir ends in "/", so plain joining is enough: "/a/" and "b.dwg" give
            // "/a/b.dwg".
            for (size_t i = 0; all && i < context.SelectedNames.size(); ++i)
                start.Args.push_back(context.CurrentDir + context.SelectedNames[i]);
            break;
        case tmFolderOnly:
            if (!all) start.Args = {context.StartFolder};
            break;
        case tmFileNameOnly:
            start.Args =
                all ? context.SelectedNames : std::vector<std::string>{context.FocusedFile};
            // This mode drops the start path, so ExecuteFile gets an empty folder.
            start.Folder.clear();
            break;
        case tmDescriptionFields:
            // With all selected files the program starts without arguments and no list file is
            // written.
            if (all) break;
            start.Start = !listName.empty();
            if (!start.Start) break;
            start.ListFile = JoinedPath(context.StartFolder, listName);
            // The focused file may come from the second panel, so its own folder is named here and
            // not CurrentDir.
            start.ListFolder = focusedFolder;
            start.ListName = focusedName;
            break;
        default:
            break;
    }
    return start;
}

// The folder "/a/", the name "b.dwg" and the description "x\ny" give four lines: "/a/", "b.dwg",
// "x" and "y". Empty lines inside the description are kept, but a line break at its end adds no
// further line.
std::string ToolListFileText(const std::string& folder, const std::string& name,
                             const std::string& description) {
    std::string text = folder + "\r\n";
    if (name.empty()) return text;
    text += name + "\r\n";
    size_t start = 0;
    while (start < description.size()) {
        size_t end = description.find('\n', start);
        // On the last line end is npos, and substr cuts the overlong count down to the rest of the
        // text.
        std::string line = description.substr(start, end - start);
        // A description with CR LF line ends would otherwise get a second CR on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line + "\r\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return text;
}

bool WriteToolListFile(const std::string& path, const std::string& folder, const std::string& name,
                       const std::string& description) {
    // Binary mode keeps the CR LF pairs exactly as built on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ToolListFileText(folder, name, description);
    // Flushing before the test makes a failed write show in the result. A file that did not open
    // also gives false, since the stream is already in its failed state.
    return bool(out.flush());
}

// The form stores nothing itself: the caller sets the start path before showing it and reads the
// controls afterwards.
TsetButton::TsetButton(QWidget* parent) : QDialog(parent) {
    setObjectName("setButton");
    setWindowTitle(" Button  settings");
    auto* layout = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox("&Parameters", this);
    RadioGroup1->setObjectName("RadioGroup1");
    auto* choices = new QVBoxLayout(RadioGroup1);
    Modes = new QButtonGroup(RadioGroup1);
    for (int i = 0; i < int(std::size(kModeCaptions)); ++i) {
        auto* radio = new QRadioButton(kModeCaptions[i], RadioGroup1);
        choices->addWidget(radio);
        // The explicit id lets checkedId() return the mode directly.
        Modes->addButton(radio, i);
    }
    Modes->button(tmFolderAndFile)->setChecked(true);
    layout->addWidget(RadioGroup1);
    CheckBox1 = new QCheckBox("All selected files", this);
    CheckBox1->setObjectName("CheckBox1");
    layout->addWidget(CheckBox1);
    auto* fields = new QFormLayout;
    lfname = new QLineEdit(this);
    lfname->setObjectName("lfname");
    fields->addRow("List File Name", lfname);
    edit1 = new QLineEdit(this);
    edit1->setObjectName("edit1");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edit1);
    auto* browse = new QPushButton("...", this);
    browse->setFixedWidth(28);
    connect(browse, &QPushButton::clicked, this, [this] {
        std::string folder = S(edit1->text());
        // The field changes only when a folder was chosen; cancelling leaves the typed text.
        if (platform::SelectDirectory(this, "Start Path", folder)) edit1->setText(Q(folder));
    });
    folderRow->addWidget(browse);
    fields->addRow("Start Path", folderRow);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// One context menu serves all the buttons. Its "button" property holds the one it was opened for,
// set just before it pops up and read when "&Delete" is triggered.
TToolButtons::TToolButtons(Tfrv& window)
    : QObject(&window), FWindow(window), mnButt(new QMenu(&window)) {
    mnButt->setObjectName("mnButt");
    QAction* remove = mnButt->addAction("&Delete");
    remove->setObjectName("Delete1");
    connect(remove, &QAction::triggered, this, [this] {
        Delete1Click(qobject_cast<QToolButton*>(mnButt->property("button").value<QObject*>()));
    });
    // Without this Qt sends the bar no drag or drop events, and the filter would have nothing to
    // handle.
    FWindow.ToolBar1->setAcceptDrops(true);
    FWindow.ToolBar1->installEventFilter(this);
    for (const std::string& definition : FWindow.Settings().ToolButtons())
        AddToolButton(definition);
    // Stored once, after the loop. A definition whose target was not found just now therefore
    // leaves the settings too, not only the bar.
    KeepDefinitions();
}

bool TToolButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // The enter and move events both derive from QDropEvent, so one cast serves them. They
        // must be accepted here, or the drop itself would not be delivered.
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> paths = LocalPaths(drop->mimeData()->urls());
        drop->acceptProposedAction();
        DropFileTarget3Drop(paths);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Only the first dropped path becomes a button; the others are ignored.
void TToolButtons::DropFileTarget3Drop(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::string& dropped = paths.front();
    std::string target = dropped, hint = dropped, startPath = kCurrentFolder;
    TShortcutInfo link;
    if (ResolveShortcut(dropped, link)) {
        target = link.Target;
        hint = TextBeforeNul(link.Description);
        // A shortcut without a description is named after its file: "/a/Tool.lnk" gives "Tool".
        if (hint.empty()) hint = fs::path(dropped).stem().native();
        startPath = link.WorkingFolder;
    }
    // These values and the start path above stand when the dialog is cancelled: the button is
    // still made and starts its program without parameters.
    std::string mode = "3", all = "0";
    TsetButton dialog(&FWindow);
    dialog.setWindowTitle(Q("Set button for " + target + " " + hint));
    dialog.edit1->setText(Q(startPath));
    if (platform::ExecDialog(dialog) == QDialog::Accepted) {
        // checkedId() is -1 when no choice is checked, which would not fit the single digit that
        // PlanToolStart reads; it becomes 0.
        mode = std::to_string(std::max(0, dialog.Modes->checkedId()));
        startPath = S(dialog.edit1->text());
        all = dialog.CheckBox1->isChecked() ? "1" : "0";
    }
    std::string definition = target;
    // The order here fixes the positions that PlanToolStart, AddToolButton and CustomClick read. A
    // program /b/x with the dialog cancelled gives "/b/x||<Current Folder>||3||/b/x||0".
    for (const std::string* field : {&startPath, &mode, &hint, &all})
        definition += std::string(kFieldSeparator) + *field;
    if (!dialog.lfname->text().isEmpty())
        definition += std::string(kFieldSeparator) + S(dialog.lfname->text());
    AddToolButton(definition);
    KeepDefinitions();
}

bool TToolButtons::AddToolButton(const std::string& definition) {
    const std::vector<std::string> fields = DefinitionFields(definition);
    const std::string file = TargetFile(fields[0]);
    // Passing an error code keeps exists() from throwing on a path that cannot be examined; it
    // then counts as gone.
    std::error_code error;
    // A target that is gone has no icon: its button is not made.
    if (file.empty() || !fs::exists(file, error)) return false;
    auto* button = new QToolButton(FWindow.ToolBar1);
    // The button follows the height of the bar but is at least 16 high: a bar of 30 gives a button
    // 27 wide and 28 high.
    const int side = std::max(16, FWindow.ToolBar1->height() - 2);
    button->setIcon(QFileIconProvider().icon(QFileInfo(Q(file))));
    button->setFixedSize(side - 1, side);
    button->setAutoRaise(true);
    if (fields.size() > 3) button->setToolTip(Q(fields[3]));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::clicked, this, [this, button] { CustomClick(button); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint& at) {
        // Stored as a QObject pointer because the menu's action reads it back as exactly that
        // type.
        mnButt->setProperty("button", QVariant::fromValue<QObject*>(button));
        mnButt->popup(button->mapToGlobal(at));
    });
    FWindow.ToolBar1->addWidget(button);
    // Both lists grow here together and shrink together in Delete1Click; the lookup by index
    // depends on it.
    FDefinitions.push_back(definition);
    FButtons.push_back(button);
    return true;
}

void TToolButtons::Delete1Click(QToolButton* button) {
    auto at = std::find(FButtons.begin(), FButtons.end(), button);
    if (at == FButtons.end()) return;
    // The definition goes first, since erasing from FButtons invalidates the iterator that gives
    // its index.
    FDefinitions.erase(FDefinitions.begin() + (at - FButtons.begin()));
    FButtons.erase(at);
    // Deletion waits for the event loop, so handlers still running for the button do not lose it.
    button->deleteLater();
    KeepDefinitions();
}

// A fixed start path is passed on unchanged with the main list's focused file. Only kCurrentFolder
// is replaced by a real folder and lets the second panel supply folder and file.
TToolContext TToolButtons::ContextFor(const std::string& startPath) const {
    TToolContext context;
    context.CurrentDir = FWindow.CurrentFolder();
    context.SelectedNames = FWindow.SelectedNames();
    context.FocusedFile = FWindow.HasSelection() ? FWindow.FocusedFile() : std::string();
    context.HasFiles = FWindow.HasSelection() || FWindow.SecondPanelIsTarget();
    context.StartFolder = startPath;
    if (startPath != kCurrentFolder) return context;
    context.StartFolder = context.CurrentDir;
    if (FWindow.SecondPanelIsTarget()) {
        // The second panel had the keys: its folder and its focused entry.
        context.StartFolder = AddTrailingBackslash(FWindow.SecondPanel().Folder());
        QListView* list = FWindow.PTShellList1;
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        // This replaces the main list's file, with an empty text when the panel has no current
        // entry. CurrentDir and SelectedNames still describe the main list.
        context.FocusedFile = model && list->currentIndex().isValid()
                                  ? S(model->filePath(list->currentIndex()))
                                  : std::string();
    }
    return context;
}

void TToolButtons::CustomClick(QToolButton* button) {
    auto at = std::find(FButtons.begin(), FButtons.end(), button);
    if (at == FButtons.end()) return;
    const std::string& definition = FDefinitions[size_t(at - FButtons.begin())];
    const std::vector<std::string> fields = DefinitionFields(definition);
    // A definition of a target alone has no field 1, so an empty start path is passed;
    // PlanToolStart returns before using it.
    const TToolStart start =
        PlanToolStart(definition, ContextFor(fields.size() > 1 ? fields[1] : std::string()));
    if (!start.ListFile.empty()) {
        // The description is looked up by name in the window's current folder. A file from another
        // folder gets none, as a file of the same name here could supply the wrong text.
        const std::string description =
            start.ListName.empty() || start.ListFolder != FWindow.CurrentFolder()
                ? std::string()
                : FWindow.GetDescription(start.ListName);
        WriteToolListFile(start.ListFile, start.ListFolder, start.ListName, description);
    }
    if (!start.Start) return;
    std::string reason;
    if (!ExecuteFile(start.Program, start.Args, start.Folder, reason))
        platform::ShowMessage(reason, &FWindow);
}

void TToolButtons::RegisterQELOCXs1Click() {
    const std::string program = AddTrailingBackslash(FWindow.ProgramDir()) + "regqelocx";
    // Nothing happens when the program is not there.
    if (IsProgramFile(program)) ExecuteAndWait(program, {}, {});
}

// Hands over the complete list each time, so it must run after every change to FDefinitions that
// is to last.
void TToolButtons::KeepDefinitions() {
    FWindow.Settings().SetToolButtons(FDefinitions);
}

}  // namespace qeldesk

#include "moc_ToolButtons.cpp"
