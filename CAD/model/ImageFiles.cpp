/*
 * Recognises web addresses by their prefix and finds picture files on disk by trying places in a
 * fixed order, the first hit winning. Each attempt goes through the platform's name resolver,
 * whose empty answer means that the next place is tried.
 */
#include "CAD/model/ImageFiles.h"

#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"

namespace ravlin {

namespace {

// A leading separator or a drive makes a name absolute, so it can be tried even when the drawing
// has no folder.
bool IsAbsoluteName(std::string_view name) {
    return (!name.empty() && platform::IsPathSeparator(name.front())) ||
           !platform::ExtractFileDrive(name).empty();
}

}  // namespace

bool IsWebAddress(std::string_view text) {
    for (std::string_view prefix : {"http://", "www.", "https://"})
        if (text.size() >= prefix.size() &&
            platform::SameText(text.substr(0, prefix.size()), prefix))
            return true;
    return false;
}

std::string FindImageFile(std::string_view fileName, std::string_view drawingFolder,
                          std::span<const std::string> searchFolders) {
    if (fileName.empty()) return {};
    // A relative name means nothing without a folder to start from.
    if (IsAbsoluteName(fileName) || !drawingFolder.empty())
        if (std::string found = platform::ResolveFileName(drawingFolder, fileName); !found.empty())
            return found;
    // From here the written folders are ignored: "pics/a.png" is sought as "a.png".
    const std::string bare = platform::ExtractFileName(fileName);
    if (bare.empty()) return {};
    if (!drawingFolder.empty())
        if (std::string found = platform::ResolveFileName(drawingFolder, bare); !found.empty())
            return found;
    // Empty folder entries are skipped, as they would give the resolver no starting place.
    for (const std::string& folder : searchFolders)
        if (!folder.empty())
            if (std::string found = platform::ResolveFileName(folder, bare); !found.empty())
                return found;
    return {};
}

}  // namespace ravlin
