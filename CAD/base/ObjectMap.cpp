#include "CAD/base/ObjectMap.h"

#include <algorithm>
#include <utility>

#include "CAD/base/ListSort.h"

namespace ravlin {

namespace {
constexpr size_t kInitialCapacity = 1024;
// Ranges this short are sorted by selection, as the lists do.
constexpr int32_t kSimpleSortCount = 13;
// A table by handle is made when the handles span at most this many places an entry (and a
// small map's few more): a drawing's handles leave gaps where objects were erased.
constexpr uint64_t kDirectSpanPerEntry = 8;
constexpr uint64_t kDirectSpanExtra = 1024;
}  // namespace

// A sorted map stays sorted: what is added next goes in order.
void TkwObjectsMap::Clear() {
    TEntries().swap(FEntries);
    FDirect.clear();
    FObjectsLoaded = 0;
}

void TkwObjectsMap::InsertElement(uint64_t AHandle, int32_t ALocation, void* AObj) {
    if (FEntries.capacity() == 0) FEntries.reserve(kInitialCapacity);
    const Entry entry{AHandle, ALocation, -1, AObj};
    // A map already sorted takes the entry in order, before the equal ones; the entries behind
    // it move, so the table by handle goes.
    if (FSorted) {
        FEntries.insert(FEntries.begin() + std::ptrdiff_t(LowerBound(AHandle)), entry);
        FDirect.clear();
    } else {
        FEntries.push_back(entry);
    }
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

int32_t TkwObjectsMap::SearchHandle(uint64_t AHandle) const {
    if (FSorted) {
        const size_t i = LowerBound(AHandle);
        return i < FEntries.size() && FEntries[i].Handle == AHandle ? int32_t(i) : -1;
    }
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Handle == AHandle) return int32_t(i);
    return -1;
}

int32_t TkwObjectsMap::SearchFromHint(uint64_t AHandle, int32_t AHint) const {
    // In a sorted map the hint is the answer when it holds the handle and the entry before it
    // a smaller one.
    if (FSorted && ValidIndex(AHint) && FEntries[size_t(AHint)].Handle == AHandle &&
        (AHint == 0 || FEntries[size_t(AHint) - 1].Handle < AHandle))
        return AHint;
    return IndexOfHandle(AHandle);
}

bool TkwObjectsMap::StrictlyAscending() const {
    return std::adjacent_find(FEntries.begin(), FEntries.end(), [](const Entry& a, const Entry& b) {
               return a.Handle >= b.Handle;
           }) == FEntries.end();
}

void TkwObjectsMap::BuildDirect() {
    FDirect.clear();
    if (FEntries.empty()) return;
    const uint64_t first = FEntries.front().Handle;
    const uint64_t span = FEntries.back().Handle - first;
    if (span >= FEntries.size() * kDirectSpanPerEntry + kDirectSpanExtra) return;
    FDirectBase = first;
    FDirect.assign(size_t(span) + 1, -1);
    // From the last, so that the first of equal handles is the one kept.
    for (size_t i = FEntries.size(); i-- > 0;)
        FDirect[size_t(FEntries[i].Handle - first)] = int32_t(i);
}

void TkwObjectsMap::Sort() {
    if (FSorted) return;
    FSorted = true;
    // A map in order already, each handle once, is what any sort would make of it.
    if (!StrictlyAscending()) SortEntries();
    BuildDirect();
}

void TkwObjectsMap::SortEntries() {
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

}  // namespace ravlin
