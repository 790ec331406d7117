#pragma once
// The plain list of pointers that the engine passes between units, the notifying lists built on it,
// and the holder of a shared list.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CAD/base/LargeBlocks.h"

namespace ravlin {

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// A growable list of untyped pointers. Every change of an item calls Notify: added for a pointer
// that enters, extracted or deleted for one that leaves (nil pointers are not reported).
class TList {
public:
    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    // A descendant whose Notify must see the final clear calls Clear in its own destructor.
    virtual ~TList() = default;

    int32_t Count() const { return int32_t(FItems.size()); }
    void SetCount(int32_t NewCount);
    int32_t Capacity() const { return FCapacity; }
    void SetCapacity(int32_t NewCapacity);

    void* Get(int32_t Index) const { return FItems[size_t(Index)]; }
    void Put(int32_t Index, void* Item);
    void* operator[](int32_t Index) const { return Get(Index); }
    void* First() const { return FItems.front(); }
    void* Last() const { return FItems.back(); }

    int32_t Add(void* Item);
    void Insert(int32_t Index, void* Item);
    void Delete(int32_t Index);
    // Removes the first occurrence of Item without deleting it; nil when it is not held.
    void* Extract(void* Item);
    int32_t Remove(void* Item);
    int32_t IndexOf(const void* Item) const;
    void Exchange(int32_t Index1, int32_t Index2);
    void Move(int32_t CurIndex, int32_t NewIndex);
    void Clear();
    // Orders the items by a compare procedure on the pointers themselves.
    void Sort(const std::function<int32_t(void*, void*)>& Compare);

    void** List() { return FItems.data(); }
    void* const* List() const { return FItems.data(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    virtual void Notify(void* Ptr, TListNotification Action) {
        (void)Ptr;
        (void)Action;
    }

private:
    // Most adds find room: only growing goes out of line.
    void Grow(size_t Needed) {
        if (Needed > size_t(FCapacity)) GrowTo(Needed);
    }
    void GrowTo(size_t Needed);

    std::vector<void*, TkwLargeBlockAllocator<void*>> FItems;
    int32_t FCapacity = 0;
};

// A list with an owner that descendants report to; no behaviour of its own.
class TkwNotificationList : public TList {
public:
    void* Owner() const { return FOwner; }
    void SetOwner(void* AOwner) { FOwner = AOwner; }

private:
    void* FOwner = nullptr;
};

using TkwObjProcListNotify = std::function<void(void* Ptr, TListNotification Action)>;

// Hands every notification to OnNotify and to nothing else.
class TListNotify : public TkwNotificationList {
public:
    ~TListNotify() override { Clear(); }

    static std::unique_ptr<TListNotify> CreateList(TkwObjProcListNotify AProc,
                                                   void* AOwner = nullptr);

    const TkwObjProcListNotify& OnNotify() const { return FOnNotify; }
    void SetOnNotify(TkwObjProcListNotify AProc) { FOnNotify = std::move(AProc); }

protected:
    void Notify(void* Ptr, TListNotification Action) override {
        if (FOnNotify) FOnNotify(Ptr, Action);
    }

private:
    TkwObjProcListNotify FOnNotify;
};

// Holds one list that several owners share. Takes no lock: LockList and UnlockList only mark
// where a caller would hold one.
class TkwThreadContainerList {
public:
    TkwThreadContainerList() : FList(std::make_unique<TList>()) {}

    TList* LockList() { return FList.get(); }
    void UnlockList() {}

private:
    std::unique_ptr<TList> FList;
};

}  // namespace ravlin
