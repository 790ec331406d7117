#pragma once
// Conversations with a running CAD program in the manner of its data-exchange service: a service
// name and a topic open a conversation, and execute commands go through it without waiting for
// them to run. The CAD program (or whatever stands in for it) listens on the instance socket
// CadLinkName(service); a conversation sends its topic first and then its commands, each a
// framed instance message. A service answers when its socket takes the connection.
//
// Automation calls go the same way to the program serving a program id ("AutoCAD.Application",
// "Icad.Application.1"): each call is one frame CAD_AUTOMATION_CALL and the program answers it
// with one frame CAD_AUTOMATION_REPLY. Their texts are fields, each a 32-bit little-endian
// length followed by its bytes, and values, each a kind byte followed by such a field:
//   call:  WParam the call's kind; fields program id, object path, member; a 32-bit argument
//          count; the arguments as values.
//   reply: WParam 0 answered, 1 failed; an answer holds one value, a failure one field (the
//          program's message). Nothing may follow.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLocalSocket;

namespace platform {

struct TInstanceMessage;
class TInstanceMessageReader;

inline constexpr uint32_t WM_DDE_INITIATE = 0x03E0;
inline constexpr uint32_t WM_DDE_EXECUTE = 0x03E8;
inline constexpr uint32_t CAD_AUTOMATION_CALL = 0x0C01;
inline constexpr uint32_t CAD_AUTOMATION_REPLY = 0x0C02;

// The instance name a program serving that service or program id listens under.
std::string CadLinkName(std::string_view service);

// A text as a string of a macro or AutoLISP program: between double quotes, a quote or
// backslash in it escaped, so that any path (a backslash is a character of a name here) reaches
// the CAD program as it is and no name can add code.
std::string MacroString(std::string_view text);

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

// What a value of an automation call or answer is; integers and Booleans are kept as their
// decimal text ("-1", "0", "1").
enum class TCadValueKind : uint8_t { Empty, Text, Integer, Boolean, Object };

struct TCadValue {
    TCadValueKind Kind = TCadValueKind::Empty;
    std::string Text;  // an object's path inside the program for Object
    bool operator==(const TCadValue&) const = default;
    static TCadValue Of(std::string text) { return {TCadValueKind::Text, std::move(text)}; }
    static TCadValue Of(bool on) { return {TCadValueKind::Boolean, on ? "1" : "0"}; }
};

enum class TCadCallKind : uint8_t { Get, Put, Invoke };

struct TCadCall {
    TCadCallKind Kind = TCadCallKind::Invoke;
    std::string ProgramId;
    std::string ObjectPath;  // "" the application, "Documents", "ActiveDocument.Layouts"
    std::string Member;
    std::vector<TCadValue> Args;
    bool operator==(const TCadCall&) const = default;
};

struct TCadReply {
    bool Failed = false;
    TCadValue Value;      // the answer
    std::string Message;  // why it failed
    bool operator==(const TCadReply&) const = default;
    static TCadReply Answer(TCadValue value) { return {false, std::move(value), {}}; }
    static TCadReply Failure(std::string message) { return {true, {}, std::move(message)}; }
};

TInstanceMessage EncodeCadCall(const TCadCall& call);
TInstanceMessage EncodeCadReply(const TCadReply& reply);
// False when the message is not a well-formed call (the serving program's side).
bool DecodeCadCall(const TInstanceMessage& message, TCadCall& call);
// False when the message is not a well-formed reply.
bool DecodeCadReply(const TInstanceMessage& message, TCadReply& reply);

// One program's automation object, held from Connect to Release; every call waits for its
// answer. A call that gets none, or a broken one, fails with a message saying so.
class TCadAutomation {
public:
    TCadAutomation();
    ~TCadAutomation();
    TCadAutomation(const TCadAutomation&) = delete;
    TCadAutomation& operator=(const TCadAutomation&) = delete;

    // False when no program serves the program id.
    bool Connect(std::string_view programId, int timeoutMs = 1000);
    bool Connected() const;
    TCadReply Get(const std::string& objectPath, const std::string& member);
    TCadReply Put(const std::string& objectPath, const std::string& member, const TCadValue& value);
    TCadReply Invoke(const std::string& objectPath, const std::string& member,
                     std::vector<TCadValue> args);
    void Release();
    // How long a call waits for its answer.
    int ReplyTimeoutMs = 30000;

private:
    TCadReply Call(TCadCall call);

    std::string FProgramId;
    std::unique_ptr<QLocalSocket> FSocket;
    std::unique_ptr<TInstanceMessageReader> FReader;
};

}  // namespace platform
