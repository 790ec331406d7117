/*
 * Writes a self-extracting package as one file or as a numbered series. WritePackage measures the
 * sources, decides whether to split, has PartSizeProblem check the part size, and only then
 * creates files, with the stub, the text block and the ZIP in that order. The sources keep their
 * read position between copies, so the ZIP flows on from the first part into the next ones.
 * Failures are thrown as exceptions, and the files created so far are unlinked as the stack
 * unwinds.
 */
#include "filemanager/archive/PackageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/Exception.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/SplitLayout.h"

namespace qeldesk {

namespace {

using platform::TFileDescriptor;

// The reason comes from errno, so nothing that may change errno can stand between the failed call
// and this one.
[[noreturn]] void FileError(const std::string& what, const std::string& path) {
    throw platform::Exception("Cannot " + what + " file " + path + ": " + std::strerror(errno));
}

uint64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) FileError("open", path);
    return uint64_t(st.st_size);
}

// The files this call made, removed again unless it got to the end.
class TWrittenFiles {
public:
    ~TWrittenFiles() {
        if (!FDone)
            for (const std::string& path : FPaths) ::unlink(path.c_str());
    }
    int Create(const std::string& path, mode_t mode) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) FileError("create", path);
        FPaths.push_back(path);
        return fd;
    }
    std::vector<std::string> Done() {
        FDone = true;
        return FPaths;
    }

private:
    std::vector<std::string> FPaths;
    bool FDone = false;
};

class TSource {
public:
    explicit TSource(const std::string& path)
        : FPath(path), FFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (FFd.Get() < 0) FileError("open", path);
    }
    // Copies `count` bytes from here on into `to`.
    void CopyTo(int to, const std::string& toPath, uint64_t count) {
        std::vector<uint8_t> buffer(65536);
        while (count > 0) {
            // Asks for no more than is still due, so the next copy starts exactly where this one
            // ends.
            ssize_t n =
                ::read(FFd.Get(), buffer.data(), size_t(std::min<uint64_t>(count, buffer.size())));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) FileError("read", FPath);
            if (n == 0) {
                errno = EIO;  // the file shrank while it was copied
                FileError("read", FPath);
            }
            if (!platform::WriteAll(to, buffer.data(), size_t(n))) FileError("write", toPath);
            count -= uint64_t(n);
        }
    }

private:
    std::string FPath;
    TFileDescriptor FFd;
};

void Put(int fd, const std::string& path, const void* data, size_t size) {
    if (!platform::WriteAll(fd, data, size)) FileError("write", path);
}

void PutInt32(int fd, const std::string& path, int32_t value) {
    uint8_t bytes[4];
    platform::PutLe32(bytes, value);
    Put(fd, path, bytes, 4);
}

// Closed by hand because some write errors show up only at close, and a destructor could not
// report them.
void Close(TFileDescriptor& fd, const std::string& path) {
    if (!fd.Close()) FileError("write", path);
}

}  // namespace

std::string SelfExtractTextBlock() {
    return "!!\r\nY\r\nQEL Selfextract archive\r\nPacked by QELdesk\r\n!!\r\n";
}

std::string PartSizeProblem(uint64_t partSize, uint64_t joinerSize, uint64_t stubSize,
                            uint64_t zipSize) {
    const uint64_t head =
        joinerSize + platform::kSplitOverhead + stubSize + SelfExtractTextBlock().size();
    // At exactly head bytes no ZIP byte would fit, so equality is refused too. The message rounds
    // up: a head of 2049 bytes gives 3 kb.
    if (partSize <= head)
        return "The part size is too small: each part must be larger than " +
               std::to_string((head + 1023) / 1024) + " kb";
    const uint64_t total =
        platform::SplitTotalSize(joinerSize, stubSize + SelfExtractTextBlock().size() + zipSize);
    if (platform::SplitPartCount(total, partSize) > uint64_t(platform::kMaxSplitParts))
        return "The part size is too small: the package would need more than " +
               std::to_string(platform::kMaxSplitParts) + " parts";
    return {};
}

std::vector<std::string> WritePackage(const TPackageSources& sources, const std::string& target,
                                      uint64_t partSize) {
    const std::string text = SelfExtractTextBlock();
    const uint64_t stubSize = FileSize(sources.SelfExtractorStub);
    const uint64_t zipSize = FileSize(sources.Zip);
    const uint64_t plainSize = stubSize + text.size() + zipSize;
    uint64_t joinerSize = 0;
    bool split = false;
    if (partSize > 0) {
        joinerSize = FileSize(sources.JoinerStub);
        // Measured against the split form, joiner and overhead included; a part size equal to that
        // total still gives one plain file.
        split = partSize < platform::SplitTotalSize(joinerSize, plainSize);
    }
    if (split) {
        const std::string problem = PartSizeProblem(partSize, joinerSize, stubSize, zipSize);
        // Thrown before Create truncates anything, so a refused part size leaves an existing
        // target as it was.
        if (!problem.empty()) throw platform::Exception(problem);
    }
    // Declared before the descriptors, so on an exception they are closed first and the files
    // removed last.
    TWrittenFiles written;
    TSource stub(sources.SelfExtractorStub);
    TSource zip(sources.Zip);
    // The package runs as a program; its parts are data.
    TFileDescriptor out(written.Create(target, 0777));
    if (!split) {
        stub.CopyTo(out.Get(), target, stubSize);
        Put(out.Get(), target, text.data(), text.size());
        zip.CopyTo(out.Get(), target, zipSize);
        Close(out, target);
        return written.Done();
    }
    const uint64_t total = platform::SplitTotalSize(joinerSize, plainSize);
    const auto n = int32_t(platform::SplitPartCount(total, partSize));
    const auto x = int32_t(joinerSize);
    TSource(sources.JoinerStub).CopyTo(out.Get(), target, joinerSize);
    PutInt32(out.Get(), target, n);
    stub.CopyTo(out.Get(), target, stubSize);
    Put(out.Get(), target, text.data(), text.size());
    // Fills the first part up. PartSizeProblem made sure partSize exceeds the head, so the
    // unsigned subtraction cannot wrap. With a head of 50000, parts of 60000 and a ZIP of 135000
    // bytes, 10000 go here and 125000 remain.
    const uint64_t zipInFirst =
        partSize - (joinerSize + platform::kSplitOverhead + stubSize + text.size());
    zip.CopyTo(out.Get(), target, zipInFirst);
    // The joiner's length forms the last four bytes of the first part.
    PutInt32(out.Get(), target, x);
    Close(out, target);
    uint64_t left = zipSize - zipInFirst;
    // The target itself is the first of the n parts, so numbering starts at 1. In the example
    // above the further parts take 60000, 60000 and 5000 bytes.
    for (int32_t k = 1; k < n; ++k) {
        const std::string name = platform::SplitPartName(target, k);
        TFileDescriptor part(written.Create(name, 0666));
        const uint64_t size = std::min(partSize, left);
        zip.CopyTo(part.Get(), name, size);
        Close(part, name);
        left -= size;
    }
    return written.Done();
}

}  // namespace qeldesk
