#include "CAD/model/ObjectHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Text.h"

namespace ravlin {
namespace {

struct Block {
    unsigned char* Memory;
    size_t Size;
    unsigned char Mark;
};

// Fills every block with its own byte, so that two blocks sharing memory show.
void Mark(Block& b) {
    std::memset(b.Memory, b.Mark, b.Size);
}

bool Intact(const Block& b) {
    return std::all_of(b.Memory, b.Memory + b.Size, [&](unsigned char c) { return c == b.Mark; });
}

TEST(ObjectHeap, BlocksOfEverySizeAreAlignedAndApart) {
    TkwObjectHeap heap;
    std::vector<Block> blocks;
    unsigned char mark = 0;
    // Every size class three times, then sizes past the pooled ones.
    for (int round = 0; round < 3; ++round)
        for (size_t size = 1; size <= TkwObjectHeap::MaxPooledSize + 40; size += 7) {
            Block b{static_cast<unsigned char*>(heap.Allocate(size)), size, ++mark};
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Memory) % TkwObjectHeap::Granularity, 0u)
                << size;
            Mark(b);
            blocks.push_back(b);
        }
    for (const Block& b : blocks) EXPECT_TRUE(Intact(b)) << b.Size;
    for (const Block& b : blocks) heap.Free(b.Memory, b.Size);
    EXPECT_LE(heap.RegionCount(), TkwObjectHeap::KeptRegions);
}

TEST(ObjectHeap, FreedMemoryIsReusedAndRegionsGoBack) {
    TkwObjectHeap heap;
    std::mt19937 random(7);
    // Enough for several regions, in a few sizes, freed in random order.
    std::vector<Block> blocks;
    const size_t sizes[] = {264, 384, 824, 48};
    for (int i = 0; i < 40000; ++i) {
        const size_t size = sizes[i % 4];
        blocks.push_back({static_cast<unsigned char*>(heap.Allocate(size)), size,
                          static_cast<unsigned char>(i)});
        Mark(blocks.back());
    }
    const size_t regions = heap.RegionCount();
    EXPECT_GE(regions, 6u);
    std::shuffle(blocks.begin(), blocks.end(), random);
    // Half go, and as many come back: the heap grows no further.
    for (size_t i = 0; i < blocks.size() / 2; ++i) heap.Free(blocks[i].Memory, blocks[i].Size);
    for (size_t i = 0; i < blocks.size() / 2; ++i) {
        blocks[i].Memory = static_cast<unsigned char*>(heap.Allocate(blocks[i].Size));
        Mark(blocks[i]);
    }
    EXPECT_EQ(heap.RegionCount(), regions);
    for (const Block& b : blocks) ASSERT_TRUE(Intact(b));
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (const Block& b : blocks) heap.Free(b.Memory, b.Size);
    // Only the spares stay, and they serve the next drawing.
    EXPECT_EQ(heap.RegionCount(), TkwObjectHeap::KeptRegions);
    void* again = heap.Allocate(100);
    EXPECT_EQ(heap.RegionCount(), TkwObjectHeap::KeptRegions);
    heap.Free(again, 100);
}

TEST(ObjectHeap, ThreadsShareTheHeap) {
    TkwObjectHeap heap;
    auto work = [&heap](unsigned seed, bool* ok) {
        std::mt19937 random(seed);
        std::vector<Block> held;
        for (int i = 0; i < 20000; ++i) {
            if (!held.empty() && random() % 3 == 0) {
                const size_t at = random() % held.size();
                *ok = *ok && Intact(held[at]);
                heap.Free(held[at].Memory, held[at].Size);
                held[at] = held.back();
                held.pop_back();
            } else {
                const size_t size = 16 + random() % 1000;
                held.push_back({static_cast<unsigned char*>(heap.Allocate(size)), size,
                                static_cast<unsigned char>(seed)});
                Mark(held.back());
            }
        }
        for (const Block& b : held) {
            *ok = *ok && Intact(b);
            heap.Free(b.Memory, b.Size);
        }
    };
    bool ok[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, t + 1, &ok[t]);
    for (std::thread& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
    EXPECT_LE(heap.RegionCount(), TkwObjectHeap::KeptRegions);
}

// Entities of different sizes freed through the root class give their own size back; the heap
// stops the program on a wrong one.
TEST(ObjectHeap, EntitiesFreedThroughTheirRoot) {
    for (int i = 0; i < 3; ++i) {
        std::vector<TkwOwned<>> entities;
        for (int j = 0; j < 5000; ++j) {
            entities.push_back(MakeEntity<TkwDXFLine>());
            entities.push_back(MakeEntity<TkwDXFCircle>());
            entities.push_back(MakeEntity<TkwDXFText>());
        }
        std::unique_ptr<TkwObject> made = TkwDXFLine::ClassInfo().Create();
        EXPECT_NE(dynamic_cast<TkwDXFLine*>(made.get()), nullptr);
    }
}

}  // namespace
}  // namespace ravlin
