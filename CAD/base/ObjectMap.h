#pragma once
// The handle-to-object map a DWG read fills: one entry per object of the file's object map
// (handle and file offset), sorted by handle once the map is read, then each entry given its
// object as that object is read.
#include <cstdint>
#include <deque>

#include "CAD/base/TypedLists.h"

namespace ravlin {

struct TdwgMapElementList {
    uint64_t Handle = 0;
    int32_t Location = 0;  // the object's offset in the file
    void* Obj = nullptr;   // the object once read
};

class TkwObjectsMap {
public:
    TkwObjectsMap();
    TkwObjectsMap(const TkwObjectsMap&) = delete;
    TkwObjectsMap& operator=(const TkwObjectsMap&) = delete;

    void Clear();
    // The index of the last entry (-1 when empty): callers loop from 0 to Count inclusive.
    int32_t Count() const { return FMap.Count() - 1; }
    int32_t ObjectsLoaded() const { return FObjectsLoaded; }

    void AddDwgElement(uint64_t AHandle, int32_t ALocation, void* AObj);
    // -1 for a handle not in the map.
    int32_t IndexOfHandle(uint64_t AHandle) const;
    // Orders the entries by handle (binary search from then on).
    void Sort();

    bool GetObjectLoaded(int32_t Index) const;
    // True counts one more loading, false marks the entry unread; an invalid index does nothing.
    void SetObjectLoaded(int32_t Index, bool Value);
    // Gives the entry its object and marks it loaded; an index outside the map (IndexOfHandle's
    // answer for an unknown handle) is ignored.
    void SetObject(int32_t AIndex, void* Value);
    // A copy of the entry; an empty record for an index outside the map.
    TdwgMapElementList GetMapElement(int32_t AIndex) const;

    // Unsigned order of the handles of two entries.
    static int32_t CompareHandles(const void* A, const void* B);

private:
    bool ValidIndex(int32_t Index) const { return Index >= 0 && Index < FMap.Count(); }

    TkwList FMap;                         // of TdwgMapElementList*, held in FRecords
    TkwIntegerList FObjectLoadedIndexes;  // per entry: -1 unread, else times marked loaded less one
    int32_t FObjectsLoaded = 0;
    std::deque<TdwgMapElementList> FRecords;  // stable addresses for FMap
};

}  // namespace ravlin
