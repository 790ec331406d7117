/*
 * Searches folders for files by name, size, date, description or drawing properties and lists the
 * hits as rows whose first column is the full path. btnStartClick turns the controls into settings
 * and callbacks of FFinder, SearchStep then advances it from the event loop, and FinishSearch
 * undoes the searching state. During the walk FolderEntered sets the description store of the
 * current folder, which MatchDescription and AddResult read. Stopping and closing work by flags:
 * FStopRequested ends the walk, and FCloseWhenDone lets FinishSearch close the dialog afterwards.
 * The actions on a result take its path from the selected row of ListView1, even while thumbnails
 * are shown.
 */
#include "filemanager/window/FindDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDrag>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "filemanager/common/DescriptionPort.h"
#include "filemanager/common/DocumentProperties.h"
#include "filemanager/common/FileRecords.h"
#include "filemanager/common/MainIni.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "platform/core/Streams.h"
#include "platform/core/TextCase.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

constexpr int FindPictureWidth = 180, FindPictureHeight = 128;
// Rows given their own thumbnail; the rest share one grey picture.
constexpr int MaxThumbnailRows = 100;
// The order is fixed: MatchesDrawingTexts reads rows 0 to 3 of the grid as title, subject, author
// and keywords, and btnStartClick takes the keyword query from row 3.
const char* const DwgRows[] = {"Title", "Subject", "Author", "Keywords", "Revision"};
constexpr const char* RasterExtensions =
    " .BMP .JPG .GIF .TIF .PCX .PNG .TGA .PCD .PSD .EPS .ICO .CAL";
constexpr const char* PlacementSection = "fFind";

std::string TrimmedText(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    // Blank text has no first character to keep, and substr at npos would throw. For "  a b " the
    // bounds are 2 and 4, which gives the three characters "a b".
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

// Days since 1899-12-30, with the time of day as the fraction.
double DateTimeValue(const QDateTime& moment) {
    // Whole days and day fraction are added: noon on 1900-01-01 is 2 + 43200000 / 86400000 = 2.5.
    return double(QDate(1899, 12, 30).daysTo(moment.date())) +
           moment.time().msecsSinceStartOfDay() / 86400000.0;
}

std::string DateCellText(int64_t fileTime) {
    // Converts 100-nanosecond ticks counted from 1601 to Unix seconds: 116444736000000000 becomes
    // 11644473600 and then 0. The division drops fractions of a second, and the result is shown in
    // local time.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(fileTime / 10000000 - 11644473600LL);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(t.date(), QLocale::ShortFormat);
    // A time of exactly midnight is left out, so such a cell shows the date alone.
    if (t.time() != QTime(0, 0)) text += " " + locale.toString(t.time(), QLocale::LongFormat);
    return S(text);
}

// FolderEntered puts the brackets around a folder whose annotation matched. Actions that need a
// file use this test to pass over such rows. The size test also keeps front and back away from an
// empty string.
bool IsFolderRow(const std::string& caption) {
    return caption.size() >= 2 && caption.front() == '[' && caption.back() == ']';
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string text;
    // The break goes between lines, not after the last one: two lines "a" and "b" become "a", CR
    // LF, "b".
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

}  // namespace

// Commas separate alternatives and plus signs separate terms that must occur together:
// "pump+valve, door" gives {pump, valve} and {door}. Empty text gives no groups. An empty term is
// kept, as in "pump," with its second group of one empty term; ContainsText refuses an empty
// needle, so that group matches nothing.
std::vector<std::vector<std::string>> ParseKeywordQuery(std::string_view text) {
    std::vector<std::vector<std::string>> groups;
    if (text.empty()) return groups;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Without a further comma the count is npos minus start, which substr cuts to the rest of
        // the text. The plus loop below relies on the same rule.
        const std::string_view group = text.substr(start, comma - start);
        std::vector<std::string> terms;
        size_t at = 0;
        while (true) {
            const size_t plus = group.find('+', at);
            terms.push_back(TrimmedText(group.substr(at, plus - at)));
            if (plus == std::string_view::npos) break;
            at = plus + 1;
        }
        groups.push_back(std::move(terms));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return groups;
}

// Plain text is searched for anywhere in the name: "plan" becomes "*plan*". Text with a wildcard
// is taken as typed, and blank text matches all names. The blank test trims, but the pattern
// itself keeps the spaces typed.
std::string SearchPattern(std::string_view typed) {
    if (TrimmedText(typed).empty()) return "*";
    if (typed.find_first_of("*?") != std::string_view::npos) return std::string(typed);
    // Built by appending: GCC 12 reports a false overlap for "*" + std::string(...) + "*".
    std::string pattern(1, '*');
    pattern.append(typed).push_back('*');
    return pattern;
}

std::string SizeCellText(int64_t size) {
    // Rounds up to whole units of 1024 bytes: 0 stays 0, 1 and 1024 give 1, 1025 gives 2. Adding
    // 1023 in unsigned arithmetic cannot overflow for the largest int64_t.
    return std::to_string((uint64_t(size) + 1023) / 1024) + " KB";
}

bool ContainsText(std::string_view text, std::string_view needle) {
    // find would report an empty needle at position 0 and so match all texts. Callers for whom an
    // empty criterion means no restriction must test for it before calling.
    if (needle.empty()) return false;
    return platform::FoldCase(text).find(platform::FoldCase(needle)) != std::string::npos;
}

TfFind::TfFind(Tfrv& window)
    : QDialog(&window), FWindow(window), FCreated(QDateTime::currentDateTime()) {
    setObjectName("fFind");
    setWindowTitle("Find Files");
    FCaption = windowTitle();
    // The controls must exist before the history is loaded into them below. The date pickers made
    // here start from FCreated, which the initializer list has set by then.
    CreateControls();
    FFinder.OnChDir = [this](const std::string& folder, bool& stop) {
        FolderEntered(folder, stop);
    };
    FFinder.OnAddFile = [this](const std::string& folder, const TFoundEntry& entry) {
        AddResult(folder, entry);
    };
    OpenMainIni();
    for (THistoryComboBox* box : {hbxMask, hbxDir}) {
        // The ini file is lent for the load and taken back before FreeMainIni, so no box keeps a
        // pointer to it. btnStartClick does the same when it saves.
        box->SetHIni(MainIni.get());
        box->LoadHistory();
        box->SetHIni(nullptr);
    }
    FreeMainIni();
    if (hbxMask->currentText().isEmpty()) hbxMask->setEditText("*.dwg");
    TDescriptionPort* port = FWindow.Descriptions();
    const auto direction = port && port->RightToLeftText() ? Qt::RightToLeft : Qt::LeftToRight;
    // These three hold description text, so they follow the reading direction of the descriptions.
    // Without a description port it is left to right.
    for (QWidget* w : std::initializer_list<QWidget*>{Grid, edDir, cbxDesc})
        w->setLayoutDirection(direction);
}

TfFind::~TfFind() {
    // The finder's callbacks capture this object, so the walk is ended before the members they use
    // are destroyed.
    FFinder.Stop();
    ListView1->clear();
}

QWidget* TfFind::CreateGeneralPage() {
    // Made without a parent; the tab widget takes ownership when CreateControls adds the page.
    auto* page = new QWidget;
    page->setObjectName("tbGeneral");
    auto* form = new QFormLayout(page);
    hbxMask = new THistoryComboBox(page);
    hbxMask->setObjectName("hbxMask");
    hbxMask->SetKey("FindSearch");
    form->addRow("Search for:", hbxMask);
    auto* dirRow = new QHBoxLayout;
    hbxDir = new THistoryComboBox(page);
    hbxDir->setObjectName("hbxDir");
    hbxDir->SetKey("Find Look");
    Button2 = new QPushButton("Browse", page);
    Button2->setObjectName("Button2");
    dirRow->addWidget(hbxDir, 1);
    dirRow->addWidget(Button2);
    form->addRow("Look in:", dirRow);
    CheckBox3 = new QCheckBox("Include &subdirectory", page);
    CheckBox3->setObjectName("CheckBox3");
    CheckBox3->setChecked(true);
    cbxbfilter = new QCheckBox("Use Current Browser Filter", page);
    cbxbfilter->setObjectName("cbxbfilter");
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(CheckBox3);
    boxes->addWidget(cbxbfilter);
    form->addRow(boxes);
    chSesc = new QCheckBox("Find in Description", page);
    chSesc->setObjectName("chSesc");
    cbxDWGprop = new QCheckBox("Find in DWG properties", page);
    cbxDWGprop->setObjectName("cbxDWGprop");
    auto* modes = new QHBoxLayout;
    modes->addWidget(chSesc);
    modes->addWidget(cbxDWGprop);
    form->addRow(modes);
    cbxDesc = new QLineEdit(page);
    cbxDesc->setObjectName("cbxDesc");
    // Stays disabled until one of the two modes above is checked; their click handlers enable it.
    cbxDesc->setEnabled(false);
    form->addRow(cbxDesc);
    edDir = new QLineEdit(page);
    edDir->setObjectName("edDir");
    form->addRow("Directory Description", edDir);
    // Both modes share this table. It has no rows until chSescClick or cbxDWGpropClick labels it,
    // and ShowGrid decides whether it is seen.
    Grid = new QTableWidget(0, 2, page);
    Grid->setObjectName("Grid");
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->hide();
    form->addRow(Grid);
    return page;
}

QWidget* TfFind::CreateAdvancedPage() {
    auto* page = new QWidget;
    page->setObjectName("tbAdvanced");
    auto* form = new QFormLayout(page);
    auto* dates = new QHBoxLayout;
    CheckBox1 = new QCheckBox("Files modified  &between", page);
    CheckBox1->setObjectName("CheckBox1");
    auto picker = [&](const char* name) {
        // Both pickers start at the creation moment of the dialog. The format shows just the date,
        // so the time of day cannot be edited here and btnStartClick supplies it.
        auto* p = new QDateTimeEdit(FCreated, page);
        p->setObjectName(name);
        p->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        p->setCalendarPopup(true);
        return p;
    };
    DateTimePicker1 = picker("DateTimePicker1");
    DateTimePicker2 = picker("DateTimePicker2");
    dates->addWidget(CheckBox1);
    dates->addWidget(DateTimePicker1);
    dates->addWidget(new QLabel("and", page));
    dates->addWidget(DateTimePicker2);
    form->addRow(dates);
    auto* sizes = new QHBoxLayout;
    CheckBox2 = new QCheckBox("&File size", page);
    CheckBox2->setObjectName("CheckBox2");
    ComboBox1 = new QComboBox(page);
    ComboBox1->setObjectName("ComboBox1");
    // btnStartClick works with the index of this box and of ComboBox2, not with the texts, so the
    // order of both lists must agree with its switch and its Units table.
    ComboBox1->addItems({"=", ">", "<"});
    SpinEdit1 = new QSpinBox(page);
    SpinEdit1->setObjectName("SpinEdit1");
    // A spin box stops at 99 by default, too little for sizes.
    SpinEdit1->setRange(INT32_MIN, INT32_MAX);
    ComboBox2 = new QComboBox(page);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->addItems({"bytes", "kilobytes", "megabytes"});
    ComboBox2->setCurrentIndex(1);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox2, ComboBox1, SpinEdit1, ComboBox2})
        sizes->addWidget(w);
    form->addRow(sizes);
    // Ties the enabled state of some controls to a check box. The lambda keeps its own copies of
    // the pointers because it outlives this call. toggled also fires when ReadPlacement sets the
    // box from code, so restored settings enable the right controls.
    auto follow = [](QCheckBox* box, std::vector<QWidget*> controls) {
        auto apply = [box, controls] {
            for (QWidget* w : controls) w->setEnabled(box->isChecked());
        };
        QObject::connect(box, &QCheckBox::toggled, box, apply);
        // toggled reports changes only, so the first state has to be applied by hand.
        apply();
    };
    follow(CheckBox1, {DateTimePicker1, DateTimePicker2});
    follow(CheckBox2, {ComboBox1, SpinEdit1, ComboBox2});
    return page;
}

void TfFind::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QTabWidget(top);
    pages->setObjectName("PageControl1");
    pages->addTab(CreateGeneralPage(), "General");
    pages->addTab(CreateAdvancedPage(), "Advanced");
    topLayout->addWidget(pages, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(caption, top);
        b->setObjectName(name);
        if (*hint) b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    btnStart = button("btnStart", "Start Search", "Start Search");
    Button1 = button("Button1", "Stop Search", "Stop Search");
    BitBtn1 = button("BitBtn1", "Cancel", "Cancel Search");
    buttons->addStretch();
    Image1 = new QLabel(top);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(FindPictureWidth, FindPictureHeight);
    Image1->setScaledContents(true);
    buttons->addWidget(Image1);
    auto* actions = new QHBoxLayout;
    Open = new QPushButton("Open", top);
    Open->setObjectName("Open");
    btnInsert = new QPushButton("Insert", top);
    btnInsert->setObjectName("btnInsert");
    btnXref = new QPushButton("Xref", top);
    btnXref->setObjectName("btnXref");
    // ListView1SelectItem enables these two when a drawing is selected and the matching command
    // has been set.
    btnInsert->setEnabled(false);
    btnXref->setEnabled(false);
    for (QWidget* w : {Open, btnInsert, btnXref}) actions->addWidget(w);
    buttons->addLayout(actions);
    topLayout->addLayout(buttons);

    auto* bottom = new QWidget(splitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(bottom);
    auto tool = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    auto* view = tool("SpeedButton1", "View", "View");
    auto* save = tool("SpeedButton2", "Save", "Save List as Text File");
    btnGofile = tool("btnGofile", "Go to file", "Jump to selected file");
    btnView = tool("btnView", "View as Thumbnails", "View as Thumbnails");
    btnView->setCheckable(true);
    bottomLayout->addWidget(bar);
    // Two views of the same results lie on top of each other. ListView1 holds the data; Thumbnails
    // is derived from it on demand by btnViewClick.
    Results = new QStackedWidget(bottom);
    ListView1 = new QTreeWidget(Results);
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({"File Name", "Size", "Date", "Description"});
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignHCenter);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnWidth(0, 360);
    Thumbnails = new QListWidget(Results);
    Thumbnails->setObjectName("Thumbnails");
    Thumbnails->setViewMode(QListView::IconMode);
    Thumbnails->setIconSize(QSize(FindPictureWidth, FindPictureHeight));
    Thumbnails->setResizeMode(QListView::Adjust);
    Thumbnails->setSelectionMode(QAbstractItemView::SingleSelection);
    Results->addWidget(ListView1);
    Results->addWidget(Thumbnails);
    bottomLayout->addWidget(Results, 1);
    stb = new QStatusBar(bottom);
    stb->setObjectName("stb");
    stb->setSizeGripEnabled(false);
    bottomLayout->addWidget(stb);
    layout->addWidget(splitter);
    resize(720, 560);

    connect(btnStart, &QPushButton::clicked, this, &TfFind::btnStartClick);
    connect(Button1, &QPushButton::clicked, this, &TfFind::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfFind::BitBtn1Click);
    connect(Button2, &QPushButton::clicked, this, &TfFind::Button2Click);
    connect(Open, &QPushButton::clicked, this, &TfFind::OpenClick);
    connect(btnInsert, &QPushButton::clicked, this, &TfFind::btnInsertClick);
    connect(btnXref, &QPushButton::clicked, this, &TfFind::btnXrefClick);
    connect(view, &QToolButton::clicked, this, &TfFind::SpeedButton1Click);
    connect(save, &QToolButton::clicked, this, &TfFind::SpeedButton2Click);
    connect(btnGofile, &QToolButton::clicked, this, &TfFind::btnGofileClick);
    // toggled follows changes made by code as well, which is why ResetResultView blocks the
    // button's signals.
    connect(btnView, &QToolButton::toggled, this, &TfFind::btnViewClick);
    connect(chSesc, &QCheckBox::clicked, this, &TfFind::chSescClick);
    connect(cbxDWGprop, &QCheckBox::clicked, this, &TfFind::cbxDWGpropClick);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TfFind::ListView1SelectItem);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TfFind::btnGofileClick);
    // Thumbnails are added in the order of the rows, so a thumbnail's index is also the index of
    // its result. Passing the choice on to ListView1 lets SelectedCaption and the action buttons
    // work in both views. When Thumbnails is cleared the row is -1, there is no such item, and the
    // selection stays.
    connect(Thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (QTreeWidgetItem* item = ListView1->topLevelItem(row)) ListView1->setCurrentItem(item);
    });
    connect(Thumbnails, &QListWidget::itemDoubleClicked, this, &TfFind::btnGofileClick);
    auto* copy = new QAction("&Copy", this);
    copy->setObjectName("EditCopy1");
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works while the focus is in any child control of the dialog, not just on the
    // dialog itself.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copy);
    connect(copy, &QAction::triggered, this, &TfFind::EditCopy1Execute);
    // Mouse events of an item view arrive at its viewport, so a filter on ListView1 itself would
    // miss the presses and moves that eventFilter needs.
    ListView1->viewport()->installEventFilter(this);
}

void TfFind::SetCadCommands(std::function<void(const std::string&)> insertAsBlock,
                            std::function<void(const std::string&)> attachXref) {
    FInsertAsBlock = std::move(insertAsBlock);
    FAttachXref = std::move(attachXref);
    // Runs the selection logic again, so a drawing that is already selected gets its buttons
    // enabled or disabled for the new commands. An empty function leaves its button disabled.
    ListView1SelectItem();
}

std::vector<std::string> TfFind::ResultCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        captions.push_back(S(ListView1->topLevelItem(i)->text(0)));
    return captions;
}

void TfFind::ResetResultView() {
    // btnViewClick builds thumbnails only when there are none, so they must be dropped here or a
    // later switch would show the old results.
    Thumbnails->clear();
    Results->setCurrentWidget(ListView1);
    // Without the blocker, releasing the button would call btnViewClick from within this reset.
    const QSignalBlocker block(btnView);
    btnView->setChecked(false);
}

std::string TfFind::GridValue(int row) const {
    // A cell that has not been filled has no item; it reads as empty text, the same as a cleared
    // cell.
    const QTableWidgetItem* item = Grid->item(row, 1);
    return item ? S(item->text()) : std::string();
}

void TfFind::btnStartClick() {
    // A start while a search runs would pull the finder's masks and folder store from under it.
    if (FSearching) return;
    ResetResultView();
    OpenMainIni();
    for (THistoryComboBox* box : {hbxDir, hbxMask}) {
        // The typed texts enter the history even if the search then finds nothing or cannot start.
        box->AddToHistory(box->currentText());
        box->SetHIni(MainIni.get());
        box->SaveHistory();
        box->SetHIni(nullptr);
    }
    FreeMainIni();
    ListView1->clear();
    // Kept so that FinishSearch can put the title back after the next line replaces it.
    FCaption = windowTitle();
    setWindowTitle("<ESC> to cancel...");
    FSearching = true;
    FStopRequested = false;
    FCloseWhenDone = false;
    btnStart->setEnabled(false);

    TDescriptionPort* port = FWindow.Descriptions();
    const int32_t fields = port ? port->VisibleFieldCount() : 0;
    // The finder outlives a single search, so callbacks of the previous one are removed before the
    // check boxes decide which are set again.
    FFinder.OnDescFile = nullptr;
    FFinder.OnFindProp = nullptr;
    FDescriptionSearch = false;
    FFolderCriterion.clear();
    FGeneralText = S(cbxDesc->text());
    if (chSesc->isChecked()) {
        FFinder.OnDescFile = [this](const std::string& name, bool& accept) {
            accept = MatchDescription(name);
        };
        FFolderCriterion = platform::FoldCase(TrimmedText(S(edDir->text())));
        FGeneralText = TrimmedText(FGeneralText);
        cbxDesc->setText(Q(FGeneralText));
        bool anyField = false;
        for (int row = 0; row < fields && row < Grid->rowCount(); ++row) {
            const std::string value = platform::FoldCase(TrimmedText(GridValue(row)));
            // The trimmed and folded value goes back into the grid because MatchDescription reads
            // its criteria from there for each file. The loop is bounded by the field count and by
            // the rows that really exist.
            Grid->setItem(row, 1, new QTableWidgetItem(Q(value)));
            anyField = anyField || !value.empty();
        }
        // Stays false when nothing was typed, and MatchDescription then refuses each file. A
        // folder criterion alone sets it too: files still do not match, but FolderEntered can add
        // folder rows.
        FDescriptionSearch = !FGeneralText.empty() || anyField || !FFolderCriterion.empty();
    }
    if (cbxDWGprop->isChecked()) {
        // Parsed once here, since the same groups are tested against each drawing. Row 3 is the
        // keywords row of the property grid.
        FKeywordGroups = ParseKeywordQuery(GridValue(3));
        FFinder.OnFindProp = [this](const std::string& path, bool& accept) {
            accept = MatchDwgProperties(path);
        };
    }
    // Undone by restoreOverrideCursor in FinishSearch. Each way out of the search must pass there
    // once, or the cursor stays busy.
    QApplication::setOverrideCursor(Qt::BusyCursor);

    FFinder.Attributes = 63;
    const std::string pattern = SearchPattern(S(hbxMask->currentText()));
    const std::string filter = cbxbfilter->isChecked() ? FWindow.FilterMaskText() : "";
    FFinder.UseSecondPattern = false;
    // The order of these tests is the precedence. A property search looks at drawings whatever
    // mask was typed, and a description search uses the browser filter or all names. In the third
    // case a file has the browser filter as its mask and the typed pattern as the second one.
    if (cbxDWGprop->isChecked()) {
        FFinder.SetFileMask("*.dwg");
    } else if (FDescriptionSearch) {
        FFinder.SetFileMask(cbxbfilter->isChecked() ? filter : "*.*");
    } else if (cbxbfilter->isChecked()) {
        FFinder.SetFileMask(filter);
        FFinder.UseSecondPattern = true;
        FFinder.SecondPattern = pattern;
    } else {
        FFinder.SetFileMask(pattern);
    }
    FFinder.RecurseDirs = CheckBox3->isChecked();
    // The limits are reset to the full range first, because the cases below may set just one of
    // them and the finder still holds those of the previous search.
    FFinder.MinSize = 0;
    FFinder.MaxSize = INT64_MAX;
    if (CheckBox2->isChecked()) {
        // The units are decimal: 5 kilobytes are 5000 bytes. The value is widened before
        // multiplying, as 3000 megabytes give 3000000000, more than 32 bits signed can hold. The
        // clamp covers an index of -1 when nothing is selected.
        static constexpr int64_t Units[] = {1, 1000, 1000000};
        const int64_t v =
            int64_t(SpinEdit1->value()) * Units[std::clamp(ComboBox2->currentIndex(), 0, 2)];
        switch (ComboBox1->currentIndex()) {
            case 0:
                FFinder.MinSize = FFinder.MaxSize = v;
                break;
            case 1:
                FFinder.MinSize = v;
                break;
            default:
                FFinder.MaxSize = v;
                break;
        }
    }
    FFinder.UseDates = CheckBox1->isChecked();
    if (FFinder.UseDates) {
        // The pickers choose days; the time of day is the dialog's creation time.
        FFinder.SetDateFrom(DateTimeValue(QDateTime(DateTimePicker1->date(), FCreated.time())));
        FFinder.SetDateTo(DateTimeValue(QDateTime(DateTimePicker2->date(), FCreated.time())));
    }
    // A walk that cannot start still goes through FinishSearch, so the title, the cursor and the
    // start button are restored.
    if (!FFinder.Start(S(hbxDir->currentText()))) return FinishSearch();
    // A zero timer returns to the event loop before each step, so the dialog is painted and Stop,
    // Esc and the close button are handled during a search.
    QTimer::singleShot(0, this, &TfFind::SearchStep);
}

void TfFind::SearchStep() {
    if (!FSearching) return;
    // The click handler sets a flag and leaves the finder alone; the request is passed on here,
    // between two steps, not in the middle of one.
    if (FStopRequested) FFinder.Stop();
    if (FFinder.Step())
        QTimer::singleShot(0, this, &TfFind::SearchStep);
    else
        FinishSearch();
}

void TfFind::FinishSearch() {
    // Reached after a complete walk, a stopped one and a failed start alike. The finder is stopped
    // before the keyword groups and the folder store used by its callbacks are released.
    FFinder.Stop();
    stb->showMessage(QString::number(ListView1->topLevelItemCount()) + " File(s) found");
    setWindowTitle(FCaption);
    FSearching = false;
    FStopRequested = false;
    FKeywordGroups.clear();
    FFolderStore.reset();
    btnStart->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (FCloseWhenDone) {
        // Cleared before closing so that the request is used once. By now FSearching is false and
        // the dialog may close.
        FCloseWhenDone = false;
        QDialog::reject();
    }
}

void TfFind::FolderEntered(const std::string& folder, bool& stop) {
    if (chSesc->isChecked()) {
        TDescriptionPort* port = FWindow.Descriptions();
        // Replaced on entering each folder, so names are looked up in the descriptions of the
        // folder they lie in. Without a port it is null, and MatchDescription and AddResult both
        // test for that.
        FFolderStore = port ? port->FolderDescriptions(folder) : nullptr;
        if (FFolderStore && !FFolderCriterion.empty()) {
            const std::string annotation = FFolderStore->FolderAnnotation();
            if (ContainsText(annotation, FFolderCriterion)) {
                // The folder itself becomes a result, marked by brackets that IsFolderRow
                // recognises, with its annotation in the description column.
                auto* row = new QTreeWidgetItem(ListView1, QStringList{Q("[" + folder + "]")});
                row->setText(3, Q(annotation));
            }
        }
    }
    stb->showMessage(Q("Scanning " + folder));
    // showMessage merely schedules painting, which would wait until the current step returns to
    // the event loop; repaint draws the folder name at once.
    stb->repaint();
    stop = FStopRequested;
}

bool TfFind::MatchDescription(const std::string& name) {
    // Cleared first so that each early return below leaves it false. AddResult reads it to decide
    // whether the row gets a description.
    FDescriptionMatched = false;
    if (!FDescriptionSearch || !FFolderStore) return false;
    const std::vector<std::string> lines = FFolderStore->DescriptionLines(name);
    if (lines.empty()) return false;
    TDescriptionPort* port = FWindow.Descriptions();
    const int32_t fields = port ? port->VisibleFieldCount() : 0;
    bool match = false;
    if (fields > 0) {
        bool anyField = false;
        for (int32_t r = 0; r < fields && r < Grid->rowCount(); ++r) {
            const std::string criterion = GridValue(r);
            if (criterion.empty()) continue;
            anyField = true;
            // Grid row r is compared with description line r, and each filled row must match. A
            // criterion for a line the description lacks counts as a failure.
            if (size_t(r) >= lines.size() || !ContainsText(lines[size_t(r)], criterion))
                return false;
        }
        // General text is a further condition and may occur in any of the lines. Without it at
        // least one field must have been filled: "pump" in row 0 accepts the lines "Pump room" and
        // "A3", while an empty grid accepts nothing.
        match = FGeneralText.empty() ? anyField : ContainsText(JoinedLines(lines), FGeneralText);
    } else {
        // With no visible fields the grid plays no part and the general text alone decides; if
        // that is empty, ContainsText returns false.
        match = ContainsText(JoinedLines(lines), FGeneralText);
    }
    FDescriptionMatched = match;
    return match;
}

// There are three independent ways to match, tried in turn: the general text in one of the five
// texts, the filled rows among title, subject and author all fitting, or one keyword group.
// Failing the first two does not rule out the third.
bool MatchesDrawingTexts(const TDrawingTexts& t, const std::string& general,
                         const std::vector<std::string>& rows,
                         const std::vector<std::vector<std::string>>& keywordGroups) {
    for (const std::string* value : {&t.Title, &t.Subject, &t.Author, &t.Comments, &t.Keywords})
        if (ContainsText(*value, general)) return true;
    auto row = [&](size_t i) { return i < rows.size() ? rows[i] : std::string(); };
    auto fits = [](const std::string& criterion, const std::string& value) {
        return criterion.empty() || ContainsText(value, criterion);
    };
    // At least one row must be filled, since three empty criteria would fit each drawing. With
    // "plan" for the title and the rest empty, "Floor plan" is accepted whatever its author.
    if (!row(0).empty() || !row(1).empty() || !row(2).empty())
        if (fits(row(0), t.Title) && fits(row(1), t.Subject) && fits(row(2), t.Author)) return true;
    if (row(3).empty() || t.Keywords.empty()) return false;
    // One group suffices, but all of its terms must occur. With {pump, valve} and {door}, the
    // keywords "valve, pump" match through the first group, while "pump" alone does not match.
    return std::any_of(keywordGroups.begin(), keywordGroups.end(), [&](const auto& group) {
        return std::all_of(group.begin(), group.end(),
                           [&](const std::string& term) { return ContainsText(t.Keywords, term); });
    });
}

bool TfFind::MatchDwgProperties(const std::string& path) {
    if (UpperExtension(path) != ".DWG") return false;
    TDrawingTexts texts;
    ravlin::TkwDWGSummaryInfo summary;
    // The version decides where the texts come from: for 18 they are in the summary just read, for
    // 15 a second call reads them from the file. Drawings of other versions are not matched.
    const int32_t version = ReadDwgSummary(path, summary);
    if (version == 18) {
        texts = {summary.Title, summary.Subject, summary.Author, summary.Comments,
                 summary.Keywords};
    } else if (version == 15) {
        tavrel::DwgAttrRecord record;
        if (tavrel::GetDwgAttributes(path.c_str(), &record) != 0) return false;
        // The values are copied into strings because record ends with this block, while texts is
        // used after it.
        texts = {std::string(tavrel::FieldText(record.Title)),
                 std::string(tavrel::FieldText(record.Subject)),
                 std::string(tavrel::FieldText(record.Author)),
                 std::string(tavrel::FieldText(record.Comments)),
                 std::string(tavrel::FieldText(record.Keywords))};
    } else {
        return false;
    }
    std::vector<std::string> rows;
    for (int r = 0; r < 5; ++r) rows.push_back(GridValue(r));
    // The grid and the general text are read again for each drawing, whereas the keyword groups
    // stay as parsed at the start of the search.
    return MatchesDrawingTexts(texts, S(cbxDesc->text()), rows, FKeywordGroups);
}

void TfFind::AddResult(const std::string& folder, const TFoundEntry& entry) {
    auto* row = new QTreeWidgetItem(ListView1,
                                    QStringList{Q(folder + entry.Name), Q(SizeCellText(entry.Size)),
                                                Q(DateCellText(entry.WriteTime))});
    row->setTextAlignment(1, Qt::AlignHCenter);
    row->setTextAlignment(2, Qt::AlignHCenter);
    if (FDescriptionMatched && FFolderStore) {
        std::string cell;
        for (const std::string& value : FFolderStore->VisibleFieldValues(entry.Name))
            cell += value + " , ";
        if (!cell.empty()) row->setText(3, Q(cell));
    }
    // The flag belongs to one file. Left set, it could give the next row a description when no
    // match had been tested for it.
    FDescriptionMatched = false;
}

void TfFind::chSescClick() {
    // The two modes share the grid and the text line, so checking one disables the other's box
    // until it is unchecked.
    cbxDWGprop->setEnabled(!chSesc->isChecked());
    cbxDesc->setEnabled(chSesc->isChecked() || cbxDWGprop->isChecked());
    TDescriptionPort* port = FWindow.Descriptions();
    const int32_t fields = port ? port->VisibleFieldCount() : 0;
    if (fields > 0) {
        Grid->setRowCount(fields);
        Grid->setHorizontalHeaderLabels({"Field name", "Field value"});
        Grid->horizontalHeader()->show();
        for (int32_t r = 0; r < fields; ++r) {
            QTreeWidgetItem* header = FWindow.ListView1->headerItem();
            // The labels come from the main window's list, whose description columns begin at
            // index 3: grid row 0 takes header 3. Labels are enabled but not editable; the values
            // in column 1 are left alone, so earlier input survives.
            auto* label = new QTableWidgetItem(header ? header->text(r + 3).trimmed() : QString());
            label->setFlags(Qt::ItemIsEnabled);
            Grid->setItem(r, 0, label);
        }
    }
    ShowGrid(chSesc->isChecked() && fields > 0);
    if (Grid->isVisible())
        Grid->setFocus();
    else
        cbxDesc->setFocus();
}

void TfFind::cbxDWGpropClick() {
    chSesc->setEnabled(!cbxDWGprop->isChecked());
    cbxDesc->setEnabled(chSesc->isChecked() || cbxDWGprop->isChecked());
    // The rows may come from the description mode and are labelled anew. The value of row 0 is
    // emptied below, while rows 1 to 4 keep what they held.
    Grid->setRowCount(5);
    Grid->horizontalHeader()->hide();
    for (int r = 0; r < 5; ++r) {
        auto* label = new QTableWidgetItem(DwgRows[r]);
        label->setFlags(Qt::ItemIsEnabled);
        Grid->setItem(r, 0, label);
    }
    Grid->setItem(0, 1, new QTableWidgetItem);
    ShowGrid(cbxDWGprop->isChecked());
    if (Grid->isVisible())
        Grid->setFocus();
    else
        cbxDWGprop->setFocus();
}

void TfFind::ShowGrid(bool show) {
    Grid->setVisible(show);
    // Column widths are fitted on showing because the labels differ between the two modes.
    if (show) AutoSizeGridColumns(Grid);
}

void TfFind::ListView1SelectItem() {
    // Both are switched off first, so the early return for an empty selection or a folder row
    // leaves nothing enabled.
    btnInsert->setEnabled(false);
    btnXref->setEnabled(false);
    const std::string caption = SelectedCaption();
    if (caption.empty() || IsFolderRow(caption)) {
        QPixmap grey(Image1->size());
        grey.fill(QColor(128, 128, 128));
        Image1->setPixmap(grey);
        return;
    }
    ShowPreview(Image1, caption);
    if (UpperExtension(caption) == ".DWG") {
        btnInsert->setEnabled(bool(FInsertAsBlock));
        btnXref->setEnabled(bool(FAttachXref));
    }
}

void TfFind::ShowPreview(QLabel* image, const std::string& path) const {
    const std::string ext = UpperExtension(path);
    TFileKind kind;
    if (ext == ".DWG")
        kind = fkDwg;
    else if (ext.size() == 4 && ExtensionInList(ext, RasterExtensions))
        kind = fkRaster;
    else
        return;
    const std::filesystem::path p(path);
    platform::Bitmap picture(FindPictureWidth, FindPictureHeight, platform::pf24bit);
    // Filled with grey beforehand, so whatever MakeThumbnail does not draw looks like the empty
    // preview.
    picture.Fill(platform::TColor(0x808080));
    // parent_path drops the final slash, so it is put back: "/a/b.dwg" is passed as "/a/" and
    // "b.dwg".
    FWindow.MakeThumbnail(p.parent_path().native() + "/", p.filename().native(), 0, &picture, kind,
                          0, -1);
    image->setPixmap(QPixmap::fromImage(platform::ToQImage(picture)));
}

std::string TfFind::SelectedCaption() const {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    return selected.isEmpty() ? std::string() : S(selected.front()->text(0));
}

void TfFind::btnGofileClick() {
    ResetResultView();
    // Read before clearSelection, after which there would be no path left to return.
    // ResetResultView does not disturb the selection of the list.
    const std::string caption = SelectedCaption();
    if (caption.empty()) return;
    FWindow.SetFocusTarget(caption);
    ListView1->clearSelection();
    accept();
}

void TfFind::SpeedButton1Click() {
    const std::string caption = SelectedCaption();
    if (!caption.empty() && !IsFolderRow(caption)) FWindow.ViewFile(caption);
}

void TfFind::OpenClick() {
    const std::string caption = SelectedCaption();
    if (!caption.empty() && !IsFolderRow(caption)) FWindow.ShellOpen(caption, "");
}

void TfFind::btnInsertClick() {
    const std::string caption = SelectedCaption();
    // The function is tested again because calling an empty std::function throws.
    if (FInsertAsBlock && UpperExtension(caption) == ".DWG") FInsertAsBlock(caption);
}

void TfFind::btnXrefClick() {
    const std::string caption = SelectedCaption();
    if (FAttachXref && UpperExtension(caption) == ".DWG") FAttachXref(caption);
}

void TfFind::SaveList(const std::string& fileName) {
    std::string text;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(i);
        text += S(row->text(0)) + "\t" + S(row->text(1)) + "\t" + S(row->text(2)) + "\r\n";
    }
    // Whatever extension was chosen is replaced: "list.csv" is written as "list.Txt". Each line
    // holds path, size and date separated by tabs; the description is left out.
    const std::string target = std::filesystem::path(fileName).replace_extension(".Txt").native();
    platform::WriteFileBytes(target, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void TfFind::SpeedButton2Click() {
    std::string fileName;
    if (!platform::SaveFileDialog(this, "Save List as Text File", "Text file (*.txt) |*.txt",
                                  fileName))
        return;
    // An exception of the platform library is shown to the user here and does not reach the Qt
    // event loop, which is not meant to have exceptions thrown through it.
    try {
        SaveList(fileName);
    } catch (const platform::Exception& e) {
        platform::ShowMessage(e.what(), this);
    }
}

void TfFind::btnViewClick(bool down) {
    if (!down) {
        Results->setCurrentWidget(ListView1);
        return;
    }
    // Thumbnails are built on the first switch and reused until ResetResultView clears them, so
    // going back and forth costs nothing more.
    if (Thumbnails->count() == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QPixmap grey(FindPictureWidth, FindPictureHeight);
        grey.fill(QColor(128, 128, 128));
        const int rows = ListView1->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            const QString caption = ListView1->topLevelItem(i)->text(0);
            QIcon icon(grey);
            // Rows 0 to 99 get their own picture, except folder rows; the others keep the grey
            // icon. An item is still added for each row, which keeps the indexes of both views
            // equal.
            if (i < MaxThumbnailRows && !IsFolderRow(S(caption))) {
                // A throwaway label lets ShowPreview be reused. If it sets no picture, the pixmap
                // stays null and the grey icon remains.
                QLabel scratch;
                scratch.setFixedSize(FindPictureWidth, FindPictureHeight);
                ShowPreview(&scratch, S(caption));
                if (!scratch.pixmap().isNull()) icon = QIcon(scratch.pixmap());
            }
            auto* item = new QListWidgetItem(
                icon, QString::fromStdString(std::filesystem::path(S(caption)).filename().native()),
                Thumbnails);
            item->setToolTip(caption);
        }
        QApplication::restoreOverrideCursor();
    }
    Results->setCurrentWidget(Thumbnails);
    // For newly built thumbnails this also selects the first result in ListView1, through the
    // connection made in CreateControls.
    if (Thumbnails->count() > 0) Thumbnails->setCurrentRow(0);
}

void TfFind::Button2Click() {
    std::string folder = S(hbxDir->currentText());
    if (!platform::SelectDirectory(this, " Select Directory", folder)) return;
    // The chosen folder is given a final slash if it lacks one: "/home" is entered as "/home/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    hbxDir->setEditText(Q(folder));
}

void TfFind::EditCopy1Execute() {
    const std::string caption = SelectedCaption();
    if (caption.empty() || IsFolderRow(caption)) return;
    auto* data = new QMimeData;
    // The file is offered as a URL, so a program that accepts files can paste the file itself. The
    // clipboard takes ownership of the data object.
    data->setUrls({FileUrl(caption)});
    QApplication::clipboard()->setMimeData(data);
}

void TfFind::Button1Click() {
    if (FSearching) FStopRequested = true;
}

void TfFind::BitBtn1Click() {
    reject();
}

// Esc arrives here as well as the Cancel button. While a search runs the dialog must stay open, so
// both flags are set and FinishSearch does the closing.
void TfFind::reject() {
    if (FSearching) {
        // The dialog closes once the walk has stopped at the next folder.
        FStopRequested = true;
        FCloseWhenDone = true;
        return;
    }
    QDialog::reject();
}

void TfFind::showEvent(QShowEvent* event) {
    // Runs on each showing, so position and the stored check boxes come back from the ini file.
    // The grid is then shown or hidden to suit the mode that is checked.
    ReadPlacement();
    TDescriptionPort* port = FWindow.Descriptions();
    ShowGrid(cbxDWGprop->isChecked() ||
             (chSesc->isChecked() && port && port->VisibleFieldCount() > 0));
    QDialog::showEvent(event);
}

void TfFind::closeEvent(QCloseEvent* event) {
    if (FSearching) {
        FStopRequested = true;
        FCloseWhenDone = true;
        // Ignoring the event keeps the window open; it closes through FinishSearch once the walk
        // has ended.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfFind::done(int result) {
    // The placement is saved while the dialog still has its shown geometry, before the base class
    // hides it. The thumbnails are dropped here, and the list rows stay.
    WritePlacement();
    ResetResultView();
    QDialog::done(result);
}

bool TfFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ListView1->viewport()) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Remembered for each button as the point from which the drag distance is measured.
        FMouseDown = mouse->position().toPoint();
        if (mouse->button() == Qt::MiddleButton) {
            if (QTreeWidgetItem* item = ListView1->itemAt(FMouseDown))
                item->setSelected(!item->isSelected());
            // The press counts as handled, so the list does not apply its own selection rule on
            // top of the toggle.
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint d = mouse->position().toPoint() - FMouseDown;
        // buttons holds all buttons that are down, so the comparison is true for exactly one of
        // them and not for two together.
        const bool oneButton =
            mouse->buttons() == Qt::LeftButton || mouse->buttons() == Qt::RightButton;
        const std::string caption = SelectedCaption();
        // Ten pixels along either axis start a drag, so a shaky click does not: a move of (3, 12)
        // is enough, (9, 9) is not. A selected file is needed, not a folder row.
        if (oneButton && (std::abs(d.x()) >= 10 || std::abs(d.y()) >= 10) && !caption.empty() &&
            !IsFolderRow(caption)) {
            // Qt deletes the drag object itself after exec, and the drag owns its data. A move is
            // not among the offered actions.
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            data->setUrls({FileUrl(caption)});
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction | Qt::LinkAction);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfFind::ReadPlacement() {
    OpenMainIni();
    if (MainIni) {
        // Where the file has no entry the current geometry serves as the default, so a first
        // showing stays where it is.
        const QRect r(MainIni->ReadInteger(PlacementSection, "Left", x()),
                      MainIni->ReadInteger(PlacementSection, "Top", y()),
                      MainIni->ReadInteger(PlacementSection, "Width", width()),
                      MainIni->ReadInteger(PlacementSection, "Height", height()));
        setGeometry(r);
        CheckBox1->setChecked(MainIni->ReadBool(PlacementSection, "CheckBox1", false));
        CheckBox2->setChecked(MainIni->ReadBool(PlacementSection, "CheckBox2", false));
        cbxbfilter->setChecked(MainIni->ReadBool(PlacementSection, "cbxbfilter", false));
    }
    FreeMainIni();
}

void TfFind::WritePlacement() {
    OpenMainIni();
    if (MainIni) {
        try {
            MainIni->WriteInteger(PlacementSection, "Left", x());
            MainIni->WriteInteger(PlacementSection, "Top", y());
            MainIni->WriteInteger(PlacementSection, "Width", width());
            MainIni->WriteInteger(PlacementSection, "Height", height());
            MainIni->WriteBool(PlacementSection, "CheckBox1", CheckBox1->isChecked());
            MainIni->WriteBool(PlacementSection, "CheckBox2", CheckBox2->isChecked());
            MainIni->WriteBool(PlacementSection, "cbxbfilter", cbxbfilter->isChecked());
        } catch (const platform::Exception&) {
        }
    }
    FreeMainIni();
}

}  // namespace qeldesk

#include "moc_FindDialog.cpp"
