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
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

#include "filemanager/window/CadClient.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/OptionsDialog.h"
#include "filemanager/window/ProgramUtils.h"
#include "filemanager/window/ThumbCache.h"
#include "filemanager/window/ThumbGrid.h"
#include "platform/core/Streams.h"
#include "platform/graphics/DibBitmap.h"

namespace qeldesk {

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

}  // namespace

bool Tfrv::ThumbViewShown() const {
    return dgn->isVisibleTo(this) && !ListView1->isVisibleTo(this);
}

void Tfrv::FitThumbGrid() {
    QSize size = Action(MainAction::tbLarge)->isChecked() ? FLargeThumbSize : FSmallThumbSize;
    dgn->SetCells(FThumbCount, size.width() + TDrawThumb::GridLineWidth + 8,
                  size.height() + TDrawThumb::GridLineWidth + 5);
}

void Tfrv::ConnectThumbGrid() {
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
            [this](const QPoint& at) { pupView->popup(dgn->viewport()->mapToGlobal(at)); });
    Thumbcancel = new QToolButton(stpanel);
    Thumbcancel->setObjectName("Thumbcancel");
    Thumbcancel->setText("Stop Tumbnailing");
    stpanel->layout()->addWidget(Thumbcancel);
    connect(Thumbcancel, &QToolButton::clicked, this, &Tfrv::ThumbcancelClick);
}

void Tfrv::dgnDrawCell(int32_t column, int32_t row, QPainter& painter, const QRect& rect) {
    const int32_t index = dgn->CellIndex(row, column);
    if (!FListingComplete || index >= FThumbCount) {
        painter.fillRect(rect, ColorOf(FIMBackGround));
        return;
    }
    const bool selected = dgn->IsSelected(index);
    painter.fillRect(rect, ColorOf(selected ? FIMHighLight : FIMBackGround));
    TFileObject* record = FThumbCells[size_t(index)].Record;
    if (!record) return;
    QString name = QFile::decodeName(record->Name.c_str());
    QRect text = rect.adjusted(2, 0, -2, -2);
    painter.setPen(ColorOf(selected ? FIMTextHighLight : FImgFontColor));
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
    QImage picture = StoredPicture(*record, Action(MainAction::tbLarge)->isChecked());
    if (!picture.isNull())
        painter.drawImage(rect.left() + (rect.width() - picture.width()) / 2, rect.top() + 5,
                          picture);
}

void Tfrv::dgnSelectCell(int32_t column, int32_t row) {
    if (FApplyingSelection || FClosing || FFileList.Count() == 0 || FThumbCells.empty()) return;
    if (FWheelScroll) {
        FWheelScroll = false;
        return;
    }
    const int32_t index = dgn->CellIndex(row, column);
    if (index < 0 || index >= FThumbCount) return;
    FCurrentObject = FThumbCells[size_t(index)].Record;
    if (!FCurrentObject) return;
    FCurrentFile = FCurrentDir + FCurrentObject->Name;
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

QImage Tfrv::StoredPicture(const TFileObject& record, bool large) {
    const int64_t offset = large ? record.LargeThumbOffset : record.SmallThumbOffset;
    const uint32_t size = large ? record.LargeThumbSize : record.SmallThumbSize;
    if (!FSwapStream || record.LargeThumbOffset < 0 || size == 0) return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    try {
        const int64_t position = FSwapStream->Position();
        FSwapStream->SetPosition(offset);
        FSwapStream->ReadBuffer(bytes.data(), size);
        FSwapStream->SetPosition(position);
    } catch (const std::exception&) {
        return {};
    }
    if (!record.ThumbsPacked) return QImage::fromData(bytes, "BMP");
    try {
        const TThumbPair pair = UnpackThumbBlob(
            {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
        const std::vector<uint8_t>& picture = large ? pair.Large : pair.Small;
        return QImage::fromData(picture.data(), int(picture.size()), "BMP");
    } catch (const ECacheError&) {
        // The folder's cache is made anew at the next visit.
        try {
            ThumbCache().CacheDeleteFolder(FCurrentDir);
        } catch (const ECacheError&) {
        }
        WriteLogEntry("Cach", "name", FCurrentDir + record.Name);
        return {};
    }
}

QImage Tfrv::ShowStoredPreview(int32_t cellIndex) {
    if (cellIndex < 0 || cellIndex >= FThumbCount || !FThumbCells[size_t(cellIndex)].Record)
        return {};
    return StoredPicture(*FThumbCells[size_t(cellIndex)].Record, true);
}

void Tfrv::StorePictures(TFileObject& record, const TThumbPair& pair) {
    if (!FSwapStream) return;
    // Appends go to the end; readers put the position back.
    const int64_t large = FSwapStream->Seek(0, platform::soEnd);
    FSwapStream->WriteBuffer(pair.Large.data(), int64_t(pair.Large.size()));
    const int64_t small = FSwapStream->Position();
    FSwapStream->WriteBuffer(pair.Small.data(), int64_t(pair.Small.size()));
    record.LargeThumbOffset = large;
    record.LargeThumbSize = uint32_t(pair.Large.size());
    record.SmallThumbOffset = small;
    record.SmallThumbSize = uint32_t(pair.Small.size());
    record.ThumbsPacked = false;
}

void Tfrv::StorePackedPictures(TFileObject& record, const std::vector<uint8_t>& blob) {
    if (!FSwapStream) return;
    const int64_t at = FSwapStream->Seek(0, platform::soEnd);
    FSwapStream->WriteBuffer(blob.data(), int64_t(blob.size()));
    record.LargeThumbOffset = record.SmallThumbOffset = at;
    record.LargeThumbSize = record.SmallThumbSize = uint32_t(blob.size());
    record.ThumbsPacked = true;
}

TThumbCache& Tfrv::ThumbCache() {
    if (!FThumbCache) FThumbCache = std::make_unique<TThumbCache>(FCacheFolder);
    return *FThumbCache;
}

void Tfrv::CacheForgetFolder() {
    if (!FThumbCache) return;
    try {
        FThumbCache->CacheForgetFolder();
    } catch (const ECacheError&) {
        // the cache starts anew at its next open
    }
}

void Tfrv::CacheSave() {
    if (!FThumbCache) return;
    try {
        FThumbCache->CacheSave();
    } catch (const ECacheError&) {
        // the cache starts anew at its next open
    }
}

void Tfrv::StartThumbnailProgress() {
    FProgress->setMaximum(FThumbCount);
    FProgress->setValue(0);
    FThumbnailing = true;
    stpanel->show();
}

void Tfrv::StopThumbnailing() {
    FThumbnailing = false;
    CadCancelDraw();
    stpanel->hide();
}

void Tfrv::ThumbcancelClick() {
    StopThumbnailing();
}

void Tfrv::BuildThumbnails() {
    FStopThumbnails = false;
    FListingComplete = true;
    const uint64_t pass = ++FThumbPass;
    FThumbPassListing = FListingSerial;
    if (FThumbCount == 0) {
        FinishThumbnails();
        return;
    }
    StartThumbnailProgress();
    std::string folder = FCurrentDir;
    QMetaObject::invokeMethod(
        this, [this, pass, folder] { ThumbnailStep(pass, folder, 0); }, Qt::QueuedConnection);
}

void Tfrv::ThumbnailStep(uint64_t pass, const std::string& folder, int32_t cell) {
    // A new listing or pass took over: this one leaves the records alone.
    if (pass != FThumbPass || FThumbPassListing != FListingSerial || FClosing) return;
    if (FStopThumbnails) {
        StopThumbnailing();
        FThumbsDone = FThumbPassListing;
        return;
    }
    if (cell >= FThumbCount) {
        FinishThumbnails();
        return;
    }
    if (TFileObject* record = FThumbCells[size_t(cell)].Record; record && record->WantsThumbnail) {
        QApplication::setApplicationDisplayName(
            QString("QEL:%1(%2)").arg(cell + 1).arg(FThumbCount));
        char status[64];
        std::snprintf(status, sizeof status, "Loaded %5d Files from %d", cell + 1, FThumbCount);
        if (StatusBar1.size() > 1) StatusBar1[1]->setText(status);
        FProgress->setValue(cell + 1);
    }
    if (FThumbnailing) MakeCellThumbnail(folder, cell);
    QMetaObject::invokeMethod(
        this, [this, pass, folder, cell] { ThumbnailStep(pass, folder, cell + 1); },
        Qt::QueuedConnection);
}

void Tfrv::FinishThumbnails() {
    StopThumbnailing();
    FThumbsDone = FThumbPassListing;
    FRebuildThumbs = false;
    CacheSave();
    if (StatusBar1.size() > 1) StatusBar1[1]->clear();
    setWindowTitle(QString::fromStdString("QEL - " + FCurrentDir + " (" + FFilterMask + ")"));
    QApplication::setApplicationDisplayName("QEL");
}

void Tfrv::MakeNewThumbnails(const std::vector<TFileObject*>& records) {
    for (TFileObject* record : records) {
        const int32_t cell = record->CellIndex;
        if (cell < 0 || cell >= FThumbCount || FThumbCells[size_t(cell)].Record != record) continue;
        if (record->Kind == fkDwg && record->DwgVersion == 0)
            ReadDwgVersion(FCurrentDir + record->Name, *record);
        MakeCellThumbnail(FCurrentDir, cell);
    }
}

void Tfrv::MakeCellThumbnail(const std::string& folder, int32_t cell) {
    TFileObject* record = FThumbCells[size_t(cell)].Record;
    if (!record || !PassMakesKind(record->Kind)) return;
    const uint64_t listing = FListingSerial;
    try {
        if (record->Kind == fkShortcut) {
            if (GetPathFileKind(folder + record->Name) != fkOther)
                MakeThumbnail(folder, record->Name, 1, nullptr, record->Kind, record->WriteTime,
                              cell);
        } else if (!record->IsFolder && !record->IconOnly &&
                   (FShellThumbs || record->Kind != fkOther)) {
            MakeThumbnail(folder, record->Name, 1, nullptr, record->Kind, record->WriteTime, cell);
        }
        if (listing != FListingSerial || FClosing) return;  // the cells are another listing's
        record->CellIndex = cell;
        FThumbCells[size_t(cell)].MadeIndex = cell;
    } catch (const std::exception&) {
        // the cell keeps what it shows
    }
}

bool Tfrv::FetchCachedThumbnail(const std::string& folder, const std::string& name,
                                std::vector<uint8_t>& blob) {
    if (!ThumbCache().CacheHasEntry(folder, name)) return false;
    blob = ThumbCache().CacheReadBlob(folder, name);
    return true;
}

bool Tfrv::MakePictures(TFileKind kind, TFileObject* record, const TPictureRequest& request) {
    const TPictureMakers& makers = PictureMakers();
    auto run = [&request](const TPictureMaker& maker) { return maker && maker(request); };
    switch (kind) {
        case fkDwg:
            return run(FDwgHighRes ? makers.RenderDwgThumbnail : makers.LoadDwgThumbnail);
        case fkDxf:
        case fkPlot:
            return (!record || !record->IconOnly) && run(makers.RenderCadThumbnail);
        case fkDataCad: {
            TPictureRequest preview = request;
            preview.Name = DataCadPreviewName(request.Folder, request.Name);
            return makers.LoadPreviewBitmap && makers.LoadPreviewBitmap(preview);
        }
        case fkPdf:
        case fkOther:
            if (kind == fkPdf || FShellThumbs) {
                bool made = run(makers.LoadShellThumbnail);
                if (!made && record) record->NoThumbnail = true;
                return made;
            }
            [[fallthrough]];
        default:
            // Whatever a loader leaves in the bitmaps is the picture, as for a damaged image.
            return makers.LoadPreviewBitmap ? (run(makers.LoadPreviewBitmap), true) : false;
    }
}

bool Tfrv::MakeThumbnail(const std::string& folderIn, const std::string& nameIn, int32_t mode,
                         platform::Bitmap* image, TFileKind kind, int64_t fileTime,
                         int32_t cellIndex) {
    std::string folder = folderIn, name = nameIn;
    const bool cellMode = mode != 0;
    if (kind == fkShortcut) {
        FLinkTarget = ResolveLink(folder + name);
        if (!FLinkTarget.empty() && PathExists(FLinkTarget)) {
            kind = GetPathFileKind(FLinkTarget);
            if (kind == fkOther) return false;
            size_t slash = FLinkTarget.rfind('/');
            folder = FLinkTarget.substr(0, slash + 1);
            name = FLinkTarget.substr(slash + 1);
        }
    }
    TFileObject* record =
        cellIndex >= 0 && cellIndex < FThumbCount ? FThumbCells[size_t(cellIndex)].Record : nullptr;
    if (cellMode && !record) return false;
    if (cellMode)
        record->NoThumbnail = false;
    else if (!image || image->Empty())
        return false;
    bool logIt = false;
    const bool useCache =
        cellMode && kind != fkOther && !(PagesDlg && PagesDlg->Checked("cbxCach"));
    bool found = false, valid = false;
    // A pair from the cache goes to the swap file as the cache keeps it, compressed: it is
    // unpacked only when its cell is drawn.
    std::vector<uint8_t> packed;
    if (useCache) {
        try {
            found = ThumbCache().CacheHasEntry(folder, name);
            if (found && !FRebuildThumbs)
                valid = ThumbCache().CacheEntryTime(folder, name) == fileTime &&
                        FetchCachedThumbnail(folder, name, packed);
        } catch (const std::exception&) {
            found = valid = false;
            logIt = true;
        }
    }
    bool made = valid;
    TThumbPair pair;
    platform::Bitmap small, large;
    if (!valid) {
        if (cellMode) {
            large = platform::Bitmap(FLargeThumbSize.width(), FLargeThumbSize.height(),
                                     platform::pf24bit);
            small = platform::Bitmap(FSmallThumbSize.width(), FSmallThumbSize.height(),
                                     platform::pf24bit);
        } else {
            small = platform::Bitmap(image->Width(), image->Height(), platform::pf24bit);
        }
        if (kind == fkDwg && record && record->DwgVersion == 0)
            ReadDwgVersion(folder + name, *record);
        TPictureRequest request{folder, name, cellMode, small, large};
        request.BlackBackground = PagesDlg && PagesDlg->ItemIndex("rdTBack") == 0;
        request.DrawMissingPreview = FDwgDrawMissing;
        if (cellMode) request.StopRequested = [this] { return FStopThumbnails || !FThumbnailing; };
        // A drawing's load lets events run: a new listing may free the record meanwhile.
        const uint64_t listing = FListingSerial;
        made = MakePictures(kind, record, request);
        if (listing != FListingSerial || FClosing) return false;
        if (made) {
            pair.Small = BitmapFileBytes(small);
            if (cellMode) pair.Large = BitmapFileBytes(large);
        }
    }
    if (!cellMode) {
        if (made) *image = small;
    } else if (valid) {
        StorePackedPictures(*record, packed);
        if (ThumbViewShown()) dgn->RedrawCell(dgn->CellColumn(cellIndex), dgn->CellRow(cellIndex));
    } else if (made) {
        StorePictures(*record, pair);
        if (ThumbViewShown()) dgn->RedrawCell(dgn->CellColumn(cellIndex), dgn->CellRow(cellIndex));
        if (useCache && !valid) {
            try {
                if (found)
                    ThumbCache().CacheReplaceEntry(folder, name, pair, fileTime);
                else
                    ThumbCache().CacheAddEntry(folder, name, pair, fileTime);
            } catch (const std::exception&) {
                logIt = true;
            }
        }
    } else {
        record->NoThumbnail = true;
    }
    if (logIt) WriteLogEntry("Cach", "name", folder + name);
    return made;
}

}  // namespace qeldesk
