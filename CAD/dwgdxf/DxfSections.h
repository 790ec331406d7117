#pragma once
// The root reader object of a DXF file and the readers of its sections. The root dispatches
// each SECTION to its reader and sets the section up against the drawing database: the
// database's own TABLES, BLOCKS and OBJECTS take what those sections read, and ENTITIES places
// each entity in the block of its layout.
#include <memory>
#include <string_view>
#include <vector>

#include "CAD/dwgdxf/DxfObject.h"

namespace ravlin {

class TdxfMain : public TdxfEntity {
public:
    // AConv's root group becomes this object's entity; the database keeps owning it.
    explicit TdxfMain(TkwDXFConverter* AConv);

    void Apply(TdxfReader& AReader) override;
    TkwDXFConverter* GetConverter() const override { return FConv; }
    std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, std::string_view AName) override;
    void FreeChild() override;
    void ReadChildren(TdxfReader& AReader) override;

    TdxfObject* SectionObjects() const { return FSectionObjects.get(); }

private:
    void SetUpSection(TdxfReader& AReader, TdxfObject* AChild);

    TkwDXFConverter* FConv;
    // The child being made is the one a SECTION pair names.
    bool FSectionStart = false;
    // The OBJECTS reader outlives its section: later steps of the read still ask it.
    std::unique_ptr<TdxfObject> FSectionObjects;
};

// A section: complex, ended by ENDSEC.
class TdxfCustomSection : public TdxfObject {
public:
    TdxfCustomSection() { FComplex = true; }
    bool IsTerminator(const TdxfObject* AChild) const override;
};

class TdxfClasses : public TdxfCustomSection {};
class TdxfBlocks : public TdxfCustomSection {};

class TdxfTables : public TdxfCustomSection {
public:
    std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, std::string_view AName) override;
    void ReadChildren(TdxfReader& AReader) override;
};

class TdxfEntities : public TdxfCustomSection {
public:
    bool HoldsEntities() const override { return true; }
    // Into the layout block of the entity's space; the record the entity names as its owner
    // tells which block that is.
    bool AcceptChild(TdxfObject* AChild) override;
    void SetReader(TdxfReader* AReader) { FReader = AReader; }

private:
    TdxfReader* FReader = nullptr;
};

class TdxfObjects : public TdxfCustomSection {
public:
    bool AcceptChild(TdxfObject* AChild) override;
};

}  // namespace ravlin
