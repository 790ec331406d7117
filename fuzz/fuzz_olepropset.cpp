// Reads arbitrary bytes as a compound file's summary information and as a property set stream
// of its own. Every fault must come back as the reader's error.
#include <cstdint>
#include <span>

#include "platform/core/PropertySet.h"
#include "platform/core/StreamErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    platform::TSummaryProperties props;
    platform::ReadDocumentSummary(bytes, props);
    try {
        platform::ReadSummaryPropertySet(bytes, props);
    } catch (const platform::EReadError&) {
    }
    return 0;
}
