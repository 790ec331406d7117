#pragma once
// Clears a notifying list of entities while deciding which removed entities to free: those
// that no holder still counts.
#include "CAD/base/ObjectLists.h"

namespace ravlin {

class TListNotifyClearWrapper {
public:
    // With doFree the wrapper takes the list's notifications until it is destroyed.
    TListNotifyClearWrapper(TListNotify* listNotify, bool doFree);
    TListNotifyClearWrapper(const TListNotifyClearWrapper&) = delete;
    TListNotifyClearWrapper& operator=(const TListNotifyClearWrapper&) = delete;
    virtual ~TListNotifyClearWrapper();

    void Clear();

protected:
    // Passes the notification on, then frees a removed entity unless a holder counts it.
    virtual void Notify(void* ptr, TListNotification action);
    void PassOn(void* ptr, TListNotification action) {
        if (FNotify) FNotify(ptr, action);
    }

private:
    TListNotify* FListNotify;
    TkwObjProcListNotify FNotify;
    bool FDoFree;
};

// Frees only entities that have an owner record counting no reference.
class TListNotifyClearWrapperGroup : public TListNotifyClearWrapper {
public:
    using TListNotifyClearWrapper::TListNotifyClearWrapper;

protected:
    void Notify(void* ptr, TListNotification action) override;
};

void ClearListNotify(TListNotify* list, bool doFree);
void ClearListNotifyGroup(TListNotify* list, bool doFree);

}  // namespace ravlin
