/*
 * Fetches one web resource with libcurl, gathers it in memory and copies it to the caller's stream
 * only after the whole transfer has succeeded. During the transfer libcurl hands each block to
 * Receive, which appends it to a Sink and enforces the size cap. The settings are one object
 * shared by the whole process, so a change made through the returned reference affects later
 * downloads.
 */
#include "CAD/base/Download.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

#include "platform/core/TextCase.h"

namespace ravlin {
namespace {

constexpr long MaxRedirects = 5;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct Sink {
    std::vector<uint8_t> Bytes;
    int64_t Cap = 0;
};

size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Servers need not announce the size, so the cap is kept while bytes arrive; a short count
    // ends the transfer.
    if (int64_t(sink->Bytes.size() + n) > sink->Cap) return 0;
    sink->Bytes.insert(sink->Bytes.end(), data, data + n);
    return n;
}

std::string WithScheme(std::string_view url) {
    if (platform::SameText(url.substr(0, 4), "http")) return std::string(url);
    return "http://" + std::string(url);
}

void Initialise() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

}  // namespace

TkwDownloadSettings& DownloadSettings() {
    static TkwDownloadSettings settings;
    return settings;
}

std::string URLFileName(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    const size_t query = url.find_first_of("?#");
    // The query is cut off before the slash search, so a slash inside it is not taken for a path
    // separator: host/dir/plan.png?v=a/b gives plan.png. Without a query the position is npos and
    // substr keeps the whole text.
    url = url.substr(0, query);
    const size_t slash = url.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool DownloadURLToStream(std::string_view url, platform::TStream& stream, std::string& fileName) {
    const TkwDownloadSettings& settings = DownloadSettings();
    if (!settings.Enabled || url.empty()) return false;
    Initialise();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return false;
    const std::string address = WithScheme(url);
    Sink sink{{}, settings.MaxBytes};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
    // Makes a status of 400 or above fail the transfer; otherwise the server's error page would
    // arrive as if it were the file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for time-outs, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(settings.TimeoutMs));
    // Refuses early when the server announces a larger size; Receive covers the servers that
    // announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.MaxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    std::string proxy, credentials;
    if (settings.UseProxy && !settings.Proxy.ProxyHost.empty()) {
        proxy = settings.Proxy.ProxyHost;
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPORT, long(settings.Proxy.ProxyPort));
        if (settings.Proxy.ProxyNeedPass) {
            credentials = settings.Proxy.ProxyUser + ":" + settings.Proxy.ProxyPass;
            curl_easy_setopt(c, CURLOPT_PROXYUSERPWD, credentials.c_str());
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // not the environment's either
    }
    if (curl_easy_perform(c) != CURLE_OK || sink.Bytes.empty()) return false;
    // The name comes from the requested address, even when a redirect led elsewhere.
    fileName = URLFileName(address);
    stream.Write(sink.Bytes.data(), int64_t(sink.Bytes.size()));
    stream.Seek(0, platform::soBeginning);
    return true;
}

}  // namespace ravlin
