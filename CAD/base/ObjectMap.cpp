#include "CAD/base/ObjectMap.h"

#include <algorithm>
#include <unordered_map>

namespace ravlin {

namespace {
constexpr int32_t kInitialCapacity = 1024;
}

TkwObjectsMap::TkwObjectsMap() {
    FMap.SetDuplicates(dupAccept);
    FMap.SetCapacity(kInitialCapacity);
    FMap.SetProcCompare(&TkwObjectsMap::CompareHandles);
    FObjectLoadedIndexes.SetCapacity(kInitialCapacity);
}

int32_t TkwObjectsMap::CompareHandles(const void* A, const void* B) {
    uint64_t a = static_cast<const TdwgMapElementList*>(A)->Handle;
    uint64_t b = static_cast<const TdwgMapElementList*>(B)->Handle;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TkwObjectsMap::Clear() {
    FMap.Clear();
    FRecords.clear();
    FObjectLoadedIndexes.Clear();
    FObjectsLoaded = 0;
}

void TkwObjectsMap::AddDwgElement(uint64_t AHandle, int32_t ALocation, void* AObj) {
    TdwgMapElementList& record =
        FRecords.emplace_back(TdwgMapElementList{AHandle, ALocation, AObj});
    int32_t index = FMap.Add(&record);
    // A map already sorted takes the entry in order: its mark goes to the same place.
    FObjectLoadedIndexes.Insert(index, -1);
}

int32_t TkwObjectsMap::IndexOfHandle(uint64_t AHandle) const {
    TdwgMapElementList key{AHandle, 0, nullptr};
    return FMap.IndexOf(&key);
}

void TkwObjectsMap::Sort() {
    if (FMap.Sorted()) return;
    bool marked = std::any_of(FObjectLoadedIndexes.begin(), FObjectLoadedIndexes.end(),
                              [](int32_t mark) { return mark != -1; });
    if (!marked) {
        FMap.SetSorted(true);
        return;
    }
    // Marks made before sorting travel with their entries.
    std::unordered_map<const void*, int32_t> marks;
    for (int32_t i = 0; i < FMap.Count(); ++i) marks[FMap.GetItem(i)] = FObjectLoadedIndexes[i];
    FMap.SetSorted(true);
    for (int32_t i = 0; i < FMap.Count(); ++i)
        FObjectLoadedIndexes.SetItem(i, marks[FMap.GetItem(i)]);
}

bool TkwObjectsMap::GetObjectLoaded(int32_t Index) const {
    return Index >= 0 && Index < FObjectLoadedIndexes.Count() && FObjectLoadedIndexes[Index] != -1;
}

void TkwObjectsMap::SetObjectLoaded(int32_t Index, bool Value) {
    if (Index < 0 || Index >= FObjectLoadedIndexes.Count()) return;
    FObjectLoadedIndexes.SetItem(Index, Value ? FObjectLoadedIndexes[Index] + 1 : -1);
}

void TkwObjectsMap::SetObject(int32_t AIndex, void* Value) {
    if (!ValidIndex(AIndex)) return;
    if (!GetObjectLoaded(AIndex)) ++FObjectsLoaded;
    SetObjectLoaded(AIndex, true);
    FMap.ItemAs<TdwgMapElementList>(AIndex)->Obj = Value;
}

TdwgMapElementList TkwObjectsMap::GetMapElement(int32_t AIndex) const {
    if (!ValidIndex(AIndex)) return {};
    return *FMap.ItemAs<TdwgMapElementList>(AIndex);
}

}  // namespace ravlin
