/*
 * Checks and completes the file names drawings give for external references, and answers whether a
 * stored preview may stand for a drawing. That answer joins one process-wide switch with a
 * per-thread depth, which the load scope raises and lowers.
 */
#include "CAD/model/XrefFiles.h"

#include <atomic>
#include <filesystem>
#include <system_error>

namespace ravlin {

namespace {

std::atomic<bool> readDwgPreviewImages{false};
// The setting stays one for the process; a load of another thread is not touched by ours.
thread_local int xrefLoadDepth = 0;

}  // namespace

bool IsLocalExistingFile(std::string_view fileName) {
    if (fileName.empty() || fileName.starts_with("//") || fileName.starts_with("\\\\"))
        return false;
    std::error_code ec;
    // With the error code passed in, a failed lookup answers false instead of throwing.
    return std::filesystem::is_regular_file(std::filesystem::path(fileName), ec);
}

bool ResolveXrefFileName(std::string& fileName,
                         const std::function<bool(std::string_view ext)>& isRegistered) {
    // A name like "plan.v2" already has an extension, so it is tested as it stands.
    if (std::filesystem::path(fileName).has_extension()) return IsLocalExistingFile(fileName);
    for (std::string_view ext : {".dwg", ".dxf"}) {
        if (!isRegistered || !isRegistered(ext)) continue;
        std::string candidate = fileName + std::string(ext);
        if (IsLocalExistingFile(candidate)) {
            fileName = std::move(candidate);
            return true;
        }
    }
    return false;
}

bool ReadDwgPreviewImages() {
    return xrefLoadDepth == 0 && readDwgPreviewImages.load();
}

void SetReadDwgPreviewImages(bool value) {
    readDwgPreviewImages = value;
}

TkwXrefLoadScope::TkwXrefLoadScope() {
    // A count, not a flag: when a nested scope ends, the outer one still holds previews off.
    ++xrefLoadDepth;
}

TkwXrefLoadScope::~TkwXrefLoadScope() {
    --xrefLoadDepth;
}

}  // namespace ravlin
