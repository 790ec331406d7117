#pragma once
// The node classes of the structural SVG elements: the outermost and nested svg, g, a, symbol,
// defs, switch, style, clipPath and use. Each makes its group (or nothing) and converts its
// children with its own element as their owner, so the element tree becomes the entity tree.
#include <optional>
#include <string>

#include "CAD/base/BaseTypes.h"
#include "CAD/import/svg/SvgNode.h"

namespace ravlin {

class TkwSVGGroup;

// Every property stated with its initial value, as at the root of an inheritance chain.
void SetSvgDefaults(TkwSVGContainer& e);

class TsvgNode_A : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niA; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
};

class TsvgNode_SVG : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niSVG; }
    // The outermost one (no owner) flips Y and states every property; the base of percentages
    // is its own width and height.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    // Position, size, view box and its alignment.
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    void Assign(const TkwNodeSample& source) override;
    // After the children are converted.
    virtual void FinishGroup(TkwSVGGroup& entity);

protected:
    void ReadViewBox(TkwTagID tag, TkwNodeSample& attribute);

    std::optional<TF2DPoint> FPoint1, FSize;
    std::optional<TkwViewBox> FViewBox;
};

class TsvgNode_G : public TsvgNode_SVG {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niG; }
    // Clipped by the outlines of a clip path that stands earlier in the document.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    // Takes "clip-path" besides the base's.
    bool ApplyPresentationAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                    TkwNodeSample& attribute) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    void Assign(const TkwNodeSample& source) override;
    void FinishGroup(TkwSVGGroup&) override {}

protected:
    std::string FClipPath;
};

// Drawn only where a use names it.
class TsvgNode_SYMBOL : public TsvgNode_G {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niSYMBOL; }
    // Made into the definitions group.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
    void FinishGroup(TkwSVGGroup& entity) override;
};

// Its children go to the definitions group.
class TsvgNode_DEFS : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niDEFS; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
};

// Only its first child is converted; no test attribute is evaluated.
class TsvgNode_SWITCH : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niSWITCH; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
};

// Read before any element is converted; makes nothing.
class TsvgNode_STYLE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niSTYLE; }
};

// Converts its shapes in a group of its own, keeps their outlines under its id and removes the
// group again.
class TsvgNode_CLIPPATH : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niClipPath; }
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
};

class TsvgNode_USE : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niUSE; }
    // Nothing without a reference; one not found yet is resolved after the walk.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

}  // namespace ravlin
