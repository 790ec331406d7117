#pragma once
// The node classes of the SVG text elements: text, tspan, tref and textPath. A text with child
// text elements becomes a group of runs, each run starting at the right edge of the one before
// on its baseline unless it gives its own position; the group's anchor moves all runs at once.
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/import/svg/SvgNode.h"

namespace ravlin {

class TkwSVGText;

class TsvgNode_TEXT : public TsvgNode {
public:
    // The positions and offsets an element gives, and on which axes it gives them.
    struct TTextPlace {
        std::vector<TFPoint> Points1, PointsD;
        bool Given[2] = {}, GivenD[2] = {};
    };

    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niTEXT; }
    // Nothing for an element without text.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;

    // The group a run continues in: none for a text element.
    virtual TkwSVGContainer* GetRunOwner(TkwSVGContainer*) const { return nullptr; }
    // The text in document order, with the child text elements in their places.
    virtual std::vector<TContentPiece> GetNodeText();
    // Where a first run starts that gives no position of its own.
    void SetFirstPlace(const TTextPlace* place) { FFirstPlace = place; }

protected:
    void BuildSingleText(TkwSVGContainer* owner, std::string_view text);
    void BuildTextRuns(TkwSVGContainer* owner, const std::vector<TContentPiece>& pieces);
    void SetTextPosition(TkwSVGText& run, TkwSVGContainer* runOwner);

    TkwSVGContainer* FEnt = nullptr;
    TTextPlace FPlace;
    const TTextPlace* FFirstPlace = nullptr;
};

class TsvgNode_TSPAN : public TsvgNode_TEXT {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niTSPAN; }
    TkwSVGContainer* GetRunOwner(TkwSVGContainer* owner) const override { return owner; }
};

// The text of the element its reference names: in the definitions, else in the document.
class TsvgNode_TREF : public TsvgNode_TSPAN {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niTREF; }
    std::vector<TContentPiece> GetNodeText() override;
};

class TsvgNode_TEXTPATH : public TsvgNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwSVGNodeID SVGNodeID() const override { return niTEXTPATH; }
    // Nothing without a reference; one not found yet is resolved after the walk.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override;
    void ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                               TkwNodeSample& attribute) override;
};

// The numbers of a position list, each times the factor of the unit the text names, on the
// coordinate given (0 X, 1 Y) with the other coordinate 0.
std::vector<TFPoint> ParsePositionList(std::string_view text, int32_t coordinate, double factor);
// Merges new positions of one coordinate into a list (see the text nodes).
void SetPositionList(std::vector<TFPoint>& list, const std::vector<TFPoint>& points);
// The texts of an element of the model: a group's in order, a use's referenced one.
std::string CollectEntityText(const TkwSVGContainer* entity);

}  // namespace ravlin
