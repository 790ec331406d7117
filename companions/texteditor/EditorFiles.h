#pragma once
// The text editor's dealings with files and its start: the command line, where its settings
// live, saving a text without risking the old file, and the load command of an AutoLISP file.
#include <string>
#include <string_view>
#include <vector>

namespace qeltedit {

struct TEditorStart {
    bool HexMode = false;
    std::string HexFile;             // hex mode: the file to show
    std::vector<std::string> Files;  // text mode: every parameter, in order
};

// Hex mode only when the first of at least two parameters is exactly "/h" or "-h".
TEditorStart ParseCommandLine(const std::vector<std::string>& args);

// QELtedit.ini in the system's folder of the user's configuration ($XDG_CONFIG_HOME/QELdesk).
std::string SettingsFileName();
// "autolisp.ini" beside the program, else in the data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS,
// each with QELdesk/); empty when there is none.
std::string FindAutoLispIni(const std::string& programFolder);

// Writes text into a new file beside path and renames it over path, so a failure part way
// leaves the old file whole. The new file takes the old one's permissions. False with the
// reason when the text could not be saved.
bool SaveTextFile(const std::string& path, std::string_view text, std::string& error);

// (load "path")\r with the path as it is (a backslash is a character of a name here); a double
// quote or backslash of the name is escaped so the whole name stays inside the string.
std::string AutoLispLoadCommand(std::string_view path);

// The history texts of the settings file: entries joined by "~!".
std::string JoinHistory(const std::vector<std::string>& entries);
std::vector<std::string> SplitHistory(std::string_view text);

}  // namespace qeltedit
