/*
 * Keeps a hatch's line families together with the angle and scale already worked into them, so a
 * new angle or scale is applied as a change from the last one. For drawing, the families go one
 * after another through a single line generator, which cuts them at the boundaries. For XML, one
 * field table per object serves both saving and loading, so the two directions cannot drift apart.
 */
#include "CAD/model/HatchPattern.h"

#include <algorithm>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/TextCompare.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/XmlAttributes.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwCADHatchPatternData, TkwListObject, {})

namespace {

std::string_view NameOf(uint8_t id) {
    return XMLIdItems[id].Name;
}

TkwData* AddValue(TkwNode* node, uint8_t id) {
    return node->AddAttribNV(NameOf(id), {})->ValueData();
}

// A value whose conversion throws a platform exception counts as 0, so a damaged count does not
// end the load.
int32_t IntOf(TkwData& value) {
    try {
        return value.ValueAsInt();
    } catch (const platform::Exception&) {
        return 0;
    }
}

}  // namespace

TkwHatchPatternData& TkwCADHatchPatternData::AddPatternData(const TFPoint& basePoint, double angle,
                                                            int32_t sign) {
    TkwHatchPatternData& record = FPatterns.emplace_back();
    record.LineAngle = angle;
    record.BaseP = basePoint;
    record.Offset = {1.0, double(sign), 0};
    return record;
}

void TkwCADHatchPatternData::ClearPatterns(bool) {
    FAngle = 0;
    FName.clear();
    FScale = 1.0;
    FPatterns.clear();
}

void TkwCADHatchPatternData::CopyPatterns(const TkwCADHatchPatternData& source) {
    // Inserting a vector's own range into itself is undefined, so a copy from itself must stop
    // here.
    if (&source == this) return;
    FName = source.FName;
    FAngle = source.FAngle;
    FScale = source.FScale;
    FPatterns.insert(FPatterns.end(), source.FPatterns.begin(), source.FPatterns.end());
}

void TkwCADHatchPatternData::AssignPatternData(const TkwCADHatchPatternData& source) {
    // Without this check, clearing would empty the source before it is copied.
    if (&source == this) return;
    ClearPatterns(true);
    CopyPatterns(source);
}

// Turns by the difference only: with 30 applied, a value of 45 turns the records by 15. FAngle
// must change last, since the difference needs the old angle. A value ReduceAngle turns down
// changes nothing.
void TkwCADHatchPatternData::DoAngle(double value) {
    if (!ReduceAngle(value, false)) return;
    RotatePatterns(value - FAngle);
    FAngle = value;
}

// Going from scale 2 to 3 multiplies the records by 1.5. A held scale of 1e-6 or less cannot serve
// as divisor, so the value itself is then the factor.
void TkwCADHatchPatternData::DoScale(double value) {
    ScalePatterns(FScale <= 1e-6 ? value : value / FScale);
    FScale = value;
}

void TkwCADHatchPatternData::RotatePatterns(double delta) {
    if (delta == 0) return;
    for (TkwHatchPatternData& r : FPatterns) {
        r.LineAngle += delta;
        r.BaseP = RotateFPointDeg(r.BaseP, delta);
        r.Offset = RotateFPointDeg(r.Offset, delta);
    }
}

void TkwCADHatchPatternData::ScalePatterns(double factor) {
    if (factor == 1) return;
    for (TkwHatchPatternData& r : FPatterns) {
        r.BaseP = {r.BaseP.X * factor, r.BaseP.Y * factor, 0};
        r.Offset = {r.Offset.X * factor, r.Offset.Y * factor, 0};
        // Dashes grow with the line spacing, and a positive factor keeps a gap negative: -2 by 1.5
        // gives -3. Lengths held by a record not marked as dashed stay as they are.
        if (r.IsDash)
            for (double& d : r.Lines) d *= factor;
    }
}

// One generator serves all families, so the time and memory limits cover the whole hatch rather
// than each family. The style is carried from family to family: one at 90 degrees that meets
// hsHorizontal turns it into hsCross.
TkwHatchStyle TkwCADHatchPatternData::GenerateHatchLines(TFPointList& parsedLines,
                                                         const TkwBoundaryPolylines& boundaries,
                                                         TkwHatchStyle hatchStyle,
                                                         const TFRect& box,
                                                         const TkwHatchLimits& limits) const {
    parsedLines.Clear();
    TkwHatchLineGenerator generator(parsedLines, boundaries, limits);
    for (const TkwHatchPatternData& family : FPatterns)
        generator.AddFamily(family, box, hatchStyle);
    return hatchStyle;
}

// ---------------------------------------------------------------------------------------------
// XML

namespace {

int32_t DashCountOf(const TkwHatchPatternData* r) {
    return r->DashNum;
}

// A count that is not a number is taken as none.
TkwXmlTaken TakeDashCount(TkwHatchPatternData* r, TkwData& value) {
    r->DashNum = IntOf(value);
    return TkwXmlTaken::Yes;
}

// The dash lengths, with their count to size the list read back.
void SaveDashes(const TkwHatchPatternData* r, TkwNode* node, std::string_view name, TkwXMLModes) {
    // With no dashes no element is written, and a new record read back keeps its empty list.
    if (r->Lines.empty()) return;
    TkwNode* lines = node->AddChildNV(name, {});
    AddValue(lines, kIdCount)->SetValueAsInt(int32_t(r->Lines.size()));
    for (double d : r->Lines)
        lines->AddChildNV(NameOf(kIdDash), {})
            ->AddAttribNV("Value", {})
            ->ValueData()
            ->SetValueAsDouble(d);
}

void ReadDashes(TkwHatchPatternData* r, TkwNodeSample* lines) {
    int32_t capacity = lines->ChildNodesCount();
    // The stored count only sizes the reservation and is held to the number of children: 1000 with
    // three children reserves three. A count too low loses no dash, as the loop goes by the
    // children.
    if (TkwData* count = XmlAttributeValue(lines, kIdCount))
        capacity = std::clamp(IntOf(*count), 0, capacity);
    r->Lines.clear();
    r->Lines.reserve(size_t(capacity));
    for (int32_t i = 0, n = lines->ChildNodesCount(); i < n; ++i) {
        TkwNodeSample* dash = lines->GetChildNode(i);
        // Children of another name or without attributes are skipped; the length is taken from the
        // first attribute, whatever its name.
        if (IsEqualText(dash->Name(), NameOf(kIdDash)) && dash->AttributeNodesCount() > 0)
            r->Lines.push_back(dash->GetAttributeNode(0)->ValueAsDouble());
    }
}

// One record's element: its attributes, always all of them, and its dashes.
std::array<TkwXmlField, 6> PatternXmlFields(TkwHatchPatternData& r) {
    // The fields point into the record, so the table must be used up before FPatterns grows and
    // moves its records. The count here is DashNum, which may differ from the number of lengths
    // written with the dashes.
    return {{{kIdLineAngle, &r.LineAngle},
             {kIdBasePoint, &r.BaseP},
             {kIdOffset, &r.Offset},
             {kIdIsSolid, &r.IsDash},
             {kIdCount, XmlProperty<&DashCountOf, &TakeDashCount>(&r)},
             {kIdLines, XmlChildren<&SaveDashes, &ReadDashes>(&r)}}};
}

void SavePattern(TkwHatchPatternData& r, TkwNode* element, TkwXMLModes) {
    SaveXmlFields(element, {}, PatternXmlFields(r));
}

}  // namespace

std::array<TkwXmlField, 4> TkwCADHatchPatternData::XmlFields() {
    using P = TkwCADHatchPatternData;
    return {{{kIdName, &FName},
             {kIdAngle, &FAngle},
             {kIdScale, &FScale},
             {kIdPattren, XmlEachChild<&P::FPatterns, &SavePattern, &P::ReadPattern>(this)}}};
}

int32_t TkwCADHatchPatternData::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwListObject::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwCADHatchPatternData::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                                 IkwResultNode* result, bool isChild) {
    const int32_t r = TkwListObject::LoadXMLAttribute(id, node, result, isChild);
    // The base class is asked first; its answer of -1 passes the attribute on to this class's own
    // fields.
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

// A record from its element: what it does not name keeps its default.
void TkwCADHatchPatternData::ReadPattern(TkwNodeSample* node) {
    LoadXmlNodeFields(node, PatternXmlFields(FPatterns.emplace_back()));
}

}  // namespace ravlin
