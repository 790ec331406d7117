#pragma once
// The node classes of the SVG elements that draw shapes: circle, ellipse, line, rect, polyline,
// polygon and path. Each makes its shape element of the model from the element's
// attributes; the element builds its geometry when it is loaded.
#include <string>
#include <string_view>

#include "CAD/import/svg/SvgNode.h"

namespace ravlin {

class TkwSVGPoly;

class TsvgNode_CIRCLE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niCIRCLE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_ELLIPSE : public TsvgNode_CIRCLE {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niELLIPSE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_LINE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niLINE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_RECT : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niRECT; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

class TsvgNode_POLYLINE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return nIPOLYLINE; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    virtual bool IsClosed() const { return false; }
};

class TsvgNode_POLYGON : public TsvgNode_POLYLINE {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niPOLYGON; }
    bool IsClosed() const override { return true; }
};

class TsvgNode_PATH : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niPATH; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    void Assign(const TkwNodeSample& source) override;

private:
    std::string FPathData;
    double FPathLength = 0;
};

// The number pairs of a points attribute; an X left without its Y is dropped.
void ParsePointsList(TkwSVGPoly& entity, std::string_view text);

}  // namespace ravlin
