#pragma once
// Memory for the few large arrays a big drawing's load fills (the object map, entity lists, the
// database's store). Fresh memory costs a page fault per page on first touch, and on a large
// load those faults are a good part of the time. A block of at least half of LargeBlockSize is
// mapped on its own, aligned and rounded up to whole huge pages, so that it is backed by huge
// pages where the system grants them: one fault per two megabytes. Smaller blocks come from the
// C++ heap, the smallest through the thread's recycled blocks (lists grow and go by the
// hundred); all do in sanitizer builds.
#include <cstddef>
#include <new>

namespace ravlin {

// The huge page.
inline constexpr size_t LargeBlockSize = size_t(2) << 20;

// Blocks from this size on are mapped, their length rounded up to whole huge pages.
inline constexpr size_t LargeBlockMappedFrom = LargeBlockSize / 2;

// Room for at least N items of Size bytes, rounded up to what a mapped block holds anyway: a
// container growing past the mapped size should take the whole block rather than a larger one
// at its next step.
constexpr size_t LargeBlockItems(size_t n, size_t size) {
    if (size == 0 || n < LargeBlockMappedFrom / size || n > size_t(-1) / 4 / size) return n;
    const size_t perBlock = LargeBlockSize / size;
    return (n + perBlock - 1) / perBlock * perBlock;
}

// Maps length bytes (whole huge pages) starting on a huge-page boundary, asking for huge pages;
// unmap with munmap. Throws std::bad_alloc when the system has no memory left.
void* MapHugePages(size_t length);

// Throws std::bad_alloc when the system has no memory left.
void* AllocateLargeBlock(size_t bytes);
// Bytes must be what AllocateLargeBlock was given.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

// For containers that may grow large: std::vector<T, TkwLargeBlockAllocator<T>>.
template <class T>
struct TkwLargeBlockAllocator {
    using value_type = T;

    TkwLargeBlockAllocator() = default;
    template <class U>
    TkwLargeBlockAllocator(const TkwLargeBlockAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const TkwLargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace ravlin
