#include "CAD/base/ObjectLists.h"

#include <algorithm>

namespace ravlin {

namespace {
// Lists shorter than this grow by the class library's steps alone; from it on the storage
// doubles, so a block of a few thousand entities is not copied twenty times while it loads.
constexpr size_t kDoublingFrom = 16;
}  // namespace

void TList::GrowTo(size_t Needed) {
    // The class library's growth: a quarter more above 64 items, 16 above 8, else 4.
    const int32_t cap = FCapacity;
    const int32_t delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
    const int32_t target = std::max<int32_t>(int32_t(Needed), cap + delta);
    // A long list's storage doubles, the capacity it reports keeps those steps: a quarter more
    // each time would copy a list of a few hundred thousand entities dozens of times over.
    if (const size_t storage = FItems.capacity();
        storage >= kDoublingFrom && size_t(target) > storage)
        FItems.reserve(LargeBlockItems(std::max(size_t(target), storage * 2), sizeof(void*)));
    SetCapacity(target);
}

void TList::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < Count()) NewCapacity = Count();
    if (NewCapacity < 0) NewCapacity = 0;
    if (size_t(NewCapacity) > FItems.capacity())
        FItems.reserve(size_t(NewCapacity));
    else if (NewCapacity == 0)
        FItems.shrink_to_fit();
    FCapacity = NewCapacity;
}

void TList::SetCount(int32_t NewCount) {
    if (NewCount < 0) NewCount = 0;
    if (NewCount > Count()) {
        Grow(size_t(NewCount));
        FItems.resize(size_t(NewCount), nullptr);
    } else {
        for (int32_t i = Count() - 1; i >= NewCount; --i) Delete(i);
    }
}

void TList::Put(int32_t Index, void* Item) {
    void* old = FItems[size_t(Index)];
    if (old == Item) return;
    FItems[size_t(Index)] = Item;
    if (old) Notify(old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

int32_t TList::Add(void* Item) {
    Grow(FItems.size() + 1);
    FItems.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int32_t Index, void* Item) {
    Grow(FItems.size() + 1);
    FItems.insert(FItems.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int32_t Index) {
    void* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    if (item) Notify(item, lnDeleted);
}

void* TList::Extract(void* Item) {
    const int32_t i = IndexOf(Item);
    if (i < 0) return nullptr;
    FItems.erase(FItems.begin() + i);
    if (Item) Notify(Item, lnExtracted);
    return Item;
}

int32_t TList::Remove(void* Item) {
    const int32_t i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

int32_t TList::IndexOf(const void* Item) const {
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    void* item = FItems[size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

void TList::Sort(const std::function<int32_t(void*, void*)>& Compare) {
    std::sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

std::unique_ptr<TListNotify> TListNotify::CreateList(TkwObjProcListNotify AProc, void* AOwner) {
    auto list = std::make_unique<TListNotify>();
    list->SetOnNotify(std::move(AProc));
    list->SetOwner(AOwner);
    return list;
}

}  // namespace ravlin
