#pragma once
// Decoders of the table entries of R13 to R2018 files: the common entry head, applications,
// layers, line types, text styles, dimension styles, viewport records and block records.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/dwgdxf/DwgObject.h"
#include "CAD/dwgdxf/DwgObjectFields.h"
#include "CAD/model/LinkObject.h"

namespace ravlin {

class TkwDXFDimensionStyle;

// The head every table entry shares: its name and flags, then after the owner, reactors and
// extension dictionary the handle of the external reference's block, which is dropped.
class TdwgTableItem : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override;
    void ReadOwnerAndReactors(TkwBitCursor& c) override;
    const std::string& EntryName() const { return FEntryName; }
    int32_t EntryFlags() const { return FFlags; }

protected:
    // The owner's drawing object, else the database's table of that section.
    TkwDXFEntity* OwnerOrSection(TdwgReader* reader, uint8_t section);

    std::string FEntryName;
    int32_t FFlags = 0;
};

class TdwgAppID : public TdwgTableItem {
public:
    void ReadData(TkwBitCursor& c) override;
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
};

class TdwgLayer : public TdwgTableItem {
public:
    TdwgLayer() { FLineWeight = -3.0; }  // R13 and R14 store no weight
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

private:
    uint64_t FLType = 0;
    TkwColorCAD FColor;
    bool FIsPlotting = true;
    bool FVisible = true;
};

class TdwgLType : public TdwgTableItem {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
};

// The text a text element keeps at a byte offset of the strings area; empty when the offset
// is outside the area.
std::string DwgLTypeElementText(std::string_view area, uint32_t offset, bool wide,
                                uint16_t codePage);

// A text style: its font files, sizes and slant; a TrueType face and its bold and italic bits
// come with the "ACAD" extended data.
class TdwgStyle : public TdwgTableItem {
public:
    bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle) override;
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
};

// A dimension style: the variables the drawing uses, read in the order of the file's version
// and the others skipped; arrow blocks by name (R13, R14) or by handle, found in Finish.
class TdwgDimStyle : public TdwgTableItem {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;

    // Arrow slots in the order DIMBLK, DIMBLK1, DIMBLK2, DIMLDRBLK.
    const std::optional<TkwLinkObject>& ArrowLink(int slot) const { return FArrows.at(slot - 1); }

private:
    // The variables by the DIMSTYLE field list of the file's version.
    void ReadFields(TdwgFieldIn& in, TkwDXFDimensionStyle& s);
    // R13 and R14 name their arrow blocks; an empty name of the current style takes the
    // header's kind.
    void SetArrowsByName(const std::array<std::string, 3>& names);

    std::array<std::optional<TkwLinkObject>, 4> FArrows;
    uint64_t FTextStyle = 0;
    bool FCurrent = false;
};

class TdwgVPort : public TdwgTableItem {
public:
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
};

class TdwgBlock;

// A block record: its name, flags, base point, reference path and description go to the
// block it owns; its BLOCK entity and then its entities are read through it.
class TdwgBlockRecord : public TdwgTableItem {
public:
    TdwgBlockRecord();
    ~TdwgBlockRecord() override;
    TkwDXFEntity* GetOwnerEntity(TdwgReader* reader) override;
    void ReadData(TkwBitCursor& c) override;
    void Finish(TdwgReader* reader) override;
    int32_t AddToOwner(TkwDXFEntity* group) override;

private:
    // The name the record gets in the drawing (numbered anonymous blocks, second paper
    // spaces); may switch the record to the reader's paper-space record.
    std::string SettleName(std::string name);
    // The drawing object becomes the record of one of the reader's own blocks.
    void UseReaderRecord(TkwDXFEntity* block);
    // The BLOCK entity into the record's block, unless something read it already.
    void ReadBlockEntity(TdwgReader* reader);

    std::unique_ptr<TdwgBlock> FBlock;
    uint64_t FBlockEntity = 0;
    uint64_t FBlockEnd = 0;
    uint64_t FLayout = 0;
};

}  // namespace ravlin
