/*
 * Walks a folder tree and reports the entries that pass the masks, sizes, dates and attributes.
 * Start checks the folder and puts it on a stack, each Step scans one folder and stacks its
 * subfolders, and Execute simply steps to the end. Callers can thus run the walk whole or in
 * slices. Finish clears the stack, the visited folders and also the masks, so SetFileMask is
 * needed again before each Start, and after stopping a walk that still runs.
 */
#include "filemanager/window/FileFinder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "filemanager/window/WildcardMasks.h"

namespace qeldesk {

namespace {

constexpr int64_t TicksPerSecond = 10000000;
// Times are counted in units of 100 ns from 1601, so second 0 of 1970 becomes 116444736000000000.
constexpr int64_t EpochTo1601 = 11644473600;  // seconds from 1601-01-01 to 1970-01-01
constexpr int64_t DaysTo1970 = 25569;         // days from 1899-12-30 to 1970-01-01

std::string TrimmedPart(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

int64_t FileTimeOf(const struct timespec& t) {
    return (int64_t(t.tv_sec) + EpochTo1601) * TicksPerSecond + t.tv_nsec / 100;
}

// Read-only is judged by a single permission class, the first that fits: owner, then group, then
// others. A file of mode 0644 belonging to another user and group is therefore read-only here.
uint8_t AttributesOf(std::string_view name, const struct stat& st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= faDirectory;
    if (!name.empty() && name[0] == '.') a |= faHidden;
    const mode_t write = st.st_uid == geteuid()   ? S_IWUSR
                         : st.st_gid == getegid() ? S_IWGRP
                                                  : S_IWOTH;
    if (!(st.st_mode & write)) a |= faReadOnly;
    return a;
}

// closedir also closes the descriptor that fdopendir took over, so ScanFolder closes fd itself
// only when fdopendir fails.
struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

// Takes local time, whole days before the point and the time of day behind it: 25569.5 is noon on
// 1970-01-01. The fraction is rounded to seconds because a double rarely holds them exactly; a
// result of 86400 gives hour 24, which mktime carries into the next day.
int64_t DateTimeToFileTime(double dateTime) {
    using namespace std::chrono;
    const double dayPart = std::floor(dateTime);
    const int64_t seconds = std::llround((dateTime - dayPart) * 86400.0);
    const year_month_day ymd{sys_days{days{int64_t(dayPart) - DaysTo1970}}};
    std::tm t{};
    t.tm_year = int(ymd.year()) - 1900;
    t.tm_mon = int(unsigned(ymd.month())) - 1;
    t.tm_mday = int(unsigned(ymd.day()));
    t.tm_hour = int(seconds / 3600);
    t.tm_min = int(seconds / 60 % 60);
    t.tm_sec = int(seconds % 60);
    // Lets mktime find out whether daylight saving time applied on that date.
    t.tm_isdst = -1;
    return (int64_t(std::mktime(&t)) + EpochTo1601) * TicksPerSecond;
}

// The way back, in local time; parts of a second are cut off by the division. Gives -1.0 when the
// time cannot be converted.
double FileTimeToDateTime(int64_t fileTime) {
    using namespace std::chrono;
    const time_t unix = time_t(fileTime / TicksPerSecond - EpochTo1601);
    std::tm t{};
    if (!localtime_r(&unix, &t)) return -1.0;
    // The variable day already hides the type of that name in its own initializer, hence the full
    // std::chrono::day.
    const sys_days day{year{t.tm_year + 1900} / month(unsigned(t.tm_mon + 1)) /
                       std::chrono::day(unsigned(t.tm_mday))};
    return double(day.time_since_epoch().count() + DaysTo1970) +
           (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec) / 86400.0;
}

void TMyFF::SetDateFrom(double dateTime) {
    FDateFrom = DateTimeToFileTime(std::clamp(dateTime, FirstDate, LastDate));
}

void TMyFF::SetDateTo(double dateTime) {
    FDateTo = DateTimeToFileTime(std::clamp(dateTime, FirstDate, LastDate));
}

// "abc+def+.txt" becomes the mask "abc*" with the parts "*def*" and "*.txt": the name begins with
// abc, contains def and ends in .txt. Only the last part gets no star behind it. An empty text
// becomes "*".
void TMyFF::SetFileMask(std::string_view text) {
    FMasks.clear();
    if (text.empty()) {
        FMasks.push_back({"*", {}});
        return;
    }
    auto star = [](std::string part) {
        if (part.empty() || part.back() != '*') part += '*';
        return part;
    };
    for (const std::string& mask : SplitMaskText(text)) {
        const size_t plus = mask.find('+');
        if (plus == std::string::npos) {
            FMasks.push_back({mask, {}});
            continue;
        }
        std::vector<std::string> parts;
        for (size_t at = plus; at != std::string::npos;) {
            const size_t next = mask.find('+', at + 1);
            std::string part = TrimmedPart(std::string_view(mask).substr(
                at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            if (part.empty() || part.front() != '*') part.insert(part.begin(), '*');
            parts.push_back(next == std::string::npos ? part : star(part));
            at = next;
        }
        FMasks.push_back({star(TrimmedPart(std::string_view(mask).substr(0, plus))), parts});
    }
    std::stable_sort(FMasks.begin(), FMasks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// One mask is enough, but all its parts must match. They are tested separately, so their order in
// the name does not count and they may overlap. With no masks set, only an empty name passes.
bool TMyFF::MatchesMask(std::string_view name) const {
    if (name.empty()) return true;
    const std::string lower = LowerMaskText(name);
    for (const auto& [mask, parts] : FMasks)
        if (MatchesFindPattern(lower, mask) &&
            std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& p) { return MatchesFindPattern(lower, p); }))
            return true;
    return false;
}

bool TMyFF::Start(const std::string& folder) {
    Stop();
    // Limits given in reverse are exchanged, otherwise no entry could lie between them.
    if (FDateTo < FDateFrom) std::swap(FDateFrom, FDateTo);
    if (MaxSize < MinSize) std::swap(MinSize, MaxSize);
    std::string top = folder;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    struct stat st;
    if (top.empty() || stat(top.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Finish();
        return false;
    }
    // Pending folders end in "/", since names are appended directly; the root already does.
    FPending.push_back(top.back() == '/' ? top : top + "/");
    FRunning = true;
    FFirst = true;
    FTopStopped = false;
    return true;
}

// True while folders remain. The call that scans the last folder already finishes the walk and
// returns false.
bool TMyFF::Step() {
    if (!FRunning) return false;
    if (FPending.empty()) {
        Finish();
        return false;
    }
    std::string folder = std::move(FPending.back());
    FPending.pop_back();
    const bool top = FFirst;
    FFirst = false;
    // A stop in the top folder makes Execute return false; in a subfolder it skips just that
    // branch, whose own subfolders were never stacked.
    if (!ScanFolder(folder) && top) FTopStopped = true;
    if (FPending.empty()) Finish();
    return FRunning;
}

void TMyFF::Stop() {
    FPending.clear();
    if (FRunning) Finish();
}

// FTopStopped is left as it is, because Execute reads it after the walk has finished.
void TMyFF::Finish() {
    FRunning = false;
    FPending.clear();
    FEntered.clear();
    FMasks.clear();
}

bool TMyFF::Execute(const std::string& folder) {
    if (!Start(folder)) return false;
    while (Step()) {
    }
    return !FTopStopped;
}

bool TMyFF::ScanFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // unreadable: no entries, the walk goes on
    std::unique_ptr<DIR, TDirCloser> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return true;
    }
    struct stat self;
    // Device and inode identify a folder whatever its path, so one reached a second time, as
    // through a bind mount, is not scanned again and cannot cause an endless walk.
    if (fstat(fd, &self) != 0 ||
        !FEntered.insert({uint64_t(self.st_dev), uint64_t(self.st_ino)}).second)
        return true;
    if (OnChDir) {
        bool stop = false;
        OnChDir(folder, stop);
        if (stop) return false;
    }
    const std::string second = UseSecondPattern ? LowerMaskText(SecondPattern) : std::string();
    std::vector<std::string> subfolders;
    while (struct dirent* e = readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not report the type in readdir, so it is asked for here. Links are
        // not followed, which keeps linked folders out of the walk.
        if (e->d_type == DT_UNKNOWN) {
            struct stat own;
            isDir = fstatat(fd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode);
        }
        // Comes before the mask test, so folders whose names do not match are still searched.
        if (isDir && RecurseDirs) subfolders.emplace_back(folder + e->d_name + "/");
        if (!MatchesMask(name)) continue;
        if (UseSecondPattern && !MatchesFindPattern(LowerMaskText(name), second)) continue;
        struct stat st;
        // A link is found as what it points to; a dangling one as itself.
        if (fstatat(fd, e->d_name, &st, 0) != 0 &&
            fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        TFoundEntry entry;
        entry.Name = e->d_name;
        entry.Attributes = AttributesOf(name, st);
        // Folders count as 0 bytes, so a MinSize above 0 leaves them out.
        entry.Size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
        entry.WriteTime = FileTimeOf(st.st_mtim);
        if (Accept(folder, entry) && OnAddFile) OnAddFile(folder, entry);
    }
    // The stack is emptied from the back, so pushing in reverse keeps the reading order: with a
    // and b found, a and everything below it is scanned before b.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
        FPending.push_back(std::move(*it));
    return true;
}

bool TMyFF::Accept(const std::string& folder, const TFoundEntry& entry) {
    if (entry.Size < MinSize || entry.Size > MaxSize) return false;
    if (UseDates && (entry.WriteTime < FDateFrom || entry.WriteTime > FDateTo)) return false;
    // Refuses an entry that has one of the low six attribute bits without Attributes having it
    // too; an entry with none of them passes.
    if (entry.Attributes & ~Attributes & 63) return false;
    bool accept = true;
    if (OnFindProp) {
        OnFindProp(folder + entry.Name, accept);
        if (!accept) return false;
    }
    // Asked last, with accept still true; it gets the bare name, whereas OnFindProp gets the full
    // path.
    if (OnDescFile) OnDescFile(entry.Name, accept);
    return accept;
}

}  // namespace qeldesk
