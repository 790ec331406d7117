#pragma once
// File names as drawings and settings carry them (Windows form: backslashes, any letter case,
// perhaps a drive letter) on a case-sensitive file system. The name helpers treat '/' and '\'
// alike as separators.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

inline bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// "C:\a\b.dwg" -> "b.dwg"; "a/b/" -> "".
std::string ExtractFileName(std::string_view path);
// Everything up to and including the last separator: "a\b.dwg" -> "a\"; "b.dwg" -> "".
std::string ExtractFilePath(std::string_view path);
// The folder without its trailing separator: "a\b.dwg" -> "a"; "/b.dwg" -> "/".
std::string ExtractFileDir(std::string_view path);
// The extension with its dot, from the last '.' of the last component: "a.b\c.DWG" -> ".DWG";
// none -> "".
std::string ExtractFileExt(std::string_view path);
// Replaces (or adds, or with an empty ext removes) the extension; ext includes its dot.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// The file name without folder and extension: "a\b.tar.gz" -> "b.tar".
std::string ExtractFileBaseName(std::string_view path);
// folder + "/" + name, without doubling a separator; an empty folder gives name.
std::string JoinPath(std::string_view folder, std::string_view name);
std::string IncludeTrailingPathDelimiter(std::string_view path);  // adds '/' unless one ends it
std::string ExcludeTrailingPathDelimiter(std::string_view path);  // keeps a lone root "/"
// Every '\' becomes '/'.
std::string ToForwardSlashes(std::string_view path);
// A name as a URI carries it: letters, digits, "-._~" and the characters of keep stay, every
// other byte becomes %XX.
std::string PercentEncoded(std::string_view name, std::string_view keep = {});
// A drive name ("C:") or a UNC start ("\\server\share") in front of a Windows name; "" when none.
std::string ExtractFileDrive(std::string_view path);

// Finds existing files whose names match case-insensitively, component by component; an exact
// match wins. Folder listings are cached (a changed folder is listed again). Only regular files
// count as files, so FIFOs and devices are never reported (and never opened). Thread-safe.
class FileNameResolver {
public:
    explicit FileNameResolver(size_t maxFolders = 64);
    ~FileNameResolver();
    FileNameResolver(const FileNameResolver&) = delete;
    FileNameResolver& operator=(const FileNameResolver&) = delete;

    // The path of the existing regular file that `name` denotes, or "" when there is none. A
    // relative name is taken from baseFolder; a name that starts with a separator or a drive
    // letter ("C:\x\y.dwg", the drive dropped) from the file-system root. A UNC name finds nothing.
    std::string ResolveFile(std::string_view baseFolder, std::string_view name);
    // The same for an existing folder.
    std::string ResolveFolder(std::string_view baseFolder, std::string_view name);

    void Clear();

private:
    struct Listing;
    std::string Resolve(std::string_view baseFolder, std::string_view name, bool wantFile);
    std::shared_ptr<const Listing> ListFolder(const std::string& folder);

    size_t maxFolders_;
    std::mutex mutex_;
    std::list<std::string> order_;  // most recently used first
    std::unordered_map<std::string,
                       std::pair<std::shared_ptr<const Listing>, std::list<std::string>::iterator>>
        folders_;
};

// A process-wide resolver.
FileNameResolver& SharedFileNameResolver();
inline std::string ResolveFileName(std::string_view baseFolder, std::string_view name) {
    return SharedFileNameResolver().ResolveFile(baseFolder, name);
}

}  // namespace platform
