// The message reader of the single-instance socket over arbitrary bytes arriving in pieces:
// never crashes, never holds a text longer than its limit, and every message it hands out
// encodes back to the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/system/InstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = 1 + data[0] % 64;  // the first byte chooses how the stream is cut
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::TInstanceMessageReader reader;
    std::string consumed;
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.Append(stream.substr(at, piece));
        platform::TInstanceMessage message;
        for (;;) {
            auto status = reader.Next(message);
            if (status != platform::TInstanceMessageReader::TStatus::Message) break;
            if (message.Text.size() > platform::MaxInstanceMessageText) std::abort();
            consumed += platform::EncodeInstanceMessage(message);
        }
        if (reader.Failed()) break;
    }
    if (stream.substr(0, consumed.size()) != consumed) std::abort();
    return 0;
}
