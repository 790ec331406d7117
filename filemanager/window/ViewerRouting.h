#pragma once
// "Fullscreen View" (F3, Shift+F3, Ctrl+F3, the View button, the History tab's "View") and
// "Open as": the focused file goes to the viewer of its kind. The companions and the outside
// viewers are programs in the program folder; each is started with an argument list, the file
// one argument of its own whatever its name holds. An archive entry is extracted into the work
// folder first and its viewer told to delete it on exit.
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

namespace qeldesk {

class Tfrv;

enum class TViewer : uint8_t {
    Dornel,         // outside viewer of older drawings, plot files and documents
    Dornelc,        // outside viewer of newer drawings and vector files
    Rastiv,         // the image editor
    PreviewWindow,  // the program's own "Preview" window
    TextEditor,     // QELtedit, as text or hex view
};

// The Options' choices the built-in routing reads.
struct TViewerOptions {
    int32_t Rd2004 = 0;  // 0 dornelc for every drawing, 1 for R2004 and later only
    int32_t RdPlt = 1;   // 0 dornel for plot files, 1 dornelc
};

// One request: the file on disk (an archive entry already extracted) and its trigger's keys.
struct TViewRequest {
    std::string Path;
    bool FromArchive = false;
    bool Shift = false;
    bool Ctrl = false;
};

// The program names in the program folder.
inline constexpr const char* kRastiv = "rastiv";
inline constexpr const char* kTextEditor = "QELtedit";
inline constexpr const char* kDornel = "dornel";
inline constexpr const char* kDornelc = "dornelc";

// Whether the built-in routing takes the file (else it goes to the text editor): an extension
// of the picture or viewer lists, but not a plot file that is PostScript.
bool HasBuiltInViewer(const TViewRequest& request);
// The viewer of a file the built-in routing takes; rastivPresent tells the image editor is
// there.
TViewer ChooseViewer(const TViewRequest& request, const TViewerOptions& options,
                     bool rastivPresent);
// The arguments the viewer's program gets for the file.
std::vector<std::string> ViewerArguments(TViewer viewer, const TViewRequest& request);

class TViewerRouting : public QObject {
    Q_OBJECT
public:
    // Connects the window's view commands and adds "Open as" to its file views' menu.
    explicit TViewerRouting(Tfrv& window);

    // The routing with the trigger's keys.
    void aViewerExecute();
    void viewonlyExecute();
    void view2004Execute();
    void tbViewClick();
    // The History tab's "View": that file, with no keys.
    void ViewHistoryFile(const std::string& path);
    // "Open as".
    void mnDWG1Click();
    void mnTXT1Click();
    void mnHTML1Click();
    void HPGL21Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps of the routing: the file picked, then the program chosen and started.
    bool PickFile(TViewRequest& request);
    void Route(TViewRequest request);
    bool StartViewer(TViewer viewer, const TViewRequest& request);
    bool StartProgram(const std::string& name, const std::vector<std::string>& args);
    void ShowInPreviewWindow(const TViewRequest& request);
    std::string ProgramPath(const std::string& name) const;
    TViewerOptions Options() const;

    Tfrv& FWindow;
    // The keys of the trigger: the press on the View button, or Shift+F3 and Ctrl+F3.
    bool FShift = false, FCtrl = false;
    std::string FHistoryFile;
    bool FFromHistory = false;
};

}  // namespace qeldesk
