#pragma once
// Freeing what lists of pointers own. Objects are deleted as T (by default the object root, whose
// destructor is virtual); memory blocks come from AllocMem.
#include <cstdint>
#include <type_traits>

#include "CAD/base/ObjectLists.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

namespace detail {
// Empties a list; with AClear its storage goes too.
template <typename L>
void EmptyList(L& AList, bool AClear) {
    if (!AClear)
        AList.SetCount(0);
    else if constexpr (std::is_base_of_v<TkwBaseList, L>)
        AList.Clear(true);
    else
        AList.Clear();
}
}  // namespace detail

// Frees every item object, then Clear when AClear is set (capacity released), else Count := 0.
template <typename T = TkwInterfacedObject, typename L>
void ClearObjectList(L& AList, bool AClear = false) {
    for (int32_t i = 0; i < AList.Count(); ++i) delete static_cast<T*>(AList.Get(i));
    detail::EmptyList(AList, AClear);
}

// The same with memory blocks.
template <typename L>
void ClearMemList(L& AList, bool AClear = false) {
    for (int32_t i = 0; i < AList.Count(); ++i) FreeMem(AList.Get(i));
    detail::EmptyList(AList, AClear);
}

// Sets the variable to nil before the object goes.
template <typename T>
void FreeAndNilObject(T*& AObject) {
    T* p = AObject;
    AObject = nullptr;
    delete p;
}

template <typename T>
void FreeMemAndNil(T*& P) {
    void* p = P;
    P = nullptr;
    FreeMem(p);
}
template <typename T>
void FreeBufferAndNil(T*& P) {
    FreeMemAndNil(P);
}

template <typename T = TkwInterfacedObject>
void FreeObjectListAndNil(TList*& AList) {
    if (!AList) return;
    ClearObjectList<T>(*AList, true);
    FreeAndNilObject(AList);
}

inline void FreeMemListAndNil(TList*& AList) {
    if (!AList) return;
    ClearMemList(*AList, true);
    FreeAndNilObject(AList);
}

// A list of lists of memory blocks, walked from the last inner list down.
inline void ClearListOfMemLists(TList& ALists, bool AClear = false) {
    for (int32_t i = ALists.Count() - 1; i >= 0; --i) {
        auto* inner = static_cast<TList*>(ALists.Get(i));
        if (inner) ClearMemList(*inner, true);
        delete inner;
    }
    if (AClear)
        ALists.Clear();
    else
        ALists.SetCount(0);
}

inline void FreeListOfMemListsAndNil(TList*& ALists) {
    if (!ALists) return;
    ClearListOfMemLists(*ALists, true);
    FreeAndNilObject(ALists);
}

// A list of lists of objects: each inner list's objects, then the inner list, then the outer one.
template <typename T = TkwInterfacedObject>
void FreeListOfObjectListsAndNil(TList*& ALists) {
    if (!ALists) return;
    for (int32_t i = ALists->Count() - 1; i >= 0; --i) {
        auto* inner = static_cast<TList*>(ALists->Get(i));
        if (inner) ClearObjectList<T>(*inner, true);
        delete inner;
    }
    ALists->Clear();
    FreeAndNilObject(ALists);
}

// For every line of a string list: the object slot is set to nil first, then the object freed.
template <typename T = TkwInterfacedObject, typename S>
void ClearStringListObjects(S& AList, bool AClear = false) {
    for (int i = 0; i < AList.Count(); ++i) {
        T* obj = static_cast<T*>(AList.Objects(i));
        AList.SetObjects(i, nullptr);
        delete obj;
    }
    if (AClear) AList.Clear();
}

// Copies Source's pointers into Dest: appended when AAppend is 1, else replacing Dest's items.
inline void AssignListItems(TList& Dest, const TList& Source, int32_t AAppend) {
    if (AAppend != 1) Dest.Clear();
    for (void* p : Source) Dest.Add(p);
}

}  // namespace ravlin
