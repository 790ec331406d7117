/*
 * Patches a file on disk without rewriting it. The constructor fixes the pair of sequences; Apply
 * then walks the file, ReadAt filling one window at a time and WriteAt putting each replacement at
 * its absolute offset. Both pass explicit offsets, so no shared file position has to be kept
 * between reading and writing. Replacements go out as they are found, so an error part-way leaves
 * the earlier ones in the file.
 */
#include "engine/FileFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/FileDescriptor.h"
#include "platform/core/StreamErrors.h"

namespace ravlin {

namespace {

// Up to size bytes from offset; fewer only at the end of the file.
size_t ReadAt(int fd, char* data, size_t size, off_t offset) {
    // pread may deliver less than asked, so the loop goes on until a read gives nothing; Apply
    // takes a short count as the end of the file.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw platform::EReadError();
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

void WriteAt(int fd, std::string_view data, off_t offset) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(fd, data.data() + done, data.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, since repeating it might never end.
        if (n <= 0) throw platform::EWriteError();
        done += size_t(n);
    }
}

}  // namespace

TFileFilter::TFileFilter(std::string_view AFind, std::string_view AReplace)
    : FFind(AFind), FReplace(AReplace) {
    // Apply relies on this: it reads FFind[0], subtracts 1 from the length, and overwrites exactly
    // the matched bytes.
    if (FFind.empty() || FFind.size() != FReplace.size())
        throw platform::Exception("Filter sequences must be of one length");
}

int64_t TFileFilter::Apply(const std::filesystem::path& AFileName) const {
    platform::TFileDescriptor file(::open(AFileName.c_str(), O_RDWR | O_CLOEXEC));
    if (file.Get() < 0)
        throw platform::EFOpenError("Cannot open file \"" + AFileName.string() + "\". " +
                                    std::strerror(errno));
    const size_t len = FFind.size();
    // A sequence longer than a window still moves on by at least one byte.
    const size_t window = std::max(WindowSize, len);
    std::vector<char> buffer(window);
    int64_t count = 0;
    off_t start = 0;
    // Where the next match may begin: after the end of the last one, also in the next window.
    off_t resume = 0;
    for (;;) {
        const size_t n = ReadAt(file.Get(), buffer.data(), window, start);
        for (size_t i = size_t(resume - start); i + len <= n;) {
            // Only starts with room for the whole sequence are searched: with n = 10, len = 4 and
            // i = 2 the count is 5, starts 2 to 6.
            const void* at = std::memchr(buffer.data() + i, FFind[0], n - len + 1 - i);
            if (!at) break;
            i = size_t(static_cast<const char*>(at) - buffer.data());
            if (std::memcmp(buffer.data() + i, FFind.data(), len) != 0) {
                ++i;
                continue;
            }
            WriteAt(file.Get(), FReplace, start + off_t(i));
            ++count;
            i += len;
            resume = start + off_t(i);
        }
        if (n < window) break;
        // With a 4-byte sequence the windows start at 0, 4093, 8186.
        start += off_t(window - (len - 1));
        // A match ending at 4095 keeps resume there, so the window from 4093 begins at i = 2.
        resume = std::max(resume, start);
    }
    // Closed explicitly so that a failure on closing is raised too.
    if (!file.Close()) throw platform::EWriteError();
    return count;
}

}  // namespace ravlin
