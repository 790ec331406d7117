/*
 * Works as a view over the drawing's header variables, where layers and styles are stored by name
 * and looked up again on each read. Setters pass through Change, which puts the write between a
 * before and an after event of the same property kind. Dimension setters also update the current
 * dimension style inside that bracket, so header and style are both written when the after event
 * fires. Arrow setters first let PrepareArrow check the kind and see to its block. Saving and
 * loading XML share the field list from XmlFields, and only the text rotation and the background
 * image live in the object itself.
 */
#include "CAD/model/EntitySample.h"

#include <cmath>

#include "CAD/base/Constants.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/DimensionStyle.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Layer.h"
#include "CAD/model/StandardObjects.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

namespace {

// The file name without its folder and its extension.
std::string SampleFontBaseName(std::string_view file) {
    // The folder goes first, so that a dot in a folder name is not taken for the extension:
    // "a.b/txt" gives "txt". Only the last dot counts, so "fonts/x.y.ttf" gives "x.y", and ".shx"
    // gives an empty name.
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    const size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) file = file.substr(0, dot);
    return std::string(file);
}

constexpr uint8_t kSampleIdLineTypeScale = 3;
constexpr uint8_t kSampleIdLayer = 4;

}  // namespace

KW_DEFINE_OBJECT_CLASS(TkwDXFEntitySample, TkwDXFEntitySampleCustom, {})

template <class F>
void TkwDXFEntitySample::Change(TkwPropertyType kind, F change) {
    // Without a drawing neither event fires and change is not run. Otherwise change edits the
    // header variables in place, between the two events.
    if (!Converter()) return;
    DoBeforeChange(kind);
    change(HeadVarStruct());
    DoAfterChange(kind);
}

// DimProps returns a copy, so what apply edits reaches the style only through SetDimProps. The
// style is looked up by the name now in the header; when there is none, or it offers no link, only
// the header keeps the setting.
template <class F>
void TkwDXFEntitySample::Mirror(F apply) {
    if (auto* link = dynamic_cast<IkwDimStyleLink*>(DimStyle())) {
        TkwDimStyle props = link->DimProps();
        apply(props);
        link->SetDimProps(props);
    }
}

// The header holds names and not pointers, so the result reflects the table at the moment of the
// call. Null without a drawing or without that table, and callers must expect it.
TkwDXFEntity* TkwDXFEntitySample::TableEntry(TConvSection section, const std::string& name) const {
    TkwDXFConverter* conv = Converter();
    const TkwDXFGroup* table = conv ? conv->GetSection(section) : nullptr;
    return table ? table->FindEntByName(name) : nullptr;
}

// ----- root properties

TkwColorCAD TkwDXFEntitySample::ColorCAD() const {
    return Head().CEColor;
}
void TkwDXFEntitySample::SetColorCAD(const TkwColorCAD& value) {
    Change(prtColor, [&](TkwHeadVarStruct& h) { h.CEColor = value; });
}

TkwDXFEntity* TkwDXFEntitySample::Layer() const {
    return TableEntry(csLayers, Head().CLayer);
}
void TkwDXFEntitySample::SetLayer(TkwDXFEntity* value) {
    // Null is ignored and the current layer stays, whereas SetLineType takes null as a request to
    // clear the name.
    if (!value) return;
    if (auto* layer = dynamic_cast<TkwDXFLayer*>(value); layer && layer->Frozen()) return;
    Change(prtLayer, [&](TkwHeadVarStruct& h) { h.CLayer = value->Name(); });
}

TkwDXFEntity* TkwDXFEntitySample::LineType() const {
    TkwDXFConverter* conv = Converter();
    return conv ? conv->LTypeByName(Head().CELType) : nullptr;
}
// Null is a valid value here and stores an empty line type name.
void TkwDXFEntitySample::SetLineType(TkwDXFEntity* value) {
    Change(prtLineType,
           [&](TkwHeadVarStruct& h) { h.CELType = value ? value->Name() : std::string(); });
}

double TkwDXFEntitySample::LineTypeScale() const {
    return Head().CELTScale;
}
void TkwDXFEntitySample::SetLineTypeScale(double value) {
    // The sign is dropped, so -2.5 is stored as 2.5.
    Change(prtLineTypeScale, [&](TkwHeadVarStruct& h) { h.CELTScale = std::fabs(value); });
}

double TkwDXFEntitySample::LineWeight() const {
    return Head().CELWeight;
}
void TkwDXFEntitySample::SetLineWeight(double value) {
    Change(prtLineWeight, [&](TkwHeadVarStruct& h) { h.CELWeight = value; });
}

// ----- texts, points, fillets

TkwDXFEntity* TkwDXFEntitySample::TextStyle() const {
    return TableEntry(csStyles, Head().TextStyle);
}
void TkwDXFEntitySample::SetTextStyle(TkwDXFEntity* value) {
    if (!value) return;
    Change(prtTextStyle, [&](TkwHeadVarStruct& h) { h.TextStyle = value->Name(); });
}

double TkwDXFEntitySample::FontHeight() const {
    return Head().TextSize;
}
void TkwDXFEntitySample::SetFontHeight(double value) {
    Change(prtTextSize, [&](TkwHeadVarStruct& h) { h.TextSize = std::fabs(value); });
}

std::string TkwDXFEntitySample::FontName() const {
    // With no current style the cast gives null and the search goes straight to the default font.
    if (const auto* style = dynamic_cast<const TkwDXFStyle*>(TextStyle())) {
        if (!style->FontName().empty()) return style->FontName();
        // A font file whose base name comes out empty, such as ".shx", also falls through to the
        // default.
        std::string primary = SampleFontBaseName(style->PrimaryFont());
        if (!primary.empty()) return primary;
    }
    const std::string& fallback = SHXSettings().DefaultFont;
    return fallback.empty() ? std::string("Arial") : fallback;
}

// The angle is kept in this object and not in the header, yet it goes through Change, so it is
// announced like the others and ignored without a drawing.
void TkwDXFEntitySample::SetTextRotation(double value) {
    Change(prtTextRotation, [&](TkwHeadVarStruct&) { FTextRotation = value; });
}

void TkwDXFEntitySample::SetBackGroundImage(TkwDXFImageEnt* value) {
    // The one setting that needs no drawing.
    DoBeforeChange(prtBackGroundImage);
    // A plain pointer that is stored without copying the image; AfterLoad clears it when the
    // object has no drawing.
    FBackGroundImage = value;
    DoAfterChange(prtBackGroundImage);
}

double TkwDXFEntitySample::FilletRadius() const {
    return Head().FilletRadius;
}
void TkwDXFEntitySample::SetFilletRadius(double value) {
    Change(prtFilletRadius, [&](TkwHeadVarStruct& h) { h.FilletRadius = value; });
}

int32_t TkwDXFEntitySample::PointDisplayMode() const {
    return Head().PointDisplayMode;
}
void TkwDXFEntitySample::SetPointDisplayMode(int32_t value) {
    Change(prtPointDisplayMode, [&](TkwHeadVarStruct& h) { h.PointDisplayMode = value; });
}

double TkwDXFEntitySample::PointDisplaySize() const {
    return Head().PointDisplaySize;
}
void TkwDXFEntitySample::SetPointDisplaySize(double value) {
    Change(prtPointDisplaySize, [&](TkwHeadVarStruct& h) { h.PointDisplaySize = value; });
}

// ----- dimensions

TkwDXFEntity* TkwDXFEntitySample::DimStyle() const {
    return TableEntry(csDimStyles, Head().DimStyle);
}

void TkwDXFEntitySample::SetDimStyle(TkwDXFEntity* value) {
    if (!value) return;
    Change(prtDimStyle, [&](TkwHeadVarStruct& h) {
        h.DimStyle = value->Name();
        // The text style is taken from the table's entry of that name, not from value itself. When
        // the table has no such entry, or the entry has no text style, the default header's name
        // is used.
        const TkwDXFEntity* listed = TableEntry(csDimStyles, h.DimStyle);
        const TkwDXFEntity* text = listed ? listed->GetTextStyle() : nullptr;
        h.DimTextStyle = text ? text->Name() : DefaultHeadVarStruct().DimTextStyle;
        // Here the settings flow from the style to the header, the reverse of the other dimension
        // setters, so Mirror is not called. A value without the link leaves the header's dimension
        // settings as they were.
        if (auto* link = dynamic_cast<IkwDimStyleLink*>(value)) h.DimProps = link->DimProps();
    });
}

// A setter that writes one dimension setting and mirrors it.
#define KW_SAMPLE_DIM_SETTER(Setter, Type, Kind, Field, Expr)            \
    void TkwDXFEntitySample::Setter(Type value) {                        \
        Change(Kind, [&](TkwHeadVarStruct& h) {                          \
            h.DimProps.Field = Expr;                                     \
            Mirror([&](TkwDimStyle& d) { d.Field = h.DimProps.Field; }); \
        });                                                              \
    }

double TkwDXFEntitySample::ArrowSize() const {
    return Head().DimProps.Asz;
}
void TkwDXFEntitySample::SetArrowSize(double value) {
    // A negative size is refused and the old one stays, unlike the text height, which takes the
    // absolute value.
    if (value < 0) return;
    Change(prtArrowSize, [&](TkwHeadVarStruct& h) {
        h.DimProps.Asz = value;
        Mirror([&](TkwDimStyle& d) { d.Asz = value; });
    });
}

double TkwDXFEntitySample::DimTextHeight() const {
    // The header's own height counts only when the current dimension style is missing or of
    // another class.
    if (const auto* style = dynamic_cast<const TkwDXFDimensionStyle*>(DimStyle()))
        return style->EffectiveTextHeight();
    return Head().DimProps.Txt;
}
// Mirror copies the field already written to the header, so the style receives the converted
// value: -3 becomes 3 in both.
KW_SAMPLE_DIM_SETTER(SetDimTextHeight, double, prtDimTextSize, Txt, std::fabs(value))

double TkwDXFEntitySample::DimTextOffset() const {
    return Head().DimProps.Gap;
}
// The offset keeps its sign, so a negative one reaches both the header and the style unchanged.
KW_SAMPLE_DIM_SETTER(SetDimTextOffset, double, prtDimTextOffset, Gap, value)

uint8_t TkwDXFEntitySample::DimTextPosVert() const {
    return static_cast<uint8_t>(Head().DimProps.Tad);
}
KW_SAMPLE_DIM_SETTER(SetDimTextPosVert, uint8_t, prtDimTextPosVert, Tad, value)

TkwColorCAD TkwDXFEntitySample::DimTextColor() const {
    return Head().DimProps.ClrT;
}
KW_SAMPLE_DIM_SETTER(SetDimTextColor, const TkwColorCAD&, prtDimTextColor, ClrT, value)

int32_t TkwDXFEntitySample::DimTextAlign() const {
    const TkwDimStyle& d = Head().DimProps;
    // Tih decides first, and Toh is consulted only when Tih is off.
    if (d.Tih) return 0;
    return d.Toh ? 2 : 1;
}
void TkwDXFEntitySample::SetDimTextAlign(int32_t value) {
    Change(prtDimTextAlign, [&](TkwHeadVarStruct& h) {
        // The flags are chosen so that DimTextAlign reads the same value back: 0 sets both, 1
        // clears both, and 2 clears Tih and sets Toh. Any other value, such as 5, sets both and so
        // reads back as 0.
        h.DimProps.Tih = value == 1 ? false : value != 2;
        h.DimProps.Toh = value != 1;
        Mirror([&](TkwDimStyle& d) {
            d.Tih = h.DimProps.Tih;
            d.Toh = h.DimProps.Toh;
        });
    });
}

int32_t TkwDXFEntitySample::DimForceText() const {
    return Head().DimProps.Tix;
}
KW_SAMPLE_DIM_SETTER(SetDimForceText, int32_t, prtDimTextForce, Tix, value)

int32_t TkwDXFEntitySample::DimPrecision() const {
    return Head().DimProps.Dec;
}
KW_SAMPLE_DIM_SETTER(SetDimPrecision, int32_t, prtDimPrecision, Dec, value)

double TkwDXFEntitySample::DimScale() const {
    return Head().DimProps.Scale;
}
KW_SAMPLE_DIM_SETTER(SetDimScale, double, prtDimScale, Scale, value)

double TkwDXFEntitySample::DimLFac() const {
    return Head().DimProps.LFac;
}
KW_SAMPLE_DIM_SETTER(SetDimLFac, double, prtDimMeasurementsScale, LFac, value)

double TkwDXFEntitySample::DimExtLineExt() const {
    return Head().DimProps.Exe;
}
KW_SAMPLE_DIM_SETTER(SetDimExtLineExt, double, prtDimExtLineExt, Exe, value)

double TkwDXFEntitySample::DimExtLineOffset() const {
    return Head().DimProps.Exo;
}
KW_SAMPLE_DIM_SETTER(SetDimExtLineOffset, double, prtDimExtLineExo, Exo, value)

#undef KW_SAMPLE_DIM_SETTER

// ----- arrows

int8_t TkwDXFEntitySample::DimBlk1() const {
    const TkwDimStyle& d = Head().DimProps;
    // Sah tells whether the two ends have arrows of their own. With Sah off and Blk 3, both ends
    // read 3 whatever Blk1 and Blk2 hold.
    return d.Sah ? d.Arrows.Blk1 : d.Arrows.Blk;
}
int8_t TkwDXFEntitySample::DimBlk2() const {
    const TkwDimStyle& d = Head().DimProps;
    return d.Sah ? d.Arrows.Blk2 : d.Arrows.Blk;
}
int8_t TkwDXFEntitySample::DimLrBlk() const {
    // The leader arrow has its own slot, so Sah plays no part in it.
    return Head().DimProps.Arrows.LrBlk;
}

bool TkwDXFEntitySample::PrepareArrow(int32_t& value) {
    // The cast keeps only the low byte, so -1 goes into the check as 255 and 256 goes in as 0. The
    // checked kind is written back through the reference, and callers must store that one and not
    // their original argument.
    value = CheckArrowTypeValue(static_cast<uint8_t>(value));
    TkwDXFConverter* conv = Converter();
    if (!conv) return false;
    // Kind -1 is "not set": it has no block, and a nameless block must never reach BLOCKS.
    if (value >= 0) StandardArrowBlock(conv, value, Layer());
    return true;
}

void TkwDXFEntitySample::SetDimBlk1(int32_t value) {
    // This runs ahead of Change, so any block it adds is there before the first event fires. Kind
    // -1 passes as well and is stored like the rest.
    if (!PrepareArrow(value)) return;
    const auto kind = static_cast<int8_t>(value);
    Change(prtArrowType1, [&](TkwHeadVarStruct& h) {
        // Sah goes along with the arrows because DimBlk1 and DimBlk2 depend on it to pick their
        // slots. The style is then updated through its own arrow method and not through Mirror,
        // and only when it is a TkwDXFDimensionStyle.
        SetFirstArrow(kind, h.DimProps.Arrows, h.DimProps.Sah);
        if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(DimStyle()))
            style->SetFirstArrowKind(kind);
    });
}

void TkwDXFEntitySample::SetDimBlk2(int32_t value) {
    if (!PrepareArrow(value)) return;
    const auto kind = static_cast<int8_t>(value);
    Change(prtArrowType2, [&](TkwHeadVarStruct& h) {
        SetSecondArrow(kind, h.DimProps.Arrows, h.DimProps.Sah);
        // DimStyle may be null here, in which case the cast fails quietly and the header alone
        // holds the kind.
        if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(DimStyle()))
            style->SetSecondArrowKind(kind);
    });
}

void TkwDXFEntitySample::SetDimLrBlk(int32_t value) {
    if (!PrepareArrow(value)) return;
    const auto kind = static_cast<int8_t>(value);
    Change(prtArrowTypeL, [&](TkwHeadVarStruct& h) {
        // A single slot is written, with no helper and no change to Sah, since the leader is
        // independent of the two line ends.
        h.DimProps.Arrows.LrBlk = kind;
        if (auto* style = dynamic_cast<TkwDXFDimensionStyle*>(DimStyle()))
            style->SetArrowKind(kind, TkwDXFDimensionStyle::SlotLeader);
    });
}

// ----- XML and life cycle

namespace {

std::string SampleLayerName(const TkwDXFEntitySample* sample) {
    // Needs a current layer, as the pointer is not tested; XmlFields ties this field to layer
    // being non-null.
    return sample->Layer()->Name();
}

// A layer that cannot be had leaves the attribute unsupported.
TkwXmlTaken TakeSampleLayer(TkwDXFEntitySample* sample, TkwData& value) {
    if (TkwDXFConverter* conv = sample->Converter())
        sample->SetLayer(conv->LayerFromXMLValue(value.ValueAsStr()));
    // The answer depends on which layer is current after the attempt, so without a drawing, where
    // Layer() is null, it is Unknown.
    return sample->Layer() ? TkwXmlTaken::Yes : TkwXmlTaken::Unknown;
}

}  // namespace

std::array<TkwXmlField, 2> TkwDXFEntitySample::XmlFields() {
    // The list is built anew on each call, because its conditions describe the present state: a
    // scale of 1.0 and a layer named "0" count as defaults, and the layer field also depends on
    // there being a layer. The fields are bound to this object.
    const TkwDXFEntity* layer = Layer();
    return {{XmlUnlessDefault(
                 {kSampleIdLineTypeScale, XmlProperty<&TkwDXFEntitySample::LineTypeScale,
                                                      &TkwDXFEntitySample::SetLineTypeScale>(this)},
                 LineTypeScale() == 1.0),
             XmlIfPresent(XmlUnlessDefault({kSampleIdLayer,
                                            XmlProperty<&SampleLayerName, &TakeSampleLayer>(this)},
                                           layer && layer->Name() == "0"),
                          layer != nullptr)}};
}

int32_t TkwDXFEntitySample::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFEntitySampleCustom::SaveToXMLNode(node, mode);
    // The base class writes first. A null node skips the fields of this class, and the result is 0
    // either way.
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFEntitySample::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                             IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFEntitySampleCustom::LoadXMLAttribute(id, node, result, isChild);
    // Any answer but -1 from the base class is final, so the fields here are tried only for
    // attributes it did not take.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFEntitySample::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFEntitySampleCustom::AfterLoad(converter);
    // SetBackGroundImage also works without a drawing, so an image may have been set on an object
    // that still has none after loading; it is dropped here.
    if (!Converter()) FBackGroundImage = nullptr;
}

void TkwDXFEntitySample::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntitySampleCustom::AssignEntity(source);
    if (const auto* s = dynamic_cast<const TkwDXFEntitySample*>(source)) {
        // The members are written directly, so these two copies raise no events, and both objects
        // then point to the same image. A source of another class gets only what the base class
        // assigns.
        FTextRotation = s->FTextRotation;
        FBackGroundImage = s->FBackGroundImage;
    }
}

}  // namespace ravlin
