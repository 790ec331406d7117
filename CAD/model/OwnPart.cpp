/*
 * Puts an object that an entity made for itself into a converter, or holds it until there is one,
 * and later removes it. The raw pointer names the part in both states, while ownership sits either
 * in the holder or in the converter that adopted it. Attach moves it from the first state to the
 * second.
 */
#include "CAD/model/OwnPart.h"

#include <utility>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Inserts.h"

namespace ravlin {

TkwDXFEntity* TkwOwnPartBase::Take(const TkwDXFEntity& owner, TkwDXFConverter* converter,
                                   TkwOwned<> made) {
    // The pointer is read before made is moved from; a null made leaves FObject null.
    FObject = made.get();
    if (!FObject) return nullptr;
    if (converter) {
        converter->Adopt(std::move(made));
        if (converter == owner.StoreOwner()) FRef = converter->RefOf(FObject);
    } else {
        FUnattached = std::move(made);
    }
    return FObject;
}

void TkwOwnPartBase::Attach(const TkwDXFEntity& owner, TkwDXFConverter* converter) {
    if (!converter || !FUnattached) return;
    converter->Adopt(std::move(FUnattached));
    if (converter == owner.StoreOwner()) FRef = converter->RefOf(FObject);
}

void TkwOwnPartBase::Drop(const TkwDXFEntity& owner) {
    // Both fields are emptied before DropObject runs, so a Forget or a second Drop arriving
    // meanwhile finds nothing to do.
    TkwDXFEntity* object = std::exchange(FObject, nullptr);
    FUnattached.reset();
    // Resolved first: at the database's teardown the part may have gone before its owner.
    const TkwStoreRef ref = std::exchange(FRef, {});
    if (TkwDXFConverter* store = owner.StoreOwner();
        store && object && store->Resolve(ref) == object)
        store->DropObject(object);
}

TkwDXFBlock* EnsureOwnBlock(TkwDXFInsert& insert, TkwOwnPart<TkwDXFBlock>& part,
                            TkwDXFConverter* converter, int32_t flags) {
    if (part) return part.Get();
    if (converter && !insert.StoreOwner()) insert.AttachConverter(converter);
    TkwOwned<TkwDXFBlock> made = MakeBlock();
    if (made) made->SetFlags(flags);
    TkwDXFBlock* block = part.Take(insert, converter, std::move(made));
    if (block) insert.SetBlock(block);
    return block;
}

}  // namespace ravlin
