/*
 * Turns a package split over several files back into one program, runs it and clears it away.
 * RunSplitPackage drives this: it reads a TSplitPlan from its own file, measures the other parts
 * against it, and has JoinParts stream the payloads through one shared buffer into a new file. A
 * single descriptor on the first file serves both the plan and the copy, so it stays open until
 * the join is over. The joined file has to be closed before it is started, because Linux refuses
 * to execute a file that is open for writing. Failures travel upwards as a text in `problem` and
 * end in the caller's `warn`.
 */
#include "companions/joiner/Joiner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/FileDescriptor.h"
#include "platform/core/TemporaryFolder.h"
#include "platform/core/Trash.h"

extern char** environ;

namespace joiner {

using platform::TFileDescriptor;
using platform::WriteAll;

namespace {

// Follows symbolic links, so a link to a regular file counts as one. `size` is written only on
// success.
bool IsRegularFile(const std::string& path, uint64_t* size = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = uint64_t(st.st_size);
    return true;
}

// Copies `count` bytes from the position of `from` through the buffer. A read that returns no
// bytes before the end ends the copy as a failure rather than repeating.
bool CopyBytes(int from, int to, uint64_t count, uint8_t* buffer, const TChunkObserver& onChunk) {
    while (count > 0) {
        size_t chunk = count < kCopyBufferSize ? size_t(count) : kCopyBufferSize;
        ssize_t n = ::read(from, buffer, chunk);
        // A signal that interrupts the read before any data came is no failure, so the same chunk
        // is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!WriteAll(to, buffer, size_t(n))) return false;
        if (onChunk) onChunk(size_t(n));
        count -= uint64_t(n);
    }
    return true;
}

// Returns the first executable match in search order, or "" when there is none. Empty entries of
// PATH are skipped, so the current folder is not searched through them.
std::string FindInPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" (13 characters) the entries start at 0 and 9; the last one ends at 13,
    // which sets `start` to 14 and ends the loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start);
        if (!candidate.empty()) {
            candidate += "/";
            candidate += program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// True means that the program was started, whatever its exit status. `args` is taken by value
// because posix_spawn wants mutable character pointers; they point into these strings, which must
// stay unchanged until the call is done.
bool SpawnAndWait(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The argument array has to end with a null pointer, which is how its length is found.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Waits again when a signal interrupts the wait; otherwise the caller could remove the file
    // while the program is still running.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace

std::string FindMissingPart(const std::string& firstFile, int32_t n) {
    for (int32_t i = 1; i < n; ++i) {
        std::string name = SplitPartName(firstFile, i);
        if (!IsRegularFile(name)) return name;
    }
    return {};
}

// `problem` must be empty on entry, since a part's read failure fills it only when no text is
// there yet.
bool JoinParts(int firstFd, const std::string& firstFile, const TSplitPlan& plan,
               const std::string& target, std::string& problem, const TChunkObserver& onChunk) {
    // O_EXCL makes the call fail if the name exists, even as a symbolic link. This branch
    // therefore returns without unlinking: whatever has that name was not created here.
    TFileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700));
    if (out.Get() < 0) {
        problem = "The joined file " + target + " cannot be created: " + std::strerror(errno);
        return false;
    }
    // The creation mode passes through the user's mask, which may take the execution bit away.
    if (::fchmod(out.Get(), 0700) != 0) {
        problem =
            "The joined file " + target + " cannot be made executable: " + std::strerror(errno);
        // The text above is built first, because closing may change errno.
        out.Close();
        ::unlink(target.c_str());
        return false;
    }
    auto buffer = std::make_unique<uint8_t[]>(kCopyBufferSize);
    // CopyBytes reads from the current position, so the descriptor is moved to the payload first.
    // With FirstSize 1000 and X 600 the payload runs from 604 up to 996, which is 392 bytes.
    bool ok = ::lseek(firstFd, off_t(plan.PayloadBegin()), SEEK_SET) >= 0 &&
              CopyBytes(firstFd, out.Get(), plan.PayloadEnd() - plan.PayloadBegin(), buffer.get(),
                        onChunk);
    if (!ok) problem = "File " + firstFile + " cannot be read whole";
    // Parts are appended in rising order, as their order is the order of the joined bytes. The
    // first failure clears `ok` and ends the loop.
    for (int32_t i = 1; ok && i < plan.N; ++i) {
        const std::string name = SplitPartName(firstFile, i);
        TFileDescriptor part(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        // The size comes from the open descriptor, not from an earlier look at the name, so the
        // length that is checked and the length that is copied belong to the same file.
        ok = part.Get() >= 0 && ::fstat(part.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
             CheckSplitPartSize(plan, i, name, uint64_t(st.st_size), problem) &&
             CopyBytes(part.Get(), out.Get(), uint64_t(st.st_size), buffer.get(), onChunk);
        // CheckSplitPartSize words its own complaint; this text covers a part that cannot be
        // opened, is not a regular file or fails during the copy.
        if (!ok && problem.empty()) problem = "File " + name + " cannot be read whole";
    }
    // Close runs on failure too, as it stands first in the condition. A write error may surface
    // only here, so it fails the join, but it does not replace an earlier problem.
    if (!out.Close() && ok) {
        ok = false;
        problem = "The joined file " + target + " cannot be written: " + std::strerror(errno);
    }
    if (!ok) ::unlink(target.c_str());
    return ok;
}

bool RunAndWait(const std::string& path) {
    return SpawnAndWait(path, {path});
}

void RunSplitPackage(const std::string& ownFile, const TWarning& warn) {
    TFileDescriptor own(::open(ownFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (own.Get() < 0 || ::fstat(own.Get(), &st) != 0) {
        warn("File " + ownFile + " cannot be read");
        return;
    }
    const int fd = own.Get();
    // A short read counts as a failure. pread leaves the file position alone, and the lambda holds
    // the bare descriptor number, so `own` must stay open while it is used.
    auto readAt = [fd](uint64_t offset, uint8_t* out, size_t size) {
        return ::pread(fd, out, size, off_t(offset)) == ssize_t(size);
    };
    TSplitPlan plan;
    std::string problem;
    if (!ReadSplitPlan(uint64_t(st.st_size), readAt, plan, problem)) {
        warn(problem);
        return;
    }
    std::string missing = FindMissingPart(ownFile, plan.N);
    if (!missing.empty()) {
        warn("File " + missing + "does not exist");
        return;
    }
    // Lengths are compared before the temporary folder is made, so a foreign or cut part costs no
    // copying. JoinParts checks them again on the opened files.
    for (int32_t i = 1; i < plan.N; ++i) {
        const std::string name = SplitPartName(ownFile, i);
        uint64_t size = 0;
        if (!IsRegularFile(name, &size) || !CheckSplitPartSize(plan, i, name, size, problem)) {
            warn(problem.empty() ? "File " + name + "does not exist" : problem);
            return;
        }
    }
    const std::string folder = platform::MakePrivateTemporaryFolder("mergo");
    if (folder.empty()) {
        warn(std::string("No private temporary folder can be made: ") + std::strerror(errno));
        return;
    }
    // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    // "/opt/a/setup" becomes "$$setup" in the new folder.
    const std::string name = ownFile.substr(ownFile.rfind('/') + 1);
    const std::string target = folder + "/$$" + name;
    if (!JoinParts(fd, ownFile, plan, target, problem)) {
        ::rmdir(folder.c_str());
        warn(problem);
        return;
    }
    own.Close();
    RunAndWait(target);
    std::string reason;
    // When the trash does not take the file it is deleted instead. Either way it must leave the
    // folder first, since rmdir removes only an empty one.
    if (!platform::MoveToUserTrash(target, reason)) ::unlink(target.c_str());
    ::rmdir(folder.c_str());
}

void ShowWarning(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if (!(x11 && *x11) && !(wayland && *wayland)) return;
    struct TDialog {
        const char* Program;
        std::vector<std::string> Args;
    };
    // Each argument list repeats the program's name, because the first argument is by convention
    // the name itself. No shell is involved, so quotes or spaces in the text need no escaping.
    const TDialog dialogs[] = {
        {"zenity", {"zenity", "--warning", "--no-markup", "--text=" + text}},
        {"kdialog", {"kdialog", "--sorry", text}},
        {"xmessage", {"xmessage", "-center", text}},
    };
    // The first dialog program that starts ends the search, and the call returns once it has
    // exited. One that is not found or cannot be started passes the turn to the next.
    for (const TDialog& dialog : dialogs) {
        std::string program = FindInPath(dialog.Program);
        if (!program.empty() && SpawnAndWait(program, dialog.Args)) return;
    }
}

}  // namespace joiner
