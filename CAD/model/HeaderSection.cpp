#include "CAD/model/HeaderSection.h"

#include <charconv>
#include <cmath>

#include "CAD/base/Colors.h"
#include "CAD/base/Constants.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DimensionVariables.h"
#include "CAD/model/EntryLinks.h"

namespace ravlin {

namespace {

bool ParseInt(std::string_view text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

bool ParseNumber(std::string_view text, double& value) {
    return TryStrToFloatSep(text, value, '.');
}

// "True"/"False" in any case, else the integers 1 and 0.
bool ParseBool(std::string_view text, bool& value) {
    const std::string lower = LowerCaseAscii(text);
    if (lower == "true" || lower == "false") {
        value = lower == "true";
        return true;
    }
    int32_t n = 0;
    if (!ParseInt(text, n) || (n != 0 && n != 1)) return false;
    value = n == 1;
    return true;
}

bool IsPointMode(int32_t mode) {
    const int32_t figure = mode & ~0x60;  // circle 32 and square 64 frame the figure
    return mode >= 0 && mode <= 100 && figure >= 0 && figure <= 4;
}

bool SamePoint(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) <= 1e-9 && std::fabs(a.Y - b.Y) <= 1e-9 &&
           std::fabs(a.Z - b.Z) <= 1e-9;
}

}  // namespace

KW_DEFINE_OBJECT_CLASS(TkwDXFEntitySampleCustom, TkwDXFEntity, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSectionForXMLExport, TkwDXFSection, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSectionHeader, TkwDXFSectionForXMLExport, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFSectionEntities, TkwDXFSectionForXMLExport, {})

// ---------------------------------------------------------------------------------------------

void TkwDXFEntitySampleCustom::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFEntitySampleCustom*>(source))
        AttachConverter(s->Converter());
}

void TkwDXFEntitySampleCustom::DoBeforeChange(TkwPropertyType code) {
    if (OnBeforeChange) OnBeforeChange(this, code);
}

void TkwDXFEntitySampleCustom::DoAfterChange(TkwPropertyType code) {
    if (OnAfterChange) OnAfterChange(this, code);
}

TkwHeadVarStruct& TkwDXFEntitySampleCustom::HeadVarStruct() const {
    return FConverter ? *FConverter->HeadVarStructPtr() : CurrentHeadVarStruct();
}

// ---------------------------------------------------------------------------------------------

TkwDXFSectionForXMLExport::TkwDXFSectionForXMLExport(TkwDXFConverter* converter) {
    AttachConverter(converter);
}

TkwDXFEntity* TkwDXFSectionForXMLExport::FindEntByName(std::string_view name) const {
    return GetEntity(IndexOfName(name));
}

// ---------------------------------------------------------------------------------------------

TkwDXFSectionHeader::TkwDXFSectionHeader(TkwDXFConverter* converter)
    : TkwDXFSectionForXMLExport(converter), FAccess(MakeEntity<TkwDXFEntitySampleCustom>()) {
    SetName("HEADER");
    FAccess->LoadHooks(converter);
}

void TkwDXFSectionHeader::ReleaseItems() {
    TkwDXFSectionForXMLExport::ReleaseItems();
    FAccess.reset();
}

const TkwHeadVarStruct* TkwDXFSectionHeader::GetPHeadVarStruct(bool getDefault) const {
    if (TkwDXFConverter* conv = Converter()) return conv->HeadVarStructPtr();
    return getDefault ? &DefaultHeadVarStruct() : nullptr;
}

int32_t TkwDXFSectionHeader::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFSectionForXMLExport::SaveToXMLNode(node, mode);
    if (!node) return 0;
    node->Clear();
    const TkwHeadVarStruct* h = GetPHeadVarStruct(mode.Contains(xmCallHelp));
    if (!h) return 0;
    auto add = [&](uint8_t id) { return node->AddAttribNV(XMLIdItems[id].Name, {})->ValueData(); };
    add(kIdName)->SetValueAsStr(Name());
    add(81)->SetValueAsStr(GetDWGVersionName(static_cast<TkwDWGVersion>(h->Version), false));
    add(82)->SetValueAsStr(CodePageToDXFName(h->CodePage));
    add(83)->SetValueAsStr(h->TextStyle);
    add(84)->SetValueAsStr(h->CLayer);
    add(85)->SetValueAsStr(h->CELType);
    add(86)->SetValueAsColorCAD(h->CEColor);
    add(87)->SetValueAsDouble(h->CELTScale);
    add(88)->SetValueAsInt(MMToLineWeightCode(h->CELWeight));
    add(89)->SetValueAsStr(h->DimStyle);
    add(90)->SetValueAsStr(h->DimTextStyle);
    PutDimVarAttributes(node, h->DimProps, true);
    TFPoint extMin = h->ExtMim, extMax = h->ExtMax;
    TkwDXFConverter* conv = Converter();
    // Extents never stored: the model layout's box stands for them.
    if (SamePoint(extMin, extMax) && IsEqualFPoints(extMin, TFPoint{}) && conv &&
        conv->LayoutsCount() > 0) {
        const TFRect box = conv->GetLayout(0)->Box();
        extMin = {box.Left, box.Bottom, 0};
        extMax = {box.Right, box.Top, 0};
    }
    add(122)->SetValueAsFPoint(extMin);
    add(123)->SetValueAsFPoint(extMax);
    add(124)->SetValueAsDouble(h->FilletRadius);
    add(125)->SetValueAsInt(h->InsUnits);
    add(126)->SetValueAsDouble(h->LTScale);
    add(127)->SetValueAsInt(h->Measurement ? 1 : 0);
    add(128)->SetValueAsInt(h->PointDisplayMode);
    add(129)->SetValueAsDouble(h->PointDisplaySize);
    add(130)->SetValueAsDouble(h->TextSize);
    add(131)->SetValueAsInt(h->TileMode);
    add(132)->SetValueAsFPoint(h->UCSORG);
    add(133)->SetValueAsFPoint(h->UCSXDir);
    add(134)->SetValueAsFPoint(h->UCSYDir);
    add(135)->SetValueAsFPoint(h->InsBase);
    add(136)->SetValueAsInt(static_cast<int32_t>(h->AttMode));
    return 0;
}

int32_t TkwDXFSectionHeader::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                              IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFSectionForXMLExport::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    TkwDXFConverter* conv = Converter();
    TkwData* value = node ? node->GetValueData() : nullptr;
    if (!conv || !value) return -1;
    r = LoadHeaderValue(id.Id, *value, *conv->HeadVarStructPtr());
    if (r == 1) AddXMLError(this, result ? result->GetResultNode() : nullptr, 0, 1, node);
    return r;
}

TkwDXFEntity* TkwDXFSectionHeader::CurrentDimStyle() const {
    TkwDXFConverter* conv = Converter();
    const TkwDXFGroup* styles = conv ? conv->GetSection(csDimStyles) : nullptr;
    return styles ? styles->FindEntByName(conv->HeadVarStruct().DimStyle) : nullptr;
}

void TkwDXFSectionHeader::SetCurrentDimStyle(TkwDXFEntity* dimStyle, TkwHeadVarStruct& header) {
    FAccess->DoBeforeChange(prtDimStyle);
    header.DimStyle = dimStyle->Name();
    if (const TkwDXFEntity* text = dimStyle->GetTextStyle()) header.DimTextStyle = text->Name();
    if (auto* link = dynamic_cast<IkwDimStyleLink*>(dimStyle)) header.DimProps = link->DimProps();
    FAccess->DoAfterChange(prtDimStyle);
}

int32_t TkwDXFSectionHeader::LoadHeaderValue(uint8_t id, TkwData& value, TkwHeadVarStruct& header) {
    TkwDXFConverter* conv = Converter();
    const std::string text = value.ValueAsStr();
    auto entryOf = [&](TConvSection section) -> TkwDXFEntity* {
        const TkwDXFGroup* group = conv->GetSection(section);
        return group ? group->FindEntByName(text) : nullptr;
    };
    double number = 0;
    int32_t integer = 0;
    switch (id) {
        case 81:
        case 82:
            return 0;
        case 83:
        case 84:
        case 85: {
            static const TConvSection sections[] = {csStyles, csLayers, csLTypes};
            if (!entryOf(sections[id - 83])) return 1;
            (id == 83 ? header.TextStyle : id == 84 ? header.CLayer : header.CELType) = text;
            return 0;
        }
        case 86:
            header.CEColor = value.ValueAsColorCAD();
            return 0;
        case 87:
        case 126:
            if (!ParseNumber(text, number) || number <= 0) return 1;
            (id == 87 ? header.CELTScale : header.LTScale) = number;
            return 0;
        case 124:
        case 129:
        case 130:
            if (!ParseNumber(text, number)) return 1;
            (id == 124   ? header.FilletRadius
             : id == 129 ? header.PointDisplaySize
                         : header.TextSize) = number;
            return 0;
        case 88:
            if (!ParseInt(text, integer) || !LineWeightCodeToMM(integer, number)) return 1;
            header.CELWeight = number;
            return 0;
        case 89: {
            TkwDXFEntity* dimStyle = entryOf(csDimStyles);
            if (!dimStyle) return 1;
            SetCurrentDimStyle(dimStyle, header);
            return 0;
        }
        case 90: {
            TkwDXFEntity* textStyle = entryOf(csStyles);
            if (!textStyle) return 1;
            if (auto* link = dynamic_cast<IkwDimStyleLink*>(CurrentDimStyle()))
                link->SetTextStyle(textStyle);
            header.DimTextStyle = textStyle->Name();
            return 0;
        }
        case 122:
        case 123:
        case 132:
        case 133:
        case 134:
        case 135: {
            const TFPoint p = value.ValueAsFPoint();
            switch (id) {
                case 122:
                    header.ExtMim = p;
                    break;
                case 123:
                    header.ExtMax = p;
                    break;
                case 132:
                    header.UCSORG = p;
                    break;
                case 133:
                    header.UCSXDir = p;
                    break;
                case 134:
                    header.UCSYDir = p;
                    break;
                default:
                    header.InsBase = p;
                    break;
            }
            return 0;
        }
        case 125:
            if (!ParseInt(text, integer) || integer < 0 || integer > 20) return 1;
            header.InsUnits = integer;
            return 0;
        case 127:
            if (!ParseInt(text, integer)) return 1;
            header.Measurement = integer != 0;
            return 0;
        case 128:
            if (!ParseInt(text, integer) || !IsPointMode(integer)) return 1;
            header.PointDisplayMode = integer;
            return 0;
        case 131:
            if (!ParseInt(text, integer)) return 1;
            header.TileMode = integer;
            return 0;
        case 136:
            if (!ParseInt(text, integer) || integer < attDisable || integer > attEnable) return 1;
            header.AttMode = static_cast<TkwAttributeMode>(integer);
            return 0;
        default:
            break;
    }
    if (!DimVarOfXmlId(id)) return -1;
    const int32_t r = LoadDimVarAttribute(id, value, header.DimProps);
    if (auto* link = dynamic_cast<IkwDimStyleLink*>(CurrentDimStyle()))
        link->SetDimProps(header.DimProps);
    return r;
}

int32_t LoadDimVarAttribute(uint8_t id, TkwData& value, TkwDimStyle& props) {
    const TkwDimVarRow* row = DimVarOfXmlId(id);
    if (!row) return -1;
    const std::string text = value.ValueAsStr();
    bool flag = false;
    double number = 0;
    int32_t integer = 0;
    switch (row->Kind) {
        case TkwDimVarKind::Flag:
        case TkwDimVarKind::Switch:
            if (!ParseBool(text, flag)) return 1;
            props.*row->Flag = flag;
            return 0;
        case TkwDimVarKind::Real:
        case TkwDimVarKind::LineWeight:
            if (!ParseNumber(text, number) || (row->Has(dvrXmlNonNegative) && number < 0)) return 1;
            props.*row->Real = number;
            return 0;
        case TkwDimVarKind::Int:
            if (!ParseInt(text, integer)) return 1;
            if (row->Has(dvrXmlDecimals) && (integer < 0 || integer > 8)) return 1;
            props.*row->Int = integer;
            return 0;
        case TkwDimVarKind::Text:
            props.*row->Text = text;
            return 0;
        case TkwDimVarKind::Color:
            props.*row->Color = value.ValueAsColorCAD();
            return 0;
        case TkwDimVarKind::Arrow:
        case TkwDimVarKind::TextStyle:
            break;
    }
    return -1;
}

void PutDimVarAttributes(TkwNode* node, const TkwDimStyle& props, bool values) {
    for (const TkwDimVarRow& row : DimVarRows()) {
        if (row.XmlId == 0) continue;
        TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[row.XmlId].Name, {});
        if (!values) continue;
        TkwData* d = a->ValueData();
        switch (row.Kind) {
            case TkwDimVarKind::Flag:
            case TkwDimVarKind::Switch:
                d->SetValueAsBool(props.*row.Flag);
                break;
            case TkwDimVarKind::Real:
            case TkwDimVarKind::LineWeight:
                d->SetValueAsDouble(props.*row.Real);
                break;
            case TkwDimVarKind::Int:
                d->SetValueAsInt(props.*row.Int);
                break;
            case TkwDimVarKind::Text:
                d->SetValueAsStr(props.*row.Text);
                break;
            case TkwDimVarKind::Color:
                d->SetValueAsColorCAD(props.*row.Color);
                break;
            case TkwDimVarKind::Arrow:
            case TkwDimVarKind::TextStyle:
                break;
        }
    }
}

void SaveDimVarAttributes(TkwNode* node, TkwXMLModes mode, const TkwDimStyle& props) {
    if (node) PutDimVarAttributes(node, props, !mode.Contains(xmCallHelp));
}

// ---------------------------------------------------------------------------------------------

TkwDXFSectionEntities::TkwDXFSectionEntities(TkwDXFConverter* converter)
    : TkwDXFSectionForXMLExport(converter) {
    SetName("ENTITIES");
}

TkwNode* TkwDXFSectionEntities::ToXML(TkwNode* parent, TkwXMLModes mode) {
    TkwNode* node = TkwListObject::ToXML(parent, mode);
    TkwDXFConverter* conv = Converter();
    if (node && conv)
        if (TkwDXFEntity* model = conv->GetSection(csEntities)) model->ToXML(node, mode);
    return node;
}

int32_t TkwDXFSectionEntities::FromXML(TkwNodeSample* node, IkwResultNode* result) {
    TkwDXFConverter* conv = Converter();
    TkwDXFEntity* model = conv ? conv->GetSection(csEntities) : nullptr;
    if (!model || !node || node->ChildNodesCount() != 1) return 1;
    return model->FromXML(node->GetChildNode(0), result);
}

}  // namespace ravlin
