/*
 * Keeps freed blocks on singly linked lists, one for each 16-byte step of size, and hands out the
 * latest one first. Allocate and Free find the list by the same arithmetic. The two free functions
 * at the end use one such object per thread, or go straight to the C++ heap under the address
 * sanitizer.
 */
#include "CAD/base/RecycledBlocks.h"

#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_RECYCLED_BLOCKS_BYPASS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QEL_RECYCLED_BLOCKS_BYPASS 1
#endif

namespace ravlin {

namespace {

// The list of a size; sizes 0 and above MaxSize have none (size - 1 wraps for 0).
bool HasList(size_t size) {
    return size - 1 < TkwRecycledBlocks::MaxSize;
}

// Sizes 1 to 16 give list 0, 17 to 32 give list 1 and 1024 gives list 63; HasList must have
// accepted the size first.
size_t ClassOf(size_t size) {
    return (size - 1) / TkwRecycledBlocks::Granularity;
}

}  // namespace

TkwRecycledBlocks::~TkwRecycledBlocks() {
    for (TBlock*& kept : FKept)
        while (kept) ::operator delete(std::exchange(kept, kept->Next));
}

void* TkwRecycledBlocks::Allocate(size_t size) {
    if (!HasList(size)) return ::operator new(size);
    const size_t c = ClassOf(size);
    if (TBlock* block = FKept[c]) {
        FKept[c] = block->Next;
        --FCount[c];
        return block;
    }
    // The whole step, so that any block of the list serves any size of it.
    return ::operator new((c + 1) * Granularity);
}

void TkwRecycledBlocks::Free(void* block, size_t size) noexcept {
    if (!block) return;
    if (HasList(size)) {
        const size_t c = ClassOf(size);
        if (FCount[c] < MaxKept) {
            // The link lives inside the freed block, so waiting costs no extra memory. The old
            // head is read into Next before the new one replaces it.
            FKept[c] = new (block) TBlock{FKept[c]};
            ++FCount[c];
            return;
        }
    }
    ::operator delete(block);
}

uint32_t TkwRecycledBlocks::Kept(size_t size) const {
    return HasList(size) ? FCount[ClassOf(size)] : 0;
}

#ifndef QEL_RECYCLED_BLOCKS_BYPASS
namespace {
thread_local TkwRecycledBlocks tBlocks;
}  // namespace
#endif

void* AllocateRecycled(size_t size) {
#ifdef QEL_RECYCLED_BLOCKS_BYPASS
    return ::operator new(size);
#else
    return tBlocks.Allocate(size);
#endif
}

void FreeRecycled(void* block, size_t size) noexcept {
#ifdef QEL_RECYCLED_BLOCKS_BYPASS
    (void)size;
    ::operator delete(block);
#else
    tBlocks.Free(block, size);
#endif
}

}  // namespace ravlin
