/*
 * Implements streams over memory and over POSIX file descriptors. TStream builds its exact-count
 * reads, writes and copies on the virtual Read, Write and Seek, so a subclass supplies only those
 * and, where it can do better, Size and SetSize. The memory streams share one position and a
 * pointer and size, which TMemoryStream must refresh with Sync whenever its vector changes.
 * TFileStream leaves the position to the system, and the whole-file helpers at the end are built
 * on it.
 */
#include "platform/core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace platform {

namespace {

[[noreturn]] void BeforeStart() {
    throw EStreamError("Seek before the beginning of the stream");
}

std::string OpenMessage(const char* what, const std::filesystem::path& fileName,
                        const std::string& reason) {
    return std::string("Cannot ") + what + " file \"" + fileName.string() + "\". " + reason;
}

// Opens a regular file without ever blocking on a FIFO; -1 and errno (ENXIO-like reasons become
// a text) otherwise.
int OpenRegular(const std::filesystem::path& fileName, int flags, std::string& reason) {
    int fd;
    // A signal may interrupt the open before it completes; that is no failure, so it is tried
    // again.
    do {
        fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // The type is checked on the open descriptor, not the path, so the file examined is the one
    // that will be used. If fstat fails, st stays zeroed and the reason reads "Not a regular
    // file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "Is a folder" : "Not a regular file";
        ::close(fd);
        return -1;
    }
    // O_NONBLOCK was needed only to get past the open; later reads and writes run in normal
    // blocking mode.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int64_t ClampCount(int64_t count) {
    return count < 0 ? 0 : count;
}

}  // namespace

// ---- TStream

int64_t TStream::Size() {
    // Measures by moving to the end and back, so the position is the same afterwards unless a Seek
    // raises.
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {
    throw EStreamError("The size of this stream cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0) throw EReadError();
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // Read may answer less than asked, so it is repeated until the count is met. Bytes taken
        // before an early end stay consumed.
        const int64_t n = Read(p, count);
        if (n <= 0) throw EReadError();
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0) throw EWriteError();
    // Unlike ReadBuffer this makes a single call: a Write that answers less than count is an
    // error, not a reason to go on.
    if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) throw EReadError();
    const int64_t total = count;
    // Copies through at most 1 MiB at a time: 2.5 MiB go as 1, 1 and 0.5. When source runs short,
    // the blocks before that are already written.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

// ---- TCustomMemoryStream

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    count = ClampCount(count);
    // Seek allows a position beyond the end; without this test the difference below would be
    // negative there.
    if (position_ >= size_ || count == 0) return 0;
    const int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, memory_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TCustomMemoryStream::Write(const void*, int64_t) {
    throw EWriteError();
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
    // Compared before adding, so the sum can neither fall below zero nor overflow. At position 5,
    // an offset of -5 gives 0 and -6 raises.
    if (offset < 0 && offset < -base) BeforeStart();
    if (offset > 0 && offset > std::numeric_limits<int64_t>::max() - base)
        throw EStreamError("Seek beyond the largest stream position");
    position_ = base + offset;
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& target) const {
    if (size_ > 0) target.WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const std::filesystem::path& fileName) const {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

// ---- TMemoryStream

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    count = ClampCount(count);
    if (count == 0) return 0;
    if (count > std::numeric_limits<int64_t>::max() - position_) throw EWriteError();
    const int64_t end = position_ + count;
    if (end > static_cast<int64_t>(data_.size())) {
        // New bytes are zero, which fills any gap: writing 2 bytes at position 10 of a 4-byte
        // stream makes it 12 long, with bytes 4 to 9 zero.
        data_.resize(static_cast<size_t>(end));
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    // The resize may have moved the storage, which would leave the base class with a stale pointer
    // and size.
    Sync();
    return count;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError("Negative stream size");
    data_.resize(static_cast<size_t>(size));
    Sync();
    if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
    data_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    data_.shrink_to_fit();
    position_ = 0;
    Sync();
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    const int64_t size = source.Size();
    // Filled apart from data_, so a source that fails midway leaves the old content in place.
    std::vector<uint8_t> bytes(static_cast<size_t>(size < 0 ? 0 : size));
    if (size > 0) source.ReadBuffer(bytes.data(), size);
    Assign(std::move(bytes));
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& fileName) {
    Assign(ReadFileBytes(fileName));
}

void TMemoryStream::Assign(std::vector<uint8_t> bytes) {
    data_ = std::move(bytes);
    position_ = 0;
    Sync();
}

// ---- TFileStream

TFileStream::TFileStream(const std::filesystem::path& fileName, uint16_t mode)
    : fileName_(fileName) {
    std::string reason;
    if (mode == fmCreate) {
        // O_TRUNC is left out on purpose of order: the file is emptied by ftruncate only once
        // OpenRegular has found it to be a regular one.
        fd_ = OpenRegular(fileName, O_RDWR | O_CREAT, reason);
        if (fd_ < 0) throw EFCreateError(OpenMessage("create", fileName, reason));
        if (::ftruncate(fd_, 0) != 0) {
            // The reason is taken before close can change errno. The descriptor is closed by hand
            // because the destructor does not run when a constructor throws.
            reason = std::strerror(errno);
            ::close(fd_);
            throw EFCreateError(OpenMessage("create", fileName, reason));
        }
        return;
    }
    // Only the two lowest bits choose the access; a value of 3 there opens for reading.
    const int access = (mode & 3) == fmOpenWrite       ? O_WRONLY
                       : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                                       : O_RDONLY;
    fd_ = OpenRegular(fileName, access, reason);
    if (fd_ < 0) throw EFOpenError(OpenMessage("open", fileName, reason));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    count = ClampCount(count);
    auto* p = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // Goes on after short reads, so an answer below count means the end of the file was reached.
    while (done < count) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
        const ssize_t n = ::read(fd_, p + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError(std::string("Stream read error. ") + std::strerror(errno));
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    count = ClampCount(count);
    const auto* p = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
        const ssize_t n = ::write(fd_, p + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EWriteError(std::string("Stream write error. ") + std::strerror(errno));
        }
        // Without this a write that makes no progress would repeat forever.
        if (n == 0) throw EWriteError();
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) {
        // lseek reports a position before the start as EINVAL, which gets the same message as in
        // the memory streams.
        if (errno == EINVAL) BeforeStart();
        throw EStreamError(std::string("Seek failed. ") + std::strerror(errno));
    }
    return r;
}

int64_t TFileStream::Size() {
    // Asks the system instead of seeking, so the file position is not touched.
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw EStreamError(std::string("Cannot get the file size. ") + std::strerror(errno));
    return st.st_size;
}

void TFileStream::SetSize(int64_t size) {
    if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EWriteError();
    // ftruncate leaves the position alone; it is pulled back here so that it does not stay beyond
    // the new end.
    if (Position() > size) Seek(size, soBeginning);
}

// ---- whole files

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& fileName) {
    TFileStream f(fileName, fmOpenRead);
    const int64_t size = f.Size();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Read rather than ReadBuffer, because a short count is accepted here. Bytes added after the
    // size was taken are not read.
    const int64_t n = size > 0 ? f.Read(bytes.data(), size) : 0;
    bytes.resize(static_cast<size_t>(n));  // the file may have shrunk meanwhile
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& fileName, std::span<const uint8_t> bytes) {
    TFileStream f(fileName, fmCreate);
    f.WriteBytes(bytes);
}

}  // namespace platform
