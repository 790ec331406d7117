/*
 * Moves a file into the user's trash by claiming a name first and moving the file second. Creating
 * the record exclusively is what reserves the name, so two programs trashing files of the same
 * name cannot both get it. The move is a rename, with a copy and removal as the fallback across
 * file systems. Failures after the claim remove the record again, so the steps must keep this
 * order.
 */
#include "platform/core/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/core/FileDescriptor.h"
#include "platform/core/FileNames.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// A copy for a trash on another file system; the target is created exclusively and removed
// again when anything fails.
bool CopyFileTo(const std::string& from, const std::string& to, std::string& reason) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Only the permission bits are passed on to the copy, where the umask still applies to them.
    struct stat st {};
    ::fstat(in, &st);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        reason = std::strerror(errno);
        ::close(in);
        return false;
    }
    char buffer[32768];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0 || !WriteAll(out, buffer, size_t(n))) {
            // Zero bytes read is the normal end; a nonzero count here means that writing failed.
            ok = ok && n == 0;
            break;
        }
    }
    // Taken before the close calls, which may change errno; EIO stands in when no error number was
    // set.
    if (!ok) reason = std::strerror(errno ? errno : EIO);
    ::close(in);
    // Some file systems report a failed write only on close, so the copy counts as complete only
    // after this succeeds.
    if (::close(out) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) ::unlink(to.c_str());
    return ok;
}

}  // namespace

std::string UserTrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

bool MoveToUserTrash(const std::string& path, std::string& reason) {
    const std::string trash = UserTrashFolder();
    std::error_code ec;
    fs::create_directories(trash + "/files", ec);
    fs::create_directories(trash + "/info", ec);
    const std::string base = fs::path(path).filename().native();
    // Worked out before the move, since the record must name the place the file came from.
    const std::string absolute = fs::absolute(path, ec).lexically_normal().native();
    if (base.empty()) {
        reason = "no file name";
        return false;
    }
    for (int n = 1; n < 10000; ++n) {
        // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on up to 9999.
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            reason = std::strerror(errno);
            return false;
        }
        const std::string text = "[Trash Info]\nPath=" + PercentEncoded(absolute, "/") +
                                 "\nDeletionDate=" + LocalTimeNow() + "\n";
        const bool written = WriteAll(fd, text.data(), text.size());
        ::close(fd);
        const std::string target = trash + "/files/" + name;
        if (!written) {
            reason = std::strerror(EIO);
            ::unlink(info.c_str());
            return false;
        }
        // A file of that name left in files/ without its record is not ours to replace.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) {
            ::unlink(info.c_str());
            continue;
        }
        if (::rename(path.c_str(), target.c_str()) == 0) return true;
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        if (error != EXDEV) {
            reason = std::strerror(error);
        } else if (CopyFileTo(path, target, reason)) {
            // If the original cannot be removed, the copy is deleted again, so the file is not
            // left in both places.
            if (::unlink(path.c_str()) == 0) return true;
            reason = std::strerror(errno);
            ::unlink(target.c_str());
        }
        ::unlink(info.c_str());
        return false;
    }
    reason = "the trash holds too many files of that name";
    return false;
}

}  // namespace platform
