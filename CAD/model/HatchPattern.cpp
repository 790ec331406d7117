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

int32_t IntOf(TkwNodeSample* node) {
    try {
        return node->ValueAsInt();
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
    if (&source == this) return;
    FName = source.FName;
    FAngle = source.FAngle;
    FScale = source.FScale;
    FPatterns.insert(FPatterns.end(), source.FPatterns.begin(), source.FPatterns.end());
}

void TkwCADHatchPatternData::AssignPatternData(const TkwCADHatchPatternData& source) {
    if (&source == this) return;
    ClearPatterns(true);
    CopyPatterns(source);
}

void TkwCADHatchPatternData::DoAngle(double value) {
    if (!ReduceAngle(value, false)) return;
    RotatePatterns(value - FAngle);
    FAngle = value;
}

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
        if (r.IsDash)
            for (double& d : r.Lines) d *= factor;
    }
}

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

std::array<TkwXmlField, 3> TkwCADHatchPatternData::XmlFields() {
    return {{{kIdName, &FName}, {kIdAngle, &FAngle}, {kIdScale, &FScale}}};
}

int32_t TkwCADHatchPatternData::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwListObject::SaveToXMLNode(node, mode);
    if (!node) return 0;
    SaveXmlFields(node, mode, XmlFields());
    if (mode.Contains(xmCallHelp)) {
        node->AddChildNV(NameOf(kIdPattren), {});
        return 0;
    }
    for (const TkwHatchPatternData& r : FPatterns) {
        TkwNode* child = node->AddChildNV(NameOf(kIdPattren), {});
        AddValue(child, kIdLineAngle)->SetValueAsDouble(r.LineAngle);
        AddValue(child, kIdBasePoint)->SetValueAsFPoint(r.BaseP);
        AddValue(child, kIdOffset)->SetValueAsFPoint(r.Offset);
        AddValue(child, kIdIsSolid)->SetValueAsBool(r.IsDash);
        AddValue(child, kIdCount)->SetValueAsInt(r.DashNum);
        if (r.Lines.empty()) continue;
        TkwNode* lines = child->AddChildNV(NameOf(kIdLines), {});
        AddValue(lines, kIdCount)->SetValueAsInt(int32_t(r.Lines.size()));
        for (double d : r.Lines)
            lines->AddChildNV(NameOf(kIdDash), {})
                ->AddAttribNV("Value", {})
                ->ValueData()
                ->SetValueAsDouble(d);
    }
    return 0;
}

int32_t TkwCADHatchPatternData::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                                 IkwResultNode* result, bool isChild) {
    const int32_t r = TkwListObject::LoadXMLAttribute(id, node, result, isChild);
    if (r != -1 || !node) return r;
    switch (id.Id) {
        case kIdPattren:
            ReadPattern(node);
            return 0;
        default:
            return LoadXmlFields(id, node, result, XmlFields());
    }
}

void TkwCADHatchPatternData::ReadPattern(TkwNodeSample* node) {
    TkwHatchPatternData& r = FPatterns.emplace_back();
    for (int32_t i = 0, n = node->AttributeNodesCount(); i < n; ++i) {
        TkwNodeSample* a = node->GetAttributeNode(i);
        switch (GetXMLIdByName(a->Name())) {
            case kIdLineAngle:
                r.LineAngle = a->ValueAsDouble();
                break;
            case kIdBasePoint:
                r.BaseP = a->ValueAsFPoint();
                break;
            case kIdOffset:
                r.Offset = a->ValueAsFPoint();
                break;
            case kIdCount:
                r.DashNum = IntOf(a);
                break;
            case kIdIsSolid:
                r.IsDash = a->ValueAsBool();
                break;
            default:
                break;
        }
    }
    TkwNodeSample* lines = node->GetChildByName(NameOf(kIdLines));
    if (!lines) return;
    int32_t capacity = lines->ChildNodesCount();
    if (TkwNodeSample* count = lines->GetAttributeByName(NameOf(kIdCount)))
        capacity = std::clamp(IntOf(count), 0, capacity);
    r.Lines.reserve(size_t(capacity));
    for (int32_t i = 0, n = lines->ChildNodesCount(); i < n; ++i) {
        TkwNodeSample* dash = lines->GetChildNode(i);
        if (IsEqualText(dash->Name(), NameOf(kIdDash)) && dash->AttributeNodesCount() > 0)
            r.Lines.push_back(dash->GetAttributeNode(0)->ValueAsDouble());
    }
}

}  // namespace ravlin
