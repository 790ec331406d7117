#include "CAD/base/RecycledBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using ravlin::TkwRecycledBlocks;

// A freed block serves the next block of its step of sizes, and only of that step: one that
// served a smaller size of the step must hold the larger too.
TEST(RecycledBlocks, AFreedBlockServesItsOwnStepOfSizesOnly) {
    struct Case {
        size_t freed, asked;
        bool same;
    };
    const std::vector<Case> cases = {
        {1, 16, true},      {16, 1, true},       {17, 32, true},
        {16, 17, false},    {100, 97, true},     {100, 113, false},
        {1009, 1024, true}, {1024, 1025, false}, {1024, 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freed << " then " << c.asked);
        TkwRecycledBlocks blocks;
        void* freed = blocks.Allocate(c.freed);
        blocks.Free(freed, c.freed);
        void* asked = blocks.Allocate(c.asked);
        EXPECT_EQ(asked == freed, c.same);
        // The whole size asked for is room of the block's own.
        std::memset(asked, 0x5A, c.asked);
        blocks.Free(asked, c.asked);
    }
}

// Blocks in use are apart and aligned, whatever mix of fresh and freed ones serves them, and a
// block serves again only once freed.
TEST(RecycledBlocks, BlocksInUseAreAlignedAndApart) {
    TkwRecycledBlocks blocks;
    std::vector<std::pair<void*, size_t>> live;
    auto take = [&](size_t size) {
        void* p = blocks.Allocate(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % TkwRecycledBlocks::Granularity, 0u);
        std::memset(p, int(size & 0xFF), size);
        live.emplace_back(p, size);
    };
    for (size_t size = 1; size <= 1100; size += 37) take(size);
    for (size_t i = 0; i < live.size(); i += 2) blocks.Free(live[i].first, live[i].second);
    std::vector<std::pair<void*, size_t>> kept;
    for (size_t i = 1; i < live.size(); i += 2) kept.push_back(live[i]);
    live = kept;
    for (size_t size = 1; size <= 1100; size += 37) take(size);
    std::set<void*> apart;
    for (const auto& [p, size] : live) {
        EXPECT_TRUE(apart.insert(p).second);
        const auto* bytes = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], uint8_t(size & 0xFF));
    }
    for (const auto& [p, size] : live) blocks.Free(p, size);
}

// Past MaxKept blocks of a size the rest go back to the heap; the kept ones go with the lists
// (a leak checker sees either go astray).
TEST(RecycledBlocks, AtMostMaxKeptBlocksOfASizeWait) {
    TkwRecycledBlocks blocks;
    std::vector<void*> taken;
    for (uint32_t i = 0; i < TkwRecycledBlocks::MaxKept + 10; ++i)
        taken.push_back(blocks.Allocate(48));
    for (void* p : taken) blocks.Free(p, 48);
    EXPECT_EQ(blocks.Kept(48), TkwRecycledBlocks::MaxKept);
    EXPECT_EQ(blocks.Kept(33), TkwRecycledBlocks::MaxKept);
    EXPECT_EQ(blocks.Kept(64), 0u);
    EXPECT_EQ(blocks.Kept(2000), 0u);
    // Sizes without a list go back at once.
    for (size_t size : {size_t(0), size_t(1025), size_t(2000)}) {
        blocks.Free(blocks.Allocate(size), size);
        EXPECT_EQ(blocks.Kept(size), 0u);
    }
    void* again = blocks.Allocate(40);
    EXPECT_EQ(blocks.Kept(48), TkwRecycledBlocks::MaxKept - 1);
    blocks.Free(again, 40);
}

// The threads' own blocks: made on one thread and freed on another, or on several at once.
TEST(RecycledBlocks, ThreadsEachKeepTheirOwn) {
    std::vector<void*> made(200);
    for (size_t i = 0; i < made.size(); ++i) made[i] = ravlin::AllocateRecycled(16 + i % 300);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&made, t] {
            for (size_t i = size_t(t); i < made.size(); i += 4)
                ravlin::FreeRecycled(made[i], 16 + i % 300);
            for (int round = 0; round < 100; ++round) {
                void* p = ravlin::AllocateRecycled(200);
                std::memset(p, t, 200);
                ravlin::FreeRecycled(p, 200);
            }
        });
    for (std::thread& t : threads) t.join();
}

}  // namespace
