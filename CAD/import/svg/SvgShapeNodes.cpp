#include "CAD/import/svg/SvgShapeNodes.h"

#include "CAD/base/XmlValues.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapes.h"

namespace ravlin {

namespace {

// The element made, its attributes applied and built.
template <class T>
T* MakeShape(TsvgNode& node, TkwSVGContainer* owner) {
    TsvgReader* reader = node.Reader();
    if (!reader) return nullptr;
    auto* shape = reader->CreateNodeEntity<T>(owner);
    node.ApplyAttributes(*shape);
    return shape;
}

template <class T>
TkwSVGContainer* Built(TsvgNode& node, T* shape) {
    if (shape) node.Reader()->Conv().Loads(shape);
    return shape;
}

}  // namespace

void ParsePointsList(TkwSVGPoly& entity, std::string_view text) {
    std::string number;
    TF2DPoint point{};
    bool wantY = false;
    auto take = [&] {
        const double v = StrToFloatDot(number);
        number.clear();
        if (!wantY) {
            point.X = v;
        } else {
            point.Y = v;
            entity.AddPointCoords(point.X, point.Y);
            point = {};
        }
        wantY = !wantY;
    };
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',') {
            if (!number.empty()) take();
        } else if (c == '-' || c == '.' || c == 'e' || (c >= '0' && c <= '9')) {
            number += c;
        }
    }
    if (wantY && !number.empty()) take();
}

// ---------------------------------------------------------------------------------------------
// circle and ellipse

std::unique_ptr<TkwNodeSample> TsvgNode_CIRCLE::NewInstance() const {
    return std::make_unique<TsvgNode_CIRCLE>();
}

TkwSVGContainer* TsvgNode_CIRCLE::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGCircle>(*this, owner));
}

void TsvgNode_CIRCLE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                            TkwNodeSample& attribute) {
    auto* circle = dynamic_cast<TkwSVGCircle*>(&entity);
    if (!circle) return;
    switch (tag) {
        case idCX:
            circle->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idCY:
            circle->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idR:
            circle->SetRadius(ValueAsDoubleDim(attribute, 2, &entity));
            break;
        default:
            break;
    }
}

std::unique_ptr<TkwNodeSample> TsvgNode_ELLIPSE::NewInstance() const {
    return std::make_unique<TsvgNode_ELLIPSE>();
}

TkwSVGContainer* TsvgNode_ELLIPSE::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGEllipse>(*this, owner));
}

void TsvgNode_ELLIPSE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                             TkwNodeSample& attribute) {
    auto* ellipse = dynamic_cast<TkwSVGEllipse*>(&entity);
    if (!ellipse) return;
    if (tag == idRX)
        ellipse->SetRX(ValueAsDoubleDim(attribute, 0, &entity));
    else if (tag == idRY)
        ellipse->SetRY(ValueAsDoubleDim(attribute, 1, &entity));
    else
        TsvgNode_CIRCLE::ApplyElementAttribute(entity, tag, attribute);
}

// ---------------------------------------------------------------------------------------------
// line

std::unique_ptr<TkwNodeSample> TsvgNode_LINE::NewInstance() const {
    return std::make_unique<TsvgNode_LINE>();
}

TkwSVGContainer* TsvgNode_LINE::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGLine>(*this, owner));
}

void TsvgNode_LINE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    auto* line = dynamic_cast<TkwSVGLine*>(&entity);
    if (!line) return;
    switch (tag) {
        case idX1:
            line->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY1:
            line->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idX2:
            line->SetX2(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY2:
            line->SetY2(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// rect

std::unique_ptr<TkwNodeSample> TsvgNode_RECT::NewInstance() const {
    return std::make_unique<TsvgNode_RECT>();
}

TkwSVGContainer* TsvgNode_RECT::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGRect>(*this, owner));
}

void TsvgNode_RECT::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    auto* rect = dynamic_cast<TkwSVGRect*>(&entity);
    if (!rect) return;
    switch (tag) {
        case idX:
            rect->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY:
            rect->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idWidth:
            rect->SetWidth(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idHeight:
            rect->SetHeight(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idRX:
            rect->SetRX(ValueAsDoubleDim(attribute, 2, &entity));
            break;
        case idRY:
            rect->SetRY(ValueAsDoubleDim(attribute, 2, &entity));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// polyline and polygon

std::unique_ptr<TkwNodeSample> TsvgNode_POLYLINE::NewInstance() const {
    return std::make_unique<TsvgNode_POLYLINE>();
}

TkwSVGContainer* TsvgNode_POLYLINE::CreateEntity(TkwSVGContainer* owner) {
    auto* poly = MakeShape<TkwSVGPoly>(*this, owner);
    if (poly) poly->SetClosed(IsClosed());
    return Built(*this, poly);
}

void TsvgNode_POLYLINE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                              TkwNodeSample& attribute) {
    if (auto* poly = dynamic_cast<TkwSVGPoly*>(&entity); poly && tag == idPoints)
        ParsePointsList(*poly, TrimXml(attribute.ValueAsStr()));
}

std::unique_ptr<TkwNodeSample> TsvgNode_POLYGON::NewInstance() const {
    return std::make_unique<TsvgNode_POLYGON>();
}

// ---------------------------------------------------------------------------------------------
// path

std::unique_ptr<TkwNodeSample> TsvgNode_PATH::NewInstance() const {
    return std::make_unique<TsvgNode_PATH>();
}

TkwSVGContainer* TsvgNode_PATH::CreateEntity(TkwSVGContainer* owner) {
    FPathData.clear();
    auto* path = MakeShape<TkwSVGPath>(*this, owner);
    if (path) ParsePathData(path->Data(), FPathData);
    return Built(*this, path);
}

void TsvgNode_PATH::ApplyElementAttribute(TkwSVGContainer&, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    if (tag == idD)
        FPathData = attribute.ValueAsStr();
    else if (tag == idPathLength)
        FPathLength = attribute.ValueAsDouble();
}

void TsvgNode_PATH::Assign(const TkwNodeSample& source) {
    TsvgNode::Assign(source);
    if (const auto* s = dynamic_cast<const TsvgNode_PATH*>(&source)) {
        FPathData = s->FPathData;
        FPathLength = s->FPathLength;
    }
}

}  // namespace ravlin
