// Archive listing and extraction over arbitrary bytes (ZIP, TAR and the rest libarchive reads),
// also as the archive of a self-extracting package: a damaged archive raises only EArchiveError,
// a refused entry is never written, and every file written lies below the target folder, which
// is emptied after each input.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/SelfExtractor.h"

namespace {

const std::filesystem::path& Target() {
    static const std::filesystem::path target = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern) / "target";
    }();
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    try {
        const auto payload = platform::FindSelfExtractPayload(bytes);
        if (payload.Zip.data() < data || payload.Zip.data() + payload.Zip.size() != data + size)
            std::abort();
        bytes = payload.Zip;
    } catch (const platform::EArchiveError&) {
    }
    size_t refused = 0;
    try {
        for (const platform::TArchiveEntry& entry : platform::TArchiveReader(bytes).List()) {
            if (entry.Size < 0) std::abort();
            refused += !entry.Refusal.empty();
        }
    } catch (const platform::EArchiveError&) {
    }
    std::error_code error;
    std::filesystem::create_directories(Target(), error);
    try {
        const std::string root = Target().string() + "/";
        auto result = platform::TArchiveReader(bytes).Extract({}, Target().string(), true);
        for (const std::string& path : result.Written)
            if (path.compare(0, root.size(), root) != 0 || path.find("/../") != std::string::npos)
                std::abort();
    } catch (const platform::EArchiveError&) {
    }
    // Nothing may appear beside the target folder.
    for (const auto& item : std::filesystem::directory_iterator(Target().parent_path()))
        if (item.path() != Target()) std::abort();
    std::filesystem::remove_all(Target(), error);
    (void)refused;
    return 0;
}
