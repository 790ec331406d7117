/*
 * Implements the proxy as a container: one notifying list holds the children, and its callback
 * keeps their owner in step as the list changes. Indexed access tolerates bad positions, loading
 * rebuilds the box from the children, and iteration passes the proxy itself before descending into
 * them.
 */
#include "CAD/model/ProxyEntity.h"

#include "CAD/model/Converter.h"
#include "CAD/model/GeometryRoutines.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFProxy, TkwDXFPenLine, {})

TkwDXFProxy::TkwDXFProxy()
    : FEntities(TListNotify::CreateList(
          [this](void* ptr, TListNotification action) {
              // On removal the owner is cleared only if it is still this proxy, so a child that
              // another container has already taken keeps its new owner.
              auto* child = static_cast<TkwDXFEntity*>(ptr);
              if (!child) return;
              if (action == lnAdded)
                  child->SetOwner(this);
              else if (child->Owner() == this)
                  child->SetOwner(nullptr);
              ChildListNotify(child, action);
          },
          this)) {}

TkwDXFEntity* TkwDXFProxy::GetEntity(int32_t index) const {
    if (index < 0 || index >= FEntities->Count()) return nullptr;
    return static_cast<TkwDXFEntity*>(FEntities->Get(index));
}

void TkwDXFProxy::SetEntity(int32_t index, TkwDXFEntity* entity) {
    if (index >= 0 && index < FEntities->Count()) FEntities->Put(index, entity);
}

bool TkwDXFProxy::InsertEntity(int32_t index, TkwDXFEntity* entity) {
    // An index equal to Count appends, so with three children 3 is accepted and 4 refused.
    if (!entity || index < 0 || index > FEntities->Count()) return false;
    FEntities->Insert(index, entity);
    return true;
}

TkwDXFEntity* TkwDXFProxy::DeleteEntity(int32_t index) {
    return DeleteListedEntity(FEntities.get(), index);
}

void TkwDXFProxy::Clear(bool doFree) {
    TkwDXFPenLine::Clear(doFree);
    TkwDropBatch batch(doFree ? Converter() : nullptr);
    ClearEntityList(*this, FEntities.get(), doFree);
}

TkwLooseObjects* TkwDXFProxy::LooseObjects(bool make) {
    return LooseObjectsIn(FLoose, make);
}

void TkwDXFProxy::ReleaseItems() {
    TkwDXFPenLine::ReleaseItems();
    ClearEntityList(*this, FEntities.get(), true);
    FLoose.reset();
}

void TkwDXFProxy::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenLine::AfterLoad(converter);
    // The box starts empty so that a repeated load does not keep the extent of children since
    // removed or hidden.
    FBox = EmptyFRect();
    for (int32_t i = 0; i < FEntities->Count(); ++i) {
        TkwDXFEntity* child = GetEntity(i);
        if (!child) continue;
        child->LoadHooks(converter);
        if (child->Visibility()) UnionRectWithBox(FBox, child->Box());
    }
}

int32_t TkwDXFProxy::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                     const TkwCADEntityProc& finishProc) {
    // Each child's result replaces the one before, so the last child decides the returned value.
    // An exception from the start procedure itself leaves before the try, without finishProc.
    int32_t result = 0;
    if (proc) result = proc(this);
    try {
        for (int32_t i = 0; i < FEntities->Count(); ++i)
            if (TkwDXFEntity* child = GetEntity(i))
                result = child->IterateFiltered(converter, proc, finishProc);
    } catch (...) {
        if (finishProc) finishProc(this);
        throw;
    }
    if (finishProc) finishProc(this);
    return result;
}

}  // namespace ravlin
