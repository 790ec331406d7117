#include "CAD/model/ReferenceHolders.h"

#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/LinkObject.h"

namespace ravlin {

void TkwOwneredItem::SetOwner(TkwDXFEntity* owner) {
    if (owner == FOwner) return;
    if (!FOwner)
        ObjAddRef();
    else if (!owner)
        ObjRelease();
    FOwner = owner;
}

void TkwNamedItem::SetName(std::string_view value) {
    if (value == FName) return;
    TkwDXFEntity* owner = Owner();
    if (owner) owner->RemoveFromNameIndex(FAncestor);
    FName = value;
    if (owner) owner->AddToNameIndex(FAncestor);
}

void TkwTableItem::ReleaseHeld() {
    TkwLinkObject* link = Link();
    TkwDXFEntity* old = Item();
    FHeld = 0;
    std::unique_ptr<TkwLinkObject>(link).reset();
    TkwOwneredItem* counted = old ? old->GetOwneredItem() : nullptr;
    if (!counted || counted->ObjRelease() > 0 || counted->Owner()) return;
    // An entry that no table owns goes once nothing counts it: at its database's next purge.
    // One of no database is its owner's to free.
    if (TkwDXFConverter* store = old->StoreOwner()) store->PurgeLater(old);
}

void TkwTableItem::HoldItem(TkwDXFEntity* value) {
    ReleaseHeld();
    // Most calls let go: every object going sets each of its holders to none.
    if (!value) return;
    FHeld = reinterpret_cast<uintptr_t>(value);
    if (TkwOwneredItem* counted = value->GetOwneredItem()) counted->ObjAddRef();
}

void TkwTableItem::SetLink(std::unique_ptr<TkwLinkObject> link) {
    ReleaseHeld();
    // A link is no model object: the holder owns it through the tagged word it shares with
    // the entry, and ReleaseHeld frees it.
    if (link) FHeld = reinterpret_cast<uintptr_t>(link.release()) | kLinkTag;
}

}  // namespace ravlin
