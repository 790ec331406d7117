// The thumbnail cache over arbitrary bytes: as one compressed chunk, as one blob of a pair, and
// as a folder's cache file whose every entry is read. Nothing crashes; a damaged file is emptied;
// compressing the bytes and decompressing the result gives them back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "filemanager/window/LzrwCodec.h"
#include "filemanager/window/ThumbCache.h"

namespace {

const std::string& CacheFolder() {
    static const std::string folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("qel-fuzz-thumbcache-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.native() + "/";
    }();
    return folder;
}

void CheckCodec(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(qeldesk::LzrwChunkSize);
    (void)qeldesk::LzrwDecompress({data, size}, out.data());
    size_t piece = std::min(size, qeldesk::LzrwChunkSize);
    std::vector<uint8_t> packed(qeldesk::LzrwOutputSize);
    size_t length = qeldesk::LzrwCompress({data, piece}, packed.data());
    if (length > piece + 1) std::abort();
    std::optional<size_t> back = qeldesk::LzrwDecompress({packed.data(), length}, out.data());
    if (!back || *back != piece || std::memcmp(out.data(), data, piece) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckCodec(data, size);
    try {
        qeldesk::TThumbPair pair = qeldesk::UnpackThumbBlob({data, size});
        if (pair.Small.size() < 54 || pair.Large.size() < 54) std::abort();
    } catch (const qeldesk::ECacheError&) {
    }
    const std::string folder = "/fuzz/";
    std::ofstream(CacheFolder() + qeldesk::CacheFileName(folder),
                  std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    qeldesk::TThumbCache cache(CacheFolder());
    try {
        for (const std::string& name : cache.CacheEntryNames(folder)) {
            (void)cache.CacheEntryTime(folder, name);
            qeldesk::TThumbPair pair = cache.CacheReadEntry(folder, name);
            if (pair.Small.size() < 54 || pair.Large.size() < 54) std::abort();
        }
        cache.CacheSave();
    } catch (const qeldesk::ECacheError&) {
    }
    return 0;
}
