#pragma once
// Starting a program or a document the way the desktop would, but never through a shell: a
// program gets its arguments as a list, each one passed as it stands; any other file goes to
// the desktop's program for its kind. And the shortcuts a user drops: symbolic links and
// .desktop files.
#include <cstdint>
#include <string>
#include <vector>

namespace qeldesk {

struct TShortcutInfo {
    std::string Target;         // the file or program the shortcut leads to
    std::string WorkingFolder;  // empty when it names none
    std::string Arguments;      // what the shortcut passes after the program, as written
    std::string Description;
    std::string Icon;
    int32_t IconIndex = 0;
};

// Reads a symbolic link (its target made absolute) or a .desktop file (its program, or the
// file a link entry leads to; the description from Comment, else Name; the working folder from
// Path). False for any other file and for a shortcut without a target.
bool ResolveShortcut(const std::string& path, TShortcutInfo& info);
// The text before its first NUL character.
std::string TextBeforeNul(const std::string& text);
// Whether the text names a program that can be run: a path to an executable file, or a name
// found in PATH.
bool IsProgramFile(const std::string& file);
// Starts the program with the arguments in the folder (none: this program's), or opens any
// other existing file with the desktop's program for it, then without arguments. False with the
// reason when nothing was started.
bool ExecuteFile(const std::string& file, const std::vector<std::string>& args,
                 const std::string& folder, std::string& reason);
// Runs the program and waits for its end, the window's events handled meanwhile: its exit code,
// -1 when it could not be started.
int32_t ExecuteAndWait(const std::string& file, const std::vector<std::string>& args,
                       const std::string& folder);
// Splits a parameter text into its arguments: blanks separate them and double quotes hold
// blanks together; the quotes themselves are dropped.
std::vector<std::string> SplitArguments(const std::string& text);

}  // namespace qeldesk
