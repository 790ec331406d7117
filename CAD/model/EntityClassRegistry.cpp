/*
 * Maps a registered name and an integer key to a plain factory function, in one table shared by
 * the whole process. The table comes into being with the first registration, goes away as a whole
 * on a free, and is built anew by the next registration. Registering and freeing hold the mutex
 * exclusively, while creating and asking share it, so lookups do not block each other.
 */
#include "CAD/model/EntityClassRegistry.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "CAD/base/TextCompare.h"
#include "CAD/base/TextUtils.h"

namespace ravlin {

namespace {

// Names in any case, found by a hash: every object a load makes is looked up here. ASCII
// folding is narrower than the hash's, so names it finds equal hash alike.
struct SameNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameTextAscii(a, b); }
};

using Registry = std::unordered_map<std::string, std::map<int32_t, TkwEntityFactory>,
                                    TkwFoldedTextHash, SameNoCase>;

// Null before the first registration and after a free, so callers test it, and they hold
// RegistryMutex while using it. Being a local static, it is ready even for a registration made
// during another unit's static initialization.
std::unique_ptr<Registry>& TheRegistry() {
    static std::unique_ptr<Registry> registry;
    return registry;
}

// Readers on several threads register and look up at once.
std::shared_mutex& RegistryMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

std::atomic<uint64_t> gFrees{0};

}  // namespace

void RegisterEntityClass(std::string_view name, int32_t key, TkwEntityFactory factory) {
    if (!factory) return;
    std::unique_lock lock(RegistryMutex());
    auto& registry = TheRegistry();
    if (!registry) registry = std::make_unique<Registry>();
    auto it = registry->find(name);
    if (it == registry->end())
        it = registry->emplace(std::string(name), std::map<int32_t, TkwEntityFactory>{}).first;
    it->second.emplace(key, factory);  // keeps an existing key's factory
}

TkwOwned<> CreateRegisteredEntity(std::string_view name, int32_t key, TkwDXFConverter* converter,
                                  const TkwCADExtendedData* extData) {
    // Only the pointer is taken out under the lock. The factory runs after the release, so one
    // that itself registers or looks up a class does not deadlock on this non-recursive mutex.
    TkwEntityFactory factory = nullptr;
    {
        std::shared_lock lock(RegistryMutex());
        const auto& registry = TheRegistry();
        if (!registry) return nullptr;
        auto it = registry->find(name);
        if (it == registry->end()) return nullptr;
        auto k = it->second.find(key);
        if (k == it->second.end()) return nullptr;
        factory = k->second;
    }
    TkwOwned<> entity = factory();
    if (!entity) return nullptr;
    entity->AttachConverter(converter);
    if (extData) entity->SetExtData(*extData);
    return entity;
}

bool IsEntityClassRegistered(std::string_view name, int32_t key) {
    std::shared_lock lock(RegistryMutex());
    const auto& registry = TheRegistry();
    if (!registry) return false;
    const auto it = registry->find(name);
    return it != registry->end() && it->second.contains(key);
}

void FreeEntityClassRegistry() {
    std::unique_lock lock(RegistryMutex());
    TheRegistry().reset();
    // Counted before the lock is released, so a registration that waited for the free finds the
    // new count already in place.
    gFrees.fetch_add(1);
}

uint64_t EntityClassRegistryFrees() {
    return gFrees.load();
}

}  // namespace ravlin
