#pragma once
// Small free functions used all over the program: paths, size and time texts of the file list,
// the text sniff, backup names, the log, folder sizes and drive kinds. None keeps state.
// Paths are byte strings as the file system gives them, with "/" as the separator.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QTableWidget;

namespace qeldesk {

// Drive kinds, with the numbers other parts of the program store.
enum TDriveType : uint8_t {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6
};

// The names say backslash; on this system the separator they add and remove is "/".
std::string AddTrailingBackslash(std::string_view text);
std::string RemoveTrailingBackslash(std::string_view text);
// The path with "." and ".." worked out and no trailing "/", except the root folder's own.
std::string NormalPath(std::string_view path);
std::string StripQuotes(std::string_view text);
std::string StripAmpersand(std::string_view text);
bool PathExists(const std::string& path);
bool DirectoryExists(const std::string& path);
int32_t PathDriveType(const std::string& path);
// The kind of drive a mount of that file-system type is.
int32_t DriveTypeOfFileSystem(std::string_view fsType);
// The file-system type and the mount point of the mount holding path, from a mount table in
// /proc/mounts form.
std::string FileSystemOfPath(const std::string& path, std::string_view mountTable);
std::string MountPointOfPath(const std::string& path, std::string_view mountTable);
// The mount point holding path on this system: the stand-in for its drive.
std::string PathMountPoint(const std::string& path);
// Mount points of removable and added volumes in table order: /media/<label>,
// /media/<user>/<label>, /run/media/<user>/<label> and /mnt/<name>. These are the drives a
// user looks for beside the home folder; mounts deeper down belong to programs.
std::vector<std::string> VolumeMountPoints(std::string_view mountTable);
std::vector<std::string> SystemVolumeMountPoints();
bool IsFileInUse(const std::string& fileName);
bool IsTextFile(const std::string& fileName);
int64_t GetFolderSize(const std::string& folder, bool recursive);
std::string FormatFileSize(int64_t size);
std::string FormatFileTime(std::chrono::system_clock::time_point time);
int64_t FileTimeToInt64(uint32_t high, uint32_t low);
std::string NextHistoryFileName(const std::string& fileName);
void WriteLogEntry(std::string_view section, std::string_view key, std::string_view value);
void ShowNoFilesSelected();
void AutoSizeGridColumns(QTableWidget* grid);
inline std::string TextIf(bool flag, std::string_view whenTrue, std::string_view whenFalse) {
    return std::string(flag ? whenTrue : whenFalse);
}

}  // namespace qeldesk
