/*
 * Watches one folder, with or without its sub-folders, through inotify on a worker thread and
 * reports a burst of changes as one queued OnChange call. The owner starts a worker with a copy of
 * its settings; the worker arms the notification, waits, posts, and arms again when the folder is
 * replaced or vanishes. An eventfd wakes it for a new folder or for the end. The threads share the
 * folder under a lock, the stop flag and a count of queued reports, which lets calls left over
 * from a stopped worker be ignored.
 */
#include "filemanager/window/DirectoryWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/Exception.h"

namespace qeldesk {

namespace {

constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// A path that cannot be examined counts as no folder instead of raising.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Needs non-empty text, because back() on an empty string is undefined.
std::string WithSlash(std::string text) {
    if (text.back() != '/') text.push_back('/');
    return text;
}

// True when fd has something to read within timeoutMs (-1 waits without limit).
bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n >= 0) return n > 0;
        if (errno != EINTR) return false;
    }
}

// A non-blocking eventfd hands over its whole count and resets it: after three signals the first
// read takes 3 and the second fails, which ends the loop. On a blocking descriptor that second
// read would hang.
void Drain(int fd) {
    uint64_t count = 0;
    while (::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
    }
}

}  // namespace

// The worker. Its owner starts it, hands it new folders and stops it; it never frees itself,
// so stopping can join it safely.
class TWatchThread {
public:
    TWatchThread(std::string folder, TNotifyFilters filters, bool subtree,
                 std::function<void()> post)
        : FFolder(std::move(folder)),
          FFilters(filters),
          FSubtree(subtree),
          FPost(std::move(post)) {}
    ~TWatchThread() { Stop(); }
    TWatchThread(const TWatchThread&) = delete;
    TWatchThread& operator=(const TWatchThread&) = delete;

    // Returns once the first notification is armed (or could not be).
    bool Start() {
        FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (FWake < 0) return false;
        std::future<void> armed = FArmed.get_future();
        FThread = std::thread([this] { Execute(); });
        armed.wait();
        return true;
    }

    void SetDirectory(const std::string& folder) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            // An unchanged folder sends no signal, so the running watch is left undisturbed.
            if (folder == FFolder) return;
            FFolder = folder;
        }
        Signal();
    }

    void Stop() {
        if (FThread.joinable()) {
            // The flag goes up before the signal, so the woken worker finds it set. The descriptor
            // is closed only after the join, when the worker can no longer use it.
            FTerminated.store(true);
            Signal();
            FThread.join();
        }
        if (FWake >= 0) ::close(FWake);
        FWake = -1;
    }

private:
    void Signal() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(FWake, &one, sizeof one);
    }

    void Execute() {
        // The lowest priority a thread may take without privileges.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
        bool first = true;
        while (!FTerminated.load()) {
            bool armed = Arm();
            // Start is released after the first attempt, successful or not. Setting the same
            // promise twice would throw, hence the flag.
            if (first) {
                FArmed.set_value();
                first = false;
            }
            if (!armed) {
                // The folder is gone or unreadable: wait for a new one or for the end.
                Readable(FWake, -1);
                Drain(FWake);
                continue;
            }
            WaitForChanges();
            Disarm();
        }
        // Still set when the loop never ran; without this Start would wait forever.
        if (first) FArmed.set_value();
    }

    // Removal or renaming of the watched folder is asked for whatever the filters say, and
    // IN_ONLYDIR makes the watch fail on anything but a folder. Relevant later sorts out events
    // that the filters did not ask for.
    uint32_t Mask() const {
        uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (FFilters.Contains(nfFilename) || FFilters.Contains(nfDirname)) mask |= kNameChanges;
        if (FFilters.Contains(nfAttrib) || FFilters.Contains(nfSecurity)) mask |= IN_ATTRIB;
        if (FFilters.Contains(nfSize) || FFilters.Contains(nfLastWrite)) mask |= IN_MODIFY;
        // New sub-folders must be seen to be watched too.
        if (FSubtree) mask |= IN_CREATE | IN_MOVED_TO;
        return mask;
    }

    bool Arm() {
        std::string folder;
        {
            std::lock_guard<std::mutex> lock(FLock);
            folder = FFolder;
        }
        FNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FNotify < 0) return false;
        int root = ::inotify_add_watch(FNotify, folder.c_str(), Mask());
        if (root < 0) {
            Disarm();
            return false;
        }
        FRoot = root;
        // The owner passes the folder with its trailing slash, which ReadEvents needs to append
        // names.
        FWatched[root] = folder;
        if (FSubtree) WatchBelow(folder);
        return true;
    }

    // An inotify watch covers only direct entries, so each folder found gets its own. Links to
    // folders are left out, and a folder whose watch is refused is skipped. The parent is watched
    // before the scan, so a sub-folder made meanwhile is either found here or announced by an
    // event.
    void WatchBelow(const std::string& folder) {
        std::error_code ec;
        auto options = std::filesystem::directory_options::skip_permission_denied;
        for (std::filesystem::recursive_directory_iterator it(folder, options, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
            int wd = ::inotify_add_watch(FNotify, it->path().c_str(), Mask());
            if (wd >= 0) FWatched[wd] = WithSlash(it->path().native());
        }
    }

    void Disarm() {
        // Closing the descriptor removes its watches, so the numbers in FWatched mean nothing
        // afterwards.
        if (FNotify >= 0) ::close(FNotify);
        FNotify = -1;
        FRoot = -1;
        FWatched.clear();
    }

    // Reads what is queued; true when a change the filters ask for is among it.
    bool ReadEvents(bool& rootGone) {
        alignas(inotify_event) char buffer[16384];
        bool relevant = false;
        for (;;) {
            ssize_t got = ::read(FNotify, buffer, sizeof buffer);
            // With nothing left in the queue the non-blocking read fails, which ends the loop.
            if (got <= 0) break;
            size_t at = 0;
            const auto size = static_cast<size_t>(got);
            while (at + sizeof(inotify_event) <= size) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                if (event.len > size - at - sizeof event) break;
                const char* name = buffer + at + sizeof event;
                at += sizeof event + event.len;
                relevant |= Relevant(event);
                // The kernel dropped events, so what changed is unknown and counts as a change.
                if (event.mask & IN_Q_OVERFLOW) relevant = true;
                if (event.wd == FRoot && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
                    rootGone = true;
                if (FSubtree && (event.mask & IN_ISDIR) &&
                    (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0) {
                    auto parent = FWatched.find(event.wd);
                    if (parent != FWatched.end()) {
                        std::string path =
                            parent->second + std::string(name, ::strnlen(name, event.len));
                        // Watch first, then scan: folders made inside the new one before its watch
                        // existed send no event, and WatchBelow finds them.
                        int wd = ::inotify_add_watch(FNotify, path.c_str(), Mask());
                        if (wd >= 0) FWatched[wd] = WithSlash(path);
                        WatchBelow(path);
                    }
                }
            }
        }
        return relevant;
    }

    // With nfFilename alone a new file gives true and a new folder false, although the kernel
    // reports both. Removal of the folder itself and queue overflow end in false here; ReadEvents
    // handles them.
    bool Relevant(const inotify_event& event) const {
        const bool folder = event.mask & IN_ISDIR;
        if (event.mask & kNameChanges) return FFilters.Contains(folder ? nfDirname : nfFilename);
        if (event.mask & IN_ATTRIB)
            return FFilters.Contains(nfAttrib) || FFilters.Contains(nfSecurity);
        if (event.mask & IN_MODIFY)
            return FFilters.Contains(nfSize) || FFilters.Contains(nfLastWrite);
        return false;
    }

    // Returns when woken, when poll fails or when the folder is gone. Execute then disarms and
    // either ends or arms again with the current folder.
    void WaitForChanges() {
        while (!FTerminated.load()) {
            pollfd p[2] = {{FWake, POLLIN, 0}, {FNotify, POLLIN, 0}};
            int n = ::poll(p, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || p[0].revents) {
                // A new folder or the end: repeated folder changes settle for 100 ms first.
                Drain(FWake);
                while (!FTerminated.load() && Readable(FWake, 100)) Drain(FWake);
                return;
            }
            bool rootGone = false;
            bool relevant = ReadEvents(rootGone);
            // A burst counts once: it ends when 10 ms pass without a further change.
            while (!FTerminated.load() && Readable(FNotify, 10)) relevant |= ReadEvents(rootGone);
            if (FTerminated.load()) return;
            // Posted before the check of the root, so changes read together with the folder's
            // removal are still reported.
            if (relevant) FPost();
            if (rootGone) return;
        }
    }

    std::mutex FLock;
    std::string FFolder;  // guarded by FLock: the owner writes, the worker reads when arming
    const TNotifyFilters FFilters;
    const bool FSubtree;
    const std::function<void()> FPost;
    std::atomic<bool> FTerminated{false};
    std::promise<void> FArmed;
    std::thread FThread;
    // Opened before the thread starts and closed after it has ended, so both sides use it without
    // the lock.
    int FWake = -1;
    // The worker's own.
    int FNotify = -1;
    int FRoot = -1;
    std::unordered_map<int, std::string> FWatched;
};

TDirectoryWatch::TDirectoryWatch(QObject* owner) : QObject(owner) {}

TDirectoryWatch::~TDirectoryWatch() {
    Stop();
}

void TDirectoryWatch::SetDirectory(const std::string& directory) {
    if (directory.empty()) {
        SetActive(false);
        FDirectory.clear();
        return;
    }
    std::string folder = WithSlash(directory);
    if (folder == FDirectory) return;
    // Checked before anything is stored, so a bad folder leaves the old one and its watch in
    // force.
    if (!IsFolder(folder)) throw platform::Exception("Invalid Directory: " + folder);
    FDirectory = folder;
    // A running worker is redirected, not restarted, so WorkersStarted stays the same.
    if (FWorker) FWorker->SetDirectory(folder);
}

void TDirectoryWatch::SetNotifyFilters(TNotifyFilters filters) {
    if (filters == FNotifyFilters) return;
    FNotifyFilters = filters;
    // The worker's filters are constant, so a running watch needs a new worker; an inactive one
    // takes them at its next start.
    if (Active()) {
        Stop();
        Start();
    }
}

void TDirectoryWatch::SetWatchSubDirs(bool watch) {
    if (watch == FWatchSubDirs) return;
    FWatchSubDirs = watch;
    if (Active()) {
        Stop();
        Start();
    }
}

void TDirectoryWatch::SetActive(bool active) {
    if (active == Active()) return;
    if (!active) {
        Stop();
        return;
    }
    if (FDirectory.empty() || !IsFolder(FDirectory))
        throw platform::Exception("Invalid Directory: " + FDirectory);
    Start();
}

void TDirectoryWatch::Start() {
    // The worker counts its reports and queues a call to this object's thread; the count is
    // what the two threads share, the call itself carries nothing.
    auto post = [this] {
        FReportsQueued.fetch_add(1);
        QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
    };
    auto thread = std::make_unique<TWatchThread>(FDirectory, FNotifyFilters, FWatchSubDirs, post);
    // FWorker is set only after a successful start, so Active() stays false when this raises.
    if (!thread->Start()) throw platform::Exception("Invalid Directory: " + FDirectory);
    FWorker = std::move(thread);
    ++FWorkersStarted;
}

// The join must come before the count is cleared, or the worker could still add to it.
void TDirectoryWatch::Stop() {
    FWorker.reset();  // wakes the worker and joins it
    // Calls still queued are about a watch that no longer exists.
    FReportsQueued.store(0);
}

// Calls are matched by number, not identity. If one stale call is queued when a restarted worker
// posts its first report, the count is 1 and two calls arrive: the first runs OnChange, the second
// finds zero and returns.
void TDirectoryWatch::Deliver() {
    if (FReportsQueued.load() == 0) return;
    FReportsQueued.fetch_sub(1);
    if (OnChange) OnChange(*this);
}

}  // namespace qeldesk

#include "moc_DirectoryWatch.cpp"
