#pragma once
// Decoders of entities whose data is read only in part: the skip-to-end base, which moves the
// cursor to the end of the object's data so that the handles are found whatever was left
// unread, and the REGION, 3DSOLID and BODY entities built on it, which take their ACIS data out
// of the object (or, from R2013, out of the file's data-storage section).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgUndefinedEntity : public TdwgEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override { MoveToDataEnd(c); }

protected:
    // The first bit after the entity's own data, never past the cursor's end.
    uint64_t DataEnd(const TkwBitCursor& c) const;
    void MoveToDataEnd(TkwBitCursor& c) const { c.Pos = std::max(c.Pos, DataEnd(c)); }
};

class TdwgACISEntity : public TdwgUndefinedEntity {
public:
    void ReadEntityData(TkwBitCursor& c) override;

private:
    // The SAT text of the blocks, as its lines are read.
    void SetSatText(const std::vector<std::string>& blocks);
    // Bytes up to an end marker, or to the end of the object's data without one.
    void ReadRaw(TkwBitCursor& c);
    // R2013 and later: the entry of the object's handle in the data-storage section.
    bool ReadFromDataStorage();
    void LoadMemory(const uint8_t* data, size_t size);
};

class TdwgRegion : public TdwgACISEntity {};
class Tdwg3dSolid : public TdwgACISEntity {};
class TdwgBody : public TdwgACISEntity {};

}  // namespace ravlin
