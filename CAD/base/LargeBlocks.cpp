#include "CAD/base/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>

#include "CAD/base/RecycledBlocks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_LARGE_BLOCKS_BYPASS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QEL_LARGE_BLOCKS_BYPASS 1
#endif

namespace ravlin {

#ifndef QEL_LARGE_BLOCKS_BYPASS
namespace {

// Resident, a mapped block wastes less than half of what it holds, and faults in at a third of
// the cost of small pages.
bool Mapped(size_t bytes) {
    return bytes >= LargeBlockMappedFrom && bytes <= size_t(-1) / 2;
}

size_t MappedLength(size_t bytes) {
    return (bytes + LargeBlockSize - 1) & ~(LargeBlockSize - 1);
}

}  // namespace
#endif

void* MapHugePages(size_t length) {
    // Room to start on a huge-page boundary; what lies outside the block goes back at once.
    const size_t span = length + LargeBlockSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t base = (start + LargeBlockSize - 1) & ~uintptr_t(LargeBlockSize - 1);
    if (base > start) munmap(mapped, base - start);
    if (start + span > base + length)
        munmap(reinterpret_cast<void*>(base + length), start + span - base - length);
    // Refused or unsupported, small pages serve.
    madvise(reinterpret_cast<void*>(base), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(base);
}

void* AllocateLargeBlock(size_t bytes) {
#ifndef QEL_LARGE_BLOCKS_BYPASS
    // The sanitizers see overruns of the C++ heap's blocks only, so there everything goes there.
    if (Mapped(bytes)) return MapHugePages(MappedLength(bytes));
#endif
    return AllocateRecycled(bytes);
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
#ifndef QEL_LARGE_BLOCKS_BYPASS
    if (Mapped(bytes)) {
        munmap(block, MappedLength(bytes));
        return;
    }
#endif
    FreeRecycled(block, bytes);
}

}  // namespace ravlin
