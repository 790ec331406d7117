#pragma once
// Entities that other units know how to make, by a registered name and key, so that a reader
// can replace an INSERT carrying such a name and key by the object it stands for.
#include <cstdint>
#include <string_view>

#include "CAD/model/Entity.h"

namespace ravlin {

using TkwEntityFactory = TkwOwned<> (*)();

// A key already registered under the name keeps its first factory.
void RegisterEntityClass(std::string_view name, int32_t key, TkwEntityFactory factory);
// Null when the name (any case) or the key is not registered; otherwise a new entity attached
// to the database, its extended data set from extData when given.
TkwOwned<> CreateRegisteredEntity(std::string_view name, int32_t key, TkwDXFConverter* converter,
                                  const TkwCADExtendedData* extData);
// Whether CreateRegisteredEntity would make one, without making it.
bool IsEntityClassRegistered(std::string_view name, int32_t key);
void FreeEntityClassRegistry();
// How many times the registry has been freed: a registration made at the same count is still
// in it.
uint64_t EntityClassRegistryFrees();

}  // namespace ravlin
