#pragma once
// Conversations with a running CAD program in the manner of its data-exchange service: a service
// name and a topic open a conversation, and execute commands go through it without waiting for
// them to run. The CAD program (or whatever stands in for it) listens as a TInstanceServer under
// CadLinkName(service); a conversation sends its topic first and then its commands, each a
// framed instance message.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QLocalSocket;

namespace platform {

inline constexpr uint32_t WM_DDE_INITIATE = 0x03E0;
inline constexpr uint32_t WM_DDE_EXECUTE = 0x03E8;

// The instance name a program serving that service listens under.
std::string CadLinkName(std::string_view service);

class TCadConversation {
public:
    TCadConversation();
    ~TCadConversation();
    TCadConversation(const TCadConversation&) = delete;
    TCadConversation& operator=(const TCadConversation&) = delete;

    // False when no program serves the service.
    bool Open(std::string_view service, std::string_view topic, int timeoutMs = 1000);
    bool IsOpen() const;
    // Hands the command over; false when no conversation is open.
    bool Execute(std::string_view command);
    // Writes out what is queued and ends the conversation.
    void Close();

private:
    bool Send(uint32_t msg, std::string_view text);

    std::unique_ptr<QLocalSocket> FSocket;
};

}  // namespace platform
