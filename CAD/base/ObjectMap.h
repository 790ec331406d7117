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

    // A map read from a file takes an entry at its end, into the room made for it: inline.
    void AddDwgElement(uint64_t AHandle, int32_t ALocation, void* AObj) {
        if (!FSorted && FEntries.size() < FEntries.capacity()) [[likely]]
            FEntries.push_back({AHandle, ALocation, -1, AObj});
        else
            InsertElement(AHandle, ALocation, AObj);
    }
    // Room for that many entries in all, so that a map of known size is never moved.
    void Reserve(size_t count) { FEntries.reserve(count); }
    // -1 for a handle not in the map; among equal handles the first in the map's order.
    int32_t IndexOfHandle(uint64_t AHandle) const {
        if (FDirect.empty()) return SearchHandle(AHandle);
        const uint64_t at = AHandle - FDirectBase;
        return at < FDirect.size() ? FDirect[size_t(at)] : -1;
    }
    // The same answer, trying AHint first: a walk that knows where the handle probably stands
    // (the entry after the last one, the place a handle was found before) skips the search.
    // The table by handle answers at once, inline.
    int32_t IndexOfHandle(uint64_t AHandle, int32_t AHint) const {
        if (!FDirect.empty()) return IndexOfHandle(AHandle);
        return SearchFromHint(AHandle, AHint);
    }
    // Orders the entries by handle (binary search from then on, or a table by handle where the
    // handles lie close together).
    void Sort();

    // Asked for every object read and every handle followed: kept inline.
    bool GetObjectLoaded(int32_t Index) const {
        return ValidIndex(Index) && FEntries[size_t(Index)].Loaded != -1;
    }
    // True counts one more loading, false marks the entry unread; an invalid index does nothing.
    void SetObjectLoaded(int32_t Index, bool Value) {
        if (!ValidIndex(Index)) return;
        int32_t& mark = FEntries[size_t(Index)].Loaded;
        mark = Value ? mark + 1 : -1;
    }
    // Gives the entry its object and marks it loaded; an index outside the map (IndexOfHandle's
    // answer for an unknown handle) is ignored.
    void SetObject(int32_t AIndex, void* Value) {
        if (!ValidIndex(AIndex)) return;
        Entry& e = FEntries[size_t(AIndex)];
        if (e.Loaded == -1) ++FObjectsLoaded;
        ++e.Loaded;
        e.Obj = Value;
    }
    // A copy of the entry; an empty record for an index outside the map.
    TdwgMapElementList GetMapElement(int32_t AIndex) const {
        if (!ValidIndex(AIndex)) return {};
        const Entry& e = FEntries[size_t(AIndex)];
        return {e.Handle, e.Location, e.Obj};
    }

private:
    // One entry in place, with its mark: -1 unread, else times marked loaded less one.
    struct Entry {
        uint64_t Handle;
        int32_t Location;
        int32_t Loaded;
        void* Obj;
    };

    bool ValidIndex(int32_t Index) const { return size_t(uint32_t(Index)) < FEntries.size(); }
    // AddDwgElement's entry in a sorted map, or in one without room.
    void InsertElement(uint64_t AHandle, int32_t ALocation, void* AObj);
    // IndexOfHandle's answer without the table by handle.
    int32_t SearchHandle(uint64_t AHandle) const;
    // The hinted IndexOfHandle's answer without the table by handle.
    int32_t SearchFromHint(uint64_t AHandle, int32_t AHint) const;
    // The first entry whose handle is not below AHandle.
    size_t LowerBound(uint64_t AHandle) const;
    // The lists' quicksort of the entries by handle.
    void SortEntries();
    // Whether each handle is above the one before it: a file's map mostly is.
    bool StrictlyAscending() const;
    // The table by handle of a sorted map whose handles lie close together; none otherwise.
    void BuildDirect();

    // A large drawing's map is megabytes: one block on huge pages.
    using TEntries = std::vector<Entry, TkwLargeBlockAllocator<Entry>>;
    TEntries FEntries;
    // The index of each handle from FDirectBase on (-1 for none), the first of equal ones.
    std::vector<int32_t, TkwLargeBlockAllocator<int32_t>> FDirect;
    uint64_t FDirectBase = 0;
    bool FSorted = false;
    int32_t FObjectsLoaded = 0;
};

}  // namespace ravlin
