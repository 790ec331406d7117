#pragma once
// Growable arrays of fixed-size items in one contiguous buffer: an optional sorted mode with
// binary search, a duplicates policy and a replaceable compare procedure; one class per item type.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Comparers.h"
#include "CAD/base/ObjectLists.h"

namespace ravlin {

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// Binary search of count sorted items, compareAt(i) ordering item i against the key. True when
// an item equals the key; index is then the first equal item when duplicates are accepted (any
// equal one otherwise), else the place where the key would be inserted.
template <class CompareAt>
bool SearchSortedList(int32_t count, TDuplicates duplicates, CompareAt compareAt, int32_t& index) {
    bool found = false;
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compareAt(mid);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

// How ClearTypeList frees the items of a pointer list.
enum TkwPointerValueType : uint8_t { ptvRecord, ptvObject, ptvValue };

// Root of the lists and of the object model: queried for interfaces, never reference counted;
// its owner frees it.
class TkwInterfacedObject {
public:
    virtual ~TkwInterfacedObject() = default;
};

// Bytes of one item of each list type. Pointer-sized items are 8 bytes here.
constexpr int32_t ListItemSize(TkwListType AType) {
    switch (AType) {
        case ltFPoint:
            return 24;
        case ltF2DPoint:
        case ltHashItem:
            return 16;
        case ltSingle:
        case ltInteger:
            return 4;
        default:
            return 8;
    }
}

// Zero-filled memory block of the C heap, freed with FreeMem; items of ptvRecord lists live in
// these.
void* AllocMem(size_t Size);
void FreeMem(void* P);

class TkwBaseList : public TkwInterfacedObject {
public:
    ~TkwBaseList() override;
    TkwBaseList(const TkwBaseList&) = delete;
    TkwBaseList& operator=(const TkwBaseList&) = delete;

    int32_t Capacity() const { return FCapacity; }
    void SetCapacity(int32_t NewCapacity);
    int32_t Count() const { return FCount; }
    void SetCount(int32_t NewCount);
    int32_t High() const { return FCount - 1; }
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    TkwListType ListType() const { return FListType; }
    int32_t ItemSize() const { return FItemSize; }
    bool Sorted() const { return FSorted; }
    // Turning it on sorts the list once; from then on Add keeps the order.
    virtual void SetSorted(bool Value);
    const TkwObjProcCompare& ProcCompare() const { return FSortSmallerFunc; }
    // An empty procedure restores the list type's default.
    void SetProcCompare(TkwObjProcCompare Value);
    virtual TkwObjProcCompare GetDefaultProcCompare() const;

    virtual int32_t CompareItems(const void* A, const void* B) const;
    // Run at the end of the sized constructor.
    virtual void Changed() {}

    // Copies count, sorted flag, duplicates policy and items from a list of the same type.
    void Assign(const TkwBaseList& Source);
    void Clear(bool ClearCapacity = false);
    // Exchange items with a plain pointer list; only for pointer-sized items.
    bool CopyFrom(const TList& AList, TkwCopyMode AMode);
    bool CopyTo(TList& AList, TkwCopyMode AMode) const;
    void Delete(int32_t AIndex) { Delete(AIndex, 1); }
    void Delete(int32_t Index, int32_t DelCount);
    void Sort(int32_t CountToUseSimpleSort = 13) { Sort(0, High(), CountToUseSimpleSort); }
    virtual void Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort);
    void AppendDynArray(const TkwBaseList& Arr);
    void SwapItems(int32_t Index1, int32_t Index2, void* ASwapItemsBuf = nullptr);
    void Flip();
    // Item k ends at (k + AValue) mod Count; a negative amount or an empty list changes nothing.
    void CyclicShiftLeft(int32_t AValue);
    // Item k ends at (k - AValue) mod Count; nothing when AValue exceeds Count or the list is
    // empty.
    void CyclicShiftRight(int32_t AValue);
    // Same type, same count and every pair at one position compares 0 (this list's item first).
    bool IsEqual(const TkwBaseList* AList, const TkwObjProcCompare& Compare = {}) const;

    // Items joined by "|"; numbers always with "." whatever the locale.
    std::string ToStr() const;
    // Replaces the items by the "|"-separated parts of AValue; answers how many were read.
    int32_t FromStr(std::string_view AValue);

    void* RawData() { return FRawData; }
    const void* RawData() const { return FRawData; }
    void* ItemPtr(int32_t Index) { return FRawData + size_t(Index) * size_t(FItemSize); }
    const void* ItemPtr(int32_t Index) const {
        return FRawData + size_t(Index) * size_t(FItemSize);
    }

protected:
    explicit TkwBaseList(TkwListType AType) : TkwBaseList(AType, ListItemSize(AType)) {}
    TkwBaseList(TkwListType AType, int32_t AItemSize);
    // Count and capacity of the sized constructor, the items zero.
    void InitSized(int32_t InitialCount, int32_t ACapacity);
    // Binary search on a sorted list, linear scan otherwise; see IndexOf for the answer.
    bool Find(const void* Key, int32_t& Index) const;
    int32_t AddRaw(const void* Item);
    // Where an item added at the end goes when the add needs no search (unsorted, duplicates
    // not ignored) and no growth, counted in at once; null otherwise, for AddRaw.
    void* AppendSlot() {
        if (FSorted || FDuplicates == dupIgnore || FCount >= FCapacity) return nullptr;
        return FRawData + size_t(FCount++) * size_t(FItemSize);
    }
    void InsertRaw(int32_t Index, const void* Item);
    void AppendRaw(const void* Items, int32_t ACount);
    int32_t IndexOfRaw(const void* Item) const {
        int32_t i;
        return Find(Item, i) ? i : -1;
    }
    void SetSortedFlag(bool Value) { FSorted = Value; }

private:
    TkwObjProcCompare FSortSmallerFunc;
    bool FSorted = false;
    TDuplicates FDuplicates = dupAccept;
    TkwListType FListType;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    int32_t FItemSize;
    uint8_t* FRawData = nullptr;
};

// Item access shared by every typed list.
template <typename T, TkwListType LT>
class TkwTypedList : public TkwBaseList {
public:
    using ItemType = T;

    TkwTypedList() : TkwBaseList(LT, int32_t(sizeof(T))) {
        static_assert(LT == ltNil || sizeof(T) == size_t(ListItemSize(LT)));
    }
    TkwTypedList(const TkwTypedList& Source) : TkwTypedList() { Assign(Source); }
    explicit TkwTypedList(const TkwBaseList& Source) : TkwTypedList() { Assign(Source); }
    TkwTypedList(int32_t InitialCount, int32_t ACapacity) : TkwTypedList() {
        InitSized(InitialCount, ACapacity);
        Changed();
    }

    T GetItem(int32_t AIndex) const {
        assert(AIndex >= 0 && AIndex < Count());
        return List()[AIndex];
    }
    T operator[](int32_t AIndex) const { return GetItem(AIndex); }
    T First() const { return GetItem(0); }
    T Last() const { return GetItem(Count() - 1); }
    // Most adds land at the end with room to spare: one copy of a known size, no call.
    int32_t Add(const T& Item) {
        void* slot = AppendSlot();
        if (!slot) return AddRaw(&Item);
        std::memmove(slot, &Item, sizeof(T));
        return Count() - 1;
    }

    T* List() { return static_cast<T*>(RawData()); }
    const T* List() const { return static_cast<const T*>(RawData()); }
    const T* begin() const { return List(); }
    const T* end() const { return List() + Count(); }

protected:
    void WriteItem(int32_t AIndex, const T& Item) {
        assert(AIndex >= 0 && AIndex < Count());
        List()[AIndex] = Item;
    }
};

// Lists of values: item writes are refused while the list is sorted.
template <typename T, TkwListType LT>
class TkwValueList : public TkwTypedList<T, LT> {
    using Base = TkwTypedList<T, LT>;

public:
    using Base::Base;

    void SetItem(int32_t AIndex, const T& Item) {
        if (!this->Sorted()) this->WriteItem(AIndex, Item);
    }
    void SetFirst(const T& Item) { SetItem(0, Item); }
    void SetLast(const T& Item) { SetItem(this->Count() - 1, Item); }
    // Puts Item at AIndex (0..Count) and drops the sorted flag.
    void Insert(int32_t AIndex, const T& Item) { this->InsertRaw(AIndex, &Item); }
    // Appends raw items; nothing while the list is sorted.
    void AppendArray(std::span<const T> NewItems) {
        this->AppendRaw(NewItems.data(), int32_t(NewItems.size()));
    }
    void AppendArray(std::initializer_list<T> NewItems) {
        AppendArray(std::span<const T>(NewItems.begin(), NewItems.size()));
    }
    void AppendArray(std::span<const T> NewItems, int32_t NewItemsAddCount) {
        AppendArray(NewItems.first(size_t(NewItemsAddCount)));
    }
};

class TkwSingleList : public TkwValueList<float, ltSingle> {
public:
    using TkwValueList::TkwValueList;
};

class TkwDoubleList : public TkwValueList<double, ltDouble> {
public:
    using TkwValueList::TkwValueList;
    void AssignArray(std::span<const double> NewItems) {
        SetCount(0);
        AppendArray(NewItems);
    }
    void AssignArray(std::initializer_list<double> NewItems) {
        AssignArray(std::span<const double>(NewItems.begin(), NewItems.size()));
    }
};

class TkwIntegerList : public TkwValueList<int32_t, ltInteger> {
public:
    using TkwValueList::TkwValueList;
};

class TkwInt64List : public TkwValueList<int64_t, ltInt64> {
public:
    using TkwValueList::TkwValueList;
    TkwInt64List(int32_t InitialCount, int32_t ACapacity) : TkwValueList(InitialCount, ACapacity) {
        Changed();
    }

    // Keeps every item of the sized constructor and makes sure they read as zero.
    void Changed() override;
    int32_t IndexOf(int64_t Item) const { return IndexOfRaw(&Item); }
    int32_t Remove(int64_t AItem);
};

class TFPointList : public TkwValueList<TFPoint, ltFPoint>, public IkwArrayFPoint {
public:
    using TkwValueList::AppendArray;
    using TkwValueList::TkwValueList;

    // Adds the points one by one, so a sorted list stays sorted.
    void AppendArray(const IkwArrayFPoint& NewItems);
    int32_t GetFPointCount() const override { return Count(); }
    TFPoint GetFPoint(int32_t AIndex) const override { return GetItem(AIndex); }
};

class TF2DPointList : public TkwValueList<TF2DPoint, ltF2DPoint>, public IkwArrayFPoint {
public:
    using TkwValueList::TkwValueList;

    int32_t GetFPointCount() const override { return Count(); }
    TFPoint GetFPoint(int32_t AIndex) const override {
        const TF2DPoint p = GetItem(AIndex);
        return {p.X, p.Y, 0};
    }
};

using TkwObjProcGetFPoint = std::function<TFPoint(void* APointer)>;
using TkwGetBox = std::function<bool(void* Sender, TFRect& ABox)>;

// A list of pointers it does not own; with FPointProc it also serves as a point source.
class TkwPointerList : public TkwTypedList<void*, ltPointer>, public IkwArrayFPoint {
public:
    using TkwTypedList::Sort;
    using TkwTypedList::TkwTypedList;

    // Writes the item and drops the sorted flag.
    void SetItem(int32_t AIndex, void* Item) {
        WriteItem(AIndex, Item);
        SetSortedFlag(false);
    }
    void SetFirst(void* Item) { SetItem(0, Item); }
    void SetLast(void* Item) { SetItem(Count() - 1, Item); }
    void* Get(int32_t AIndex) const { return GetItem(AIndex); }
    template <typename U>
    U* ItemAs(int32_t AIndex) const {
        return static_cast<U*>(GetItem(AIndex));
    }

    virtual int32_t IndexOf(const void* Item) const { return IndexOfRaw(&Item); }
    virtual int32_t Remove(const void* Item);
    // Marks the list sorted, then sorts the range.
    void Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort) override;

    // ptvObject deletes each item as a T, ptvRecord frees it with FreeMem, ptvValue frees nothing.
    template <typename T = TkwInterfacedObject>
    void ClearTypeList(TkwPointerValueType ATypeValue, bool AClearCapacity = false,
                       bool ACallClear = true) {
        for (int32_t i = 0; i < Count(); ++i) {
            void* p = GetItem(i);
            if (ATypeValue == ptvObject)
                delete static_cast<T*>(p);
            else if (ATypeValue == ptvRecord)
                FreeMem(p);
        }
        if (ACallClear) Clear(AClearCapacity);
    }

    const TkwObjProcGetFPoint& FPointProc() const { return FFPointProc; }
    void SetFPointProc(TkwObjProcGetFPoint Value) { FFPointProc = std::move(Value); }
    int32_t GetFPointCount() const override { return FFPointProc ? Count() : 0; }
    TFPoint GetFPoint(int32_t AIndex) const override { return FFPointProc(GetItem(AIndex)); }

private:
    TkwObjProcGetFPoint FFPointProc;
};

// The general object list: its compare procedures receive the pointers held, not their addresses.
class TkwList : public TkwPointerList {
public:
    TkwList();
    TkwList(const TkwList& Source) : TkwList() { Assign(Source); }
    explicit TkwList(const TkwBaseList& Source) : TkwList() { Assign(Source); }

    int32_t CompareItems(const void* A, const void* B) const override;
    TkwObjProcCompare GetDefaultProcCompare() const override;
};

// Hash items kept sorted by hash code (unsigned) from construction on.
class TkwCollection : public TkwTypedList<TkwHashItem, ltHashItem> {
public:
    TkwCollection() { TkwBaseList::SetSorted(true); }

    // Ignored: a collection stays sorted.
    void SetSorted(bool) override {}
    int32_t Add(const TkwHashItem& Item) { return AddRaw(&Item); }
    int32_t Add(uint64_t AHashCode, void* AData) { return Add(TkwHashItem{AHashCode, AData}); }
    int32_t IndexOf(uint64_t AHashCode) const {
        const TkwHashItem key{AHashCode, nullptr};
        return IndexOfRaw(&key);
    }
    template <typename T = TkwInterfacedObject>
    void ClearTypeList(TkwPointerValueType ATypeValue, bool AClearCapacity = false) {
        for (int32_t i = 0; i < Count(); ++i) {
            void* p = GetItem(i).Data;
            if (ATypeValue == ptvObject)
                delete static_cast<T*>(p);
            else if (ATypeValue == ptvRecord)
                FreeMem(p);
        }
        Clear(AClearCapacity);
    }
};

// Frees the Data of each item as a T, from the last item to the first, deleting each item.
template <typename T = TkwInterfacedObject>
void FreeCollectionItems(TkwCollection* ACollection) {
    if (!ACollection) return;
    for (int32_t i = ACollection->Count() - 1; i >= 0; --i) {
        delete static_cast<T*>(ACollection->GetItem(i).Data);
        ACollection->Delete(i);
    }
}

// 1 with APlatformList for a plain TList, 2 with AObjectList for a TkwList, else 0.
template <typename TObject>
int32_t ClassifyList(TObject* AObject, TList*& APlatformList, TkwList*& AObjectList) {
    APlatformList = dynamic_cast<TList*>(AObject);
    AObjectList = APlatformList ? nullptr : dynamic_cast<TkwList*>(AObject);
    return APlatformList ? 1 : (AObjectList ? 2 : 0);
}

struct TkwUInt64Pair {
    uint64_t First = 0;
    uint64_t Second = 0;
    bool operator==(const TkwUInt64Pair&) const = default;
};

enum TkwActivePairValue : uint8_t { apFirst, apSecond };

// Pairs of 64-bit values, sorted and searched by the active member; an equal active member is
// never held twice.
class TkwUInt64Pairs {
public:
    TkwUInt64Pairs();
    TkwUInt64Pairs(const TkwUInt64Pairs&) = delete;
    TkwUInt64Pairs& operator=(const TkwUInt64Pairs&) = delete;

    // Index of the new pair, or of the held pair with an equal active member.
    int32_t AddPair(uint64_t AFirt, uint64_t ASecond);
    int32_t IndexOf(uint64_t Value) const;
    TkwUInt64Pair GetPair(int32_t AIndex) const { return FPairs.GetItem(AIndex); }
    uint64_t GetSecond(int32_t AIndex) const { return GetPair(AIndex).Second; }
    int32_t Count() const { return FPairs.Count(); }
    TkwActivePairValue ActivePairValue() const { return FActivePairValue; }
    void SetActivePairValue(TkwActivePairValue Value);
    void Clear() { FPairs.Clear(false); }

private:
    // Pairs by value: one contiguous buffer in place of a list of separately allocated records.
    class PairList : public TkwTypedList<TkwUInt64Pair, ltNil> {
    public:
        int32_t IndexOfKey(const TkwUInt64Pair& Key) const { return IndexOfRaw(&Key); }
    };
    PairList FPairs;
    TkwActivePairValue FActivePairValue = apFirst;
};

}  // namespace ravlin
