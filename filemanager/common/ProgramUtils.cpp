/*
 * Helpers for paths, mounts, file probes, list texts, backup names and a few widgets. The mount
 * queries share one route: ForEachMount cuts a mount table into lines, MountOfPath picks the mount
 * that holds a path, and the public functions hand out one half of that pair. Functions that take
 * a table work on the text given, while the system ones read /proc/self/mounts afresh at each
 * call, so a volume mounted meanwhile is seen. A file that cannot be opened makes the probes
 * answer false, and a folder that cannot be read adds nothing to a size.
 */
#include "filemanager/common/ProgramUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QStackedWidget>
#include <QTableWidget>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "filemanager/common/ProgramFolders.h"
#include "platform/core/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace fs = std::filesystem;

std::string AddTrailingBackslash(std::string_view text) {
    std::string s(text);
    // Empty text stays empty: adding "/" to it would turn a relative path into the root folder.
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

std::string RemoveTrailingBackslash(std::string_view text) {
    // Takes off one "/" at most, so "a//" becomes "a/" and the root "/" becomes empty. NormalPath
    // is the one that keeps the root.
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

std::string NormalPath(std::string_view path) {
    // Works on the text alone and does not ask the file system, so the path need not exist and
    // symbolic links are not followed: "/a/./b/../c/" gives "/a/c".
    std::string normal = fs::path(path).lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string StripQuotes(std::string_view text) {
    // Takes off one pair, and only when both ends carry the same mark. The length test keeps a
    // lone quote from counting as its own partner.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

std::string StripAmpersand(std::string_view text) {
    std::string s(text);
    // Only the first "&" goes: "&Open" becomes "Open", and a doubled "A && B" becomes "A & B".
    if (auto at = s.find('&'); at != std::string::npos) s.erase(at, 1);
    return s;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t DriveTypeOfFileSystem(std::string_view fsType) {
    static constexpr std::string_view kRemote[] = {
        "nfs",  "nfs4", "cifs",       "smb3",  "smbfs",     "ncpfs", "afs",
        "ceph", "9p",   "fuse.sshfs", "sshfs", "glusterfs", "davfs", "fuse.davfs2"};
    // An empty type is what MountOfPath gives when no mount holds the path.
    if (fsType.empty()) return DRIVE_NO_ROOT_DIR;
    // The whole name must match, which is why "nfs" and "nfs4" both stand in the list.
    if (std::find(std::begin(kRemote), std::end(kRemote), fsType) != std::end(kRemote))
        return DRIVE_REMOTE;
    if (fsType == "iso9660" || fsType == "udf") return DRIVE_CDROM;
    if (fsType == "tmpfs" || fsType == "ramfs") return DRIVE_RAMDISK;
    // Any other type counts as a fixed disk, a USB stick included, since the type alone does not
    // tell where the volume sits. DRIVE_REMOVABLE is never the answer.
    return DRIVE_FIXED;
}

// Mount points in the table escape blanks and the like as octal (\040).
static std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three octal digits within the field; anything less is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Calls each(mount point, file-system type) for every line of the table, in its order.
template <typename F>
static void ForEachMount(std::string_view mountTable, F&& each) {
    while (!mountTable.empty()) {
        size_t eol = mountTable.find('\n');
        std::string_view line = mountTable.substr(0, eol);
        // The last line may lack its line break; then the whole rest is taken off, which ends the
        // loop.
        mountTable.remove_prefix(eol == std::string_view::npos ? mountTable.size() : eol + 1);
        // The fields are device, mount point, type and options, parted by single blanks. The three
        // blanks enclose the second and third fields; a search that fails hands npos on, so one
        // test at the end covers all three.
        size_t a = line.find(' ');
        size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
        if (c == std::string_view::npos) continue;
        // The mount point arrives as a new string, but the type is a view into the table and must
        // be copied if it is to outlive it.
        each(UnescapeMountField(line.substr(a + 1, b - a - 1)), line.substr(b + 1, c - b - 1));
    }
}

// The mount holding path, and its file-system type.
static std::pair<std::string, std::string> MountOfPath(const std::string& path,
                                                       std::string_view mountTable) {
    std::string best, bestType;
    ForEachMount(mountTable, [&](const std::string& mount, std::string_view type) {
        // The "/" after the prefix keeps /mnt/ab from counting as inside /mnt/a. The root needs
        // its own case because its name already ends in "/".
        bool inside = path == mount || mount == "/" ||
                      (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
                       path[mount.size()] == '/');
        // The last of equally long mounts is the one on top.
        if (inside && mount.size() >= best.size()) {
            best = mount;
            bestType = type;
        }
    });
    // Both are empty when no mount in the table holds the path.
    return {best, bestType};
}

std::vector<std::string> VolumeMountPoints(std::string_view mountTable) {
    // Where volumes are mounted, and how many folders deep (/media/<user>/<label>).
    struct Place {
        std::string_view Folder;
        size_t Depth;
    };
    static constexpr Place kPlaces[] = {{"/media/", 2}, {"/run/media/", 2}, {"/mnt/", 1}};
    std::vector<std::string> out;
    ForEachMount(mountTable, [&](const std::string& mount, std::string_view) {
        for (const Place& place : kPlaces) {
            // The mount must go on after the folder's name, so /media itself is no volume.
            if (mount.size() <= place.Folder.size() ||
                mount.compare(0, place.Folder.size(), place.Folder) != 0)
                continue;
            // Counts the folders below the place: /media/usb has no further "/" and depth 1,
            // /media/user/usb has depth 2, and /media/user/usb/sub has depth 3 and is left out.
            // Under /mnt/ only depth 1 passes.
            size_t depth = 1 + static_cast<size_t>(std::count(mount.begin() + place.Folder.size(),
                                                              mount.end(), '/'));
            // A mount point can stand in the table more than once when mounts are stacked; it is
            // listed once, at its first place.
            if (depth <= place.Depth && std::find(out.begin(), out.end(), mount) == out.end())
                out.push_back(mount);
        }
    });
    return out;
}

std::vector<std::string> SystemVolumeMountPoints() {
    std::ifstream in("/proc/self/mounts");
    // Reads to the end of the stream instead of asking for a size first, because files under /proc
    // report a size of zero.
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return VolumeMountPoints(table);
}

std::string FileSystemOfPath(const std::string& path, std::string_view mountTable) {
    return MountOfPath(path, mountTable).second;
}

std::string MountPointOfPath(const std::string& path, std::string_view mountTable) {
    return MountOfPath(path, mountTable).first;
}

// The mount of a path as the system has it now: a path that does not exist lies on the drive of
// its nearest existing parent.
static std::pair<std::string, std::string> SystemMountOfPath(const std::string& path) {
    std::error_code ec;
    // An empty path stands for the current folder. The path is made absolute so that the climb
    // below can end at the root.
    fs::path p = path.empty() ? fs::current_path(ec) : fs::path(path);
    p = fs::absolute(p, ec);
    // The root is its own parent, so the last test is what stops the climb there.
    while (!p.empty() && !fs::exists(p, ec) && p.has_parent_path() && p != p.parent_path())
        p = p.parent_path();
    // Links are resolved before the table is searched, since a link in the home folder may lead to
    // another volume and the table knows only real paths.
    p = fs::weakly_canonical(p, ec);
    std::ifstream in("/proc/self/mounts");
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return MountOfPath(p.string(), table);
}

int32_t PathDriveType(const std::string& path) {
    return DriveTypeOfFileSystem(SystemMountOfPath(path).second);
}

std::string PathMountPoint(const std::string& path) {
    return SystemMountOfPath(path).first;
}

bool IsFileInUse(const std::string& fileName) {
    // A file that is missing or may not be read counts as not in use, so false does not promise
    // that it can be opened.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool inUse = false;
    // Record locks of other processes: ask whether a write lock of the whole file would conflict.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK takes no lock. It sets l_type to F_UNLCK when nothing conflicts and otherwise
    // describes the lock in the way; locks held by this process are not reported.
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) inUse = true;
    // Whole-file locks.
    if (!inUse) {
        // The two kinds of lock do not see each other on Linux's local file systems, so both are
        // asked. LOCK_NB makes the call return at once instead of waiting for the holder, and only
        // EWOULDBLOCK means somebody holds the file; a lock gained here is given back straight
        // away.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            inUse = errno == EWOULDBLOCK;
        else
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return inUse;
}

bool IsTextFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    // Only the first 20480 bytes are judged, in up to ten blocks, so a large file costs no more
    // than a small one.
    constexpr size_t kLimit = 20480, kBlock = 2048;
    char block[kBlock];
    size_t left = kLimit;
    while (left > 0) {
        in.read(block, static_cast<std::streamsize>(std::min(left, kBlock)));
        auto got = static_cast<size_t>(in.gcount());
        if (in.bad()) return false;
        for (size_t i = 0; i < got; ++i) {
            auto c = static_cast<unsigned char>(block[i]);
            // Tab, line feed, carriage return and Ctrl+Z are the control characters let through.
            // Bytes from 128 up pass as well, so UTF-8 and 8-bit texts count as text, and so does
            // an empty file.
            if (c < 32 && c != 9 && c != 10 && c != 13 && c != 26) return false;
        }
        if (got < std::min(left, kBlock)) break;  // end of the file
        left -= got;
    }
    return true;
}

int64_t GetFolderSize(const std::string& folder, bool recursive) {
    int64_t sum = 0;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing; the loop is then skipped
    // and the sum is 0.
    fs::directory_iterator it(AddTrailingBackslash(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code sec;
        // The status of the entry itself, not of a link's target: links are neither counted nor
        // entered, so a link to a parent folder cannot make the recursion endless.
        auto status = entry.symlink_status(sec);
        if (fs::is_regular_file(status)) {
            auto size = entry.file_size(sec);
            if (!sec) sum += static_cast<int64_t>(size);
        } else if (recursive && fs::is_directory(status)) {
            std::string name = entry.path().filename().string();
            // Folders whose names start with "." are left out with all they hold, while files with
            // such names are counted above.
            if (!name.empty() && name[0] != '.') sum += GetFolderSize(entry.path().string(), true);
        }
    }
    return sum;
}

std::string FormatFileSize(int64_t size) {
    if (size < 0) return {};
    if (size < 1024) return std::to_string(size);
    // Under 1024 bytes the plain number is shown; K runs up to 1048575 bytes and M takes all
    // above, as there is no larger unit.
    double value = size < 1048576 ? double(size) / 1024.0 : double(size) / 1048576.0;
    const char* unit = size < 1048576 ? " K" : " M";
    char mantissa[32];
    // Rounding comes first, on four digits, and the exponent is read from the rounded text.
    // 12884901888 bytes are 12288 M, written "1.229e+04", so the exponent is 4 and the text
    // becomes "1.229E4 M".
    std::snprintf(mantissa, sizeof mantissa, "%.3e", value);  // four significant digits
    double rounded = std::strtod(mantissa, nullptr);
    int exponent = std::atoi(std::strchr(mantissa, 'e') + 1);
    char text[48];
    if (exponent >= 4) {
        // More digits before the point than four: exponent form, trailing zeros dropped.
        std::string m(mantissa, std::strchr(mantissa, 'e'));
        while (m.back() == '0') m.pop_back();
        // Needed when all decimals were zeros: "1.000" shrinks to "1." and then to "1", giving
        // "1E4 M" for 10000 M.
        if (m.back() == '.') m.pop_back();
        std::snprintf(text, sizeof text, "%sE%d", m.c_str(), exponent);
    } else {
        // 1536 bytes are 1.5 K and give "1.50 K". At the top of the K range 1048575 bytes round to
        // "1024.00 K".
        std::snprintf(text, sizeof text, "%.2f", rounded);
    }
    return std::string(text) + unit;
}

std::string FormatFileTime(std::chrono::system_clock::time_point time) {
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Some locales put seconds into their short time; they are cut with the sign before them, so
    // "HH:mm:ss" becomes "HH:mm".
    timeFormat.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return (locale.toString(local.date(), QLocale::ShortFormat) + "  " +
            locale.toString(local.time(), timeFormat))
        .toStdString();
}

int64_t FileTimeToInt64(uint32_t high, uint32_t low) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296.
    return static_cast<int64_t>((uint64_t(high) << 32) | low);
}

std::string NextHistoryFileName(const std::string& fileName) {
    fs::path path(fileName);
    std::string folder = AddTrailingBackslash(path.parent_path().string());
    std::string base = path.stem().string();
    std::string ext = path.extension().string();
    std::string history = folder + "History/";
    // Only a name is worked out; the History folder is not created here.
    if (!DirectoryExists(history)) return history + base + "~1" + ext;
    int64_t highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(history, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string prefix = base + "~";
        // The length test comes first because the suffix position is a subtraction that would wrap
        // around for a shorter name.
        if (name.size() < prefix.size() + ext.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        std::string stem = it->path().stem().string();
        // The name may hold "~" itself, so a number is tried after each one, and it counts only if
        // it reaches the end of the stem. In "a~b~2" the first try fails on "b~2" and the second
        // gives 2.
        for (size_t at = stem.find('~'); at != std::string::npos; at = stem.find('~', at + 1)) {
            int64_t n = 0;
            auto [end, err] = std::from_chars(stem.data() + at + 1, stem.data() + stem.size(), n);
            if (err != std::errc() || end != stem.data() + stem.size()) n = 0;
            highest = std::max(highest, n);
        }
    }
    // One above the highest number found, so gaps are not filled: with plan~1.dwg and plan~4.dwg
    // present the next is plan~5.dwg.
    return history + base + "~" + std::to_string(highest + 1) + ext;
}

void WriteLogEntry(std::string_view section, std::string_view key, std::string_view value) {
    try {
        // Each call opens the log through an object of its own, so callers share no open file.
        platform::TIniFile log(LogFileName());
        log.WriteString(section, key, value);
    } catch (const std::exception&) {
        // Nothing reads the log; a log that cannot be written is no reason to stop.
    }
}

void ShowNoFilesSelected() {
    platform::MessageDlg("No files selected!", platform::mtInformation, {platform::mbOK});
}

void AutoSizeGridColumns(QTableWidget* grid) {
    if (!grid || grid->columnCount() < 2) return;
    QFontMetrics metrics(grid->font());
    int ww = metrics.horizontalAdvance(QStringLiteral("ww"));
    int widest = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem* item = grid->item(row, 0);
        if (!item) continue;
        QString text = item->text().trimmed();
        // Trimmed first and then padded with one blank on each side, so repeated calls do not pile
        // up blanks. A changed text makes the grid send itemChanged, and slots tied to it run.
        item->setText(" " + text + " ");
        widest = std::max(widest, ww + metrics.horizontalAdvance(text));
    }
    grid->setColumnWidth(0, widest + 4);
    // The second column takes what the first leaves of the visible width, but never a negative
    // width in a narrow grid.
    grid->setColumnWidth(1, std::max(0, grid->viewport()->width() - (widest + 4) - 3));
    // A grid that fills its parent (a page, or the only widget of a layout) keeps its height.
    QWidget* parent = grid->parentWidget();
    bool fillsParent = parent && (qobject_cast<QStackedWidget*>(parent) ||
                                  (parent->layout() && parent->layout()->count() == 1));
    if (grid->rowCount() <= 5 && !fillsParent) {
        int rowHeight = grid->verticalHeader()->defaultSectionSize();
        // The extra row leaves room for the header: 3 rows of 30 pixels give a height of 120.
        grid->setFixedHeight((grid->rowCount() + 1) * rowHeight);
    }
}

}  // namespace qeldesk
