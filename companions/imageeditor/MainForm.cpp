/*
 * Runs the editor's main window: it sets panels, menus, toolbar and status bar around one
 * TImageView, and moves pictures between files, scanner, printer and that view. Menu entries and
 * buttons share the QAction objects in FActions, so the actions are made before both, and the view
 * before the actions. A picture comes in through LoadImageFile, Acquire or ShowBlank, which also
 * set the file type and DPI used later. Keys for the window are caught by an event filter on the
 * application. Settings are read at the end of construction and written on closing, and a file
 * handed over with the delete switch is removed in the destructor.
 */
#include "companions/imageeditor/MainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "companions/imageeditor/AnnotationLayer.h"
#include "companions/imageeditor/ImageFiles.h"
#include "companions/imageeditor/ImageView.h"
#include "companions/imageeditor/PrintDialog.h"
#include "companions/imageeditor/PropertiesPanel.h"
#include "companions/imageeditor/Scanner.h"
#include "companions/imaging/CalsToTiff.h"
#include "platform/core/ConvertError.h"
#include "platform/core/FileNames.h"
#include "platform/core/IniFile.h"
#include "platform/core/Streams.h"
#include "platform/core/TemporaryFolder.h"
#include "platform/core/TextCase.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace rastiv {

namespace {

const QColor FormGround(235, 242, 255);
constexpr int32_t BlankSide = 300;
constexpr double KeyZoomStep = 1.5;

// Pairs of a label and its patterns, all separated by bars; a label without patterns would shift
// every entry after it. OpenClick and Compare both use the list.
const char* const OpenFilter =
    "All graphics|*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf;*.ico;*.cur|"
    "JPEG Image File (*.jpg)|*.jpg;*.jpeg|CompuServe Image (*.gif)|*.gif|"
    "TIFF Image File (*.tif)|*.tif;*.tiff|PaintBrush (*.pcx)|*.pcx|"
    "Portable Network Graphics (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|"
    "OS/2 Bitmap (*.bmp)|*.bmp|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|"
    "Icon (*.ico)|*.ico|Cursor (*.cur)|*.cur";

struct TActionText {
    TMainAction Action;
    const char* Text;
    const char* Hint;
};

// CreateActions finds the slot by a row's Action, not by its position, so the order of rows is
// free. In a hint, the part before the bar becomes the tooltip.
const TActionText ActionTexts[] = {
    {actSelectScanner, "&Select scanner", ""},
    {actAcquire, "&Acquire", "Acquire"},
    {actNew, "&New", ""},
    {actOpen, "&Open", "Open|"},
    {actSave, "&Save", ""},
    {actClose, "&Close", ""},
    {actSaveAs, "Save &As...", "Save as|"},
    {actCompare, "Compare With Another Image", ""},
    {actDxfExport, "DXF Export of selected polygon", ""},
    {actZoomFit, "Zoom to fit", "Zoom to fit|"},
    {actZoomWidth, "Zoom to Width", "Zoom to Width|"},
    {actModeSelect, "Select", "Select|"},
    {actModePolygon, "Select Polygon", "Select| Polygon"},
    {actModeCircle, "Select Circle", "Select| Circle"},
    {actModeMagicWand, "Magic Wand", "Magic Wand|"},
    {actModeHand, "Hand", "Hand|"},
    {actModeZoom, "Zoom", "Zoom|"},
    {actRotateLeft, "Rotate Left", "Rotate Left|"},
    {actRotateRight, "Rotate Right", "Rotate Right|"},
    {actPreviousImage, "Previous Image", "Previous Image"},
    {actNextImage, "Next Image", "Next Image"},
    {actAddPolygonsToBuffer, "&Add Selected Polygons to Buffer", ""},
    {actClearPolygonBuffer, "C&lear Poligon Buffer", ""},
    {actUndo, "&Undo", "Undo|"},
    {actCut, "Cu&t", "Cut|"},
    {actCopy, "&Copy", "Copy|"},
    {actPaste, "&Paste", "Paste|"},
    {actPasteToRect, "P&aste to Rect", ""},
    {actPasteToPoint, "Pas&te to Point", ""},
    {actFillSelected, "&Fill selected", ""},
    {actCrop, "Crop", "Crop|"},
    {actUnselect, "&Unselect", ""},
    {actNegative, "&Negative", ""},
    {actGrayScale, "&Gray scale", ""},
    {actReduceColors, "Reduce colors", ""},
    {actRemoveNoise, "Remove Noise", ""},
    {actConvertBW, "Convert to BW", ""},
    {actEdgeDetection, "Edge Detection", ""},
    {actSkewDetection, "Skew Detection", ""},
    {actResize, "&Resize", ""},
    {actResample, "Re&sample", ""},
    {actClear, "&Clear", ""},
    {actRotate, "&Rotate", ""},
    {actVerticalFlip, "&Vertical flip", ""},
    {actHorizontalFlip, "&Horizontal flip", ""},
    {actZoomProperties, "Zoom properties...", ""},
    {actPrinterSetup, "Printer &setup", ""},
    {actPrint, "&Print", "Print"},
    {actColorAdjust, "Color &Adjust...", ""},
    {actEffects, "&Effects...", ""},
};

// The mouse modes of the six buttons, in their order.
constexpr std::array<std::pair<TMainAction, TMouseMode>, 6> ModeButtons = {{
    {actModeSelect, mmSelect},
    {actModePolygon, mmSelectPolygon},
    {actModeCircle, mmSelectCircle},
    {actModeMagicWand, mmMagicWand},
    {actModeHand, mmHand},
    {actModeZoom, mmZoom},
}};

// Takes /d, /D, -d and -D and nothing longer, so a path such as /data/a.tif is not mistaken for
// the switch.
bool IsDeleteSwitch(const std::string& arg) {
    return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') && (arg[1] == 'd' || arg[1] == 'D');
}

// The error_code form does not throw, so a path that cannot be looked up counts as missing. The
// empty path stands for no file at all, for example when there are no settings.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

void DeleteQuietly(const std::string& path) {
    std::error_code ec;
    if (Exists(path)) fs::remove(path, ec);
}

// Compares the files and not the spelling of their paths, so a link or a relative path to the same
// file counts as equal. If either is missing the answer is false, so it makes sense after writing.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

std::string UpperExt(const std::string& path) {
    std::string ext = platform::ExtractFileExt(path);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool IsCalsExtension(const std::string& path) {
    const std::string ext = UpperExt(path);
    return ext == ".GP4" || ext == ".CAL" || ext == ".CALS";
}

// Every file of the folder with the file's extension, sorted without regard to case.
std::vector<std::string> SameTypeFiles(const std::string& file) {
    std::vector<std::string> list;
    const std::string folder = platform::ExtractFileDir(file);
    std::error_code ec;
    // A bare file name has no folder part and gives an empty list, with which NextImage has
    // nowhere to go.
    if (folder.empty() || !fs::is_directory(folder, ec)) return list;
    const std::string ext = platform::ExtractFileExt(file);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        // Compares extensions as they are written, not the formats behind them: starting from
        // a.tif, b.tif is listed but c.tiff is not.
        if (platform::SameText(platform::ExtractFileExt(path), ext)) list.push_back(path);
    }
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    return list;
}

// The system may name no pictures folder, or one that does not exist; the home folder then takes
// its place.
std::string PicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    std::error_code ec;
    if (!pictures.isEmpty() && fs::is_directory(pictures.toStdString(), ec))
        return pictures.toStdString();
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
}

std::string ZoomText(double zoom) {
    return std::to_string(int(std::lround(zoom)));
}

}  // namespace

// The order of the steps counts. The view and layer exist before CreateActions, which connects to
// the view and checks the Select button, so that ChooseMode runs on both at once. CreateToolBar
// makes FZoomBox before the signals and the event filter that use it are hooked up. ReadSettings
// comes after all of these, as it writes into the view, the print dialog and the properties panel.
TMainForm::TMainForm(std::vector<std::string> args, std::string settingsFile)
    : FArgs(std::move(args)),
      FSettingsFile(std::move(settingsFile)),
      FLayer(std::make_unique<TAnnotationLayer>()),
      FConversions(std::make_unique<imaging::TRasterConversions>()) {
    setWindowTitle(EditorCaption);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, FormGround);
    setPalette(ground);
    resize(800, 600);
    auto* centre = new QWidget(this);
    auto* sides = new QHBoxLayout(centre);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);
    FProperties = new TPropertiesPanel(centre);
    sides->addWidget(FProperties);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    sides->addLayout(column, 1);
    FView = new TImageView(centre);
    FView->SetAnnotationLayer(FLayer.get());
    FPrinter = std::make_unique<QPrinter>();
    FPrint = new TfPrint(this);
    FPrint->OnPrinterSetup = [this] {
        PrinterSetup();
        return FPrinter->paperRect(QPrinter::Inch).size();
    };
    column->addWidget(FView, 1);
    column->addWidget(CreateToolPanel(centre));
    FProgress = new QProgressBar(centre);
    FProgress->setFixedHeight(6);
    FProgress->setTextVisible(false);
    FProgress->setRange(0, 100);
    column->addWidget(FProgress);
    setCentralWidget(centre);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    // Panels of 150, 400, 200 and 200 pixels, shrinking alike in a narrower window.
    static constexpr int widths[] = {150, 400, 200, 200};
    for (size_t i = 0; i < FPanels.size(); ++i) {
        FPanels[i] = new QLabel(this);
        FPanels[i]->setMinimumWidth(1);
        FPanels[i]->setMaximumWidth(widths[i]);
        statusBar()->addWidget(FPanels[i], widths[i]);
    }
    connect(FView, &TImageView::ZoomChanged, this, [this] { ShowZoom(); });
    connect(FView, &TImageView::BitmapMouseMove, this, [this](const QPoint& p) {
        FPanels[0]->setText(QString::asprintf("   x: %d, y: %d", p.x(), p.y()));
    });
    connect(FView, &TImageView::PopupRequested, this,
            [this](const QPoint& at) { FPopup->popup(at); });
    // Gives the form the first look at a left click. Returning true keeps the click from the
    // annotation layer and from the mouse mode.
    FView->SetClickTaker([this](const QPoint& at) { return TakeViewClick(at); });
    FLayer->OnPlaced = [this](TAnnotation& object) { AnnotationPlaced(object); };
    connect(FProperties, &TPropertiesPanel::ApplyClicked, this, [this] { ApplyProperties(); });
    connect(FProperties, &TPropertiesPanel::PickPenColor, this, [this] { FPickPenColor = true; });
    connect(FProperties, &TPropertiesPanel::PickFillColor, this, [this] { FPickFillColor = true; });
    qApp->installEventFilter(this);

    // The first argument is the file and the last may be the delete switch: with plan.tif /d,
    // FCommandLineFile is plan.tif and FDeleteSwitch is true.
    if (!FArgs.empty()) {
        FCommandLineFile = FArgs.front();
        FDeleteSwitch = IsDeleteSwitch(FArgs.back());
    }
    FNavigationFile = FCommandLineFile;
    FFolderList = SameTypeFiles(FCommandLineFile);
    for (size_t i = 0; i < FFolderList.size() && !FCommandLineFile.empty(); ++i)
        if (platform::SameText(FFolderList[i], FCommandLineFile)) FFolderIndex = int32_t(i);
    ReadSettings();
    // Runs once the event loop has started, by which time RunProgram has shown the window.
    // ShowPicture can then fit the picture to the viewport's real size instead of one that is not
    // laid out yet.
    QTimer::singleShot(0, this, [this] { OpenCommandLineFile(); });
}

// The filter is removed first, so no event reaches a form that is half taken down. The
// command-line file is deleted here, after closeEvent has had its chance to set
// FKeepCommandLineFile.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    if (FDeleteSwitch && !FKeepCommandLineFile) DeleteQuietly(FCommandLineFile);
    FConversions->Clear();
}

void TMainForm::CreateActions() {
    // An action without a row in the table would leave its slot unfilled here, and the code below
    // uses the slots without a check. A new TMainAction therefore needs a row as well.
    for (const TActionText& t : ActionTexts) {
        QAction* action = new QAction(QString::fromUtf8(t.Text), this);
        // Keeps what stands before the bar, so "Select| Polygon" gives Select.
        action->setToolTip(QString::fromUtf8(t.Hint).section('|', 0, 0));
        FActions[t.Action] = action;
    }
    FActions[actOpen]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FActions[actNew]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    FActions[actCut]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    FActions[actCopy]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    FActions[actPaste]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    ConnectEditActions();
    FActions[actSave]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(FActions[actNew], &QAction::triggered, this, [this] { NewImage(); });
    connect(FActions[actSave], &QAction::triggered, this, [this] { Save(); });
    connect(FActions[actOpen], &QAction::triggered, this, [this] { OpenClick(); });
    connect(FActions[actClose], &QAction::triggered, this, &QWidget::close);
    connect(FActions[actSaveAs], &QAction::triggered, this, [this] { SaveAs(); });
    connect(FActions[actCompare], &QAction::triggered, this, [this] { Compare(); });
    connect(FActions[actDxfExport], &QAction::triggered, this,
            [this] { ExportSelectedPolygons(); });
    connect(FActions[actZoomFit], &QAction::triggered, FView, &TImageView::Fit);
    connect(FActions[actZoomWidth], &QAction::triggered, FView, &TImageView::FitWidth);
    // Angles count to the left, so a quarter turn to the right is 270.
    connect(FActions[actRotateLeft], &QAction::triggered, this, [this] { RotateBy(90); });
    connect(FActions[actRotateRight], &QAction::triggered, this, [this] { RotateBy(270); });
    connect(FActions[actPreviousImage], &QAction::triggered, this, [this] { PreviousImage(); });
    connect(FActions[actNextImage], &QAction::triggered, this, [this] { NextImage(); });
    connect(FActions[actAddPolygonsToBuffer], &QAction::triggered, this,
            [this] { AddSelectedPolygonsToBuffer(); });
    connect(FActions[actClearPolygonBuffer], &QAction::triggered, this,
            [this] { ClearPolygonBuffer(); });
    FModeGroup = new QActionGroup(this);
    // Lets a click release the button that is down, leaving none down, which a plain exclusive
    // group does not allow. ChooseMode takes that state as the wish to hide the selection.
    FModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [action, mode] : ModeButtons) {
        FActions[action]->setCheckable(true);
        FModeGroup->addAction(FActions[action]);
        connect(FActions[action], &QAction::toggled, this,
                [this, a = action](bool down) { ChooseMode(a, down); });
    }
    // Sends toggled and so sets the first mode through ChooseMode. It has to follow the
    // connections above, or nobody would hear it.
    FActions[actModeSelect]->setChecked(true);
    connect(FActions[actSelectScanner], &QAction::triggered, this, [this] { SelectScanner(); });
    connect(FActions[actPrinterSetup], &QAction::triggered, this, [this] { PrinterSetup(); });
    connect(FActions[actPrint], &QAction::triggered, this, [this] { Print(); });
    connect(FActions[actAcquire], &QAction::triggered, this, [this] { Acquire(); });
}

void TMainForm::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    for (TMainAction a : {actSelectScanner, actAcquire, actOpen}) file->addAction(FActions[a]);
    file->addSeparator();
    file->addAction(FActions[actSaveAs]);
    file->addAction(FActions[actCompare]);
    file->addAction(FActions[actDxfExport]);
    file->addAction(FActions[actPrinterSetup]);
    file->addAction(FActions[actPrint]);
    file->addSeparator();
    file->addAction(FActions[actClose]);
    // Never shown, but their shortcuts answer.
    for (TMainAction a : {actNew, actSave}) {
        file->addAction(FActions[a]);
        FActions[a]->setVisible(false);
        addAction(FActions[a]);
    }
    QAction* exit = file->addAction("E&xit");
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu("&Edit");
    for (TMainAction a : {actUndo, actCut, actCopy, actPaste, actPasteToRect, actPasteToPoint,
                          actFillSelected, actCrop})
        edit->addAction(FActions[a]);
    QMenu* image = menuBar()->addMenu("&Image");
    for (TMainAction a :
         {actColorAdjust, actNegative, actGrayScale, actReduceColors, actRemoveNoise, actConvertBW,
          actEdgeDetection, actSkewDetection, actResize, actResample, actClear})
        image->addAction(FActions[a]);
    QMenu* tools = menuBar()->addMenu("&Tools");
    for (TMainAction a :
         {actEffects, actRotate, actVerticalFlip, actHorizontalFlip, actZoomProperties})
        tools->addAction(FActions[a]);
    // The view asks for this menu through PopupRequested, on a right click outside zoom mode.
    // Entries taken from FActions follow the enabling done in UpdateMenus, while those made here
    // have no such link.
    FPopup = new QMenu(this);
    FPopup->addAction(FActions[actCopy]);
    FPopup->addAction(FActions[actPaste]);
    FPopup->addAction("P&aste Rect", this, [this] { PasteToRect(); });
    FPopup->addAction(FActions[actUnselect]);
    FPopup->addAction("Select Annotation &Object", this, [this] { ChooseTool(atSelectObject); });
    FPopup->addAction("P&roperties", this, [this] { FProperties->show(); });
    FPopup->addAction(FActions[actAddPolygonsToBuffer]);
    FPopup->addAction(FActions[actClearPolygonBuffer]);
}

void TMainForm::CreateToolBar() {
    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar");
    for (TMainAction a : {actAcquire, actOpen, actSaveAs, actPrint}) bar->addAction(FActions[a]);
    bar->addSeparator();
    for (TMainAction a : {actUndo, actCut, actCopy, actPaste, actCrop}) bar->addAction(FActions[a]);
    bar->addSeparator();
    FZoomBox = new QComboBox(bar);
    FZoomBox->setEditable(true);
    // Keeps typed zooms out of the list. textActivated below comes from the user's choice or Enter
    // and not from setEditText, so ShowZoom can write into the box without setting the zoom again.
    FZoomBox->setInsertPolicy(QComboBox::NoInsert);
    FZoomBox->addItems({"Fit", "25", "33", "50", "100", "200", "300", "400", "600", "1600"});
    bar->addWidget(FZoomBox);
    connect(FZoomBox, &QComboBox::textActivated, this, &TMainForm::ApplyZoomText);
    for (TMainAction a : {actZoomFit, actZoomWidth}) bar->addAction(FActions[a]);
    bar->addSeparator();
    for (const auto& [action, mode] : ModeButtons) bar->addAction(FActions[action]);
    bar->addSeparator();
    for (TMainAction a : {actRotateLeft, actRotateRight, actPreviousImage, actNextImage})
        bar->addAction(FActions[a]);
}

// A button going down drops the annotation tool, since the layer is offered presses before the
// mouse mode and could keep them. When one button replaces another, the none_of test finds the new
// one checked and the selection stays shown.
void TMainForm::ChooseMode(TMainAction action, bool down) {
    for (const auto& [a, mode] : ModeButtons) {
        if (a != action) continue;
        if (down) {
            FLayer->DeselectAll();
            FLayer->SetTool(atNone, ObjectStyle());
            FView->SetMouseMode(mode);
            FView->SetSelectionShown(true);
        } else if (std::none_of(ModeButtons.begin(), ModeButtons.end(),
                                [this](const auto& m) { return FActions[m.first]->isChecked(); })) {
            // No button down: the selection is hidden, the mode stays.
            FView->SetSelectionShown(false);
        }
    }
}

QString TMainForm::StatusText(int panel) const {
    return FPanels[size_t(panel)]->text();
}

void TMainForm::ShowZoom() {
    FZoomBox->setEditText(QString::fromStdString(ZoomText(FView->Zoom())));
}

void TMainForm::ShowImageStatus(const std::string& fileType, int32_t dpi) {
    const QImage& image = FView->Image();
    FPanels[1]->setText(QString::asprintf("Size= %d x %d, DPI=%d FileType=%s", image.width(),
                                          image.height(), dpi, fileType.c_str()));
    FPanels[2]->setText(QString::asprintf("BitsPerPixel=%d", BitsPerPixelOf(image)));
}

void TMainForm::ShowLoaded(const std::string& path) {
    setWindowTitle(QString::fromStdString(ViewCaption + path));
    QApplication::setApplicationDisplayName(QString::fromStdString(AppTitle + path));
}

// Fits the picture when it is larger than the view or when the zoom left by the last picture is
// below 100; otherwise a small picture keeps the present zoom. With room for 800 x 600, a picture
// of 4000 x 3000 goes to 20 percent.
void TMainForm::ShowPicture(QImage image) {
    FView->SetImage(std::move(image));
    const QSize room = FView->maximumViewportSize();
    if (FView->Image().width() > room.width() || FView->Image().height() > room.height() ||
        FView->Zoom() < 100)
        FView->Fit();
}

// Takes the file by its extension or, failing that, by its content. FOpenFileName is set here
// because LoadImageFile leaves it alone, and Compare and the open dialog start from it.
void TMainForm::OpenCommandLineFile() {
    if (FArgs.empty()) {
        FView->setFocus();
        return;
    }
    const std::string& file = FCommandLineFile;
    if (IsAcceptedByExtension(file) || IsImageByContent(file)) {
        LoadImageFile(file);
        FOpenFileName = file;
    } else {
        platform::MessageDlg("Unknown file format", platform::mtInformation,
                             platform::TMsgDlgButtons{platform::mbOK}, this);
    }
    FView->setFocus();
}

// The name goes into the titles alone; no file is made. Clearing FSavedFile sends the next Save to
// the Save As dialog, and a DPI of 0 means unknown, for which Print takes 96.
void TMainForm::ShowBlank(const std::string& name) {
    QImage blank(BlankSide, BlankSide, QImage::Format_RGB32);
    blank.fill(Qt::white);
    FView->SetImage(std::move(blank));
    FSavedFile.clear();
    FFileType.clear();
    FDpi = 0;
    ShowLoaded(name);
}

void TMainForm::ResetProgress() {
    FProgress->setValue(0);
}

void TMainForm::NewImage() {
    ShowBlank("New1.jpg");
}

// A path that does not exist gives a blank picture titled with it, not an error. FOpenFileName is
// left to the callers, so Compare can show its temporary result through here and still know which
// file it started from.
void TMainForm::LoadImageFile(const std::string& path) {
    if (!Exists(path)) {
        ShowBlank(path);
        return;
    }
    std::string source = path;
    // A CALS file is converted to another file, and that one is read, while the title still gets
    // the path asked for. An empty name means the conversion failed; the picture shown so far then
    // stays.
    if (IsCalsExtension(path)) {
        source = FConversions->ConvertCals(path);
        if (source.empty()) {
            platform::MessageDlg(imaging::kFileNotReadable + path, platform::mtError,
                                 platform::TMsgDlgButtons{platform::mbOK}, this);
            return;
        }
    }
    QImage image;
    TImageInfo info;
    std::string error;
    FLayer->Clear();
    if (!ReadImageFile(source, image, info, error)) {
        platform::MessageDlg(error, platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
        return;
    }
    ShowPicture(std::move(image));
    // The new picture has no saved file of its own yet, so Save must ask for a name instead of
    // writing over the file saved last.
    FSavedFile.clear();
    FFileType = info.FileType;
    FDpi = info.Dpi;
    ResetProgress();
    ShowZoom();
    ShowImageStatus(FFileType, FDpi);
    ShowLoaded(path);
}

// The folder list and FNavigationFile are not changed, so Previous and Next go on from their last
// place in the command-line file's folder, not from the file opened here.
void TMainForm::OpenClick() {
    std::string file = FOpenFileName;
    if (!platform::OpenFileDialog(this, "Open", OpenFilter, file)) return;
    FOpenFileName = file;
    LoadImageFile(file);
}

// The index is lowered before it is used and stops at 0, without a wrap to the end of the list. An
// index below 0 stops here as well.
void TMainForm::PreviousImage() {
    if (FFolderIndex <= 0) return;
    FNavigationFile = FOpenFileName = FFolderList[size_t(--FFolderIndex)];
    LoadImageFile(FNavigationFile);
}

void TMainForm::NextImage() {
    // With three files the last index is 2, and 2 + 1 >= 3 ends the walk. An index below 0 means
    // no place in the list, so the first file is not opened by chance.
    if (FFolderIndex < 0 || FFolderIndex + 1 >= int32_t(FFolderList.size())) return;
    FNavigationFile = FOpenFileName = FFolderList[size_t(++FFolderIndex)];
    LoadImageFile(FNavigationFile);
}

// Without arguments this is the file opened last, otherwise the command-line file. With the delete
// switch, /tmp/x/plan.tif becomes plan.tif in the pictures folder.
std::string TMainForm::ProposedSaveName() const {
    if (FArgs.empty()) return FOpenFileName;
    // A temporary copy is deleted on exit: work saved under its own name would go with it.
    if (FDeleteSwitch)
        return platform::JoinPath(PicturesFolder(), platform::ExtractFileName(FCommandLineFile));
    return FCommandLineFile;
}

void TMainForm::SaveAs() {
    std::string path = ProposedSaveName();
    int32_t format = path.empty() ? 0 : std::max(SaveFormatOf(path), 0);
    if (!platform::SaveFileDialog(this, "Save As", SaveFilter(), path, format)) return;
    setWindowTitle(QString::fromStdString(path));
    // Annotations live in the layer, while the file is written from the view's picture alone, so
    // they have to be drawn into that picture first.
    BurnAnnotations();
    std::string error;
    if (!WriteImageFile(FView->Image(), path, format, error)) {
        platform::MessageDlg(error, platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
        return;
    }
    FSavedFile = path;
    FSavedFormat = format;
    // Asked after the writing, when the file surely exists. closeEvent uses the flag to put its
    // question before the saved work is deleted.
    if (FDeleteSwitch && SameFile(path, FCommandLineFile)) FSavedOverCommandLineFile = true;
    ResetProgress();
    ShowImageStatus(FFileType, FDpi);
}

// Writes to the name and format of the last Save As. SaveAs stores both after a write that
// succeeded, so a failed one leaves the earlier target in force.
void TMainForm::Save() {
    if (FSavedFile.empty()) {
        SaveAs();
        return;
    }
    std::string error;
    if (!WriteImageFile(FView->Image(), FSavedFile, FSavedFormat, error)) {
        platform::MessageDlg(error, platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
        return;
    }
    ResetProgress();
    ShowImageStatus(FFileType, FDpi);
}

// Runs whenever the window becomes active, which includes the return from a dialog. Setting the
// mode again also ends a polygon being traced, as SetMouseMode does that for any mode.
void TMainForm::UpdateMenus() {
    for (QAction* action : FActions) action->setEnabled(true);
    FActions[actUndo]->setEnabled(CanUndo());
    FZoomBox->setEnabled(true);
    for (const auto& [action, mode] : ModeButtons)
        if (FActions[action]->isChecked()) FView->SetMouseMode(mode);
    ShowZoom();
}

// Shows a copy of the first picture with the differing pixels in red. Pictures of 100 x 80 and 90
// x 100 are compared over 90 x 80; what lies beyond keeps the first picture's pixels and is not
// counted. Without a difference the first file is loaded again, unmarked.
void TMainForm::Compare() {
    const std::string first = FOpenFileName;
    if (!Exists(first)) return;
    std::string second = FOpenFileName;
    if (!platform::OpenFileDialog(this, "Compare Images: Open the Second Image", OpenFilter,
                                  second))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage a, b;
    TImageInfo info;
    std::string error;
    const bool read = ReadImageFile(first, a, info, error) && ReadImageFile(second, b, info, error);
    QApplication::restoreOverrideCursor();
    if (!read) {
        platform::MessageDlg(error, platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
        return;
    }
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    QImage result = a.convertToFormat(QImage::Format_RGB888);
    FDifferingPixels = 0;
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        uchar* out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The top byte of a pixel holds no colour in this format, so the mask leaves it out of
            // the comparison. The result has three bytes a pixel in the order red, green, blue,
            // hence the offsets from 3 * x.
            if ((ra[x] & 0xFFFFFF) == (rb[x] & 0xFFFFFF)) continue;
            ++FDifferingPixels;
            out[3 * x] = 255;
            out[3 * x + 1] = out[3 * x + 2] = 0;
        }
    }
    if (FDifferingPixels == 0) {
        LoadImageFile(first);
        return;
    }
    // A file of this window's own, so two editors never take each other's result.
    const std::string folder = platform::MakePrivateTemporaryFolder("rastiv");
    const std::string shown = platform::JoinPath(folder, "$$$.png");
    // An empty folder name means that none could be made. It is tested first, so that nothing is
    // written to a path without a folder.
    if (folder.empty() || !result.save(QString::fromStdString(shown), "PNG")) {
        platform::MessageDlg("Cannot write " + shown, platform::mtError,
                             platform::TMsgDlgButtons{platform::mbOK}, this);
    } else {
        LoadImageFile(shown);
    }
    // The view holds the picture in memory by now, so the folder can go, and it goes after a
    // failed write too.
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
}

// Collects outlines for a later DXF export. The magic wand's pixels have no points, so a selection
// made with it alone adds nothing. The points are a reference into the view, so they are copied
// before Deselect clears them.
void TMainForm::AddSelectedPolygonsToBuffer() {
    const std::vector<QPoint>& points = FView->SelectionPoints();
    if (points.empty()) return;
    std::vector<TPolyPoint> selection;
    selection.reserve(points.size());
    for (const QPoint& p : points) selection.push_back({p.x(), p.y()});
    // Made on first use, because ExportSelectedPolygons takes the buffer's mere existence as
    // something to export.
    if (!FPolygonBuffer) FPolygonBuffer.emplace();
    AddSelection(*FPolygonBuffer, selection, SelectionSeparator);
    FView->Deselect();
}

void TMainForm::ExportSelectedPolygons() {
    if (FView->SelectionPoints().empty() && !FPolygonBuffer) return;
    std::string path;
    if (!FNavigationFile.empty())
        path = platform::JoinPath(platform::ExtractFileDir(FNavigationFile), "");
    if (!platform::SaveFileDialog(this, "DXF Export", "DXF|*.dxf", path)) {
        FView->Deselect();
        return;
    }
    // Comes before the check for an existing file, so that the question is about the name that is
    // really written: plan becomes plan.DXF.
    if (platform::ExtractFileExt(path).empty()) path += ".DXF";
    if (Exists(path) &&
        platform::MessageDlg(
            "The file " + path + " already exists. Replace it?", platform::mtConfirmation,
            platform::TMsgDlgButtons{platform::mbYes, platform::mbNo}, this) != platform::mrYes)
        return;
    // Written from a copy: a file that cannot be written leaves buffer and selection as they were.
    TPolygonBuffer polygons = FPolygonBuffer.value_or(TPolygonBuffer());
    std::vector<TPolyPoint> selection;
    for (const QPoint& p : FView->SelectionPoints()) selection.push_back({p.x(), p.y()});
    AddSelection(polygons, selection, SelectionSeparator);
    const std::string text = PolygonsDxf(polygons, FView->Image().height());
    try {
        platform::WriteFileBytes(
            path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
        platform::MessageDlg(e.what(), platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
        return;
    }
    // After a successful write the buffer holds the selection as well, so the next export contains
    // these polygons again until the buffer is cleared.
    FPolygonBuffer = std::move(polygons);
    FView->Deselect();
}

void TMainForm::SelectScanner() {
    std::string error;
    const std::vector<TScannerDevice> devices = ScannerDevices(error);
    if (devices.empty()) {
        platform::MessageDlg(error.empty() ? "No scanner found" : error, platform::mtError,
                             platform::TMsgDlgButtons{platform::mbOK}, this);
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle("Select Source");
    auto* list = new QListWidget(&dialog);
    // Rows are added in the order of the devices, so the chosen row serves as the index at the
    // end. The scanner chosen earlier is found by its name and preselected; failing that, the
    // first row is.
    for (const TScannerDevice& d : devices) {
        list->addItem(QString::fromStdString(d.Name + "  " + d.Description));
        if (d.Name == FScannerDevice) list->setCurrentRow(list->count() - 1);
    }
    if (list->currentRow() < 0) list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (platform::ExecDialog(dialog) != QDialog::Accepted || list->currentRow() < 0) return;
    FScannerDevice = devices[size_t(list->currentRow())].Name;
}

// Without a chosen scanner the first one found is used for this scan, and FScannerDevice stays
// empty, so the next call looks again. ScanImage is skipped when there is no device, so error
// still holds what the search reported.
void TMainForm::Acquire() {
    std::string device = FScannerDevice, error;
    if (device.empty()) {
        const std::vector<TScannerDevice> devices = ScannerDevices(error);
        if (!devices.empty()) device = devices.front().Name;
    }
    QImage image;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool scanned = !device.empty() && ScanImage(device, image, error);
    QApplication::restoreOverrideCursor();
    if (!scanned) {
        platform::MessageDlg(error.empty() ? "No scanner found" : error, platform::mtError,
                             platform::TMsgDlgButtons{platform::mbOK}, this);
        return;
    }
    ShowPicture(std::move(image));
    FFileType.clear();
    FDpi = 0;
    ShowZoom();
    ShowImageStatus(FFileType, FDpi);
}

// Takes whole percents from 1 up: 33.7 becomes 33, while 0.5 and 150% are refused with a message
// and the box goes back to the present zoom. The view limits large numbers, so 9000 gives 6400,
// and ZoomChanged writes that into the box.
void TMainForm::ApplyZoomText(const QString& text) {
    if (text == "Fit") {
        FView->Fit();
    } else {
        bool ok = false;
        const double zoom = text.trimmed().toDouble(&ok);
        if (!ok || zoom < 1) {
            platform::ShowMessage(
                platform::EConvertError::InvalidInteger(text.toStdString()).what(), this);
            ShowZoom();
            return;
        }
        FView->SetZoom(std::trunc(zoom));
    }
    FView->setFocus();
}

// Returns true for a key it has used up. Arrows act on the press and scroll by a quarter of the
// viewport's width, vertically too; the other keys act on the release. Plus and minus count from
// the number pad alone and multiply or divide by 1.5, so 100 goes to 150 and back.
bool TMainForm::HandleKey(int key, bool numpad, bool press) {
    const int32_t quarter = FView->viewport()->width() / 4;
    if (press) {
        switch (key) {
            case Qt::Key_Left:
                FView->ScrollBy(-quarter, 0);
                return true;
            case Qt::Key_Right:
                FView->ScrollBy(quarter, 0);
                return true;
            case Qt::Key_Up:
                FView->ScrollBy(0, -quarter);
                return true;
            case Qt::Key_Down:
                FView->ScrollBy(0, quarter);
                return true;
            default:
                return false;
        }
    }
    switch (key) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_PageUp:
            PreviousImage();
            return true;
        case Qt::Key_PageDown:
            NextImage();
            return true;
        case Qt::Key_Home:
            FView->Fit();
            return true;
        case Qt::Key_Plus:
            if (!numpad) return false;
            FView->SetZoom(FView->Zoom() * KeyZoomStep);
            return true;
        case Qt::Key_Minus:
            if (!numpad) return false;
            FView->SetZoom(FView->Zoom() / KeyZoomStep);
            return true;
        default:
            return false;
    }
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) UpdateMenus();
    return QMainWindow::event(event);
}

// Sees key events before their widgets do and takes those of widgets in this window, so dialogs
// keep their own. The widget test also passes over the native window object, which is sent the
// same key first and would make it count twice. Repeats of a held key go on to the widget.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The zoom box's own editing keys stay with it.
        const bool inZoomBox =
            FZoomBox->isAncestorOf(static_cast<QWidget*>(watched)) || watched == FZoomBox;
        // A text typed over an annotation keeps every key.
        const bool editing =
            watched->inherits("QPlainTextEdit") ||
            (inZoomBox && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                           key->key() == Qt::Key_Home));
        if (!editing && !key->isAutoRepeat() &&
            HandleKey(key->key(), key->modifiers() & Qt::KeypadModifier, type == QEvent::KeyPress))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Answering no sets FKeepCommandLineFile, which the destructor reads before deleting; the window
// closes either way. The question comes up when Save As wrote over the temporary copy itself.
void TMainForm::closeEvent(QCloseEvent* event) {
    WriteSettings();
    if (FDeleteSwitch && FSavedOverCommandLineFile && Exists(FCommandLineFile))
        FKeepCommandLineFile =
            platform::MessageDlg("Your work was saved as " + FCommandLineFile +
                                     ", a temporary copy that is deleted now. Delete it?",
                                 platform::mtConfirmation,
                                 platform::TMsgDlgButtons{platform::mbYes, platform::mbNo},
                                 this) != platform::mrYes;
    QMainWindow::closeEvent(event);
}

void TMainForm::ReadSettings() {
    if (FSettingsFile.empty()) return;
    const platform::TIniFile ini(FSettingsFile);
    // Missing entries give -1 or 0, which the tests below pass over, so the size from the
    // constructor and the position chosen by the system stay.
    const int32_t left = ini.ReadInteger("Placement", "Left", -1);
    const int32_t top = ini.ReadInteger("Placement", "Top", -1);
    const int32_t width = ini.ReadInteger("Placement", "Width", 0);
    const int32_t height = ini.ReadInteger("Placement", "Height", 0);
    if (width > 0 && height > 0) resize(width, height);
    if (left >= 0 && top >= 0) move(left, top);
    setWindowState(ini.ReadInteger("Formstate", "size", 1) == 1 ? Qt::WindowNoState
                                                                : Qt::WindowMaximized);
    FView->SetZoomFilter(ini.ReadInteger("Zoom", "Filter", DefaultZoomFilter));
    for (size_t i = 0; i < PrintEditNames.size(); ++i) {
        QLineEdit* edit = FPrint->Edit(TPrintEdit(i));
        edit->setText(QString::fromStdString(
            ini.ReadString("Print", PrintEditNames[i], edit->text().toStdString())));
    }
    TAnnotationStyle style;
    style.PenColor = ini.ReadColor("Annotation", "PenColor", style.PenColor);
    style.FillColor = ini.ReadColor("Annotation", "FillColor", style.FillColor);
    style.PenWidth = ini.ReadInteger("Annotation", "PenWidth", style.PenWidth);
    style.FontName = ini.ReadString("Annotation", "FontName", style.FontName);
    style.FontSize = ini.ReadInteger("Annotation", "FontSize", style.FontSize);
    style.FontStyle = ini.ReadInteger("Annotation", "FontStyle", style.FontStyle);
    FStyle = style;
    ShowStyleInPanel();
    ApplyProperties();
}

void TMainForm::WriteSettings() {
    if (FSettingsFile.empty()) return;
    std::error_code ec;
    fs::create_directories(platform::ExtractFileDir(FSettingsFile), ec);
    platform::TIniFile ini(FSettingsFile);
    // The placement of a maximised window is not written, so the last normal one stays in the file
    // and is there when the window is made normal again.
    const bool normal =
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (normal) {
        ini.WriteInteger("Placement", "Left", x());
        ini.WriteInteger("Placement", "Top", y());
        ini.WriteInteger("Placement", "Width", width());
        ini.WriteInteger("Placement", "Height", height());
    }
    ini.WriteInteger("Formstate", "size", normal ? 1 : 0);
    ini.WriteInteger("Zoom", "Filter", FView->ZoomFilter());
    for (size_t i = 0; i < PrintEditNames.size(); ++i)
        ini.WriteString("Print", PrintEditNames[i],
                        FPrint->Edit(TPrintEdit(i))->text().toStdString());
    ini.WriteColor("Annotation", "PenColor", FStyle.PenColor);
    ini.WriteColor("Annotation", "FillColor", FStyle.FillColor);
    ini.WriteInteger("Annotation", "PenWidth", FStyle.PenWidth);
    ini.WriteString("Annotation", "FontName", FStyle.FontName);
    ini.WriteInteger("Annotation", "FontSize", FStyle.FontSize);
    ini.WriteInteger("Annotation", "FontStyle", FStyle.FontStyle);
}

// The printer's setup lies beside the settings file. Without settings the name is empty, and
// PrinterSetup and RestorePrinter then leave the disk alone.
std::string TMainForm::PrinterSetupFile() const {
    if (FSettingsFile.empty()) return {};
    return platform::JoinPath(platform::ExtractFileDir(FSettingsFile), "PrintrSetup.cfg");
}

void TMainForm::PrinterSetup() {
    if (!platform::PrintDialog(this, *FPrinter)) return;
    const std::string file = PrinterSetupFile();
    if (file.empty()) return;
    std::error_code ec;
    fs::create_directories(platform::ExtractFileDir(file), ec);
    try {
        platform::TIniFile ini(file);
        ini.WriteString("Printer", "Name", FPrinter->printerName().toStdString());
        ini.WriteString("Printer", "OutputFile", FPrinter->outputFileName().toStdString());
        ini.WriteInteger("Printer", "Landscape",
                         FPrinter->pageLayout().orientation() == QPageLayout::Landscape);
    } catch (const std::exception& e) {
        platform::MessageDlg(e.what(), platform::mtError, platform::TMsgDlgButtons{platform::mbOK},
                             this);
    }
}

// An output file wins over a printer's name and is written as PDF. When neither can be used, the
// function returns before the orientation is applied, so the printer stays as it is.
void TMainForm::RestorePrinter() {
    const std::string file = PrinterSetupFile();
    if (!Exists(file)) return;
    const platform::TIniFile ini(file);
    const QString name = QString::fromStdString(ini.ReadString("Printer", "Name", ""));
    const QString output = QString::fromStdString(ini.ReadString("Printer", "OutputFile", ""));
    // A printer that is no longer installed is not restored.
    if (!output.isEmpty()) {
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setOutputFileName(output);
    } else if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) {
        FPrinter->setPrinterName(name);
    } else {
        return;
    }
    FPrinter->setPageOrientation(ini.ReadInteger("Printer", "Landscape", 0)
                                     ? QPageLayout::Landscape
                                     : QPageLayout::Portrait);
}

void TMainForm::Print() {
    if (FView->Image().isNull()) return;
    // Has to run before paperRect is asked, since the restored orientation swaps the paper's
    // sides. The paper is given in inches and the DPI brings the picture to the same scale: with
    // none known 96 is taken, so 960 pixels count as 10 inches.
    RestorePrinter();
    FPrint->SetPicture(FView->Image(), FDpi > 0 ? FDpi : 96,
                       FPrinter->paperRect(QPrinter::Inch).size());
    if (platform::ExecDialog(*FPrint) != QDialog::Accepted) return;
    FPrint->PrintOn(*FPrinter);
}

// An empty XDG_CONFIG_HOME counts as unset, as the XDG standard asks. Next comes .config under
// HOME, and /.config if there is no HOME either.
std::string SettingsFileName() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string folder =
        config && *config ? std::string(config) : platform::JoinPath(home ? home : "/", ".config");
    return platform::JoinPath(folder, "QELdesk/rastiv.ini");
}

int RunProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("rastiv");
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's own name, so that the form finds the file in front.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // Declared after app and so destroyed before it, which lets the form's destructor still use
    // qApp.
    TMainForm window(std::move(args), SettingsFileName());
    window.show();
    return app.exec();
}

}  // namespace rastiv

#include "moc_MainForm.cpp"
