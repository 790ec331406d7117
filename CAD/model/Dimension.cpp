/*
 * Implements the dimension as an insert that leaves style and overrides to FStyle and handles its
 * own points, block and extended data. Loading fills the fields and extended data,
 * ResolveReferences turns the style link into a style, and AfterLoad supplies a default style and,
 * where needed, the graphics block. The XML path instead takes the drawing's current style before
 * its own fields are read. Most overrides call the insert's version first and then add the
 * dimension's part.
 */
#include "CAD/model/Dimension.h"

#include <utility>

#include "CAD/base/ExtendedData.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimStyleXml.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFDimension, TkwDXFInsert, {})

namespace {

constexpr std::string_view kGeneratedBlockMark = "kwDim";

// The mark may stand anywhere in the name, so "*kwDim12" counts as generated.
bool IsGeneratedBlockName(std::string_view name) {
    return name.find(kGeneratedBlockMark) != std::string_view::npos;
}

}  // namespace

TkwDXFDimension::TkwDXFDimension() = default;
TkwDXFDimension::~TkwDXFDimension() = default;

TkwDXFDimensionStyle* TkwDXFDimension::Style() const {
    return FStyle.Style();
}

void TkwDXFDimension::SetStyle(TkwDXFEntity* value) {
    FStyle.SetStyle(value);
}

void TkwDXFDimension::SetStyleLink(std::unique_ptr<TkwLinkObject> link) {
    FStyle.SetStyleLink(std::move(link));
}

TkwDXFDimensionStyle* TkwDXFDimension::Properties() {
    return FStyle.Properties(*this);
}

TkwDXFEntity* TkwDXFDimension::Associated() const {
    // With a store, the reference is resolved on each call, so the raw pointer is not used after
    // the entity is dropped. It is returned only for an entity that had no store when it was set.
    return FAssociatedStore ? FAssociatedStore->Resolve(FAssociatedRef) : FAssociated;
}

void TkwDXFDimension::SetAssociated(TkwDXFEntity* value) {
    FAssociated = value;
    FAssociatedStore = value ? value->StoreOwner() : nullptr;
    FAssociatedRef = FAssociatedStore ? FAssociatedStore->RefOf(value) : TkwStoreRef{};
}

TkwDXFEntity* TkwDXFDimension::TextStyle() const {
    return FStyle.TextStyle();
}

void TkwDXFDimension::SetArrowType1(uint8_t code) {
    const int8_t kind = CheckArrowTypeValue(code);
    TkwDXFDimensionStyle* p = Properties();
    // While both ends share one kind, it is first carried to the other end. With a common kind 3,
    // setting 5 here gives 5 at the first end and 3 at the second. Once DIMSAH is set, this copy
    // would overwrite the second end's own kind.
    if (!p->DIMSAH()) p->SetArrowKind(p->ArrowType(), TkwDXFDimensionStyle::SlotBlk2);
    p->SetDIMSAH(true);
    p->SetArrowKind(kind, TkwDXFDimensionStyle::SlotBlk1);
    // Kind 0 at this end also resets the common slot to 0.
    if (p->ArrowType1() == 0) p->SetArrowKind(0, TkwDXFDimensionStyle::SlotBlk);
}

void TkwDXFDimension::SetArrowType2(uint8_t code) {
    const int8_t kind = CheckArrowTypeValue(code);
    TkwDXFDimensionStyle* p = Properties();
    // The mirror of SetArrowType1: the common kind is kept for the first end before the second
    // gets its own.
    if (!p->DIMSAH()) p->SetArrowKind(p->ArrowType(), TkwDXFDimensionStyle::SlotBlk1);
    p->SetDIMSAH(true);
    p->SetArrowKind(kind, TkwDXFDimensionStyle::SlotBlk2);
    if (p->ArrowType2() == 0) p->SetArrowKind(0, TkwDXFDimensionStyle::SlotBlk);
}

void TkwDXFDimension::BeforeFree() {
    TkwDXFInsert::BeforeFree();
    // The override object goes before the style it is based on.
    FStyle.DropOverrides(*this);
    FStyle.ReleaseStyle();
}

void TkwDXFDimension::ReleaseItems() {
    TkwDXFInsert::ReleaseItems();
    FStyle.DropOverrides(*this);
    FStyle.ReleaseStyle();
}

void TkwDXFDimension::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFInsert::AttachConverter(converter);
    FStyle.AttachConverter(*this, converter);
}

void TkwDXFDimension::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFInsert::ResolveReferences(converter);
    FStyle.ResolveReferences(converter);
}

void TkwDXFDimension::AfterLoad(TkwDXFConverter* converter) {
    // The style must be there before the block is built, since dimension variables not overridden
    // are read from it.
    FStyle.TakeDefaultStyle(converter);
    // No block is built while the database is still loading. Otherwise it is built before the
    // insert's AfterLoad, which then finds it in place.
    if (converter && converter->Status() != stLoading && MustGenerateBlock())
        BuildDimensionBlock(converter);
    TkwDXFInsert::AfterLoad(converter);
}

bool TkwDXFDimension::MustGenerateBlock() const {
    // A block link not yet resolved counts as a block, so a dimension that came with its own
    // graphics does not get generated ones.
    if (!Block() && !HasBlockLink()) return true;
    return IsGeneratedBlockName(Name());
}

std::string TkwDXFDimension::NewDimensionBlockName(TkwDXFConverter* converter) {
    if (!converter) return {};
    std::string name;
    do {
        // The counter moves on with every try. At 3, with "*kwDim3" taken, the result is "*kwDim4"
        // and the counter stands at 5. Without a converter the name is empty.
        name = "*kwDim" + std::to_string(converter->AddedDimensionsCount++);
    } while (converter->BlockByName(name));
    return name;
}

void TkwDXFDimension::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFInsert::AssignEntity(source);
    const auto* s = dynamic_cast<const TkwDXFDimension*>(source);
    if (!s || s == this) return;
    // A block this library made belongs to one dimension only.
    if (IsGeneratedBlockName(Name())) SetBlockRecord(nullptr);
    // Set through the method, so that the store and reference are taken along with the pointer.
    SetAssociated(s->Associated());
    FDefPoint = s->FDefPoint;
    FLinDefPoint1 = s->FLinDefPoint1;
    FLinDefPoint2 = s->FLinDefPoint2;
    FMiddlePoint = s->FMiddlePoint;
    FArcDefPoint = s->FArcDefPoint;
    FRadDefPoint = s->FRadDefPoint;
    FFlags = s->FFlags;
    FTextOverride = s->FTextOverride;
    FTextRotation = s->FTextRotation;
    Dimangle = s->Dimangle;
    // Copies the style, then the overrides; if the source has none, those of this dimension are
    // dropped.
    FStyle.Assign(*this, s->FStyle);
}

bool TkwDXFDimension::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    return TkwDimStyleOverrides::WriteDStyleHeader(data, appID);
}

void TkwDXFDimension::WriteExtDataFooter(TkwCADExtendedData& data) {
    TkwDimStyleOverrides::WriteDStyleFooter(data);
}

bool TkwDXFDimension::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    TkwDXFDimensionProperties* overrides = FStyle.Overrides();
    // With no variable marked as overridden, or for an application other than "ACAD", nothing is
    // written here and the insert supplies its own data.
    if (overrides && !overrides->PropertiesInit().Empty() && WriteExtDataHeader(data, appID)) {
        overrides->GetExtData(data, appID);
        WriteExtDataFooter(data);
        return true;
    }
    return TkwDXFInsert::GetExtData(data, appID);
}

void TkwDXFDimension::SetExtData(const TkwCADExtendedData& data) {
    TkwDXFInsert::SetExtData(data);
    // The check comes before Properties(), which would otherwise make an override object for data
    // that hold no overrides.
    if (data.DataCount() > 0 && data.GetDataCode(0) == 1001 && data.Item(0).Bytes == "ACAD")
        Properties()->SetExtData(data);
}

std::array<TkwXmlField, 10> TkwDXFDimension::XmlFields() {
    // The type is the low three bits of the flags: 130 gives 2, as the mask drops the 128 of
    // FlagUserText.
    const bool arcs = DimType() > dmtAligned && DimType() != dmtOrdinate;
    // The style stands first and the overrides last, because reading a style forgets earlier
    // overrides except the arrow kind and size.
    return {{XmlDimStyleField<&TkwDXFDimension::FStyle, vnDIMBLK>(this, Style() != nullptr),
             {kIdDefPoint, &FDefPoint},
             {kIdLinDefPoint1, &FLinDefPoint1},
             {kIdLinDefPoint2, &FLinDefPoint2},
             {kIdMiddlePoint, &FMiddlePoint},
             XmlIfPresent({kIdArcDefPoint, &FArcDefPoint}, arcs),
             XmlIfPresent({kIdRadDefPoint, &FRadDefPoint}, arcs),
             XmlArrowTypeField(this),
             XmlArrowSizeField(this),
             XmlDimOverridesField<&TkwDXFDimension::FStyle>(this)}};
}

int32_t TkwDXFDimension::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFInsert::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFDimension::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                          IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFInsert::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    // Runs for each id the insert did not handle, but acts only while there is no style. A style
    // attribute read afterwards replaces the one taken here.
    FStyle.TakeCurrentStyle(Converter());
    return LoadXmlFields(id, node, result, XmlFields());
}

void RegisterDimensionClasses() {
    RegisterModelClass<TkwDXFDimension>();
}

}  // namespace ravlin
