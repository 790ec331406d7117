// The CAD link's frames over arbitrary bytes arriving in pieces: replies and calls are read
// without crashing, and every one taken as well-formed encodes back to the message it came from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/system/CadLink.h"
#include "platform/system/InstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = 1 + data[0] % 64;  // the first byte chooses how the stream is cut
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::TInstanceMessageReader reader;
    for (size_t at = 0; at < stream.size() && !reader.Failed(); at += piece) {
        reader.Append(stream.substr(at, piece));
        platform::TInstanceMessage message;
        while (reader.Next(message) == platform::TInstanceMessageReader::TStatus::Message) {
            platform::TCadReply reply;
            if (platform::DecodeCadReply(message, reply) &&
                !(platform::EncodeCadReply(reply) == message))
                std::abort();
            platform::TCadCall call;
            if (platform::DecodeCadCall(message, call) &&
                !(platform::EncodeCadCall(call) == message))
                std::abort();
        }
    }
    return 0;
}
