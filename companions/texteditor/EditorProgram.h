#pragma once
// QELtedit's start: the hex viewer or the text editor, as the command line asks.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

namespace qeltedit {

// The program's window for its parameters, with its title set on the application: the hex
// viewer, or the text editor with every parameter opened.
std::unique_ptr<QMainWindow> CreateMainWindow(const std::vector<std::string>& args,
                                              const std::string& settingsFile,
                                              const std::string& programFolder);

int RunProgram(int argc, char** argv);

}  // namespace qeltedit
