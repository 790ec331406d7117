/*
 * Sorts, searches, fills and counts lists of untyped pointers. The items carry no type, so each
 * routine casts them to what its caller promises the list holds. BinarySearchList relies on an
 * order such as SortListBy leaves, and its search procedure must agree with that order. The point
 * adders allocate a block per item and hand the list its pointer.
 */
#include "CAD/base/ListRoutines.h"

#include <new>

#include "CAD/base/Comparers.h"
#include "CAD/base/ListOwnership.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

void SortListBy(TList& List, const TkwListCompare& Compare) {
    // An empty list gives R = -1, which the range check there turns into a no-op.
    QuickSortListRange(List, Compare, 0, List.Count() - 1);
}

void QuickSortListRange(TList& List, const TkwListCompare& Compare, int32_t L, int32_t R) {
    int32_t count = List.Count();
    if (count == 0 || R < L || L < 0 || R >= count) return;
    void** items = List.List();
    const int32_t low = L, high = R;
    while (L < R) {
        int32_t i = L, j = R;
        void* pivot = items[(L + R) / 2];
        do {
            // The bounds only matter for a compare procedure that is not a consistent order.
            while (i < high && Compare(items[i], pivot) < 0) ++i;
            while (j > low && Compare(items[j], pivot) > 0) --j;
            // Items equal to the pivot are swapped too, so equal items may change their order.
            // With 3, 1, 2 the pivot is 1: one swap gives 1, 3, 2 and leaves i = 1, j = 0.
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j) QuickSortListRange(List, Compare, L, j);
        // The right part is sorted by the loop, only the left one by recursion.
        L = i;
    }
}

bool BinarySearchList(const TList& List, const TkwListSearchCompare& Compare, int32_t& Index,
                      void* UserData) {
    int32_t lo = 0, hi = List.Count();
    while (lo != hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t c = Compare(List.Get(mid), UserData);
        if (c == 0) {
            // Among several matches this is whichever the halving meets first, not necessarily the
            // lowest.
            Index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // If all 4 items come before the target, lo goes 0, 3, 4, so Index can equal the count.
    Index = lo;
    return false;
}

int32_t CompareF2DPointPtrByX(const void* A, const void* B) {
    return TkwTypeComparer::CmpF2DPointByX(*static_cast<const TF2DPoint*>(A),
                                           *static_cast<const TF2DPoint*>(B));
}

int32_t CompareF2DPointPtrByYX(const void* A, const void* B) {
    return TkwTypeComparer::CmpF2DPointByYX(*static_cast<const TF2DPoint*>(A),
                                            *static_cast<const TF2DPoint*>(B));
}

TFPoint* AddFPointToList(TList& List, const TFPoint& P) {
    auto* block = new (AllocMem(sizeof(TFPoint))) TFPoint(P);
    List.Add(block);
    return block;
}

TF2DPoint* AddF2DPointToList(TList& List, const TFPoint& P) {
    // Z is dropped, so GetLastFPointOfList, which reads a whole TFPoint, must not be used on such
    // a list.
    auto* block = new (AllocMem(sizeof(TF2DPoint))) TF2DPoint{P.X, P.Y};
    List.Add(block);
    return block;
}

TFPoint GetLastFPointOfList(const TList& List) {
    if (List.Count() == 0) return {};
    return *static_cast<const TFPoint*>(List.Last());
}

void AddFPointNoRepeat(TFPointList& List, const TFPoint& P) {
    // Only the last point is compared: a point equal to an earlier one is still added.
    if (List.Count() > 0 && IsEqualFPointsEps(List.Last(), P)) return;
    List.Add(P);
}

void ScaleFPointList(TFPointList& List, const TFPoint& S) {
    TFPoint* points = List.List();
    for (int32_t i = 0; i < List.Count(); ++i) points[i] = ScaleFPoint(points[i], S);
}

int32_t CountNestedListItems(const TList* List, int32_t Depth) {
    if (!List) return 0;
    // Nil items count at this level, while higher levels skip them.
    if (Depth <= 0) return List->Count();
    int32_t total = 0;
    for (void* item : *List)
        if (item) total += CountNestedListItems(static_cast<const TList*>(item), Depth - 1);
    return total;
}

void ZeroListPointers(TList& List) {
    // The blocks pointed to are not freed here.
    for (int32_t i = 0; i < List.Count(); ++i) List.List()[i] = nullptr;
}

void ClearMemListAll(TList& List) {
    ClearMemList(List, true);
}

}  // namespace ravlin
