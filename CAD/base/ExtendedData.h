#pragma once
// Extended entity data: an ordered list of (group code, typed value) items. The container knows
// group codes only by number; readers fill it, the model and the writers pass it on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/BaseTypes.h"

namespace ravlin {

class TkwObject;

enum TkwExtDataType : uint8_t {
    edtUndefined,
    edtByte,
    edtInt16,
    edtInt,
    edtInt64,
    edtSingle,
    edtDouble,
    edtString,
    edtF2DPoint,
    edtF3DPoint,
    edtBinary,
    edtObject
};

// One item. Scalars and points live in the item itself; a text and a binary block are held by
// the container, in one store for all of them (a load reads thousands); an object is a reference
// only.
struct TkwExtData {
    TkwExtDataType EType = edtUndefined;
    int16_t ECode = 0;
    union {
        uint8_t Byte;
        int16_t Int16;
        int32_t Int;
        int64_t Int64;
        float Single;
        double Double;
        TF2DPoint Point2D;
        TFPoint Point;
        TkwObject* Object;
        // edtBinary: where its block starts in its container's store; -1 for none.
        int64_t Block;
    };
    // edtString: the text, in its container's store. Like a reference to the item, it holds
    // while nothing is added to or changed in the container.
    std::string_view Bytes;

    TkwExtData() : Point{0, 0, 0} {}
};

class TkwCADExtendedData {
public:
    static constexpr size_t MaxStringLength = 255;
    static constexpr size_t MaxBinaryLength = 255;

    TkwCADExtendedData() = default;
    TkwCADExtendedData(const TkwCADExtendedData&) = delete;
    TkwCADExtendedData& operator=(const TkwCADExtendedData&) = delete;
    // Takes the source's items and store as they lie (the texts stay where they are); the
    // source is left empty.
    TkwCADExtendedData(TkwCADExtendedData&& source) noexcept
        : FData(std::move(source.FData)),
          FStore(std::move(source.FStore)),
          FStoreSize(std::exchange(source.FStoreSize, 0)),
          FStoreCapacity(std::exchange(source.FStoreCapacity, 0)),
          FFlags(source.FFlags) {}
    virtual ~TkwCADExtendedData() = default;

    virtual bool UseCode() const { return (FFlags & 1) != 0; }
    virtual void SetSorted(bool value);
    virtual void SetUseCode(bool value);
    bool Sorted() const { return (FFlags & 2) != 0; }
    // A new empty container of the same class.
    virtual std::unique_ptr<TkwCADExtendedData> Create() const;

    int32_t DataCount() const { return static_cast<int32_t>(FData.size()); }

    int32_t AddByte(int16_t code, uint8_t data);
    int32_t AddInt16(int16_t code, int16_t data);
    int32_t AddInt(int16_t code, int32_t data);
    int32_t AddInt64(int16_t code, int64_t data);
    int32_t AddSingle(int16_t code, float data);
    int32_t AddDouble(int16_t code, double data);
    // Keeps the first 255 characters.
    int32_t AddString(int16_t code, std::string_view data);
    int32_t AddPoint(int16_t code, const TFPoint& data);
    int32_t AddPoint2D(int16_t code, const TF2DPoint& data);
    int32_t AddObject(int16_t code, TkwObject* data);
    // Zero bytes when data is null.
    int32_t AddBinary(int16_t code, uint8_t count, const uint8_t* data);
    // Two hexadecimal digits a byte; an odd last digit is ignored; at most 255 bytes are kept,
    // since the block's length is one byte.
    int32_t AddBinary(int16_t code, std::string_view hexData);
    // Room for so many items more and so many bytes more of texts and binary blocks (each
    // block's length byte included), for a reader that knows all it will add: made once,
    // nothing moved after.
    void Reserve(size_t items, size_t storeBytes);
    // For a reader that reads its texts and blocks straight into the store and adds the items
    // naming them after (AddItems): n bytes at the store's end to fill, starting at the offset
    // given in at. A store that must grow gets room for at least `room` bytes more, a bound the
    // reader knows for all it will take, so that it grows once.
    uint8_t* TakeStore(size_t n, size_t room, size_t& at);
    // The text of size bytes taken at at, as the item of a text added by position keeps it: its
    // first 255 characters.
    std::string_view StoredText(size_t at, size_t size) const;
    // N new empty items at the end of an unsorted container, for a reader to fill: a text's
    // view from StoredText once nothing more is taken, a block's offset from TakeStore.
    std::span<TkwExtData> AddItems(size_t n);
    // The last n items taken back: those a reader added and did not fill.
    void TakeBackItems(size_t n) { FData.resize(FData.size() - n); }
    // A count item (edtInt) under codeCount, then one item per point; -1 for an empty list.
    int32_t AddListPoints(int16_t codeCount, int16_t codePoint, const std::vector<TFPoint>& list);
    int32_t AddListPoints2D(int16_t codeCount, int16_t codePoint,
                            const std::vector<TF2DPoint>& list);
    virtual int32_t AddComplexInt16(int16_t codeValue, int16_t value);
    virtual int32_t AddComplexInt32(int16_t codeValue, int32_t value);
    virtual int32_t AddComplexDouble(int16_t codeValue, double value);
    virtual int32_t AddComplexString(int16_t codeValue, std::string_view value);
    virtual int32_t AddComplexPoint(int16_t codeValue, const TFPoint& value);
    // Clears this container, takes the source's flags and copies its items by position.
    virtual void AssignData(const TkwCADExtendedData& source);

    // Index is a group code when UseCode is on, else a position. An absent item, or one of
    // another type than the getter's, gives the empty value.
    const TkwExtData& GetData(int32_t index) const;
    // The item at a position, whatever UseCode says; the empty item when absent.
    const TkwExtData& Item(int32_t position) const;
    TkwExtDataType GetDataType(int32_t index) const;
    // Always by position; -1 when absent.
    int32_t GetDataCode(int32_t position) const;
    uint8_t GetDataByte(int32_t index) const;
    int16_t GetDataInt16(int32_t index) const;
    int32_t GetDataInt(int32_t index) const;
    int64_t GetDataInt64(int32_t index) const;
    float GetDataSingle(int32_t index) const;
    double GetDataDouble(int32_t index) const;
    std::string GetDataString(int32_t index) const;
    TFPoint GetDataPoint(int32_t index) const;
    TF2DPoint GetDataPoint2D(int32_t index) const;
    TkwObject* GetDataObject(int32_t index) const;
    // The block (length byte first); null when absent or not binary.
    const uint8_t* GetDataBinary(int32_t index) const;
    // The block of one of this container's items: the length byte, then the data bytes; empty
    // when it is not binary or has none.
    std::span<const uint8_t> BinaryOf(const TkwExtData& item) const;

    void SetDataByte(int32_t index, uint8_t value);
    void SetDataInt64(int32_t index, int64_t value);
    void SetDataCode(int32_t index, int16_t code);
    void SetDataString(int32_t index, std::string_view value);
    // By position: a new empty value of the new type.
    void ChangeType(int32_t position, TkwExtDataType newType);
    void Delete(int32_t index);
    void Clear();

    int32_t IndexOfCode(int16_t code) const;
    bool HasCode(int16_t code, int32_t* index = nullptr) const;
    bool IsEqualName(std::string_view name) const;
    bool IsEqualSubName(std::string_view name) const;
    bool GetInt16Before(int32_t index, int16_t& value) const;
    // Finds an entity-type marker: the group name under 1000 and the number following a 70
    // inside a "{" group. Answers the position after the last item examined.
    int32_t ExtractEEDType(std::string& groupName, int32_t maxDataIndex, int32_t& entTypeNum) const;

private:
    // A new item of type and code, empty, at its place; position receives where.
    TkwExtData& NewItem(TkwExtDataType type, int16_t code, int32_t& position);
    // The same for a sorted container: after the last item of its code.
    TkwExtData& NewSortedItem(TkwExtDataType type, int16_t code, int32_t& position);
    // A new item whose whole value is one field.
    template <auto Field, class T>
    int32_t Put(TkwExtDataType type, int16_t code, const T& value);
    // The position an index stands for, -1 when absent.
    int32_t Locate(int32_t index) const;
    const TkwExtData* Find(int32_t index, TkwExtDataType type) const;
    // The one field that holds the value of an item of type; its empty value when the item is
    // absent or of another type.
    template <auto Field>
    auto FieldOf(int32_t index, TkwExtDataType type) const;
    TkwExtData* FindMutable(int32_t index);
    // Room in the store for n bytes more, at least; the texts follow the store when it moves.
    // Asked for every block and text: the check is inline, the move is not.
    void Grow(size_t n, bool exact) {
        if (n > FStoreCapacity - FStoreSize) Regrow(n, exact);
    }
    void Regrow(size_t n, bool exact);
    // Points the texts that are in the store at from to the same places in a copy at to.
    void MoveTexts(const uint8_t* from, const uint8_t* to);
    // Where data lies in the store; -1 when it lies elsewhere.
    ptrdiff_t OwnOffset(const uint8_t* data) const;
    // The text copied to the end of the store; it may be one of the store's own.
    std::string_view KeepText(std::string_view text);
    // The first max characters of a UTF-8 text, never splitting a character.
    static std::string_view LeadingChars(std::string_view s, size_t max);

    std::vector<TkwExtData> FData;
    // The texts and binary blocks, one after the other; a deleted or replaced item's stays until
    // Clear.
    std::unique_ptr<uint8_t[]> FStore;
    size_t FStoreSize = 0;
    size_t FStoreCapacity = 0;
    uint8_t FFlags = 0;
};

// The adders are inline: a load adds thousands of items, nearly all at the end of the list, and
// a reader's loop that adds them keeps its registers across each.

inline TkwExtData& TkwCADExtendedData::NewItem(TkwExtDataType type, int16_t code,
                                               int32_t& position) {
    if (Sorted()) [[unlikely]]
        return NewSortedItem(type, code, position);
    TkwExtData& d = FData.emplace_back();
    d.EType = type;
    d.ECode = code;
    position = static_cast<int32_t>(FData.size() - 1);
    return d;
}

template <auto Field, class T>
int32_t TkwCADExtendedData::Put(TkwExtDataType type, int16_t code, const T& value) {
    int32_t position;
    NewItem(type, code, position).*Field = value;
    return position;
}

inline int32_t TkwCADExtendedData::AddByte(int16_t code, uint8_t data) {
    return Put<&TkwExtData::Byte>(edtByte, code, data);
}

inline int32_t TkwCADExtendedData::AddInt16(int16_t code, int16_t data) {
    return Put<&TkwExtData::Int16>(edtInt16, code, data);
}

inline int32_t TkwCADExtendedData::AddInt(int16_t code, int32_t data) {
    return Put<&TkwExtData::Int>(edtInt, code, data);
}

inline int32_t TkwCADExtendedData::AddInt64(int16_t code, int64_t data) {
    return Put<&TkwExtData::Int64>(edtInt64, code, data);
}

inline int32_t TkwCADExtendedData::AddSingle(int16_t code, float data) {
    return Put<&TkwExtData::Single>(edtSingle, code, data);
}

inline int32_t TkwCADExtendedData::AddDouble(int16_t code, double data) {
    return Put<&TkwExtData::Double>(edtDouble, code, data);
}

inline int32_t TkwCADExtendedData::AddString(int16_t code, std::string_view data) {
    const std::string_view text =
        KeepText(data.size() <= MaxStringLength ? data : LeadingChars(data, MaxStringLength));
    int32_t position;
    NewItem(edtString, code, position).Bytes = text;
    return position;
}

inline int32_t TkwCADExtendedData::AddPoint(int16_t code, const TFPoint& data) {
    return Put<&TkwExtData::Point>(edtF3DPoint, code, data);
}

inline int32_t TkwCADExtendedData::AddPoint2D(int16_t code, const TF2DPoint& data) {
    return Put<&TkwExtData::Point2D>(edtF2DPoint, code, data);
}

inline int32_t TkwCADExtendedData::AddObject(int16_t code, TkwObject* data) {
    return Put<&TkwExtData::Object>(edtObject, code, data);
}

inline ptrdiff_t TkwCADExtendedData::OwnOffset(const uint8_t* data) const {
    // Compared as addresses: the data may lie in any other block.
    const auto at = reinterpret_cast<uintptr_t>(data);
    const auto store = reinterpret_cast<uintptr_t>(FStore.get());
    return data && store && at >= store && at - store < FStoreSize ? ptrdiff_t(at - store) : -1;
}

inline int32_t TkwCADExtendedData::AddBinary(int16_t code, uint8_t count, const uint8_t* data) {
    const size_t at = FStoreSize;
    // A block of this container copied into it again moves with the store as it grows.
    const ptrdiff_t own = OwnOffset(data);
    Grow(1 + size_t(count), false);
    uint8_t* block = FStore.get() + at;
    block[0] = count;
    if (!data)
        std::memset(block + 1, 0, count);
    else if (count > 0)
        std::memcpy(block + 1, own >= 0 ? FStore.get() + own : data, count);
    FStoreSize = at + 1 + count;
    return Put<&TkwExtData::Block>(edtBinary, code, int64_t(at));
}

inline uint8_t* TkwCADExtendedData::TakeStore(size_t n, size_t room, size_t& at) {
    if (n > FStoreCapacity - FStoreSize) [[unlikely]]
        Regrow(n > room ? n : room, true);
    at = FStoreSize;
    FStoreSize += n;
    return FStore.get() + at;
}

inline std::string_view TkwCADExtendedData::StoredText(size_t at, size_t size) const {
    if (size == 0) return {};
    const std::string_view text(reinterpret_cast<const char*>(FStore.get()) + at, size);
    return size <= MaxStringLength ? text : LeadingChars(text, MaxStringLength);
}

inline std::span<TkwExtData> TkwCADExtendedData::AddItems(size_t n) {
    const size_t first = FData.size();
    FData.resize(first + n);
    return {FData.data() + first, n};
}

inline std::string_view TkwCADExtendedData::KeepText(std::string_view text) {
    if (text.empty()) return {};
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const ptrdiff_t own = OwnOffset(data);
    Grow(text.size(), false);
    uint8_t* kept = FStore.get() + FStoreSize;
    std::memcpy(kept, own >= 0 ? FStore.get() + own : data, text.size());
    FStoreSize += text.size();
    return {reinterpret_cast<const char*>(kept), text.size()};
}

}  // namespace ravlin
