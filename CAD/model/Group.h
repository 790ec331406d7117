#pragma once
// The container entity of the drawing tree: an ordered child list that reports every addition
// and removal to its owner, so tables, sections and the database stay in step with it.
#include <cstdint>
#include <functional>
#include <memory>

#include "CAD/base/ObjectLists.h"
#include "CAD/model/LooseObjects.h"
#include "CAD/model/ObjectEntity.h"

namespace ravlin {

class TkwDXFGroup;

// Told of every child added, extracted or deleted: the group, the child and what happened.
using TkwGroupListNotify =
    std::function<void(TkwDXFGroup* sender, TkwDXFEntity* entity, TListNotification action)>;

// A group's children. Every child added or taken out goes to the group's ChildListNotify by a
// plain call: a load and a teardown send one such notice for every child of the drawing.
class TkwGroupChildList final : public TkwNotificationList {
public:
    explicit TkwGroupChildList(TkwDXFGroup* group) : FGroup(group) { SetOwner(group); }
    ~TkwGroupChildList() override { Clear(); }

    // From now on the group hears of no change.
    void Detach() { FGroup = nullptr; }

protected:
    void Notify(void* Ptr, TListNotification Action) override;

private:
    TkwDXFGroup* FGroup;
};

class TkwDXFGroup : public TkwDXFObjectEntity {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Internal flag of the tables whose entries are counted by the entities that use them.
    static constexpr uint8_t FlagCountedEntries = 2;

    TkwDXFGroup();

    std::string GetStrValue() const override { return EntName(); }
    int32_t Count() const override { return FEntities.Count(); }
    TkwDXFEntity* GetEntity(int32_t index) const override;
    void SetEntity(int32_t index, TkwDXFEntity* entity) override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ChildListNotify(TkwDXFEntity* entity, TListNotification action) override;
    // With doFree every removed child is freed unless a holder still counts it.
    void Clear(bool doFree) override;
    // The child leaves the list, still alive and still its owner's: the database's store, or
    // this group's loose store (see FreeChild).
    TkwDXFEntity* DeleteEntity(int32_t index) override;
    void ExchangeEntity(int32_t index1, int32_t index2) override;
    int32_t IndexOfEntity(const TkwDXFEntity* entity) const override;
    // The last child whose name matches without regard to case, -1 when none.
    int32_t IndexOfName(std::string_view name) const override;
    // The same search with case.
    int32_t IndexOfNameCase(std::string_view name) const;
    // An end-of-sequence marker is refused.
    bool InsertEntity(int32_t index, TkwDXFEntity* entity) override;
    TkwLooseObjects* LooseObjects(bool make) override;

    virtual void GroupLoaded() {}
    virtual int32_t Iterate(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                            const TkwCADEntityProc& finishProc);

    // New objects of the children's classes, assigned from them, added and loaded.
    void CopyChildrenFrom(const TkwDXFGroup* source, TkwDXFConverter* converter);
    // Orders the children by handle, unsigned, keeping equal handles in their order.
    void SortChildrenByHandle();

    const TkwGroupListNotify& OnListNotify() const { return FOnListNotify; }
    void SetOnListNotify(TkwGroupListNotify value) { FOnListNotify = std::move(value); }
    TkwNotificationList* EntitiesList() const { return &FEntities; }
    // The generated group of other entities has no change handler.
    void DetachListHandler();

private:
    // Kept in the group itself: every table, block and entry has one.
    mutable TkwGroupChildList FEntities;
    TkwGroupListNotify FOnListNotify;
    std::unique_ptr<TkwLooseObjects> FLoose;
};

inline void TkwGroupChildList::Notify(void* Ptr, TListNotification Action) {
    if (FGroup) FGroup->ChildListNotify(static_cast<TkwDXFEntity*>(Ptr), Action);
}

// -1, 0 or 1 as the first handle is below, equal to or above the second (unsigned).
int32_t CompareEntitiesByHandle(const TkwDXFEntity* e1, const TkwDXFEntity* e2);

// Handle 0 on the group and, depth first, on every descendant.
void ResetHandles(TkwDXFEntity* group);

// A group for the generated entities of another: no change handler. What the library installs as
// the generated-group factory when it starts.
TkwOwned<> MakeGeneratedGroup();

}  // namespace ravlin
