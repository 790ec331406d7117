#pragma once
// Readers of BLOCK definitions and of INSERT entities. A block whose record was read before it
// fills the record's block; an insert names its block by the record, or by a link that resolves
// after the read when the block comes later in the file.
#include <string_view>

#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

// Whether extended data of this application is the library's own: its name, or a name that the
// file's last comment mentions.
bool IsInternalAppName(const TdxfReader& AReader, std::string_view AName);

// A new block with its record, for the name table.
TkwOwned<> NewDxfBlock();

class TdxfBlock : public TdxfEntity {
public:
    TdxfBlock() { FComplex = true; }

    bool IsTerminator(const TdxfObject* AChild) const override;
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;
    bool HoldsEntities() const override { return true; }

private:
    // Continues with the block of a record already read, in place of the new one.
    void UseRecordBlock(TkwDXFEntity* ARecord);
};

class TdxfInsert : public TdxfEntity {
public:
    TdxfInsert();

    void ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    // An insert with more than one cell becomes a multiple insert.
    void MakeArrayWhenGrid(TdxfReader& AReader);
    // The library's own data may name a registered class the insert stands for.
    void ReplaceByRegisteredClass(TdxfReader& AReader);

    TkwCADExtendedData* FExtData = nullptr;
};

}  // namespace ravlin
