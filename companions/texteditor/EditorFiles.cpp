/*
 * Finds the editor's settings and data files, reads its parameters, and turns texts, load commands
 * and history lists into their stored form. The functions share no state, and the folders are
 * taken from the environment on each call. SaveTextFile keeps a strict order: temporary file,
 * permissions, write, flush, close, rename. A failure once the temporary file exists ends in one
 * place that removes it and reports the reason.
 */
#include "companions/texteditor/EditorFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/FileNames.h"
#include "platform/system/CadLink.h"

namespace qeltedit {

TEditorStart ParseCommandLine(const std::vector<std::string>& args) {
    TEditorStart start;
    if (args.size() >= 2 && (args[0] == "/h" || args[0] == "-h")) {
        start.HexMode = true;
        start.HexFile = args[1];
    } else {
        start.Files = args;
    }
    return start;
}

namespace {

// A variable that is set but empty counts as unset. With HOME at /home/u the fallback for
// ".config" is /home/u/.config.
std::string EnvFolder(const char* name, const char* homeRelative) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
    const char* home = std::getenv("HOME");
    return platform::JoinPath(home ? home : "/", homeRelative);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string SettingsFileName() {
    return platform::JoinPath(EnvFolder("XDG_CONFIG_HOME", ".config"), "QELdesk/QELtedit.ini");
}

std::string FindAutoLispIni(const std::string& programFolder) {
    std::vector<std::string> folders = {
        programFolder, platform::JoinPath(EnvFolder("XDG_DATA_HOME", ".local/share"), "QELdesk")};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // Empty parts are skipped: "/a::/b" adds the QELdesk folders of /a and /b only.
        if (!dir.empty()) folders.push_back(platform::JoinPath(dir, "QELdesk"));
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    }
    for (const std::string& folder : folders) {
        std::string path = platform::JoinPath(folder, "autolisp.ini");
        if (!folder.empty() && IsFile(path)) return path;
    }
    return {};
}

bool SaveTextFile(const std::string& path, std::string_view text, std::string& error) {
    // Through a link the file it names is the one replaced.
    std::error_code ec;
    std::string target = path;
    if (std::filesystem::is_symlink(path, ec)) {
        auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    std::string hidden = ".";
    hidden.append(platform::ExtractFileName(target)).append(".XXXXXX");
    // The temporary file lies in the target's own folder because rename can't cross file systems.
    std::string temp = platform::JoinPath(platform::ExtractFileDir(target), hidden);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "Cannot create file \"" + path + "\". " + std::strerror(errno);
        return false;
    }
    struct stat old {};
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0;
    if (!mode) {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // a new file 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A file system without modes keeps its own; that is no reason to fail the save.
    if (::fchmod(fd, mode) != 0) errno = 0;
    bool ok = true;
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else {
            // write may take only part of the bytes; the loop goes on with the rest.
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // Flushed before the rename, so the name doesn't pass to a file whose content has yet to reach
    // the disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Kept because close and unlink may overwrite errno before the message is built.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = "Cannot write file \"" + path + "\". " + std::strerror(saved);
    }
    return ok;
}

std::string AutoLispLoadCommand(std::string_view path) {
    return "(load " + platform::MacroString(path) + ")\r";
}

std::string JoinHistory(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (!out.empty()) out += "~!";
        out += e;
    }
    return out;
}

std::vector<std::string> SplitHistory(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t at = text.find("~!");
        out.emplace_back(text.substr(0, at));
        // Skips the entry and its two-character separator: "a~!b" gives "a" and "b", and "a~!"
        // gives just "a".
        text.remove_prefix(at == std::string_view::npos ? text.size() : at + 2);
    }
    return out;
}

}  // namespace qeltedit
