/*
 * Empties a list while a wrapper stands in for its notification handler. Each removal reaches
 * Notify, which first calls the former handler and then frees the entity if its count allows. The
 * destructor puts the former handler back, so the wrapper must not outlive the list.
 */
#include "CAD/model/ListClearing.h"

#include "CAD/model/Entity.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

TListNotifyClearWrapper::TListNotifyClearWrapper(TListNotify* listNotify, bool doFree)
    : FListNotify(listNotify), FDoFree(doFree && listNotify) {
    if (!FDoFree) return;
    FNotify = FListNotify->OnNotify();
    // A virtual call through the lambda: the handler of the most derived wrapper runs.
    FListNotify->SetOnNotify([this](void* ptr, TListNotification action) { Notify(ptr, action); });
}

TListNotifyClearWrapper::~TListNotifyClearWrapper() {
    if (FDoFree) FListNotify->SetOnNotify(std::move(FNotify));
}

void TListNotifyClearWrapper::Clear() {
    if (FListNotify) FListNotify->Clear();
}

void TListNotifyClearWrapper::Notify(void* ptr, TListNotification action) {
    PassOn(ptr, action);
    if (action == lnAdded || !ptr) return;
    auto* entity = static_cast<TkwDXFEntity*>(ptr);
    TkwOwneredItem* counted = entity->GetOwneredItem();
    // Freed after PassOn, so the former handler still gets a living entity. One without an owner
    // record counts as unheld.
    if (!counted || counted->RefCount() == 0) entity->Free();
}

void TListNotifyClearWrapperGroup::Notify(void* ptr, TListNotification action) {
    PassOn(ptr, action);
    if (action == lnAdded || !ptr) return;
    auto* entity = static_cast<TkwDXFEntity*>(ptr);
    TkwOwneredItem* counted = entity->GetOwneredItem();
    // An entity without an owner record stays alive here, unlike in the base wrapper.
    if (counted && counted->RefCount() == 0) entity->Free();
}

void ClearListNotify(TListNotify* list, bool doFree) {
    TListNotifyClearWrapper wrapper(list, doFree);
    wrapper.Clear();
}

void ClearListNotifyGroup(TListNotify* list, bool doFree) {
    TListNotifyClearWrapperGroup wrapper(list, doFree);
    wrapper.Clear();
}

}  // namespace ravlin
