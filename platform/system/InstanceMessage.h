#pragma once
// The messages one start of a program sends to its running instance: a message number, one
// parameter and a text, framed by length so that any byte may be part of the text.
// Frame: message number, parameter and text length as 32-bit little-endian numbers, then the text.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t WM_COPYDATA = 74;
inline constexpr uint32_t WM_USER = 0x0400;

// A text longer than this is not a message of ours; the reader stops with an error.
inline constexpr uint32_t MaxInstanceMessageText = 1u << 20;
inline constexpr size_t InstanceMessageHeaderSize = 12;

struct TInstanceMessage {
    uint32_t Msg = 0;
    uint32_t WParam = 0;
    std::string Text;
    bool operator==(const TInstanceMessage&) const = default;
};

std::string EncodeInstanceMessage(const TInstanceMessage& message);

// Takes bytes as they arrive and hands out whole messages.
class TInstanceMessageReader {
public:
    enum class TStatus : uint8_t { NeedMore, Message, Error };

    void Append(std::string_view bytes);
    // Message: one message taken into message. Error: the stream is broken for good.
    TStatus Next(TInstanceMessage& message);
    bool Failed() const { return FFailed; }

private:
    std::string FBuffer;
    bool FFailed = false;
};

}  // namespace platform
