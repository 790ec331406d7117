#pragma once
// Handing a file to another program: a program of the user's choice, the desktop's default
// program for the file's kind, or the system's print command. Each tells why it failed, in
// words for the user; what runs on after the call tells it later, on the UI thread.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Called once, only when the work failed, with the reason ("the print command lp is not
// installed").
using TCommandFailed = std::function<void(const std::string& reason)>;

// Starts program (a path, or a name looked up in PATH) with the arguments, detached: it runs on
// after this program ends. False with the reason when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingFolder, std::string& reason);

// Opens path with the program the desktop has for its kind of file (xdg-open).
void OpenWithDefaultProgram(const std::string& path, TCommandFailed failed);

// Prints path on the default printer (lp).
void PrintFile(const std::string& path, TCommandFailed failed);

}  // namespace platform
