#include "CAD/model/NameIndex.h"

#include <atomic>

#include "CAD/base/TextCompare.h"

namespace ravlin {

namespace {

// A thread takes its stamps from the process's counter a block at a time: a load changes its
// indexes a thousand times and more, and a locked add for each cost as much as the rest of an
// entry's add. Blocks never overlap, so no two indexes share a stamp.
uint64_t NextStamp() {
    constexpr uint64_t kBlock = 4096;
    static std::atomic<uint64_t> taken{0};
    thread_local uint64_t next = 0, end = 0;
    if (next == end) {
        next = taken.fetch_add(kBlock, std::memory_order_relaxed) + 1;
        end = next + kBlock;
    }
    return next++;
}

}  // namespace

size_t TkwNameIndex::SlotOf(size_t hash, std::string_view AName) const {
    const size_t mask = FSlots.size() - 1;
    size_t at = hash & mask;
    for (; FSlots[at]; at = (at + 1) & mask) {
        const TkwNameLine& l = FLines[FSlots[at] - 1];
        if (l.Hash == hash && IsEqualText(l.Name, AName)) break;
    }
    return at;
}

void TkwNameIndex::Place(size_t line) {
    TkwNameLine& l = FLines[line];
    const size_t at = SlotOf(l.Hash, l.Name);
    l.Prev = FSlots[at];
    FSlots[at] = uint32_t(line + 1);
}

void TkwNameIndex::Rebuild(size_t lines) {
    std::erase_if(FLines, [](const TkwNameLine& l) { return !l.Entity; });
    if (lines <= kLinearLines) {
        FSlots.clear();
        return;
    }
    // At most half the slots taken keeps the probes short.
    size_t slots = 16;
    while (slots < 2 * lines) slots *= 2;
    FSlots.assign(slots, 0);
    // Lines up to the next rebuild go in without moving.
    FLines.reserve(slots / 2);
    for (size_t i = 0; i < FLines.size(); ++i) Place(i);
}

void TkwNameIndex::MakeRoom() {
    if (FLines.capacity() == 0) return FLines.reserve(kLinearLines);
    const size_t room = FSlots.empty() ? kLinearLines : FSlots.size() / 2;
    if (FLines.size() + 1 > room) Rebuild(size_t(FCount) + 1);
}

void TkwNameIndex::Add(std::string AName, TkwDXFEntity* AEntity) {
    MakeRoom();
    const size_t hash = FoldedTextHash(AName);
    FLines.push_back({hash, std::move(AName), AEntity, 0});
    if (!FSlots.empty()) Place(FLines.size() - 1);
    ++FCount;
    FStamp = NextStamp();
}

ptrdiff_t TkwNameIndex::FindLine(std::string_view AName, const TkwDXFEntity* AEntity) const {
    if (FLines.empty()) return -1;
    if (FSlots.empty()) {
        const size_t hash = FoldedTextHash(AName);
        for (size_t i = FLines.size(); i-- > 0;) {
            const TkwNameLine& l = FLines[i];
            if (l.Entity && (!AEntity || l.Entity == AEntity) && l.Hash == hash &&
                IsEqualText(l.Name, AName))
                return ptrdiff_t(i);
        }
        return -1;
    }
    for (uint32_t i = FSlots[SlotOf(FoldedTextHash(AName), AName)]; i; i = FLines[i - 1].Prev) {
        const TkwDXFEntity* e = FLines[i - 1].Entity;
        if (e && (!AEntity || e == AEntity)) return ptrdiff_t(i) - 1;
    }
    return -1;
}

bool TkwNameIndex::Remove(std::string_view AName, const TkwDXFEntity* AEntity) {
    ptrdiff_t i = AEntity ? FindLine(AName, AEntity) : -1;
    // Renamed behind the index's back: found by the entity alone.
    for (size_t j = 0; i < 0 && AEntity && j < FLines.size(); ++j)
        if (FLines[j].Entity == AEntity) i = ptrdiff_t(j);
    if (i < 0) return false;
    FLines[size_t(i)].Entity = nullptr;
    --FCount;
    FStamp = NextStamp();
    return true;
}

TkwDXFEntity* TkwNameIndex::Find(std::string_view AName) const {
    const ptrdiff_t i = FindLine(AName, nullptr);
    return i < 0 ? nullptr : FLines[size_t(i)].Entity;
}

void TkwNameIndex::Clear() {
    FLines.clear();
    FSlots.clear();
    FCount = 0;
    FStamp = NextStamp();
}

}  // namespace ravlin
