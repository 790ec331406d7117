#pragma once
// The index of a table's entries by name: case-insensitive as the tables compare names,
// duplicates kept, each insertion and look-up in constant time on average. Of equal names the
// entry added last is found. Most tables of a drawing (its dictionaries) hold a few entries:
// up to kLinearLines lines are searched one by one, without slots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/LargeBlocks.h"

namespace ravlin {

class TkwDXFEntity;

class TkwNameIndex {
public:
    void Add(std::string AName, TkwDXFEntity* AEntity);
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
    static constexpr size_t kLinearLines = 8;

    struct TkwNameLine {
        size_t Hash;           // of the folded name
        std::string Name;      // as added: a later rename does not move the line
        TkwDXFEntity* Entity;  // null once taken out
        uint32_t Prev;         // the line of an equal name added before: its place + 1, or 0
    };
    // The line of that name (or of that entity too, when one is given) added last, or -1.
    ptrdiff_t FindLine(std::string_view AName, const TkwDXFEntity* AEntity) const;
    // Room for the next line: the first line makes room for the lines searched one by one, the
    // one past them the slots.
    void MakeRoom();
    // The slot of the lines of that name, or the free slot where they would go.
    size_t SlotOf(size_t hash, std::string_view AName) const;
    // Puts the line at the head of its name's chain.
    void Place(size_t line);
    void Rebuild(size_t lines);

    // Lines in the order added, taken-out ones kept until the next rebuild. Past the lines
    // searched one by one, the slots hash each name once by open addressing (the place + 1 of
    // its line added last, 0 when free); the lines of equal names chain back from there, so
    // that a drawing of thousands of equal names probes no further than one of different names.
    // A table's index is a few allocations, not a node and a vector a name.
    // A table's first lines and slots are small blocks, made again at each rebuild and by
    // every table: the thread's recycled blocks serve them.
    std::vector<TkwNameLine, TkwLargeBlockAllocator<TkwNameLine>> FLines;
    std::vector<uint32_t, TkwLargeBlockAllocator<uint32_t>> FSlots;
    int32_t FCount = 0;
    uint64_t FStamp = 0;
};

}  // namespace ravlin
