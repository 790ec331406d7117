#pragma once
// The file finder: walks a folder tree and reports every entry that passes its criteria (name
// patterns, an optional second pattern, last-write dates, sizes, attributes) and its owner's
// two vetoes. It walks one folder a step, so its owner runs it from the event loop and can
// stop it between folders; Execute runs every step at once. Links to folders are reported but
// never entered, and a folder reached twice (a bind mount, a loop) is walked once.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qeldesk {

// The attribute bits of an entry.
enum TFindAttribute : uint8_t {
    faReadOnly = 1,  // no write permission
    faHidden = 2,    // the name starts with "."
    faSysFile = 4,
    faVolumeID = 8,
    faDirectory = 16,
    faArchive = 32
};

struct TFoundEntry {
    std::string Name;
    uint8_t Attributes = 0;
    int64_t Size = 0;
    int64_t WriteTime = 0;  // 100-ns ticks since 1601-01-01 UTC
};

// Local date-time values (days since 1899-12-30) and file times.
int64_t DateTimeToFileTime(double dateTime);
double FileTimeToDateTime(int64_t fileTime);

class TMyFF {
public:
    static constexpr double FirstDate = 29221.0;  // 1980-01-01
    static constexpr double LastDate = 73050.0;   // 2099-12-31

    // Entries carrying a bit the set lacks are left out.
    uint8_t Attributes = 63;
    bool RecurseDirs = true;
    bool UseSecondPattern = false;
    std::string SecondPattern;
    // Inclusive bounds in bytes.
    int64_t MinSize = 0;
    int64_t MaxSize = INT64_MAX;
    // Dates are tested only when on; the bounds are then clamped to 1980-01-01 and 2099-12-31.
    bool UseDates = false;
    void SetDateFrom(double dateTime);
    void SetDateTo(double dateTime);
    double DateFrom() const { return FileTimeToDateTime(FDateFrom); }
    double DateTo() const { return FileTimeToDateTime(FDateTo); }

    // Name patterns separated by "," or ";"; "+" parts must all match too. Every run ends by
    // emptying the list, so it is written before each run.
    void SetFileMask(std::string_view text);
    bool MatchesMask(std::string_view name) const;
    // The mask list: each pattern with its "+" parts.
    const std::vector<std::pair<std::string, std::vector<std::string>>>& Masks() const {
        return FMasks;
    }

    // Folder ends with "/"; Stop skips the folder, its files and subfolders.
    std::function<void(const std::string& folder, bool& stop)> OnChDir;
    std::function<void(const std::string& folder, const TFoundEntry& entry)> OnAddFile;
    // The owner's vetoes: the full path, then the bare name.
    std::function<void(const std::string& path, bool& accept)> OnFindProp;
    std::function<void(const std::string& name, bool& accept)> OnDescFile;

    // Begins a walk; false (and nothing to walk) when the folder does not exist.
    bool Start(const std::string& folder);
    // Walks the next folder; false once the walk is over.
    bool Step();
    bool Running() const { return FRunning; }
    // Ends a walk at once.
    void Stop();
    // The whole walk: false when the folder does not exist or the top folder was stopped.
    bool Execute(const std::string& folder);

private:
    bool ScanFolder(const std::string& folder);
    bool Accept(const std::string& folder, const TFoundEntry& entry);
    void Finish();

    std::vector<std::pair<std::string, std::vector<std::string>>> FMasks{{"*", {}}};
    int64_t FDateFrom = DateTimeToFileTime(FirstDate);
    int64_t FDateTo = DateTimeToFileTime(LastDate);
    std::vector<std::string> FPending;  // folders still to walk, the next one last
    std::set<std::pair<uint64_t, uint64_t>> FEntered;
    bool FRunning = false;
    bool FTopStopped = false;
    bool FFirst = true;
};

}  // namespace qeldesk
