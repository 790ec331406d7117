/*
 * Takes memory in blocks of one mebibyte, writes them and gives them back, calling the handlers
 * before, during and after. The number of blocks is settled at the start from the memory then
 * available. The handlers run inside the call, so one of them can stop the run.
 */
#include "platform/system/MemoryBoost.h"

#include <sys/mman.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

TMemoryStatus ReadMemoryStatus() {
    TMemoryStatus status;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        uint64_t kib = 0;
        // Lines without a number after the key are skipped; a figure that is not found stays 0.
        if (!(fields >> key >> kib)) continue;
        if (key == "MemTotal:") status.Total = kib * 1024;
        if (key == "MemAvailable:") status.Available = kib * 1024;
    }
    return status;
}

TjsMaxMem::TjsMaxMem(std::function<TMemoryStatus()> status)
    : FStatus(std::move(status)), FTotalMemory(FStatus().Total) {}

void TjsMaxMem::DefragAll() {
    Defrag(static_cast<int64_t>(FTotalMemory / BlockSize));
}

void TjsMaxMem::Defrag(int64_t megabytes) {
    FStop = false;
    if (FBusy) return;
    FBusy = true;
    const uint64_t available = FStatus().Available;
    const int64_t spare = available > Reserve ? int64_t((available - Reserve) / BlockSize) : 0;
    // With 900 MiB available, spare is 900 - 256 = 644, so a request for 2000 takes 644 blocks. A
    // negative request becomes 0.
    const int64_t count = std::max<int64_t>(0, std::min({megabytes, int64_t(MaxBlocks), spare}));
    if (OnBeforeDefrag) OnBeforeDefrag(*this);
    int64_t steps = 0;
    auto report = [&] {
        // Each block counts twice, once taken and once returned: with 4 blocks the first three
        // steps report 12, 25 and 38.
        ++steps;
        if (!OnProgress) return;
        // Rounded half to even, as the dialog has always counted.
        OnProgress(*this,
                   static_cast<int32_t>(std::nearbyint(double(steps) / double(2 * count) * 100.0)));
    };
    std::vector<void*> blocks;
    blocks.reserve(static_cast<size_t>(count));
    auto releaseAll = [&] {
        for (void* block : blocks) munmap(block, BlockSize);
        blocks.clear();
    };
    for (int64_t i = 0; i < count; ++i) {
        void* block =
            mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) break;
        // Writing every page makes the system give the block real memory.
        std::memset(block, 0, BlockSize);
        blocks.push_back(block);
        report();
        // Looked at after report, whose handler may have called Stop. The emptied list then leaves
        // the loop below nothing to do.
        if (FStop) {
            releaseAll();
            break;
        }
    }
    for (void* block : blocks) {
        munmap(block, BlockSize);
        report();
    }
    // With nothing to take the run is done at once.
    if (count == 0 && OnProgress) OnProgress(*this, 100);
    // Cleared before the last handler, so that it can start another run.
    FBusy = false;
    if (OnAfterDefrag) OnAfterDefrag(*this);
}

}  // namespace platform
