/*
 * Chooses between the hex viewer and the text editor from the parsed command line, builds that
 * window and runs the Qt event loop until it ends.
 */
#include "companions/texteditor/EditorProgram.h"

#include <QApplication>

#include "companions/texteditor/EditorFiles.h"
#include "companions/texteditor/HexView.h"
#include "companions/texteditor/MainForm.h"

namespace qeltedit {

std::unique_ptr<QMainWindow> CreateMainWindow(const std::vector<std::string>& args,
                                              const std::string& settingsFile,
                                              const std::string& programFolder) {
    TEditorStart start = ParseCommandLine(args);
    if (start.HexMode) {
        QApplication::setApplicationDisplayName(HexerTitle);
        // The hex window gets the raw parameters, not start.Files, since it checks the switch and
        // file name itself on activation.
        return std::make_unique<Tfhex>(args, settingsFile);
    }
    QApplication::setApplicationDisplayName(EditorTitle);
    auto window = std::make_unique<TMainForm>(settingsFile, FindAutoLispIni(programFolder));
    for (const std::string& file : start.Files) window->OpenFile(file);
    return window;
}

int RunProgram(int argc, char** argv) {
    // The application object must exist before CreateMainWindow makes any widget.
    QApplication app(argc, argv);
    QApplication::setApplicationName("QELtedit");
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    auto window = CreateMainWindow(args, SettingsFileName(),
                                   QApplication::applicationDirPath().toStdString());
    window->show();
    return app.exec();
}

}  // namespace qeltedit
