#include "CAD/base/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ravlin {
namespace {

// Sizes about where the heap hands over to mapped blocks and about whole huge pages: every byte
// of each block is the block's own, and two blocks never overlap.
TEST(LargeBlocks, EveryByteOfABlockIsItsOwn) {
    const size_t sizes[] = {1,
                            LargeBlockSize / 2 - 1,
                            LargeBlockSize / 2,
                            LargeBlockSize - 1,
                            LargeBlockSize,
                            LargeBlockSize + 1,
                            3 * LargeBlockSize + 4095};
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    unsigned char mark = 0;
    for (size_t size : sizes) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size));
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, ++mark, size);
        blocks.emplace_back(block, size);
    }
    mark = 0;
    for (const auto& [block, size] : blocks) {
        ++mark;
        EXPECT_EQ(block[0], mark) << size;
        EXPECT_EQ(block[size / 2], mark) << size;
        EXPECT_EQ(block[size - 1], mark) << size;
    }
    for (const auto& [block, size] : blocks) FreeLargeBlock(block, size);
    FreeLargeBlock(nullptr, LargeBlockSize);
}

// A vector growing from the heap into mapped blocks and back keeps what it holds.
TEST(LargeBlocks, AVectorGrowsAndShrinksAcrossTheThreshold) {
    constexpr uint64_t kStep = 2654435761u;
    std::vector<uint64_t, TkwLargeBlockAllocator<uint64_t>> values;
    const size_t count = 3 * LargeBlockSize / sizeof(uint64_t);
    for (size_t i = 0; i < count; ++i) values.push_back(i * kStep);
    for (size_t i = 0; i < count; i += 4099) ASSERT_EQ(values[i], i * kStep) << i;
    ASSERT_EQ(values.back(), (count - 1) * kStep);
    values.resize(100);
    values.shrink_to_fit();
    EXPECT_EQ(values[99], 99 * kStep);
}

// A growing container takes whole mapped blocks; below the mapped size it gets what it asks.
TEST(LargeBlocks, ItemsFillWholeMappedBlocks) {
    struct Case {
        size_t Items, Size, Expected;
    };
    const size_t perBlock = LargeBlockSize / 8;
    const Case cases[] = {
        {0, 8, 0},
        {LargeBlockMappedFrom / 8 - 1, 8, LargeBlockMappedFrom / 8 - 1},
        {LargeBlockMappedFrom / 8, 8, perBlock},
        {perBlock, 8, perBlock},
        {perBlock + 1, 8, 2 * perBlock},
        {LargeBlockMappedFrom / 24 + 1, 24, LargeBlockSize / 24},
        {size_t(-1) / 2, 8, size_t(-1) / 2},
        {5, 0, 5},
    };
    for (const Case& c : cases) {
        const size_t items = LargeBlockItems(c.Items, c.Size);
        EXPECT_EQ(items, c.Expected) << c.Items << " of " << c.Size;
        EXPECT_GE(items, c.Items);
    }
}

}  // namespace
}  // namespace ravlin
