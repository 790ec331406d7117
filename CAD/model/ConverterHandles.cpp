// Handles of a drawing database and the records it keeps per handle.
#include <functional>
#include <initializer_list>

#include "CAD/model/Converter.h"
#include "CAD/model/MapEntities.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

bool TkwDXFConverter::ProvideHandle(uint64_t& handle) {
    if (handle == 0) {
        handle = ++FMaxHandle;
        return true;
    }
    if (handle > FMaxHandle) FMaxHandle = handle;
    return false;
}

void TkwDXFConverter::RegisterHandle(TkwDXFEntity* entity) {
    if (!entity) return;
    uint64_t handle = entity->Handle();
    if (FStatus == stLoading && FMapEntities->HasGeneratedList()) {
        if (handle != 0) {
            FMaxHandle = std::max(FMaxHandle, handle);
        } else if (entity->NeedsHandle()) {
            entity->AttachConverter(this);
            FMapEntities->AddEntityToGeneratedList(entity);
        }
        return;
    }
    if (ProvideHandle(handle)) entity->SetHandle(handle);
}

void TkwDXFConverter::RegisterChildHandles(TkwDXFEntity* entity) {
    if (!entity || entity->Count() == 0) return;
    const int32_t n = entity->Count();
    if (FStatus != stLoading || !FMapEntities->HasGeneratedList()) {
        for (int32_t i = 0; i < n; ++i) {
            TkwDXFEntity* child = entity->GetEntity(i);
            if (!child) continue;
            uint64_t handle = child->Handle();
            if (ProvideHandle(handle)) child->SetHandle(handle);
        }
        return;
    }
    const TkwDXFEntity* first = entity->GetEntity(0);
    if (first && first->Handle() != 0) {
        for (int32_t i = 0; i < n; ++i)
            if (const TkwDXFEntity* child = entity->GetEntity(i))
                FMaxHandle = std::max(FMaxHandle, child->Handle());
        return;
    }
    FMapEntities->AddEntitiesToGeneratedList(entity);
}

void TkwDXFConverter::EnableGeneratedHandles() {
    FMapEntities->CreateGeneratedList();
}

void TkwDXFConverter::AddToGeneratedList(TkwDXFEntity* entity) {
    if (FMapEntities->HasGeneratedList()) FMapEntities->AddEntityToGeneratedList(entity);
}

bool TkwDXFConverter::RemoveFromGeneratedList(TkwDXFEntity* entity) {
    return FMapEntities->RemoveEntityFromGeneratedList(entity);
}

void TkwDXFConverter::ApplyGeneratedHandles() {
    FMapEntities->ApplyAndFreeGeneratedList(FMaxHandle);
}

void TkwDXFConverter::ResetSectionHandles() {
    for (int32_t i = 0; i < kConvSectionCount; ++i)
        if (i != csEntities) ResetHandles(GetSection(static_cast<TConvSection>(i)));
    // What was built before the load is numbered after the file's objects.
    std::function<void(TkwDXFEntity*)> queue = [&](TkwDXFEntity* e) {
        if (!e) return;
        if (e->NeedsHandle()) AddToGeneratedList(e);
        for (int32_t i = 0, n = e->Count(); i < n; ++i) queue(e->GetEntity(i));
    };
    queue(FMain);
    // Detached by Clear, so the root does not reach them.
    for (TkwDXFEntity* kept : std::initializer_list<TkwDXFEntity*>{FTablesSection, FBlocksSection,
                                                                   FObjectsSection, FLayouts})
        if (kept && kept != FMain && !kept->Owner()) queue(kept);
}

TkwDXFEntity* TkwDXFConverter::FindBlockRecordByHandle(uint64_t handle) const {
    if (!FBlockRecords || FBlockRecords->Count() == 0) return nullptr;
    return FBlockRecords->FindEntByHandle(handle, false, false);
}

void TkwDXFConverter::UnActivateRegister() {
    if (FMapEntities) FMapEntities->UnActivateRegister();
}

// Objects attached while the generated list exists wait in it; an object that leaves the
// database must leave the list too, or the list would hand a handle to a freed object.
void TkwDXFConverter::QueueGeneratedHandle(TkwDXFEntity* entity) {
    if (FMapEntities && FStatus == stLoading) AddToGeneratedList(entity);
}

void TkwDXFConverter::ForgetGeneratedHandle(TkwDXFEntity* entity) {
    // Asked some four times a drop, mostly when no load is queueing.
    if (FMapEntities && FMapEntities->HasGeneratedList())
        FMapEntities->RemoveEntityFromGeneratedList(entity);
}

// ---------------------------------------------------------------------------------------------
// Per-handle records

int32_t TkwDXFConverter::SetEntityDictionary(TkwDXFEntity* entity, TkwDXFEntity* dictionary) {
    return SetDictionaryRecord(entity ? entity->Handle() : 0, entity, dictionary);
}

int32_t TkwDXFConverter::SetDictionaryRecord(uint64_t handle, TkwDXFEntity* entity,
                                             TkwDXFEntity* dictionary) {
    if (handle == 0) return -1;
    auto it = FEntityDictionaries.lower_bound(handle);
    if (it != FEntityDictionaries.end() && it->first == handle) {
        if (dictionary) {
            it->second.SetItem(dictionary);
        } else {
            // Taken out first: dropping the dictionary may free objects that come back here.
            auto record = FEntityDictionaries.extract(it);
        }
        return 0;
    }
    if (!dictionary) return -1;
    FEntityDictionaries.try_emplace(it, handle, entity)->second.SetItem(dictionary);
    return 0;
}

TkwDXFEntity* TkwDXFConverter::GetDictionary(uint64_t handle) const {
    auto it = FEntityDictionaries.find(handle);
    return it == FEntityDictionaries.end() ? nullptr : it->second.Item();
}

void TkwDXFConverter::SetDictionary(uint64_t handle, TkwDXFEntity* dictionary) {
    // Every object taken out or freed lets go of its dictionary, most of them having none.
    if (!dictionary && FEntityDictionaries.empty()) return;
    SetDictionaryRecord(handle, nullptr, dictionary);
}

TkwObject* TkwDXFConverter::GetEEDItem(uint64_t handle, uint64_t key) const {
    auto it = FEntityEEDItems.find({handle, key});
    return it == FEntityEEDItems.end() ? nullptr : it->second.get();
}

int32_t TkwDXFConverter::SetEEDItem(uint64_t handle, uint64_t key, TkwObject* object) {
    if (handle == 0) return 0;  // nothing stored: the object stays the caller's
    if (object && GetEEDItem(handle, key) == object) return 1;
    return PutEEDItem(handle, key, std::unique_ptr<TkwObject>(object));
}

int32_t TkwDXFConverter::PutEEDItem(uint64_t handle, uint64_t key,
                                    std::unique_ptr<TkwObject> owned) {
    const TkwEEDKey at{handle, key};
    auto it = FEntityEEDItems.lower_bound(at);
    const bool held = it != FEntityEEDItems.end() && it->first == at;
    if (!owned) {
        if (held) FEntityEEDItems.extract(it);
        return 0;
    }
    // A key the entity does not hold yet is added: the object is ours either way.
    if (held)
        it->second = std::move(owned);
    else
        FEntityEEDItems.emplace_hint(it, at, std::move(owned));
    return 1;
}

std::vector<uint64_t> TkwDXFConverter::EEDItemKeys(uint64_t handle) const {
    std::vector<uint64_t> keys;
    for (auto it = FEntityEEDItems.lower_bound({handle, 0});
         it != FEntityEEDItems.end() && it->first.first == handle; ++it)
        keys.push_back(it->first.second);
    return keys;
}

void TkwDXFConverter::DropEEDItems(uint64_t handle) {
    // Each is out of the map before it is freed, and the next is looked up again after.
    for (auto it = FEntityEEDItems.lower_bound({handle, 0});
         it != FEntityEEDItems.end() && it->first.first == handle;
         it = FEntityEEDItems.lower_bound({handle, 0}))
        FEntityEEDItems.extract(it);
}

void TkwDXFConverter::DropEEDItemsOfKey(uint64_t key) {
    // Freed after the walk, so that a freed object cannot change the map under it.
    std::vector<decltype(FEntityEEDItems)::node_type> dropped;
    for (auto it = FEntityEEDItems.begin(); it != FEntityEEDItems.end();)
        if (it->first.second == key)
            dropped.push_back(FEntityEEDItems.extract(it++));
        else
            ++it;
}

int32_t TkwDXFConverter::SetEntityEEDItem(TkwDXFEntity* entity, std::unique_ptr<TkwObject> data,
                                          uint64_t key) {
    const uint64_t handle = entity ? entity->Handle() : 0;
    if (handle == 0) return -1;
    return PutEEDItem(handle, key, std::move(data));
}

void TkwDXFConverter::RemoveEntityEEDItems(TkwDXFEntity* entity) {
    if (entity && entity->Handle() != 0) DropEEDItems(entity->Handle());
}

int32_t TkwDXFConverter::EEDItemsCount(uint64_t handle) const {
    return static_cast<int32_t>(std::distance(FEntityEEDItems.lower_bound({handle, 0}),
                                              FEntityEEDItems.upper_bound({handle, UINT64_MAX})));
}

}  // namespace ravlin
