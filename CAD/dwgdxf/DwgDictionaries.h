#pragma once
// Decoders of the objects of R13 to R2018 files that hold named data: dictionaries, XRecords,
// dictionary variables and colour-book colours. The dictionary decoder also finds the
// well-known dictionaries of the named-objects dictionary for the reader.
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgObject.h"

namespace ravlin {

class TkwDXFXRecord;

class TdwgDictionary : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadChildHandles(TkwBitCursor& c, int32_t flags) override;
    void ReadChildren(TdwgReader* reader) override;
    void CreateObjectForType(int32_t type, std::unique_ptr<TdwgObject>& object,
                             uint64_t handle) override;
    int32_t AddToOwner(TkwDXFEntity* group) override;

    const std::vector<std::string>& Names() const { return FNames; }

private:
    void TakeWellKnownHandles();
    void NameWellKnown();

    int32_t PlaceInOwner(TkwDXFEntity* group);

    std::vector<std::string> FNames;
};

class TdwgXRecord : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
};

// An XRecord's fields from C in version V, through OBJECT's readers: its run of items kept in
// RECORD, read into its pairs the first time they are asked for (without a record the run is
// dropped). The run is walked here as its items will be read, so that one that cannot be read
// raises now.
void DwgReadXRecord(TkwBitCursor& c, TkwDWGVersion v, TdwgObject& object, TkwDXFXRecord* record);

class TdwgDictionaryVar : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
};

class TdwgDbColor : public TdwgObject {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
};

}  // namespace ravlin
