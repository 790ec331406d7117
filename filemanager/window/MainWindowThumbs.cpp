// The thumbnail views: the grid's cells drawn from the swap file, and the thumbnail pass that
// makes a small and a large picture per cell, from the folder's cache when it holds the file's
// pair, else by the file's kind, and stores new pairs in the cache.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "filemanager/common/CadClient.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ThumbCache.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"
#include "filemanager/window/WindowSettings.h"
#include "platform/core/Streams.h"
#include "platform/graphics/DibBitmap.h"

namespace qeldesk {

// What a cell's making needs, copied off the window so that a worker can run it.
struct TPictureOrder {
    std::string Folder;
    std::string Name;
    TFileKind Kind = fkOther;
    bool IconOnly = false;
    bool DwgHighRes = false;
    bool ShellThumbs = false;
    bool MakeLarge = false;
    QSize Large;
    QSize Small;
    bool BlackBackground = false;
    bool DrawMissingPreview = false;
    bool OnWorker = false;
    std::string FontPaths;
    TPictureMaker Maker;
    std::string MakerName;          // the file the maker reads, when not the cell's own
    bool AlwaysMade = false;        // the picture stands whatever the maker answers
    bool FailureShowsIcon = false;  // without a picture the cell shows the file's icon
};

struct TMadePictures {
    bool Made = false;
    bool NoThumbnail = false;
    TThumbPair Pair;               // a cell's two pictures as bitmap files
    platform::Bitmap SmallBitmap;  // a single picture: the bitmap itself
};

// Told by the window to give up; the time the worker began, 0 before.
struct Tfrv::TThumbWork {
    std::atomic<bool> Stop{false};
    std::atomic<int64_t> Started{0};
    // Running, done, or given up by the window while still running.
    enum TState : int { Running, Done, GivenUp };
    std::atomic<int> State{Running};
};

// A cell in a worker's hands, as the window keeps it.
struct Tfrv::TThumbJob {
    std::string Folder;
    std::string Name;
    TFileKind Kind = fkOther;
    int64_t FileTime = 0;
    bool UseCache = false;
    bool Found = false;  // the cache holds an entry of the file, current or not
    std::shared_ptr<TThumbWork> Work;
};

struct Tfrv::TThumbJobs {
    QThreadPool Pool;
    // Looks for cells over their time while workers hold any.
    QTimer Clock;
    std::map<int32_t, TThumbJob> Running;
    int32_t Workers = 1;
    // Workers still busy with a cell given up: each has a thread beside the pool's own, so
    // that files that never return cannot hold up the pass.
    std::shared_ptr<std::atomic<int32_t>> BusyGivenUp = std::make_shared<std::atomic<int32_t>>(0);
    int32_t Next = 0;       // the next cell to hand out
    uint64_t Stepping = 0;  // the pass whose step is under way
    std::string Folder;
};

namespace {

const QColor NoPictureGround(128, 128, 128);
constexpr int LargeIconSize = 32;

std::vector<uint8_t> BitmapFileBytes(platform::Bitmap& bitmap) {
    bitmap.SetPixelFormat(platform::pf24bit);
    platform::TkwBitmap file;
    file.Assign(bitmap);
    platform::TMemoryStream out;
    file.SaveToStream(out);
    return {out.Memory(), out.Memory() + out.Size()};
}

// The kinds whose cells the pass visits; folders, DataCAD previews and DWF files never get a
// picture.
bool PassMakesKind(TFileKind kind) {
    switch (kind) {
        case fkDwg:
        case fkDxf:
        case fkRaster:
        case fkOther:
        case fkDataCad:
        case fkPlot:
        case fkEcw:
        case fkShortcut:
        case fkPdf:
            return true;
        default:
            return false;
    }
}

// The DataCAD preview bitmap beside a drawing: the name with ".BMP" or ".bmp".
std::string DataCadPreviewName(const std::string& folder, const std::string& name) {
    std::string base = name.substr(0, name.rfind('.'));
    for (const char* ext : {".BMP", ".bmp"})
        if (PathExists(folder + base + ext)) return base + ext;
    return base + ".BMP";
}

// The kinds a worker makes: pictures, stored previews and the desktop's thumbnails, and the
// drawings the engine draws when it draws on any thread; else those stay on the window's thread
// with the engine.
bool WorkerMakesKind(TFileKind kind, bool dwgEngineDraws, bool engineOnAnyThread) {
    switch (kind) {
        case fkRaster:
        case fkDataCad:
        case fkPdf:
        case fkOther:
            return true;
        case fkDwg:
            return engineOnAnyThread || !dwgEngineDraws;
        case fkDxf:
        case fkPlot:
            return engineOnAnyThread;
        default:
            return false;
    }
}

// Picks the maker of the order's kind; an order without one makes nothing.
void ChooseMaker(TPictureOrder& order) {
    const TPictureMakers& makers = PictureMakers();
    switch (order.Kind) {
        case fkDwg:
            order.Maker = order.DwgHighRes ? makers.RenderDwgThumbnail : makers.LoadDwgThumbnail;
            return;
        case fkDxf:
        case fkPlot:
            if (!order.IconOnly) order.Maker = makers.RenderCadThumbnail;
            return;
        case fkDataCad:
            order.Maker = makers.LoadPreviewBitmap;
            order.MakerName = DataCadPreviewName(order.Folder, order.Name);
            return;
        case fkPdf:
        case fkOther:
            if (order.Kind == fkPdf || order.ShellThumbs) {
                order.Maker = makers.LoadShellThumbnail;
                order.FailureShowsIcon = true;
                return;
            }
            [[fallthrough]];
        default:
            // Whatever a loader leaves in the bitmaps is the picture, as for a damaged image.
            order.Maker = makers.LoadPreviewBitmap;
            order.AlwaysMade = true;
            return;
    }
}

// Runs the order's maker into bitmaps of its own. Reads nothing of the window, so that a
// worker may run it.
TMadePictures MakeOrderedPictures(const TPictureOrder& order, std::function<bool()> stop) {
    TMadePictures made;
    platform::Bitmap small(order.Small.width(), order.Small.height(), platform::pf24bit);
    platform::Bitmap large;
    if (order.MakeLarge)
        large = platform::Bitmap(order.Large.width(), order.Large.height(), platform::pf24bit);
    TPictureRequest request{order.Folder, order.MakerName.empty() ? order.Name : order.MakerName,
                            order.MakeLarge, small, large};
    request.BlackBackground = order.BlackBackground;
    request.DrawMissingPreview = order.DrawMissingPreview;
    request.StopRequested = std::move(stop);
    request.OnWorker = order.OnWorker;
    request.FontPaths = order.FontPaths;
    const bool given = order.Maker && order.Maker(request);
    made.Made = order.AlwaysMade ? bool(order.Maker) : given;
    made.NoThumbnail = order.FailureShowsIcon && !given;
    if (!made.Made) return made;
    if (order.MakeLarge) {
        made.Pair.Small = BitmapFileBytes(small);
        made.Pair.Large = BitmapFileBytes(large);
    } else {
        small.SetPixelFormat(platform::pf24bit);
        made.SmallBitmap = std::move(small);
    }
    return made;
}

}  // namespace

bool Tfrv::ThumbViewShown() const {
    return FThumbPanel->Grid()->isVisibleTo(this) && !ListView1->isVisibleTo(this);
}

void Tfrv::FitThumbGrid() {
    FThumbPanel->Fit(Action(MainAction::tbLarge)->isChecked());
}

void Tfrv::ConnectThumbGrid() {
    TDrawThumb* dgn = FThumbPanel->Grid();
    dgn->OnDrawCell = [this](int32_t column, int32_t row, QPainter& painter, const QRect& rect) {
        dgnDrawCell(column, row, painter, rect);
    };
    dgn->OnSelectCell = [this](int32_t column, int32_t row) {
        dgnSelectCell(column, row);
        ShowSelectionCount();
    };
    dgn->OnDblClick = [this] { ListView1DblClick(false); };
    dgn->OnMouseMove = [this](QMouseEvent* event) { dgnMouseMove(event); };
    dgn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dgn, &QWidget::customContextMenuRequested, this,
            [this, dgn](const QPoint& at) { pupView->popup(dgn->viewport()->mapToGlobal(at)); });
    Thumbcancel = new QToolButton(stpanel);
    Thumbcancel->setObjectName("Thumbcancel");
    Thumbcancel->setText("Stop Tumbnailing");
    stpanel->layout()->addWidget(Thumbcancel);
    connect(Thumbcancel, &QToolButton::clicked, this, &Tfrv::ThumbcancelClick);
}

void Tfrv::dgnDrawCell(int32_t column, int32_t row, QPainter& painter, const QRect& rect) {
    const TDrawThumb& dgn = *FThumbPanel->Grid();
    const int32_t index = dgn.CellIndex(row, column);
    const TViewLook& look = FSettings->Look();
    if (!FListingComplete || index >= FThumbPanel->Count()) {
        painter.fillRect(rect, ColorOf(look.IMBackGround));
        return;
    }
    const bool selected = dgn.IsSelected(index);
    painter.fillRect(rect, ColorOf(selected ? look.IMHighLight : look.IMBackGround));
    TFileObject* record = FThumbPanel->Record(index);
    if (!record) return;
    QString name = QFile::decodeName(record->Name.c_str());
    QRect text = rect.adjusted(2, 0, -2, -2);
    painter.setPen(ColorOf(selected ? look.IMTextHighLight : look.ImgFontColor));
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
    if (record->NoThumbnail) {
        painter.fillRect(rect.adjusted(10, 10, -10, -20), NoPictureGround);
        if (record->IconIndex >= 0 && record->IconIndex < int32_t(FIcons.size())) {
            QRect icon(0, 0, LargeIconSize, LargeIconSize);
            icon.moveCenter(rect.center());
            FIcons[size_t(record->IconIndex)].paint(&painter, icon);
        }
        return;
    }
    QImage picture = FThumbStore->StoredPicture(*record, Action(MainAction::tbLarge)->isChecked());
    if (!picture.isNull())
        painter.drawImage(rect.left() + (rect.width() - picture.width()) / 2, rect.top() + 5,
                          picture);
}

void Tfrv::dgnSelectCell(int32_t column, int32_t row) {
    if (FApplyingSelection || FClosing || FileList().Count() == 0 || FThumbPanel->Cells().empty())
        return;
    if (FThumbPanel->WheelScroll()) {
        FThumbPanel->SetWheelScroll(false);
        return;
    }
    const int32_t index = FThumbPanel->Grid()->CellIndex(row, column);
    if (index < 0 || index >= FThumbPanel->Count()) return;
    FFolderPanel->SetFocused(FThumbPanel->Record(index));
    if (!FFolderPanel->Focused()) return;
    FCurrentFile = CurrentFolder() + FFolderPanel->Focused()->Name;
    ShowFileProperties();
}

void Tfrv::dgnMouseMove(QMouseEvent*) {
    if (FDragStarted) {
        SelectFocusedOnly();
        return;
    }
    if (!HasSelection()) return;
    std::vector<std::string> files = PrepareDragFiles();
    if (files.empty()) return;
    FDragStarted = true;
    StartFileDrag(files);
    FDragStarted = false;
}

QImage Tfrv::ShowStoredPreview(int32_t cellIndex) {
    const TFileObject* record = FThumbPanel->Record(cellIndex);
    if (!record) return {};
    return FThumbStore->StoredPicture(*record, true);
}

void Tfrv::StartThumbnailProgress() {
    FProgress->setMaximum(FThumbPanel->Count());
    FProgress->setValue(0);
    FThumbPanel->SetThumbnailing(true);
    stpanel->show();
}

void Tfrv::StopThumbnailing() {
    FThumbPanel->SetThumbnailing(false);
    if (FThumbJobs)
        for (auto& [cell, job] : FThumbJobs->Running) job.Work->Stop = true;
    CadCancelDraw();
    stpanel->hide();
}

void Tfrv::ThumbcancelClick() {
    StopThumbnailing();
}

void Tfrv::BuildThumbnails() {
    FThumbPanel->SetStopAsked(false);
    FListingComplete = true;
    AbandonThumbnailJobs();
    const uint64_t pass = ++FThumbPass;
    FThumbPassListing = FListingSerial;
    if (FThumbPanel->Count() == 0) {
        FinishThumbnails();
        return;
    }
    StartThumbnailProgress();
    TThumbJobs& jobs = ThumbJobs();
    const int32_t workers = FThumbPanel->Workers();
    jobs.Workers = std::max(1, workers > 0 ? workers : QThread::idealThreadCount());
    jobs.Folder = CurrentFolder();
    jobs.Next = 0;
    QueueThumbnailStep(pass);
}

Tfrv::TThumbJobs& Tfrv::ThumbJobs() {
    if (!FThumbJobs) {
        FThumbJobs = std::make_shared<TThumbJobs>();
        FThumbJobs->Clock.setInterval(50);
        connect(&FThumbJobs->Clock, &QTimer::timeout, this, &Tfrv::CheckThumbnailTimes);
    }
    return *FThumbJobs;
}

void Tfrv::QueueThumbnailStep(uint64_t pass) {
    QMetaObject::invokeMethod(
        this, [this, pass] { ThumbnailStep(pass); }, Qt::QueuedConnection);
}

void Tfrv::ThumbnailStep(uint64_t pass) {
    // A new listing or pass took over: this one leaves the records alone.
    if (pass != FThumbPass || FThumbPassListing != FListingSerial || FClosing) return;
    TThumbJobs& jobs = ThumbJobs();
    // Entered again from the events a drawing's load lets run: the step under way queues the
    // next one when the drawing is done.
    if (jobs.Stepping == pass) return;
    jobs.Stepping = pass;
    struct Done {
        uint64_t& Pass;
        ~Done() { Pass = 0; }
    } done{jobs.Stepping};
    if (FThumbPanel->StopAsked()) {
        AbandonThumbnailJobs();
        StopThumbnailing();
        FThumbsDone = FThumbPassListing;
        return;
    }
    // Cells go to the workers while one is free; a cell made here (from the cache, or drawn by
    // the engine, which keeps to this thread) lets events run before the next.
    jobs.Pool.setMaxThreadCount(jobs.Workers + std::max(0, jobs.BusyGivenUp->load()));
    const int32_t count = FThumbPanel->Count();
    while (jobs.Next < count && int32_t(jobs.Running.size()) < jobs.Workers) {
        const int32_t cell = jobs.Next++;
        if (TFileObject* record = FThumbPanel->Record(cell); record && record->WantsThumbnail) {
            QApplication::setApplicationDisplayName(QString("QEL:%1(%2)").arg(cell + 1).arg(count));
            char status[64];
            std::snprintf(status, sizeof status, "Loaded %5d Files from %d", cell + 1, count);
            if (StatusBar1.size() > 1) StatusBar1[1]->setText(status);
            FProgress->setValue(cell + 1);
        }
        if (!FThumbPanel->Thumbnailing()) continue;
        if (StartCellThumbnail(jobs.Folder, cell) == TCellStart::MadeHere) {
            QueueThumbnailStep(pass);
            return;
        }
        // The made cell may have ended this pass: a drawing's load lets events run.
        if (pass != FThumbPass || FThumbPassListing != FListingSerial || FClosing) return;
    }
    if (jobs.Next >= FThumbPanel->Count() && jobs.Running.empty()) FinishThumbnails();
}

Tfrv::TCellStart Tfrv::StartCellThumbnail(const std::string& listed, int32_t cell) {
    TFileObject* record = FThumbPanel->Record(cell);
    if (!record || !PassMakesKind(record->Kind)) return TCellStart::Skipped;
    // A shortcut's cell shows the file it points to.
    std::string folder = listed, name = record->Name;
    TFileKind kind = record->Kind;
    const bool shortcut = kind == fkShortcut;
    if (shortcut && !FollowShortcut(folder, name, kind)) {
        record->CellIndex = cell;
        return TCellStart::Skipped;
    }
    if (!WorkerMakesKind(kind, FFilters->DwgHighRes() || FFilters->DwgDrawMissing(),
                         CadDrawsOnAnyThread())) {
        MakeCellThumbnail(listed, cell);
        return TCellStart::MadeHere;
    }
    record->CellIndex = cell;
    if (!shortcut &&
        (record->IsFolder || record->IconOnly || (!FFilters->ShellThumbs() && kind == fkOther)))
        return TCellStart::Skipped;
    TThumbJob job;
    job.Folder = folder;
    job.Name = name;
    job.Kind = kind;
    job.FileTime = record->WriteTime;
    record->NoThumbnail = false;
    if (TakeCachedPictures(job, *record, cell)) return TCellStart::Skipped;
    if (kind == fkDwg && record->DwgVersion == 0) ReadDwgVersion(folder + name, *record);
    job.Work = std::make_shared<TThumbWork>();
    TPictureOrder order = PictureOrder(folder, name, kind, record, true);
    order.OnWorker = true;
    TThumbJobs& jobs = ThumbJobs();
    const uint64_t pass = FThumbPass;
    jobs.Pool.start(
        [this, pass, cell, order = std::move(order), work = job.Work, givenUp = jobs.BusyGivenUp] {
            work->Started = std::chrono::steady_clock::now().time_since_epoch().count();
            auto made = std::make_shared<TMadePictures>(
                MakeOrderedPictures(order, [work] { return work->Stop.load(); }));
            int running = TThumbWork::Running;
            if (!work->State.compare_exchange_strong(running, TThumbWork::Done)) --*givenUp;
            QMetaObject::invokeMethod(
                this, [this, pass, cell, made] { CellPicturesMade(pass, cell, *made); },
                Qt::QueuedConnection);
        });
    jobs.Running.emplace(cell, std::move(job));
    if (!jobs.Clock.isActive()) jobs.Clock.start();
    return TCellStart::Worker;
}

void Tfrv::CellPicturesMade(uint64_t pass, int32_t cell, TMadePictures& made) {
    if (!FThumbJobs || pass != FThumbPass) return;
    auto found = FThumbJobs->Running.find(cell);
    // A cell given up for its time shows its icon whatever comes late.
    if (found == FThumbJobs->Running.end()) return;
    TThumbJob job = std::move(found->second);
    FThumbJobs->Running.erase(found);
    if (FThumbPassListing != FListingSerial || FClosing) return;
    if (TFileObject* record = FThumbPanel->Record(cell)) KeepMadePictures(job, *record, cell, made);
    ThumbnailStep(pass);
}

void Tfrv::CheckThumbnailTimes() {
    if (!FThumbJobs) return;
    TThumbJobs& jobs = *FThumbJobs;
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    const int64_t limit =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(FThumbPanel->TimeLimit())
            .count();
    bool late = false;
    for (auto it = jobs.Running.begin(); it != jobs.Running.end();) {
        const TThumbWork& work = *it->second.Work;
        const int64_t started = work.Started;
        // A worker that finished in time has its pictures on the way to this thread: a busy
        // window that takes them late does not make the file late.
        if (started == 0 || now - started <= limit || work.State == TThumbWork::Done) {
            ++it;
            continue;
        }
        // The file could not be made in its time: its cell shows the file's icon, and the
        // worker is told to give up.
        GiveUp(*it->second.Work);
        const int32_t cell = it->first;
        if (TFileObject* record = FThumbPanel->Record(cell)) {
            record->NoThumbnail = true;
            if (ThumbViewShown()) FThumbPanel->RedrawCell(cell);
        }
        it = jobs.Running.erase(it);
        late = true;
    }
    if (jobs.Running.empty()) jobs.Clock.stop();
    if (late) ThumbnailStep(FThumbPass);
}

void Tfrv::GiveUp(TThumbWork& work) {
    work.Stop = true;
    int running = TThumbWork::Running;
    if (work.State.compare_exchange_strong(running, TThumbWork::GivenUp))
        ++*ThumbJobs().BusyGivenUp;
}

void Tfrv::AbandonThumbnailJobs() {
    if (!FThumbJobs) return;
    for (auto& [cell, job] : FThumbJobs->Running) GiveUp(*job.Work);
    FThumbJobs->Running.clear();
    FThumbJobs->Clock.stop();
    FThumbStore->WriteKept();
}

void Tfrv::StopThumbnailWorkers() {
    if (!FThumbJobs) return;
    AbandonThumbnailJobs();
    FThumbJobs->Pool.clear();
    // Results still on their way are dropped with the window.
    FThumbJobs->Pool.waitForDone();
}

void Tfrv::FinishThumbnails() {
    StopThumbnailing();
    FThumbsDone = FThumbPassListing;
    FThumbStore->SetRebuilding(false);
    FThumbStore->WriteKept();
    FThumbStore->Save();
    if (StatusBar1.size() > 1) StatusBar1[1]->clear();
    setWindowTitle(
        QString::fromStdString("QEL - " + CurrentFolder() + " (" + FFilters->Mask() + ")"));
    QApplication::setApplicationDisplayName("QEL");
}

void Tfrv::MakeNewThumbnails(const std::vector<TFileObject*>& records) {
    for (TFileObject* record : records) {
        const int32_t cell = record->CellIndex;
        if (cell < 0 || FThumbPanel->Record(cell) != record) continue;
        if (record->Kind == fkDwg && record->DwgVersion == 0)
            ReadDwgVersion(CurrentFolder() + record->Name, *record);
        MakeCellThumbnail(CurrentFolder(), cell);
    }
    FThumbStore->WriteKept();
}

void Tfrv::MakeCellThumbnail(const std::string& folder, int32_t cell) {
    TFileObject* record = FThumbPanel->Record(cell);
    if (!record || !PassMakesKind(record->Kind)) return;
    const uint64_t listing = FListingSerial;
    try {
        if (record->Kind == fkShortcut) {
            if (GetPathFileKind(folder + record->Name) != fkOther)
                MakeThumbnail(folder, record->Name, 1, nullptr, record->Kind, record->WriteTime,
                              cell);
        } else if (!record->IsFolder && !record->IconOnly &&
                   (FFilters->ShellThumbs() || record->Kind != fkOther)) {
            MakeThumbnail(folder, record->Name, 1, nullptr, record->Kind, record->WriteTime, cell);
        }
        if (listing != FListingSerial || FClosing) return;  // the cells are another listing's
        record->CellIndex = cell;
    } catch (const std::exception&) {
        // the cell keeps what it shows
    }
}

bool Tfrv::TakeCachedPictures(TThumbJob& job, TFileObject& record, int32_t cell) {
    job.UseCache = job.Kind != fkOther && !(PagesDlg && PagesDlg->Checked("cbxCach"));
    if (!job.UseCache) return false;
    std::optional<std::vector<uint8_t>> packed =
        FThumbStore->CachedPair(job.Folder, job.Name, job.FileTime, job.Found);
    if (!packed) return false;
    FThumbStore->StorePacked(record, *packed);
    if (ThumbViewShown()) FThumbPanel->RedrawCell(cell);
    return true;
}

void Tfrv::KeepMadePictures(const TThumbJob& job, TFileObject& record, int32_t cell,
                            TMadePictures& made) {
    if (!made.Made) {
        record.NoThumbnail = true;
        return;
    }
    if (made.NoThumbnail) record.NoThumbnail = true;
    FThumbStore->Store(record, made.Pair);
    if (ThumbViewShown()) FThumbPanel->RedrawCell(cell);
    // Kept for the end of the pass: the cache file is written once, with every new pair.
    if (job.UseCache)
        FThumbStore->Keep(job.Folder, job.Name, std::move(made.Pair), job.FileTime, job.Found);
}

bool Tfrv::FollowShortcut(std::string& folder, std::string& name, TFileKind& kind) {
    FLinkTarget = ResolveLink(folder + name);
    if (FLinkTarget.empty() || !PathExists(FLinkTarget)) return true;
    kind = GetPathFileKind(FLinkTarget);
    if (kind == fkOther) return false;
    const size_t slash = FLinkTarget.rfind('/');
    folder = FLinkTarget.substr(0, slash + 1);
    name = FLinkTarget.substr(slash + 1);
    return true;
}

TPictureOrder Tfrv::PictureOrder(const std::string& folder, const std::string& name, TFileKind kind,
                                 const TFileObject* record, bool cellMode) const {
    TPictureOrder order;
    order.Folder = folder;
    order.Name = name;
    order.Kind = kind;
    order.IconOnly = record && record->IconOnly;
    order.DwgHighRes = FFilters->DwgHighRes();
    order.ShellThumbs = FFilters->ShellThumbs();
    order.MakeLarge = cellMode;
    order.Large = FThumbPanel->LargeSize();
    order.Small = FThumbPanel->SmallSize();
    order.BlackBackground = PagesDlg && PagesDlg->ItemIndex("rdTBack") == 0;
    order.DrawMissingPreview = FFilters->DwgDrawMissing();
    order.FontPaths = ViewerFontPaths;
    ChooseMaker(order);
    return order;
}

bool Tfrv::MakeThumbnail(const std::string& folderIn, const std::string& nameIn, int32_t mode,
                         platform::Bitmap* image, TFileKind kind, int64_t fileTime,
                         int32_t cellIndex) {
    std::string folder = folderIn, name = nameIn;
    const bool cellMode = mode != 0;
    if (kind == fkShortcut && !FollowShortcut(folder, name, kind)) return false;
    TFileObject* record = FThumbPanel->Record(cellIndex);
    if (cellMode && !record) return false;
    if (cellMode)
        record->NoThumbnail = false;
    else if (!image || image->Empty())
        return false;
    TThumbJob job;
    job.Folder = folder;
    job.Name = name;
    job.Kind = kind;
    job.FileTime = fileTime;
    if (cellMode && TakeCachedPictures(job, *record, cellIndex)) return true;
    if (kind == fkDwg && record && record->DwgVersion == 0) ReadDwgVersion(folder + name, *record);
    TPictureOrder order = PictureOrder(folder, name, kind, record, cellMode);
    if (!cellMode) order.Small = QSize(image->Width(), image->Height());
    // The engine keeps to this thread: a file that takes too long is cancelled from the
    // events its load lets run.
    bool late = false;
    QTimer limit;
    if (cellMode) {
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, this, [&late] {
            late = true;
            CadCancelDraw();
        });
        limit.start(FThumbPanel->TimeLimit());
    }
    // A drawing's load lets events run: a new listing may free the record meanwhile.
    const uint64_t listing = FListingSerial;
    TMadePictures made = MakeOrderedPictures(order, [this, cellMode, &late] {
        return cellMode && (late || FThumbPanel->StopAsked() || !FThumbPanel->Thumbnailing());
    });
    if (listing != FListingSerial || FClosing) return false;
    if (late) made = {};
    if (!cellMode) {
        if (made.Made) *image = std::move(made.SmallBitmap);
        if (made.NoThumbnail && record) record->NoThumbnail = true;
        return made.Made;
    }
    KeepMadePictures(job, *record, cellIndex, made);
    return made.Made;
}

}  // namespace qeldesk
