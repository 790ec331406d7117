#pragma once
// Memory for small objects that one thread makes and frees by the thousand, each soon after the
// last: a reader's decoder of each object it reads. A freed block waits on a list of its size
// and serves the next object of that size, with no lock and none of the C heap's bookkeeping.
// At most MaxKept blocks of a size wait; the rest go back to the C++ heap, as all do when the
// lists go. Sizes above MaxSize come from the C++ heap every time.
#include <cstddef>
#include <cstdint>

namespace ravlin {

class TkwRecycledBlocks {
public:
    static constexpr size_t Granularity = 16;
    static constexpr size_t MaxSize = 1024;
    static constexpr uint32_t MaxKept = 64;

    TkwRecycledBlocks() = default;
    TkwRecycledBlocks(const TkwRecycledBlocks&) = delete;
    TkwRecycledBlocks& operator=(const TkwRecycledBlocks&) = delete;
    ~TkwRecycledBlocks();

    // Aligned to Granularity; throws std::bad_alloc when the system has no memory left.
    void* Allocate(size_t size);
    // Size must be what Allocate was given.
    void Free(void* block, size_t size) noexcept;
    // Blocks of that size waiting to serve again.
    uint32_t Kept(size_t size) const;

private:
    struct TBlock {
        TBlock* Next;
    };
    TBlock* FKept[MaxSize / Granularity] = {};
    uint32_t FCount[MaxSize / Granularity] = {};
};

// The calling thread's blocks; the C++ heap itself in sanitizer builds, so that the sanitizers
// see every object's own lifetime.
void* AllocateRecycled(size_t size);
void FreeRecycled(void* block, size_t size) noexcept;

}  // namespace ravlin
