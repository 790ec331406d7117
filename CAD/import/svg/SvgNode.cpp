/*
 * Turns the attributes and style text of parsed SVG elements into properties of model entities.
 * ApplyAttributes runs the rule for the element's type, then the presentation attributes in
 * document order, and last the attributes peculiar to the element, so later settings override
 * earlier ones. Attributes, inline declarations and style rules all end in the same switch in
 * ApplyPresentationAttribute. The reader is the shared state: ReadStyleElement puts rules into it,
 * and they must be there before an element that needs them is converted, since they are looked up
 * at that moment. Text nodes also record where their child elements stood, so that ContentPieces
 * can give text and children back in order.
 */
#include "CAD/import/svg/SvgNode.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "CAD/base/Matrices.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlValues.h"
#include "CAD/import/svg/SvgContainer.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/LineType.h"

namespace ravlin {

namespace {

// Rules may name rules ("&name"); a chain this long goes round in a circle.
constexpr int32_t kMaxRuleDepth = 16;

// Indexed by the TsvgEntity value, so the order has to follow that enumeration. The names double
// as rule keys: a rule for "rect" reaches each entity of that type through ApplyStyleRule.
constexpr std::array<std::string_view, 17> kEntityTypeNames = {
    "",     "container", "group", "groupdim", "entity", "point",    "circle", "ellipse", "line",
    "link", "polyline",  "rect",  "path",     "text",   "textpath", "use",    "image"};

// The positions in these tables are what the entity stores, as bits in this one and the next (bold
// 1, italic 2, underline 4) and as plain numbers in the other two. Reordering the words would
// change the stored values.
constexpr std::array<std::string_view, 7> kFontStyleWords = {
    "bold", "italic", "underline", "strikeout", "condensed", "upward", "downward"};
constexpr std::array<std::string_view, 4> kDecorationWords = {"underline", "overline",
                                                              "line-through", "blink"};
constexpr std::array<std::string_view, 11> kFontStretchWords = {
    "normal",          "wider",          "narrower",       "ultra-condensed",
    "extra-condensed", "condensed",      "semi-condensed", "semi-expanded",
    "expanded",        "extra-expanded", "ultra-expanded"};
constexpr std::array<std::string_view, 17> kDisplayWords = {"inline",
                                                            "block",
                                                            "list-item",
                                                            "run-in",
                                                            "compact",
                                                            "marker",
                                                            "table",
                                                            "inline-table",
                                                            "table-row-group",
                                                            "table-header-group",
                                                            "table-footer-group",
                                                            "table-row",
                                                            "table-column-group",
                                                            "table-column",
                                                            "table-cell",
                                                            "table-caption",
                                                            "none"};

// Whole words only. A word not in the table gives -1, which the callers that narrow to uint8_t
// store as 255.
template <size_t N>
int32_t WordPosition(const std::array<std::string_view, N>& words, std::string_view value) {
    for (size_t i = 0; i < N; ++i)
        if (words[i] == value) return int32_t(i);
    return -1;
}

// Looks for each word anywhere in the value, so several may be set at once: "underline
// line-through" gives 1 + 4 = 5 with the decoration words. A value without a known word gives 0.
template <size_t N>
uint32_t WordBits(const std::array<std::string_view, N>& words, std::string_view value) {
    uint32_t bits = 0;
    for (size_t i = 0; i < N; ++i)
        if (value.find(words[i]) != std::string_view::npos) bits |= 1u << i;
    return bits;
}

// Comma-separated when the text has a comma, else separated by blanks; empty items dropped.
std::vector<std::string_view> SplitItems(std::string_view text) {
    // The items are views into the text, which has to outlive them. Where commas separate, blanks
    // inside an item stay: "5, 3 2" gives "5" and "3 2".
    std::vector<std::string_view> items;
    const bool commas = text.find(',') != std::string_view::npos;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = i;
        if (commas)
            end = std::min(text.find(',', i), text.size());
        else
            while (end < text.size() && !IsXmlSpace(text[end])) ++end;
        // Two separators in a row produce an empty item here, which is how runs of blanks
        // collapse.
        if (std::string_view item = TrimXml(text.substr(i, end - i)); !item.empty())
            items.push_back(item);
        i = end + 1;
    }
    return items;
}

// Makes keyword comparisons ignore case and the blank that often follows a declaration's colon.
std::string Keyword(std::string_view value) {
    return LowerCaseAscii(TrimXml(value));
}

bool IsTextKind(TkwSVGNodeID id) {
    return id == niTEXT || id == niTSPAN || id == niTREF || id == niTEXTPATH;
}

}  // namespace

std::string_view SvgEntityTypeName(TsvgEntity type) {
    // A type beyond the table gives an empty name.
    return type < kEntityTypeNames.size() ? kEntityTypeNames[type] : std::string_view();
}

std::unique_ptr<TkwNodeSample> TsvgNode::NewInstance() const {
    return std::make_unique<TsvgNode>();
}

// Runs as each child ends and notes how much of this node's own text had been gathered by then.
// With "ab", a tspan and "cd", the entry is offset 2 and child 0. The child has to be last in the
// list already, and the text after it not yet added.
void TsvgNode::ChildParsed(TkwNodeSample* child) {
    auto* node = dynamic_cast<TsvgNode*>(child);
    if (!node || !IsTextKind(node->SVGNodeID())) return;
    const TkwData* text = FindTextData();
    const std::string* stored = text ? text->StringStorage() : nullptr;
    FTextChildren.emplace_back(stored ? stored->size() : 0, ChildNodesCount() - 1);
}

void TsvgNode::Assign(const TkwNodeSample& source) {
    TkwNode::Assign(source);
    if (const auto* s = dynamic_cast<const TsvgNode*>(&source)) {
        FReader = s->FReader;
        // Offsets and child indexes mean something only beside the same text and children, so they
        // travel with the node.
        FTextChildren = s->FTextChildren;
    }
}

// A plain node stands for no entity; callers have to expect null.
TkwSVGContainer* TsvgNode::CreateEntity(TkwSVGContainer*) {
    return nullptr;
}

// Cuts the text at the recorded offsets and puts each child between the parts: "abcd" with a child
// at offset 2 gives "ab", the child, "cd". A piece holds either text or a child, and empty
// stretches of text make no piece.
std::vector<TsvgNode::TContentPiece> TsvgNode::ContentPieces() const {
    std::vector<TContentPiece> pieces;
    const std::string text = TextAsStr();
    size_t at = 0;
    for (const auto& [offset, index] : FTextChildren) {
        // Kept between the last cut and the end of the text, so an offset that does not fit the
        // text as returned here neither repeats characters nor reads past the end.
        const size_t end = std::clamp(offset, at, text.size());
        if (end > at) pieces.push_back({text.substr(at, end - at), nullptr});
        at = end;
        if (index >= 0 && index < ChildNodesCount())
            if (auto* child = dynamic_cast<TsvgNode*>(GetChildNode(index)))
                pieces.push_back({std::string(), child});
    }
    if (at < text.size()) pieces.push_back({text.substr(at), nullptr});
    return pieces;
}

void TsvgNode::ApplyAttributes(TkwSVGContainer& entity) {
    // The type rule comes first as the weakest: a class, a style or an attribute of the element
    // can override it.
    ApplyStyleRule(entity, SvgEntityTypeName(entity.GetSVGType()), true);
    const int32_t count = AttributeNodesCount();
    if (count == 0) return;
    std::vector<std::pair<TkwNodeSample*, TkwTagID>> own;
    // Borrows the reader's buffer to spare an allocation per element; the local list serves when
    // there is no reader.
    auto& queue = FReader ? FReader->GetBufferList(size_t(count) * 2) : own;
    for (int32_t i = 0; i < count; ++i) {
        TkwNodeSample* attribute = GetAttributeNode(i);
        if (!attribute) continue;
        const TkwTagID tag = GetTagIDByName(attribute->Name());
        // Unknown names are passed over. A known tag that is no presentation attribute waits until
        // all the styling is done.
        if (tag != idUndefined && !ApplyPresentationAttribute(entity, tag, *attribute))
            queue.emplace_back(attribute, tag);
    }
    // The element's own attributes may convert children, which borrow the queue again.
    const std::vector<std::pair<TkwNodeSample*, TkwTagID>> pending(queue.begin(), queue.end());
    // By now the entity's style is complete, which matters to lengths measured by its font size.
    for (const auto& [attribute, tag] : pending) ApplyElementAttribute(entity, tag, *attribute);
}

bool TsvgNode::ApplyPresentationAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    // Returns false for a tag that is no presentation property. ApplyAttributes then queues the
    // attribute for the element itself, while ApplyStyleDeclarations ignores the result, so such a
    // name in style text has no effect.
    const std::string value = attribute.ValueAsStr();
    switch (tag) {
        case idStyle:
            ApplyStyleDeclarations(entity, value);
            break;
        case idId:
            entity.SetID(value);
            break;
        case idTransform:
            // The new list stands on the left and so acts on the content before the transformation
            // the entity already has.
            entity.SetTransformMatrix(FMatMul(ParseTransformList(value), entity.TransformMatrix()));
            break;
        case idClass:
            ApplyStyleRule(entity, value, false);
            break;
        case idStroke:
            entity.SetStrokeColor(ParseColorValue(value));
            break;
        case idStrokeWidth:
            entity.SetStrokeWidth(float(ValueAsDoubleDim(attribute, 0, &entity)));
            break;
        case idStrokeLinecap: {
            const std::string k = Keyword(value);
            // Words other than these two, misspelt ones included, fall back to 0; the joins,
            // anchors and visibility below work the same way.
            entity.SetStrokeLineCap(k == "round" ? 1 : k == "square" ? 2 : 0);
            break;
        }
        case idStrokeLinejoin: {
            const std::string k = Keyword(value);
            entity.SetStrokeLineJoin(k == "round" ? 1 : k == "bevel" ? 2 : 0);
            break;
        }
        case idStrokeMiterlimit:
            entity.SetStrokeMiterlimit(float(attribute.ValueAsDouble()));
            break;
        case idStrokeDasharray:
            ParseDashArray(entity, value);
            break;
        case idStrokeDashoffset:
            entity.SetStrokeDashOffset(float(attribute.ValueAsDouble()));
            break;
        case idStrokeOpacity:
            entity.SetStrokeOpacity(float(attribute.ValueAsDouble()));
            break;
        case idVectorEffect:
            entity.SetVectorEffect(Keyword(value) == "non-scaling-stroke" ? 1 : 0);
            break;
        case idFill:
            ApplyFill(entity, value);
            break;
        case idFillOpacity:
            entity.SetFillOpacity(float(attribute.ValueAsDouble()));
            break;
        case idFillRule:
            entity.SetFillRule(Keyword(value) == "evenodd" ? 1 : 0);
            break;
        case idFont:
            break;
        case idFontFamily: {
            std::string_view first;
            // Takes the first family that is not blank and leaves the fallbacks: from "One Sans,
            // serif" comes "One Sans". An empty value ends the loop with an empty name.
            for (size_t i = 0; i <= value.size() && first.empty();) {
                const size_t end = std::min(value.find(',', i), value.size());
                first = TrimXml(std::string_view(value).substr(i, end - i));
                i = end + 1;
            }
            // Quotes come off the chosen item before entities are replaced, so a quote written as
            // an entity stays in the name.
            std::string name(StripDoubleQuotes(first));
            ReplaceXMLEntities(true, name, 8);
            entity.SetFontName(name);
            break;
        }
        case idFontStyle: {
            // "normal" holds none of the words and so gives no bits, which clears styles set
            // earlier.
            entity.SetFontStyles(
                TmvFontStyles::FromBits(WordBits(kFontStyleWords, Keyword(value))));
            break;
        }
        case idFontWeight: {
            const std::string k = Keyword(value);
            // Keywords become numbers on the weight scale, and anything else is read as a number,
            // so "600" stays 600.
            const float weight = k == "normal"    ? 400
                                 : k == "bold"    ? 700
                                 : k == "bolder"  ? 900
                                 : k == "lighter" ? 1000
                                                  : float(attribute.ValueAsDouble());
            entity.SetFontWeight(weight);
            break;
        }
        case idFontSize:
            // The size is worked out before it is set, so a font-relative unit refers to the size
            // the entity had until now.
            entity.SetFontSize(float(ValueAsDoubleDim(attribute, 0, &entity)));
            break;
        case idFontVariant:
            entity.SetFontVariant(Keyword(value) == "small-caps" ? 1 : 0);
            break;
        case idFontStretch:
            entity.SetFontStretch(uint8_t(WordPosition(kFontStretchWords, Keyword(value))));
            break;
        case idTextAnchor: {
            const std::string k = Keyword(value);
            entity.SetTextAnchor(k == "middle" ? 1 : k == "end" ? 2 : 0);
            break;
        }
        case idTextDecoration: {
            const std::string k = Keyword(value);
            entity.SetTextDecoration(k == "none" ? 0 : uint8_t(WordBits(kDecorationWords, k)));
            break;
        }
        case idDisplay:
            entity.SetDisplay(uint8_t(WordPosition(kDisplayWords, Keyword(value))));
            break;
        case idVisibility: {
            const std::string k = Keyword(value);
            entity.SetEntVis(k == "hidden" ? 1 : k == "collapse" ? 2 : 0);
            break;
        }
        case idOpacity:
            entity.SetOpacity(float(attribute.ValueAsDouble()));
            break;
        default:
            // Tells the caller that the tag was not used here.
            return false;
    }
    return true;
}

void TsvgNode::ApplyStyleRule(TkwSVGContainer& entity, std::string_view text, bool byType) {
    // Rules and declarations call each other, so a rule naming itself would recurse without end.
    // The depth limit cuts that off quietly and keeps what was applied so far.
    if (!FReader || FRuleDepth >= kMaxRuleDepth) return;
    ++FRuleDepth;
    // Takes the level back on every way out, the early return for type rules included.
    struct Leave {
        int32_t& depth;
        ~Leave() { --depth; }
    } leave{FRuleDepth};
    // Local to each call, because ApplyStyleDeclarations works on views into it while nested rules
    // are being looked up.
    std::string declarations;
    if (byType) {
        if (FReader->FindStyleRule(text, declarations))
            ApplyStyleDeclarations(entity, declarations);
        return;
    }
    // Names are applied from left to right, so a later class overrides an earlier one where both
    // set the same property.
    for (std::string_view item : SplitItems(text)) {
        std::string key(item);
        // Class names come without their dot, but the rules are stored with it: "a b" looks up
        // ".a" and ".b". A key that already starts with a dot or an ampersand stays as it is.
        // SplitItems drops empty items, so front() has a character to read.
        if (key.front() != '.' && key.front() != '&') key.insert(0, 1, '.');
        if (FReader->FindStyleRule(key, declarations)) ApplyStyleDeclarations(entity, declarations);
    }
}

void TsvgNode::ApplyStyleDeclarations(TkwSVGContainer& entity, std::string_view text) {
    text = TrimXml(text);
    if (text.empty()) return;
    // Text starting with an ampersand is a reference to another rule and not a list of
    // declarations: "&base;" looks up "&base".
    if (text.front() == '&') {
        if (text.back() == ';') text.remove_suffix(1);
        if (!text.empty()) ApplyStyleRule(entity, text, false);
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = std::min(text.find(';', i), text.size());
        const std::string_view item = text.substr(i, end - i);
        i = end + 1;
        // Split at the first colon only, so a value may hold colons of its own. An item without
        // one is skipped and the rest still apply.
        const size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        // The name is lowercased here, while ApplyAttributes looks attribute names up as they are
        // written.
        const TkwTagID tag = GetTagIDByName(Keyword(item.substr(0, colon)));
        if (tag == idUndefined) continue;
        // Wrapped in a temporary attribute so that numbers and units are parsed just as they are
        // for a real one.
        TkwNodeAttrib declaration;
        declaration.GetValueData()->SetValueAsStr(item.substr(colon + 1));
        ApplyPresentationAttribute(entity, tag, declaration);
    }
}

void TsvgNode::ApplyFill(TkwSVGContainer& entity, std::string_view value) {
    TkwFillColor fill;
    const std::string id = ParseUrlRef(value);
    // An empty id means the value is no reference and is read as a colour.
    if (id.empty()) {
        fill.Color = ParseColorValue(value);
    } else if (const TkwCADStyleFill* server = FReader ? FReader->GetPaintServer(id) : nullptr) {
        fill.IsStyle = true;
        fill.Style = server;
    }
    // With a reference that finds no paint server, or without a reader, the fill is set as
    // constructed, with neither colour nor style filled in here.
    entity.SetFillColor(fill);
}

void TsvgNode::ParseDashArray(TkwSVGContainer& entity, std::string_view value) {
    // Trimmed first: a declaration's value keeps the blank after its colon.
    const std::vector<std::string_view> items = SplitItems(TrimXml(value));
    // Dashes and gaps come in pairs, so the count is rounded down to an even number. A single word
    // such as "none" leaves no pair, and the entity keeps the line type it had.
    const size_t n = items.size() & ~size_t(1);
    TkwDXFConverter* conv = FReader ? &FReader->Conv() : entity.Converter();
    if (n == 0 || !conv) return;
    std::vector<double> parts;
    parts.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The sign comes from the position and not from the text: dashes are positive and gaps
        // negative, so "5,3" becomes 5, -3.
        const double v = std::fabs(StrToFloatDot(items[i]));
        parts.push_back(i % 2 ? -v : v);
    }
    auto* lineType = conv->MakeObject<TkwDXFLineType>();
    // Numbered from the table's size: with four line types there, the new one is SVGType5. Adding
    // it to the table below moves the number on for the next.
    lineType->SetName("SVGType" + std::to_string(conv->GetCount(csLTypes) + 1));
    lineType->SetDashPattern(parts, true);
    conv->Loads(lineType);
    if (TkwDXFGroup* table = conv->GetSection(csLTypes)) table->AddEntity(lineType);
    entity.SetStrokeDashArray(lineType);
}

double TsvgNode::ValueAsDoubleDim(TkwNodeSample& attrib, int32_t axis,
                                  const TkwSVGContainer* entity) {
    const double v = attrib.ValueAsDouble();
    // Zero is zero in every unit, so no factor is looked up.
    if (v == 0) return 0;
    const TkwUnitsOfMeasurements unit = attrib.UnitsOfMeasurements();
    const double fontSize = entity ? entity->FontSize() : 0;
    // The reader knows the units of its document; without one the default screen size stands in
    // for the viewport. Without an entity the font size counts as 0, so font-relative lengths come
    // out by that.
    if (FReader) return v * FReader->UnitFactor(unit, axis, fontSize);
    return v * SvgUnitFactor(unit, axis, fontSize, {kSvgScreenWidth, kSvgScreenHeight});
}

void TsvgNode::ReadStyleElement() {
    if (!FReader) return;
    // The character data and every CDATA section; a comment among them takes nothing away.
    std::vector<std::string> texts{TextAsStr()};
    // CDATA sections are child nodes of their own and so are not part of the text taken above.
    for (int32_t i = 0; i < ChildNodesCount(); ++i)
        if (TkwNodeSample* child = GetChildNode(i); child && child->NodeType() == ntCData)
            texts.emplace_back(TrimXml(child->ValueAsStr()));
    // Each text is parsed by itself, so a rule cannot begin in one and end in the next. Rules
    // reach the reader in the order they are written.
    for (const std::string& text : texts)
        for (const auto& [key, declarations] : ParseStyleRules(StripStyleComments(text)))
            FReader->AddStyleRule(key, declarations);
}

std::string StripStyleComments(std::string_view text) {
    std::string s(text);
    // Searching goes on where the last comment was cut out, so a marker that forms only because
    // the text on both sides has joined up is not taken for a new comment.
    size_t from = 0;
    while (s.size() > 1) {
        if (size_t open = s.find("<!--", from); open != std::string::npos) {
            // Starts behind the four characters of the opening, so that its own dashes do not
            // count as part of the close.
            size_t close = s.find("-->", open + 4);
            size_t endLength = 3;
            // Without a proper close, the next closing angle bracket ends the comment, and one
            // character is removed there where it would have been three.
            if (close == std::string::npos) {
                close = s.find('>', open + 4);
                endLength = 1;
            }
            // A comment that does not end discards the whole text, the part before it included.
            if (close == std::string::npos) return {};
            s.erase(open, close + endLength - open);
            from = open;
            continue;
        }
        const size_t open = s.find("/*", from);
        if (open == std::string::npos) break;
        // Starts two characters on, so that the star of the opening cannot serve as the star of
        // the close.
        const size_t close = s.find("*/", open + 2);
        if (close == std::string::npos) return {};
        s.erase(open, close + 2 - open);
        from = open;
    }
    return s;
}

std::vector<std::pair<std::string, std::string>> ParseStyleRules(std::string_view text) {
    // Holds strings and not views: ReadStyleElement passes a temporary that is gone before it
    // walks through the result.
    std::vector<std::pair<std::string, std::string>> rules;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open + 1);
        // A last rule without its closing brace is dropped, and the rules before it are kept.
        if (close == std::string_view::npos) break;
        const std::string_view selectors = TrimXml(text.substr(at, open - at));
        const std::string_view declarations = text.substr(open + 1, close - open - 1);
        // Moved on before the checks below, so that a skipped rule cannot be met again.
        at = close + 1;
        if (selectors.empty() || declarations.empty()) continue;
        std::vector<std::string_view> keys;
        // Without a comma the selector is kept whole, since SplitItems would part it at its blanks
        // and "g rect" would become two rules.
        if (selectors.find(',') == std::string_view::npos)
            keys.push_back(selectors);
        else
            keys = SplitItems(selectors);
        for (std::string_view key : keys) {
            key = TrimXml(key);
            // Drops whatever stands before the first dot: "rect, g.a" gives the keys "rect" and
            // ".a", both with the same declarations. ApplyStyleRule looks classes up by the dotted
            // name alone, so the element in front does not restrict the rule.
            if (const size_t dot = key.find('.'); dot != std::string_view::npos && dot > 0)
                key.remove_prefix(dot);
            if (!key.empty()) rules.emplace_back(std::string(key), std::string(declarations));
        }
    }
    return rules;
}

}  // namespace ravlin
