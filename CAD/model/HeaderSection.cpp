/*
 * Carries a drawing's header variables and model-space entities to and from XML. For the header, a
 * table pairs attribute ids with Put functions that write a variable and Take functions that store
 * one, often after a check. Saving walks the table with the dimension variables inserted partway;
 * loading resolves each attribute's name and offers it to the base class, the table and then the
 * dimension-variable rows, where 1 means refused and -1 not recognised. Values go straight into
 * the converter's header record, so those taken before a refusal stay. The entities section hands
 * its work to the converter's csEntities section.
 */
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
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

namespace {

// The whole text has to be a number: "12a", an empty text and a value outside int32_t all fail.
// After a failure value may already have changed ("12a" leaves 12), so callers use it only on
// true.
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
    // Other integers, such as 2, are refused, and value is written only on success.
    if (!ParseInt(text, n) || (n != 0 && n != 1)) return false;
    value = n == 1;
    return true;
}

bool IsPointMode(int32_t mode) {
    // Clearing bits 32 and 64 leaves the figure, which must be 0 to 4. For example, 34 is figure 2
    // in a circle and passes, 100 is 64 + 32 + 4 and is the largest allowed, while 5 and 16 fail.
    const int32_t figure = mode & ~0x60;  // circle 32 and square 64 frame the figure
    return mode >= 0 && mode <= 100 && figure >= 0 && figure <= 4;
}

bool SamePoint(const TFPoint& a, const TFPoint& b) {
    return std::fabs(a.X - b.X) <= 1e-9 && std::fabs(a.Y - b.Y) <= 1e-9 &&
           std::fabs(a.Z - b.Z) <= 1e-9;
}

bool AnyNumber(double) {
    return true;
}

bool Positive(double value) {
    return value > 0;
}

bool AnyInt(int32_t) {
    return true;
}

bool UnitsCode(int32_t value) {
    return value >= 0 && value <= 20;
}

// TakeInt runs this before it casts the number to the field's type, so a number outside the range
// is never stored in AttMode from XML.
bool AttributeMode(int32_t value) {
    return value >= attDisable && value <= attEnable;
}

// The record a header attribute reads: the drawing's, or the library's defaults without one
// (only help asks for those).
const TkwHeadVarStruct& VarsOf(const TkwDXFSectionHeader* header) {
    // Passing true keeps the pointer from being null when no converter is attached.
    return *header->GetPHeadVarStruct(true);
}

// The Take functions write through this overload, chosen because they hold a non-const header. It
// needs a converter; LoadXMLAttribute returns before calling them when there is none.
TkwHeadVarStruct& VarsOf(TkwDXFSectionHeader* header) {
    return *header->Converter()->HeadVarStructPtr();
}

template <auto Member>
void PutVar(const TkwDXFSectionHeader* header, TkwData& value) {
    PutXmlValue(value, VarsOf(header).*Member);
}

template <auto Member>
void PutVarAsInt(const TkwDXFSectionHeader* header, TkwData& value) {
    value.SetValueAsInt(static_cast<int32_t>(VarsOf(header).*Member));
}

template <auto Member>
TkwXmlTaken TakeVar(TkwDXFSectionHeader* header, TkwData& value) {
    auto& field = VarsOf(header).*Member;
    field = TakeXmlValue<std::remove_reference_t<decltype(field)>>(value);
    return TkwXmlTaken::Yes;
}

template <auto Member, bool (*Valid)(double)>
TkwXmlTaken TakeNumber(TkwDXFSectionHeader* header, TkwData& value) {
    // The text is parsed into a local and checked first, so a refused number leaves the header
    // variable as it was.
    double number = 0;
    if (!ParseNumber(value.ValueAsStr(), number) || !Valid(number)) return TkwXmlTaken::Refused;
    VarsOf(header).*Member = number;
    return TkwXmlTaken::Yes;
}

template <auto Member, bool (*Valid)(int32_t)>
TkwXmlTaken TakeInt(TkwDXFSectionHeader* header, TkwData& value) {
    int32_t integer = 0;
    if (!ParseInt(value.ValueAsStr(), integer) || !Valid(integer)) return TkwXmlTaken::Refused;
    auto& field = VarsOf(header).*Member;
    field = static_cast<std::remove_reference_t<decltype(field)>>(integer);
    return TkwXmlTaken::Yes;
}

// The name of an entry the drawing has in section.
template <auto Member, TConvSection Section>
TkwXmlTaken TakeEntryName(TkwDXFSectionHeader* header, TkwData& value) {
    const std::string name = value.ValueAsStr();
    const TkwDXFGroup* group = header->Converter()->GetSection(Section);
    // A name is taken only if the section already holds such an entry; until the table is filled,
    // or when the section is missing, it is refused. The name is stored as the XML spells it.
    if (!group || !group->FindEntByName(name)) return TkwXmlTaken::Refused;
    VarsOf(header).*Member = name;
    return TkwXmlTaken::Yes;
}

void PutVersion(const TkwDXFSectionHeader* header, TkwData& value) {
    value.SetValueAsStr(
        GetDWGVersionName(static_cast<TkwDWGVersion>(VarsOf(header).Version), false));
}

void PutCodePage(const TkwDXFSectionHeader* header, TkwData& value) {
    value.SetValueAsStr(CodePageToDXFName(VarsOf(header).CodePage));
}

void PutLineWeight(const TkwDXFSectionHeader* header, TkwData& value) {
    value.SetValueAsInt(MMToLineWeightCode(VarsOf(header).CELWeight));
}

// A line-weight code: one of the kinds or a standard weight.
TkwXmlTaken TakeLineWeight(TkwDXFSectionHeader* header, TkwData& value) {
    int32_t code = 0;
    double weight = 0;
    if (!ParseInt(value.ValueAsStr(), code) || !LineWeightCodeToMM(code, weight))
        return TkwXmlTaken::Refused;
    VarsOf(header).CELWeight = weight;
    return TkwXmlTaken::Yes;
}

TkwXmlTaken TakeDimStyle(TkwDXFSectionHeader* header, TkwData& value) {
    const TkwDXFGroup* styles = header->Converter()->GetSection(csDimStyles);
    TkwDXFEntity* style = styles ? styles->FindEntByName(value.ValueAsStr()) : nullptr;
    if (!style) return TkwXmlTaken::Refused;
    // More than the name changes: SetCurrentDimStyle also brings the style's text style and
    // dimension variables into the header and sends the change notices.
    header->SetCurrentDimStyle(style, VarsOf(header));
    return TkwXmlTaken::Yes;
}

TkwXmlTaken TakeDimTextStyle(TkwDXFSectionHeader* header, TkwData& value) {
    const TkwDXFGroup* styles = header->Converter()->GetSection(csStyles);
    TkwDXFEntity* style = styles ? styles->FindEntByName(value.ValueAsStr()) : nullptr;
    if (!style) return TkwXmlTaken::Refused;
    // The current dimension style gets the text style too, so that it and the header agree. With
    // no current style the cast gives null and just the header's name is set.
    if (auto* link = dynamic_cast<IkwDimStyleLink*>(header->CurrentDimStyle()))
        link->SetTextStyle(style);
    VarsOf(header).DimTextStyle = style->Name();
    return TkwXmlTaken::Yes;
}

// The message of a refused header attribute: a name the drawing has no entry of, a line weight
// that is no standard weight, or a value out of its range.
uint8_t RefusalOf(uint8_t id) {
    switch (id) {
        case kIdTextStyle:
        case kIdCLayer:
        case kIdCELType:
        case kIdDimStyle:
        case kIdDIMTXSTY:
            return 6;
        case kIdCELWeight:
            return 1;
        default:
            return 4;
    }
}

// Extents never stored: the model layout's box stands for them.
std::pair<TFPoint, TFPoint> SavedExtents(const TkwDXFSectionHeader* header) {
    const TkwHeadVarStruct& h = VarsOf(header);
    TkwDXFConverter* conv = header->Converter();
    // Only extents with both corners at the origin count as not stored; equal corners elsewhere,
    // say both at (5, 5, 0), are written as they are.
    if (SamePoint(h.ExtMim, h.ExtMax) && IsEqualFPoints(h.ExtMim, TFPoint{}) && conv &&
        conv->LayoutsCount() > 0) {
        const TFRect box = conv->GetLayout(0)->Box();
        return {{box.Left, box.Bottom, 0}, {box.Right, box.Top, 0}};
    }
    return {h.ExtMim, h.ExtMax};
}

void PutExtMin(const TkwDXFSectionHeader* header, TkwData& value) {
    value.SetValueAsFPoint(SavedExtents(header).first);
}

void PutExtMax(const TkwDXFSectionHeader* header, TkwData& value) {
    value.SetValueAsFPoint(SavedExtents(header).second);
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
    // After this, Access() gives null, and SetCurrentDimStyle, which sends its notices through
    // FAccess, must no longer be called.
    FAccess.reset();
}

const TkwHeadVarStruct* TkwDXFSectionHeader::GetPHeadVarStruct(bool getDefault) const {
    if (TkwDXFConverter* conv = Converter()) return conv->HeadVarStructPtr();
    return getDefault ? &DefaultHeadVarStruct() : nullptr;
}

// Order matters: SaveToXMLNode splits the table after its first 10 entries and puts the dimension
// variables between the parts. An entry added before the split needs both the 10s there and the
// array size of 25 changed.
std::array<TkwXmlField, 25> TkwDXFSectionHeader::XmlFields() {
    using H = TkwHeadVarStruct;
    return {{
        {kIdACADVer, XmlProperty<&PutVersion, &XmlUnread>(this)},
        {kIdCodePage, XmlProperty<&PutCodePage, &XmlUnread>(this)},
        {kIdTextStyle,
         XmlProperty<&PutVar<&H::TextStyle>, &TakeEntryName<&H::TextStyle, csStyles>>(this)},
        {kIdCLayer, XmlProperty<&PutVar<&H::CLayer>, &TakeEntryName<&H::CLayer, csLayers>>(this)},
        {kIdCELType,
         XmlProperty<&PutVar<&H::CELType>, &TakeEntryName<&H::CELType, csLTypes>>(this)},
        {kIdCEColor, XmlProperty<&PutVar<&H::CEColor>, &TakeVar<&H::CEColor>>(this)},
        {kIdCELTScale,
         XmlProperty<&PutVar<&H::CELTScale>, &TakeNumber<&H::CELTScale, &Positive>>(this)},
        {kIdCELWeight, XmlProperty<&PutLineWeight, &TakeLineWeight>(this)},
        {kIdDimStyle, XmlProperty<&PutVar<&H::DimStyle>, &TakeDimStyle>(this)},
        {kIdDIMTXSTY, XmlProperty<&PutVar<&H::DimTextStyle>, &TakeDimTextStyle>(this)},
        // The dimension variables stand here.
        {kIdEXTMIN, XmlProperty<&PutExtMin, &TakeVar<&H::ExtMim>>(this)},
        {kIdExtMax, XmlProperty<&PutExtMax, &TakeVar<&H::ExtMax>>(this)},
        {kIdFILLETRAD,
         XmlProperty<&PutVar<&H::FilletRadius>, &TakeNumber<&H::FilletRadius, &AnyNumber>>(this)},
        {kIdInsUnits, XmlProperty<&PutVar<&H::InsUnits>, &TakeInt<&H::InsUnits, &UnitsCode>>(this)},
        {kIdLTScale, XmlProperty<&PutVar<&H::LTScale>, &TakeNumber<&H::LTScale, &Positive>>(this)},
        {kIdMeasurement,
         XmlProperty<&PutVarAsInt<&H::Measurement>, &TakeInt<&H::Measurement, &AnyInt>>(this)},
        {kIdPDMODE,
         XmlProperty<&PutVar<&H::PointDisplayMode>, &TakeInt<&H::PointDisplayMode, &IsPointMode>>(
             this)},
        {kIdPDSIZE,
         XmlProperty<&PutVar<&H::PointDisplaySize>, &TakeNumber<&H::PointDisplaySize, &AnyNumber>>(
             this)},
        {kIdTextSize,
         XmlProperty<&PutVar<&H::TextSize>, &TakeNumber<&H::TextSize, &AnyNumber>>(this)},
        {kIdTileMode, XmlProperty<&PutVar<&H::TileMode>, &TakeInt<&H::TileMode, &AnyInt>>(this)},
        {kIdUCSORG, XmlProperty<&PutVar<&H::UCSORG>, &TakeVar<&H::UCSORG>>(this)},
        {kIdUCSXDir, XmlProperty<&PutVar<&H::UCSXDir>, &TakeVar<&H::UCSXDir>>(this)},
        {kIdUCSYDir, XmlProperty<&PutVar<&H::UCSYDir>, &TakeVar<&H::UCSYDir>>(this)},
        {kIdInsBase, XmlProperty<&PutVar<&H::InsBase>, &TakeVar<&H::InsBase>>(this)},
        {kIdAttmode,
         XmlProperty<&PutVarAsInt<&H::AttMode>, &TakeInt<&H::AttMode, &AttributeMode>>(this)},
    }};
}

int32_t TkwDXFSectionHeader::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFSectionForXMLExport::SaveToXMLNode(node, mode);
    if (!node) return 0;
    // Clearing comes after the base save, so the attributes below start from an emptied node.
    // Nothing is added to it when there is no converter and help was not asked for.
    node->Clear();
    const TkwHeadVarStruct* h = GetPHeadVarStruct(mode.Contains(xmCallHelp));
    if (!h) return 0;
    node->AddAttribNV(XMLIdItems[kIdName].Name, {})->ValueData()->SetValueAsStr(Name());
    // Help lists the values too: those of the library's defaults without a drawing.
    const auto fields = XmlFields();
    // The span only points into fields, so the array must be a named local that outlives both
    // saves.
    const std::span<const TkwXmlField> all(fields);
    // DimStyle and DIMTXSTY are in this first part, ahead of the dimension variables. When the
    // attributes are read back in this order, taking DimStyle overwrites DimProps, and the
    // variables that follow then set their own values.
    SaveXmlFields(node, {}, all.first(10));
    PutDimVarAttributes(node, h->DimProps, true);
    SaveXmlFields(node, {}, all.subspan(10));
    return 0;
}

int32_t TkwDXFSectionHeader::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                              IkwResultNode* result, bool isChild) {
    int32_t r = TkwDXFSectionForXMLExport::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1) return r;
    TkwDXFConverter* conv = Converter();
    TkwData* value = node ? node->GetValueData() : nullptr;
    if (!conv || !value) return -1;
    // The result is not passed to LoadXmlFields; a refusal is reported further down, with the code
    // RefusalOf picks.
    r = LoadXmlFields(id, node, nullptr, XmlFields());
    if (r == -1 && DimVarOfXmlId(id.Id)) {
        r = LoadDimVarAttribute(id.Id, *value, conv->HeadVarStructPtr()->DimProps);
        // The header's whole set of dimension variables is copied into the current style after
        // each one read, so changing the header also changes that style. After a refusal the
        // copied values are the old ones.
        if (auto* link = dynamic_cast<IkwDimStyleLink*>(CurrentDimStyle()))
            link->SetDimProps(conv->HeadVarStruct().DimProps);
    }
    if (r == 1)
        AddXMLError(this, result ? result->GetResultNode() : nullptr, 0, RefusalOf(id.Id), node);
    return r;
}

// Every attribute is read: a refused variable keeps its value and is reported, and those after
// it are still taken (a drawing's header comes before the tables its names refer to).
int32_t TkwDXFSectionHeader::FromXML(TkwNodeSample* node, IkwResultNode* result) {
    if (!node) return 0;
    int32_t refused = 0;
    for (int32_t i = 0, n = node->AttributeNodesCount(); i < n; ++i) {
        TkwNodeSample* attribute = node->GetAttributeNode(i);
        const TkwXMLNodeId id = ResolveXMLName(attribute->Name());
        const int32_t r = id.Id == 0 ? -1 : LoadXMLAttribute(id, attribute, result, false);
        // An unrecognised attribute is only reported, and only if a result was given; it does not
        // count as refused and so does not hold back Reload.
        if (r == -1 && result) AddXMLError(this, result->GetResultNode(), 0, 0, attribute);
        if (r == 1) refused = 1;
    }
    // Reload runs only if nothing was refused. Variables already taken stay in the header either
    // way.
    if (refused == 0) Reload();
    return refused;
}

TkwDXFEntity* TkwDXFSectionHeader::CurrentDimStyle() const {
    TkwDXFConverter* conv = Converter();
    const TkwDXFGroup* styles = conv ? conv->GetSection(csDimStyles) : nullptr;
    return styles ? styles->FindEntByName(conv->HeadVarStruct().DimStyle) : nullptr;
}

// The notices bracket the whole change, and dimStyle must not be null. A style without a text
// style, or without the IkwDimStyleLink interface, leaves the matching header fields as they were.
void TkwDXFSectionHeader::SetCurrentDimStyle(TkwDXFEntity* dimStyle, TkwHeadVarStruct& header) {
    FAccess->DoBeforeChange(prtDimStyle);
    header.DimStyle = dimStyle->Name();
    if (const TkwDXFEntity* text = dimStyle->GetTextStyle()) header.DimTextStyle = text->Name();
    if (auto* link = dynamic_cast<IkwDimStyleLink*>(dimStyle)) header.DimProps = link->DimProps();
    FAccess->DoAfterChange(prtDimStyle);
}

// Each row names the member it sets by a pointer to member, and props.*row->Flag reads as
// props.*(row->Flag). Numbers and flags are parsed into locals first, so a refusal leaves props
// unchanged.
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
            // The sign is checked only for rows marked dvrXmlNonNegative: there -0.5 is refused
            // and 0 passes, while elsewhere -0.5 is stored.
            if (!ParseNumber(text, number) || (row->Has(dvrXmlNonNegative) && number < 0)) return 1;
            props.*row->Real = number;
            return 0;
        case TkwDimVarKind::Int:
            if (!ParseInt(text, integer)) return 1;
            // Rows marked dvrXmlDecimals take 0 to 8, so 9 is refused; other integer rows have no
            // range check.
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
        // An XmlId of 0 means the row has no attribute. For other rows the name is added even when
        // values is false or the kind has no case that writes a value.
        if (row.XmlId == 0) continue;
        TkwNodeAttrib* a = node->AddAttribNV(XMLIdItems[row.XmlId].Name, {});
        if (!values) continue;
        TkwData* d = a->ValueData();
        // These cases have to match those of LoadDimVarAttribute, or a value written here could
        // not be read back.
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
    // The qualified call makes this section's element; the model section then writes itself
    // beneath it, as the single child FromXML expects. Without a converter that child is not
    // written.
    TkwNode* node = TkwListObject::ToXML(parent, mode);
    TkwDXFConverter* conv = Converter();
    if (node && conv)
        if (TkwDXFEntity* model = conv->GetSection(csEntities)) model->ToXML(node, mode);
    return node;
}

int32_t TkwDXFSectionEntities::FromXML(TkwNodeSample* node, IkwResultNode* result) {
    TkwDXFConverter* conv = Converter();
    TkwDXFEntity* model = conv ? conv->GetSection(csEntities) : nullptr;
    // The child is passed on without a look at its name. An element with no children, as one saved
    // without a converter may be, is refused too.
    if (!model || !node || node->ChildNodesCount() != 1) return 1;
    return model->FromXML(node->GetChildNode(0), result);
}

}  // namespace ravlin
