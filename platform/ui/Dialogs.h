#pragma once
// Message boxes, input boxes and file and folder dialogs. Every one of them first asks the
// dialog answerer when one is set, so a test answers a dialog without a modal loop and sees
// what would have been shown.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Set.h"

class QDialog;
class QPrinter;
class QWidget;

namespace platform {

// MessageBox flags and results, with the numbers callers know them by.
inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_OKCANCEL = 0x01;
inline constexpr uint32_t MB_YESNOCANCEL = 0x03;
inline constexpr uint32_t MB_YESNO = 0x04;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = Set<TMsgDlgBtn>;
inline constexpr int32_t mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                         mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

enum class TDialogKind : uint8_t {
    MessageBox,
    MessageDlg,
    InputQuery,
    OpenFile,
    SaveFile,
    SelectDirectory,
    Print
};

struct TDialogRequest {
    TDialogKind Kind;
    std::string Caption;
    std::string Text;    // message, or the prompt of an input box
    std::string Value;   // default input, or the initial file or folder
    std::string Filter;  // file dialogs: "Name|*.ext|Name|*.a;*.b"
    uint32_t Flags = 0;  // MessageBox flags, the bits of the TMsgDlgButtons, or the filter
                         // entry a file dialog shows first (from 0)
    TMsgDlgType DlgType = mtCustom;
    QWidget* Parent = nullptr;  // the window the dialog stands over
};

struct TDialogAnswer {
    int32_t Result = 0;        // IDOK.., mrOk.., or 1/0 for accepted/cancelled
    std::string Value;         // the text or path chosen; for Print, a PDF file to print into
    int32_t FilterIndex = -1;  // file dialogs: the filter entry chosen; -1 keeps the first shown
};

using TDialogAnswerer = std::function<TDialogAnswer(const TDialogRequest&)>;

// Sets the answerer and returns the previous one; an empty one shows real dialogs again.
TDialogAnswerer SetDialogAnswerer(TDialogAnswerer answerer);

// Puts an answerer in place for one scope.
class TScopedDialogAnswerer {
public:
    explicit TScopedDialogAnswerer(TDialogAnswerer answerer)
        : FPrevious(SetDialogAnswerer(std::move(answerer))) {}
    ~TScopedDialogAnswerer() { SetDialogAnswerer(std::move(FPrevious)); }
    TScopedDialogAnswerer(const TScopedDialogAnswerer&) = delete;
    TScopedDialogAnswerer& operator=(const TScopedDialogAnswerer&) = delete;

private:
    TDialogAnswerer FPrevious;
};

// Runs a dialog of the caller's own as a modal one and returns its result. A test sets a runner
// that receives the dialog as it would be shown, sets its controls and returns the result
// (QDialog::Accepted, or what the dialog's buttons give to done()) without a modal loop.
using TDialogRunner = std::function<int32_t(QDialog& dialog)>;
TDialogRunner SetDialogRunner(TDialogRunner runner);
int32_t ExecDialog(QDialog& dialog);

// The window a dialog asked for by parent stands over: parent itself, else the active window,
// else the application's main window. A dialog without one can open behind the window it
// blocks where no window manager keeps it on top.
QWidget* DialogParent(QWidget* parent);

int32_t MessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                   uint32_t flags);
// A plain message box with the application's title and an OK button.
void ShowMessage(std::string_view text, QWidget* parent = nullptr);
int32_t MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons,
                   QWidget* parent = nullptr);
// An input box; true with the entered text in value when the user pressed OK.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value,
                QWidget* parent = nullptr);
// True with the chosen path in fileName.
bool OpenFileDialog(QWidget* parent, std::string_view title, std::string_view filter,
                    std::string& fileName);
// Several files at once; files holds the folder to start in, then the files chosen (a test's
// answer gives them one a line).
bool OpenFilesDialog(QWidget* parent, std::string_view title, std::string_view filter,
                     std::vector<std::string>& files);
bool SaveFileDialog(QWidget* parent, std::string_view title, std::string_view filter,
                    std::string& fileName);
// Also shows the filter entry filterIndex (from 0) first and returns the one chosen there, for
// formats that share an extension.
bool SaveFileDialog(QWidget* parent, std::string_view title, std::string_view filter,
                    std::string& fileName, int32_t& filterIndex);
bool SelectDirectory(QWidget* parent, std::string_view caption, std::string& directory);
// The print dialog; true when the user chose to print, with the printer set up.
bool PrintDialog(QWidget* parent, QPrinter& printer);

// "Name|*.a;*.b|..." to the dialog filter form "Name (*.a *.b);;...".
std::string DialogFilterText(std::string_view filter);

}  // namespace platform
