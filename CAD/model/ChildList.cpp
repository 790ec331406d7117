/*
 * Does the part of the child lists that needs no element type: FListOwner records which object
 * lists a child, and the converter's store takes charge of its lifetime.
 */
#include "CAD/model/ChildList.h"

#include "CAD/model/Converter.h"

namespace ravlin {

TkwDXFConverter* ChildStoreOf(const TkwDXFEntity& owner) {
    if (TkwDXFConverter* converter = owner.Converter()) return converter;
    return owner.StoreOwner();
}

bool TkwChildLinks::Link(TkwDXFEntity& owner, TkwDXFEntity& child) {
    if (child.FListOwner) return false;
    child.FListOwner = &owner;
    return true;
}

void TkwChildLinks::Unlink(const TkwDXFEntity& owner, TkwDXFEntity& child) {
    // A child listed by another object keeps its mark.
    if (child.FListOwner == &owner) child.FListOwner = nullptr;
}

void TkwChildLinks::Place(const TkwDXFEntity& owner, TkwDXFEntity& child) {
    if (TkwDXFConverter* store = ChildStoreOf(owner)) store->AdoptAttached(&child);
}

void TkwChildLinks::FreeListed(TkwDXFEntity& owner, TkwDXFEntity& child) {
    FreeChild(owner, &child);
}

void TkwChildLinks::Follow(TkwDXFConverter* converter, TkwDXFEntity& child) {
    // With a null converter the child leaves the store that holds it, if there is one.
    if (converter)
        converter->AdoptAttached(&child);
    else if (TkwDXFConverter* store = child.StoreOwner())
        store->Disown(&child);
}

}  // namespace ravlin
