/*
 * Keeps a converter's entities for lookup by handle, and queues entities that still need one. The
 * register is a plain list in order of adding until ActivateRegister sorts it; later additions go
 * into their sorted place. The queue exists only between CreateGeneratedList and
 * ApplyAndFreeGeneratedList, and outside that span queueing does nothing. It pairs an ordered list
 * with a hash table of positions, so that adding twice or removing needs no search through the
 * list.
 */
#include "CAD/model/MapEntities.h"

#include <algorithm>
#include <utility>

#include "CAD/base/SortedFind.h"
#include "CAD/model/Entity.h"

namespace ravlin {

namespace {
bool ByHandle(const TkwDXFEntity* a, const TkwDXFEntity* b) {
    return a->Handle() < b->Handle();
}
}  // namespace

TkwMapEntities::TkwMapEntities(TkwDXFConverter* converter) : FConverter(converter) {}

void TkwMapEntities::AddEntity(TkwDXFEntity* entity) {
    if (!entity) return;
    // Equal handles keep their order of adding: upper_bound inserts after them, as the stable sort
    // does. The order holds only while stored entities keep their handles.
    if (FSorted)
        FEntities.insert(std::upper_bound(FEntities.begin(), FEntities.end(), entity, ByHandle),
                         entity);
    else
        FEntities.push_back(entity);
}

void TkwMapEntities::ActivateRegister() {
    if (!FSorted) std::stable_sort(FEntities.begin(), FEntities.end(), ByHandle);
    FSorted = true;
}

TkwDXFEntity* TkwMapEntities::FindEntity(uint64_t handle) const {
    if (FSorted) {
        const auto it = FindSorted(FEntities, handle, &TkwDXFEntity::Handle);
        return it != FEntities.end() ? *it : nullptr;
    }
    for (TkwDXFEntity* e : FEntities)
        if (e->Handle() == handle) return e;
    return nullptr;
}

void TkwMapEntities::CreateGeneratedList() {
    if (!FGenerated) FGenerated = std::make_unique<Queue>();
}

TkwMapEntities::Queue::Member& TkwMapEntities::Queue::SlotOf(const TkwDXFEntity* entity) {
    // The address's bits spread by a multiply: objects lie a few hundred bytes apart.
    const uint64_t spread = uint64_t(reinterpret_cast<uintptr_t>(entity)) * 0x9E3779B97F4A7C15ULL;
    // The mask works only with a power-of-two slot count, and the probe ends only because some
    // slot is always empty.
    const size_t mask = Members.size() - 1;
    for (size_t at = size_t(spread >> 32) & mask;; at = (at + 1) & mask)
        if (Members[at].Entity == entity || !Members[at].Entity) return Members[at];
}

TkwMapEntities::Queue::Member& TkwMapEntities::Queue::SlotToAdd(const TkwDXFEntity* entity) {
    // Keeps the table at most half full: with 8 slots the fourth entity fits, the fifth doubles
    // them to 16. Taken also counts members that left, since their slots still lengthen probes.
    if (2 * (Taken + 1) > Members.size()) {
        // A load queues a few hundred: the first room holds them without a rehash. Members
        // that left are dropped on the way, as they stand for nothing.
        const size_t slots = std::max<size_t>(kFirstSlots, 2 * Members.size());
        if (Members.empty()) Order.reserve(kFirstSlots / 2);
        std::vector<Member> old = std::exchange(Members, std::vector<Member>(slots));
        Taken = 0;
        for (const Member& m : old)
            if (m.At != 0) {
                SlotOf(m.Entity) = m;
                ++Taken;
            }
    }
    return SlotOf(entity);
}

void TkwMapEntities::AddEntityToGeneratedList(TkwDXFEntity* entity) {
    if (!FGenerated || !entity) return;
    Queue::Member& m = FGenerated->SlotToAdd(entity);
    if (m.At != 0) return;
    if (!m.Entity) {
        m.Entity = entity;
        ++FGenerated->Taken;
    }
    FGenerated->Order.push_back(entity);
    // At is the position plus one, so 0 can mean not queued.
    m.At = FGenerated->Order.size();
}

void TkwMapEntities::AddEntitiesToGeneratedList(TkwDXFEntity* entities) {
    if (!FGenerated || !entities) return;
    for (int32_t i = 0, n = entities->Count(); i < n; ++i) {
        TkwDXFEntity* child = entities->GetEntity(i);
        if (!child || !child->NeedsHandle()) continue;
        child->AttachConverter(FConverter);
        AddEntityToGeneratedList(child);
    }
}

bool TkwMapEntities::RemoveEntityFromGeneratedList(TkwDXFEntity* entity) {
    if (!FGenerated || FGenerated->Members.empty()) return false;
    Queue::Member& m = FGenerated->SlotOf(entity);
    if (m.At == 0) return false;
    // The place is blanked, not erased, so other members' positions stay valid. The slot keeps its
    // entity so probes can pass over it; adding the entity again queues it at the end.
    FGenerated->Order[m.At - 1] = nullptr;
    m.At = 0;
    return true;
}

void TkwMapEntities::RemoveEntities(bool (*gone)(const TkwDXFEntity*)) {
    std::erase_if(FEntities, gone);
    if (!FGenerated) return;
    for (TkwDXFEntity*& e : FGenerated->Order)
        if (e && gone(e)) {
            FGenerated->SlotOf(e).At = 0;
            e = nullptr;
        }
}

void TkwMapEntities::ApplyAndFreeGeneratedList(uint64_t& maxHandle) {
    std::unique_ptr<Queue> queue = std::move(FGenerated);
    if (!queue) return;
    // With maxHandle at 40, queued handles 0, 12, 0 become 41, 12, 42, and the caller's maxHandle
    // ends at 42.
    for (TkwDXFEntity* e : queue->Order)
        if (e && e->Handle() == 0) e->SetHandle(++maxHandle);
}

}  // namespace ravlin
