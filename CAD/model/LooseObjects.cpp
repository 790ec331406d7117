#include "CAD/model/LooseObjects.h"

#include <utility>

#include "CAD/model/Converter.h"
#include "CAD/model/ReferenceHolders.h"

namespace ravlin {

namespace {

// Counted by nothing but the group that lists it.
bool CountedByNoHolder(TkwDXFEntity* object) {
    const TkwOwneredItem* counted = object->GetOwneredItem();
    return !counted || counted->RefCount() <= (counted->Owner() ? 1 : 0);
}

}  // namespace

void TkwLooseObjects::Take(TkwOwned<> object) {
    if (!object) return;
    if (FIndexed) FIndex.emplace(object.get(), FObjects.size());
    FObjects.push_back(std::move(object));
}

bool TkwLooseObjects::Holds(const TkwDXFEntity* object) const {
    if (!object || FObjects.empty()) return false;
    if (!FIndexed) {
        FIndex.clear();
        for (size_t i = 0; i < FObjects.size(); ++i)
            if (FObjects[i]) FIndex.emplace(FObjects[i].get(), i);
        FIndexed = true;
    }
    return FIndex.contains(object);
}

bool TkwLooseObjects::Free(const TkwDXFEntity* object) {
    if (!Holds(object)) return false;
    auto it = FIndex.find(object);
    // Out of the store before it goes: its teardown may hand the store more.
    TkwOwned<> owned = std::move(FObjects[it->second]);
    FIndex.erase(it);
    owned.reset();
    return true;
}

void TkwLooseObjects::MoveTo(TkwDXFConverter& store) {
    std::vector<TkwOwned<>> objects = std::move(FObjects);
    FObjects.clear();
    FIndex.clear();
    FIndexed = false;
    for (TkwOwned<>& object : objects)
        if (object) store.Keep(std::move(object));
}

void TkwLooseObjects::FreeAll() noexcept {
    // Latest first; freeing one may hand the store more, which the next round takes.
    while (!FObjects.empty()) {
        std::vector<TkwOwned<>> objects = std::move(FObjects);
        FObjects.clear();
        FIndex.clear();
        FIndexed = false;
        for (bool freed = true; freed;) {
            freed = false;
            for (size_t i = objects.size(); i-- > 0;)
                if (objects[i] && CountedByNoHolder(objects[i].get())) {
                    objects[i].reset();
                    freed = true;
                }
        }
        for (size_t i = objects.size(); i-- > 0;) objects[i].reset();
    }
}

}  // namespace ravlin
