#pragma once
// The quick-view window a host shows a drawing in: a borderless child of the host's panel with
// the navigator, a small toolbar (fit, zoom, previous view, quarter turns, background swap,
// the layout list and "Stop Loading"), and the text and attribute dialogs opened by a click.
// A load lets the host's events run, so a close or a new file asked for during a load stops
// the load and takes effect once it has unwound.
#include <QWidget>
#include <memory>
#include <string>

#include "CAD/base/HebrewText.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace ravlin {

class TkwCADImage;
class TkwDrawingNavigator;
class TkwSelectionManager;

class Tfastdwg : public QWidget {
    Q_OBJECT
public:
    explicit Tfastdwg(QWidget* AParent);
    ~Tfastdwg() override;

    // Shows the file, or, during a load, stops that load and shows the file after it.
    void OpenNewFile(const std::string& AFileName);
    // Hides the window and frees it now, or once the load in progress has unwound.
    void CloseWindow();
    bool Loading() const { return FLoading; }

    TkwDrawingNavigator* Navigator() const { return kw; }
    TkwSelectionManager& Manager() const { return *FManager; }
    // The CAD image shown; null for other pictures.
    TkwCADImage* Img() const { return FImg; }
    // The metafile made from the PDF shown; empty when none.
    const std::string& TempEmf() const { return FTempEmf; }
    const std::string& FontTypesFile() const { return fntName; }
    const TkwFontTypeDictionary& FontTypes() const { return FFontTypes; }
    QComboBox* Layouts() const { return cbLayouts; }
    QPushButton* StopButton() const { return btn1; }
    QToolButton* PreviousViewButton() const { return ToolButton4; }
    QToolButton* SwapButton() const { return btn3; }
    // Why the last file could not be shown; empty when it was. The text stands where the
    // drawing would be and goes to the host as a status tip.
    const std::string& LoadError() const { return FLoadError; }
    QLabel* ErrorLabel() const { return lblError; }
    // True while the drawing follows the window's size: from its load until the user zooms.
    bool FollowsSize() const { return FFollowSize; }

    void FitToWindow();
    void ZoomBy(double AFactor);
    void PreviousView();
    // A drawing turns about its Z axis; any other picture is drawn turned into a new metafile.
    void RotateBy(double AAngle);
    void RotateMetafilePicture(double AAngle);
    void SwapBackground();
    void StopLoading();
    void ChooseLayout(int AIndex);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void LoadFile(const std::string& AFileName);
    void LoadFontTypes();
    // The PDF converted into a metafile of the process's own temporary folder; empty when it
    // could not be.
    std::string MetafileOfPdf(const std::string& APdf);
    // Removes the metafile this window made, and no other file.
    void RemoveTempEmf();
    void ShowSelectedEntityInfo();
    void ShowLoadError(const std::string& AFileName, const std::string& AReason);

    std::string fntName;
    std::string FTempEmf;
    TkwFontTypeDictionary FFontTypes;
    std::unique_ptr<TkwSelectionManager> FManager;
    TkwCADImage* FImg = nullptr;
    TkwDrawingNavigator* kw = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* btn3 = nullptr;
    QComboBox* cbLayouts = nullptr;
    QPushButton* btn1 = nullptr;
    QLabel* lblError = nullptr;
    std::string FLoadError;
    bool FFollowSize = false;
    bool FFitting = false;
    // The image being read while a load runs, as its progress reports name it.
    TkwCADImage* FLoadingImage = nullptr;
    bool FLoading = false;
    bool FCloseAsked = false;
    std::unique_ptr<std::string> FNextFile;
};

}  // namespace ravlin
