#pragma once
// The image editor's main window: the view, its tool bar and zoom box, the menus, the status
// bar, loading and stepping through a folder's pictures, Save As, Compare, the polygon buffer's
// DXF export and the settings; and the files it deletes when it ends.
#include <QImage>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companions/imageeditor/PolygonExport.h"

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;

namespace imaging {
class TRasterConversions;
}

namespace rastiv {

class TImageView;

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
    MainActionCount
};

inline constexpr const char* EditorCaption = "QEL Image Editor";
inline constexpr const char* ViewCaption = "QEL Image View:  ";
inline constexpr const char* AppTitle = "QEL Lumo:";

// What new annotation objects look like; kept with the settings.
struct TAnnotationStyle {
    int32_t PenColor = 0x000000;  // 0x00BBGGRR
    int32_t FillColor = 0xFFFFFF;
    int32_t PenWidth = 1;
    std::string FontName = "Sans Serif";
    int32_t FontSize = 10;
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
