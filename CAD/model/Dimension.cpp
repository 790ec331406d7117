#include "CAD/model/Dimension.h"

#include <utility>

#include "CAD/base/ExtendedData.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFDimension, TkwDXFInsert, {})

namespace {

enum : uint8_t {
    kDimIdArrowSize = 31,
    kDimIdDimStyle = 89,
    kDimIdProperties = 181,
    kDimIdArrowType = 198,
    kDimIdArcDefPoint = 199,
    kDimIdDefPoint = 200,
    kDimIdLinDefPoint1 = 201,
    kDimIdLinDefPoint2 = 202,
    kDimIdMiddlePoint = 203,
    kDimIdRadDefPoint = 204,
};

constexpr std::string_view kGeneratedBlockMark = "kwDim";

bool IsGeneratedBlockName(std::string_view name) {
    return name.find(kGeneratedBlockMark) != std::string_view::npos;
}

}  // namespace

TkwDXFDimension::TkwDXFDimension() = default;
TkwDXFDimension::~TkwDXFDimension() = default;

TkwDXFDimensionStyle* TkwDXFDimension::Style() const {
    return dynamic_cast<TkwDXFDimensionStyle*>(FDimStyleItem.Item());
}

void TkwDXFDimension::SetStyle(TkwDXFEntity* value) {
    FDimStyleItem.SetItem(value);
    if (FProperties) FProperties->RebaseOnStyle(Style());
}

void TkwDXFDimension::TakeStyle(TkwDXFEntity* value) {
    FDimStyleItem.SetItem(value);
    if (!FProperties) return;
    // Overrides set or read before the style was known belong to this dimension: they stay.
    if (!FProperties->OwnerStyle())
        FProperties->SetOwnerStyle(Style());
    else
        FProperties->RebaseOnStyle(Style());
}

void TkwDXFDimension::SetStyleLink(std::unique_ptr<TkwLinkObject> link) {
    FDimStyleItem.SetLink(std::move(link));
}

TkwDXFDimensionStyle* TkwDXFDimension::Properties() {
    if (FProperties) return FProperties;
    TkwOwned<TkwDXFDimensionProperties> made = MakeEntity<TkwDXFDimensionProperties>();
    FProperties = made.get();
    if (TkwDXFConverter* converter = Converter()) {
        converter->Adopt(std::move(made));
        FProperties->AttachConverter(converter);
        if (converter == StoreOwner()) FPropertiesRef = converter->RefOf(FProperties);
    } else {
        FUnattachedProperties = std::move(made);
    }
    FProperties->RebaseOnStyle(Style());
    return FProperties;
}

TkwDXFEntity* TkwDXFDimension::Associated() const {
    return FAssociatedStore ? FAssociatedStore->Resolve(FAssociatedRef) : FAssociated;
}

void TkwDXFDimension::SetAssociated(TkwDXFEntity* value) {
    FAssociated = value;
    FAssociatedStore = value ? value->StoreOwner() : nullptr;
    FAssociatedRef = FAssociatedStore ? FAssociatedStore->RefOf(value) : TkwStoreRef{};
}

TkwDXFEntity* TkwDXFDimension::TextStyle() const {
    return FProperties ? FProperties->TextStyle() : (Style() ? Style()->TextStyle() : nullptr);
}

void TkwDXFDimension::SetArrowType1(uint8_t code) {
    const int8_t kind = CheckArrowTypeValue(code);
    TkwDXFDimensionStyle* p = Properties();
    if (!p->DIMSAH()) p->SetArrowKind(p->ArrowType(), TkwDXFDimensionStyle::SlotBlk2);
    p->SetDIMSAH(true);
    p->SetArrowKind(kind, TkwDXFDimensionStyle::SlotBlk1);
    if (p->ArrowType1() == 0) p->SetArrowKind(0, TkwDXFDimensionStyle::SlotBlk);
}

void TkwDXFDimension::SetArrowType2(uint8_t code) {
    const int8_t kind = CheckArrowTypeValue(code);
    TkwDXFDimensionStyle* p = Properties();
    if (!p->DIMSAH()) p->SetArrowKind(p->ArrowType(), TkwDXFDimensionStyle::SlotBlk1);
    p->SetDIMSAH(true);
    p->SetArrowKind(kind, TkwDXFDimensionStyle::SlotBlk2);
    if (p->ArrowType2() == 0) p->SetArrowKind(0, TkwDXFDimensionStyle::SlotBlk);
}

void TkwDXFDimension::DropProperties() {
    TkwDXFDimensionProperties* props = std::exchange(FProperties, nullptr);
    FUnattachedProperties.reset();
    const TkwStoreRef ref = std::exchange(FPropertiesRef, {});
    if (TkwDXFConverter* store = StoreOwner(); store && props && store->Resolve(ref) == props)
        store->DropObject(props);
}

void TkwDXFDimension::BeforeFree() {
    TkwDXFInsert::BeforeFree();
    DropProperties();
    FDimStyleItem.Release();
}

void TkwDXFDimension::ReleaseItems() {
    TkwDXFInsert::ReleaseItems();
    DropProperties();
    FDimStyleItem.Release();
}

void TkwDXFDimension::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFInsert::AttachConverter(converter);
    if (converter && FUnattachedProperties) {
        converter->Adopt(std::move(FUnattachedProperties));
        if (converter == StoreOwner()) FPropertiesRef = converter->RefOf(FProperties);
    }
    if (FProperties) FProperties->AttachConverter(converter);
}

void TkwDXFDimension::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFInsert::ResolveReferences(converter);
    if (FProperties) FProperties->ResolveReferences(converter);
    if (!converter) return;
    if (TkwLinkObject* link = FDimStyleItem.Link())
        if (TkwDXFEntity* style = link->GetObject(converter->GetSection(csDimStyles)))
            TakeStyle(style);
}

void TkwDXFDimension::AfterLoad(TkwDXFConverter* converter) {
    if (!Style() && !FDimStyleItem.Link() && converter)
        TakeStyle(converter->DimensionStyleByName("STANDARD"));
    if (converter && converter->Status() != stLoading && MustGenerateBlock())
        BuildDimensionBlock(converter);
    TkwDXFInsert::AfterLoad(converter);
}

bool TkwDXFDimension::MustGenerateBlock() const {
    if (!Block() && !HasBlockLink()) return true;
    return IsGeneratedBlockName(Name());
}

std::string TkwDXFDimension::NewDimensionBlockName(TkwDXFConverter* converter) {
    if (!converter) return {};
    std::string name;
    do {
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
    SetAssociated(s->Associated());
    FDefPoint = s->FDefPoint;
    FLinDefPoint1 = s->FLinDefPoint1;
    FLinDefPoint2 = s->FLinDefPoint2;
    FMiddlePoint = s->FMiddlePoint;
    FArcDefPoint = s->FArcDefPoint;
    FRadDefPoint = s->FRadDefPoint;
    SetStyle(s->Style());
    FFlags = s->FFlags;
    FTextOverride = s->FTextOverride;
    FTextRotation = s->FTextRotation;
    Dimangle = s->Dimangle;
    if (s->FProperties)
        Properties()->AssignEntity(s->FProperties);
    else
        DropProperties();
}

bool TkwDXFDimension::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    if (appID != "ACAD") return false;
    data.AddString(1001, "ACAD");
    data.AddString(1000, "DSTYLE");
    data.AddString(1002, "{");
    return true;
}

void TkwDXFDimension::WriteExtDataFooter(TkwCADExtendedData& data) {
    data.AddString(1002, "}");
}

bool TkwDXFDimension::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    if (FProperties && !FProperties->PropertiesInit().Empty() && WriteExtDataHeader(data, appID)) {
        FProperties->GetExtData(data, appID);
        WriteExtDataFooter(data);
        return true;
    }
    return TkwDXFInsert::GetExtData(data, appID);
}

void TkwDXFDimension::SetExtData(const TkwCADExtendedData& data) {
    TkwDXFInsert::SetExtData(data);
    if (data.DataCount() > 0 && data.GetDataCode(0) == 1001 && data.Item(0).Bytes == "ACAD")
        Properties()->SetExtData(data);
}

int32_t TkwDXFDimension::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFInsert::SaveToXMLNode(node, mode);
    if (!node) return 0;
    auto point = [&](uint8_t id, const TFPoint& p) {
        if (TkwData* v = AddXmlAttribute(node, id, mode)) v->SetValueAsFPoint(p);
    };
    if (mode.Contains(xmCallHelp)) {
        AddXmlAttribute(node, kDimIdDimStyle, mode);
        node->AddChildNV(XMLIdItems[kDimIdProperties].Name, {});
        for (uint8_t id : {kDimIdDefPoint, kDimIdLinDefPoint1, kDimIdLinDefPoint2,
                           kDimIdMiddlePoint, kDimIdArcDefPoint, kDimIdRadDefPoint})
            AddXmlAttribute(node, id, mode);
    } else {
        if (const TkwDXFDimensionStyle* style = Style())
            AddXmlAttribute(node, kDimIdDimStyle, mode)->SetValueAsStr(style->Name());
        if (FProperties) {
            TkwNode child;
            FProperties->SaveOverridesToXML(&child, mode);
            if (child.AttributeNodesCount() > 0) {
                TkwNode* props = node->AddChildNV(XMLIdItems[kDimIdProperties].Name, {});
                for (int32_t i = 0; i < child.AttributeNodesCount(); ++i) {
                    const TkwNodeSample* a = child.GetAttributeNode(i);
                    props->AddAttribNV(a->Name(), a->ValueAsStr());
                }
            }
        }
        point(kDimIdDefPoint, FDefPoint);
        point(kDimIdLinDefPoint1, FLinDefPoint1);
        point(kDimIdLinDefPoint2, FLinDefPoint2);
        point(kDimIdMiddlePoint, FMiddlePoint);
        if (DimType() > dmtAligned && DimType() != dmtOrdinate) {
            point(kDimIdArcDefPoint, FArcDefPoint);
            point(kDimIdRadDefPoint, FRadDefPoint);
        }
    }
    if (TkwData* v = AddXmlAttribute(node, kDimIdArrowType, mode)) v->SetValueAsInt(ArrowType());
    if (TkwData* v = AddXmlAttribute(node, kDimIdArrowSize, mode)) v->SetValueAsDouble(ArrowSize());
    return 0;
}

int32_t TkwDXFDimension::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                          IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFInsert::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    TkwDXFConverter* converter = Converter();
    if (!Style() && converter)
        SetStyle(converter->DimensionStyleByName(converter->HeadVarStruct().DimStyle));
    if (!node) return -1;
    switch (id.Id) {
        case kDimIdArrowSize:
            SetArrowSize(node->ValueAsDouble());
            return 0;
        case kDimIdDimStyle: {
            const TkwDXFGroup* styles = converter ? converter->GetSection(csDimStyles) : nullptr;
            const std::string value = node->ValueAsStr();
            TkwDXFEntity* style = nullptr;
            if (styles && !value.empty() && value[0] == '$')
                style = styles->FindEntByHandle(node->ValueAsHandle(), false, false);
            else if (styles)
                style = styles->FindEntByName(value);
            if (!style) return 0;
            // The arrow kind and size read before the style stay.
            TkwDXFDimensionStyle* p = Properties();
            const int32_t kind = p->ArrowType();
            const double size = p->ArrowSize();
            const TkwDimNameVals marked = p->PropertiesInit();
            SetStyle(style);
            if (marked.Contains(vnDIMBLK)) p->SetArrowType(uint8_t(kind));
            if (marked.Contains(vnDIMASZ)) p->SetArrowSize(size);
            return 0;
        }
        case kDimIdProperties: {
            TkwDXFDimensionStyle* p = Properties();
            if (!p->OwnerStyle() || p->PropertiesInit().Empty()) p->RebaseOnStyle(Style());
            p->FromXML(node, result);
            return 0;
        }
        case kDimIdArrowType: {
            const int32_t kind = node->ValueAsInt();
            if (kind >= -1 && kind <= 20 && kind != ArrowType()) SetArrowType(uint8_t(kind));
            return 0;
        }
        case kDimIdArcDefPoint:
            FArcDefPoint = node->ValueAsFPoint();
            return 0;
        case kDimIdDefPoint:
            FDefPoint = node->ValueAsFPoint();
            return 0;
        case kDimIdLinDefPoint1:
            FLinDefPoint1 = node->ValueAsFPoint();
            return 0;
        case kDimIdLinDefPoint2:
            FLinDefPoint2 = node->ValueAsFPoint();
            return 0;
        case kDimIdMiddlePoint:
            FMiddlePoint = node->ValueAsFPoint();
            return 0;
        case kDimIdRadDefPoint:
            FRadDefPoint = node->ValueAsFPoint();
            return 0;
        default:
            return -1;
    }
}

void RegisterDimensionClasses() {
    RegisterModelClass<TkwDXFDimension>();
}

}  // namespace ravlin
