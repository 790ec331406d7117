#include "CAD/import/svg/SvgPaintNodes.h"

#include <cfloat>
#include <optional>
#include <string>

#include "CAD/base/Boxes.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlValues.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgStructureNodes.h"

namespace ravlin {

namespace {

bool ObjectBoundingBox(TkwNodeSample& attribute) {
    return LowerCaseAscii(TrimXml(attribute.ValueAsStr())) == "objectboundingbox";
}

// The attributes that set a value of a paint server (X1, Y1, X2, Y2, R in that order).
struct TValueTag {
    TkwTagID Tag;
    int32_t Value;
};
constexpr TValueTag kGradientValues[] = {{idCX, 0}, {idX1, 0}, {idCY, 1}, {idY1, 1}, {idX2, 2},
                                         {idFX, 2}, {idY2, 3}, {idFY, 3}, {idR, 4}};
constexpr TValueTag kPatternValues[] = {{idX, 0}, {idY, 1}, {idWidth, 2}, {idHeight, 3}};

void SetServerValue(TkwCADStyleFill& fill, int32_t value, double v) {
    switch (value) {
        case 0:
            return fill.SetX1(v);
        case 1:
            return fill.SetY1(v);
        case 2:
            return fill.SetX2(v);
        case 3:
            return fill.SetY2(v);
        default:
            return fill.SetR(v);
    }
}

// What every paint server reads of its attributes: its values, its id and reference and its
// transform; the rest goes to other. Answers whether a value was given.
template <size_t N, class Other>
bool ReadServerAttributes(TkwNodeSample& node, TkwCADStyleFill& fill, const TValueTag (&values)[N],
                          std::string& id, std::string& href, Other other) {
    const TkwStyleFillUnits units = fill.Units();
    bool given = false;
    for (int32_t i = 0; i < node.AttributeNodesCount(); ++i) {
        TkwNodeSample* a = node.GetAttributeNode(i);
        if (!a) continue;
        const TkwTagID tag = GetTagIDByName(a->Name());
        const TValueTag* value = nullptr;
        for (const TValueTag& v : values)
            if (v.Tag == tag) value = &v;
        if (value) {
            SetServerValue(fill, value->Value, GradientCoord(units, *a));
            given = true;
        } else if (tag == idId) {
            id = a->ValueAsStr();
        } else if (tag == idHref) {
            href = a->ValueAsStr();
        } else if (tag == idGradientTransform || SameTextAscii(a->Name(), "patterntransform")) {
            // A pattern's transform has a name of its own.
            fill.SetTransform(ParseTransformList(a->ValueAsStr()));
        } else {
            other(tag, *a);
        }
    }
    return given;
}

// The paint server the element's href names, when there is one by then.
const TkwCADStyleFill* ReferencedServer(TsvgReader& reader, const std::string& href) {
    const std::string_view id = StripHash(TrimXml(href));
    return id.empty() ? nullptr : reader.GetPaintServer(id);
}

}  // namespace

double GradientCoord(TkwStyleFillUnits units, TkwNodeSample& attribute) {
    const double v = attribute.ValueAsDouble();
    const std::string text = attribute.ValueAsStr();
    if (units == sfObjectBoundingBox && !TrimXml(text).empty() &&
        text.find('%') == std::string::npos)
        return v * 100;
    return v;
}

// ---------------------------------------------------------------------------------------------
// linearGradient and radialGradient

std::unique_ptr<TkwNodeSample> TsvgNode_LGRADIENT::NewInstance() const {
    return std::make_unique<TsvgNode_LGRADIENT>();
}

std::unique_ptr<TkwNodeSample> TsvgNode_RGRADIENT::NewInstance() const {
    return std::make_unique<TsvgNode_RGRADIENT>();
}

void TsvgNode_LGRADIENT::Assign(const TkwNodeSample& source) {
    TsvgNode::Assign(source);
    if (const auto* s = dynamic_cast<const TsvgNode_LGRADIENT*>(&source)) {
        FStopColor = s->FStopColor;
        FStopOffset = s->FStopOffset;
        FStopOpasity = s->FStopOpasity;
    }
}

TkwSVGContainer* TsvgNode_LGRADIENT::CreateEntity(TkwSVGContainer*) {
    TsvgReader* reader = Reader();
    if (!reader || AttributeNodesCount() == 0) return nullptr;
    auto gradient = std::make_unique<TkwCADStyleGradient>();
    gradient->SetUnits(sfObjectBoundingBox);
    gradient->SetLinear(IsLinear());
    if (IsLinear()) {
        // From the left edge of the box to its right edge.
        gradient->SetX2(100);
    } else {
        gradient->SetX1(50);
        gradient->SetY1(50);
        gradient->SetR(50);
        gradient->SetX2(DBL_MAX);
        gradient->SetY2(DBL_MAX);
    }
    if (TkwNodeSample* units = GetAttributeByTagID(idGradientUnits))
        gradient->SetUnits(ObjectBoundingBox(*units) ? sfObjectBoundingBox : sfUserSpaceOnUse);
    std::string id, href;
    const bool placed =
        ReadServerAttributes(*this, *gradient, kGradientValues, id, href, [](TkwTagID, auto&) {});
    // Coordinates of the user space need coordinates given.
    if (!placed) gradient->SetUnits(sfObjectBoundingBox);
    // The focus defaults to the centre.
    if (gradient->X2() == DBL_MAX) gradient->SetX2(gradient->X1());
    if (gradient->Y2() == DBL_MAX) gradient->SetY2(gradient->Y1());
    // The stops' attributes come back through ApplyPresentationAttribute, with an element that
    // only stands in.
    TkwOwned<TkwSVGGroup> scratch = MakeEntity<TkwSVGGroup>();
    FStopOffset = 0;
    for (int32_t i = 0; i < ChildNodesCount(); ++i) {
        TkwNodeSample* stop = GetChildNode(i);
        if (!stop || stop->NodeType() != ntElement || LowerCaseAscii(stop->Name()) != "stop")
            continue;
        FStopOpasity = 1;
        FStopColor = 0;
        for (int32_t j = 0; j < stop->AttributeNodesCount(); ++j)
            if (TkwNodeSample* a = stop->GetAttributeNode(j))
                ApplyPresentationAttribute(*scratch, GetTagIDByName(a->Name()), *a);
        FStopColor = ApplyAlphaToColor(FStopColor, FStopOpasity);
        gradient->AddStops(FStopColor, FStopOffset);
    }
    gradient->CheckParams();
    if (id.empty()) return nullptr;
    const TkwCADStyleGradient* made = gradient.get();
    TkwCADStyleFill* registered = reader->RegisterPaintServer(id, std::move(gradient));
    // A later element of a registered id changes nothing.
    if (registered == made)
        if (const TkwCADStyleFill* server = ReferencedServer(*reader, href))
            registered->SetHRef(server);
    return nullptr;
}

bool TsvgNode_LGRADIENT::ApplyPresentationAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                                    TkwNodeSample& attribute) {
    switch (tag) {
        case idStyle:
            ApplyStyleDeclarations(entity, attribute.ValueAsStr());
            break;
        case idClass:
            ApplyStyleRule(entity, attribute.ValueAsStr(), false);
            break;
        case idStopColor:
            FStopColor = ParseColorValue(attribute.ValueAsStr());
            break;
        case idStopOpacity:
            FStopOpasity = attribute.ValueAsDouble();
            break;
        case idOffset:
            // A percentage is taken as the fraction it stands for.
            FStopOffset = attribute.ValueAsDouble();
            if (attribute.ValueAsStr().find('%') != std::string::npos) FStopOffset /= 100;
            break;
        default:
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// pattern

std::unique_ptr<TkwNodeSample> TsvgNode_PATTERN::NewInstance() const {
    return std::make_unique<TsvgNode_PATTERN>();
}

TkwSVGContainer* TsvgNode_PATTERN::CreateEntity(TkwSVGContainer*) {
    TsvgReader* reader = Reader();
    if (!reader) return nullptr;
    auto pattern = std::make_unique<TkwCADStylePattern>();
    pattern->SetUnits(sfObjectBoundingBox);
    pattern->SetContentUnits(sfUserSpaceOnUse);
    std::optional<TkwViewBox> viewBox;
    std::string id, href;
    if (AttributeNodesCount() > 0) {
        if (TkwNodeSample* units = GetAttributeByTagID(idPatternUnits))
            pattern->SetUnits(ObjectBoundingBox(*units) ? sfObjectBoundingBox : sfUserSpaceOnUse);
        const bool placed = ReadServerAttributes(
            *this, *pattern, kPatternValues, id, href, [&](TkwTagID tag, TkwNodeSample& a) {
                if (tag == idViewBox) {
                    SetViewBoxFromText(viewBox, a.ValueAsStr());
                } else if (tag == idPreserveAspectRatio) {
                    if (!viewBox) viewBox = TkwViewBox{5, 0, 0, 0, 0};
                    viewBox->Mode = ParseAspectRatio(a.ValueAsStr());
                } else if (tag == idPatternContentUnits) {
                    pattern->SetContentUnits(ObjectBoundingBox(a) ? sfObjectBoundingBox
                                                                  : sfUserSpaceOnUse);
                }
            });
        if (!placed) pattern->SetUnits(sfObjectBoundingBox);
    }
    // The content: one group of the pattern's own, which the database does not own, holding
    // the elements; in the user space it is cut to one tile. It has no owner: it takes no style
    // from the elements around the pattern and states the initial values itself.
    TkwOwned<TkwSVGGroup> content = MakeEntity<TkwSVGGroup>();
    TkwSVGGroup* group = content.get();
    group->AttachConverter(&reader->Conv());
    SetSvgDefaults(*group);
    reader->ProcessChildren(group, *this);
    if (pattern->Units() == sfUserSpaceOnUse) {
        const double w = pattern->Width(), h = pattern->Height();
        group->CreateClipPoints(false, nullptr);
        group->AddClipPoint(0, 0, 0);
        group->AddClipPoint(w, 0, 0);
        group->AddClipPoint(w, h, 0);
        group->AddClipPoint(0, h, 0);
    }
    pattern->AddEntity(std::move(content));
    pattern->Loaded(&reader->Conv());
    if (viewBox) pattern->SetViewBox(*viewBox);
    pattern->CheckParams();
    if (const TkwCADStyleFill* server = ReferencedServer(*reader, href)) pattern->SetHRef(server);
    if (!id.empty() && !IsBadFRect(pattern->Box()))
        reader->RegisterPaintServer(id, std::move(pattern));
    return nullptr;
}

}  // namespace ravlin
