#include "CAD/model/MapEntities.h"

#include <algorithm>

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

void TkwMapEntities::AddEntityToGeneratedList(TkwDXFEntity* entity) {
    if (!FGenerated || !entity) return;
    if (FGenerated->Members.emplace(entity, FGenerated->Order.size()).second)
        FGenerated->Order.push_back(entity);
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
    if (!FGenerated) return false;
    auto it = FGenerated->Members.find(entity);
    if (it == FGenerated->Members.end()) return false;
    FGenerated->Order[it->second] = nullptr;
    FGenerated->Members.erase(it);
    return true;
}

void TkwMapEntities::RemoveEntities(bool (*gone)(const TkwDXFEntity*)) {
    std::erase_if(FEntities, gone);
    if (!FGenerated) return;
    for (TkwDXFEntity*& e : FGenerated->Order)
        if (e && gone(e)) {
            FGenerated->Members.erase(e);
            e = nullptr;
        }
}

void TkwMapEntities::ApplyAndFreeGeneratedList(uint64_t& maxHandle) {
    std::unique_ptr<Queue> queue = std::move(FGenerated);
    if (!queue) return;
    for (TkwDXFEntity* e : queue->Order)
        if (e && e->Handle() == 0) e->SetHandle(++maxHandle);
}

}  // namespace ravlin
