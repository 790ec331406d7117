/*
 * Implements the entities that carry a single point: a general vertex, a pen line with thickness,
 * extrusion and line weight, and a polyline vertex with bulge, widths and poly-face indexes. To
 * keep pen lines small, uncommon values live in a separate block made on demand, and common line
 * weights are packed into one byte. A pen line's point is turned from its extrusion's coordinates
 * to world ones in AfterLoad, so the extrusion must be set before that. Each class lets its base
 * save, load or copy first and then handles its own part.
 */
#include "CAD/model/Vertices.h"

#include <bit>
#include <cmath>

#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFCustomVertex, TkwDXFObjectEntityLineType, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFPenLine, TkwDXFCustomVertex, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFVertex, TkwDXFEntity, {})

namespace {
constexpr TFPoint kDefaultExtrusion{0, 0, 1};
}  // namespace

// The point goes through Point and SetPoint for XML, as it does in Box and AssignEntity, so these
// need not know where it is stored.
std::array<TkwXmlField, 1> TkwDXFCustomVertex::XmlFields() {
    return {
        {{kIdPoint, XmlProperty<&TkwDXFCustomVertex::Point, &TkwDXFCustomVertex::SetPoint>(this)}}};
}

int32_t TkwDXFCustomVertex::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFObjectEntityLineType::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFCustomVertex::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                             IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFObjectEntityLineType::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// Both corners are the point itself, so the box has no extent in any direction.
TFRect TkwDXFCustomVertex::Box() const {
    const TFPoint p = Point();
    return {p.X, p.Y, p.Z, p.X, p.Y, p.Z};
}

void TkwDXFCustomVertex::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFObjectEntityLineType::AssignEntity(source);
    if (auto* s = dynamic_cast<const TkwDXFCustomVertex*>(source)) SetPoint(s->Point());
}

// ---------------------------------------------------------------------------------------------

std::array<TkwXmlField, 2> TkwDXFPenLine::XmlFields() {
    return {
        {XmlUnlessDefault(
             {kIdThickness, XmlProperty<&TkwDXFPenLine::ZThick, &TkwDXFPenLine::SetZThick>(this)},
             ZThick() == 0),
         XmlUnlessDefault(
             {kIdExtrusion,
              XmlProperty<&TkwDXFPenLine::Extrusion, &TkwDXFPenLine::SetExtrusion>(this)},
             !HasExtrusion())}};
}

int32_t TkwDXFPenLine::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFCustomVertex::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFPenLine::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                        IkwResultNode* result, bool isChild) {
    // The chain runs from the base down: the point is tried first, and thickness and extrusion
    // follow if the result is still -1.
    const int32_t r = TkwDXFCustomVertex::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// A plain zero makes no block of rare properties, since a missing block reads as zero. Once the
// block exists the zero must be stored, or the former thickness would remain.
void TkwDXFPenLine::SetZThick(double value) {
    // A zero keeps its sign, as the file gave it.
    if (value != 0 || std::signbit(value) || FRareProps) MakeRareProps().ZThick = value;
}

TFPoint TkwDXFPenLine::Extrusion() const {
    const TFPoint* own = OwnExtrusion();
    return own ? *own : kDefaultExtrusion;
}

// A direction within the tolerance of (0, 0, 1) is taken as the default and not stored, so it
// reads back as exactly (0, 0, 1). Others, such as (0, 0, -1), are kept as given.
void TkwDXFPenLine::SetExtrusion(const TFPoint& value) {
    if (IsEqualFPoints(value, kDefaultExtrusion, kDefaultEps))
        DropExtrusion();
    else
        MakeRareProps().Extrusion = value;
}

namespace {

// The weight code: the three special weights, then whole hundredths of a millimetre from 0 to
// 2.51 (the standard weights end at 2.11); any other weight waits among the rare properties.
constexpr uint8_t kWeightByLayer = 0, kWeightByBlock = 1, kWeightDefault = 2, kWeightHundredths = 3;
// This code marks a weight kept in the rare properties. The packed hundredths therefore end at
// 254, which stands for 251, or 2.51 mm.
constexpr uint8_t kWeightElsewhere = 255;

uint8_t WeightCode(double value) {
    if (value == fLineWeightByLayer) return kWeightByLayer;
    if (value == fLineWeightByBlock) return kWeightByBlock;
    if (value == fLineWeightDefault) return kWeightDefault;
    // The negated form also turns away NaN, which fails both comparisons, before it can reach the
    // rounding.
    if (!(value >= 0 && value <= (kWeightElsewhere - 1 - kWeightHundredths) / 100.0))
        return kWeightElsewhere;
    // A weight of 0.25 gives 25 and is stored as 28; LineWeight takes the 3 off again and returns
    // 25 / 100.0. A weight of 0.254 also rounds to 25 but does not come back as itself, so it goes
    // to the rare properties.
    const long hundredths = std::lround(value * 100);
    // Only a weight the code gives back bit for bit: 0.3 is 30 / 100.0, -0 is not 0.
    if (std::bit_cast<uint64_t>(hundredths / 100.0) != std::bit_cast<uint64_t>(value))
        return kWeightElsewhere;
    return static_cast<uint8_t>(hundredths + kWeightHundredths);
}

}  // namespace

double TkwDXFPenLine::LineWeight() const {
    switch (FLineWeightCode) {
        case kWeightByLayer:
            return fLineWeightByLayer;
        case kWeightByBlock:
            return fLineWeightByBlock;
        case kWeightDefault:
            return fLineWeightDefault;
        case kWeightElsewhere:
            // The block is used without a test because SetLineWeight makes it whenever it sets
            // this code. Code that drops the block must change the weight code too.
            return FRareProps->LineWeight;
        default:
            return (FLineWeightCode - kWeightHundredths) / 100.0;
    }
}

// Going back to a weight that fits the code leaves the old number in the block, where LineWeight
// no longer reads it.
void TkwDXFPenLine::SetLineWeight(double value) {
    FLineWeightCode = WeightCode(value);
    if (FLineWeightCode == kWeightElsewhere) MakeRareProps().LineWeight = value;
}

void TkwDXFPenLine::AfterLoad(TkwDXFConverter* converter) {
    TkwDXFCustomVertex::AfterLoad(converter);
    ExtrudePoint();
}

// The extrusion stays set after the conversion, so a second call would turn the point again. A
// line with the default extrusion is left alone, as its coordinates are world ones already.
void TkwDXFPenLine::ExtrudePoint() {
    const TFPoint* extrusion = OwnExtrusion();
    if (!extrusion) return;
    TFPoint p = Point();
    OCSPointToWorld(p, *extrusion);
    SetPoint(p);
}

void TkwDXFPenLine::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFPenLine*>(source);
    if (!s || s == this) return;
    // The base class has copied the point as the source holds it, so it is not converted here; a
    // copy of a loaded line has its world point already.
    SetZThick(s->ZThick());
    // Dropping matters when this line had an extrusion of its own and the source has none: the old
    // one would otherwise outlast the copy.
    if (const TFPoint* extrusion = s->OwnExtrusion())
        SetExtrusion(*extrusion);
    else
        DropExtrusion();
}

// Fills in a weight where the line still has the by-layer one; a weight set explicitly is not
// overridden.
void TkwDXFPenLine::SetLWeight(int32_t value) {
    if (LineWeight() == fLineWeightByLayer) SetLineWeight(LineWeightOfCode(value));
}

// ---------------------------------------------------------------------------------------------

std::array<TkwXmlField, 4> TkwDXFVertex::XmlFields() {
    // The widths are written as a pair: with a start of 0 and an end of 0.5 both appear, and both
    // are left out when both are zero.
    const bool widths = FStartWidth != 0 || FEndWidth != 0;
    return {
        {{kIdPoint, &FPoint},
         XmlUnlessDefault(
             {kIdBulge, XmlProperty<&TkwDXFVertex::FBulge, &TkwDXFVertex::SetBulge>(this)},
             FBulge == 0),
         XmlUnlessDefault(
             {kIdStartWidth,
              XmlProperty<&TkwDXFVertex::FStartWidth, &TkwDXFVertex::SetStartWidth>(this)},
             !widths),
         XmlUnlessDefault(
             {kIdEndWidth, XmlProperty<&TkwDXFVertex::FEndWidth, &TkwDXFVertex::SetEndWidth>(this)},
             !widths)}};
}

int32_t TkwDXFVertex::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFEntity::SaveToXMLNode(node, mode);
    if (!node) return 0;
    SaveXmlFields(node, mode, XmlFields());
    // The removal follows all the writing, so it catches the attribute whichever save added it.
    node->RemoveAttributeByName(XMLIdItems[kIdLineWeight].Name,
                                true);  // a vertex has no line weight
    return 0;
}

int32_t TkwDXFVertex::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                       IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFEntity::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

void TkwDXFVertex::ReleaseItems() {
    TkwDXFEntity::ReleaseItems();
    FPolyFaceVertexIndexes.reset();
}

void TkwDXFVertex::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFEntity::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFVertex*>(source);
    if (!s || s == this) return;
    FPoint = s->FPoint;
    // The indexes are copied into a block of this vertex's own, and old ones are dropped even when
    // the source has none.
    FPolyFaceVertexIndexes.reset();
    if (s->FPolyFaceVertexIndexes)
        FPolyFaceVertexIndexes =
            std::make_unique<TkwPolyFaceVertexIndexes>(*s->FPolyFaceVertexIndexes);
    // The fields are set directly because the setters look at this vertex's old flags: a former 3D
    // vertex would refuse the bulge and widths of a flat source.
    FBulge = s->FBulge;
    FStartWidth = s->FStartWidth;
    FEndWidth = s->FEndWidth;
    FFlags = s->FFlags;
}

// A 3D vertex has no bulge or widths, so the three setters ignore values for it without an error,
// those read from XML included.
void TkwDXFVertex::SetBulge(double value) {
    if (!Is3DVertex()) FBulge = value;
}

void TkwDXFVertex::SetStartWidth(double value) {
    if (!Is3DVertex()) FStartWidth = value;
}

void TkwDXFVertex::SetEndWidth(double value) {
    if (!Is3DVertex()) FEndWidth = value;
}

void TkwDXFVertex::SetIs3DVertex(bool value) {
    if (!value) {
        FFlags &= ~Flag3DVertex;
        return;
    }
    FFlags |= Flag3DVertex;
    // Clearing these keeps the rule that the setters guard for later values. Turning the mark off
    // again does not bring the old numbers back.
    FBulge = FStartWidth = FEndWidth = 0.0;
}

// Indexes count from 1 to 4. Zero stands for an index out of that range and for a vertex that has
// no indexes at all.
int32_t TkwDXFVertex::PolyFaceVertexIndex(int index) const {
    if (!FPolyFaceVertexIndexes || index < 1 || index > 4) return 0;
    return (*FPolyFaceVertexIndexes)[size_t(index - 1)];
}

void TkwDXFVertex::SetPolyFaceVertexIndex(int index, int32_t value) {
    if (index < 1 || index > 4) return;
    // The block is made on the first valid index and starts zeroed, so the places not yet set read
    // as 0.
    if (!FPolyFaceVertexIndexes)
        FPolyFaceVertexIndexes = std::make_unique<TkwPolyFaceVertexIndexes>();
    (*FPolyFaceVertexIndexes)[size_t(index - 1)] = value;
}

}  // namespace ravlin
