#pragma once
// What an object in no database was handed for its lists: a group's children, a polyline's
// vertices, an insert's attributes. The lists only name them; this store owns them until the
// object joins a database, whose store then takes them all, or goes, taking the rest with it.
// Made on first need, so an object in a database carries no more than an empty pointer.
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "CAD/model/Entity.h"

namespace ravlin {

class TkwLooseObjects {
public:
    TkwLooseObjects() = default;
    TkwLooseObjects(const TkwLooseObjects&) = delete;
    TkwLooseObjects& operator=(const TkwLooseObjects&) = delete;
    ~TkwLooseObjects() { FreeAll(); }

    void Take(TkwOwned<> object);
    // Compares pointers only, so a freed one may be asked.
    bool Holds(const TkwDXFEntity* object) const;
    // Frees the object when the store holds it; true when it did.
    bool Free(const TkwDXFEntity* object);
    // The database's store takes everything; this one is empty after.
    void MoveTo(TkwDXFConverter& store);
    // What no holder counts goes first, as long as that lets go of more; then the rest.
    void FreeAll() noexcept;

private:
    std::vector<TkwOwned<>> FObjects;
    // Place of each object in FObjects, built on the first look-up: most loose trees are
    // only filled, then moved or freed whole.
    mutable std::unordered_map<const TkwDXFEntity*, size_t> FIndex;
    mutable bool FIndexed = false;
};

// The store an owner keeps in slot, made when make is set: what each LooseObjects answers.
inline TkwLooseObjects* LooseObjectsIn(std::unique_ptr<TkwLooseObjects>& slot, bool make) {
    if (!slot && make) slot = std::make_unique<TkwLooseObjects>();
    return slot.get();
}

}  // namespace ravlin
