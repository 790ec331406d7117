/*
 * Builds the dialog that sends plot files raw to a print queue. Ticks live in two file models and
 * reach the send list through CopyAllClick, which has CollectPlotFiles expand ticked folders;
 * OKBtnClick reads that list back and passes its files to the sink. FExt, set by fextChange,
 * governs both what the file view shows and what the folder walk collects. CreateControls must run
 * before FormActivate, which fills the widgets. The sink maker and the printer chosen last outlive
 * the dialog.
 */
#include "filemanager/window/PlotSender.h"

#include <QBoxLayout>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <set>

#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "platform/core/TextCase.h"
#include "platform/system/RawPrint.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace fs = std::filesystem;

// Folders and files with check boxes; a link to a folder shows no children, so no walk through
// the tree follows one.
class TCheckedFileModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QFileSystemModel::flags(index);
        if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::CheckStateRole || index.column() != 0)
            return QFileSystemModel::data(index, role);
        // Ticks are kept by path, so they do not depend on indexes that change as folders load.
        // Ticking a folder does not tick its contents; those are found when the list is built.
        return FTicked.count(S(filePath(index))) ? Qt::Checked : Qt::Unchecked;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || index.column() != 0)
            return QFileSystemModel::setData(index, value, role);
        const std::string path = S(filePath(index));
        if (value.toInt() == Qt::Checked)
            FTicked.insert(path);
        else
            FTicked.erase(path);
        // The base class knows nothing of the ticks, so views learn of the change from this
        // signal.
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    bool hasChildren(const QModelIndex& parent) const override {
        return !IsFolderLink(parent) && QFileSystemModel::hasChildren(parent);
    }
    // A link is refused here as well as in hasChildren: that one hides the branch, this one keeps
    // its contents from being loaded.
    bool canFetchMore(const QModelIndex& parent) const override {
        return !IsFolderLink(parent) && QFileSystemModel::canFetchMore(parent);
    }
    // The ticked entries, by path.
    const std::set<std::string>& Ticked() const { return FTicked; }
    void Untick() { FTicked.clear(); }

private:
    bool IsFolderLink(const QModelIndex& index) const {
        return index.isValid() && fileInfo(index).isSymLink();
    }

    // A sorted set, so ticked entries are handed on in path order and without duplicates.
    std::set<std::string> FTicked;
};

namespace {

TPrintSinkMaker& SinkMaker() {
    static TPrintSinkMaker maker = platform::MakeCupsPrintSink;
    return maker;
}

// The queue chosen last in this run; the default queue until then.
std::string& CurrentPrinter() {
    static std::string device;
    return device;
}

struct TStepMessage {
    platform::TRawJobStep Step;
    const char* Text;
};
// Done has no entry, because OKBtnClick goes on to the next file before it searches this table.
constexpr TStepMessage kStepMessages[] = {
    {platform::TRawJobStep::OpenPrinter, "Error:OpenPrinter!"},
    {platform::TRawJobStep::StartDoc, "Error:StartDocPrinter!"},
    {platform::TRawJobStep::WritePrinter, "Error:WritePrinter!"},
    {platform::TRawJobStep::EndDoc, "Error:EndDocPrinter!"},
    {platform::TRawJobStep::ClosePrinter, "Error:ClosePrinter!"},
};

QPushButton* AddButton(QBoxLayout* box, const char* caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(caption);
    box->addWidget(button);
    return button;
}

}  // namespace

TPrintSinkMaker SetPrintSinkMaker(TPrintSinkMaker maker) {
    // After the swap maker holds the previous one. A dialog already open keeps the sink it got in
    // its constructor.
    std::swap(SinkMaker(), maker);
    return maker;
}

void CollectPlotFiles(const std::string& folder, const std::string& ext,
                      std::vector<std::string>& files) {
    // A folder that cannot be read adds nothing and raises no error. Its entries are read in full
    // before a sub-folder is entered, so one folder is open at a time and the order comes from the
    // sort, not from the disk. Sub-folders take their place among the files: the files in "a" come
    // before "b.plt".
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        // Only a folder itself is entered; a link to one counts as a file would.
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            CollectPlotFiles(entry.path().native(), ext, files);
        else if (platform::SameText(entry.path().extension().native(), ext))
            files.push_back(entry.path().native());
    }
}

// The sink is made before the body runs, because FormActivate asks it for the queues.
TdlgSendPlt::TdlgSendPlt(QWidget* owner, const std::vector<std::string>& names,
                         const std::string& folder)
    : QDialog(owner), FSink(SinkMaker()()) {
    CreateControls();
    FormActivate(names, folder);
}

// Defaulted here because the header merely declares the sink's type, and unique_ptr needs the
// complete type to delete it.
TdlgSendPlt::~TdlgSendPlt() = default;

void TdlgSendPlt::CreateControls() {
    setObjectName("dlgSendPlt");
    setWindowTitle("Send PLT to Plotter");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(641, 503);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    layout->addWidget(PageControl1, 1);

    ListView1 = new QTreeWidget;
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({"Printers/Plotters", "Printer Device"});
    ListView1->setColumnWidth(0, 300);
    ListView1->setColumnWidth(1, 200);
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    PageControl1->addTab(ListView1, "&Device");

    auto* files = new QWidget;
    auto* row = new QHBoxLayout(files);
    auto* add = new QGroupBox("Add Files");
    auto* left = new QVBoxLayout(add);
    // Folder ticks last as long as the dialog, while file ticks go when another folder is shown.
    FFolders = new TCheckedFileModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    FFolders->setRootPath("/");
    tree = new QTreeView;
    tree->setObjectName("tree");
    tree->setModel(FFolders);
    for (int column = 1; column < FFolders->columnCount(); ++column) tree->hideColumn(column);
    tree->setHeaderHidden(true);
    shlist = new QTreeView;
    shlist->setObjectName("shlist");
    shlist->setRootIsDecorated(false);
    shlist->setItemsExpandable(false);
    left->addWidget(tree, 1);
    left->addWidget(shlist, 1);
    row->addWidget(add, 3);

    auto* middle = new QVBoxLayout;
    connect(AddButton(middle, "Copy All  >>"), &QPushButton::clicked, this,
            &TdlgSendPlt::CopyAllClick);
    connect(AddButton(middle, "Clear All"), &QPushButton::clicked, this,
            &TdlgSendPlt::ClearAllClick);
    connect(AddButton(middle, "Delete"), &QPushButton::clicked, this, &TdlgSendPlt::DeleteClick);
    connect(AddButton(middle, "Move Up"), &QPushButton::clicked, this, [this] { MoveClick(-1); });
    connect(AddButton(middle, "Move Down"), &QPushButton::clicked, this, [this] { MoveClick(1); });
    connect(AddButton(middle, "Invert"), &QPushButton::clicked, this, &TdlgSendPlt::InvertClick);
    middle->addStretch();
    row->addLayout(middle);

    ListView2 = new QListWidget;
    ListView2->setObjectName("ListView2");
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    row->addWidget(ListView2, 3);
    PageControl1->addTab(files, "&Files");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("File Extension"));
    fext = new QLineEdit("PLT");
    fext->setObjectName("fext");
    fext->setMaximumWidth(60);
    bottom->addWidget(fext);
    bottom->addWidget(new QLabel("Number of copies"));
    SpinEdit1 = new QSpinBox;
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(1, 999);
    bottom->addWidget(SpinEdit1);
    bottom->addStretch();
    QPushButton* ok = AddButton(bottom, "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TdlgSendPlt::OKBtnClick);
    connect(AddButton(bottom, "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(bottom);

    connect(fext, &QLineEdit::textChanged, this, &TdlgSendPlt::fextChange);
    connect(shlist, &QAbstractItemView::doubleClicked, this, &TdlgSendPlt::shlistDblClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TdlgSendPlt::PageControl1Change);
    // setModel gave the tree this selection model, so the connection has to come after it.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TdlgSendPlt::TreeFolderChange);
}

void TdlgSendPlt::FormActivate(const std::vector<std::string>& names, const std::string& folder) {
    // FExt must be set first, because TreeFolderChange puts it into the name filter of the file
    // view.
    fextChange();
    const QModelIndex start = FFolders->index(Q(folder));
    tree->setCurrentIndex(start);
    tree->scrollTo(start);
    TreeFolderChange();
    PageControl1Change(PageControl1->currentIndex());

    std::vector<platform::TPrinterQueue> queues = FSink->Queues();
    for (const platform::TPrinterQueue& queue : queues) {
        auto* item = new QTreeWidgetItem(ListView1, {Q(queue.Name), Q(queue.Device)});
        const bool current =
            CurrentPrinter().empty() ? queue.IsDefault : queue.Device == CurrentPrinter();
        if (current) ListView1->setCurrentItem(item);
    }
    // The two parts are joined without a separator, so folder has to end in "/".
    for (const std::string& name : names) AddFile(folder + name, true);
}

void TdlgSendPlt::TreeFolderChange() {
    const QString folder = FFolders->filePath(tree->currentIndex());
    if (folder.isEmpty()) return;
    // A model of its own for each folder: one model would also list the folders on the way to
    // the last one. Only files the list shows count as ticked.
    auto* files = new TCheckedFileModel(this);
    files->setFilter(QDir::Files);
    files->setNameFilterDisables(false);
    files->setNameFilters({Q("*" + FExt)});
    // The view takes the new model before its root index is set, and leaves the old model before
    // that is deleted. The old model's ticks go with it.
    shlist->setModel(files);
    shlist->setRootIndex(files->setRootPath(folder));
    delete FFiles;
    FFiles = files;
}

std::vector<std::string> TdlgSendPlt::Files() const {
    std::vector<std::string> files;
    for (int i = 0; i < ListView2->count(); ++i) files.push_back(S(ListView2->item(i)->text()));
    return files;
}

// With always set, a file can stand in the list twice, as after two double clicks. Copy All passes
// false, so clicking it again adds no second entry for the same path.
void TdlgSendPlt::AddFile(const std::string& path, bool always) {
    const QString caption = Q(path);
    if (always || ListView2->findItems(caption, Qt::MatchExactly).isEmpty())
        ListView2->addItem(caption);
}

void TdlgSendPlt::fextChange() {
    // "PLT" becomes ".PLT", the form CollectPlotFiles compares with, and "*.PLT" in the filter.
    FExt = "." + S(fext->text());
    if (!FFiles) return;
    // A ticked file may drop out of the view under the new filter, so file ticks are cleared.
    // Folder ticks stay, since those folders are searched later with the new extension.
    FFiles->Untick();
    FFiles->setNameFilters({Q("*" + FExt)});
}

void TdlgSendPlt::shlistDblClick(const QModelIndex& index) {
    if (index.isValid()) AddFile(S(FFiles->filePath(index)), true);
}

void TdlgSendPlt::CopyAllClick() {
    std::vector<std::string> paths;
    for (const TCheckedFileModel* model : {FFolders, FFiles}) {
        if (!model) continue;
        for (const std::string& path : model->Ticked()) {
            std::error_code ec;
            // symlink_status looks at the path itself and not at a link's target, so a ticked link
            // to a folder is not searched, just as in CollectPlotFiles.
            if (fs::is_directory(fs::symlink_status(path, ec)))
                CollectPlotFiles(path, FExt, paths);
            else
                paths.push_back(path);
        }
    }
    // With /a and /a/b both ticked, the files in /a/b are collected twice; passing false keeps the
    // second find out of the list.
    for (const std::string& path : paths) AddFile(path, false);
}

void TdlgSendPlt::ClearAllClick() {
    ListView2->clear();
}

void TdlgSendPlt::DeleteClick() {
    // An item's destructor takes it out of its list widget, so deleting is enough. selectedItems
    // returns a separate list, which the deletions do not disturb.
    qDeleteAll(ListView2->selectedItems());
}

void TdlgSendPlt::MoveClick(int step) {
    const int row = ListView2->currentRow();
    const int target = row + step;
    // row is -1 when there is no current item; the other tests stop a move past either end.
    if (row < 0 || target < 0 || target >= ListView2->count()) return;
    // target counts as the place after removal: row 1 of four, moved down, is taken out and
    // inserted at 2 among the remaining three. Between the two calls the item belongs to this
    // method.
    QListWidgetItem* item = ListView2->takeItem(row);
    ListView2->insertItem(target, item);
    ListView2->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
}

void TdlgSendPlt::InvertClick() {
    const int count = ListView2->count();
    // Reverses the order of the files, not the selection, by moving the last item to place i: A B
    // C becomes C A B, then C B A.
    for (int i = 0; i < count; ++i) ListView2->insertItem(i, ListView2->takeItem(count - 1));
}

void TdlgSendPlt::PageControl1Change(int page) {
    // Page 1 is the files page, by the order of the addTab calls.
    const bool filesShown = page == 1;
    tree->setEnabled(filesShown);
    shlist->setEnabled(filesShown);
}

void TdlgSendPlt::OKBtnClick() {
    QTreeWidgetItem* printer = ListView1->currentItem();
    // A current row need not be selected. Without a selected printer nothing is sent, and the
    // dialog still closes as accepted.
    if (printer && printer->isSelected()) {
        const std::string device = S(printer->text(1));
        CurrentPrinter() = device;
        const std::vector<std::string> files = Files();
        bool stopped = false;
        // stopped carries a failure out of the inner loop, so that no further copy begins.
        for (int copy = 0; copy < SpinEdit1->value() && !stopped; ++copy) {
            for (const std::string& file : files) {
                const platform::TRawJobStep step = platform::SendRawFile(*FSink, device, file);
                if (step == platform::TRawJobStep::Done) continue;
                for (const TStepMessage& message : kStepMessages)
                    if (message.Step == step) platform::ShowMessage(message.Text, this);
                // A printer that would not close has the job all the same.
                if (step != platform::TRawJobStep::ClosePrinter) {
                    stopped = true;
                    break;
                }
            }
        }
    }
    accept();
}

void Sendplttoplotter1Click(Tfrv& window) {
    std::vector<std::string> names;
    // Folders in the selection are passed over, so the list starts with files alone.
    for (const TFileObject* record : window.SelectedRecords())
        if (!record->IsFolder) names.push_back(record->Name);
    TdlgSendPlt dialog(&window, names, window.CurrentFolder());
    platform::ExecDialog(dialog);
    // This runs after OK and Cancel alike, as the dialog's result is not looked at.
    window.SelectFocusedOnly();
}

}  // namespace qeldesk

#include "moc_PlotSender.cpp"
