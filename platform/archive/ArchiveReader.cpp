#include "platform/archive/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/FileDescriptor.h"
#include "platform/core/FileNames.h"

namespace platform {

namespace {

// A hole in a sparse entry counts as zeros; one beyond this is a damaged header, not a file.
constexpr int64_t kMaxHole = int64_t(1) << 30;
// Handed out block by block for holes; one copy for every kind of pass.
constexpr uint8_t kZeros[4096] = {};

struct TArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveFree>;

std::string ArchiveMessage(archive* a) {
    const char* text = archive_error_string(a);
    return text && *text ? text : "unknown error";
}

// The components of a stored name, '\' counting as '/'.
std::vector<std::string> NameComponents(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (IsPathSeparator(c)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

struct TPasswordState {
    TPasswordSource Source;
    std::string Current;
    int Asked = 0;
};

const char* PasswordCallback(archive*, void* data) {
    auto* state = static_cast<TPasswordState*>(data);
    // libarchive asks again after a wrong one; a few tries are enough.
    if (!state->Source || ++state->Asked > 8) return nullptr;
    std::optional<std::string> password = state->Source();
    if (!password) return nullptr;
    state->Current = *password;
    return state->Current.c_str();
}

// One pass over the entries of an archive. A compressed single file (gzip or uuencoded data
// without an archive inside) is one entry named after the file; a file that no format claims and
// no filter unpacks is not an archive.
class TPass {
public:
    TPass(const std::string& path, std::span<const uint8_t> bytes, const TPasswordSource& source)
        : FPath(path), FBytes(bytes) {
        FPassword.Source = source;
    }

    // The next entry, false at the end; raises on damage.
    bool Next(TArchiveEntry& out) {
        archive_entry* entry = nullptr;
        int r;
        if (!FA) {
            FA = Open(false);
            r = FA ? archive_read_next_header(FA.get(), &entry) : ARCHIVE_FATAL;
            if (r < ARCHIVE_WARN) {
                const std::string why = FA ? ArchiveMessage(FA.get()) : FOpenError;
                FA = Open(true);
                // Raw reading accepts any bytes: only a filter that unpacked them makes a file.
                r = FA ? archive_read_next_header(FA.get(), &entry) : ARCHIVE_FATAL;
                if (r < ARCHIVE_WARN || archive_filter_count(FA.get()) < 2)
                    throw EArchiveError(Where() + why);
                FRaw = true;
            }
        } else {
            r = archive_read_next_header(FA.get(), &entry);
        }
        if (r == ARCHIVE_EOF) return false;
        if (r < ARCHIVE_WARN) throw EArchiveError(Where() + ArchiveMessage(FA.get()));
        Describe(entry, out);
        FEntry = entry;
        return true;
    }

    // Hands the current entry's data to `take` block by block, holes as zeros; raises on damage.
    template <class TTake>
    void ReadData(TTake&& take) {
        int64_t at = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int r = archive_read_data_block(FA.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) throw EArchiveError(Where() + ArchiveMessage(FA.get()));
            if (offset < at || offset - at > kMaxHole)
                throw EArchiveError(Where() + "an entry's data is out of order");
            while (at < offset) {
                size_t n = size_t(std::min<int64_t>(offset - at, sizeof(kZeros)));
                take(kZeros, n);
                at += int64_t(n);
            }
            if (size) take(static_cast<const uint8_t*>(block), size);
            at += int64_t(size);
        }
    }

    archive_entry* Entry() const { return FEntry; }
    std::string Where() const {
        return FPath.empty() ? std::string("The archive is damaged: ")
                             : "The archive " + FPath + " is damaged: ";
    }

private:
    TArchivePtr Open(bool raw) {
        TArchivePtr a(archive_read_new());
        if (!a) return nullptr;
        archive_read_support_filter_all(a.get());
        if (raw) {
            archive_read_support_format_raw(a.get());
        } else {
            // The kinds the panel lists, and no more: others (mtree among them) take plain text
            // for an archive.
            archive_read_support_format_zip(a.get());
            archive_read_support_format_tar(a.get());
            archive_read_support_format_gnutar(a.get());
            archive_read_support_format_cab(a.get());
            archive_read_support_format_lha(a.get());
            archive_read_support_format_rar(a.get());
            archive_read_support_format_rar5(a.get());
        }
        archive_read_set_passphrase_callback(a.get(), &FPassword, PasswordCallback);
        int r = FPath.empty() ? archive_read_open_memory(a.get(), FBytes.data(), FBytes.size())
                              : archive_read_open_filename(a.get(), FPath.c_str(), 65536);
        if (r < ARCHIVE_WARN) {
            // No format of the pass claims the bytes, or the file cannot be read.
            FOpenError = ArchiveMessage(a.get());
            return nullptr;
        }
        return a;
    }

    void Describe(archive_entry* entry, TArchiveEntry& out) {
        const char* name = archive_entry_pathname(entry);
        std::string stored = name ? name : "";
        if (FRaw) {
            // The single file of a compressed one is named after it without the last extension.
            stored = FPath.empty() ? "data" : ExtractFileBaseName(FPath);
        }
        for (char& c : stored)
            if (c == '\\') c = '/';
        const mode_t type = archive_entry_filetype(entry);
        const bool isLink = archive_entry_symlink(entry) != nullptr ||
                            archive_entry_hardlink(entry) != nullptr || type == AE_IFLNK;
        out = TArchiveEntry{};
        out.IsFolder = type == AE_IFDIR;
        const bool isOther = !out.IsFolder && type != AE_IFREG && type != 0 && !isLink;
        if (out.IsFolder)
            while (!stored.empty() && stored.back() == '/') stored.pop_back();
        out.Refusal = EntryRefusal(stored, isLink, isOther);
        const size_t slash = stored.rfind('/');
        out.Folder = slash == std::string::npos ? "" : stored.substr(0, slash + 1);
        out.Name = slash == std::string::npos ? stored : stored.substr(slash + 1);
        out.Time = archive_entry_mtime_is_set(entry) ? int64_t(archive_entry_mtime(entry)) : 0;
        out.Size = archive_entry_size_is_set(entry) ? int64_t(archive_entry_size(entry)) : 0;
        out.Index = FIndex++;
    }

    std::string FPath;
    std::span<const uint8_t> FBytes;
    TPasswordState FPassword;
    TArchivePtr FA;
    archive_entry* FEntry = nullptr;
    std::string FOpenError;
    bool FRaw = false;
    int64_t FIndex = 0;
};

// Opens (making it when missing) the folder `name` inside the open folder `dir`, never through a
// link; -1 when it cannot.
int OpenSubfolder(int dir, const std::string& name) {
    if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes one entry's data below the open target folder: into a temporary name first, renamed
// over the final one when the data is whole.
class TEntryFile {
public:
    TEntryFile(int dir, std::string name, bool executable) : FDir(dir), FName(std::move(name)) {
        for (int i = 0; i < 100 && FFd < 0; ++i) {
            FTemp = ".qel-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".part";
            FFd = ::openat(dir, FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           executable ? 0777 : 0666);
            if (FFd < 0 && errno != EEXIST) break;
        }
    }
    ~TEntryFile() {
        if (FFd >= 0) ::close(FFd);
        if (!FDone && FOpened) ::unlinkat(FDir, FTemp.c_str(), 0);
    }
    TEntryFile(const TEntryFile&) = delete;
    TEntryFile& operator=(const TEntryFile&) = delete;
    bool Opened() {
        FOpened = FFd >= 0;
        return FOpened;
    }
    bool Write(const uint8_t* data, size_t size) { return WriteAll(FFd, data, size); }
    // Sets the entry's time and puts the file in its place; false when that fails.
    bool Finish(int64_t time) {
        if (time) {
            timespec times[2] = {{time_t(time), 0}, {time_t(time), 0}};
            ::futimens(FFd, times);
        }
        const int fd = FFd;
        FFd = -1;
        if (::close(fd) != 0) return false;
        // A folder of that name is not replaced (renameat refuses it), and a link is replaced
        // as a name, never followed.
        if (::renameat(FDir, FTemp.c_str(), FDir, FName.c_str()) != 0) return false;
        FDone = true;
        return true;
    }

private:
    int FDir;
    std::string FName;
    std::string FTemp;
    int FFd = -1;
    bool FOpened = false;
    bool FDone = false;
};

}  // namespace

std::string EntryRefusal(const std::string& storedName, bool isLink, bool isOther) {
    if (isLink) return storedName + ": a link";
    if (isOther) return storedName + ": not a file";
    if (storedName.empty()) return "an entry without a name";
    if (IsPathSeparator(storedName[0]) || (storedName.size() >= 2 && storedName[1] == ':'))
        return storedName + ": an absolute path";
    for (const std::string& part : NameComponents(storedName))
        if (part == "..") return storedName + ": a path leading out of its folder";
    return {};
}

TArchiveReader::TArchiveReader(std::string path) : FPath(std::move(path)) {}
TArchiveReader::TArchiveReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}

std::vector<TArchiveEntry> TArchiveReader::List() {
    std::vector<TArchiveEntry> entries;
    TPass pass(FPath, FBytes, OnPassword);
    TArchiveEntry entry;
    while (pass.Next(entry)) {
        if (entry.IsFolder) continue;
        uLong crc = crc32(0, nullptr, 0);
        int64_t size = 0;
        pass.ReadData([&](const uint8_t* data, size_t n) {
            crc = crc32(crc, data, uInt(n));
            size += int64_t(n);
        });
        entry.Crc = uint32_t(crc);
        entry.Size = size;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void TArchiveReader::ForEachFile(
    const std::function<void(const TArchiveEntry&, std::vector<uint8_t>&)>& take) {
    TPass pass(FPath, FBytes, OnPassword);
    TArchiveEntry entry;
    std::vector<uint8_t> data;
    while (pass.Next(entry)) {
        if (entry.IsFolder || !entry.Refusal.empty()) continue;
        data.clear();
        pass.ReadData(
            [&](const uint8_t* block, size_t n) { data.insert(data.end(), block, block + n); });
        entry.Size = int64_t(data.size());
        take(entry, data);
    }
}

TArchiveReader::TExtracted TArchiveReader::Extract(const std::vector<std::string>& names,
                                                   const std::string& target, bool useStoredDirs) {
    TExtracted result;
    TFileDescriptor root(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
        throw EArchiveError("The folder " + target + " cannot be opened: " + std::strerror(errno));
    TPass pass(FPath, FBytes, OnPassword);
    TArchiveEntry entry;
    while (pass.Next(entry)) {
        const std::string stored = entry.StoredName();
        if (!names.empty() && std::find(names.begin(), names.end(), stored) == names.end())
            continue;
        if (!entry.Refusal.empty()) {
            result.Refused.push_back(entry.Refusal);
            continue;
        }
        std::vector<std::string> parts = NameComponents(stored);
        // "." components add nothing; the name itself must be a real one.
        std::erase(parts, std::string("."));
        if (parts.empty()) continue;
        if (!useStoredDirs) parts.erase(parts.begin(), parts.end() - 1);
        const size_t folders = entry.IsFolder ? parts.size() : parts.size() - 1;
        std::vector<std::unique_ptr<TFileDescriptor>> opened;
        int dir = root.Get();
        std::string path = target;
        for (size_t i = 0; i < folders; ++i) {
            auto sub = std::make_unique<TFileDescriptor>(OpenSubfolder(dir, parts[i]));
            path = JoinPath(path, parts[i]);
            if (sub->Get() < 0)
                throw EArchiveError("The folder " + path +
                                    " cannot be made: " + std::strerror(errno));
            dir = sub->Get();
            opened.push_back(std::move(sub));
        }
        if (entry.IsFolder) continue;
        path = JoinPath(path, parts.back());
        const bool executable = (archive_entry_perm(pass.Entry()) & S_IXUSR) != 0;
        TEntryFile file(dir, parts.back(), executable);
        if (!file.Opened())
            throw EArchiveError("The file " + path + " cannot be written: " + std::strerror(errno));
        bool written = true;
        pass.ReadData(
            [&](const uint8_t* data, size_t n) { written = written && file.Write(data, n); });
        if (!written || !file.Finish(entry.Time))
            throw EArchiveError("The file " + path + " cannot be written: " + std::strerror(errno));
        result.Written.push_back(path);
    }
    return result;
}

}  // namespace platform
