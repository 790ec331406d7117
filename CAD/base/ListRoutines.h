#pragma once
// Routines on plain pointer lists shared by the readers, the hatch code and the renderer:
// sorting and binary search by a compare procedure, lists of owned point blocks, and small
// comparisons.
#include <cstdint>
#include <functional>
#include <utility>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/ObjectLists.h"
#include "CAD/base/StringList.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

// Negative, zero or positive as Item1 comes before, with or after Item2.
using TkwListCompare = std::function<int32_t(void* Item1, void* Item2)>;
// Negative when Item comes before what UserData stands for.
using TkwListSearchCompare = std::function<int32_t(void* Item, void* UserData)>;

void SortListBy(TList& List, const TkwListCompare& Compare);
// Quicksort of items L..R; nothing for an empty list, R < L, or L or R outside the list.
void QuickSortListRange(TList& List, const TkwListCompare& Compare, int32_t L, int32_t R);
// True with the index of a matching item; false with the index where it belongs.
bool BinarySearchList(const TList& List, const TkwListSearchCompare& Compare, int32_t& Index,
                      void* UserData);

// For lists of pointers to TF2DPoint: by X, and by Y then X, both exact.
int32_t CompareF2DPointPtrByX(const void* A, const void* B);
int32_t CompareF2DPointPtrByYX(const void* A, const void* B);

// Appends a copy of P in a block of AllocMem that the list owns (freed by ClearMemList).
TFPoint* AddFPointToList(TList& List, const TFPoint& P);
TF2DPoint* AddF2DPointToList(TList& List, const TFPoint& P);
// The point the last item points to; (0, 0, 0) for an empty list.
TFPoint GetLastFPointOfList(const TList& List);
// Adds P unless it equals the last point.
void AddFPointNoRepeat(TFPointList& List, const TFPoint& P);
// Every point scaled by S coordinate by coordinate.
void ScaleFPointList(TFPointList& List, const TFPoint& S);
// Depth 0: the list's count; otherwise the sum over its non-nil items, taken as lists.
int32_t CountNestedListItems(const TList* List, int32_t Depth);
// Copies the callable stored in the block that item Index points to.
template <typename Method>
void GetListMethodItem(const TList& List, int32_t Index, Method& AMethod) {
    AMethod = *static_cast<const Method*>(List.Get(Index));
}
// Every item nil, the count kept.
void ZeroListPointers(TList& List);
void ClearMemListAll(TList& List);

constexpr int32_t CompareUInt64(uint64_t A, uint64_t B) {
    return (A > B) - (A < B);
}
constexpr int32_t CompareCardinals(uint32_t A, uint32_t B) {
    return (A > B) - (A < B);
}
inline void SwapStringLists(TkwStringList*& A, TkwStringList*& B) {
    std::swap(A, B);
}
inline void SwapPointers(void*& A, void*& B) {
    std::swap(A, B);
}
// The identity conversion, where a point conversion callback is required.
inline void CopyFPointProc(const TFPoint& P, TFPoint& Q) {
    Q = P;
}

}  // namespace ravlin
