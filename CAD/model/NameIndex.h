#pragma once
// The index of a table's entries by name: case-insensitive as the tables compare names,
// duplicates kept, each insertion and look-up in constant time on average. Of equal names the
// entry added last is found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
        std::string Name;  // as added: a later rename does not move the line
        TkwDXFEntity* Entity;
    };
    // Lines by the hash of their folded name, in the order added.
    std::unordered_map<size_t, std::vector<TkwNameLine>> FLines;
    int32_t FCount = 0;
    uint64_t FStamp = 0;
};

}  // namespace ravlin
