/*
 * Packs a message into a 12-byte header and its text, and takes such frames apart again from bytes
 * that arrive in pieces of any size. The reader gathers them in one buffer; as a single Append may
 * complete several frames, Next hands out one at a time and keeps the rest.
 */
#include "platform/system/InstanceMessage.h"

namespace platform {

namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The caller makes sure that four bytes are there. The cast to unsigned char keeps bytes from 0x80
// up from being sign-extended.
uint32_t GetU32(std::string_view in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::string EncodeInstanceMessage(const TInstanceMessage& message) {
    std::string out;
    out.reserve(InstanceMessageHeaderSize + message.Text.size());
    PutU32(out, message.Msg);
    PutU32(out, message.WParam);
    PutU32(out, static_cast<uint32_t>(message.Text.size()));
    out += message.Text;
    return out;
}

void TInstanceMessageReader::Append(std::string_view bytes) {
    if (!FFailed) FBuffer.append(bytes);
}

TInstanceMessageReader::TStatus TInstanceMessageReader::Next(TInstanceMessage& message) {
    if (FFailed) return TStatus::Error;
    if (FBuffer.size() < InstanceMessageHeaderSize) return TStatus::NeedMore;
    uint32_t length = GetU32(FBuffer, 8);
    // Judged as soon as the header is in, before waiting for the text, so the buffer never fills
    // up for a frame that would be refused.
    if (length > MaxInstanceMessageText) {
        FFailed = true;
        FBuffer.clear();
        return TStatus::Error;
    }
    if (FBuffer.size() - InstanceMessageHeaderSize < length) return TStatus::NeedMore;
    message.Msg = GetU32(FBuffer, 0);
    message.WParam = GetU32(FBuffer, 4);
    message.Text.assign(FBuffer, InstanceMessageHeaderSize, length);
    FBuffer.erase(0, InstanceMessageHeaderSize + length);
    return TStatus::Message;
}

}  // namespace platform
