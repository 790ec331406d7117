#pragma once
// Handle aliases of the XML interface: a text ending in "@" and a slot number names a handle
// kept in one of 200 slots, so a script can refer to an object it has just created.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

class TkwConverterExtented {
public:
    static constexpr int32_t SlotCount = 200;

    // Raises "Does not have owner!" without a database.
    explicit TkwConverterExtented(TkwDXFConverter* owner);

    // A slot gives its stored handle, a text without "@" its own number, anything else 0.
    uint64_t RestoreHandle(std::string_view extendHandle) const;
    // For a slot, the entity gets a handle through the database and the slot keeps it.
    void SaveHandle(std::string_view value, TkwDXFEntity* entity);
    std::vector<uint64_t>& SelectedHandles() { return FSelectedHandles; }

    // The slot a text names: -1 without "@", 201 for no valid slot.
    static int32_t SlotOf(std::string_view text);

private:
    TkwDXFConverter* FOwner;
    std::array<uint64_t, SlotCount> FHandleArray{};
    std::vector<uint64_t> FSelectedHandles;
};

}  // namespace ravlin
