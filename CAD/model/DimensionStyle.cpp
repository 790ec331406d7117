/*
 * Keeps the dimension variables, arrow blocks and text style of a dimension style, and lets an
 * override object answer for a style it is based on. Reads and writes of a variable ask
 * PropsForVar which object holds it: a style names itself, while an override object names itself
 * for marked variables and otherwise passes the question to its owner style. Arrow slots end up in
 * StoreArrowBlock, which keeps the block pointer, the recorded kind and the block's user list in
 * step. Links left by a reader become real objects in ResolveReferences. Overrides travel as XML
 * attributes or as "DSTYLE" pairs of a variable code and a value.
 */
#include "CAD/model/DimensionStyle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CAD/base/Colors.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/TextUtils.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/HeaderSection.h"
#include "CAD/model/StandardObjects.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFDimensionStyle, TkwDXFPenTableItem, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFDimensionProperties, TkwDXFDimensionStyle, {})

namespace {

// Serves both as the id LoadXMLAttribute receives and as the index into XMLIdItems when the
// attribute is removed.
constexpr uint8_t kDimStyleIdName = 6;
constexpr uint8_t kDimStyleIdBlk = 91;  // DimBlk, DimBlk1, DimBlk2, DimRBlk follow

// Widens the four integer item types to 64 bits, so callers test the group code and need not care
// how wide the stored number was. On false the output is left as it was.
bool DStyleInteger(const TkwExtData& item, int64_t& value) {
    switch (item.EType) {
        case edtByte:
            value = item.Byte;
            return true;
        case edtInt16:
            value = item.Int16;
            return true;
        case edtInt:
            value = item.Int;
            return true;
        case edtInt64:
            value = item.Int64;
            return true;
        default:
            return false;
    }
}

// Integer items are accepted as reals too. The final finiteness test turns away NaN and
// infinities, which would otherwise reach the dimension variables; value may already be
// overwritten when the result is false.
bool DStyleReal(const TkwExtData& item, double& value) {
    int64_t integer = 0;
    if (item.EType == edtDouble) {
        value = item.Double;
    } else if (item.EType == edtSingle) {
        value = item.Single;
    } else if (DStyleInteger(item, integer)) {
        value = double(integer);
    } else {
        return false;
    }
    return std::isfinite(value);
}

// A handle item: a number, or the hexadecimal text of a DXF file.
bool DStyleHandle(const TkwExtData& item, uint64_t& handle) {
    int64_t integer = 0;
    if (DStyleInteger(item, integer)) {
        handle = uint64_t(integer);
        return true;
    }
    // Sixteen hexadecimal digits fill exactly 64 bits, so the limit keeps the accumulation below
    // from overflowing.
    if (item.EType != edtString || item.Bytes.empty() || item.Bytes.size() > 16) return false;
    handle = 0;
    // "1F" gives 1, then 1 * 16 + 15 = 31. A single character outside the hexadecimal digits
    // rejects the whole text.
    for (char c : item.Bytes) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        handle = handle * 16 + uint64_t(digit);
    }
    return true;
}

// Handle 0 stands for no object. Callers pass the null result on to the setter, so a zero or
// unknown handle empties the text style or arrow slot instead of leaving the previous one.
TkwDXFEntity* DStyleEntryOfHandle(TkwDXFConverter* converter, TConvSection section,
                                  uint64_t handle) {
    if (!converter || handle == 0) return nullptr;
    const TkwDXFGroup* group = converter->GetSection(section);
    return group ? group->FindEntByHandle(handle, false, false) : nullptr;
}

}  // namespace

// ---- dimension style ----

TkwDXFDimensionStyle::TkwDXFDimensionStyle() {
    SetName("STANDARD");
    InitProps(nullptr);
}

// Replaces the variables as a whole and drops the text style; the block pointers in the arrow
// slots are not touched.
void TkwDXFDimensionStyle::InitProps(const TkwHeadVarStruct* header) {
    FDimProps = header ? header->DimProps : DefaultHeadVarStruct().DimProps;
    FTextStyleItem.Release();
}

TkwDXFConverter* TkwDXFDimensionStyle::Converter() const {
    return FConverter ? FConverter : TkwDXFPenTableItem::Converter();
}

// A null converter reaches the base class but does not clear FConverter, so Converter() goes on
// answering with the last one attached.
void TkwDXFDimensionStyle::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AttachConverter(converter);
    if (converter) FConverter = converter;
}

// A plain style holds all its variables itself, so neither the number nor the mark matters here;
// the override object is where they count.
TkwDXFDimensionStyle* TkwDXFDimensionStyle::PropsForVar(uint8_t, bool) {
    return this;
}

void TkwDXFDimensionStyle::SetArrowSize(double value) {
    // NaN compares false with everything, so it needs its own test beside the one for negative
    // values.
    if (value < 0 || std::isnan(value)) return;
    Write(vnDIMASZ)->FDimProps.Asz = value;
}

void TkwDXFDimensionStyle::SetDimReal(const TkwDimVarRow& row, double value) {
    // The refusal comes before WriteProps because asking for the writable record already marks the
    // variable as overridden; a refused value must leave no mark.
    if (row.Has(dvrStyleRefusesNegative) && (value < 0 || std::isnan(value))) return;
    WriteProps(row).*row.Real = value;
}

// Tad is a plain integer and may hold a number outside the enumeration: 3 gives pvJIS, while 4 or
// -1 draws as pvCenter. The stored number itself is not corrected.
TkwDimTextPosVert TkwDXFDimensionStyle::TextPosVert() const {
    const int32_t tad = Read(vnDIMTAD)->FDimProps.Tad;
    return tad >= pvCenter && tad <= pvJIS ? TkwDimTextPosVert(tad) : pvCenter;
}

void TkwDXFDimensionStyle::SetTextStyle(TkwDXFEntity* style) {
    Write(vnDIMTXSTY)->FTextStyleItem.SetItem(style);
}

// Slots run from 1 to 4 and the array from 0, hence the subtraction. The slot also serves as the
// variable number given to Read, so the two numberings must stay equal.
TkwDXFBlock* TkwDXFDimensionStyle::GetArrowBlock(uint8_t slot) const {
    if (slot < SlotBlk || slot > SlotLeader) return nullptr;
    return Read(slot)->FBlks[slot - 1u];
}

TkwDXFBlock* TkwDXFDimensionStyle::SlotOrBlk(uint8_t slot) const {
    TkwDXFBlock* block = GetArrowBlock(slot);
    return block ? block : DIMBLK();
}

// Write marks the slot as overridden on an override object. Code that only has to tidy its own
// slots calls StoreArrowBlock instead, which sets no mark.
void TkwDXFDimensionStyle::SetArrowBlock(uint8_t slot, TkwDXFEntity* block) {
    if (slot < SlotBlk || slot > SlotLeader) return;
    if (TkwDXFDimensionStyle* holder = Write(slot)) holder->StoreArrowBlock(slot, block);
}

// An entity that is neither a block nor a block record counts as null and empties the slot. A null
// leaves a pending link in place, and the kind is then taken from that link.
void TkwDXFDimensionStyle::StoreArrowBlock(uint8_t slot, TkwDXFEntity* entity) {
    if (slot < SlotBlk || slot > SlotLeader) return;
    const size_t i = slot - 1u;
    if (auto* record = dynamic_cast<TkwDXFBlockRecord*>(entity)) entity = record->Block();
    auto* block = dynamic_cast<TkwDXFBlock*>(entity);
    if (block) FBlkLinks[i].reset();
    if (block != FBlks[i]) {
        // The new block goes in before the count, so the count sees the final state of the slots.
        // With block A in slots 1 and 2, putting B in slot 1 still finds A once and keeps this
        // style as its user; replacing slot 2 as well finds none and removes it.
        TkwDXFBlock* old = std::exchange(FBlks[i], block);
        // A block named by another slot still has this style as a user.
        if (old && std::count(FBlks.begin(), FBlks.end(), old) == 0)
            old->References()->Remove(this);
        if (block) block->References()->Add(this);
    }
    FDimProps.Arrows.Blks(int(i)) = int8_t(ArrowKindOfBlock(slot));
}

// The slot is emptied first so that the old block loses its user, and because a block in the slot
// would outrank the link when the kind is worked out. The kind is computed again afterwards, since
// StoreArrowBlock saw the slot without the new link.
void TkwDXFDimensionStyle::SetArrowBlockLink(uint8_t slot, TkwLinkObject link) {
    if (slot < SlotBlk || slot > SlotLeader) return;
    StoreArrowBlock(slot, nullptr);
    FBlkLinks[slot - 1u] = std::move(link);
    FDimProps.Arrows.Blks(slot - 1) = int8_t(ArrowKindOfBlock(slot));
}

const TkwLinkObject* TkwDXFDimensionStyle::ArrowBlockLink(uint8_t slot) const {
    if (slot < SlotBlk || slot > SlotLeader) return nullptr;
    const auto& link = FBlkLinks[slot - 1u];
    return link ? &*link : nullptr;
}

// A block in the slot decides before a link does. A link that carries neither a kind nor a name
// gives 19 until ResolveReferences puts the block in, when the kind is taken from its name.
int32_t TkwDXFDimensionStyle::ArrowKindOfBlock(uint8_t slot) const {
    if (slot < SlotBlk || slot > SlotLeader) return 0;
    const size_t i = slot - 1u;
    if (FBlks[i]) return int8_t(GetArrowTypeByName(FBlks[i]->Name(), 19));
    if (!FBlkLinks[i]) return 0;
    switch (FBlkLinks[i]->LinkType()) {
        case lodtDimArrow:
            return FBlkLinks[i]->ArrowType();
        case lodtName:
            return int8_t(GetArrowTypeByName(FBlkLinks[i]->Name(), 19));
        default:
            return 19;
    }
}

// With slot 1 at kind 5, an unset slot 2 reads 5; with slot 1 unset as well, both read 0. The slot
// is not range checked, so callers must pass 1 to 4.
int32_t TkwDXFDimensionStyle::OwnKind(uint8_t slot) const {
    const int8_t kind = FDimProps.Arrows.Blks(slot - 1);
    if (kind >= 0) return kind;
    if (slot == SlotBlk) return 0;
    return std::max<int8_t>(FDimProps.Arrows.Blk, 0);
}

// Kinds -1 and 19 name no particular block, so they are recorded and the block already in the slot
// stays. Other kinds are not written here: the number follows from the block's name once
// StoreArrowBlock has it, and without a converter nothing changes.
void TkwDXFDimensionStyle::SetArrowKind(int32_t kind, uint8_t slot) {
    if (slot < SlotBlk || slot > SlotLeader || kind < -1 || kind > 20) return;
    if (kind == -1 || kind == 19) {
        if (TkwDXFDimensionStyle* holder = Write(slot))
            holder->FDimProps.Arrows.Blks(slot - 1) = int8_t(kind);
        return;
    }
    SetArrowBlockByName(GetArrowBlockName(uint8_t(kind)), slot, kind);
}

// A given name takes precedence; the kind supplies one when the name is empty. If no block comes
// back, the slot keeps its content.
void TkwDXFDimensionStyle::SetArrowBlockByName(std::string_view name, uint8_t slot, int32_t kind) {
    std::string blockName(name);
    if (blockName.empty() && kind >= 0 && kind <= 20) blockName = GetArrowBlockName(uint8_t(kind));
    TkwDXFConverter* converter = Converter();
    if (!converter || blockName.empty()) return;
    if (TkwDXFBlock* block = ArrowBlockByName(converter, blockName, kind))
        SetArrowBlock(slot, block);
}

// The callers below pass this object's own arrow record by reference. That works because setting
// one slot changes the kind of that slot alone, leaving the later ones to be read unchanged. The
// leader slot is not touched.
void TkwDXFDimensionStyle::ApplyArrowKinds(const TkwArrows& kinds) {
    SetArrowKind(kinds.Blk, SlotBlk);
    SetArrowKind(kinds.Blk1, SlotBlk1);
    SetArrowKind(kinds.Blk2, SlotBlk2);
}

void TkwDXFDimensionStyle::SetFirstArrowKind(int8_t kind) {
    SetFirstArrow(kind, FDimProps.Arrows, FDimProps.Sah);
    ApplyArrowKinds(FDimProps.Arrows);
}

void TkwDXFDimensionStyle::SetSecondArrowKind(int8_t kind) {
    SetSecondArrow(kind, FDimProps.Arrows, FDimProps.Sah);
    ApplyArrowKinds(FDimProps.Arrows);
}

int32_t TkwDXFDimensionStyle::GetTextAlign() const {
    if (DIMTIH()) return 0;
    return DIMTOH() ? 2 : 1;
}

// Sets the two flags so that GetTextAlign reads the value back: 0 gives true and true, 1 gives
// false and false, 2 gives false and true. Any other value acts as 0.
void TkwDXFDimensionStyle::SetTextAlign(int32_t value) {
    SetDIMTIH(value != 1 && value != 2);
    SetDIMTOH(value != 1);
}

// A text style with fixed height 2.5 yields 2.5 and false, whatever DIMTXT says. A height of 0, or
// no text style, yields DIMTXT and true, telling the caller that the dimension variable is in
// force.
bool TkwDXFDimensionStyle::ResolveTextHeight(double& height) const {
    const auto* style = dynamic_cast<const TkwDXFStyle*>(TextStyle());
    height = style ? style->FixedHeight() : 0;
    if (height != 0) return false;
    height = TextHeight();
    return true;
}

double TkwDXFDimensionStyle::EffectiveTextHeight() const {
    double height = 0;
    ResolveTextHeight(height);
    return height;
}

// A block used in several slots is replaced in each of them. Empty slots are passed over first, so
// a null previous matches nothing.
bool TkwDXFDimensionStyle::ReplaceBlock(const TkwDXFEntity* previous, TkwDXFEntity* replacement) {
    bool replaced = false;
    for (uint8_t slot = SlotBlk; slot <= SlotLeader; ++slot)
        if (FBlks[slot - 1u] && FBlks[slot - 1u] == previous) {
            SetArrowBlock(slot, replacement);
            replaced = true;
        }
    return replaced;
}

void TkwDXFDimensionStyle::BeforeFree() {
    TkwDXFPenTableItem::BeforeFree();
    FTextStyleItem.Release();
    // Emptying the slots takes this style off the blocks' user lists, which would otherwise keep a
    // pointer to a freed object.
    for (uint8_t slot = SlotBlk; slot <= SlotLeader; ++slot) StoreArrowBlock(slot, nullptr);
}

void TkwDXFDimensionStyle::ReleaseItems() {
    TkwDXFPenTableItem::ReleaseItems();
    FTextStyleItem.Release();
}

// Goes straight to StoreArrowBlock, so losing a block does not count as an override.
TkwDXFEntity* TkwDXFDimensionStyle::DropReference(TkwObject* object) {
    for (uint8_t slot = SlotBlk; slot <= SlotLeader; ++slot)
        if (FBlks[slot - 1u] && FBlks[slot - 1u] == object) StoreArrowBlock(slot, nullptr);
    return TkwDXFPenTableItem::DropReference(object);
}

void TkwDXFDimensionStyle::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::ResolveReferences(converter);
    if (!converter) return;
    if (TkwLinkObject* link = FTextStyleItem.Link())
        if (TkwDXFEntity* style = link->GetObject(converter->GetSection(csStyles)))
            FTextStyleItem.SetItem(style);
    // DIMBLK, DIMLDRBLK, DIMBLK1, DIMBLK2.
    for (uint8_t slot : {SlotBlk, SlotLeader, SlotBlk1, SlotBlk2}) {
        auto& link = FBlkLinks[slot - 1u];
        // A link of this type carries just an arrow kind, already recorded by SetArrowBlockLink,
        // so there is no object to look up.
        if (!link || link->LinkType() == lodtDimArrow) continue;
        // The lookup gives a block record, which StoreArrowBlock exchanges for its block before
        // dropping the link. A lookup that finds nothing leaves the link and its kind as they are.
        if (TkwDXFEntity* record = link->GetObject(converter->GetSection(csBlockRecords)))
            SetArrowBlock(slot, record);
    }
}

void TkwDXFDimensionStyle::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFPenTableItem::AfterLoad(converter);
    // The kinds stay recorded; their standard blocks are made when something draws with them,
    // so a drawing read from a file keeps exactly the blocks it has.
}

void TkwDXFDimensionStyle::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFPenTableItem::AssignEntity(source);
    const auto* s = dynamic_cast<const TkwDXFDimensionStyle*>(source);
    if (!s || s == this) return;
    for (uint8_t slot = SlotBlk; slot <= SlotLeader; ++slot)
        StoreArrowBlock(slot, s->FBlks[slot - 1u]);
    // Must follow the slots: StoreArrowBlock derives each kind from the block, so an unset -1 in
    // the source would become 0 if the record were copied first.
    FDimProps = s->FDimProps;
    FTextStyleItem.SetItem(s->FTextStyleItem.Item());
}

template <uint8_t Slot>
std::string TkwDXFDimensionStyle::ArrowBlockName() const {
    return FBlks[Slot - 1u] ? FBlks[Slot - 1u]->Name() : std::string();
}

// A name read back becomes the slot's arrow kind.
template <uint8_t Slot>
TkwXmlTaken TkwDXFDimensionStyle::TakeArrowName(TkwData& value) {
    // The name is matched in upper case. An unknown one gives 255, which as a signed byte is -1,
    // so the slot is recorded as unset.
    SetArrowKind(int8_t(GetArrowTypeByName(UpperCaseAscii(value.ValueAsStr()), 255)), Slot);
    return TkwXmlTaken::Yes;
}

// The ids run from 91 for slot 1 to 94 for the leader slot. Saving writes the name of the object's
// own block without falling back to slot 1; loading turns the name into a kind.
std::array<TkwXmlField, 4> TkwDXFDimensionStyle::ArrowXmlFields() {
    using S = TkwDXFDimensionStyle;
    return {{
        {kDimStyleIdBlk,
         XmlProperty<&S::ArrowBlockName<SlotBlk>, &S::TakeArrowName<SlotBlk>>(this)},
        {kDimStyleIdBlk + 1,
         XmlProperty<&S::ArrowBlockName<SlotBlk1>, &S::TakeArrowName<SlotBlk1>>(this)},
        {kDimStyleIdBlk + 2,
         XmlProperty<&S::ArrowBlockName<SlotBlk2>, &S::TakeArrowName<SlotBlk2>>(this)},
        {kDimStyleIdBlk + 3,
         XmlProperty<&S::ArrowBlockName<SlotLeader>, &S::TakeArrowName<SlotLeader>>(this)},
    }};
}

int32_t TkwDXFDimensionStyle::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFPenTableItem::SaveToXMLNode(node, mode);
    if (!node) return 0;
    SaveXmlFields(node, mode, ArrowXmlFields());
    SaveDimVarAttributes(node, mode, FDimProps);
    return 0;
}

// A result of -1 means that the attribute was not recognized, so the table entry, the arrow names
// and the dimension variables are tried in turn until one takes it.
int32_t TkwDXFDimensionStyle::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                               IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFPenTableItem::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    r = LoadXmlFields(id, node, result, ArrowXmlFields());
    if (r != -1) return r;
    TkwData* v = XmlValue(node);
    return v ? LoadDimVarAttribute(uint8_t(id.Id), *v, FDimProps) : -1;
}

void TkwDXFDimensionStyle::SaveOverridesToXML(TkwNode* node, TkwXMLModes mode) {
    if (!node) return;
    if (!mode.Contains(xmCallHelp) && !mode.Contains(xmlGetDefaultValue) &&
        PropertiesInit().Empty())
        return;
    SaveToXMLNode(node, mode);
    // The constructor gives an override object the name "STANDARD" like any style, and the common
    // save may write it; the name means nothing for overrides, so it is taken out again.
    node->RemoveAttributeByName(XMLIdItems[kDimStyleIdName].Name, true);
}

// ---- override object ----

TkwDXFConverter* TkwDXFDimensionProperties::Converter() const {
    if (FConverter) return FConverter;
    const TkwDXFDimensionStyle* owner = OwnerStyle();
    return owner && owner != this ? owner->Converter() : nullptr;
}

// Marking comes before the test, so a write to a variable finds it marked and stays in this
// object. A read of an unmarked variable goes to the owner with markSet false, which leaves the
// owner's own marks alone if it is an override object too.
TkwDXFDimensionStyle* TkwDXFDimensionProperties::PropsForVar(uint8_t var, bool markSet) {
    if (markSet && var <= vnDIMSAH) FPropertiesInit.Include(TkwDimNameVal(var));
    const bool marked = var <= vnDIMSAH && FPropertiesInit.Contains(TkwDimNameVal(var));
    TkwDXFDimensionStyle* owner = OwnerStyle();
    if (owner && owner != this && !marked) return owner->PropsForVar(var, false);
    return this;
}

TkwDXFDimensionStyle* TkwDXFDimensionProperties::OwnerStyle() const {
    return dynamic_cast<TkwDXFDimensionStyle*>(FOwnerStyleItem.Item());
}

// The owner must be set after AssignEntity, which releases it along with the marks. With a null
// style the overrides are forgotten but the values last held here remain, now answered by this
// object itself.
void TkwDXFDimensionProperties::RebaseOnStyle(TkwDXFDimensionStyle* style) {
    FPropertiesInit = {};
    FOwnerStyleItem.Release();
    if (!style || style == this) return;
    AssignEntity(style);
    FOwnerStyleItem.SetItem(style);
}

void TkwDXFDimensionProperties::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFDimensionStyle::AssignEntity(source);
    // Leaves before the clearing below, which would wipe the object's own marks and owner on
    // self-assignment. A plain style as source gives an independent copy with no owner and no
    // marks.
    if (source == this) return;
    FPropertiesInit = {};
    FOwnerStyleItem.Release();
    if (const auto* s = dynamic_cast<const TkwDXFDimensionProperties*>(source)) {
        FOwnerStyleItem.SetItem(s->FOwnerStyleItem.Item());
        FPropertiesInit = s->FPropertiesInit;
    }
}

void TkwDXFDimensionProperties::BeforeFree() {
    TkwDXFDimensionStyle::BeforeFree();
    FOwnerStyleItem.Release();
}

void TkwDXFDimensionProperties::ReleaseItems() {
    TkwDXFDimensionStyle::ReleaseItems();
    FOwnerStyleItem.Release();
}

// The text style and arrow links are resolved by the base first. A found owner then goes through
// RebaseOnStyle, which copies its values and starts with no marks.
void TkwDXFDimensionProperties::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFDimensionStyle::ResolveReferences(converter);
    if (!converter) return;
    if (TkwLinkObject* link = FOwnerStyleItem.Link())
        if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(
                link->GetObject(converter->GetSection(csDimStyles))))
            RebaseOnStyle(style);
}

int32_t TkwDXFDimensionProperties::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                                    IkwResultNode* result, bool isChild) {
    // Reports the name as handled without storing it, matching SaveOverridesToXML, which leaves it
    // out.
    if (id.Id == kDimStyleIdName) return 0;
    const int32_t r = TkwDXFDimensionStyle::LoadXMLAttribute(id, node, result, isChild);
    // The base loader writes dimension variables straight into FDimProps, bypassing Write, so the
    // mark is set here. Without it, reads would still be answered by the owner style.
    if (r == 0)
        if (const TkwDimVarRow* row = DimVarOfXmlId(uint8_t(id.Id)); row && row->Var != kNoDimVar)
            FPropertiesInit.Include(TkwDimNameVal(row->Var));
    return r;
}

// Each marked variable starts with a 1070 item holding its code. An overridden real of 2.5 is then
// followed by a 1040 item with 2.5, a set flag by 1070 with 1.
bool TkwDXFDimensionProperties::GetExtData(TkwCADExtendedData& data, std::string_view) {
    if (FPropertiesInit.Empty()) return false;
    for (const TkwDimVarRow* row : DimVarRowsByCode()) {
        if (row->Var == kNoDimVar || !FPropertiesInit.Contains(TkwDimNameVal(row->Var))) continue;
        data.AddInt16(1070, row->Code);
        switch (row->Kind) {
            case TkwDimVarKind::Real:
                data.AddDouble(1040, DimReal(*row));
                break;
            case TkwDimVarKind::Flag:
            case TkwDimVarKind::Switch:
                data.AddInt16(1070, DimFlag(*row) ? 1 : 0);
                break;
            case TkwDimVarKind::Int:
                // DIMTAD goes out as the position the style draws with.
                data.AddInt16(
                    1070, int16_t(row->Has(dvrEntryByte) ? int32_t(TextPosVert()) : DimInt(*row)));
                break;
            case TkwDimVarKind::Color:
                data.AddInt16(1070, int16_t(ColorCADToIndex(DimColor(*row), false, nullptr)));
                break;
            case TkwDimVarKind::Arrow:
            case TkwDimVarKind::TextStyle: {
                const TkwDXFEntity* entity = nullptr;
                if (row->Kind == TkwDimVarKind::TextStyle) {
                    entity = TextStyle();
                } else {
                    // The variable number doubles as the slot. The handle written is that of the
                    // block record rather than the block, and 0 when the slot is empty or its
                    // block has no record.
                    const TkwDXFBlock* block = GetArrowBlock(row->Var);
                    entity = block ? block->BlockRecord() : nullptr;
                }
                data.AddInt64(1005, int64_t(entity ? entity->Handle() : 0));
                break;
            }
            case TkwDimVarKind::LineWeight:
                data.AddInt16(1070, int16_t(MMToLineWeightCode(DimReal(*row))));
                break;
            case TkwDimVarKind::Text:
                break;
        }
    }
    return true;
}

// Data without a "DSTYLE" string, matched in any letter case, leaves the overrides alone.
// Otherwise the marks start empty and are set again by the setters as the pairs are read, so a
// pair that is refused leaves its variable to the owner style.
void TkwDXFDimensionProperties::SetExtData(const TkwCADExtendedData& data) {
    TkwDXFDimensionStyle::SetExtData(data);
    bool dstyle = false;
    for (int32_t i = 0; i < data.DataCount() && !dstyle; ++i)
        dstyle = data.GetDataCode(i) == 1000 && UpperCaseAscii(data.Item(i).Bytes) == "DSTYLE";
    if (!dstyle) return;
    FPropertiesInit = {};
    TkwDXFConverter* converter = Converter();
    const TkwDimVarRow* pending = nullptr;
    for (int32_t i = 1; i < data.DataCount(); ++i) {
        const TkwExtData& item = data.Item(i);
        // With no code waiting, items other than an integer 1070 are passed over, which skips the
        // header string and braces.
        if (!pending) {
            int64_t code = 0;
            if (item.ECode == 1070 && DStyleInteger(item, code)) {
                pending = DimVarOfCode(int32_t(code));
                // A code outside the table still takes its value item with it.
                if (!pending) ++i;
            }
            continue;
        }
        // The wait ends here whether or not the value fits. An item with the wrong group code is
        // dropped together with its variable, and reading goes on with the next code.
        const TkwDimVarRow& row = *std::exchange(pending, nullptr);
        double real = 0;
        int64_t integer = 0;
        uint64_t handle = 0;
        switch (row.Kind) {
            case TkwDimVarKind::Real:
                if (item.ECode != 1040 || !DStyleReal(item, real)) break;
                // The sign is removed before SetDimReal, so for rows with this trait -2.5 is
                // stored as 2.5 and not refused as negative.
                SetDimReal(row, row.Has(dvrXDataMagnitude) ? std::fabs(real) : real);
                break;
            case TkwDimVarKind::Flag:
            case TkwDimVarKind::Switch:
                if (item.ECode != 1070 || !DStyleInteger(item, integer)) break;
                SetDimFlag(row, integer == 1);
                break;
            case TkwDimVarKind::Int:
                if (item.ECode != 1070 || !DStyleInteger(item, integer)) break;
                // Rows with this trait keep the low byte: 257 becomes 1, and -1 becomes 255, which
                // TextPosVert then reads as pvCenter.
                SetDimInt(row,
                          row.Has(dvrEntryByte) ? int32_t(uint8_t(integer)) : int32_t(integer));
                break;
            case TkwDimVarKind::Color: {
                if (item.ECode != 1070 || !DStyleInteger(item, integer)) break;
                TkwColorCAD color;
                MakeColorCAD(acIndexColor, uint32_t(integer & 0xFFFF), color);
                SetDimColor(row, color);
                break;
            }
            case TkwDimVarKind::TextStyle:
                if (item.ECode != 1005 || !DStyleHandle(item, handle)) break;
                SetTextStyle(DStyleEntryOfHandle(converter, csStyles, handle));
                break;
            case TkwDimVarKind::Arrow: {
                if (item.ECode != 1005 || !DStyleHandle(item, handle)) break;
                // The handle is looked up among the block records first and then among the blocks;
                // StoreArrowBlock accepts either.
                TkwDXFEntity* record = DStyleEntryOfHandle(converter, csBlockRecords, handle);
                if (!record)
                    if (TkwDXFEntity* found = DStyleEntryOfHandle(converter, csBlocks, handle))
                        record = found;
                SetArrowBlock(row.Var, record);
                break;
            }
            case TkwDimVarKind::LineWeight: {
                if (item.ECode != 1070 || !DStyleInteger(item, integer)) break;
                double mm = 0;
                // A code that has no width in millimetres sets nothing and leaves no mark.
                if (LineWeightCodeToMM(int32_t(integer), mm)) SetDimReal(row, mm);
                break;
            }
            case TkwDimVarKind::Text:
                break;
        }
    }
}

void RegisterDimensionStyleClasses() {
    RegisterModelClass<TkwDXFDimensionStyle>();
    RegisterModelClass<TkwDXFDimensionProperties>();
}

}  // namespace ravlin
