/*
 * Keeps a list of typed, coded values, the extended data attached to drawing objects, and looks
 * them up by position or by code. The items lie in FData, while their texts and binary blocks
 * share one byte buffer, FStore. A text item holds a view into that buffer and a binary item holds
 * an offset, so whenever the buffer moves MoveTexts must rebase the views. Most access by index
 * goes through Locate, which reads the number as a code or as a position depending on the UseCode
 * flag. Typed getters answer with a zero or empty value when the item is absent or of another
 * type.
 */
#include "CAD/base/ExtendedData.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace ravlin {

std::string_view TkwCADExtendedData::LeadingChars(std::string_view s, size_t max) {
    if (s.size() <= max) return s;  // no more characters than bytes
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others start a new
        // one. The cut falls just before character max + 1 and leaves the last one kept whole.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == max) return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A character that is no hex digit counts as 0, so "G1" reads as 1 and does not stop the
    // conversion.
    return 0;
}

// One shared empty item, so that lookups returning a reference have something valid to refer to
// when nothing is found.
const TkwExtData& EmptyItem() {
    static const TkwExtData empty;
    return empty;
}

}  // namespace

// The stable sort keeps items of equal code in the order they were added. Positions obtained
// earlier may no longer fit afterwards, and switching the flag off does not bring the old order
// back.
void TkwCADExtendedData::SetSorted(bool value) {
    FFlags = value ? uint8_t(FFlags | 2) : uint8_t(FFlags & ~2);
    if (value)
        std::stable_sort(FData.begin(), FData.end(), [](const TkwExtData& a, const TkwExtData& b) {
            return a.ECode < b.ECode;
        });
}

void TkwCADExtendedData::SetUseCode(bool value) {
    FFlags = value ? uint8_t(FFlags | 1) : uint8_t(FFlags & ~1);
}

std::unique_ptr<TkwCADExtendedData> TkwCADExtendedData::Create() const {
    return std::make_unique<TkwCADExtendedData>();
}

// The list must already be in code order. The new item goes behind those of the same code: with
// codes 1000, 1040, 1070, another 1040 lands at position 2. The reference holds only until the
// list next changes.
TkwExtData& TkwCADExtendedData::NewSortedItem(TkwExtDataType type, int16_t code,
                                              int32_t& position) {
    TkwExtData& d = *FData.emplace(
        std::upper_bound(FData.begin(), FData.end(), code,
                         [](int16_t c, const TkwExtData& item) { return c < item.ECode; }));
    d.EType = type;
    d.ECode = code;
    position = static_cast<int32_t>(&d - FData.data());
    return d;
}

int32_t TkwCADExtendedData::AddBinary(int16_t code, std::string_view hexData) {
    // Two digits make one byte and an odd last digit is dropped: "0AFF1" gives the bytes 0A and
    // FF.
    size_t n = std::min(hexData.size() / 2, MaxBinaryLength);
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] =
            static_cast<uint8_t>(HexDigit(hexData[2 * i]) * 16 + HexDigit(hexData[2 * i + 1]));
    return AddBinary(code, static_cast<uint8_t>(n), bytes.data());
}

// Writes the number of points first and the points after it, so a reader knows how many to take.
// The result belongs to the count item, not to a point; an empty list adds nothing and gives -1.
int32_t TkwCADExtendedData::AddListPoints(int16_t codeCount, int16_t codePoint,
                                          const std::vector<TFPoint>& list) {
    if (list.empty()) return -1;
    int32_t result = AddInt(codeCount, static_cast<int32_t>(list.size()));
    for (const TFPoint& p : list) AddPoint(codePoint, p);
    return result;
}

int32_t TkwCADExtendedData::AddListPoints2D(int16_t codeCount, int16_t codePoint,
                                            const std::vector<TF2DPoint>& list) {
    if (list.empty()) return -1;
    int32_t result = AddInt(codeCount, static_cast<int32_t>(list.size()));
    for (const TF2DPoint& p : list) AddPoint2D(codePoint, p);
    return result;
}

// The AddComplex methods write a pair: the caller's own code as a 1070 value, then the value under
// the DXF code for its type. The result is that of the second item, and GetInt16Before can read
// the code back from the item in front of it.
int32_t TkwCADExtendedData::AddComplexInt16(int16_t codeValue, int16_t value) {
    AddInt16(1070, codeValue);
    return AddInt16(1070, value);
}

int32_t TkwCADExtendedData::AddComplexInt32(int16_t codeValue, int32_t value) {
    AddInt16(1070, codeValue);
    return AddInt(1071, value);
}

int32_t TkwCADExtendedData::AddComplexDouble(int16_t codeValue, double value) {
    AddInt16(1070, codeValue);
    return AddDouble(1040, value);
}

int32_t TkwCADExtendedData::AddComplexString(int16_t codeValue, std::string_view value) {
    AddInt16(1070, codeValue);
    return AddString(1000, value);
}

int32_t TkwCADExtendedData::AddComplexPoint(int16_t codeValue, const TFPoint& value) {
    AddInt16(1070, codeValue);
    return AddPoint(1010, value);
}

void TkwCADExtendedData::AssignData(const TkwCADExtendedData& source) {
    // Clear below would destroy the source if an object were assigned to itself.
    if (&source == this) return;
    Clear();
    FFlags = source.FFlags;
    // The store first, while there are no items whose texts it would move.
    Grow(source.FStoreSize, true);
    if (source.FStoreSize > 0) std::memcpy(FStore.get(), source.FStore.get(), source.FStoreSize);
    FStoreSize = source.FStoreSize;
    FData.reserve(source.FData.size());
    // Items are already in the source's order; sorted or not, they stay in it.
    for (const TkwExtData& d : source.FData) FData.push_back(d);
    // The copied items still view the source's buffer until this call points them at the same
    // offsets in the new one. It has to come after the items are in the list.
    MoveTexts(source.FStore.get(), FStore.get());
}

// With UseCode on, 1070 means the first item with that code; with it off, it means position 1070.
// Gives -1 when there is no such item.
int32_t TkwCADExtendedData::Locate(int32_t index) const {
    if (UseCode()) return IndexOfCode(static_cast<int16_t>(index));
    return (index >= 0 && index < DataCount()) ? index : -1;
}

// An item of another type counts as not found, so values are not converted between types.
const TkwExtData* TkwCADExtendedData::Find(int32_t index, TkwExtDataType type) const {
    int32_t pos = Locate(index);
    if (pos < 0 || FData[size_t(pos)].EType != type) return nullptr;
    return &FData[size_t(pos)];
}

template <auto Field>
auto TkwCADExtendedData::FieldOf(int32_t index, TkwExtDataType type) const {
    using T = std::remove_cvref_t<decltype(std::declval<TkwExtData>().*Field)>;
    const TkwExtData* d = Find(index, type);
    // A missing item reads the same as a stored zero; callers that must tell them apart can check
    // GetDataType or HasCode first.
    return d ? d->*Field : T{};
}

TkwExtData* TkwCADExtendedData::FindMutable(int32_t index) {
    int32_t pos = Locate(index);
    return pos < 0 ? nullptr : &FData[size_t(pos)];
}

const TkwExtData& TkwCADExtendedData::GetData(int32_t index) const {
    int32_t pos = Locate(index);
    return pos < 0 ? EmptyItem() : FData[size_t(pos)];
}

// Takes a position whatever UseCode says, which suits loops over the whole list.
const TkwExtData& TkwCADExtendedData::Item(int32_t position) const {
    return (position >= 0 && position < DataCount()) ? FData[size_t(position)] : EmptyItem();
}

TkwExtDataType TkwCADExtendedData::GetDataType(int32_t index) const {
    return GetData(index).EType;
}

int32_t TkwCADExtendedData::GetDataCode(int32_t position) const {
    if (position < 0 || position >= DataCount()) return -1;
    return FData[size_t(position)].ECode;
}

uint8_t TkwCADExtendedData::GetDataByte(int32_t index) const {
    return FieldOf<&TkwExtData::Byte>(index, edtByte);
}

int16_t TkwCADExtendedData::GetDataInt16(int32_t index) const {
    return FieldOf<&TkwExtData::Int16>(index, edtInt16);
}

int32_t TkwCADExtendedData::GetDataInt(int32_t index) const {
    return FieldOf<&TkwExtData::Int>(index, edtInt);
}

int64_t TkwCADExtendedData::GetDataInt64(int32_t index) const {
    return FieldOf<&TkwExtData::Int64>(index, edtInt64);
}

float TkwCADExtendedData::GetDataSingle(int32_t index) const {
    return FieldOf<&TkwExtData::Single>(index, edtSingle);
}

double TkwCADExtendedData::GetDataDouble(int32_t index) const {
    return FieldOf<&TkwExtData::Double>(index, edtDouble);
}

std::string TkwCADExtendedData::GetDataString(int32_t index) const {
    return std::string(FieldOf<&TkwExtData::Bytes>(index, edtString));
}

TFPoint TkwCADExtendedData::GetDataPoint(int32_t index) const {
    return FieldOf<&TkwExtData::Point>(index, edtF3DPoint);
}

TF2DPoint TkwCADExtendedData::GetDataPoint2D(int32_t index) const {
    return FieldOf<&TkwExtData::Point2D>(index, edtF2DPoint);
}

TkwObject* TkwCADExtendedData::GetDataObject(int32_t index) const {
    return FieldOf<&TkwExtData::Object>(index, edtObject);
}

// The pointer leads to the length byte, with the data behind it, and is null when there is no
// block.
const uint8_t* TkwCADExtendedData::GetDataBinary(int32_t index) const {
    const TkwExtData* d = Find(index, edtBinary);
    return d ? BinaryOf(*d).data() : nullptr;
}

void TkwCADExtendedData::Reserve(size_t items, size_t storeBytes) {
    FData.reserve(FData.size() + items);
    Grow(storeBytes, true);
}

void TkwCADExtendedData::Regrow(size_t n, bool exact) {
    // Growing to at least twice the capacity keeps repeated additions cheap: with 100 of 128 bytes
    // used, 10 more give 256. An exact request gets just 110.
    const size_t capacity = exact ? FStoreSize + n : std::max(FStoreSize + n, 2 * FStoreCapacity);
    // Left as it comes: every byte up to the size is written before it is read.
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (FStoreSize > 0) std::memcpy(grown.get(), FStore.get(), FStoreSize);
    // The old buffer must still be alive here, since each text's offset is measured from its
    // start; only then may it be replaced.
    MoveTexts(FStore.get(), grown.get());
    FStore = std::move(grown);
    FStoreCapacity = capacity;
}

// A text's offset from the old start is added to the new one. Empty texts have nothing in the
// buffer to follow, and binary items hold offsets that stay valid after a move.
void TkwCADExtendedData::MoveTexts(const uint8_t* from, const uint8_t* to) {
    for (TkwExtData& d : FData)
        if (d.EType == edtString && !d.Bytes.empty())
            d.Bytes = {reinterpret_cast<const char*>(to) +
                           (reinterpret_cast<const uint8_t*>(d.Bytes.data()) - from),
                       d.Bytes.size()};
}

// The first byte at the offset is the length, and the span includes it: a length byte of 3 gives
// four bytes.
std::span<const uint8_t> TkwCADExtendedData::BinaryOf(const TkwExtData& item) const {
    if (item.EType != edtBinary || item.Block < 0 || size_t(item.Block) >= FStoreSize) return {};
    const size_t at = size_t(item.Block);
    return {FStore.get() + at, size_t(FStore[at]) + 1};
}

// Changes only an item that already has this type; otherwise nothing happens and the caller is not
// told.
void TkwCADExtendedData::SetDataByte(int32_t index, uint8_t value) {
    if (TkwExtData* d = FindMutable(index); d && d->EType == edtByte) d->Byte = value;
}

void TkwCADExtendedData::SetDataInt64(int32_t index, int64_t value) {
    if (TkwExtData* d = FindMutable(index); d && d->EType == edtInt64) d->Int64 = value;
}

void TkwCADExtendedData::SetDataCode(int32_t index, int16_t code) {
    if (TkwExtData* d = FindMutable(index)) d->ECode = code;
}

void TkwCADExtendedData::SetDataString(int32_t index, std::string_view value) {
    const int32_t position = Locate(index);
    if (position < 0 || FData[size_t(position)].EType != edtString) return;
    const std::string_view text = KeepText(LeadingChars(value, MaxStringLength));
    FData[size_t(position)].Bytes = text;
}

// Takes a position, not a code. The old value is discarded unless the type stays the same, in
// which case the item is left untouched.
void TkwCADExtendedData::ChangeType(int32_t position, TkwExtDataType newType) {
    if (position < 0 || position >= DataCount()) return;
    TkwExtData& d = FData[size_t(position)];
    if (d.EType == newType) return;
    d.EType = newType;
    d.Point = TFPoint{0, 0, 0};
    d.Bytes = {};
    if (newType == edtObject) d.Object = nullptr;
    // Offset 0 is a valid block, so -1 marks a binary item without data; BinaryOf then gives an
    // empty span.
    if (newType == edtBinary) d.Block = -1;
}

void TkwCADExtendedData::Delete(int32_t index) {
    int32_t pos = Locate(index);
    if (pos < 0) return;
    FData.erase(FData.begin() + pos);
    // Removing the last item also gives back the shared buffer.
    if (FData.empty()) Clear();
}

void TkwCADExtendedData::Clear() {
    // Swapping with an empty vector frees the memory, which clear() would keep. The flags are not
    // touched, so sorting and lookup by code stay as they were set.
    std::vector<TkwExtData>().swap(FData);
    FStore.reset();
    FStoreSize = FStoreCapacity = 0;
}

// Both searches give the first of several items with the same code. The binary one relies on the
// list being in code order.
int32_t TkwCADExtendedData::IndexOfCode(int16_t code) const {
    if (Sorted()) {
        auto it = std::lower_bound(FData.begin(), FData.end(), code,
                                   [](const TkwExtData& d, int16_t c) { return d.ECode < c; });
        return (it != FData.end() && it->ECode == code) ? static_cast<int32_t>(it - FData.begin())
                                                        : -1;
    }
    for (size_t i = 0; i < FData.size(); ++i)
        if (FData[i].ECode == code) return static_cast<int32_t>(i);
    return -1;
}

bool TkwCADExtendedData::HasCode(int16_t code, int32_t* index) const {
    int32_t i = IndexOfCode(code);
    if (i < 0) return false;
    // Written only on success, and the caller may pass null when the position is of no interest.
    if (index) *index = i;
    return true;
}

bool TkwCADExtendedData::IsEqualName(std::string_view name) const {
    // In DXF, 1001 marks the application name that opens a group of extended data, so only the
    // first item is looked at.
    return !FData.empty() && FData[0].EType == edtString && FData[0].ECode == 1001 &&
           SameTextAscii(FData[0].Bytes, name);
}

bool TkwCADExtendedData::IsEqualSubName(std::string_view name) const {
    return FData.size() >= 2 && FData[1].EType == edtString && FData[1].ECode == 1000 &&
           SameTextAscii(FData[1].Bytes, name);
}

// Takes a position; the first item has nothing before it. On failure the value is left as it was.
bool TkwCADExtendedData::GetInt16Before(int32_t index, int16_t& value) const {
    if (index <= 0 || index >= DataCount()) return false;
    const TkwExtData& d = FData[size_t(index - 1)];
    if (d.EType != edtInt16 || d.ECode != 1070) return false;
    value = d.Int16;
    return true;
}

// Scans for the number that follows a 70 inside a group. For the items text 1000 "NAME", text 1002
// "{", Int16 70, Int16 5, it sets the name to "NAME" and the type to 5 and returns 4, the position
// after the match. Without a match the type stays -1 and the result is the position after the last
// item scanned. The name is the latest 1000 text met, inside a group or not.
int32_t TkwCADExtendedData::ExtractEEDType(std::string& groupName, int32_t maxDataIndex,
                                           int32_t& entTypeNum) const {
    groupName.clear();
    entTypeNum = -1;
    int32_t last = std::min(maxDataIndex, DataCount() - 1);
    bool inGroup = false;
    int32_t pending = 0;
    int32_t i = 0;
    for (; i <= last; ++i) {
        const TkwExtData& d = FData[size_t(i)];
        switch (d.EType) {
            case edtByte:
                // A byte item of 0 opens a group as the text "{" does; another value closes it.
                inGroup = d.Byte == 0;
                break;
            case edtString:
                if (d.ECode == 1000)
                    groupName = d.Bytes;
                else if (d.ECode == 1002)
                    inGroup = d.Bytes == "{";
                break;
            case edtInt16:
                if (!inGroup) break;
                if (pending == 0) {
                    // Takes the first nonzero number of a group. If that is not 70 it is never
                    // replaced, so the scan goes on without finding a type.
                    pending = d.Int16;
                } else if (pending == 70) {
                    entTypeNum = d.Int16;
                    return i + 1;
                }
                break;
            case edtInt:
                // The type may also come as a 32-bit value, but the 70 before it must be an Int16
                // item.
                if (inGroup && pending == 70) {
                    entTypeNum = d.Int;
                    return i + 1;
                }
                break;
            default:
                break;
        }
    }
    return i;
}

}  // namespace ravlin
