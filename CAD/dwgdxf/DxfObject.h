#pragma once
// The reader objects of a DXF file. Every (0, name) pair starts one: it collects the pairs that
// follow, applies them to a new model entity, reads its own children when it has any and hands
// the entity to its parent. Only the model outlives the read.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/dwgdxf/DxfEEDItems.h"
#include "CAD/model/Entity.h"

namespace ravlin {

class TdxfReader;
struct TdxfNameRow;

// What a terminator object ends; every other object ends nothing. Asked once per object read,
// so a field rather than a type test.
enum class TdxfEnds : uint8_t { Nothing, Sequence, Section, Table, Block };

class TdxfObject {
public:
    TdxfObject();
    virtual ~TdxfObject();
    TdxfObject(const TdxfObject&) = delete;
    TdxfObject& operator=(const TdxfObject&) = delete;

    virtual void ApplyExtData() {}
    virtual void ApplyLayer(TdxfReader& AReader, std::string_view AName);
    virtual bool AcceptChild(TdxfObject* AChild);
    virtual void ApplyHandle(TdxfReader& AReader);
    virtual void Apply(TdxfReader& AReader);
    virtual std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, std::string_view AName);
    virtual void FreeChild();
    virtual bool IsTerminator(const TdxfObject* AChild) const;
    virtual TkwDXFConverter* GetConverter() const;
    virtual void ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader);
    virtual int32_t AddToOwner();
    virtual void ReadChildren(TdxfReader& AReader);
    virtual void ReadEEDHandle(int16_t ACode, TkwCADExtendedData* AData, TdxfReader& AReader);
    virtual void ReadEEDInt16(int16_t ACode, TkwCADExtendedData* AData, TdxfReader& AReader);
    virtual bool ReadChild(TdxfReader& AReader, std::string_view AName);
    virtual void ReadProperties(TdxfReader& AReader);
    virtual void ReadProperty(TdxfReader& AReader);
    virtual void Read(TdxfReader& AReader);
    // Children are drawing entities (a section or block of them): an entity of a class the
    // reader does not know still shows the graphics it carries.
    virtual bool HoldsEntities() const { return false; }
    // Drops data a class has consumed, so that it is not kept as extended data.
    void ReleaseExtData(TkwCADExtendedData*& AData);

    TkwDXFEntity* Ent() const { return FEnt; }
    // A new entity, kept in the reader's store, in place of the current one (dropped unless
    // the model held it already).
    void SetEnt(TdxfReader& AReader, TkwOwned<> AEnt);
    // Fills an entity the model already holds in place of a new one.
    void UseModelEntity(TkwDXFEntity* AEnt);
    void SetText(int32_t ACode, std::string_view AText) { FTexts[size_t(ACode - 1)] = AText; }
    uint64_t Handle() const { return FHandle; }
    int32_t PaperSpace() const { return FPaperSpace; }
    // The entity is one the model held before this object was read.
    bool Reused() const { return FReused; }
    bool IsComplex() const { return FComplex; }
    TdxfEnds Ends() const { return FEnds; }
    TdxfObject* Owner() const { return FOwner; }
    void SetOwner(TdxfObject* AOwner) { FOwner = AOwner; }
    const std::string& Text(int32_t ACode) const { return FTexts[size_t(ACode - 1)]; }
    // Group 2, trimmed.
    std::string Name() const;
    const TdxfEEDItems& EEDItems() const { return FEEDItems; }
    TkwCADExtendedData* ACADExtData() const { return FACADExtData; }
    const std::vector<uint64_t>& SoftOwnerIDs() const { return FSoftOwnerIDs; }
    const std::vector<uint64_t>& HardOwnerIDs() const { return FHardOwnerIDs; }
    const std::vector<uint64_t>& PointerIDs() const { return FPointerIDs; }
    const std::vector<uint64_t>& LinkSoftIDs() const { return FLinkSoftIDs; }
    const std::vector<uint64_t>& RctrsSoftIDs() const { return FRctrsSoftIDs; }
    const std::vector<uint64_t>& RctrsHardIDs() const { return FRctrsHardIDs; }
    // The soft owner list's memory, emptied, for a new reader made in this one's place.
    std::vector<uint64_t> TakeOwnerRoom() {
        FSoftOwnerIDs.clear();
        return std::move(FSoftOwnerIDs);
    }
    void GiveOwnerRoom(std::vector<uint64_t>&& ARoom) { FSoftOwnerIDs = std::move(ARoom); }

protected:
    // Reads the extended data of the application named by the current 1001 pair, and of the
    // applications that follow it, up to the next group 0.
    void ReadExtendedData(TdxfReader& AReader);
    // The first hard handle of the extension-dictionary list names the entity's dictionary.
    void AttachExtensionDictionary(TdxfReader& AReader);

    // Drops the entity unless the model holds it; the object's own read failed or was refused.
    void DropEnt();

    bool FReused = false;
    bool FComplex = false;
    TdxfEnds FEnds = TdxfEnds::Nothing;
    TkwDXFEntity* FEnt = nullptr;
    uint64_t FHandle = 0;
    std::vector<uint64_t> FHardOwnerIDs;
    std::vector<uint64_t> FLinkSoftIDs;
    int32_t FPaperSpace = 0;
    std::vector<uint64_t> FPointerIDs;
    std::vector<uint64_t> FRctrsHardIDs;
    std::vector<uint64_t> FRctrsSoftIDs;
    bool FReactorsRead = false;
    std::vector<uint64_t> FSoftOwnerIDs;
    std::array<std::string, 9> FTexts;
    TdxfObject* FOwner = nullptr;
    std::unique_ptr<TdxfObject> FObj;
    // The row that made this object, when it renews its readers in place; read to its end, the
    // object waits with the reader for the next object of its row.
    const TdxfNameRow* FRow = nullptr;
    TdxfEEDItems FEEDItems;
    TkwCADExtendedData* FACADExtData = nullptr;
    // How deep below the root reader this object stands.
    int32_t FDepth = 0;
    // The reader this object reads from: an entity freed with its reader object is forgotten
    // by that reader.
    TdxfReader* FReader = nullptr;
};

// Group 420 not read.
inline constexpr uint32_t kNoTrueColor = 0x1FFFFFFF;

// The values common to entities, stored raw as read.
class TdxfEntity : public TdxfObject {
public:
    TdxfEntity();

    void Apply(TdxfReader& AReader) override;
    void ReadAppName(TkwCADExtendedData* AData, TdxfReader& AReader) override;
    void ReadProperty(TdxfReader& AReader) override;

    const TFPoint& Point(int32_t AIndex) const { return FPoints[size_t(AIndex)]; }
    double Float(int32_t ACode) const { return FFloats[size_t(ACode - 40)]; }
    int32_t Int(int32_t ACode) const { return FInts[size_t(ACode - 60)]; }
    double LineWeight() const { return FLineWeight; }
    double Elevation() const { return FElevation; }
    double ZThick() const { return FZThick; }
    const TFPoint& Extrusion() const { return FExtrusion; }
    uint32_t IntsRGBColor() const { return FIntsRGBColor; }
    TkwCADExtendedData* URLExtData() const { return FURLExtData; }

protected:
    // The entity's line type, or a link by name while the line type is not read yet.
    void ApplyLineType(TdxfReader& AReader, std::string_view AName);

    double FElevation = 0;
    TFPoint FExtrusion{0, 0, 1};
    std::array<double, 20> FFloats{};
    std::array<int32_t, 20> FInts{};
    uint32_t FIntsRGBColor = kNoTrueColor;
    double FLineWeight = -1.0;
    std::array<TFPoint, 10> FPoints{};
    double FZThick = 0;
    TkwCADExtendedData* FURLExtData = nullptr;
};

// Terminators: they end a sequence, a table, a block or a section and carry no entity.
template <TdxfEnds What>
class TdxfTerminator : public TdxfObject {
public:
    TdxfTerminator() { FEnds = What; }
};
using TdxfSeqend = TdxfTerminator<TdxfEnds::Sequence>;
using TdxfEndSeq = TdxfTerminator<TdxfEnds::Section>;
using TdxfEndTab = TdxfTerminator<TdxfEnds::Table>;
using TdxfEndBlock = TdxfTerminator<TdxfEnds::Block>;

}  // namespace ravlin
