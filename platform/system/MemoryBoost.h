#pragma once
// Memory Boost: memory is taken a mebibyte at a time and written, which makes the system push
// what sits idle in memory out to disk, and then given back. The run never takes more than the
// memory available less a reserve, so it cannot drive the system into ending programs for want
// of memory.
#include <cstdint>
#include <functional>

namespace platform {

// Total memory and the memory available to start programs without swapping, in bytes; 0 when
// the system does not tell.
struct TMemoryStatus {
    uint64_t Total = 0;
    uint64_t Available = 0;
};
TMemoryStatus ReadMemoryStatus();

class TjsMaxMem {
public:
    static constexpr uint64_t BlockSize = 1048576;
    static constexpr int32_t MaxBlocks = 1024;
    // Left to the system whatever a run asks for.
    static constexpr uint64_t Reserve = 256 * BlockSize;

    // Reads the total memory once; status answers for the system in tests.
    explicit TjsMaxMem(std::function<TMemoryStatus()> status = ReadMemoryStatus);

    uint64_t TotalMemory() const { return FTotalMemory; }
    // Read on every call.
    uint64_t FreeMemory() const { return FStatus().Available; }

    // One run over at most N mebibytes; nothing while a run is busy.
    void Defrag(int64_t megabytes);
    // A run over the total memory.
    void DefragAll();
    // Ends the run after the block in hand; every block held is given back first.
    void Stop() { FStop = true; }
    bool Busy() const { return FBusy; }

    std::function<void(TjsMaxMem& sender)> OnBeforeDefrag;
    std::function<void(TjsMaxMem& sender, int32_t progress)> OnProgress;  // 0..100
    std::function<void(TjsMaxMem& sender)> OnAfterDefrag;

private:
    std::function<TMemoryStatus()> FStatus;
    uint64_t FTotalMemory = 0;
    bool FStop = false;
    bool FBusy = false;
};

}  // namespace platform
