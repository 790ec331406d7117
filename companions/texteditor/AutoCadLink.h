#pragma once
// The Run command's link to a running AutoCAD: the load command goes to the first service that
// answers, in a conversation opened for that one command.
#include <array>
#include <string_view>

namespace platform {
class TCadConversation;
}

namespace qeltedit {

inline constexpr std::array<const char*, 5> AutoCadServices = {
    "AutoCAD.r15.DDE", "AutoCAD.r16.DDE", "AutoCAD.r17.DDE", "AutoCAD.r14.DDE", "AutoCAD LT.DDE"};

class TfDDE {
public:
    // Opens the conversation with the first service that answers; warns when none does.
    bool ConnectToAutoCad(platform::TCadConversation& conversation);
    // Connects, hands the text over as an execute command and closes the link.
    void SendAutoCadMacro(std::string_view text);
};

}  // namespace qeltedit
