#pragma once
// The handle-to-object map a DWG read fills: one entry per object of the file's object map
// (handle and file offset), sorted by handle once the map is read, then each entry given its
// object as that object is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAD/base/LargeBlocks.h"

namespace ravlin {

struct TdwgMapElementList {
    uint64_t Handle = 0;
    int32_t Location = 0;  // the object's offset in the file
    void* Obj = nullptr;   // the object once read
};

class TkwObjectsMap {
public:
    TkwObjectsMap() = default;
    TkwObjectsMap(const TkwObjectsMap&) = delete;
    TkwObjectsMap& operator=(const TkwObjectsMap&) = delete;

    void Clear();
    // The index of the last entry (-1 when empty): callers loop from 0 to Count inclusive.
    int32_t Count() const { return int32_t(FEntries.size()) - 1; }
    int32_t ObjectsLoaded() const { return FObjectsLoaded; }

    void AddDwgElement(uint64_t AHandle, int32_t ALocation, void* AObj);
    // Room for that many entries in all, so that a map of known size is never moved.
    void Reserve(size_t count) { FEntries.reserve(count); }
    // -1 for a handle not in the map; among equal handles the first in the map's order.
    int32_t IndexOfHandle(uint64_t AHandle) const;
    // The same answer, trying AHint first: a walk that knows where the handle probably stands
    // (the entry after the last one, the place a handle was found before) skips the search.
    int32_t IndexOfHandle(uint64_t AHandle, int32_t AHint) const;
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

private:
    // One entry in place, with its mark: -1 unread, else times marked loaded less one.
    struct Entry {
        uint64_t Handle;
        int32_t Location;
        int32_t Loaded;
        void* Obj;
    };

    bool ValidIndex(int32_t Index) const { return Index >= 0 && Index <= Count(); }
    // The first entry whose handle is not below AHandle.
    size_t LowerBound(uint64_t AHandle) const;

    // A large drawing's map is megabytes: one block on huge pages.
    using TEntries = std::vector<Entry, TkwLargeBlockAllocator<Entry>>;
    TEntries FEntries;
    bool FSorted = false;
    int32_t FObjectsLoaded = 0;
};

}  // namespace ravlin
