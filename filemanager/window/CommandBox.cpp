/*
 * Makes the command combo box act on Enter and on dropped files by filtering the events of both
 * the box and its text field. Enter leads to RunCommand, which splits the text and starts the
 * program in the second panel's folder; a drop only extends the text, so the user can still edit
 * it before running it.
 */
#include "filemanager/window/CommandBox.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/QtText.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ShellRun.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

// A quoted program keeps its quotes, and the blank after it stays at the front of the parameters:
// "/opt/my app" -x gives "/opt/my app" and " -x". Unquoted, the separating blank is dropped: ls -l
// gives ls and -l. Without a closing quote or a blank the whole text is the program.
std::pair<std::string, std::string> SplitCommandText(const std::string& text) {
    size_t end = std::string::npos;
    if (!text.empty() && text.front() == '"') {
        const size_t close = text.find('"', 1);
        if (close != std::string::npos) end = close + 1;
    } else {
        end = text.find(' ');
    }
    if (end == std::string::npos) return {text, {}};
    const size_t rest = text.front() == '"' ? end : end + 1;
    return {text.substr(0, end), text.substr(std::min(rest, text.size()))};
}

TCommandBox::TCommandBox(Tfrv& window) : QObject(&window), FWindow(window) {
    THistoryComboBox* box = FWindow.cbxCmnds;
    box->setAcceptDrops(true);
    box->installEventFilter(this);
    if (QLineEdit* edit = box->lineEdit()) {
        // The box takes the drop, not its text field.
        edit->setAcceptDrops(false);
        edit->installEventFilter(this);
    }
}

bool TCommandBox::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter) break;
            RunCommand();
            // Swallowing the key keeps the combo box and its field from handling Enter as well.
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!drag->mimeData()->hasUrls()) break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = LocalPaths(drop->mimeData()->urls());
            drop->acceptProposedAction();
            DropFileTarget1Drop(paths);
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void TCommandBox::RunCommand() {
    THistoryComboBox* box = FWindow.cbxCmnds;
    const std::string text = S(box->currentText().trimmed());
    box->AddToHistory(Q(text));
    // The box is emptied before the program starts, so after a failure the command is found in the
    // history and in the message, not in the box.
    box->setEditText({});
    if (text.empty()) return;
    // Shift and Ctrl would start the command interpreter on older systems; here they change
    // nothing.
    const auto [program, parameters] = SplitCommandText(text);
    std::string reason;
    if (!ExecuteFile(program, SplitArguments(parameters), FWindow.SecondPanel().Folder(), reason))
        platform::ShowMessage("Can't execute " + text, &FWindow);
}

void TCommandBox::DropFileTarget1Drop(const std::vector<std::string>& paths) {
    QString text = FWindow.cbxCmnds->currentText();
    for (const std::string& path : paths) text += "\"" + Q(path) + "\" ";
    FWindow.cbxCmnds->setEditText(text);
}

}  // namespace qeldesk

#include "moc_CommandBox.cpp"
