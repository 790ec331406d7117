/*
 * Splits and joins path texts without touching the disk, and finds existing files for names whose
 * letter case may differ. The resolver walks a name one component at a time, trying the exact
 * spelling first and searching a folder listing only when that fails. Listings are kept in a map
 * from folder to listing, with a list giving the order of use; one mutex guards both. A listing is
 * reused only while the folder's modification time, device and inode are unchanged, so each use
 * still costs one stat.
 */
#include "platform/core/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/core/TextCase.h"

namespace platform {

namespace {

// Counts from one past the index so that the unsigned counter can stop at 0; a path without a
// separator gives npos.
size_t LastSeparator(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// stat follows symbolic links: a link to a file counts as that file.
bool IsKind(const std::string& path, bool wantFolder) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // FIFOs, devices and sockets are neither kind, so they fail both checks.
    return wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace

std::string ExtractFileName(std::string_view path) {
    const size_t sep = LastSeparator(path);
    if (sep == std::string_view::npos) {
        // A drive letter without a separator still counts as the folder part: "C:b.dwg" gives
        // "b.dwg".
        if (HasDriveLetter(path)) return std::string(path.substr(2));
        return std::string(path);
    }
    return std::string(path.substr(sep + 1));
}

std::string ExtractFilePath(std::string_view path) {
    const size_t sep = LastSeparator(path);
    if (sep == std::string_view::npos)
        return HasDriveLetter(path) ? std::string(path.substr(0, 2)) : std::string();
    return std::string(path.substr(0, sep + 1));
}

std::string ExtractFileDir(std::string_view path) {
    std::string dir = ExtractFilePath(path);
    // Roots keep their separator: "/" through the size check and "C:\" through the drive check,
    // while "C:\a\" becomes "C:\a". Only one separator is removed.
    if (dir.size() > 1 && IsPathSeparator(dir.back()) && !(dir.size() == 3 && HasDriveLetter(dir)))
        dir.pop_back();
    return dir;
}

std::string ExtractFileExt(std::string_view path) {
    // Looked at in place: font look-ups ask this for every text measured.
    const size_t sep = LastSeparator(path);
    std::string_view name = path;
    if (sep != std::string_view::npos)
        name = path.substr(sep + 1);
    else if (HasDriveLetter(path))
        name = path.substr(2);
    // Searching only the last component keeps a folder's dot out: "a.b\c" has no extension. A name
    // that starts with its only dot is all extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const size_t sep = LastSeparator(path);
    const size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    const size_t dot = path.rfind('.');
    std::string out(path);
    // A dot before nameStart belongs to a folder, so "a.b\c" with ".dwg" becomes "a.b\c.dwg" and
    // is not cut at the folder's dot.
    if (dot != std::string_view::npos && dot >= nameStart) out.resize(dot);
    out.append(ext);
    return out;
}

std::string ExtractFileBaseName(std::string_view path) {
    std::string name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    // Separators at the start of name are dropped, so "/a/" and "\b" give "/a/b": a rooted name
    // ends up below folder. Only an empty folder leaves name as it is.
    if (!IsPathSeparator(out.back())) out.push_back('/');
    while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
    out.append(name);
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || !IsPathSeparator(out.back())) out.push_back('/');
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    while (out.size() > 1 && IsPathSeparator(out.back())) out.pop_back();
    return out;
}

std::string ToForwardSlashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string PercentEncoded(std::string_view name, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    // The bytes must be unsigned, as c >> 4 of a negative char would index outside kHex. A space
    // becomes "%20", and a two-byte UTF-8 letter becomes two escapes.
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || keep.find(char(c)) != keep.npos) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string ExtractFileDrive(std::string_view path) {
    if (HasDriveLetter(path)) return std::string(path.substr(0, 2));
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // \\server\share
        size_t i = 2;
        int parts = 0;
        while (i < path.size()) {
            // Stops at the second separator after the leading pair, the one that ends the share:
            // "\\server\share\x" gives "\\server\share". With fewer separators the whole path is
            // returned.
            if (IsPathSeparator(path[i]) && ++parts == 2) break;
            ++i;
        }
        return std::string(path.substr(0, i));
    }
    return {};
}

// ---- FileNameResolver

struct FileNameResolver::Listing {
    // The time, device and inode identify the state of the folder that was listed; ListFolder
    // compares them with a fresh stat.
    struct timespec mtime {};
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::pair<std::string, std::string>> entries;  // (folded, name), sorted
};

// At least one folder is kept, or the eviction loop would drop the listing just added.
FileNameResolver::FileNameResolver(size_t maxFolders)
    : maxFolders_(std::max<size_t>(1, maxFolders)) {}

FileNameResolver::~FileNameResolver() = default;

// Listings already handed out stay valid, since their users share ownership of them.
void FileNameResolver::Clear() {
    std::lock_guard lock(mutex_);
    folders_.clear();
    order_.clear();
}

// Returns the folder's entries, from the cache if it is unchanged, or null if it is no folder or
// cannot be opened. The result is const and shared, so callers read it without the lock even if it
// is replaced or evicted meanwhile.
std::shared_ptr<const FileNameResolver::Listing> FileNameResolver::ListFolder(
    const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = folders_.find(folder);
        if (it != folders_.end()) {
            const Listing& l = *it->second.first;
            if (l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec &&
                l.device == st.st_dev && l.inode == st.st_ino) {
                // splice moves the node itself, so the iterator stored in the map stays valid.
                order_.splice(order_.begin(), order_, it->second.second);
                return it->second.first;
            }
        }
    }
    // List outside the lock: a slow folder must not hold up other threads.
    auto listing = std::make_shared<Listing>();
    // The stamp comes from the stat made before reading; one taken afterwards could hide a change
    // made during the reading.
    listing->mtime = st.st_mtim;
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            listing->entries.emplace_back(FoldCase(name), std::string(name));
        }
        ::closedir(dir);
    } else {
        return nullptr;
    }
    std::sort(listing->entries.begin(), listing->entries.end());

    std::lock_guard lock(mutex_);
    // Looked up again because another thread may have added the folder while the lock was
    // released; a second entry in order_ would break the one-to-one match with the map.
    auto it = folders_.find(folder);
    if (it != folders_.end()) {
        it->second.first = listing;
        order_.splice(order_.begin(), order_, it->second.second);
    } else {
        order_.push_front(folder);
        folders_.emplace(folder, std::make_pair(listing, order_.begin()));
        while (folders_.size() > maxFolders_) {
            // The map entry goes first, as its key is read from the list node that the next line
            // destroys.
            folders_.erase(order_.back());
            order_.pop_back();
        }
    }
    return listing;
}

std::string FileNameResolver::Resolve(std::string_view baseFolder, std::string_view name,
                                      bool wantFile) {
    if (name.empty()) return {};
    // The views in rest and parts point into n, so it must stay alive and unchanged until the walk
    // ends.
    const std::string n = ToForwardSlashes(name);
    if (n.size() >= 2 && n[0] == '/' && n[1] == '/') return {};  // UNC: no such place here
    std::string_view rest = n;
    // A dropped drive letter makes rest shorter than n, which sends even "C:x.dwg" to the root
    // instead of baseFolder.
    if (HasDriveLetter(rest)) rest.remove_prefix(2);
    std::string current;
    if (rest.size() != n.size() || rest.starts_with('/'))
        current.assign(1, '/');
    else
        current = baseFolder.empty() ? std::string(".") : std::string(baseFolder);

    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // Names such as "." or "/" leave no components and can denote only a folder.
    if (parts.empty()) return (!wantFile && IsKind(current, true)) ? current : std::string();

    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string part(parts[i]);
        // Every component but the last must be a folder; the last follows wantFile.
        const bool wantFolder = i + 1 < parts.size() || !wantFile;
        // Listings leave out "..", so it is followed directly, and it can never be the file asked
        // for.
        if (part == "..") {
            if (!wantFolder) return {};
            current = JoinPath(current, "..");
            if (!IsKind(current, true)) return {};
            continue;
        }
        std::string exact = JoinPath(current, part);
        if (IsKind(exact, wantFolder)) {
            current = std::move(exact);
            continue;
        }
        auto listing = ListFolder(current);
        if (!listing) return {};
        const std::string folded = FoldCase(part);
        // An empty second member sorts before any real name, so the search lands on the first
        // entry with this folded name; all its spellings follow in a row.
        auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(),
                                   std::make_pair(folded, std::string()));
        bool found = false;
        for (; it != listing->entries.end() && it->first == folded; ++it) {
            if (it->second == part) continue;  // tried above
            std::string candidate = JoinPath(current, it->second);
            // Candidates of the wrong kind are passed over, so a folder cannot hide a file whose
            // name differs only in case. Among several matches the first in byte order wins.
            if (IsKind(candidate, wantFolder)) {
                current = std::move(candidate);
                found = true;
                break;
            }
        }
        if (!found) return {};
    }
    return current;
}

std::string FileNameResolver::ResolveFile(std::string_view baseFolder, std::string_view name) {
    return Resolve(baseFolder, name, true);
}

std::string FileNameResolver::ResolveFolder(std::string_view baseFolder, std::string_view name) {
    return Resolve(baseFolder, name, false);
}

// Created on the first call, with initialisation that is thread-safe by the language; all callers
// share its cache.
FileNameResolver& SharedFileNameResolver() {
    static FileNameResolver resolver;
    return resolver;
}

}  // namespace platform
