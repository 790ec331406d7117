#include "CAD/base/ObjectMap.h"

#include <utility>

#include "CAD/base/ListSort.h"

namespace ravlin {

namespace {
constexpr size_t kInitialCapacity = 1024;
// Ranges this short are sorted by selection, as the lists do.
constexpr int32_t kSimpleSortCount = 13;
}  // namespace

// A sorted map stays sorted: what is added next goes in order.
void TkwObjectsMap::Clear() {
    TEntries().swap(FEntries);
    FObjectsLoaded = 0;
}

void TkwObjectsMap::AddDwgElement(uint64_t AHandle, int32_t ALocation, void* AObj) {
    if (FEntries.capacity() == 0) FEntries.reserve(kInitialCapacity);
    const Entry entry{AHandle, ALocation, -1, AObj};
    // A map already sorted takes the entry in order, before the equal ones.
    if (FSorted)
        FEntries.insert(FEntries.begin() + std::ptrdiff_t(LowerBound(AHandle)), entry);
    else
        FEntries.push_back(entry);
}

size_t TkwObjectsMap::LowerBound(uint64_t AHandle) const {
    size_t lo = 0, hi = FEntries.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (FEntries[mid].Handle < AHandle)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int32_t TkwObjectsMap::IndexOfHandle(uint64_t AHandle) const {
    if (FSorted) {
        const size_t i = LowerBound(AHandle);
        return i < FEntries.size() && FEntries[i].Handle == AHandle ? int32_t(i) : -1;
    }
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Handle == AHandle) return int32_t(i);
    return -1;
}

int32_t TkwObjectsMap::IndexOfHandle(uint64_t AHandle, int32_t AHint) const {
    // In a sorted map the hint is the answer when it holds the handle and the entry before it
    // a smaller one.
    if (FSorted && ValidIndex(AHint) && FEntries[size_t(AHint)].Handle == AHandle &&
        (AHint == 0 || FEntries[size_t(AHint) - 1].Handle < AHandle))
        return AHint;
    return IndexOfHandle(AHandle);
}

void TkwObjectsMap::Sort() {
    if (FSorted) return;
    FSorted = true;
    // The lists' own sort, so that entries of equal handles keep the order they always had.
    struct Items {
        TEntries& Entries;
        uint64_t Pivot = 0;
        static int32_t Order(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
        int32_t Compare(int32_t i, int32_t j) const {
            return Order(Entries[size_t(i)].Handle, Entries[size_t(j)].Handle);
        }
        void TakePivot(int32_t i) { Pivot = Entries[size_t(i)].Handle; }
        int32_t CompareWithPivot(int32_t i) const {
            return Order(Entries[size_t(i)].Handle, Pivot);
        }
        int32_t ComparePivotWith(int32_t j) const {
            return Order(Pivot, Entries[size_t(j)].Handle);
        }
        void Swap(int32_t i, int32_t j) { std::swap(Entries[size_t(i)], Entries[size_t(j)]); }
    } items{FEntries};
    ListQuickSort(items, 0, Count(), kSimpleSortCount);
}

bool TkwObjectsMap::GetObjectLoaded(int32_t Index) const {
    return ValidIndex(Index) && FEntries[size_t(Index)].Loaded != -1;
}

void TkwObjectsMap::SetObjectLoaded(int32_t Index, bool Value) {
    if (!ValidIndex(Index)) return;
    int32_t& mark = FEntries[size_t(Index)].Loaded;
    mark = Value ? mark + 1 : -1;
}

void TkwObjectsMap::SetObject(int32_t AIndex, void* Value) {
    if (!ValidIndex(AIndex)) return;
    if (!GetObjectLoaded(AIndex)) ++FObjectsLoaded;
    SetObjectLoaded(AIndex, true);
    FEntries[size_t(AIndex)].Obj = Value;
}

TdwgMapElementList TkwObjectsMap::GetMapElement(int32_t AIndex) const {
    if (!ValidIndex(AIndex)) return {};
    const Entry& e = FEntries[size_t(AIndex)];
    return {e.Handle, e.Location, e.Obj};
}

}  // namespace ravlin
