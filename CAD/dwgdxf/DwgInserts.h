#pragma once
// Decoders of block inserts of R13 to R2018: the single insert, which finds its block through
// the block record's handle, and the rectangular array of inserts.
#include "CAD/dwgdxf/DwgEntity.h"

namespace ravlin {

class TdwgInsert : public TdwgEntity {
public:
    // A hyperlink block of the insert also sets its hyperlink; a block of the library's own
    // application may make the insert an entity of the class it names.
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    void ReadEntityData(TkwBitCursor& c) override;

    uint64_t BlockRecordHandle() const { return FBlockRecord; }

protected:
    // The insert becomes an insert of the registered class that the block names (a class name
    // and a number); false, with the plain insert kept, when no such class is registered.
    bool ReplaceByRegisteredClass(const TkwCADExtendedData& data);
    void KeepInsert(const TdwgInsertData& d);

    bool FComplex = false;
    uint64_t FBlockRecord = 0;
};

class TdwgMInsert : public TdwgInsert {
public:
    void ReadEntityData(TkwBitCursor& c) override;
};

}  // namespace ravlin
