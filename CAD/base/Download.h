#pragma once
// Fetching a file named by a web address. Off unless the settings turn it on: a drawing must not
// make the program reach out to the network merely by being opened.
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "platform/core/Streams.h"

namespace ravlin {

struct TkwDownloadSettings {
    bool Enabled = false;
    // A resource larger than this is refused.
    int64_t MaxBytes = int64_t(64) << 20;
    int32_t TimeoutMs = 30000;
    bool UseProxy = false;
    TkwHTTPProxyInfo Proxy;
};

TkwDownloadSettings& DownloadSettings();

// Reads the resource (http or https; a text without a scheme gets "http://") into the stream,
// whose position then goes back to 0. FileName gets
// the last part of the path. False when downloads are off, the transfer fails, the server
// answers with an error, the time-out passes or the size exceeds the cap, and then the stream is
// left as it was.
bool DownloadURLToStream(std::string_view url, platform::TStream& stream, std::string& fileName);

// The file name part of a web address: what follows the last "/" after the scheme.
std::string URLFileName(std::string_view url);

}  // namespace ravlin
