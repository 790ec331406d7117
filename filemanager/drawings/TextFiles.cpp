/*
 * Loads a whole file into memory and converts its bytes to UTF-8, cutting off a leading byte-order
 * mark first so that it does not reach the text.
 */
#include "filemanager/drawings/TextFiles.h"

#include "platform/core/Streams.h"
#include "platform/core/TextConversion.h"

namespace qeldesk {

std::string DecodeUserText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return platform::TextToUtf8(bytes);
}

std::string ReadUserTextFile(const std::string& path) {
    std::vector<uint8_t> bytes = platform::ReadFileBytes(path);
    return DecodeUserText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qeldesk
