/*
 * Keeps lists of fixed-size items as raw bytes in one growing buffer, with sorting, searching,
 * duplicate handling and a text form shared by the typed lists. Items are moved with memcpy and
 * memmove and freed without destructors, so they must be plain data. A list's type picks its
 * default comparer and its text format, and Find, AddRaw, IsEqual and Sort compare through
 * CompareItems. While the sorted flag is set, Find relies on the items being in the comparer's
 * order, so whatever changes the order or the comparer has to keep the two in step.
 */
#include "CAD/base/TypedLists.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CAD/base/ListSort.h"

namespace ravlin {

void* AllocMem(size_t Size) {
    // The block comes zeroed. A size of 0 asks for one byte, so that a null result can mean
    // nothing but failure.
    void* p = std::calloc(1, Size ? Size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeMem(void* P) {
    std::free(P);
}

namespace {

TkwObjProcCompare DefaultCompareOf(TkwListType AType) {
    switch (AType) {
        case ltSingle:
            return &TkwPointerTypeComparer::CmpSingle;
        case ltDouble:
        case ltFloat:
            return &TkwPointerTypeComparer::CmpDouble;
        case ltInt64:
            return &TkwPointerTypeComparer::CmpInt64;
        case ltInteger:
            return &TkwPointerTypeComparer::CmpInteger;
        case ltFPoint:
            return &TkwPointerTypeComparer::CmpFPoint;
        case ltF2DPoint:
            return &TkwPointerTypeComparer::CmpF2DPoint;
        case ltPointer:
            return &TkwPointerTypeComparer::CmpPointer;
        case ltHashItem:
            return &TkwPointerTypeComparer::CmpHashItem;
        default:
            // Fits TkwList too, whose CompareItems passes the stored pointers in place of the item
            // addresses.
            return &TkwTypeComparer::CmpPointer;  // the item addresses
    }
}

// Room for the largest item, so pivots and swaps need no heap.
constexpr size_t kMaxInlineItem = 32;

template <typename T>
void AppendNumber(std::string& out, T value) {
    char buf[64];
    // to_chars ignores the locale and gives the shortest text that reads back to the same value; a
    // double needs at most 24 characters, well within the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Leading blanks and a "+" are allowed; the number ends at the first character that breaks it.
template <typename T>
T LenientFloat(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // from_chars does not take a leading "+" itself.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T v = 0;
    // No number at all, or one out of range, gives 0: "12abc" reads as 12, "abc" as 0.
    if (std::from_chars(s.data(), s.data() + s.size(), v).ec != std::errc()) return 0;
    return v;
}

std::string_view TrimItem(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The whole part must be the number; otherwise 0.
template <typename T>
T StrictInteger(std::string_view s, int base = 10) {
    s = TrimItem(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Stopping short of the end counts as failure, so " 42 " gives 42 but "42x" gives 0.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return v;
}

}  // namespace

TkwBaseList::TkwBaseList(TkwListType AType, int32_t AItemSize)
    : FSortSmallerFunc(DefaultCompareOf(AType)), FListType(AType), FItemSize(AItemSize) {}

TkwBaseList::~TkwBaseList() {
    std::free(FRawData);
}

TkwObjProcCompare TkwBaseList::GetDefaultProcCompare() const {
    return DefaultCompareOf(FListType);
}

void TkwBaseList::SetProcCompare(TkwObjProcCompare Value) {
    // An empty comparer restores the default. The items are not sorted again here, so a sorted
    // list needs a Sort after a change of rule.
    FSortSmallerFunc = Value ? std::move(Value) : GetDefaultProcCompare();
}

int32_t TkwBaseList::CompareItems(const void* A, const void* B) const {
    return FSortSmallerFunc(A, B);
}

void TkwBaseList::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < 0) NewCapacity = 0;
    if (NewCapacity == FCapacity) return;
    if (NewCapacity == 0) {
        std::free(FRawData);
        FRawData = nullptr;
    } else {
        // Multiplied as size_t, since the byte count of a long list can pass the range of int32_t.
        const size_t bytes = size_t(NewCapacity) * size_t(FItemSize);
        auto* p = static_cast<uint8_t*>(std::realloc(FRawData, bytes));
        // realloc leaves the old block alone when it fails, and FRawData is not yet replaced, so
        // the list is still whole after the throw.
        if (!p) throw std::bad_alloc();
        FRawData = p;
        // Room gained is zeroed, so items that SetCount exposes there for the first time read as
        // zero.
        if (NewCapacity > FCapacity)
            std::memset(FRawData + size_t(FCapacity) * size_t(FItemSize), 0,
                        size_t(NewCapacity - FCapacity) * size_t(FItemSize));
    }
    FCapacity = NewCapacity;
    // Shrinking below the count cuts off the last items.
    if (FCount > FCapacity) FCount = FCapacity;
}

void TkwBaseList::SetCount(int32_t NewCount) {
    if (NewCount < 0) NewCount = 0;
    if (NewCount > FCount && NewCount > FCapacity) {
        // Spare room grows with the list: a count of 5 reserves 9, 9 reserves 25 and 100 reserves
        // 125. The sum is taken in 64 bits and capped so that it cannot overflow.
        const int64_t delta = NewCount > 64 ? NewCount / 4 : (NewCount > 8 ? 16 : 4);
        SetCapacity(int32_t(std::min<int64_t>(NewCount + delta, INT32_MAX)));
    }
    // Items that an earlier shrink dropped come back with their old bytes.
    FCount = NewCount;
}

void TkwBaseList::InitSized(int32_t InitialCount, int32_t ACapacity) {
    // Reserving first means SetCount finds enough room and adds no spare of its own.
    SetCapacity(std::max(InitialCount, ACapacity));
    SetCount(InitialCount);
}

void TkwBaseList::SetSorted(bool Value) {
    // Sorts just on the change from unsorted to sorted; switching off leaves the items as they
    // stand.
    if (Value && !FSorted) Sort(13);
    FSorted = Value;
}

void TkwBaseList::Assign(const TkwBaseList& Source) {
    if (&Source == this || Source.FListType != FListType || Source.FItemSize != FItemSize) return;
    SetCount(Source.FCount);
    SetSorted(Source.FSorted);
    FDuplicates = Source.FDuplicates;
    // Copied last, over whatever sorting did to the old bytes, so the items end up in the source's
    // order. The comparer is not copied: for a sorted source, both lists must order by the same
    // rule.
    if (FCount) std::memcpy(FRawData, Source.FRawData, size_t(FCount) * size_t(FItemSize));
}

void TkwBaseList::Clear(bool ClearCapacity) {
    FCount = 0;
    if (ClearCapacity) SetCapacity(0);
}

bool TkwBaseList::CopyFrom(const TList& AList, TkwCopyMode AMode) {
    if (FItemSize != int32_t(sizeof(void*))) return false;
    // Done before the empty test, so copying from an empty list still empties this one although
    // the answer is false.
    if (AMode == cmCopy) SetCount(0);
    if (AList.Count() == 0) return false;
    {
        const int32_t start = FCount;
        SetCount(FCount + AList.Count());
        std::memcpy(FRawData + size_t(start) * size_t(FItemSize), AList.List(),
                    size_t(AList.Count()) * sizeof(void*));
    }
    // The new pointers were put at the end in their own order, so a sorted list is sorted as a
    // whole. Duplicates among them are kept.
    if (FSorted) Sort(13);
    return true;
}

bool TkwBaseList::CopyTo(TList& AList, TkwCopyMode AMode) const {
    if (FItemSize != int32_t(sizeof(void*))) return false;
    if (AMode == cmCopy) AList.Clear();
    if (FCount == 0) return false;
    for (int32_t i = 0; i < FCount; ++i) {
        void* p;
        std::memcpy(&p, ItemPtr(i), sizeof p);
        AList.Add(p);
    }
    return true;
}

void TkwBaseList::Delete(int32_t Index, int32_t DelCount) {
    if (Index < 0 || Index >= FCount || DelCount <= 0) return;
    // Cuts the range at the end: of 5 items, deleting 10 from index 3 removes 2. Subtracting
    // avoids the overflow that Index + DelCount could cause.
    DelCount = std::min(DelCount, FCount - Index);
    const size_t tail = size_t(FCount - Index - DelCount) * size_t(FItemSize);
    std::memmove(ItemPtr(Index), ItemPtr(Index + DelCount), tail);
    FCount -= DelCount;
}

bool TkwBaseList::Find(const void* Key, int32_t& Index) const {
    // For a missing key Index is still set, because AddRaw inserts there: the sorted search
    // supplies the place, the plain scan below supplies the end. Equality is what the comparer
    // says, not equal bytes.
    if (FSorted)
        return SearchSortedList(
            FCount, FDuplicates, [&](int32_t i) { return CompareItems(ItemPtr(i), Key); }, Index);
    for (int32_t i = 0; i < FCount; ++i)
        if (CompareItems(ItemPtr(i), Key) == 0) {
            Index = i;
            return true;
        }
    Index = FCount;
    return false;
}

int32_t TkwBaseList::AddRaw(const void* Item) {
    int32_t index = FCount;
    if (FSorted) {
        // Any setting but dupAccept gives back the index of the equal item and adds nothing. An
        // unsorted list looks for duplicates under dupIgnore alone, as that costs a full scan.
        if (Find(Item, index) && FDuplicates != dupAccept) return index;
    } else if (FDuplicates == dupIgnore) {
        if (Find(Item, index)) return index;
    }
    // The item may live inside this list's buffer, which growing moves.
    alignas(16) uint8_t copy[kMaxInlineItem];
    std::memcpy(copy, Item, size_t(FItemSize));
    SetCount(FCount + 1);
    // FCount already includes the new item. Inserting at 1 into 4 items makes it 5 and moves the 3
    // items at 1 to 3 up by one.
    if (index < FCount - 1)
        std::memmove(ItemPtr(index + 1), ItemPtr(index),
                     size_t(FCount - 1 - index) * size_t(FItemSize));
    std::memcpy(ItemPtr(index), copy, size_t(FItemSize));
    return index;
}

void TkwBaseList::InsertRaw(int32_t Index, const void* Item) {
    assert(Index >= 0 && Index <= FCount);
    // The caller picks the place, which may break the order, so the flag is dropped and Find goes
    // back to scanning. Duplicates are not looked for.
    FSorted = false;
    alignas(16) uint8_t copy[kMaxInlineItem];
    std::memcpy(copy, Item, size_t(FItemSize));
    SetCount(FCount + 1);
    std::memmove(ItemPtr(Index + 1), ItemPtr(Index),
                 size_t(FCount - 1 - Index) * size_t(FItemSize));
    std::memcpy(ItemPtr(Index), copy, size_t(FItemSize));
}

void TkwBaseList::AppendRaw(const void* Items, int32_t ACount) {
    // A sorted list takes no block, since adding at the end would break its order; nothing is
    // added and nothing reported.
    if (FSorted || ACount <= 0) return;
    // Items taken from this list's own buffer must survive its growth.
    const auto* src = static_cast<const uint8_t*>(Items);
    const bool own =
        FRawData && src >= FRawData && src < FRawData + size_t(FCapacity) * size_t(FItemSize);
    // The offset is taken before SetCount, because a grown buffer may lie elsewhere and src would
    // then point into freed memory.
    const size_t offset = own ? size_t(src - FRawData) : 0;
    const int32_t start = FCount;
    SetCount(FCount + ACount);
    std::memmove(ItemPtr(start), own ? FRawData + offset : src, size_t(ACount) * size_t(FItemSize));
}

void TkwBaseList::AppendDynArray(const TkwBaseList& Arr) {
    // The items are copied as bytes, so type and size must agree. Appending a list to itself does
    // nothing.
    if (Arr.FListType != FListType || Arr.FItemSize != FItemSize || &Arr == this) return;
    AppendRaw(Arr.FRawData, Arr.FCount);
}

void TkwBaseList::SwapItems(int32_t Index1, int32_t Index2, void* ASwapItemsBuf) {
    alignas(16) uint8_t local[kMaxInlineItem];
    // A buffer passed in must hold at least FItemSize bytes.
    void* buf = ASwapItemsBuf ? ASwapItemsBuf : local;
    std::memcpy(buf, ItemPtr(Index1), size_t(FItemSize));
    // With equal indexes source and target are the same bytes, which memmove allows and memcpy
    // does not.
    std::memmove(ItemPtr(Index1), ItemPtr(Index2), size_t(FItemSize));
    std::memcpy(ItemPtr(Index2), buf, size_t(FItemSize));
}

void TkwBaseList::Flip() {
    for (int32_t i = 0, j = FCount - 1; i < j; ++i, --j) SwapItems(i, j);
}

void TkwBaseList::CyclicShiftLeft(int32_t AValue) {
    if (AValue < 0 || FCount == 0) return;
    // Whole turns change nothing, so only the remainder counts: 9 on a list of 4 shifts by 1.
    const int32_t s = AValue % FCount;
    if (s == 0) return;
    // Rotating the bytes right by s items puts item k at k + s.
    auto* first = FRawData;
    auto* last = FRawData + size_t(FCount) * size_t(FItemSize);
    // With s = 1, A B C D becomes D A B C: the items move towards higher indexes.
    std::rotate(first, last - size_t(s) * size_t(FItemSize), last);
}

void TkwBaseList::CyclicShiftRight(int32_t AValue) {
    if (FCount == 0) return;
    // Expressed as the rest of a full turn: 1 on a list of 4 shifts by 3 the other way, and A B C
    // D becomes B C D A.
    CyclicShiftLeft(FCount - AValue);
}

bool TkwBaseList::IsEqual(const TkwBaseList* AList, const TkwObjProcCompare& Compare) const {
    // Lists are equal item by item in order; capacity, sorted flag and duplicate setting play no
    // part.
    if (!AList || AList->FCount != FCount || AList->FListType != FListType) return false;
    for (int32_t i = 0; i < FCount; ++i) {
        const int32_t c = Compare ? Compare(ItemPtr(i), AList->ItemPtr(i))
                                  : CompareItems(ItemPtr(i), AList->ItemPtr(i));
        if (c != 0) return false;
    }
    return true;
}

void TkwBaseList::Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort) {
    // Bounds outside the list are pulled in, so a caller may pass a range wider than the items.
    // FSorted is left as it is.
    if (FirstIndex < 0) FirstIndex = 0;
    if (LastIndex >= FCount) LastIndex = FCount - 1;
    // Items compared in place; the pivot and swaps through buffers on the stack.
    struct Items {
        TkwBaseList& List;
        alignas(16) uint8_t Pivot[kMaxInlineItem];
        alignas(16) uint8_t SwapBuf[kMaxInlineItem];
        int32_t Compare(int32_t i, int32_t j) const {
            return List.CompareItems(List.ItemPtr(i), List.ItemPtr(j));
        }
        // The pivot is a copy because swaps during the pass may move the item it came from.
        void TakePivot(int32_t i) { std::memcpy(Pivot, List.ItemPtr(i), size_t(List.FItemSize)); }
        int32_t CompareWithPivot(int32_t i) const {
            return List.CompareItems(List.ItemPtr(i), Pivot);
        }
        int32_t ComparePivotWith(int32_t j) const {
            return List.CompareItems(Pivot, List.ItemPtr(j));
        }
        void Swap(int32_t i, int32_t j) { List.SwapItems(i, j, SwapBuf); }
    } items{*this, {}, {}};
    ListQuickSort(items, FirstIndex, LastIndex, CountToUseSimpleSort);
}

std::string TkwBaseList::ToStr() const {
    std::string out;
    for (int32_t i = 0; i < FCount; ++i) {
        if (i) out += '|';
        const void* p = ItemPtr(i);
        switch (FListType) {
            case ltFPoint:
            case ltF2DPoint: {
                double v[3] = {0, 0, 0};
                // A 2D point fills two of the three values and is written with a third of 0: 1.5
                // and 2 give "1.5,2,0". FromStr drops that third value again.
                std::memcpy(v, p, FListType == ltFPoint ? 24 : 16);
                AppendNumber(out, v[0]);
                out += ',';
                AppendNumber(out, v[1]);
                out += ',';
                AppendNumber(out, v[2]);
                break;
            }
            case ltDouble:
            case ltFloat: {
                double v;
                std::memcpy(&v, p, sizeof v);
                AppendNumber(out, v);
                break;
            }
            case ltSingle: {
                // Shortest text of the Single itself, which reads back to the same Single.
                float v;
                std::memcpy(&v, p, sizeof v);
                AppendNumber(out, v);
                break;
            }
            case ltInt64: {
                int64_t v;
                std::memcpy(&v, p, sizeof v);
                AppendNumber(out, v);
                break;
            }
            case ltInteger: {
                int32_t v;
                std::memcpy(&v, p, sizeof v);
                AppendNumber(out, v);
                break;
            }
            default: {
                // The first machine word in upper-case hex.
                uint64_t v;
                // Reads 8 bytes, so a type that lands here needs items of at least that size;
                // whatever lies beyond them is not written. The value 255 gives "FF".
                std::memcpy(&v, p, sizeof v);
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
                for (char* c = buf; c != r.ptr; ++c)
                    if (*c >= 'a' && *c <= 'f') *c = char(*c - 'a' + 'A');
                out.append(buf, r.ptr);
                break;
            }
        }
    }
    return out;
}

int32_t TkwBaseList::FromStr(std::string_view AValue) {
    int32_t parts = 0;
    if (!AValue.empty()) {
        parts = int32_t(std::count(AValue.begin(), AValue.end(), '|')) + 1;
        // A bar at the end closes the last item and starts no new one: "1|2|" has 2 items, as
        // "1|2" has. An empty part between bars still counts and reads as 0.
        if (AValue.back() == '|') --parts;
    }
    // Replaces the old items. The new ones are written by position, without the ordering or
    // duplicate check of AddRaw.
    SetCount(parts);
    size_t pos = 0;
    for (int32_t k = 0; k < parts; ++k) {
        const size_t bar = AValue.find('|', pos);
        const std::string_view part =
            AValue.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos);
        pos = bar == std::string_view::npos ? AValue.size() : bar + 1;
        void* p = ItemPtr(k);
        switch (FListType) {
            case ltFPoint:
            case ltF2DPoint: {
                double v[3] = {0, 0, 0};
                size_t start = 0;
                // Coordinates that are missing stay 0, so "1,2" reads as 1, 2, 0. After a trailing
                // comma start equals the size, which substr still accepts.
                for (int c = 0; c < 3 && start <= part.size(); ++c) {
                    const size_t comma = part.find(',', start);
                    v[c] = LenientFloat<double>(part.substr(start, comma == std::string_view::npos
                                                                       ? std::string_view::npos
                                                                       : comma - start));
                    if (comma == std::string_view::npos) break;
                    start = comma + 1;
                }
                std::memcpy(p, v, FListType == ltFPoint ? 24 : 16);
                break;
            }
            case ltDouble:
            case ltFloat: {
                const double v = LenientFloat<double>(part);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case ltSingle: {
                const float v = LenientFloat<float>(part);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case ltInt64: {
                const int64_t v = StrictInteger<int64_t>(part);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case ltInteger: {
                const int32_t v = StrictInteger<int32_t>(part);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            default: {
                // Hex in either case, without a "0x" prefix, as written by ToStr.
                const uint64_t v = StrictInteger<uint64_t>(part, 16);
                std::memcpy(p, &v, sizeof v);
                break;
            }
        }
    }
    return parts;
}

void TkwInt64List::Changed() {
    // Zeroes the whole buffer, spare room included, and leaves the count alone.
    if (Capacity() > 0) std::memset(RawData(), 0, size_t(Capacity()) * sizeof(int64_t));
}

int32_t TkwInt64List::Remove(int64_t AItem) {
    const int32_t i = IndexOf(AItem);
    // The result is the index the item had before removal, or negative when there was none; later
    // items have moved down by one.
    if (i >= 0) Delete(i);
    return i;
}

void TFPointList::AppendArray(const IkwArrayFPoint& NewItems) {
    const int32_t n = NewItems.GetFPointCount();
    for (int32_t i = 0; i < n; ++i) Add(NewItems.GetFPoint(i));
}

int32_t TkwPointerList::Remove(const void* Item) {
    const int32_t i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

void TkwPointerList::Sort(int32_t FirstIndex, int32_t LastIndex, int32_t CountToUseSimpleSort) {
    // Unlike the base Sort this also marks the list as sorted. SetSorted would not do here, as it
    // calls Sort itself. After sorting just a part, Find works only if the rest is in order too.
    SetSortedFlag(true);
    TkwBaseList::Sort(FirstIndex, LastIndex, CountToUseSimpleSort);
}

TkwList::TkwList() {
    // CompareItems below hands over the stored pointers, so the comparer must take pointer values,
    // not addresses of items.
    SetProcCompare(GetDefaultProcCompare());
    SetCapacity(4);
}

int32_t TkwList::CompareItems(const void* A, const void* B) const {
    // A and B are the addresses of the slots; a custom comparer set on this list receives what the
    // slots hold.
    const void* a;
    const void* b;
    std::memcpy(&a, A, sizeof a);
    std::memcpy(&b, B, sizeof b);
    return ProcCompare()(a, b);
}

TkwObjProcCompare TkwList::GetDefaultProcCompare() const {
    return &TkwTypeComparer::CmpPointer;
}

TkwUInt64Pairs::TkwUInt64Pairs() {
    FPairs.SetDuplicates(dupIgnore);
    // The lambda reads FActivePairValue through this, so a switch takes effect at once, but the
    // object must stay at its address. Pairs compare by the active half alone: under apFirst, {1,
    // 10} and {1, 20} are equal, and dupIgnore keeps one.
    FPairs.SetProcCompare([this](const void* A, const void* B) {
        TkwUInt64Pair a, b;
        std::memcpy(&a, A, sizeof a);
        std::memcpy(&b, B, sizeof b);
        return FActivePairValue == apFirst ? TkwTypeComparer::CmpUInt64(a.First, b.First)
                                           : TkwTypeComparer::CmpUInt64(a.Second, b.Second);
    });
    FPairs.SetSorted(true);
    FPairs.SetCapacity(1024);
}

int32_t TkwUInt64Pairs::AddPair(uint64_t AFirt, uint64_t ASecond) {
    return FPairs.Add({AFirt, ASecond});
}

int32_t TkwUInt64Pairs::IndexOf(uint64_t Value) const {
    // Both halves hold the value, so the key matches whichever half is active.
    const TkwUInt64Pair key{Value, Value};
    return FPairs.IndexOfKey(key);
}

void TkwUInt64Pairs::SetActivePairValue(TkwActivePairValue Value) {
    if (Value == FActivePairValue) return;
    FActivePairValue = Value;
    // The order belongs to the other half, and a sorted search needs it rebuilt under the new one.
    // Indexes obtained before the switch no longer hold.
    if (FPairs.Sorted()) FPairs.Sort(13);
}

}  // namespace ravlin
