// The preview panel under the folder tree and the quick view: each newly focused file closes
// the drawing shown, puts its own picture into the panel and, for a drawing while "DWG/PLT Fast
// View" is on, arms a 500 ms timer that opens it through the engine, so moving through a
// folder with the cursor keys loads no drawing.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "filemanager/common/CadClient.h"
#include "filemanager/window/ClockTimer.h"
#include "filemanager/window/FileIcons.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/PropertyTabs.h"
#include "filemanager/window/ThumbStore.h"
#include "platform/graphics/QtImages.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace {

constexpr int32_t QuickViewDelayMs = 500;
constexpr int PreviewHeight = 160;

// Sets the first pane and gives the rest to the second, keeping the total: sizes 300 and 700 with
// first 250 become 250 and 750. A request larger than the total leaves the second pane 0 rather
// than a negative size. Meant for splitters with two panes.
void SetSplitterFirst(QSplitter* splitter, int first) {
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    splitter->setSizes({first, std::max(0, total - first)});
}

// The counterpart for the second pane: sizes 400 and 160 with last 200 become 360 and 200.
void SetSplitterLast(QSplitter* splitter, int last) {
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    splitter->setSizes({std::max(0, total - last), last});
}

}  // namespace

// Builds the tree above the preview panel and returns the splitter holding both. FTreeModel has to
// exist by now, and InitOnFirstIdle later relies on the selection model that setModel creates.
QWidget* Tfrv::CreateFolderPage() {
    PreviewSplitter = new QSplitter(Qt::Vertical, PageControl1);
    PreviewSplitter->setObjectName("PreviewSplitter");
    PTTree = new QTreeView(PreviewSplitter);
    PTTree->setObjectName("PTTree");
    PTTree->setModel(FTreeModel);
    PTTree->setHeaderHidden(true);
    // Folder names are shown whole; a deep or long one makes the tree scroll sideways rather
    // than cut to a letter.
    PTTree->header()->setStretchLastSection(false);
    PTTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Panel2 = new QWidget(PreviewSplitter);
    Panel2->setObjectName("Panel2");
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    // A label otherwise asks for at least the size of its pixmap, which would stop the user from
    // making the panel smaller than the picture in it.
    Image1->setMinimumSize(1, 1);
    Image1->installEventFilter(this);
    layout->addWidget(Image1);
    PreviewSplitter->addWidget(PTTree);
    PreviewSplitter->addWidget(Panel2);
    // Extra height goes to the tree, so the preview keeps its height when the window grows.
    PreviewSplitter->setStretchFactor(0, 1);
    PreviewSplitter->setStretchFactor(1, 0);
    PreviewSplitter->setSizes({400, PreviewHeight});
    Panel2->installEventFilter(this);

    seltimer = new TClockTimer(QuickViewDelayMs, this);
    seltimer->setObjectName("seltimer");
    seltimer->OnTimer = [this] { seltimerTimer(); };
    return PreviewSplitter;
}

bool Tfrv::QuickViewOn() const {
    return Action(MainAction::btnFastview)->isChecked();
}

// Refreshes everything that depends on the focused file. With no focused record, the description
// and property tabs are still called, to empty them, but the preview and the timer are left alone.
void Tfrv::ShowFileProperties() {
    TFileObject* record = FFolderPanel->Focused();
    if (record) {
        // Set before the rest because ReadDwgVersion, the property tabs and the timer all work
        // from this path.
        FCurrentFile = CurrentFolder() + record->Name;
        // Stopped before the drawing is closed, so a wait begun for the previous file can't run
        // out and open a drawing now. Starting it again below gives the new file its full delay.
        seltimer->Stop();
        QPixmap grey(Image1->size());
        grey.fill(QColor(128, 128, 128));
        Image1->setPixmap(grey);
        CadCloseDrawing();
        Image1->show();
        ShowPreviewPicture(*record);
    }
    if (FDescriptions) FDescriptions->ShowFileDescription(record);
    // A failure while reading a file's properties shows none.
    FPropertyTabs->Show(record ? FilePropertyView(FCurrentFile) : std::nullopt);
    if (!record) return;
    const std::string ext = UpperExtension(record->Name);
    // Kind and extension are both consulted: DXF is recognised by extension, and a plot file also
    // by an extension that merely begins with .PLT.
    const bool drawing =
        record->Kind == fkDwg || ext == ".DXF" || record->Kind == fkPlot || ext.starts_with(".PLT");
    if (drawing && QuickViewOn()) seltimer->Start();
}

// The namespace qualifier selects the free function; without it the name would resolve to this
// member, which would call itself endlessly. The same holds for DwgAttributesToText.
std::string Tfrv::ReadDwgSummaryText(const std::string& path) {
    return qeldesk::ReadDwgSummaryText(path);
}

bool Tfrv::DwgAttributesToText(const std::string& path, std::string& text) {
    return qeldesk::DwgAttributesToText(path, text);
}

void Tfrv::ForgetShownFile() {
    if (FCurrentFile.empty()) return;
    // The file shown belongs to a folder left behind, or is gone: neither the quick view nor
    // the preview picture may go on showing it.
    seltimer->Stop();
    CadCloseDrawing();
    QPixmap grey(Image1->size());
    grey.fill(QColor(128, 128, 128));
    Image1->setPixmap(grey);
    Image1->show();
    // An empty path marks that no file is shown, so a repeated call returns at once.
    FCurrentFile.clear();
}

// Tries the cheapest source first: the file's icon, then a stored picture, then a newly made
// thumbnail. If none applies, the grey fill from ShowFileProperties stays.
void Tfrv::ShowPreviewPicture(TFileObject& record) {
    auto icon = [this, &record] {
        if (record.IconIndex >= 0 && record.IconIndex < int32_t(FIcons.size()))
            DrawIconPicture(FIcons[size_t(record.IconIndex)], Image1);
    };
    const TFileKind kind = record.Kind;
    if (kind == fkFolder || kind == fkOther || kind == fkDwf) return icon();
    // With the quick view on, the timer will open this drawing itself, so no thumbnail is made for
    // it.
    if ((kind == fkDwg || UpperExtension(record.Name) == ".DXF") && QuickViewOn()) return icon();
    // Zero means the version isn't known yet; once a code is stored in the record, it isn't read
    // from the file again.
    if (kind == fkDwg && record.DwgVersion == 0) ReadDwgVersion(FCurrentFile, record);
    if (QImage stored = FThumbStore->StoredPicture(record, true); !stored.isNull())
        return Image1->setPixmap(QPixmap::fromImage(stored));
    if (record.IconOnly && (kind == fkPlot || kind == fkDxf)) return icon();
    // At least 1 by 1, since the label may have no size yet.
    platform::Bitmap picture(std::max(1, Image1->width()), std::max(1, Image1->height()),
                             platform::pf24bit);
    if (MakeThumbnail(CurrentFolder(), record.Name, 0, &picture, kind, record.WriteTime,
                      record.CellIndex) &&
        FFolderPanel->Focused() == &record)
        Image1->setPixmap(QPixmap::fromImage(platform::ToQImage(picture)));
}

void Tfrv::ReadDwgVersion(const std::string& path, TFileObject& record) {
    const auto& read = PictureMakers().ReadDwgVersionCode;
    if (!read) return;
    uint8_t code = 0;
    if (read(path, code))
        record.DwgVersion = code;
    else
        platform::ShowMessage("Can't open file " + path, this);
}

void Tfrv::seltimerTimer() {
    // Makes the timer fire once per focused file; ShowFileProperties starts it again for the next
    // one.
    seltimer->Stop();
    const QPoint at = Panel2->mapToGlobal(QPoint(0, 0));
    Panel2->setCursor(Qt::WaitCursor);
    // The destructor puts the cursor back however the function is left, an exception included.
    struct TRestoreCursor {
        QWidget* Panel;
        ~TRestoreCursor() { Panel->unsetCursor(); }
    } restore{Panel2};
    CadShowDrawing(Panel2, FCurrentFile, ViewerFontPaths, at.x(), at.y(), Panel2->width(),
                   Panel2->height());
}

// Keeps two sets of panel sizes, one for each mode, and swaps them. Say the panel is 300 wide:
// switching on stores 300, the user widens it to 500, switching off stores 500 and returns to 300,
// and switching on again restores 500. A stored size of 0 means none yet, and the splitter stays
// as it is.
void Tfrv::btnFastviewClick() {
    if (QuickViewOn()) {
        Image1->hide();
        FNormalPanelWidth = Panel1->width();
        FNormalPanelHeight = Panel2->height();
        if (FImageW > 0) SetSplitterFirst(Splitter1, FImageW);
        if (FImageH > 0) SetSplitterLast(PreviewSplitter, FImageH);
        if (FFolderPanel->Focused()) ShowFileProperties();
        return;
    }
    // Stopped first, so a pending wait can't open a drawing after the quick view has been switched
    // off.
    seltimer->Stop();
    FImageW = Panel1->width();
    FImageH = Panel2->height();
    if (FNormalPanelWidth > 0) SetSplitterFirst(Splitter1, FNormalPanelWidth);
    if (FNormalPanelHeight > 0) SetSplitterLast(PreviewSplitter, FNormalPanelHeight);
    CadCloseDrawing();
    Image1->show();
}

void Tfrv::QuickViewStatus(const QString& text) {
    // An empty text is ignored, which leaves the previous status in place.
    if (!StatusBar1.empty() && !text.isEmpty()) StatusBar1[0]->setText(text);
}

void Tfrv::Panel2Resize() {
    CadResizeView(Panel2->width(), Panel2->height());
}

}  // namespace qeldesk
