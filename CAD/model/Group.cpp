/*
 * Keeps an ordered list of child entities and their links back to the group. The list reports its
 * changes to ChildListNotify, which sets or undoes the owner links, so the editing methods only
 * change the list. Detaching the list turns those reports off, which is how a group can name
 * entities that belong elsewhere. Lookups answer null or -1 when nothing is found.
 */
#include "CAD/model/Group.h"

#include <algorithm>
#include <vector>

#include "CAD/base/TextCompare.h"
#include "CAD/model/Converter.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFGroup, TkwDXFObjectEntity, {})

TkwDXFGroup::TkwDXFGroup() : FEntities(this) {}

void TkwDXFGroup::DetachListHandler() {
    FEntities.Detach();
}

// Detached from the start, so entities listed here keep the owner they had; whoever made them must
// keep them alive as long as the group names them.
TkwOwned<> MakeGeneratedGroup() {
    auto group = MakeEntity<TkwDXFGroup>();
    group->DetachListHandler();
    return group;
}

TkwDXFEntity* TkwDXFGroup::GetEntity(int32_t index) const {
    if (index < 0 || index >= FEntities.Count()) return nullptr;
    return static_cast<TkwDXFEntity*>(FEntities.Get(index));
}

void TkwDXFGroup::SetEntity(int32_t index, TkwDXFEntity* entity) {
    if (index >= 0 && index < FEntities.Count()) FEntities.Put(index, entity);
}

void TkwDXFGroup::ReleaseItems() {
    TkwDXFObjectEntity::ReleaseItems();
    // Whatever is still listed is not ours to free: drop it without notifications.
    FEntities.Detach();
    FEntities.Clear();
    // What the group was handed and still owns goes with it.
    FLoose.reset();
}

TkwLooseObjects* TkwDXFGroup::LooseObjects(bool make) {
    return LooseObjectsIn(FLoose, make);
}

void TkwDXFGroup::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFObjectEntity::AfterLoad(converter);
    GroupLoaded();
}

void TkwDXFGroup::ChildListNotify(TkwDXFEntity* entity, TListNotification action) {
    if (!entity) return;
    switch (action) {
        case lnAdded:
            TkwDXFObjectEntity::ChildListNotify(entity, action);
            // The first group to list an entity becomes its list owner and a later one does not
            // displace it, whereas the owner is set each time.
            if (!entity->FListOwner) entity->FListOwner = this;
            entity->SetOwner(this);
            if (FOnListNotify) FOnListNotify(this, entity, action);
            break;
        case lnExtracted:
        case lnDeleted:
            // The callback runs before the links are undone, so it can still see where the entity
            // belonged. Links that point to another group are left alone.
            if (FOnListNotify) FOnListNotify(this, entity, action);
            if (entity->FListOwner == this) entity->FListOwner = nullptr;
            if (entity->Owner() == this) entity->SetOwner(nullptr);
            TkwDXFObjectEntity::ChildListNotify(entity, action);
            break;
    }
}

void TkwDXFGroup::Clear(bool doFree) {
    TkwDropBatch batch(doFree ? Converter() : nullptr);
    TkwDXFObjectEntity::Clear(doFree);
    ClearEntityList(*this, &FEntities, doFree);
}

TkwDXFEntity* TkwDXFGroup::DeleteEntity(int32_t index) {
    return DeleteListedEntity(&FEntities, index);
}

void TkwDXFGroup::ExchangeEntity(int32_t index1, int32_t index2) {
    const int32_t n = FEntities.Count();
    if (index1 == index2 || index1 < 0 || index2 < 0 || index1 >= n || index2 >= n) return;
    FEntities.Exchange(index1, index2);
}

int32_t TkwDXFGroup::IndexOfEntity(const TkwDXFEntity* entity) const {
    return FEntities.IndexOf(entity);
}

// Searches from the end, so among entities of the same name the last one is found.
int32_t TkwDXFGroup::IndexOfName(std::string_view name) const {
    for (int32_t i = FEntities.Count() - 1; i >= 0; --i) {
        const TkwDXFEntity* e = GetEntity(i);
        if (e && IsEqualText(e->EntName(), name)) return i;
    }
    return -1;
}

int32_t TkwDXFGroup::IndexOfNameCase(std::string_view name) const {
    for (int32_t i = FEntities.Count() - 1; i >= 0; --i) {
        const TkwDXFEntity* e = GetEntity(i);
        if (e && e->EntName() == name) return i;
    }
    return -1;
}

bool TkwDXFGroup::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    if (!entity || entity->EntType() == ceSeqEnd) return false;
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > FEntities.Count()) return false;
    // A damaged file can name a group's own owner as its child: listed, it would close the
    // owner chain into a loop that every walk up the tree follows for ever.
    for (const TkwDXFEntity* up = this; up; up = up->Owner())
        if (up == entity) return false;
    FEntities.Insert(index, entity);
    return true;
}

int32_t TkwDXFGroup::Iterate(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                             const TkwCADEntityProc& finishProc) {
    int32_t result = 0;
    // The count is read afresh on each pass, so the callbacks may add or remove children. The
    // answer is the last child's, or 0 for an empty group; no result stops the loop early.
    for (int32_t i = 0; i < FEntities.Count(); ++i)
        if (TkwDXFEntity* e = GetEntity(i))
            result = e->IterateFiltered(converter, proc, finishProc);
    return result;
}

void TkwDXFGroup::CopyChildrenFrom(const TkwDXFGroup* source, TkwDXFConverter* converter) {
    if (!source) return;
    TkwDXFConverter* conv = converter ? converter : Converter();
    // The count is taken once, so copying a group into itself ends after its original children
    // instead of chasing the copies it appends.
    for (int32_t i = 0, n = source->Count(); i < n; ++i) {
        const TkwDXFEntity* child = source->GetEntity(i);
        if (!child || !child->ClassType().Create) continue;
        TkwOwned<> copy = MakeEntityOfClass(child->ClassType());
        if (!copy) continue;
        copy->AssignEntity(child);
        // The plain pointer is taken before the move, which leaves copy empty.
        TkwDXFEntity* e = copy.get();
        // A negative index means the copy was not listed, so e must not be used any further.
        if (AddOwnedEntity(this, std::move(copy)) < 0) continue;
        if (conv) conv->Loads(e);
    }
}

void TkwDXFGroup::SortChildrenByHandle() {
    // Ordered without notifications: the children stay the same, only their places change.
    std::vector<void*> items(FEntities.begin(), FEntities.end());
    // A stable sort keeps children with equal handles, such as several of 0, in their earlier
    // order.
    std::stable_sort(items.begin(), items.end(), [](void* a, void* b) {
        return CompareEntitiesByHandle(static_cast<TkwDXFEntity*>(a),
                                       static_cast<TkwDXFEntity*>(b)) < 0;
    });
    // Writes the same pointers back over the list's own storage; the number of items has not
    // changed, so it fits exactly.
    std::copy(items.begin(), items.end(), FEntities.List());
}

// Compares instead of subtracting, because the difference of two 64-bit handles need not fit the
// result. A null entity counts as handle 0 and so sorts first.
int32_t CompareEntitiesByHandle(const TkwDXFEntity* e1, const TkwDXFEntity* e2) {
    const uint64_t a = e1 ? e1->Handle() : 0;
    const uint64_t b = e2 ? e2->Handle() : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Clears the entity itself and then everything below it, depth first; null children end at the
// first test.
void ResetHandles(TkwDXFEntity* group) {
    if (!group) return;
    group->SetHandle(0);
    for (int32_t i = 0, n = group->Count(); i < n; ++i) ResetHandles(group->GetEntity(i));
}

}  // namespace ravlin
