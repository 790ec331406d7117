#include "CAD/model/NameIndex.h"

#include <atomic>

#include "CAD/base/TextCompare.h"

namespace ravlin {

namespace {

uint64_t NextStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void TkwNameIndex::Rebuild(size_t lines) {
    std::erase_if(FLines, [](const TkwNameLine& l) { return !l.Entity; });
    // At most half the slots taken keeps the probes short.
    size_t slots = 16;
    while (slots < 2 * lines) slots *= 2;
    FSlots.assign(slots, 0);
    // Lines up to the next rebuild go in without moving.
    FLines.reserve(slots / 2);
    for (size_t i = 0; i < FLines.size(); ++i) {
        size_t at = FLines[i].Hash & (slots - 1);
        while (FSlots[at]) at = (at + 1) & (slots - 1);
        FSlots[at] = uint32_t(i + 1);
    }
}

void TkwNameIndex::Add(std::string_view AName, TkwDXFEntity* AEntity) {
    if (2 * (FLines.size() + 1) > FSlots.size()) Rebuild(size_t(FCount) + 1);
    const size_t hash = FoldedTextHash(AName);
    FLines.push_back({hash, std::string(AName), AEntity});
    const size_t mask = FSlots.size() - 1;
    size_t at = hash & mask;
    while (FSlots[at]) at = (at + 1) & mask;
    FSlots[at] = uint32_t(FLines.size());
    ++FCount;
    FStamp = NextStamp();
}

ptrdiff_t TkwNameIndex::FindLine(std::string_view AName, const TkwDXFEntity* AEntity) const {
    if (FSlots.empty()) return -1;
    const size_t hash = FoldedTextHash(AName);
    const size_t mask = FSlots.size() - 1;
    ptrdiff_t found = -1;
    // Equal names lie anywhere along the probe: the last added has the highest place.
    for (size_t at = hash & mask; FSlots[at]; at = (at + 1) & mask) {
        const ptrdiff_t i = ptrdiff_t(FSlots[at]) - 1;
        const TkwNameLine& l = FLines[size_t(i)];
        if (i > found && l.Entity && l.Hash == hash && (!AEntity || l.Entity == AEntity) &&
            IsEqualText(l.Name, AName))
            found = i;
    }
    return found;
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
