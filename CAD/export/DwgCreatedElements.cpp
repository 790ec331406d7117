/*
 * Keeps records of objects in one vector and finds them by sorting that vector on the wanted key
 * and searching it by halves. FSortBy holds the current key and FSorted tells whether the order
 * holds, and both steer adding as well as lookup. A lookup can therefore reorder the list, so an
 * index stays good only until the next call that adds or uses another key. Both ways of adding
 * return to the handle key.
 */
#include "CAD/export/DwgCreatedElements.h"

#include <algorithm>

#include "CAD/base/TextUtils.h"

namespace ravlin {

namespace {

// Compares instead of subtracting, since a difference of unsigned 64-bit handles would not fit the
// int result.
template <class T>
int Order(T A, T B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

TkwDWGCreatedElements::TkwDWGCreatedElements() {
    FElements.reserve(1024);
}

int TkwDWGCreatedElements::Compare(const TkwDWGCreatedElement& A,
                                   const TkwDWGCreatedElement& B) const {
    switch (FSortBy) {
        case seHandle:
            return Order(A.Handle, B.Handle);
        case seLocation:
            return Order(A.Location, B.Location);
        case seDWGObjCode:
            return Order(A.DWGObjCode, B.DWGObjCode);
        case seObject:
            // The address gives an order for grouping within one run, with no meaning beyond that.
            return Order(reinterpret_cast<uintptr_t>(A.Obj), reinterpret_cast<uintptr_t>(B.Obj));
        case seOwnerHandle:
            return Order(A.OwnerHandle, B.OwnerHandle);
        case seName:
            return CompareTextAscii(A.Name, B.Name);
    }
    return 0;
}

void TkwDWGCreatedElements::Sort() {
    if (FSorted) return;
    // Stable, so elements with equal keys keep the order they had under the previous key.
    std::stable_sort(FElements.begin(), FElements.end(),
                     [this](const auto& A, const auto& B) { return Compare(A, B) < 0; });
    FSorted = true;
}

void TkwDWGCreatedElements::SetSortBy(TkwSortElemBy AValue) {
    if (AValue == FSortBy) return;
    const bool wasSorted = FSorted;
    FSortBy = AValue;
    // A list of no or one element is in order by every key. A longer one that was unsorted before
    // stays so until Sort is called.
    FSorted = FElements.size() < 2;
    if (wasSorted) Sort();
}

int32_t TkwDWGCreatedElements::LowerBound(const TkwDWGCreatedElement& AKey) const {
    const auto it =
        std::lower_bound(FElements.begin(), FElements.end(), AKey,
                         [this](const auto& A, const auto& B) { return Compare(A, B) < 0; });
    return static_cast<int32_t>(it - FElements.begin());
}

int32_t TkwDWGCreatedElements::AddElement(const TkwDWGCreatedElement& AValue) {
    SetSortBy(seHandle);
    if (FFindBeforeAdd) {
        if (FSorted) {
            const int32_t at = LowerBound(AValue);
            // The stored element is returned unchanged; nothing of AValue is merged into it.
            if (at < Count() && FElements[at].Handle == AValue.Handle) return at;
        } else {
            for (int32_t i = 0; i < Count(); ++i)
                if (FElements[i].Handle == AValue.Handle) return i;
        }
    }
    // With handles 10 and 30 in the list, 20 goes in at index 1 and moves 30 to index 2.
    if (FSorted && !FElements.empty() && Compare(AValue, FElements.back()) < 0) {
        // After the equal ones, so elements of one handle keep the order they came in.
        const auto it =
            std::upper_bound(FElements.begin(), FElements.end(), AValue,
                             [this](const auto& A, const auto& B) { return Compare(A, B) < 0; });
        return static_cast<int32_t>(FElements.insert(it, AValue) - FElements.begin());
    }
    // Reached in sorted state only when AValue is not below the last element, so FSorted stays
    // true.
    FElements.push_back(AValue);
    return Count() - 1;
}

int32_t TkwDWGCreatedElements::AddElement(uint64_t AHandle, int32_t ALocation, uint16_t ADWGObjCode,
                                          std::string_view AName, uint64_t AOwnerHandle,
                                          TkwObject* AObject, int32_t ASize) {
    TkwDWGCreatedElement e;
    e.Handle = AHandle;
    e.Location = ALocation;
    e.DWGObjCode = ADWGObjCode;
    e.Name = std::string(AName);
    e.OwnerHandle = AOwnerHandle;
    e.Obj = AObject;
    e.Size = ASize;
    return AddElement(e);
}

// Does not consult FFindBeforeAdd, so the caller must keep duplicate handles out.
void TkwDWGCreatedElements::Append(TkwDWGCreatedElement&& AValue) {
    if (FSortBy != seHandle) {
        FSortBy = seHandle;
        FSorted = false;
    }
    if (FSorted && !FElements.empty() && AValue.Handle < FElements.back().Handle) FSorted = false;
    FElements.push_back(std::move(AValue));
}

void TkwDWGCreatedElements::Clear() {
    FElements.clear();
    FSorted = true;
}

// The probe needs only the field of AKey filled. On a miss AElem is left untouched; on a hit it
// receives a copy, which later sorting cannot move.
int32_t TkwDWGCreatedElements::FindFirst(TkwSortElemBy AKey, const TkwDWGCreatedElement& AProbe,
                                         TkwDWGCreatedElement* AElem) {
    SetSortBy(AKey);
    Sort();
    const int32_t at = LowerBound(AProbe);
    if (at >= Count() || Compare(FElements[at], AProbe) != 0) return -1;
    if (AElem) *AElem = FElements[at];
    return at;
}

int32_t TkwDWGCreatedElements::CountOf(uint16_t ADWGObjCode, int32_t& AIndex) {
    TkwDWGCreatedElement probe;
    probe.DWGObjCode = ADWGObjCode;
    AIndex = FindFirst(seDWGObjCode, probe, nullptr);
    if (AIndex < 0) return 0;
    // Sorting has put equal codes side by side, so counting stops at the first different one.
    int32_t n = 0;
    while (AIndex + n < Count() && FElements[AIndex + n].DWGObjCode == ADWGObjCode) ++n;
    return n;
}

int32_t TkwDWGCreatedElements::IndexOf(std::string_view AName, TkwDWGCreatedElement* AElem) {
    TkwDWGCreatedElement probe;
    probe.Name = std::string(AName);
    return FindFirst(seName, probe, AElem);
}

int32_t TkwDWGCreatedElements::IndexOf(uint64_t AHandle, bool AOwnerHandle,
                                       TkwDWGCreatedElement* AElem) {
    TkwDWGCreatedElement probe;
    // Both fields get the handle, as Compare reads just the one that belongs to the chosen key.
    probe.Handle = AHandle;
    probe.OwnerHandle = AHandle;
    return FindFirst(AOwnerHandle ? seOwnerHandle : seHandle, probe, AElem);
}

int32_t TkwDWGCreatedElements::IndexOfCode(uint16_t ADWGObjCode, TkwDWGCreatedElement* AElem) {
    TkwDWGCreatedElement probe;
    probe.DWGObjCode = ADWGObjCode;
    return FindFirst(seDWGObjCode, probe, AElem);
}

}  // namespace ravlin
