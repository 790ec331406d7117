#pragma once
// The base of the node classes the SVG reader parses elements into: how a node applies its
// attributes to the element it makes (the rule of its element type, class rules, presentation
// attributes and style declarations in document order, then its own attributes), the value
// syntax of the presentation attributes, and the style sheets of style elements.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/base/XmlDocument.h"

namespace ravlin {

class TkwSVGContainer;
class TsvgReader;

enum TkwSVGNodeID : uint8_t {
    niDefault,
    niNode,
    niA,
    niSVG,
    niSTYLE,
    niDEFS,
    niG,
    niSYMBOL,
    niCIRCLE,
    niELLIPSE,
    niLINE,
    niRECT,
    nIPOLYLINE,
    niPATH,
    niPOLYGON,
    niTEXT,
    niTSPAN,
    niTREF,
    niTEXTPATH,
    niUSE,
    niLGRADIENT,
    niRGRADIENT,
    niPATTERN,
    niIMAGE,
    niSWITCH,
    niClipPath,
    niSet
};

// The key a style sheet rule for every element of the type has ("rect", "group", ...).
std::string_view SvgEntityTypeName(TsvgEntity type);

class TsvgNode : public TkwNode {
public:
    // One piece of an element's content in document order: character data, or a text-kind
    // child element (text, tspan, tref, textPath).
    struct TContentPiece {
        std::string Text;
        TsvgNode* Child = nullptr;
    };

    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    uint32_t GetClassID() const override { return 1; }
    // Notes where a text-kind child stands in the character data; the data itself stays text.
    void ChildParsed(TkwNodeSample* child) override;
    void Assign(const TkwNodeSample& source) override;

    virtual TkwSVGNodeID SVGNodeID() const { return niNode; }
    // The node's create step: an element of the drawing model, or null.
    virtual TkwSVGContainer* CreateEntity(TkwSVGContainer* owner);
    // One presentation attribute; false when the tag is not one.
    virtual bool ApplyPresentationAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                            TkwNodeSample& attribute);
    // One attribute of the element's own (geometry, references).
    virtual void ApplyElementAttribute(TkwSVGContainer& /*entity*/, TkwTagID /*tag*/,
                                       TkwNodeSample& /*attribute*/) {}

    TsvgReader* Reader() const { return FReader; }
    void SetReader(TsvgReader* reader) { FReader = reader; }

    // The rule of the entity's type, then every attribute in document order: presentation
    // attributes, style and class at once, the element's own ones after them all.
    void ApplyAttributes(TkwSVGContainer& entity);
    // byType: the rule keyed by the text; else the text is a class list whose rules apply in
    // order.
    void ApplyStyleRule(TkwSVGContainer& entity, std::string_view text, bool byType);
    // A declaration list such as the value of a style attribute.
    void ApplyStyleDeclarations(TkwSVGContainer& entity, std::string_view text);
    void ApplyFill(TkwSVGContainer& entity, std::string_view value);
    // An even number of dashes and gaps becomes a line type of the database; anything else
    // leaves the dash pattern alone.
    void ParseDashArray(TkwSVGContainer& entity, std::string_view value);
    // The attribute's number in user units; axis 0 horizontal, 1 vertical, 2 neither.
    double ValueAsDoubleDim(TkwNodeSample& attrib, int32_t axis, const TkwSVGContainer* entity);
    // The rules of this style element into the reader's style sheet.
    void ReadStyleElement();

    // The content with each text-kind child in its place.
    std::vector<TContentPiece> ContentPieces() const;

private:
    TsvgReader* FReader = nullptr;
    // Where each text-kind child stands: the length of the character data before it, and its
    // index in the child list.
    std::vector<std::pair<size_t, int32_t>> FTextChildren;
    // Rules that name other rules ("&name") nest this deep at most.
    int32_t FRuleDepth = 0;
};

// Style sheet text without its comments ("<!-- -->" and "/* */"); an open comment clears the
// rest.
std::string StripStyleComments(std::string_view text);
// Every rule of the text as a key and its declarations: the selector list split at commas, each
// key without what stands before a "." that is not its first character.
std::vector<std::pair<std::string, std::string>> ParseStyleRules(std::string_view text);

}  // namespace ravlin
