#pragma once
// Decoders of the control objects that own the table entries of R13 to R2018 files. Each
// control's drawing object takes the place of the database's table of its kind, and the
// entries it lists are read through it in its order.
#include <cstdint>
#include <string_view>

#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TdwgCustomControl : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void ResolveOwner(TdwgReader* reader) override;
    // The listed handles whose reference is a soft ownership.
    void ReadChildHandles(TkwBitCursor& c, int32_t flags) override;
    void ReadChildren(TdwgReader* reader) override;
    // The drawing object becomes the database's table of that section, in place of the one
    // the database holds (which goes).
    void AdoptSection(uint8_t section, std::string_view name);

protected:
    // The head, the entry count, owner and reactors, then the entries.
    void ReadControlData(TkwBitCursor& c);
    void AddChildIfAbsent(uint64_t handle);
    // The entry with that handle moved to the front of the table.
    void MoveToFront(uint64_t handle);
    void SortEntriesByHandle();

private:
    bool IsObjectOfThisFile(const TkwDXFEntity* entity) const;
    // The section whose table this control became.
    int32_t FAdoptedSection = -1;
};

class TdwgBlockControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
};

class TdwgLayerControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
};

class TdwgStyleControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
};

class TdwgLTControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    uint64_t FByLayer = 0;
    uint64_t FByBlock = 0;
};

class TdwgVPortControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
};

// The file's applications form a table of their own; the database keeps its table.
class TdwgAppIDControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
};

class TdwgDimStyleControl : public TdwgCustomControl {
public:
    void ReadData(TkwBitCursor& c) override;
};

}  // namespace ravlin
