#pragma once
// The command box at the foot of the second panel: Enter runs its text (a program and its
// parameters) in the second panel's folder and keeps the text in the box's history; files
// dropped on it are appended to its text, each quoted.
#include <QObject>
#include <string>
#include <utility>
#include <vector>

namespace qeldesk {

class Tfrv;

// The program and the parameters of a command: a text that starts with a quoted program ends
// its program at the closing quote (the quotes kept with it); any other text at its first
// blank.
std::pair<std::string, std::string> SplitCommandText(const std::string& text);

class TCommandBox : public QObject {
    Q_OBJECT
public:
    explicit TCommandBox(Tfrv& window);

    // Runs the box's text and keeps it in the history.
    void RunCommand();
    // Dropped files are appended, each in double quotes and followed by a blank.
    void DropFileTarget1Drop(const std::vector<std::string>& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tfrv& FWindow;
};

}  // namespace qeldesk
