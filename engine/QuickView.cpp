/*
 * Shows one file at a time in a navigator under a toolbar and reports what could not be read.
 * OpenNewFile hands the name to LoadFile, whose progress reports run the event loop, so buttons,
 * closes and further opens can arrive in the middle of a load. Those calls look at FLoading and
 * either return or leave a request in FNextFile or FCloseAsked, which is acted on after LoadFile
 * has finished its reading. FFollowSize and FFitting tell the window's own fitting from a zoom by
 * the user.
 */
#include "engine/QuickView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CAD/model/ConverterFonts.h"
#include "CAD/model/Entity.h"
#include "CAD/model/Text.h"
#include "CAD/model/ViewState.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "engine/DrawingNavigator.h"
#include "engine/ExportState.h"
#include "engine/PdfConversion.h"
#include "engine/SelectionManager.h"
#include "engine/TextDialogs.h"
#include "platform/core/FileNames.h"
#include "platform/graphics/Metafile.h"

namespace ravlin {

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// The buttons take no focus, so a click leaves the keyboard with the drawing. The parent is the
// context of the connection, which ends the action with the window it captures.
QToolButton* AddButton(QHBoxLayout* bar, QWidget* parent, const char* text, const char* hint,
                       std::function<void()> action) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, parent, [action = std::move(action)] { action(); });
    bar->addWidget(b);
    return b;
}

// The font-type file: the host's config folder first, then its program folder; a change goes
// to the config folder when neither holds one.
std::string FindFontTypesFile() {
    // The program folder is joined below without a slash, so HostProgramFolder has to answer with
    // one at its end.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString program = QString::fromStdString(HostProgramFolder());
    for (const QString& f :
         {config + "/HebFonts.txt", program + "HebFonts.txt", program + "Fonts/HebFonts.txt"})
        if (QFileInfo::exists(f)) return f.toStdString();
    QDir().mkpath(config);
    return (config + "/HebFonts.txt").toStdString();
}

// True when no layout of the drawing holds a single entity: what a damaged or truncated file
// that a reader takes without complaint gives.
bool HoldsNothing(const TkwCADImage& image) {
    // Without a converter there is nothing to count, and the image is not called empty.
    const TkwDXFConverter* converter = image.Converter();
    if (!converter) return false;
    for (int32_t i = 0; i < converter->LayoutsCount(); ++i)
        if (const TkwDXFEntity* layout = converter->GetLayout(i); layout && layout->Count() > 0)
            return false;
    return true;
}

}  // namespace

Tfastdwg::Tfastdwg(QWidget* AParent) : QWidget(AParent) {
    setObjectName("fastdwg");
    setWindowTitle("fastdwg");
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(553, 385);
    SHXSettings().DefaultFont = "txt.shx";
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    column->addLayout(bar);
    AddButton(bar, this, "Fit", "Fit", [this] { FitToWindow(); });
    AddButton(bar, this, "+", "Zoom In", [this] { ZoomBy(2.0); });
    AddButton(bar, this, "-", "Zoom Out", [this] { ZoomBy(0.5); });
    // This button and btn3 are kept in members because LoadFile hides them for files other than
    // .dwg and .dxf.
    ToolButton4 = AddButton(bar, this, "<", "Previous View", [this] { PreviousView(); });
    AddButton(bar, this, "\u21BA", "Rotate Left", [this] { RotateBy(90); });
    AddButton(bar, this, "\u21BB", "Rotate Right", [this] { RotateBy(-90); });
    btn3 = AddButton(bar, this, "B/W", "Background", [this] { SwapBackground(); });
    bar->addSpacing(8);
    cbLayouts = new QComboBox(this);
    // The list gives way first, so the buttons stay whole in a narrow panel.
    cbLayouts->setMinimumWidth(40);
    cbLayouts->setMaximumWidth(145);
    cbLayouts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cbLayouts->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbLayouts->setFocusPolicy(Qt::NoFocus);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the list in LoadFile does not switch layouts.
    connect(cbLayouts, &QComboBox::activated, this, [this](int i) { ChooseLayout(i); });
    bar->addWidget(cbLayouts);
    btn1 = new QPushButton("Stop Loading", this);
    btn1->setFixedSize(88, 22);
    btn1->hide();
    connect(btn1, &QPushButton::clicked, this, [this] { StopLoading(); });
    bar->addWidget(btn1);
    bar->addStretch();

    kw = new TkwDrawingNavigator(this);
    kw->SetDoubleBuffered(true);
    kw->SetAutoFocus(true);
    kw->SetRectZooming(true);
    // The load lets the host's events run, which is how "Stop Loading" and a close reach it.
    kw->OnProgress = [this](platform::TGraphic* Sender, platform::TProgressStage, uint8_t, bool,
                            const platform::TRect&, const std::string&) {
        // Other kinds of picture leave FLoadingImage null, and StopLoading then has nothing to
        // stop.
        if (auto* image = dynamic_cast<TkwCADImage*>(Sender)) FLoadingImage = image;
        QCoreApplication::processEvents();
    };
    column->addWidget(kw, 1);
    kw->installEventFilter(this);
    // A user's zoom or turn ends the fitting to the window's size.
    kw->OnChangeScale = [this](TkwDrawingNavigator*) {
        if (!FFitting && !FLoading) FFollowSize = false;
    };
    lblError = new QLabel(kw);
    lblError->setObjectName("lblError");
    lblError->setAlignment(Qt::AlignCenter);
    lblError->setWordWrap(true);
    // A filled background keeps the navigator from showing through behind the message.
    lblError->setAutoFillBackground(true);
    lblError->hide();
    FManager = std::make_unique<TkwSelectionManager>();
    FManager->OnSelect = [this](TkwSelectionManager*) { ShowSelectedEntityInfo(); };
}

Tfastdwg::~Tfastdwg() {
    RemoveTempEmf();
    // The manager goes before the navigator it may still refer to, which is a child widget and is
    // deleted later by the QWidget destructor.
    FManager->Cancel();
    FManager.reset();
    // The global pointer may name this window's member, which is about to vanish; a dictionary set
    // by someone else since then is left alone.
    if (FontTypeDictionary() == &FFontTypes) SetFontTypeDictionary(nullptr);
}

void Tfastdwg::OpenNewFile(const std::string& AFileName) {
    if (FLoading) {
        // Shown once the running load has stopped and unwound.
        FNextFile = std::make_unique<std::string>(AFileName);
        StopLoading();
        return;
    }
    LoadFile(AFileName);
    // Each request during a load replaces the one before: if B and then C are asked for while A
    // loads, only C is loaded here.
    while (FNextFile && !FCloseAsked) {
        // The name is copied before the reset frees it, and the reset comes before the load so
        // that a request made during it is seen as a new one.
        const std::string next = *FNextFile;
        FNextFile.reset();
        LoadFile(next);
    }
}

// The flag is set before anything else so that the running load sees it while unwinding. The
// navigator is not cleared during a load, since its image is still being read; LoadFile clears it
// at its end instead.
void Tfastdwg::CloseWindow() {
    FCloseAsked = true;
    FNextFile.reset();
    StopLoading();
    FManager->Cancel();
    hide();
    if (!FLoading) kw->Clear();
    RemoveTempEmf();
}

void Tfastdwg::LoadFontTypes() {
    fntName = FindFontTypesFile();
    LoadHebFonts(fntName, FFontTypes);
    SetHebFontsPath(fntName);
}

// Reads the file in three steps: it lets go of the old image, loads and sets up the new one inside
// a try block that turns exceptions into a failure text, then resets the loading state and
// reports. Both a failure and a warning are held back until that reset is done.
void Tfastdwg::LoadFile(const std::string& AFileName) {
    const std::string ext = LowerExtension(AFileName);
    FLoading = true;
    btn1->show();
    cbLayouts->setEnabled(false);
    // The manager and FImg let go of the old picture before the navigator replaces it, because
    // events run during the load could otherwise reach a freed image.
    FManager->SetDNavigator(nullptr);
    FImg = nullptr;
    FLoadError.clear();
    lblError->hide();
    std::string failure, warning;
    {
        // An empty file reads as an empty drawing; the user is told it is empty.
        std::error_code ec;
        // Only a regular file of size 0 is caught here. A missing file or a folder goes on to the
        // reader, which gives its own reason.
        if (std::filesystem::is_regular_file(AFileName, ec) &&
            std::filesystem::file_size(AFileName, ec) == 0 && !ec)
            failure = "the file is empty";
    }
    SetSearchPathFor(AFileName);
    LoadFontTypes();
    // Both catch clauses below end inside this function, so the matching EndUpdate is reached
    // after a failed load too.
    kw->BeginUpdate();
    if (failure.empty()) try {
            // An empty name means the PDF could not be converted. That clears the view but sets no
            // failure, so no error text appears.
            const std::string shown = ext == ".pdf" ? MetafileOfPdf(AFileName) : AFileName;
            if (shown.empty())
                kw->Clear();
            else
                kw->LoadFromFile(shown);
            const bool drawing = ext == ".dwg" || ext == ".dxf";
            ToolButton4->setVisible(drawing);
            btn3->setVisible(drawing);
            if (TkwCADImage* image = kw->CADImage()) {
                FImg = image;
                if (drawing) {
                    FManager->SetDNavigator(kw);
                    // A .dwg starts white on black and a .dxf black on white; the default color is
                    // the opposite of the background so that entities drawn in it stay visible.
                    FImg->SetBackgroundColor(ext == ".dwg" ? kBlack : kWhite);
                    FImg->SetDefaultColor(ext == ".dwg" ? kWhite : kBlack);
                }
                // A negative index, meaning no default layout, falls back to layout 0.
                const int32_t first = std::max(0, GetDefaultLayoutIndex(*FImg->Converter()));
                FImg->SetCurrentLayout(FImg->GetLayout(first));
                FImg->SetMatrixMode(1);
                if (!FImg->SelectionMatrix())
                    FImg->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
                cbLayouts->clear();
                for (int32_t i = 0; i < FImg->LayoutsCount(); ++i)
                    if (TkwDXFEntity* layout = FImg->GetLayout(i))
                        cbLayouts->addItem(QString::fromStdString(layout->Name()));
                // The list was disabled at the start and is enabled for CAD images only, so it
                // stays disabled for other pictures.
                cbLayouts->setEnabled(true);
                cbLayouts->setCurrentIndex(first);
            }
            // A reader that finds nothing at all in a file has failed to read it, said or not.
            if (!shown.empty() && kw->Empty()) failure = "nothing in it can be shown";
            if (auto* dwg = dynamic_cast<TkwDWGImage*>(kw->CADImage()); dwg && failure.empty())
                warning = dwg->LoadWarning();
            if (failure.empty() && FImg && HoldsNothing(*FImg)) {
                // When the reader gave a warning, it explains the empty drawing better than the
                // general text. It is cleared so that it is not reported a second time as a status
                // tip.
                failure = warning.empty() ? "it holds nothing to draw" : warning;
                warning.clear();
            }
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
    kw->EndUpdate();
    kw->update();
    kw->SetRectZooming(true);
    // This has to be worked out before FLoadingImage is reset on the next line.
    const bool stopped = FLoadingImage && FNextFile;
    FLoadingImage = nullptr;
    // Cleared before the messages below go out, so a host that reacts to them finds the load
    // finished.
    FLoading = false;
    btn1->hide();
    // A new file that loads follows the window's size again, even if the user had zoomed the one
    // before.
    FFollowSize = failure.empty();
    // A load stopped for the next file is no failure of this one.
    if (!failure.empty() && !stopped && !FCloseAsked) ShowLoadError(AFileName, failure);
    // A drawing read in part is shown, and the reader's word on what is missing goes to the
    // status bar.
    if (failure.empty() && !warning.empty() && !stopped && !FCloseAsked) {
        // sendEvent delivers at once, so the event can live on the stack.
        QStatusTipEvent tip(
            QString::fromStdString(platform::ExtractFileName(AFileName) + ": " + warning));
        QCoreApplication::sendEvent(this, &tip);
    }
    // The clearing that CloseWindow put off while the image was being read.
    if (FCloseAsked) kw->Clear();
}

void Tfastdwg::ShowLoadError(const std::string& AFileName, const std::string& AReason) {
    FLoadError = "Cannot show " + platform::ExtractFileName(AFileName) + ": " + AReason;
    kw->Clear();
    lblError->setText(QString::fromStdString(FLoadError));
    lblError->setGeometry(kw->rect());
    lblError->show();
    lblError->raise();
    // The host's status bar hears of it the way Qt passes status tips up to a window.
    QStatusTipEvent tip(QString::fromStdString(FLoadError));
    QCoreApplication::sendEvent(this, &tip);
}

std::string Tfastdwg::MetafileOfPdf(const std::string& APdf) {
    RemoveTempEmf();
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) return {};
    // For example, plan.pdf becomes plan.emf in the private folder.
    const std::string emf = folder + "/" + platform::ExtractFileBaseName(APdf) + ".emf";
    if (!SavePdfToEmf(LibraryFolder() + "/libvornap.so", APdf, emf, 1)) return {};
    // Stored only after a successful conversion, so RemoveTempEmf has a name only when there is a
    // file to remove.
    FTempEmf = emf;
    return emf;
}

void Tfastdwg::RemoveTempEmf() {
    if (FTempEmf.empty()) return;
    std::error_code ec;
    std::filesystem::remove(FTempEmf, ec);
    FTempEmf.clear();
}

void Tfastdwg::StopLoading() {
    // This only asks the image to stop; LoadFile returns later, on its own path. Before the first
    // progress report of a CAD image there is nothing to ask.
    if (FLoading && FLoadingImage) FLoadingImage->StopLoading();
}

void Tfastdwg::FitToWindow() {
    if (FLoading) return;
    // The flag is up while the navigator changes its scale, so OnChangeScale does not take this
    // fit for a zoom by the user.
    FFitting = true;
    kw->FitToSize();
    FFitting = false;
    FFollowSize = true;
}

void Tfastdwg::ZoomBy(double AFactor) {
    if (!FLoading) kw->AlterScale(AFactor, false, kw->Center());
}

void Tfastdwg::PreviousView() {
    if (!FLoading) kw->CallPreviousView();
}

void Tfastdwg::RotateBy(double AAngle) {
    if (FLoading) return;
    if (FImg)
        FImg->Rotate(axisZ, AAngle);
    else
        RotateMetafilePicture(AAngle);
    // Called without FFitting, so a scale change reported here ends the following of the window's
    // size, unlike in FitToWindow.
    kw->FitToSize();
}

// Width and height are simply swapped, so the result fits its frame for quarter turns only. In a
// picture of 200 by 100, the middle (100, 50) moves to the origin, stays there through the turn
// and ends at (50, 100), the middle of the new 100 by 200 picture.
void Tfastdwg::RotateMetafilePicture(double AAngle) {
    platform::TGraphic* old = kw->Graphic();
    if (!old || old->Empty()) return;
    const int32_t w = old->Width(), h = old->Height();
    // Turned about its middle into a picture of the swapped size.
    const double a = -AAngle * M_PI / 180;
    const platform::TAffine toMiddle{1, 0, 0, 1, -double(w / 2), -double(h / 2)};
    const platform::TAffine turn{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    const platform::TAffine back{1, 0, 0, 1, double(h / 2), double(w / 2)};
    platform::Metafile turned;
    turned.SetWidth(h);
    turned.SetHeight(w);
    {
        // The inner block ends the canvas, and with it the drawing, before the metafile is handed
        // to the navigator.
        platform::MetafileCanvas canvas(turned);
        canvas.SetWorldTransform(toMiddle.Then(turn).Then(back));
        // The old picture belongs to the navigator, so it has to be drawn before SetPicture
        // replaces it.
        canvas.StretchDraw({0, 0, w, h}, *old);
    }
    kw->SetPicture(&turned);
}

void Tfastdwg::SwapBackground() {
    if (FLoading || !FImg) return;
    kw->BeginUpdate();
    // Any background other than black counts as light and turns black. Both colors change between
    // BeginUpdate and EndUpdate, as one step.
    const bool black = FImg->BackgroundColor() == kBlack;
    FImg->SetBackgroundColor(black ? kWhite : kBlack);
    FImg->SetDefaultColor(black ? kBlack : kWhite);
    kw->EndUpdate();
}

void Tfastdwg::ChooseLayout(int AIndex) {
    if (!FLoading && FImg) FManager->SetLayouts(AIndex);
}

void Tfastdwg::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!kw->Empty()) kw->setGeometry(kw->geometry());
}

bool Tfastdwg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == kw && event->type() == QEvent::Resize) {
        lblError->setGeometry(kw->rect());
        // Until the user zooms, a larger or smaller window shows the whole drawing again.
        if (FFollowSize && !FLoading && !kw->Empty())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The fit runs from the event queue, after the resize is over. The conditions
                    // are tested again because a zoom or a new load may have come in between.
                    if (FFollowSize && !FLoading && !kw->Empty()) FitToWindow();
                },
                Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void Tfastdwg::ShowSelectedEntityInfo() {
    // A zoom-window drag leaves the selection as it was: only a pick opens its dialog.
    if (!FManager->Picked() || FManager->Entities().empty()) return;
    // With several entities picked, only the first is shown; one that is neither a text nor an
    // insert opens nothing.
    TkwDXFEntity* e = FManager->Entities().front();
    if (const auto* text = dynamic_cast<const TkwDXFText*>(e)) {
        const TkwTextFont font = TextFontOf(*text);
        TfrmText dialog(this);
        dialog.SetText(text->Text(), font.Name, OpeningFontType(font), font.IsSHX && font.Backward);
        dialog.exec();
    } else if (e->EntType() == ceInsert) {
        TfrmGrid grid(this);
        // The grid opens only if SetBlock accepts the insert.
        if (grid.SetBlock(e)) grid.exec();
    }
}

}  // namespace ravlin

#include "moc_QuickView.cpp"
