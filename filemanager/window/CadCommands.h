#pragma once
// Driving the CAD program the user runs beside QELdesk: the bottom bar's "&Open ", "Insert",
// "XRef" and "&Plot" and the tool button "Read DWG in AutoCAD read only" send macro texts
// through the CAD link, start the drawing with the desktop's program, or go to IntelliCAD
// by automation and to the DataCAD program. The CAD program's window is found by its title
// and brought forward.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/WindowFinder.h"

class QWidget;

namespace platform {
class TCadConversation;
}

namespace qeldesk {

class Tfrv;

// The link to AutoCAD: every operation opens it, sends at most one macro (or probes) and closes
// it again. A failed connection tells the user.
class TfDDE {
public:
    // In the order Connect tries them.
    static const std::array<const char*, 10> Services;

    // Opens the conversation with the first service that answers; warns when none does.
    bool Connect(platform::TCadConversation& conversation);
    // False when no service answered (the user was told).
    bool ExecuteMacro(std::string_view macro);
    // The release code of the first service that answers; 0 with none.
    int32_t AcadReleaseCode();
    // Opens the drawing by macro; false when no service answered (the user was told).
    bool OpenDrawing(const std::string& path);
};

// The batch plot window, when the program has one: shows the drawings given, modally.
using TBatchPlotCommand =
    std::function<void(QWidget& window, const std::vector<std::string>& drawings)>;
void SetBatchPlotCommand(TBatchPlotCommand command);

class TCadCommands {
public:
    explicit TCadCommands(Tfrv& window);
    ~TCadCommands();

    void btnOpenClick();
    void btnInsertClick();
    void btnXrefClick();
    void btnPrintClick();
    void tbVoloClick();
    void InsertAsBlock(const std::string& path);
    void AttachXref(const std::string& path);

    TfDDE& DDE() { return FDDE; }
    // Where qelins.lsp and qelxref.lsp are looked for, ending in "/": the program's folder.
    std::string ProgramFolder;
    // The desktop's windows and the clock of the waits; tests put their own in.
    std::unique_ptr<platform::TWindowSystem> Windows;
    platform::TWaitClock WaitClock;

private:
    // The file a button works on: the second panel's focused entry while it has the keys,
    // else the focused file when something is selected; empty with none.
    std::string TargetFile() const;
    std::vector<std::string> SelectedPaths() const;
    std::string AcadCaption() const;
    platform::TWindowId FindAcadWindow();
    void WaitForAcadWindow();
    // False, after telling the user, when the path cannot go into a macro.
    bool CanSend(const std::string& path) const;
    void OpenInIntelliCad(const std::string& path);
    void OpenWithDataCad(const std::string& path);

    Tfrv& FWindow;
    TfDDE FDDE;
    platform::TWindowId FAcadWindow = 0;
};

}  // namespace qeldesk
