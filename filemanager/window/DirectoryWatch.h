#pragma once
// TDirectoryWatch reports changes in a folder. A worker thread waits on the kernel's change
// notification, folds a burst of changes into one report and hands it to the thread that owns
// the watch as a queued call, so OnChange always runs there (the UI thread).
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Set.h"

namespace qeldesk {

enum TNotifyFilter : uint8_t { nfFilename, nfDirname, nfAttrib, nfSize, nfLastWrite, nfSecurity };
using TNotifyFilters = platform::Set<TNotifyFilter>;

class TWatchThread;

class TDirectoryWatch : public QObject {
    Q_OBJECT
public:
    explicit TDirectoryWatch(QObject* owner = nullptr);
    // Stops the worker; reports still queued are dropped with the object.
    ~TDirectoryWatch() override;

    const std::string& Directory() const { return FDirectory; }
    // Empty switches the watch off; a missing folder raises "Invalid Directory: " + text.
    void SetDirectory(const std::string& directory);
    TNotifyFilters NotifyFilters() const { return FNotifyFilters; }
    void SetNotifyFilters(TNotifyFilters filters);
    bool WatchSubDirs() const { return FWatchSubDirs; }
    void SetWatchSubDirs(bool watch);
    bool Active() const { return FWorker != nullptr; }
    // Switching on returns once the folder is watched, so a change made right after is seen.
    void SetActive(bool active);

    // How many workers were started; a restart shows as a new one.
    uint32_t WorkersStarted() const { return FWorkersStarted; }

    std::function<void(TDirectoryWatch& sender)> OnChange;

private slots:
    void Deliver();

private:
    void Start();
    void Stop();

    std::string FDirectory = "/";
    TNotifyFilters FNotifyFilters{nfFilename, nfDirname, nfLastWrite};
    bool FWatchSubDirs = false;
    std::unique_ptr<TWatchThread> FWorker;
    uint32_t FWorkersStarted = 0;
    std::atomic<uint32_t> FReportsQueued{0};
};

}  // namespace qeldesk
