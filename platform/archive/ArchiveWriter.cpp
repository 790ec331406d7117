/*
 * Builds each changed archive as a whole new file and swaps it in by a rename. Writing, adding and
 * deleting share one path: a TNewArchive opens a temporary file, CopyEntries carries over the old
 * entries worth keeping, AddFile streams files from disk, and Commit finishes the job. The old
 * archive stays readable under its own name until that rename, which is what lets it be the source
 * of its own replacement. An exception after the writer is open unwinds through the destructor,
 * which removes the temporary file.
 */
#include "platform/archive/ArchiveWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/archive/ArchiveReader.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/FileNames.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// archive_write_free also closes an archive that is still open, so resetting the pointer is enough
// to let go of the file.
struct TWriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct TEntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The new archive, written under a temporary name beside the old one and put in its place by
// Commit; without a Commit the temporary file is removed.
class TNewArchive {
public:
    TNewArchive(const std::string& path, TArchiveType type) : FPath(path) {
        // Refused before the temporary file is made, so an unsupported type leaves nothing on
        // disk.
        if (!CanWriteArchive(type))
            throw EArchiveError("Compression not supported for this archive");
        FTemp = path + ".XXXXXX";
        // mkstemp overwrites the six X's in FTemp, which from here on holds the real name. The
        // descriptor only served to claim that name: libarchive opens the file again by name.
        const int fd = ::mkstemp(FTemp.data());
        if (fd < 0) Fail("cannot be created");
        ::close(fd);
        FA.reset(archive_write_new());
        if (type == TArchiveType::ZIP || type == TArchiveType::JAR) {
            archive_write_set_format_zip(FA.get());
        } else {
            // TAR and GZ share the tar format; GZ merely adds the gzip filter, so both hold many
            // entries with their paths.
            archive_write_set_format_pax_restricted(FA.get());
            if (type == TArchiveType::GZ) archive_write_add_filter_gzip(FA.get());
        }
        if (archive_write_open_filename(FA.get(), FTemp.c_str()) != ARCHIVE_OK) Fail(Message());
    }
    ~TNewArchive() {
        if (!FCommitted) {
            FA.reset();
            ::unlink(FTemp.c_str());
        }
    }

    // One file entry; `write` hands its data over through the sink it is given.
    void Add(const std::string& stored, int64_t size, int64_t time, mode_t perm,
             const std::function<void(const std::function<void(const void*, size_t)>&)>& write) {
        // The header carries the size, so it must be known before any data is written, and `write`
        // has to deliver that many bytes. Of the mode only the permission bits are kept: 0100755
        // is stored as 0755, without set-user-ID or sticky bits.
        std::unique_ptr<archive_entry, TEntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), stored.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), perm & 0777);
        archive_entry_set_size(entry.get(), size);
        archive_entry_set_mtime(entry.get(), time_t(time), 0);
        // Warnings are let through, as the entry is still written then; results below ARCHIVE_WARN
        // end the whole archive.
        if (archive_write_header(FA.get(), entry.get()) < ARCHIVE_WARN) Fail(Message());
        write([this](const void* data, size_t n) {
            if (archive_write_data(FA.get(), data, n) < 0) Fail(Message());
        });
        if (archive_write_finish_entry(FA.get()) < ARCHIVE_WARN) Fail(Message());
    }

    void Commit() {
        // Closing writes the end of the archive, so it can fail after each entry has succeeded. It
        // has to come before the rename, or an unfinished file could replace the old one.
        if (archive_write_close(FA.get()) != ARCHIVE_OK) Fail(Message());
        // mkstemp made the file for its owner only; the archive gets the mode of the one it
        // replaces, or that of any new file.
        struct stat old {};
        mode_t mode = 0;
        if (::stat(FPath.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            // umask can be read only by setting it, hence the second call that puts it back. A
            // mask of 022 gives a new archive 0666 & ~022 = 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::chmod(FTemp.c_str(), mode);
        // The temporary name lies in the same folder, so the rename stays within one file system
        // and replaces the old archive in one step.
        if (::rename(FTemp.c_str(), FPath.c_str()) != 0) Fail(std::strerror(errno));
        FCommitted = true;
    }

    // The new archive is dropped: nothing is left of it.
    void Drop() {
        FA.reset();
        ::unlink(FTemp.c_str());
        // Tells the destructor that no temporary file is left to remove. FA is empty now, so
        // neither Add nor Commit may follow.
        FCommitted = true;
    }

private:
    std::string Message() const {
        // libarchive may have no text for a failure; the system's last error stands in for it.
        const char* text = FA ? archive_error_string(FA.get()) : nullptr;
        return text && *text ? text : std::strerror(errno);
    }
    [[noreturn]] void Fail(const std::string& why) const {
        throw EArchiveError("The archive " + FPath + " cannot be written: " + why);
    }

    std::string FPath;
    std::string FTemp;
    std::unique_ptr<archive, TWriteFree> FA;
    bool FCommitted = false;
};

// Opens the file first and takes size, time and mode from the descriptor, so they describe the
// very file that is read, even if the path is changed meanwhile. O_NOFOLLOW turns away a link that
// took the file's place after collection. `done` runs on across calls, which makes the progress
// cover the whole job.
void AddFile(TNewArchive& out, const TPackItem& item, uint64_t& done, uint64_t total,
             const TPackProgress& progress) {
    TFileDescriptor in(::open(item.Source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EArchiveError("The file " + item.Source + " cannot be read");
    out.Add(item.Stored, int64_t(st.st_size), int64_t(st.st_mtime), st.st_mode,
            [&](const std::function<void(const void*, size_t)>& sink) {
                std::vector<uint8_t> buffer(65536);
                int64_t left = st.st_size;
                while (left > 0) {
                    ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
                    if (n < 0 && errno == EINTR) continue;
                    // A file that shrank while packed would leave its entry short.
                    if (n <= 0) throw EArchiveError("The file " + item.Source + " cannot be read");
                    // A file that grew is cut at the size its header states: with 100 bytes
                    // announced and 150 read, 100 are handed on and the loop ends.
                    n = ssize_t(std::min<int64_t>(n, left));
                    sink(buffer.data(), size_t(n));
                    left -= n;
                    done += uint64_t(n);
                    if (progress) progress(done, total);
                }
            });
}

uint64_t TotalSize(const std::vector<TPackItem>& items) {
    uint64_t total = 0;
    std::error_code error;
    for (const TPackItem& item : items) {
        // A file whose size cannot be read adds nothing to the total and raises nothing here.
        const auto size = fs::file_size(item.Source, error);
        if (!error) total += size;
    }
    return total;
}

// Copies the old archive's entries that `keep` accepts into `out`; how many it left out.
int CopyEntries(const std::string& path, TNewArchive& out,
                const std::function<bool(const std::string&)>& keep) {
    int dropped = 0;
    TArchiveReader(path).ForEachFile([&](const TArchiveEntry& entry, std::vector<uint8_t>& data) {
        if (!keep(entry.StoredName())) {
            ++dropped;
            return;
        }
        // The reader hands over the entry's data in full, so its size is known for the header. An
        // empty entry gets its header and no data call.
        out.Add(entry.StoredName(), int64_t(data.size()), entry.Time, 0644,
                [&](const std::function<void(const void*, size_t)>& sink) {
                    if (!data.empty()) sink(data.data(), data.size());
                });
    });
    return dropped;
}

void AddItems(const std::string& path, TArchiveType type, const std::vector<TPackItem>& items,
              const TPackProgress& progress, bool keepOld) {
    TNewArchive out(path, type);
    if (keepOld) {
        std::set<std::string> replaced;
        for (const TPackItem& item : items) replaced.insert(item.Stored);
        CopyEntries(path, out, [&](const std::string& name) { return !replaced.count(name); });
    }
    const uint64_t total = TotalSize(items);
    uint64_t done = 0;
    for (const TPackItem& item : items) AddFile(out, item, done, total, progress);
    out.Commit();
}

}  // namespace

std::vector<TPackItem> CollectPackItems(const std::string& folder,
                                        const std::vector<std::string>& names) {
    std::vector<TPackItem> items;
    const fs::path base(folder);
    auto addFile = [&](const fs::path& file) {
        items.push_back({file.string(), file.lexically_relative(base).generic_string()});
    };
    auto addFolder = [&](const fs::path& dir) {
        std::vector<fs::path> files;
        std::error_code error;
        // is_regular_file looks through a link at its target, so links need the second test to be
        // left out.
        for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
        // The order of a directory walk is unspecified; sorting gives the same folder the same
        // entry order each time.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) addFile(file);
    };
    if (names.empty()) {
        addFolder(base);
        return items;
    }
    for (const std::string& name : names) {
        // Only what lies below the folder: ".." (the parent's row of a listing) and names
        // leading out would put the folder's surroundings into the archive.
        const fs::path path = (base / name).lexically_normal();
        // Both sides are normalised first, so a detour shows: from "/d", the name "a/../../x"
        // becomes "/x", which is "../x" relative to the folder and is skipped. An absolute name
        // such as "/etc" ends the same way, and "." is skipped as the folder itself.
        const fs::path relative = path.lexically_relative(base.lexically_normal());
        if (relative.empty() || relative == "." || *relative.begin() == "..") continue;
        std::error_code error;
        // Looks at the name itself and not at a link's target, so a link is neither folder nor
        // file here and is passed over, as is a name that does not exist.
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_directory(status))
            addFolder(path);
        else if (fs::is_regular_file(status))
            addFile(path);
    }
    return items;
}

void WriteArchive(const std::string& path, TArchiveType type, const std::vector<TPackItem>& items,
                  const TPackProgress& progress) {
    AddItems(path, type, items, progress, false);
}

void AddToArchive(const std::string& path, TArchiveType type, const std::vector<TPackItem>& items,
                  const TPackProgress& progress) {
    AddItems(path, type, items, progress, true);
}

// Copies what stays and counts both sides, since the counts decide what becomes of the file:
// nothing dropped leaves the old archive untouched, nothing kept removes it, and otherwise the
// copy replaces it.
int DeleteFromArchive(const std::string& path, TArchiveType type,
                      const std::vector<std::string>& storedNames) {
    TNewArchive out(path, type);
    int kept = 0;
    const int dropped = CopyEntries(path, out, [&](const std::string& name) {
        const bool keep =
            std::find(storedNames.begin(), storedNames.end(), name) == storedNames.end();
        kept += keep;
        return keep;
    });
    if (dropped == 0) {
        out.Drop();
        return 0;
    }
    // Deleting both entries of a two-entry archive gives dropped 2 and kept 0: the empty copy is
    // discarded and the old file goes too.
    if (kept == 0) {
        out.Drop();
        if (::unlink(path.c_str()) != 0)
            throw EArchiveError("The archive " + path +
                                " cannot be removed: " + std::strerror(errno));
        return dropped;
    }
    out.Commit();
    return dropped;
}

}  // namespace platform
