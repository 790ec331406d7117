#pragma once
// Dimension styles: entries of the DIMSTYLE table holding the dimension variables, the four
// arrow blocks and the dimension text style. A dimension or leader that changes a variable for
// itself does so in a private override object (TkwDXFDimensionProperties), a style that answers
// each variable either from itself, when the variable was set on it, or from the style it is
// based on. Every variable accessor goes through PropsForVar, so one set of accessors serves
// the style, the override object and the entities.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "CAD/base/Constants.h"
#include "CAD/base/Enums.h"
#include "CAD/base/HeaderVars.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/LinkObject.h"
#include "CAD/model/PenEntity.h"

namespace ravlin {

class TkwDXFBlock;

enum TkwDimTextPosVert : uint8_t { pvCenter, pvAbove, pvOutSide, pvJIS };

struct TkwXmlField;
enum class TkwXmlTaken : uint8_t;

class TkwDXFDimensionStyle : public TkwDXFPenTableItem, public IkwDimStyleLink {
    KW_DECLARE_OBJECT_CLASS()
public:
    // Arrow slots, also the variable numbers of their blocks.
    static constexpr uint8_t SlotBlk = 1, SlotBlk1 = 2, SlotBlk2 = 3, SlotLeader = 4;

    TkwDXFDimensionStyle();

    int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode) override;
    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    TkwDXFConverter* Converter() const override;
    void AttachConverter(TkwDXFConverter* converter) override;
    TkwDXFEntity* GetTextStyle() const override { return TextStyle(); }
    void BeforeFree() override;
    void ReleaseItems() override;
    void AfterLoad(TkwDXFConverter* converter) override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    // A block the style uses is going: its slots are emptied.
    TkwDXFEntity* DropReference(TkwObject* object) override;
    void AssignEntity(const TkwDXFEntity* source) override;

    // IkwDimStyleLink
    void SetTextStyle(TkwDXFEntity* style) override;
    TkwDimStyle DimProps() const override { return FDimProps; }
    void SetDimProps(const TkwDimStyle& props) override { FDimProps = props; }

    // A row's variable, read from and set in the object that holds it; a negative arrow size is
    // refused as SetArrowSize refuses it.
    double DimReal(const TkwDimVarRow& row) const { return Props(row).*row.Real; }
    int32_t DimInt(const TkwDimVarRow& row) const { return Props(row).*row.Int; }
    bool DimFlag(const TkwDimVarRow& row) const { return Props(row).*row.Flag; }
    TkwColorCAD DimColor(const TkwDimVarRow& row) const { return Props(row).*row.Color; }
    void SetDimReal(const TkwDimVarRow& row, double value);
    void SetDimInt(const TkwDimVarRow& row, int32_t value) { WriteProps(row).*row.Int = value; }
    void SetDimFlag(const TkwDimVarRow& row, bool value) { WriteProps(row).*row.Flag = value; }
    void SetDimColor(const TkwDimVarRow& row, const TkwColorCAD& value) {
        WriteProps(row).*row.Color = value;
    }

    // The object that holds variable var; markSet tells that the variable is being set.
    virtual TkwDXFDimensionStyle* PropsForVar(uint8_t var, bool markSet);
    // The style an override object is based on; none for a style.
    virtual TkwDXFDimensionStyle* OwnerStyle() const { return nullptr; }
    virtual TkwDXFEntity* OwnerStyleEntity() const { return nullptr; }
    virtual TkwDimNameVals PropertiesInit() const { return {}; }
    virtual void RebaseOnStyle(TkwDXFDimensionStyle*) {}
    virtual void SetOwnerStyle(TkwDXFDimensionStyle*) {}

    // The variables; defaults from the drawing defaults record.
    double ArrowSize() const { return Read(vnDIMASZ)->FDimProps.Asz; }
    // A negative size is ignored.
    void SetArrowSize(double value);
    bool DIMSD1() const { return Read(vnDIMSD1)->FDimProps.SD1; }
    void SetDIMSD1(bool value) { Write(vnDIMSD1)->FDimProps.SD1 = value; }
    bool DIMSD2() const { return Read(vnDIMSD2)->FDimProps.SD2; }
    void SetDIMSD2(bool value) { Write(vnDIMSD2)->FDimProps.SD2 = value; }
    bool DIMSE1() const { return Read(vnDIMSE1)->FDimProps.SE1; }
    void SetDIMSE1(bool value) { Write(vnDIMSE1)->FDimProps.SE1 = value; }
    bool DIMSE2() const { return Read(vnDIMSE2)->FDimProps.SE2; }
    void SetDIMSE2(bool value) { Write(vnDIMSE2)->FDimProps.SE2 = value; }
    TkwColorCAD DIMCLRD() const { return Read(vnDIMCLRD)->FDimProps.ClrD; }
    void SetDIMCLRD(const TkwColorCAD& value) { Write(vnDIMCLRD)->FDimProps.ClrD = value; }
    TkwColorCAD DIMCLRE() const { return Read(vnDIMCLRE)->FDimProps.ClrE; }
    void SetDIMCLRE(const TkwColorCAD& value) { Write(vnDIMCLRE)->FDimProps.ClrE = value; }
    TkwColorCAD DIMCLRT() const { return Read(vnDIMCLRT)->FDimProps.ClrT; }
    void SetDIMCLRT(const TkwColorCAD& value) { Write(vnDIMCLRT)->FDimProps.ClrT = value; }
    double DIMLWD() const { return Read(vnDIMLWD)->FDimProps.LwD; }
    void SetDIMLWD(double value) { Write(vnDIMLWD)->FDimProps.LwD = value; }
    double DIMLWE() const { return Read(vnDIMLWE)->FDimProps.LwE; }
    void SetDIMLWE(double value) { Write(vnDIMLWE)->FDimProps.LwE = value; }
    int32_t DIMTIX() const { return Read(vnDIMTIX)->FDimProps.Tix; }
    void SetDIMTIX(int32_t value) { Write(vnDIMTIX)->FDimProps.Tix = value; }
    double DIMLFAC() const { return Read(vnDIMLFAC)->FDimProps.LFac; }
    void SetDIMLFAC(double value) { Write(vnDIMLFAC)->FDimProps.LFac = value; }
    int32_t DIMDEC() const { return Read(vnDIMDEC)->FDimProps.Dec; }
    void SetDIMDEC(int32_t value) { Write(vnDIMDEC)->FDimProps.Dec = value; }
    double TextHeight() const { return Read(vnDIMTXT)->FDimProps.Txt; }
    void SetTextHeight(double value) { Write(vnDIMTXT)->FDimProps.Txt = value; }
    TkwDimTextPosVert TextPosVert() const;
    void SetTextPosVert(TkwDimTextPosVert value) { Write(vnDIMTAD)->FDimProps.Tad = value; }
    double SizeCenterMark() const { return Read(vnDIMCEN)->FDimProps.Cen; }
    void SetSizeCenterMark(double value) { Write(vnDIMCEN)->FDimProps.Cen = value; }
    TkwDXFEntity* TextStyle() const { return Read(vnDIMTXSTY)->FTextStyleItem.Item(); }
    // A reader's reference to a text style not known yet, resolved with the references.
    void SetTextStyleLink(std::unique_ptr<TkwLinkObject> link) {
        Write(vnDIMTXSTY)->FTextStyleItem.SetLink(std::move(link));
    }
    double TextOffset() const { return Read(vnDIMGAP)->FDimProps.Gap; }
    void SetTextOffset(double value) { Write(vnDIMGAP)->FDimProps.Gap = value; }
    double ExtLineExt() const { return Read(vnDIMEXE)->FDimProps.Exe; }
    void SetExtLineExt(double value) { Write(vnDIMEXE)->FDimProps.Exe = value; }
    double ExtLineOffset() const { return Read(vnDIMEXO)->FDimProps.Exo; }
    void SetExtLineOffset(double value) { Write(vnDIMEXO)->FDimProps.Exo = value; }
    bool DIMTIH() const { return Read(vnDIMTIH)->FDimProps.Tih; }
    void SetDIMTIH(bool value) { Write(vnDIMTIH)->FDimProps.Tih = value; }
    bool DIMTOH() const { return Read(vnDIMTOH)->FDimProps.Toh; }
    void SetDIMTOH(bool value) { Write(vnDIMTOH)->FDimProps.Toh = value; }
    double Scale() const { return Read(vnDIMSCALE)->FDimProps.Scale; }
    void SetScale(double value) { Write(vnDIMSCALE)->FDimProps.Scale = value; }
    bool DIMSAH() const { return Read(vnDIMSAH)->FDimProps.Sah; }
    void SetDIMSAH(bool value) { Write(vnDIMSAH)->FDimProps.Sah = value; }

    // Arrow blocks. DIMBLK reads the object's own slot; the others fall back to it.
    TkwDXFBlock* DIMBLK() const { return FBlks[0]; }
    TkwDXFBlock* DIMBLK1() const { return SlotOrBlk(SlotBlk1); }
    TkwDXFBlock* DIMBLK2() const { return SlotOrBlk(SlotBlk2); }
    TkwDXFBlock* DIMLDRBLK() const { return SlotOrBlk(SlotLeader); }
    void SetDIMBLK(TkwDXFEntity* block) { SetArrowBlock(SlotBlk, block); }
    void SetDIMBLK1(TkwDXFEntity* block) { SetArrowBlock(SlotBlk1, block); }
    void SetDIMBLK2(TkwDXFEntity* block) { SetArrowBlock(SlotBlk2, block); }
    void SetDIMLDRBLK(TkwDXFEntity* block) { SetArrowBlock(SlotLeader, block); }
    // Slot 1..4 of the object holding the variable, without fallback.
    TkwDXFBlock* GetArrowBlock(uint8_t slot) const;
    void SetArrowBlock(uint8_t slot, TkwDXFEntity* block);
    // Stores into this object's own slot and keeps the blocks' user lists right; a block
    // record stands for its block. The slot's kind follows its content.
    void StoreArrowBlock(uint8_t slot, TkwDXFEntity* entity);
    // A reader's reference to an arrow block not read yet, resolved with the references.
    void SetArrowBlockLink(uint8_t slot, TkwLinkObject link);
    const TkwLinkObject* ArrowBlockLink(uint8_t slot) const;
    // Kind 0 for nothing, the kind a block's name stands for, 19 for any other block.
    int32_t ArrowKindOfBlock(uint8_t slot) const;

    // Kinds: a slot's own kind, an unset one (-1) reads as slot 1's (slot 1 itself as 0).
    int32_t ArrowType() const { return OwnKind(SlotBlk); }
    int32_t ArrowType1() const { return OwnKind(SlotBlk1); }
    int32_t ArrowType2() const { return OwnKind(SlotBlk2); }
    int32_t ArrowTypeL() const { return OwnKind(SlotLeader); }
    // 255 is -1 (not set), codes above 20 are 0.
    void SetArrowType(uint8_t code) { SetArrowKind(CheckArrowTypeValue(code), SlotBlk); }
    void SetArrowType1(uint8_t code) { SetArrowKind(CheckArrowTypeValue(code), SlotBlk1); }
    void SetArrowType2(uint8_t code) { SetArrowKind(CheckArrowTypeValue(code), SlotBlk2); }
    void SetArrowTypeL(uint8_t code) { SetArrowKind(CheckArrowTypeValue(code), SlotLeader); }
    // Kinds -1 and 19 only record the kind; a standard kind puts its block (made on first use)
    // in the slot.
    void SetArrowKind(int32_t kind, uint8_t slot);
    // Nothing happens without a database.
    void SetArrowBlockByName(std::string_view name, uint8_t slot, int32_t kind);
    // Slots 1 to 3 take the common, first and second kinds.
    void ApplyArrowKinds(const TkwArrows& kinds);
    void SetFirstArrowKind(int8_t kind);
    void SetSecondArrowKind(int8_t kind);
    // The effective kind of each end.
    int32_t ArrowKind1() const { return DIMSAH() ? ArrowType1() : ArrowType(); }
    int32_t ArrowKind2() const { return DIMSAH() ? ArrowType2() : ArrowType(); }

    // 0 text horizontal inside, 2 horizontal outside only, 1 aligned with the line.
    int32_t GetTextAlign() const;
    void SetTextAlign(int32_t value);
    // The text style's fixed height, else DIMTXT (then true).
    bool ResolveTextHeight(double& height) const;
    double EffectiveTextHeight() const;
    bool ReplaceBlock(const TkwDXFEntity* previous, TkwDXFEntity* replacement);
    // Starts from the header's variables, or from the drawing defaults.
    void InitProps(const TkwHeadVarStruct* header);
    // The override object of a dimension or leader as a child node: nothing when nothing is
    // overridden (unless defaults or names are asked for), and no "Name".
    void SaveOverridesToXML(TkwNode* node, TkwXMLModes mode);

protected:
    const TkwDXFDimensionStyle* Read(uint8_t var) const {
        return const_cast<TkwDXFDimensionStyle*>(this)->PropsForVar(var, false);
    }
    TkwDXFDimensionStyle* Write(uint8_t var) { return PropsForVar(var, true); }
    // A variable no override marks is the object's own.
    const TkwDimStyle& Props(const TkwDimVarRow& row) const {
        return row.Var == kNoDimVar ? FDimProps : Read(row.Var)->FDimProps;
    }
    TkwDimStyle& WriteProps(const TkwDimVarRow& row) {
        return row.Var == kNoDimVar ? FDimProps : Write(row.Var)->FDimProps;
    }
    int32_t OwnKind(uint8_t slot) const;
    TkwDXFBlock* SlotOrBlk(uint8_t slot) const;

    TkwDimStyle FDimProps;
    TkwDXFConverter* FConverter = nullptr;

private:
    // The arrow blocks' attributes, one a slot in slot order, serving save and load.
    std::array<TkwXmlField, 4> ArrowXmlFields();
    template <uint8_t Slot>
    std::string ArrowBlockName() const;
    template <uint8_t Slot>
    TkwXmlTaken TakeArrowName(TkwData& value);

    std::array<TkwDXFBlock*, 4> FBlks{};
    std::array<std::optional<TkwLinkObject>, 4> FBlkLinks;
    TkwTableItem FTextStyleItem;
};

// The override object of one dimension, leader or tolerance.
class TkwDXFDimensionProperties : public TkwDXFDimensionStyle {
    KW_DECLARE_OBJECT_CLASS()
public:
    TkwDXFDimensionProperties() = default;

    int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node, IkwResultNode* result,
                             bool isChild) override;
    TkwDXFConverter* Converter() const override;
    void BeforeFree() override;
    void ReleaseItems() override;
    void ResolveReferences(TkwDXFConverter* converter) override;
    void AssignEntity(const TkwDXFEntity* source) override;
    // The overridden variables as "DSTYLE" pairs, without header or braces; false when none.
    bool GetExtData(TkwCADExtendedData& data, std::string_view appID) override;
    // Reads "DSTYLE" pairs; every variable read is marked.
    void SetExtData(const TkwCADExtendedData& data) override;

    TkwDXFDimensionStyle* PropsForVar(uint8_t var, bool markSet) override;
    TkwDXFDimensionStyle* OwnerStyle() const override;
    TkwDXFEntity* OwnerStyleEntity() const override { return FOwnerStyleItem.Item(); }
    TkwDimNameVals PropertiesInit() const override { return FPropertiesInit; }
    // Forgets every override; with a style, copies it and follows it from now on.
    void RebaseOnStyle(TkwDXFDimensionStyle* style) override;
    void SetOwnerStyle(TkwDXFDimensionStyle* style) override { FOwnerStyleItem.SetItem(style); }
    // A reader's reference to the owner style, resolved with the references.
    void SetOwnerStyleLink(std::unique_ptr<TkwLinkObject> link) {
        FOwnerStyleItem.SetLink(std::move(link));
    }

private:
    TkwTableItem FOwnerStyleItem;
    TkwDimNameVals FPropertiesInit;
};

// Registers the dimension style and override classes by class name.
void RegisterDimensionStyleClasses();

}  // namespace ravlin
