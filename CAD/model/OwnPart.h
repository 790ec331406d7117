#pragma once
// An object an entity makes for itself and no one else names: the block of a multiline's or an
// MText's generated lines, a leader's arrowhead insert, a dimension's override style. It lives
// in the owner's database, which frees it; until the owner joins one, the holder keeps it.
#include <cstdint>
#include <utility>

#include "CAD/model/Entity.h"

namespace ravlin {

class TkwDXFBlock;
class TkwDXFInsert;

class TkwOwnPartBase {
public:
    TkwOwnPartBase() = default;
    TkwOwnPartBase(const TkwOwnPartBase&) = delete;
    TkwOwnPartBase& operator=(const TkwOwnPartBase&) = delete;

    // Hands a part made before the owner joined a database to converter.
    void Attach(const TkwDXFEntity& owner, TkwDXFConverter* converter);
    // Frees the part through the owner's store, if the store still holds it.
    void Drop(const TkwDXFEntity& owner);
    // The part was freed by someone else: it is no longer named.
    void Forget(const TkwObject* object) {
        if (object && object == FObject) FObject = nullptr;
    }

protected:
    ~TkwOwnPartBase() = default;
    // Puts made into converter, or keeps it while there is none; answers it.
    TkwDXFEntity* Take(const TkwDXFEntity& owner, TkwDXFConverter* converter, TkwOwned<> made);

    TkwDXFEntity* FObject = nullptr;

private:
    // The part of an owner not yet in a database.
    TkwOwned<> FUnattached;
    // The part in the owner's own store, when it is kept there.
    TkwStoreRef FRef;
};

template <class T>
class TkwOwnPart : public TkwOwnPartBase {
public:
    T* Get() const { return static_cast<T*>(FObject); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return FObject != nullptr; }
    T* Take(const TkwDXFEntity& owner, TkwDXFConverter* converter, TkwOwned<T> made) {
        return static_cast<T*>(TkwOwnPartBase::Take(owner, converter, std::move(made)));
    }
};

// The block an insert draws its generated lines into: made with the flags on first use, in
// converter when there is one (the insert joins it first, so that the block goes with the
// insert), and set as the insert's block. Null when none could be made.
TkwDXFBlock* EnsureOwnBlock(TkwDXFInsert& insert, TkwOwnPart<TkwDXFBlock>& part,
                            TkwDXFConverter* converter, int32_t flags);

}  // namespace ravlin
