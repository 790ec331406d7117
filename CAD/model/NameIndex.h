#pragma once
// The index of a table's entries by name: case-insensitive as the tables compare names,
// duplicates kept, each insertion and look-up in constant time on average. Of equal names the
// entry added last is found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

class TkwDXFEntity;

class TkwNameIndex {
public:
    void Add(std::string_view AName, TkwDXFEntity* AEntity);
    // Takes out the entity's line under that name, else its line under any name; false when it
    // has none.
    bool Remove(std::string_view AName, const TkwDXFEntity* AEntity);
    TkwDXFEntity* Find(std::string_view AName) const;
    void Clear();
    int32_t Count() const { return FCount; }
    // Changes with every change of the lines, to a value no other index of the process has
    // had: a look-up remembered with it stands while it is unchanged. 0 before the first line.
    uint64_t Stamp() const { return FStamp; }

private:
    struct TkwNameLine {
        size_t Hash;           // of the folded name
        std::string Name;      // as added: a later rename does not move the line
        TkwDXFEntity* Entity;  // null once taken out
    };
    // The line of that name (or of that entity too, when one is given) added last, or -1.
    ptrdiff_t FindLine(std::string_view AName, const TkwDXFEntity* AEntity) const;
    void Rebuild(size_t lines);

    // Lines in the order added, taken-out ones kept until the next rebuild; the slots hash them
    // by open addressing (a line's place + 1, 0 when free). A table's index is a few
    // allocations, not a node and a vector a name.
    std::vector<TkwNameLine> FLines;
    std::vector<uint32_t> FSlots;
    int32_t FCount = 0;
    uint64_t FStamp = 0;
};

}  // namespace ravlin
