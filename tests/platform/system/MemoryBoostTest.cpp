#include "platform/system/MemoryBoost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

constexpr uint64_t MiB = TjsMaxMem::BlockSize;

struct Watched {
    std::vector<int32_t> Progress;
    int Before = 0, After = 0;
};

void Watch(TjsMaxMem& boost, Watched& run) {
    boost.OnBeforeDefrag = [&](TjsMaxMem& s) {
        EXPECT_TRUE(s.Busy());
        ++run.Before;
    };
    boost.OnProgress = [&](TjsMaxMem&, int32_t p) { run.Progress.push_back(p); };
    boost.OnAfterDefrag = [&](TjsMaxMem& s) {
        EXPECT_FALSE(s.Busy());
        ++run.After;
    };
}

TEST(MemoryBoost, RunTakesNoMoreThanTheAvailableMemoryLessTheReserve) {
    // The machine says it has 2 GiB free: a run would once have taken 1024 MiB of it whatever
    // else needed it. Here only what lies above the reserve is taken.
    struct Case {
        uint64_t Available;
        int64_t Asked;
        size_t Blocks;
    } cases[] = {
        {TjsMaxMem::Reserve + 5 * MiB + MiB / 2, 2048, 5},
        {TjsMaxMem::Reserve + 40 * MiB, 3, 3},
        {TjsMaxMem::Reserve / 2, 2048, 0},
    };
    for (const Case& c : cases) {
        TjsMaxMem boost([&] { return TMemoryStatus{2048 * MiB, c.Available}; });
        EXPECT_EQ(boost.TotalMemory(), 2048 * MiB);
        Watched run;
        Watch(boost, run);
        boost.Defrag(c.Asked);
        EXPECT_EQ(run.Before, 1);
        EXPECT_EQ(run.After, 1);
        ASSERT_FALSE(run.Progress.empty());
        EXPECT_EQ(run.Progress.back(), 100) << c.Available;
        // One step a block taken and one a block given back; nothing at all with none.
        EXPECT_EQ(run.Progress.size(), c.Blocks ? 2 * c.Blocks : 1) << c.Available;
    }
}

TEST(MemoryBoost, ProgressRoundsHalfToEvenAndStopGivesEverythingBack) {
    TjsMaxMem boost([] { return TMemoryStatus{8 * MiB, TjsMaxMem::Reserve + 8 * MiB}; });
    Watched run;
    Watch(boost, run);
    boost.Defrag(8);  // steps of 100/16: 6.25, 12.5, 18.75 ...
    EXPECT_EQ(run.Progress, (std::vector<int32_t>{6, 12, 19, 25, 31, 38, 44, 50, 56, 62, 69, 75, 81,
                                                  88, 94, 100}));
    // A stop after the third block gives back the blocks held and ends the run.
    Watched stopped;
    Watch(boost, stopped);
    boost.OnProgress = [&](TjsMaxMem& s, int32_t p) {
        stopped.Progress.push_back(p);
        if (stopped.Progress.size() == 3) s.Stop();
    };
    boost.DefragAll();
    EXPECT_EQ(stopped.Progress.size(), 3u);
    EXPECT_EQ(stopped.After, 1);
    EXPECT_FALSE(boost.Busy());
}

TEST(MemoryBoost, SystemTellsItsMemory) {
    TMemoryStatus status = ReadMemoryStatus();
    EXPECT_GT(status.Total, 0u);
    EXPECT_GT(status.Available, 0u);
    EXPECT_LE(status.Available, status.Total);
}

}  // namespace
