#pragma once
// Items a reader reads one object at a time, in slots the thread keeps from object to object so
// that the slots (and the room of their texts) are made once; a large object's are not kept for
// the rest of the thread. Slots are made only for items read, so their number is bounded by the
// file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ravlin {

template <class T, size_t Kept>
class TdwgThreadSlots {
public:
    TdwgThreadSlots() : FSlots(Slots()) {}
    TdwgThreadSlots(const TdwgThreadSlots&) = delete;
    TdwgThreadSlots& operator=(const TdwgThreadSlots&) = delete;
    ~TdwgThreadSlots() {
        if (FSlots.size() > Kept) std::vector<T>().swap(FSlots);
    }

    // The slot the next item is read into; it counts once taken.
    T& Next() {
        if (FCount == FMade) [[unlikely]]
            Make();
        return FAt[FCount];
    }
    void Take() { ++FCount; }
    void Drop() { --FCount; }
    std::span<const T> Items() const { return {FAt, FCount}; }

private:
    // One slot more; the slots' place is held here, not asked of the thread's list each item.
    void Make() {
        FSlots.emplace_back();
        FAt = FSlots.data();
        FMade = FSlots.size();
    }

    static std::vector<T>& Slots() {
        // Not named "slots": Qt's headers make that word a macro.
        thread_local std::vector<T> kept;
        return kept;
    }

    std::vector<T>& FSlots;
    T* FAt = FSlots.data();
    size_t FMade = FSlots.size();
    size_t FCount = 0;
};

// Bytes a reader copies one object's data into, kept on the thread from object to object and
// not filled first; more than Kept are given back once the object is read.
template <size_t Kept>
class TdwgThreadBytes {
public:
    TdwgThreadBytes() = default;
    TdwgThreadBytes(const TdwgThreadBytes&) = delete;
    TdwgThreadBytes& operator=(const TdwgThreadBytes&) = delete;
    ~TdwgThreadBytes() {
        if (Held().Size > Kept) Held() = {};
    }

    // Room for N bytes, in place of any taken before.
    uint8_t* Take(size_t n) {
        THeld& held = Held();
        if (held.Size < n) held = {std::make_unique_for_overwrite<uint8_t[]>(n), n};
        return held.Bytes.get();
    }

private:
    struct THeld {
        std::unique_ptr<uint8_t[]> Bytes;
        size_t Size = 0;
    };
    static THeld& Held() {
        thread_local THeld held;
        return held;
    }
};

}  // namespace ravlin
