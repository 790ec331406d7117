#pragma once
// How drawing objects refer to table entries: an entry's owner record counts the holders that
// refer to it, and an entry that no table owns goes with the last holder that lets go of it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CAD/model/LinkObject.h"

namespace ravlin {

class TkwDXFEntity;

// Owner and reference count of a table entry or block.
class TkwOwneredItem {
public:
    TkwOwneredItem() = default;
    TkwOwneredItem(const TkwOwneredItem&) = delete;
    TkwOwneredItem& operator=(const TkwOwneredItem&) = delete;
    virtual ~TkwOwneredItem() = default;

    virtual TkwDXFEntity* GetAncestor() const { return nullptr; }
    TkwDXFEntity* Owner() const { return FOwner; }
    // The first owner counts one reference; losing the owner drops it.
    virtual void SetOwner(TkwDXFEntity* owner);
    int32_t RefCount() const { return FRefCount; }
    int32_t ObjAddRef() { return ++FRefCount; }
    int32_t ObjRelease() { return --FRefCount; }

private:
    TkwDXFEntity* FOwner = nullptr;
    int32_t FRefCount = 0;
};

// Name, owner and count of a named table entry; the ancestor is the entry itself.
class TkwNamedItem : public TkwOwneredItem {
public:
    explicit TkwNamedItem(TkwDXFEntity* ancestor = nullptr) : FAncestor(ancestor) {}
    TkwDXFEntity* GetAncestor() const override { return FAncestor; }
    const std::string& Name() const { return FName; }
    // The owner's name index drops the entry before and takes it again after the change.
    void SetName(std::string_view value);

private:
    TkwDXFEntity* FAncestor;
    std::string FName;
};

// Holds one counted reference to a table entry, or a deferred link standing for one until
// references are resolved. A link takes part in no counting; the holder owns it. Entities keep
// several of these inline, so the holder is one word and has no virtual table.
class TkwTableItem {
public:
    TkwTableItem() = default;
    TkwTableItem(const TkwTableItem&) = delete;
    TkwTableItem& operator=(const TkwTableItem&) = delete;
    // Most holders are empty by the time they go: their object let go of what it held first.
    ~TkwTableItem() {
        if (FHeld) ReleaseHeld();
    }

    // The held entry; null while the holder keeps a link.
    TkwDXFEntity* Item() const {
        return FHeld & kLinkTag ? nullptr : reinterpret_cast<TkwDXFEntity*>(FHeld);
    }
    TkwLinkObject* Link() const {
        return FHeld & kLinkTag ? reinterpret_cast<TkwLinkObject*>(FHeld & ~kLinkTag) : nullptr;
    }
    void SetItem(TkwDXFEntity* value) {
        if (FHeld != reinterpret_cast<uintptr_t>(value)) HoldItem(value);
    }
    // Lets the held entry go and keeps the link in its place.
    void SetLink(std::unique_ptr<TkwLinkObject> link);
    void Release() { SetItem(nullptr); }

private:
    void HoldItem(TkwDXFEntity* value);
    void ReleaseHeld();

    // An entry and a link are never held together: one word holds either, the link (which
    // the holder owns) marked in its low bit.
    static constexpr uintptr_t kLinkTag = 1;
    static_assert(alignof(TkwLinkObject) > kLinkTag);
    uintptr_t FHeld = 0;
};

// One entry of the entity-dictionary table: an entity and its dictionary (the held item).
class TkwDictionaryItem : public TkwTableItem {
public:
    explicit TkwDictionaryItem(TkwDXFEntity* entity) : FEntity(entity) {}
    TkwDXFEntity* Entity() const { return FEntity; }

private:
    TkwDXFEntity* FEntity;
};

}  // namespace ravlin
