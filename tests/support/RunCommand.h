#pragma once
// Runs an outside checking tool through the shell and keeps what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qeltest {

struct CommandResult {
    int ExitCode = -1;  // -1: it did not run or did not end normally
    std::string Output;
};

// `command` with its standard error joined to its output.
inline CommandResult RunCommand(const std::string& command) {
    CommandResult out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out.Output += buffer;
    const int status = ::pclose(pipe);
    if (WIFEXITED(status)) out.ExitCode = WEXITSTATUS(status);
    return out;
}

}  // namespace qeltest
