#pragma once
// Memory for the objects of the drawing model. A large drawing makes hundreds of thousands of
// small objects at once; taken from the C heap each costs bookkeeping and, for fresh memory,
// a page fault per few objects, which is most of the time of a load. This heap carves them out
// of slabs of one size each, the slabs out of large regions backed by huge pages where the
// system grants them, and still takes objects back one at a time in any order. A slab left
// empty serves any size again, and a region left empty goes back to the system (two are kept
// for the next drawing).
//
// Thread-safe. Sizes above MaxPooledSize go to the C++ heap; Free must be given the size that
// Allocate was given.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "CAD/base/LargeBlocks.h"

namespace ravlin {

class TkwObjectHeap {
public:
    static constexpr size_t Granularity = 16;
    static constexpr size_t MaxPooledSize = 2048;
    static constexpr size_t SlabSize = size_t(64) << 10;
    static constexpr size_t RegionSize = LargeBlockSize;
    // Empty regions kept for the next drawing: a small drawing's load takes two, and a fresh
    // one costs a fault that zeroes all of it.
    static constexpr size_t KeptRegions = 2;

    TkwObjectHeap() = default;
    TkwObjectHeap(const TkwObjectHeap&) = delete;
    TkwObjectHeap& operator=(const TkwObjectHeap&) = delete;
    // Gives every region back; no object of it may be used afterwards.
    ~TkwObjectHeap();

    // Aligned to Granularity; throws std::bad_alloc when the system has no memory left.
    void* Allocate(size_t size);
    void Free(void* object, size_t size) noexcept;

    // Regions held from the system, the empty one kept included.
    size_t RegionCount() const;

    struct Slab;
    struct Region;

private:
    Slab* TakeSlab(uint32_t sizeClass);
    void ReturnSlab(Slab* slab) noexcept;
    Region* MapRegion();
    void UnmapRegion(Region* region) noexcept;

    mutable std::mutex FLock;
    // Per size class: the slabs that have room, the one allocated from first.
    Slab* FOpenSlabs[MaxPooledSize / Granularity] = {};
    // Regions with a free slab; the other regions are known only through their slabs.
    Region* FRoomyRegions = nullptr;
    Region* FSpareRegions = nullptr;  // empty, kept for the next drawing
    size_t FSpareCount = 0;
    Region* FMapped = nullptr;  // every region, for the destructor
    size_t FRegionCount = 0;
};

// What the model's objects are made of: the shared heap, or the C++ heap in sanitizer builds,
// so that the sanitizers see every object's own lifetime.
void* AllocateModelObject(size_t size);
void FreeModelObject(void* object, size_t size) noexcept;

}  // namespace ravlin
