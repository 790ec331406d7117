/*
 * Answers questions about folders from the file system: where temporary files go, whether a file
 * can be made in a folder, and which folders of a list hold .shx files. Folders that cannot be
 * read count as having none.
 */
#include "CAD/base/Folders.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/FileNames.h"
#include "platform/core/TextCase.h"

namespace ravlin {

std::string GetTempFolder() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string() : platform::IncludeTrailingPathDelimiter(temp.string());
}

bool IsFolderWritable(std::string_view folder) {
    if (folder.empty()) return false;
    // mkstemp overwrites the six X in place, so the pattern has to be a writable string;
    // afterwards it holds the name that unlink removes.
    std::string pattern = platform::JoinPath(folder, ".qel-writable-XXXXXX");
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    close(fd);
    return unlink(pattern.c_str()) == 0;
}

bool FolderHasSHXFiles(std::string_view folder) {
    std::error_code ec;
    // A folder that cannot be opened sets ec and yields the end iterator, so the answer is false.
    for (std::filesystem::directory_iterator it(std::filesystem::path(folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        if (platform::SameText(it->path().extension().string(), ".shx") && !it->is_directory(ec))
            return true;
    }
    return false;
}

std::string& SupportFolderList() {
    static std::string list;
    return list;
}

bool GetAutoCADSupportFolders(std::vector<std::string>* list) {
    return GetAutoCADSupportFolders(list, SupportFolderList());
}

bool GetAutoCADSupportFolders(std::vector<std::string>* list, std::string_view folders) {
    if (!list) return false;
    // Every item counts, the last one too when no ";" ends the list.
    while (!folders.empty()) {
        const size_t at = folders.find(';');
        // Without a further ";" at is npos and the rest is taken: "a;;b" gives "a", an empty item
        // that is skipped, then "b".
        const std::string_view folder = folders.substr(0, at);
        if (!folder.empty() && FolderHasSHXFiles(folder)) list->emplace_back(folder);
        if (at == std::string_view::npos) break;
        folders.remove_prefix(at + 1);
    }
    return !list->empty();
}

}  // namespace ravlin
