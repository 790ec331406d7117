#pragma once
// The handle map of a drawing database: its entities by handle, and the queue of objects that
// get generated handles when loading ends.
#include <cstddef>
#include <cstdint>
#include <memory>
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
        return FGenerated && FGenerated->Holds(entity);
    }
    // Queued objects still without a handle get maxHandle + 1, which becomes the new maximum;
    // the queue is freed, also on failure.
    void ApplyAndFreeGeneratedList(uint64_t& maxHandle);

private:
    // An object that leaves leaves a null slot, so removal stays cheap in long queues. Where
    // each member stands in the order is found by open addressing on its address: a load
    // queues a few hundred objects, and a hash map's node each cost more than the rest.
    struct Queue {
        static constexpr size_t kFirstSlots = 512;
        struct Member {
            const TkwDXFEntity* Entity = nullptr;  // null: a free slot
            size_t At = 0;                         // its place in Order + 1; 0 once it left
        };
        std::vector<TkwDXFEntity*> Order;
        std::vector<Member> Members;  // a power of two of slots, at most half of them taken
        size_t Taken = 0;

        // The entity's slot, or the free one where it would go.
        Member& SlotOf(const TkwDXFEntity* entity);
        // The entity's slot with room for one more.
        Member& SlotToAdd(const TkwDXFEntity* entity);
        bool Holds(const TkwDXFEntity* entity) {
            return !Members.empty() && SlotOf(entity).At != 0;
        }
    };

    TkwDXFConverter* FConverter;
    std::vector<TkwDXFEntity*> FEntities;
    bool FSorted = false;
    std::unique_ptr<Queue> FGenerated;
};

}  // namespace ravlin
