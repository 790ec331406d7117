#pragma once
// The readers of the TABLES section: each TABLE names a table of the drawing database and is
// followed by its entries up to ENDTAB. Layers, line types, text styles, viewports, application
// ids and block records are read into the database's tables; the first entry of a name wins.
#include <cstdint>
#include <string_view>

#include "CAD/dwgdxf/DxfObject.h"
#include "CAD/model/Sections.h"

namespace ravlin {

struct TkwLTypeElement;

// The database section a table name stands for (any case); false for other tables.
bool DxfTableSection(std::string_view AName, TConvSection& ASection);

class TdxfTable : public TdxfObject {
public:
    TdxfTable() { FComplex = true; }

    void Apply(TdxfReader& AReader) override;
    // An entry whose name the table holds already is refused.
    bool AcceptChild(TdxfObject* AChild) override;
    bool IsTerminator(const TdxfObject* AChild) const override;
    // The text styles, once read, are listed by their fonts.
    void ReadChildren(TdxfReader& AReader) override;
    // Entries that stand without a TABLE header of their own: the table starts at the first
    // of them and has no values.
    void ReadProperties(TdxfReader& AReader) override;
    void SetHeaderless() { FHeaderless = true; }

private:
    bool FHeaderless = false;
};

// The base of the entries that carry the common entity values.
class TdxfPenTableItem : public TdxfEntity {
public:
    void ApplyLayer(TdxfReader&, std::string_view) override {}
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

    // The entry of the owning table that already bears the name read, if any.
    // An entry its table already holds under this name, which the table then leaves out.
    virtual TkwDXFEntity* SameNameEntry() const {
        return FPenTableItemWithSameNameAlreadyExistsInOwnerTable;
    }

protected:
    TkwDXFEntity* FPenTableItemWithSameNameAlreadyExistsInOwnerTable = nullptr;
};

class TdxfLayer : public TdxfPenTableItem {
public:
    TdxfLayer();
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    bool FIsPlotting = true;
};

class TdxfLType : public TdxfPenTableItem {
public:
    void ReadProperty(TdxfReader& AReader) override;

private:
    // The element being filled; null until a value of one is read.
    TkwLTypeElement* OpenElement();
    TkwLTypeElement* FElement = nullptr;
};

class TdxfStyle : public TdxfPenTableItem {
public:
    TdxfStyle();
    TkwDXFEntity* SameNameEntry() const override;
    void Apply(TdxfReader& AReader) override;
    void ApplyExtData() override;
};

class TdxfAppID : public TdxfPenTableItem {};

// A dimension style: the style named as the header's current one starts from the header's
// dimension variables; arrow blocks and the text style come by handle.
class TdxfDimStyle : public TdxfPenTableItem {
public:
    void ReadProperty(TdxfReader& AReader) override;
};

class TdxfVport : public TdxfEntity {
public:
    TdxfVport();
    void ApplyLayer(TdxfReader&, std::string_view) override {}
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    TFPoint FOrigin{};
    bool FUCSVP = false;
    TFPoint FXDir{1, 0, 0};
    TFPoint FYDir{0, 1, 0};
};

class TdxfBlockRecord : public TdxfObject {
public:
    void ReadProperty(TdxfReader& AReader) override;
    void Apply(TdxfReader& AReader) override;

private:
    int32_t FFlags = 0;
    uint64_t FLayout = 0;
};

}  // namespace ravlin
