#pragma once
// The handle map of a drawing database: its entities by handle, and the queue of objects that
// get generated handles when loading ends.
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

class TkwMapEntities {
public:
    explicit TkwMapEntities(TkwDXFConverter* converter);

    // Entities by handle; kept in handle order while the register is active.
    void AddEntity(TkwDXFEntity* entity);
    TkwDXFEntity* FindEntity(uint64_t handle) const;
    void ActivateRegister();
    void UnActivateRegister() { FSorted = false; }
    bool RegisterActive() const { return FSorted; }
    int32_t Count() const { return static_cast<int32_t>(FEntities.size()); }
    // Every entity gone answers true for leaves the map and the queue, in one pass each.
    void RemoveEntities(bool (*gone)(const TkwDXFEntity*));

    // The queue keeps the order objects joined it, each once, so handles come out the same
    // on every run.
    void CreateGeneratedList();
    bool HasGeneratedList() const { return FGenerated != nullptr; }
    void AddEntityToGeneratedList(TkwDXFEntity* entity);
    // Every child that needs a handle is attached to the database and queued.
    void AddEntitiesToGeneratedList(TkwDXFEntity* entities);
    bool RemoveEntityFromGeneratedList(TkwDXFEntity* entity);
    bool InGeneratedList(const TkwDXFEntity* entity) const {
        return FGenerated && FGenerated->Members.contains(const_cast<TkwDXFEntity*>(entity));
    }
    // Queued objects still without a handle get maxHandle + 1, which becomes the new maximum;
    // the queue is freed, also on failure.
    void ApplyAndFreeGeneratedList(uint64_t& maxHandle);

private:
    // An object that leaves leaves a null slot, so removal stays cheap in long queues. The
    // queue lives for one load and takes its room from one arena, freed with it.
    struct Queue {
        std::pmr::monotonic_buffer_resource Arena{4096};
        std::pmr::vector<TkwDXFEntity*> Order{&Arena};
        std::pmr::unordered_map<TkwDXFEntity*, size_t> Members{&Arena};
    };

    TkwDXFConverter* FConverter;
    std::vector<TkwDXFEntity*> FEntities;
    bool FSorted = false;
    std::unique_ptr<Queue> FGenerated;
};

}  // namespace ravlin
