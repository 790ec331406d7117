// The store of a drawing database: the objects it owns, and dropping them.
#include <algorithm>
#include <utility>

#include "CAD/model/Converter.h"
#include "CAD/model/MapEntities.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

TkwDXFEntity* TkwDXFConverter::Adopt(TkwOwned<> object) {
    TkwDXFEntity* raw = Keep(std::move(object));
    if (raw) raw->AttachConverter(this);
    return raw;
}

TkwDXFEntity* TkwDXFConverter::Keep(TkwOwned<> object) {
    TkwDXFEntity* raw = object.get();
    if (!raw) return nullptr;
    // The one hand-over: from here on only DropObject frees it.
    if (raw->FStoreOwner && raw->FStoreOwner != this) raw->FStoreOwner->Disown(raw);
    FObjects[object.release()] = true;
    raw->FStoreOwner = this;
    return raw;
}

void TkwDXFConverter::AdoptAttached(TkwDXFEntity* object) {
    if (!object || object->FStoreOwner || FDroppedSet.contains(object)) return;
    FObjects.emplace(object, false);
    object->FStoreOwner = this;
}

void TkwDXFConverter::Disown(TkwDXFEntity* object) {
    // One being dropped stays ours until it is freed: a late Free comes back here.
    if (!object || object->FStoreOwner != this || FDroppedSet.contains(object)) return;
    FObjects.erase(object);
    object->FStoreOwner = nullptr;
}

bool TkwDXFConverter::Holds(const TkwDXFEntity* object) const {
    // Looked up, never read: the pointer may name an object already freed.
    return object && FObjects.contains(const_cast<TkwDXFEntity*>(object));
}

void TkwDXFConverter::DropObject(TkwDXFEntity* object) {
    if (!object || FDroppedSet.contains(object)) return;
    if (object->FStoreOwner && object->FStoreOwner != this)
        return object->FStoreOwner->DropObject(object);  // kept by another database
    FDroppedSet.insert(object);
    FObjects.erase(object);
    object->FStoreOwner = this;
    // An entry that holders still count makes the sweep look through the store for them.
    if (const TkwOwneredItem* counted = object->GetOwneredItem())
        if (counted->RefCount() > (counted->Owner() ? 1 : 0)) FSweepHolders = true;
    {
        // The children dropped by the teardown join the same sweep.
        TkwDropBatch batch(this);
        DetachDropped(object);
        object->Clear(true);
        object->BeforeFree();
        object->ReleaseItems();
        FDropped.push_back(object);
    }
}

void TkwDXFConverter::DetachDropped(TkwDXFEntity* object) {
    // The group listing it lets go, unless that group is going too or is none of ours.
    TkwDXFEntity* list = std::exchange(object->FListOwner, nullptr);
    if (list && !FDroppedSet.contains(list) && FObjects.contains(list)) list->RemoveEntity(object);
    ForgetGeneratedHandle(object);
    if (const uint64_t handle = object->Handle(); handle != 0) {
        if (auto it = FEntityEEDItems.find(handle); it != FEntityEEDItems.end()) {
            TkwEEDItems items = std::move(it->second);
            FEntityEEDItems.erase(it);
        }
    }
    std::erase(FXRefs, object);
    for (TkwDXFEntity** slot : {&ActiveVPort, &ContainerXref, &FFieldList})
        if (*slot == object) *slot = nullptr;
    for (TkwDXFTable** slot : {&FAppIDs, &FLTypes, &FLayers, &FStyles, &FDimStyles, &FBlockRecords,
                               &FVPorts, &FMStyles, &FImageDefs, &FLayouts, &FTableStyles})
        if (*slot == object) *slot = nullptr;
    for (TkwDXFSection** slot : {&FTablesSection, &FBlocksSection, &FObjectsSection})
        if (*slot == object) *slot = nullptr;
}

void TkwDXFConverter::DropAdopted() {
    std::vector<TkwDXFEntity*> adopted;
    for (const auto& [e, owned] : FObjects)
        if (owned) adopted.push_back(e);
    TkwDropBatch batch(this);
    // One dropped object may drop another of the list with it.
    for (TkwDXFEntity* e : adopted)
        if (FObjects.contains(e)) DropObject(e);
    // What others own outlives the database: it must not reach back into it.
    std::vector<TkwDXFEntity*> left;
    for (const auto& [e, owned] : FObjects) left.push_back(e);
    FObjects.clear();
    for (TkwDXFEntity* e : left) {
        e->FStoreOwner = nullptr;
        e->AttachConverter(nullptr);
    }
}

void TkwDXFConverter::EndDropBatch() {
    if (--FDropDepth > 0) return;
    ++FDropDepth;  // drops made by the sweep itself join it
    SweepDropped();
    --FDropDepth;
    FDroppedSet.clear();
}

void TkwDXFConverter::SweepDropped() {
    while (!FDropped.empty()) {
        std::vector<TkwDXFEntity*> dropped = std::move(FDropped);
        FDropped.clear();
        // Every object dropped in this batch, the ones freed already included.
        const std::unordered_set<const TkwDXFEntity*>& gone = FDroppedSet;
        if (FMapEntities) FMapEntities->RemoveEntities(gone);
        // Records naming a dropped object go; they are freed after the walk, since letting go
        // of a dictionary may drop more objects.
        std::vector<std::unique_ptr<TkwDictionaryItem>> records;
        for (auto it = FEntityDictionaries.begin(); it != FEntityDictionaries.end();) {
            const TkwDictionaryItem& record = *it->second;
            if (gone.contains(record.Entity()) || gone.contains(record.Item())) {
                records.push_back(std::move(it->second));
                it = FEntityDictionaries.erase(it);
            } else {
                ++it;
            }
        }
        records.clear();
        if (std::exchange(FSweepHolders, false)) {
            std::vector<TkwDXFEntity*> live;
            live.reserve(FObjects.size());
            for (const auto& [e, adopted] : FObjects) live.push_back(e);
            for (TkwDXFEntity* e : live) {
                if (!FObjects.contains(e)) continue;
                if (gone.contains(e->Layer())) e->SetLayer(nullptr);
                if (gone.contains(e->LineType())) e->SetLineType(nullptr);
            }
        }
        for (TkwDXFEntity* object : dropped) std::unique_ptr<TkwDXFEntity> freed(object);
    }
}

}  // namespace ravlin
