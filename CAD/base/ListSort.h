#pragma once
// The lists' own quicksort, over anything that can compare and swap items by index: the middle
// item as the pivot, ranges shorter than `simple` by selection sort. It is not stable, so
// whatever sorts equal items this way puts them in the same order as the lists do.
//
// Items provides Compare(i, j), TakePivot(i), CompareWithPivot(i) (item against pivot),
// ComparePivotWith(j) (pivot against item) and Swap(i, j); comparisons answer <0, 0 or >0.
#include <cstdint>

namespace ravlin {

template <class Items>
void ListSelectionSort(Items& items, int32_t L, int32_t R) {
    for (int32_t i = L; i < R; ++i) {
        int32_t min = i;
        for (int32_t j = i + 1; j <= R; ++j)
            if (items.Compare(j, min) < 0) min = j;
        if (min != i) items.Swap(i, min);
    }
}

template <class Items>
void ListQuickSort(Items& items, int32_t L, int32_t R, int32_t simple) {
    // Recurse into the smaller part and loop on the larger, so the stack stays shallow.
    while (L < R) {
        if (R - L <= simple - 1) {
            ListSelectionSort(items, L, R);
            return;
        }
        items.TakePivot(L + (R - L) / 2);
        int32_t i = L, j = R;
        do {
            // The bounds only matter for a compare procedure that is not a consistent order.
            while (i < R && items.CompareWithPivot(i) < 0) ++i;
            while (j > L && items.ComparePivotWith(j) < 0) --j;
            if (i <= j) {
                items.Swap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - L < R - i) {
            ListQuickSort(items, L, j, simple);
            L = i;
        } else {
            ListQuickSort(items, i, R, simple);
            R = j;
        }
    }
}

}  // namespace ravlin
