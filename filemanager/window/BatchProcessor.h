#pragma once
// "AutoCAD &Batch Processor": one AutoLISP or script file run over a list of drawings in
// AutoCAD by automation and macros (or in IntelliCAD by automation alone); and the run itself,
// which the batch plot shares. A run is a timer-driven sequence of steps: every wait (for the
// active document, for a drawing's first answer, for the end of its work) polls on a timer
// with a time limit, and Cancel stops it between two polls.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace platform {
class TCadAutomation;
struct TCadReply;
}  // namespace platform

namespace qeldesk {

class Tfrv;

struct TCadWaitLimits {
    int32_t DocumentMs = 120000;  // the active document; a drawing's first answer
    int32_t WorkMs = 3600000;     // a drawing's script or plot
    int32_t PollMs = 250;
    int32_t ReplyMs = 10000;  // one automation call
};

enum class TCadRunEnd : uint8_t { Done, Stopped, Failed, TimedOut, Cancelled };

class TCadBatchRun {
public:
    struct TSteps {
        std::vector<std::string> ProgramIds;  // tried in order
        size_t Count = 0;
        // The drawing and the macro of item i; false stops the run (the user was told).
        std::function<bool(size_t i, std::string& drawing, std::string& macro)> Prepare;
        // Told when item i starts.
        std::function<void(size_t i, const std::string& drawing)> Started;
        // False stops the run at the program's version text (the user was told).
        std::function<bool(const std::string& version)> AcceptVersion;
        // USERS1 "complete" also ends a drawing's wait.
        bool UsersComplete = false;
        // Set: drawings are opened into the first document and left open.
        bool SameDocument = false;
        // Set: each drawing is worked by these calls alone, without waits or macro, and the
        // program is left running.
        std::function<platform::TCadReply(platform::TCadAutomation&, const std::string& drawing)>
            Direct;
    };

    TCadBatchRun();
    ~TCadBatchRun();
    TCadBatchRun(const TCadBatchRun&) = delete;
    TCadBatchRun& operator=(const TCadBatchRun&) = delete;

    void Start(TSteps steps);
    void Cancel();
    bool Running() const;
    // Told once when a run ends, with the message to show ("" for none).
    std::function<void(TCadRunEnd end, const std::string& message)> Finished;
    TCadWaitLimits Limits;

private:
    enum TState : uint8_t { sIdle, sDocument, sOpen, sAnswer, sWork };
    void Step();
    void Schedule(int32_t ms);
    void Wait(TState state, int32_t limitMs, std::string what);
    void Poll(bool done);
    void Setup();
    void Open();
    void Answered();
    void DrawingDone();
    void End(TCadRunEnd end, std::string message, bool quit);
    std::string Variable(const std::string& document, const char* name, bool& ok);

    TSteps FSteps;
    std::unique_ptr<platform::TCadAutomation> FCad;
    std::unique_ptr<QTimer> FTimer;
    TState FState = sIdle;
    size_t FIndex = 0;
    std::string FDrawing, FMacro, FFirstDocument, FWhat;
    int64_t FDeadline = 0;
    int32_t FLimitMs = 0;
};

// The batch processor's window, "QEL Batch Processor".
class TfrmBatch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBatch(QWidget* parent = nullptr);
    ~TfrmBatch() override;

    // The list (names, or full paths from a list file) and the folder put before each entry.
    void SetDrawings(std::vector<std::string> drawings, std::string prefix);
    const std::vector<std::string>& Drawings() const { return FDrawings; }
    const std::string& Prefix() const { return FPrefix; }
    void SetFreshStart() { FFreshStart = true; }
    // Runs in IntelliCAD instead of AutoCAD.
    bool IntelliCad = false;
    TCadBatchRun& Run() { return *FRun; }
    QLineEdit* FilenameEdit1 = nullptr;
    std::string StatusText(int panel) const;

    void btnExeClick();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BrowseClick();
    void RunFinished(TCadRunEnd end, const std::string& message);

    std::vector<std::string> FDrawings;
    std::string FPrefix;
    bool FFreshStart = false;
    std::unique_ptr<TCadBatchRun> FRun;
    QPushButton* FExecute = nullptr;
    QPushButton* FCancel = nullptr;
    QLabel* FPanels[3] = {};
    QProgressBar* ProgressBar1 = nullptr;
};

// The menu item "AutoCAD &Batch Processor" over the window's selection.
void mnBatchClick(Tfrv& window);

}  // namespace qeldesk
