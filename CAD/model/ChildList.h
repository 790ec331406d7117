#pragma once
// The children one object lists in order: a polyline's vertices and the lines and arcs it makes,
// a multiline's vertices, a multiline style's elements. The list names its children and never
// owns them. In a database they live in its store: only a drop frees one, and the drop first
// takes it out of the list. The children of an object in no database yet are owned by that
// object's loose store, which frees them on Clear(true) and hands them to the database's store
// when the object joins one. A child is listed by one object at most.
#include <cstdint>
#include <utility>
#include <vector>

#include "CAD/model/Entity.h"

namespace ravlin {

// What the typed lists share; it works on the root class.
class TkwChildLinks {
protected:
    // Marks the child as listed by owner; false when some object lists it already.
    static bool Link(TkwDXFEntity& owner, TkwDXFEntity& child);
    static void Unlink(const TkwDXFEntity& owner, TkwDXFEntity& child);
    // Puts the child in the store that keeps the owner's children, when there is one.
    static void Place(const TkwDXFEntity& owner, TkwDXFEntity& child);
    // Asks the child's owner to free it (see FreeChild).
    static void FreeListed(TkwDXFEntity& owner, TkwDXFEntity& child);
    // The children join the database their owner joins, or leave with it.
    static void Follow(TkwDXFConverter* converter, TkwDXFEntity& child);
};

// The database whose store keeps an object's children: the one the object is attached to, else
// the one a reader keeps it in; null for an object in none.
TkwDXFConverter* ChildStoreOf(const TkwDXFEntity& owner);

template <class T>
class TkwChildList : private TkwChildLinks {
public:
    TkwChildList() = default;
    TkwChildList(const TkwChildList&) = delete;
    TkwChildList& operator=(const TkwChildList&) = delete;

    int32_t Count() const { return int32_t(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    T* operator[](size_t index) const { return FItems[index]; }
    // Null outside the list.
    T* Get(int32_t index) const {
        return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    // -1 when absent.
    int32_t IndexOf(const TkwDXFEntity* child) const {
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (FItems[size_t(i)] == child) return i;
        return -1;
    }

    // Lists the child at the index; the owner's store takes it when there is one. False, the
    // child left to the caller, for null, an index outside 0..Count or a child listed already.
    bool Insert(TkwDXFEntity& owner, int32_t index, T* child) {
        if (!child || index < 0 || index > Count() || !Link(owner, *child)) return false;
        FItems.insert(FItems.begin() + index, child);
        Place(owner, *child);
        return true;
    }
    // Takes the child out, still alive and still its owner's (see FreeChild).
    T* Extract(const TkwDXFEntity& owner, int32_t index) {
        T* child = Get(index);
        if (!child) return nullptr;
        FItems.erase(FItems.begin() + index);
        Unlink(owner, *child);
        return child;
    }
    bool Remove(const TkwDXFEntity& owner, const TkwDXFEntity* child) {
        const int32_t index = IndexOf(child);
        return index >= 0 && Extract(owner, index) != nullptr;
    }
    void Exchange(int32_t index1, int32_t index2) {
        if (Get(index1) && Get(index2)) std::swap(FItems[size_t(index1)], FItems[size_t(index2)]);
    }
    // Empties the list; with doFree every child goes too, freed by its owner.
    void Clear(TkwDXFEntity& owner, bool doFree) {
        // Out of the list before any is freed: freeing one never finds the list naming it.
        std::vector<T*> items = std::move(FItems);
        FItems.clear();
        for (T* child : items) Unlink(owner, *child);
        if (doFree)
            for (T* child : items) FreeListed(owner, *child);
    }
    void Follow(TkwDXFConverter* converter) {
        for (T* child : FItems) TkwChildLinks::Follow(converter, *child);
    }

private:
    std::vector<T*> FItems;
};

}  // namespace ravlin
