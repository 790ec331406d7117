#pragma once
// The node classes of the SVG paint servers: linearGradient, radialGradient and pattern. They
// make no element of their own: each defines a gradient or pattern fill of the database under
// its id, which fills name by url(#id).
#include <cstdint>

#include "CAD/import/svg/SvgNode.h"
#include "CAD/model/StyleFills.h"

namespace ravlin {

class TsvgNode_LGRADIENT : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niLGRADIENT; }
    // Registers the gradient under its id; answers nothing.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    // The attributes and style declarations of a stop; every tag is taken.
    bool ApplyPresentationAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                    TkwNodeSample& attribute) override;
    void Assign(const TkwNodeSample& source) override;
    virtual bool IsLinear() const { return true; }

private:
    uint32_t FStopColor = 0;
    double FStopOffset = 0;
    double FStopOpasity = 1;
};

class TsvgNode_RGRADIENT : public TsvgNode_LGRADIENT {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niRGRADIENT; }
    bool IsLinear() const override { return false; }
};

class TsvgNode_PATTERN : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niPATTERN; }
    // Registers the pattern under its id when it has content; answers nothing.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
};

// The attribute's number; in object-bounding-box units a plain fraction becomes a percentage.
double GradientCoord(TkwStyleFillUnits units, TkwNodeSample& attribute);

}  // namespace ravlin
