#pragma once
// The start of QELdesk: one instance per user, the start-up windows, and the hand-over of a
// later start's command line to the running instance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/InstanceMessage.h"

namespace platform {
class TInstanceServer;
}

namespace qeldesk {

inline constexpr uint32_t WM_INSTANCECOMMAND = platform::WM_USER + 431;  // 1455
inline constexpr int32_t CaptureHotKeyId = 200;

extern std::string MutexName;
extern std::string TitleWord;

// The message a later start sends: the parameter count and the parameters joined by CR LF.
platform::TInstanceMessage InstanceCommandMessage(const std::vector<std::string>& params);
// True when the parameter is the find switch.
bool IsFindSwitch(const std::string& param);
// Makes a start's folder or file parameter absolute against workingFolder, the start's own,
// before it goes to an instance with another working folder. Returns what is wrong with it for
// the user ("/a/b: no such file or folder"), or empty.
std::string ResolveStartPath(std::vector<std::string>& params, const std::string& workingFolder);

// True when another instance runs (it got params and this process must end). False when this
// process is now the instance; a failure to listen is reported and the process runs on alone.
bool CheckPrevInstance(const std::string& mutexName, const std::vector<std::string>& params);
// The listening end kept by CheckPrevInstance; empty when listening failed.
platform::TInstanceServer* InstanceServer();

// The whole program: returns the exit status.
int RunProgram(int argc, char** argv);

}  // namespace qeldesk
