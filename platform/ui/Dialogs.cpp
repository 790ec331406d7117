/*
 * Shows the program's message, input, file and print dialogs and turns Qt's results into the
 * caller's result codes. Most of the functions follow one path: find a parent window, describe the
 * dialog in a TDialogRequest, offer that to the installed answerer, and build the Qt dialog only
 * when there is none. The answerer is one shared function for the whole program, and so is the
 * runner, which ExecDialog uses for dialogs built elsewhere. The single-file and folder dialogs
 * meet in FileDialog.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A static inside the function is made on first use, so it is ready even for code that runs before
// main.
TDialogAnswerer& Answerer() {
    static TDialogAnswerer answerer;
    return answerer;
}

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// False means that no answerer is set and the real dialog must be shown. An answerer's reply is
// final, a cancel included.
bool Answered(const TDialogRequest& request, TDialogAnswer& answer) {
    if (!Answerer()) return false;
    answer = Answerer()(request);
    return true;
}

// Bits 4 to 7 of the flags choose the icon; MessageBox reads the low four for the buttons. Other
// bits have no effect on the box.
QMessageBox::Icon IconOf(uint32_t flags) {
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

// A child widget gives way to its top-level window. Without a parent the active window serves, and
// when the program has none, the first visible main window; null leaves the dialog without a
// parent.
QWidget* DialogParent(QWidget* parent) {
    if (parent) return parent->window();
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

TDialogAnswerer SetDialogAnswerer(TDialogAnswerer answerer) {
    // The previous answerer is returned so that a caller can put it back. Setting an empty one
    // brings the real dialogs back.
    return std::exchange(Answerer(), std::move(answerer));
}

namespace {
TDialogRunner& Runner() {
    static TDialogRunner runner;
    return runner;
}
}  // namespace

TDialogRunner SetDialogRunner(TDialogRunner runner) {
    return std::exchange(Runner(), std::move(runner));
}

// Only dialogs started through here reach the runner; the message boxes and the print dialog in
// this namespace call their own exec.
int32_t ExecDialog(QDialog& dialog) {
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

// Turns pairs of name and masks, parted by bars, into Qt's form: "Plots|*.plt;*.hpg|All|*.*"
// becomes "Plots (*.plt *.hpg);;All (*.*)". A name without masks gets empty brackets, so "Plots"
// becomes "Plots ()".
std::string DialogFilterText(std::string_view filter) {
    std::string out;
    while (!filter.empty()) {
        size_t bar = filter.find('|');
        std::string_view name = filter.substr(0, bar);
        std::string_view masks;
        if (bar != std::string_view::npos) {
            filter.remove_prefix(bar + 1);
            size_t next = filter.find('|');
            masks = filter.substr(0, next);
            // Each turn takes off one pair. After the last masks no bar follows, so the whole rest
            // goes and the loop ends.
            filter.remove_prefix(next == std::string_view::npos ? filter.size() : next + 1);
        } else {
            filter = {};
        }
        std::string qtMasks(masks);
        for (char& c : qtMasks)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += std::string(name) + " (" + qtMasks + ")";
    }
    return out;
}

int32_t MessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                   uint32_t flags) {
    TDialogAnswer answer{IDOK, {}};
    // Settled before the request is made, so an answerer sees the same parent the real box would
    // get.
    parent = DialogParent(parent);
    TDialogRequest request{TDialogKind::MessageBox,
                           std::string(caption),
                           std::string(text),
                           {},
                           {},
                           flags,
                           mtCustom,
                           parent};
    if (Answered(request, answer)) return answer.Result;
    QMessageBox box(IconOf(flags), Q(caption), Q(text), QMessageBox::NoButton, parent);
    struct Choice {
        QMessageBox::StandardButton Button;
        int32_t Id;
    };
    std::vector<Choice> choices;
    switch (flags & 0x0F) {
        case MB_OKCANCEL:
            choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, IDYES},
                       {QMessageBox::No, IDNO},
                       {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        default:
            choices = {{QMessageBox::Ok, IDOK}};
            break;
    }
    for (const auto& c : choices) box.addButton(c.Button);
    auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& c : choices)
        if (c.Button == pressed) return c.Id;
    // A result that fits none of the offered buttons counts as a cancel, even where no Cancel
    // button was shown.
    return IDCANCEL;
}

void ShowMessage(std::string_view text, QWidget* parent) {
    MessageBox(parent, text, QApplication::applicationName().toStdString(), MB_OK);
}

int32_t MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons,
                   QWidget* parent) {
    TDialogAnswer answer{mrOk, {}};
    parent = DialogParent(parent);
    // The request carries the button set in its flags field and leaves the caption empty; the
    // title chosen further down is for the real box.
    TDialogRequest request{TDialogKind::MessageDlg,
                           {},
                           std::string(text),
                           {},
                           {},
                           static_cast<uint32_t>(buttons.Bits()),
                           type,
                           parent};
    if (Answered(request, answer)) return answer.Result;
    // Both tables are indexed by type, so their order must follow TMsgDlgType. A change to that
    // enum needs the same change here.
    static const char* const kTitles[] = {"Warning", "Error", "Information", "Confirmation", ""};
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                               QMessageBox::Information, QMessageBox::Question,
                                               QMessageBox::NoIcon};
    QString title = type == mtCustom ? QApplication::applicationName() : kTitles[type];
    QMessageBox box(kIcons[type], title, Q(text), QMessageBox::NoButton, parent);
    struct Choice {
        TMsgDlgBtn Button;
        const char* Caption;
        QMessageBox::ButtonRole Role;
        int32_t Result;
    };
    // Ties a button of the set to its caption, its role and the result it returns. Qt arranges the
    // buttons by role, so the order of the rows is not the order on screen.
    static const Choice kChoices[] = {
        {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
        {mbNo, "&No", QMessageBox::NoRole, mrNo},
        {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
        {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
        {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
        {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
        {mbAll, "&All", QMessageBox::YesRole, mrAll},
        {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
        {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
        {mbHelp, "&Help", QMessageBox::HelpRole, mrNone},
    };
    // Remembers which result belongs to which button made for this box.
    std::vector<std::pair<QAbstractButton*, int32_t>> made;
    for (const auto& c : kChoices)
        if (buttons.Contains(c.Button))
            made.emplace_back(box.addButton(c.Caption, c.Role), c.Result);
    // An empty set still needs a button to close the box with.
    if (made.empty()) made.emplace_back(box.addButton("OK", QMessageBox::AcceptRole), mrOk);
    // For buttons with captions of their own the return value of exec tells nothing useful, so the
    // clicked button is looked up instead.
    box.exec();
    for (const auto& [button, result] : made)
        if (box.clickedButton() == button) return result;
    return mrCancel;
}

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value,
                QWidget* parent) {
    TDialogAnswer answer;
    parent = DialogParent(parent);
    TDialogRequest request{TDialogKind::InputQuery,
                           std::string(caption),
                           std::string(prompt),
                           value,
                           {},
                           0,
                           mtCustom,
                           parent};
    if (Answered(request, answer)) {
        // On a cancel value keeps what the caller put in, as it does with the real dialog.
        if (answer.Result) value = answer.Value;
        return answer.Result != 0;
    }
    bool ok = false;
    QString text =
        QInputDialog::getText(parent, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    // The ok flag decides, not the text: confirming an empty field returns true and empties value.
    if (ok) value = text.toStdString();
    return ok;
}

namespace {

// On a cancel neither path nor filterIndex changes. The path goes in as the starting place and
// comes back as the choice.
bool FileDialog(TDialogKind kind, QWidget* parent, std::string_view title, std::string_view filter,
                std::string& path, int32_t* filterIndex = nullptr) {
    TDialogAnswer answer;
    parent = DialogParent(parent);
    // Filters count from 0, and a negative index starts at the first. The request passes this
    // number on in its flags field.
    const int32_t first = filterIndex ? std::max(*filterIndex, 0) : 0;
    TDialogRequest request{
        kind, std::string(title), {}, path, std::string(filter), uint32_t(first), mtCustom, parent};
    if (Answered(request, answer)) {
        if (answer.Result) path = answer.Value;
        // A negative index in the answer means that no filter was named, so the one preset stays:
        // with 2 preset and -1 answered, the caller gets 2.
        if (answer.Result && filterIndex)
            *filterIndex = answer.FilterIndex < 0 ? first : answer.FilterIndex;
        return answer.Result != 0;
    }
    QString chosen;
    QString filters = Q(DialogFilterText(filter));
    // Qt names the selected filter by its text, so the index is turned into an entry here and back
    // into an index at the end. An index past the last entry selects none.
    QStringList entries = filters.split(";;");
    QString selected = first < entries.size() ? entries[first] : QString();
    if (kind == TDialogKind::OpenFile)
        chosen = QFileDialog::getOpenFileName(parent, Q(title), Q(path), filters);
    else if (kind == TDialogKind::SaveFile)
        chosen = QFileDialog::getSaveFileName(parent, Q(title), Q(path), filters, &selected);
    else
        chosen = QFileDialog::getExistingDirectory(parent, Q(title), Q(path));
    // Qt returns an empty name when the user cancels.
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    // A text that is not among the entries gives -1, which becomes 0. Of two equal entries the
    // first is reported.
    if (filterIndex) *filterIndex = int32_t(std::max<qsizetype>(entries.indexOf(selected), 0));
    return true;
}

}  // namespace

bool OpenFileDialog(QWidget* parent, std::string_view title, std::string_view filter,
                    std::string& fileName) {
    return FileDialog(TDialogKind::OpenFile, parent, title, filter, fileName);
}

bool OpenFilesDialog(QWidget* parent, std::string_view title, std::string_view filter,
                     std::vector<std::string>& files) {
    TDialogAnswer answer;
    parent = DialogParent(parent);
    // Copied before files is cleared below. The first name given is where the dialog starts.
    const std::string start = files.empty() ? std::string() : files.front();
    // The kind is the same as for a single file, so an answerer cannot tell the two apart by it.
    TDialogRequest request{TDialogKind::OpenFile,
                           std::string(title),
                           {},
                           start,
                           std::string(filter),
                           0,
                           mtCustom,
                           parent};
    // Unlike the single-file dialogs, a cancel here leaves the list empty instead of as it was.
    files.clear();
    if (Answered(request, answer)) {
        std::string_view chosen = answer.Value;
        // An answer holds one name per line, and empty lines are skipped: "a.plt\n\nb.plt" gives
        // a.plt and b.plt. The last name needs no line break, since a failed search takes the
        // whole rest.
        while (answer.Result && !chosen.empty()) {
            const size_t end = chosen.find('\n');
            if (end) files.emplace_back(chosen.substr(0, end));
            chosen.remove_prefix(end == std::string_view::npos ? chosen.size() : end + 1);
        }
        return !files.empty();
    }
    for (const QString& file :
         QFileDialog::getOpenFileNames(parent, Q(title), Q(start), Q(DialogFilterText(filter))))
        files.push_back(file.toStdString());
    return !files.empty();
}

bool SaveFileDialog(QWidget* parent, std::string_view title, std::string_view filter,
                    std::string& fileName) {
    return FileDialog(TDialogKind::SaveFile, parent, title, filter, fileName);
}

bool SaveFileDialog(QWidget* parent, std::string_view title, std::string_view filter,
                    std::string& fileName, int32_t& filterIndex) {
    return FileDialog(TDialogKind::SaveFile, parent, title, filter, fileName, &filterIndex);
}

bool SelectDirectory(QWidget* parent, std::string_view caption, std::string& directory) {
    // Without a filter: the folder dialog has no use for one.
    return FileDialog(TDialogKind::SelectDirectory, parent, caption, {}, directory);
}

// Sets the printer up and tells whether to go on; the printing itself is left to the caller.
bool PrintDialog(QWidget* parent, QPrinter& printer) {
    TDialogAnswer answer;
    parent = DialogParent(parent);
    TDialogRequest request{TDialogKind::Print, "Print", {}, {}, {}, 0, mtCustom, parent};
    if (Answered(request, answer)) {
        // An accepted answer with a value sends the output to a PDF file of that name; without one
        // the printer keeps its settings.
        if (answer.Result && !answer.Value.empty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Q(answer.Value));
        }
        return answer.Result != 0;
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace platform
