#pragma once
// The image editor's main window: the view, its tool bar and zoom box, the menus, the status
// bar, loading and stepping through a folder's pictures, Save As, Compare, the polygon buffer's
// DXF export and the settings; and the files it deletes when it ends.
#include <QImage>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companions/imageeditor/Annotations.h"
#include "companions/imageeditor/PolygonExport.h"

class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;

namespace imaging {
class TRasterConversions;
}

namespace rastiv {

class TAnnotationLayer;
class TImageView;
class TPropertiesPanel;
class TfPrint;

enum TMainAction : uint8_t {
    actSelectScanner,
    actAcquire,
    actNew,
    actOpen,
    actSave,
    actClose,
    actSaveAs,
    actCompare,
    actDxfExport,
    actZoomFit,
    actZoomWidth,
    actModeSelect,
    actModePolygon,
    actModeCircle,
    actModeMagicWand,
    actModeHand,
    actModeZoom,
    actRotateLeft,
    actRotateRight,
    actPreviousImage,
    actNextImage,
    actAddPolygonsToBuffer,
    actClearPolygonBuffer,
    actUndo,
    actCut,
    actCopy,
    actPaste,
    actPasteToRect,
    actPasteToPoint,
    actFillSelected,
    actCrop,
    actUnselect,
    actNegative,
    actGrayScale,
    actReduceColors,
    actRemoveNoise,
    actConvertBW,
    actEdgeDetection,
    actSkewDetection,
    actResize,
    actResample,
    actClear,
    actRotate,
    actVerticalFlip,
    actHorizontalFlip,
    actZoomProperties,
    actPrinterSetup,
    actPrint,
    actColorAdjust,
    actEffects,
    MainActionCount
};

inline constexpr const char* EditorCaption = "QEL Image Editor";
inline constexpr const char* ViewCaption = "QEL Image View:  ";
inline constexpr const char* AppTitle = "QEL Lumo:";

// What new annotation objects look like; kept with the settings.
struct TAnnotationStyle {
    int32_t PenColor = 0x0000FF;   // 0x00BBGGRR: red
    int32_t FillColor = 0x00FFFF;  // yellow
    int32_t PenWidth = 2;
    std::string FontName = "MS Sans Serif";
    int32_t FontSize = 12;
    int32_t FontStyle = 0;  // bits: bold 1, italic 2, underline 4, strike-out 8
    bool operator==(const TAnnotationStyle&) const = default;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line after the program's name. The settings are read from settingsFile
    // now and written there when the window closes.
    TMainForm(std::vector<std::string> args, std::string settingsFile);
    ~TMainForm() override;

    // The start's opening of the command-line file (run on the first idle moment).
    void OpenCommandLineFile();
    void LoadImageFile(const std::string& path);
    // The blank picture under the name "New1.jpg".
    void NewImage();
    // Saves under the name the last Save As chose; without one it is Save As.
    void Save();
    void PreviousImage();
    void NextImage();
    void SaveAs();
    void Compare();
    void AddSelectedPolygonsToBuffer();
    void ClearPolygonBuffer() { FPolygonBuffer.reset(); }
    void ExportSelectedPolygons();
    // The scanner list to choose the device Acquire scans from, and one scan into the view.
    void SelectScanner();
    void Acquire();
    const std::string& ScannerDevice() const { return FScannerDevice; }
    // The zoom box's text: "Fit" or a percentage.
    void ApplyZoomText(const QString& text);

    // Edit, Image and Tools commands (the dialogs' commands ask first).
    void Undo();
    bool CanUndo() const { return !FUndoImage.isNull(); }
    void CopySelection();
    void CutSelection();
    void Paste();
    void PasteToRect();
    // What a click in the view does while "Paste to Point" waits for it.
    void PasteAtPoint(const QPoint& at);
    bool PasteAtPointPending() const { return FPasteAtPointPending; }
    void FillSelected();
    void Crop();
    void AskReduceColors();
    void RemoveNoise();
    void ConvertToBW();
    void DetectSkew();
    void AskResize(bool resample);
    void AskRotate();
    void AskZoomProperties();
    // The preview dialog of Color Adjust, or of Effects.
    void AskPreview(bool effects);

    // The printer set-up dialog, its choice kept in "PrintrSetup.cfg" beside the settings; and
    // the print dialog for the picture, printing on OK.
    void PrinterSetup();
    void Print();
    TfPrint& PrintForm() const { return *FPrint; }
    std::string PrinterSetupFile() const;

    // The annotation tools under the view and the properties panel's Apply.
    void ChooseTool(TAnnotationTool tool);
    void DeleteAnnotations();
    void ApplyProperties();
    TAnnotationLayer& Annotations() const { return *FLayer; }
    TPropertiesPanel& Properties() const { return *FProperties; }
    const std::vector<QWidget*>& ToolButtons() const { return FToolButtons; }

    TImageView& View() const { return *FView; }
    QAction* Action(TMainAction action) const { return FActions[action]; }
    QComboBox* ZoomBox() const { return FZoomBox; }
    QMenu* Popup() const { return FPopup; }
    QProgressBar* Progress() const { return FProgress; }
    // What the window re-enables and shows again whenever it becomes the active window.
    void UpdateMenus();
    QString StatusText(int panel) const;
    bool DeleteSwitch() const { return FDeleteSwitch; }
    const std::vector<std::string>& FolderList() const { return FFolderList; }
    int32_t FolderIndex() const { return FFolderIndex; }
    const std::string& NavigationFile() const { return FNavigationFile; }
    // The pixels the last Compare found different.
    int64_t DifferingPixels() const { return FDifferingPixels; }
    const std::optional<TPolygonBuffer>& PolygonBuffer() const { return FPolygonBuffer; }
    const TAnnotationStyle& AnnotationStyle() const { return FStyle; }
    void SetAnnotationStyle(const TAnnotationStyle& style) { FStyle = style; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void ChooseMode(TMainAction action, bool down);
    void ShowZoom();
    void ShowImageStatus(const std::string& fileType, int32_t dpi);
    void ShowLoaded(const std::string& path);
    void ShowPicture(QImage image);
    void ShowBlank(const std::string& name);
    void ResetProgress();
    void OpenClick();
    void RotateBy(int32_t degrees);
    void ConnectEditActions();
    QWidget* CreateToolPanel(QWidget* parent);
    TObjectStyle ObjectStyle() const;
    void AnnotationPlaced(TAnnotation& object);
    void ShowStyleInPanel();
    // A left click in the view while a paste or a colour pick waits for it.
    bool TakeViewClick(const QPoint& at);
    // The annotation objects drawn into the picture, as before saving it.
    void BurnAnnotations();
    void RestorePrinter();
    // Runs a command on the picture, keeping the picture before it for Undo.
    void ApplyEdit(const std::function<QImage(const QImage&)>& command);
    // The selection's bounding rectangle, or the whole picture without one.
    QRect SelectedRect() const;
    bool HandleKey(int key, bool numpad, bool press);
    void ReadSettings();
    void WriteSettings();
    std::string ProposedSaveName() const;

    std::vector<std::string> FArgs;
    std::string FSettingsFile;
    std::string FCommandLineFile;
    std::string FNavigationFile;
    std::string FOpenFileName;  // the open dialog's current file
    std::string FSavedFile;     // where the last Save As wrote, until another picture is shown
    int32_t FSavedFormat = -1;
    QImage FUndoImage;  // the picture before the last command; null once undone
    bool FPasteAtPointPending = false;
    bool FPickPenColor = false;
    bool FPickFillColor = false;
    std::unique_ptr<TAnnotationLayer> FLayer;
    TPropertiesPanel* FProperties = nullptr;
    QActionGroup* FModeGroup = nullptr;
    std::vector<QWidget*> FToolButtons;
    std::unique_ptr<QPrinter> FPrinter;
    TfPrint* FPrint = nullptr;
    bool FDeleteSwitch = false;
    bool FSavedOverCommandLineFile = false;
    bool FKeepCommandLineFile = false;
    std::vector<std::string> FFolderList;
    int32_t FFolderIndex = -1;
    int64_t FDifferingPixels = 0;
    std::string FScannerDevice;  // SANE's name; empty: the first device found
    std::string FFileType;
    int32_t FDpi = 0;
    TAnnotationStyle FStyle;
    std::optional<TPolygonBuffer> FPolygonBuffer;
    std::unique_ptr<imaging::TRasterConversions> FConversions;
    TImageView* FView = nullptr;
    QComboBox* FZoomBox = nullptr;
    QMenu* FPopup = nullptr;
    QProgressBar* FProgress = nullptr;
    std::array<QLabel*, 4> FPanels{};
    std::array<QAction*, MainActionCount> FActions{};
};

// The settings file: QELdesk/rastiv.ini in the XDG configuration folder.
std::string SettingsFileName();
int RunProgram(int argc, char** argv);

}  // namespace rastiv
