// The store of a drawing database: the objects it owns, and dropping them.
#include <algorithm>
#include <cassert>
#include <utility>

#include "CAD/model/Converter.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/MapEntities.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

namespace {

// Only for objects known to be alive: stored ones, or dropped ones the sweep has not freed.
bool IsDroppedStoreObject(const TkwDXFEntity* object) {
    return object && object->StoreOwner() && object->StoreDropped();
}

// A place owns its object by a flag, so that it takes two words: the one hand-over into it.
// TakeFromStore gives the object back as owned while the flag is set.
void HandToPlace(bool& owned, TkwOwned<> object) {
    owned = object != nullptr;
    (void)object.release();
}

}  // namespace

void TkwDXFConverter::PlaceInStore(TkwDXFEntity* object, TkwOwned<> owned) {
    uint32_t index;
    if (!FFreeSlots.empty()) {
        index = FFreeSlots.back();
        FFreeSlots.pop_back();
    } else {
        index = FSlotCount++;
        if (const uint32_t chunk = ChunkOfSlot(index); chunk >= FSlotChunks.size())
            FSlotChunks.emplace_back(chunk == 0 ? kStoreChunk : ChunkStart(chunk));
    }
    TkwStoreSlot& slot = Slot(index);
    slot.Object = object;
    if (owned) ++FOwnedCount;
    HandToPlace(slot.Owned, std::move(owned));
    object->FStoreSlot = index;
    object->FStoreOwner = this;
    ++FStoreCount;
}

TkwOwned<> TkwDXFConverter::TakeFromStore(TkwDXFEntity* object) {
    if (object->FStoreOwner != this || object->FStoreSlot >= FSlotCount) return nullptr;
    TkwStoreSlot& slot = Slot(object->FStoreSlot);
    if (slot.Object != object) return nullptr;
    slot.Object = nullptr;
    ++slot.Serial;
    if (slot.Serial == 0) slot.Serial = 1;
    // Places freed by the teardown are never taken again.
    if (!FTornDown) FFreeSlots.push_back(object->FStoreSlot);
    --FStoreCount;
    if (!std::exchange(slot.Owned, false)) return nullptr;
    --FOwnedCount;
    return TkwOwned<>(object);
}

TkwDXFEntity* TkwDXFConverter::Adopt(TkwOwned<> object) {
    TkwDXFEntity* raw = Keep(std::move(object));
    if (raw) raw->AttachConverter(this);
    return raw;
}

TkwDXFEntity* TkwDXFConverter::Keep(TkwOwned<> object) {
    TkwDXFEntity* raw = object.get();
    if (!raw) return nullptr;
    // The one hand-over: from here on only DropObject frees it.
    // A dropped one is the sweep's already: the given owner's Free leaves it to it.
    if (raw->FStoreDropped) return nullptr;
    // A store that owns the object already refuses a second owner of it. Refused, it goes as
    // that owner lets go: its Free asks the store, which drops it, so it is freed once.
    if (raw->FStoreOwner && raw->FStoreOwner->StoreOwns(raw)) return nullptr;
    if (raw->FStoreOwner == this) {
        TkwStoreSlot& slot = Slot(raw->FStoreSlot);
        if (!slot.Owned) ++FOwnedCount;
        HandToPlace(slot.Owned, std::move(object));
    } else {
        if (raw->FStoreOwner) raw->FStoreOwner->Disown(raw);
        PlaceInStore(raw, std::move(object));
    }
    // What the object's lists name while it was in no database joins the store with it.
    if (TkwLooseObjects* loose = raw->LooseObjects(false)) loose->MoveTo(*this);
    return raw;
}

void TkwDXFConverter::AdoptAttached(TkwDXFEntity* object) {
    if (!object || object->FStoreOwner || object->FStoreDropped) return;
    PlaceInStore(object, nullptr);
}

void TkwDXFConverter::Disown(TkwDXFEntity* object) {
    // One being dropped stays ours until it is freed: a late Free comes back here. One handed
    // to the store stays too: only a drop lets it go.
    if (!object || object->FStoreOwner != this || object->FStoreDropped) return;
    if (Slot(object->FStoreSlot).Owned) return;
    (void)TakeFromStore(object);
    object->FStoreOwner = nullptr;
}

void TkwDXFConverter::Forget(TkwDXFEntity* object) noexcept {
    if (!object || object->FStoreOwner != this || object->FStoreDropped) return;
    // Only an object the store merely names is destroyed by its own owner: one the store owns
    // goes through DropObject, which lets go of its place before freeing it.
    assert(!StoreOwns(object) && "an object the store owns was destroyed by another owner");
    // Should it happen all the same, the one destroying it frees it: the place gives up its
    // claim without freeing.
    if (StoreOwns(object)) {
        Slot(object->FStoreSlot).Owned = false;
        --FOwnedCount;
    }
    (void)TakeFromStore(object);
    object->FStoreOwner = nullptr;
}

bool TkwDXFConverter::Holds(const TkwDXFEntity* object) const {
    if (!object) return false;
    for (uint32_t i = 0; i < FSlotCount; ++i)
        if (Slot(i).Object == object) return true;
    return false;
}

bool TkwDXFConverter::StoreOwns(const TkwDXFEntity* object) const {
    if (!object || object->FStoreOwner != this || object->FStoreDropped) return false;
    const TkwStoreSlot& slot = Slot(object->FStoreSlot);
    return slot.Object == object && slot.Owned;
}

TkwDXFEntity* TkwDXFConverter::Resolve(TkwStoreRef ref) const {
    if (ref.Serial == 0 || ref.Slot >= FSlotCount) return nullptr;
    const TkwStoreSlot& slot = Slot(ref.Slot);
    return slot.Serial == ref.Serial ? slot.Object : nullptr;
}

void TkwDXFConverter::DropObject(TkwDXFEntity* object) {
    if (!object || object->FStoreDropped) return;
    if (object->FStoreOwner && object->FStoreOwner != this)
        return object->FStoreOwner->DropObject(object);  // kept by another database
    // One the store was not handed is given up by the caller's Free.
    TkwOwned<> owned = TakeFromStore(object);
    if (!owned) owned = TkwOwned<>(object);
    object->FStoreDropped = true;
    object->FStoreOwner = this;
    FGone.push_back(object);
    // An entry that holders still count makes the sweep look through the store for them.
    const TkwOwneredItem* counted = object->GetOwneredItem();
    if (counted && counted->RefCount() > (counted->Owner() ? 1 : 0)) FSweepHolders = true;
    {
        // The children dropped by the teardown join the same sweep.
        TkwDropBatch batch(this);
        DetachDropped(object);
        ForgetWellKnown(object, counted != nullptr);
        object->Clear(true);
        object->BeforeFree();
        object->ReleaseItems();
        FDropped.push_back(std::move(owned));
    }
}

void TkwDXFConverter::DetachDropped(TkwDXFEntity* object) {
    // The group listing it lets go, unless that group is going too or is none of ours.
    TkwDXFEntity* list = std::exchange(object->FListOwner, nullptr);
    if (list && list->FStoreOwner == this && !list->FStoreDropped) list->RemoveEntity(object);
    ForgetGeneratedHandle(object);
    // A clear empties the records before its drops: those find none to look through.
    if (!FEntityEEDItems.empty() && object->Handle() != 0) DropEEDItems(object->Handle());
    if (!FXRefs.empty()) std::erase(FXRefs, object);
}

void TkwDXFConverter::ForgetWellKnown(const TkwDXFEntity* object, bool named) {
    // Tables of the slots, not lists made at each call: every drop passes here.
    using C = TkwDXFConverter;
    static constexpr TkwDXFEntity* C::*kEntities[] = {&C::ActiveVPort, &C::ContainerXref,
                                                      &C::FFieldList};
    static constexpr TkwDXFTable* C::*kTables[] = {
        &C::FAppIDs, &C::FLTypes,  &C::FLayers,    &C::FStyles,  &C::FDimStyles,  &C::FBlockRecords,
        &C::FVPorts, &C::FMStyles, &C::FImageDefs, &C::FLayouts, &C::FTableStyles};
    static constexpr TkwDXFSection* C::*kSections[] = {&C::FMain, &C::FTablesSection,
                                                       &C::FBlocksSection, &C::FObjectsSection};
    for (auto slot : kEntities)
        if (this->*slot == object) this->*slot = nullptr;
    // Every table and section has its named item; most objects dropped have none.
    if (!named) return;
    for (auto slot : kTables)
        if (this->*slot == object) this->*slot = nullptr;
    for (auto slot : kSections)
        if (this->*slot == object) this->*slot = nullptr;
}

void TkwDXFConverter::DropAdopted() {
    TkwDropBatch batch(this);
    // Latest first; one dropped object may drop another of the store with it, and a teardown
    // may hand the store new ones. The walks end with the last owned one, not a walk after it.
    for (bool again = FOwnedCount > 0; again;) {
        again = false;
        for (uint32_t i = FSlotCount; i-- > 0 && FOwnedCount > 0;)
            if (Slot(i).Owned) {
                DropObject(Slot(i).Object);
                again = FOwnedCount > 0;
            }
    }
    // What others own outlives the database: it must not reach back into it. Every object
    // still placed is counted: the walk ends at the last of them.
    for (uint32_t i = 0; i < FSlotCount && FStoreCount > 0; ++i) {
        TkwDXFEntity* e = std::exchange(Slot(i).Object, nullptr);
        if (!e) continue;
        --FStoreCount;
        e->FStoreOwner = nullptr;
        e->AttachConverter(nullptr);
    }
    FSlotChunks.clear();
    FSlotCount = 0;
    FFreeSlots.clear();
    FStoreCount = 0;
    FOwnedCount = 0;
}

void TkwDXFConverter::CloseDropBatch() {
    ++FDropDepth;  // drops made by the sweep or the purge join them
    do SweepDropped();
    while (PurgeStep());
    --FDropDepth;
    FGone.clear();
}

void TkwDXFConverter::Purge() {
    // Closing the batch is the purge.
    TkwDropBatch batch(this);
}

void TkwDXFConverter::PurgeLater(TkwDXFEntity* object) {
    const TkwStoreRef ref = RefOf(object);
    if (ref.Serial == 0) return;
    // The same entry let go again and again before a purge is kept once.
    if (!FPurgeCandidates.empty() && FPurgeCandidates.back().Slot == ref.Slot &&
        FPurgeCandidates.back().Serial == ref.Serial)
        return;
    FPurgeCandidates.push_back(ref);
}

namespace {

bool Uncounted(TkwDXFEntity* object) {
    const TkwOwneredItem* counted = object->GetOwneredItem();
    return !counted || (counted->RefCount() <= 0 && !counted->Owner());
}

}  // namespace

bool TkwDXFConverter::PurgeStep() {
    bool purged = false;
    // Entries whose last holder let go while no table owned them go, unless something took them
    // again since. One the store was not handed is its owner's.
    std::vector<TkwStoreRef> candidates = std::move(FPurgeCandidates);
    FPurgeCandidates.clear();
    for (const TkwStoreRef ref : candidates) {
        TkwDXFEntity* object = Resolve(ref);
        if (!object || object->FListOwner || !StoreOwns(object) || !Uncounted(object)) continue;
        DropObject(object);
        purged = true;
    }
    // Freeing one dropped entry may let go of another: those wait for the next round.
    std::vector<TkwOwned<>> held = std::move(FHeldDropped), free;
    FHeldDropped.clear();
    for (TkwOwned<>& object : held)
        (Uncounted(object.get()) ? free : FHeldDropped).push_back(std::move(object));
    for (TkwOwned<>& object : free) FreeDropped(std::move(object));
    return purged || !free.empty() || !FPurgeCandidates.empty();
}

void TkwDXFConverter::FreeDropped(TkwOwned<> object) {
    // Without its store the object's own Free frees it.
    object->FStoreOwner = nullptr;
    object.reset();
}

void TkwDXFConverter::FreeHeldDropped() noexcept {
    FPurgeCandidates.clear();
    // What nothing counts first, as long as that frees more; what is left is counted only by
    // objects that outlive the database or by each other, and goes too.
    while (PurgeStep()) {
    }
    std::vector<TkwOwned<>> rest = std::move(FHeldDropped);
    FHeldDropped.clear();
    for (TkwOwned<>& object : rest) FreeDropped(std::move(object));
}

void TkwDXFConverter::SweepDropped() {
    while (!FDropped.empty()) {
        auto dropped = std::move(FDropped);
        FDropped.clear();
        if (FMapEntities) FMapEntities->RemoveEntities(&IsDroppedStoreObject);
        // Records may name objects of any kind, freed ones too: they are looked up among all
        // the batch dropped, never read.
        const bool holders = std::exchange(FSweepHolders, false);
        if (!FEntityDictionaries.empty() || holders) {
            std::sort(FGone.begin(), FGone.end());
            auto gone = [this](const TkwDXFEntity* e) {
                return e && std::binary_search(FGone.begin(), FGone.end(), e);
            };
            // Records naming a dropped object go; they are freed after the walk, since letting
            // go of a dictionary may drop more objects.
            std::vector<decltype(FEntityDictionaries)::node_type> records;
            for (auto it = FEntityDictionaries.begin(); it != FEntityDictionaries.end();) {
                const TkwDictionaryItem& record = it->second;
                if (gone(record.Entity()) || gone(record.Item())) {
                    records.push_back(FEntityDictionaries.extract(it++));
                } else {
                    ++it;
                }
            }
            records.clear();
            if (holders) {
                std::sort(FGone.begin(), FGone.end());
                for (uint32_t i = 0; i < FSlotCount; ++i) {
                    TkwDXFEntity* e = Slot(i).Object;
                    if (!e) continue;
                    if (gone(e->Layer())) e->SetLayer(nullptr);
                    if (gone(e->LineType())) e->SetLineType(nullptr);
                }
            }
        }
        // An entry that holders outside the walk above still count (a dimension style's text
        // style, say) stays, dropped, until a purge finds it counted by none, so none of them
        // names freed memory.
        for (TkwOwned<>& object : dropped) {
            if (TkwOwneredItem* counted = object->GetOwneredItem()) {
                counted->SetOwner(nullptr);
                if (counted->RefCount() > 0) {
                    FHeldDropped.push_back(std::move(object));
                    continue;
                }
            }
            FreeDropped(std::move(object));
        }
    }
}

}  // namespace ravlin
