#pragma once
// Items a reader reads one object at a time, in slots the thread keeps from object to object so
// that the slots (and the room of their texts) are made once; a large object's are not kept for
// the rest of the thread. Slots are made only for items read, so their number is bounded by the
// file.
#include <cstddef>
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
        if (FCount == FSlots.size()) FSlots.emplace_back();
        return FSlots[FCount];
    }
    void Take() { ++FCount; }
    void Drop() { --FCount; }
    std::span<const T> Items() const { return {FSlots.data(), FCount}; }

private:
    static std::vector<T>& Slots() {
        thread_local std::vector<T> slots;
        return slots;
    }

    std::vector<T>& FSlots;
    size_t FCount = 0;
};

}  // namespace ravlin
