/*
 * Serves small objects from 64 KiB slabs that each hold one size class, and larger ones from
 * operator new. Allocate takes from the first open slab of the class, fetching one through
 * TakeSlab when none is open. Free finds the slab by masking the object's address and passes an
 * emptied one to ReturnSlab, which may unmap its region. Slab and region records live inside the
 * mapped memory itself. One mutex guards the lists and counters; the public methods take it, and
 * the private helpers expect it to be held.
 */
#include "CAD/model/ObjectHeap.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_OBJECT_HEAP_BYPASS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QEL_OBJECT_HEAP_BYPASS 1
#endif

namespace ravlin {

// Every slab starts with this header; its objects follow, first handed out in address order,
// then again from the list of those given back.
struct TkwObjectHeap::Slab {
    Region* Owner = nullptr;
    // In the open list of its size class, or in its region's list of free slabs.
    Slab* Next = nullptr;
    Slab* Prev = nullptr;
    void* Returned = nullptr;  // objects given back, linked through their first word
    uintptr_t Unused = 0;      // the first object never handed out
    uint32_t SizeClass = 0;
    uint32_t Live = 0;
    uint32_t Capacity = 0;
    bool Open = false;
};

// Held in the first slab of its region, after that slab's own header.
struct TkwObjectHeap::Region {
    Region* Next = nullptr;  // in the list of roomy regions
    Region* Prev = nullptr;
    Region* NextMapped = nullptr;  // in the list of every region, for the destructor
    Region* PrevMapped = nullptr;
    Slab* FreeSlabs = nullptr;
    uint32_t UsedSlabs = 0;
    uint32_t UntouchedFrom = 0;  // slabs from here on were never handed out
    bool Roomy = false;
};

namespace {

using Slab = TkwObjectHeap::Slab;
using Region = TkwObjectHeap::Region;

constexpr size_t kSlabsPerRegion = TkwObjectHeap::RegionSize / TkwObjectHeap::SlabSize;
// Room for both records, rounded up to 64 bytes and reserved in every slab, although only a
// region's first slab holds a Region. With 8-byte pointers each record takes 56 bytes, so 112
// becomes 128.
constexpr size_t kHeaderSize =
    (sizeof(Slab) + sizeof(Region) + TkwObjectHeap::Granularity * 4 - 1) &
    ~(TkwObjectHeap::Granularity * 4 - 1);
static_assert(kHeaderSize % TkwObjectHeap::Granularity == 0);
static_assert(TkwObjectHeap::MaxPooledSize * 8 <= TkwObjectHeap::SlabSize - kHeaderSize);

uintptr_t SlabBase(Slab* slab, size_t index) {
    return reinterpret_cast<uintptr_t>(slab) + index * TkwObjectHeap::SlabSize;
}

// Needs slabs at multiples of SlabSize: clearing the low 16 bits of an object's address gives its
// slab, so 0x12345 leads to 0x10000. FirstSlab does the same with RegionSize, hence regions must
// be aligned to their own size.
Slab* SlabOf(const void* object) {
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(object) &
                                   ~uintptr_t(TkwObjectHeap::SlabSize - 1));
}

Slab* FirstSlab(Region* region) {
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(region) &
                                   ~uintptr_t(TkwObjectHeap::RegionSize - 1));
}

// The item must be in the list of this head: one with no Prev is taken for the first, and its Next
// becomes the head. The Open and Roomy flags tell callers whether a slab or region is listed.
template <class T>
void Unlink(T*& head, T* item) {
    if (item->Prev)
        item->Prev->Next = item->Next;
    else
        head = item->Next;
    if (item->Next) item->Next->Prev = item->Prev;
    item->Next = item->Prev = nullptr;
}

template <class T>
void PushFront(T*& head, T* item) {
    item->Prev = nullptr;
    item->Next = head;
    if (head) head->Prev = item;
    head = item;
}

}  // namespace

TkwObjectHeap::~TkwObjectHeap() {
    std::lock_guard<std::mutex> guard(FLock);
    FRoomyRegions = FSpareRegions = nullptr;
    for (Slab*& open : FOpenSlabs) open = nullptr;
    while (FMapped) UnmapRegion(FMapped);
}

size_t TkwObjectHeap::RegionCount() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FRegionCount;
}

void* TkwObjectHeap::Allocate(size_t size) {
    if (size > MaxPooledSize) return ::operator new(size);
    // Sizes 1 to 16 give class 0, 17 gives 1 and 2048 gives 127, the last entry of FOpenSlabs.
    // Zero is set apart because size - 1 would wrap around.
    const uint32_t sizeClass = uint32_t(size == 0 ? 0 : (size - 1) / Granularity);
    const size_t objectSize = (sizeClass + 1) * Granularity;
    std::lock_guard<std::mutex> guard(FLock);
    Slab* slab = FOpenSlabs[sizeClass];
    if (!slab) {
        slab = TakeSlab(sizeClass);
        slab->Open = true;
        PushFront(FOpenSlabs[sizeClass], slab);
    }
    void* object;
    // Returned objects go first. If there are none, every object handed out is still live, and as
    // an open slab has Live below Capacity, Unused still has room for one more.
    if (slab->Returned) {
        object = slab->Returned;
        slab->Returned = *static_cast<void**>(object);
    } else {
        object = reinterpret_cast<void*>(slab->Unused);
        slab->Unused += objectSize;
    }
    if (++slab->Live == slab->Capacity) {
        slab->Open = false;
        Unlink(FOpenSlabs[sizeClass], slab);
    }
    return object;
}

// The check compares size classes, not exact sizes: an object made with 40 bytes may be freed with
// 48, both class 2, but 49 gives class 3 and aborts.
void TkwObjectHeap::Free(void* object, size_t size) noexcept {
    if (!object) return;
    if (size > MaxPooledSize) return ::operator delete(object);
    Slab* slab = SlabOf(object);
    std::lock_guard<std::mutex> guard(FLock);
    // Another size than the object was made with would hand its memory out twice: stop here.
    if (slab->SizeClass != uint32_t(size == 0 ? 0 : (size - 1) / Granularity) || slab->Live == 0)
        std::abort();
    *static_cast<void**>(object) = slab->Returned;
    slab->Returned = object;
    if (--slab->Live == 0) {
        // The slab must leave the open list before ReturnSlab, which reuses Next for the free list
        // and may unmap the whole region; the slab is not touched afterwards.
        if (slab->Open) Unlink(FOpenSlabs[slab->SizeClass], slab);
        slab->Open = false;
        ReturnSlab(slab);
    } else if (!slab->Open) {
        slab->Open = true;
        PushFront(FOpenSlabs[slab->SizeClass], slab);
    }
}

TkwObjectHeap::Slab* TkwObjectHeap::TakeSlab(uint32_t sizeClass) {
    Region* region = FRoomyRegions;
    if (!region) {
        if (FSpareRegions) {
            region = FSpareRegions;
            Unlink(FSpareRegions, region);
            --FSpareCount;
        } else {
            region = MapRegion();
        }
        region->Roomy = true;
        PushFront(FRoomyRegions, region);
    }
    Slab* slab;
    if (region->FreeSlabs) {
        slab = region->FreeSlabs;
        region->FreeSlabs = slab->Next;
    } else {
        // Slabs in use plus free ones add up to UntouchedFrom, so in a roomy region with no free
        // slab UntouchedFrom is still below kSlabsPerRegion.
        slab = reinterpret_cast<Slab*>(SlabBase(FirstSlab(region), region->UntouchedFrom++));
    }
    if (++region->UsedSlabs == kSlabsPerRegion) {
        region->Roomy = false;
        Unlink(FRoomyRegions, region);
    }
    const size_t objectSize = (sizeClass + 1) * Granularity;
    slab->Owner = region;
    slab->Next = slab->Prev = nullptr;
    slab->Returned = nullptr;
    slab->Unused = reinterpret_cast<uintptr_t>(slab) + kHeaderSize;
    slab->SizeClass = sizeClass;
    slab->Live = 0;
    // With a 128-byte header this gives 65408 / 16 = 4088 objects for the smallest class and 31
    // for the largest, 2048 bytes.
    slab->Capacity = uint32_t((SlabSize - kHeaderSize) / objectSize);
    slab->Open = false;
    return slab;
}

// A full region is not in the roomy list, so the first slab it gets back puts it there again. Once
// no slab is in use, the region becomes a spare, or is unmapped if KeptRegions are already
// waiting.
void TkwObjectHeap::ReturnSlab(Slab* slab) noexcept {
    Region* region = slab->Owner;
    slab->Next = region->FreeSlabs;
    region->FreeSlabs = slab;
    --region->UsedSlabs;
    if (!region->Roomy) {
        region->Roomy = true;
        PushFront(FRoomyRegions, region);
    }
    if (region->UsedSlabs > 0) return;
    region->Roomy = false;
    Unlink(FRoomyRegions, region);
    if (FSpareCount < KeptRegions) {
        PushFront(FSpareRegions, region);
        ++FSpareCount;
    } else {
        UnmapRegion(region);
    }
}

TkwObjectHeap::Region* TkwObjectHeap::MapRegion() {
    // One fault per region instead of one per page where the system grants huge pages.
    const uintptr_t base = reinterpret_cast<uintptr_t>(MapHugePages(RegionSize));
    auto* region = new (reinterpret_cast<void*>(base + sizeof(Slab))) Region;
    region->PrevMapped = nullptr;
    region->NextMapped = FMapped;
    if (FMapped) FMapped->PrevMapped = region;
    FMapped = region;
    ++FRegionCount;
    return region;
}

void TkwObjectHeap::UnmapRegion(Region* region) noexcept {
    if (region->PrevMapped)
        region->PrevMapped->NextMapped = region->NextMapped;
    else
        FMapped = region->NextMapped;
    if (region->NextMapped) region->NextMapped->PrevMapped = region->PrevMapped;
    --FRegionCount;
    // This comes last because the region's record lies in the memory being unmapped.
    munmap(FirstSlab(region), RegionSize);
}

namespace {

#ifndef QEL_OBJECT_HEAP_BYPASS
// Never destroyed: objects that statics hold are still freed while the program exits.
TkwObjectHeap& ModelHeap() {
    alignas(TkwObjectHeap) static unsigned char storage[sizeof(TkwObjectHeap)];
    // A local static is initialized once even when several threads race to the first call.
    static TkwObjectHeap* heap = new (storage) TkwObjectHeap;
    return *heap;
}
#endif

}  // namespace

void* AllocateModelObject(size_t size) {
#ifdef QEL_OBJECT_HEAP_BYPASS
    return ::operator new(size);
#else
    return ModelHeap().Allocate(size);
#endif
}

void FreeModelObject(void* object, size_t size) noexcept {
#ifdef QEL_OBJECT_HEAP_BYPASS
    (void)size;
    ::operator delete(object);
#else
    ModelHeap().Free(object, size);
#endif
}

}  // namespace ravlin
