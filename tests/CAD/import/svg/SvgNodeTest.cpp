// The node base of the SVG reader: the order in which rules, class rules, presentation
// attributes and style declarations apply, the value syntax of the presentation attributes, the
// style sheet of style elements, lengths with units and the content of text-kind elements.
#include "CAD/import/svg/SvgNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/import/svg/SvgTexts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/LineType.h"
#include "CAD/model/ModelClasses.h"

namespace ravlin {
namespace {

// Platform colours: red in the low byte.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x008000, kBlue = 0xFF0000;

// Records what reaches the element's own attributes.
class RecordingNode : public TsvgNode {
public:
    // The base class handles presentation attributes itself and passes an element's own ones here.
    // Recording the tags in their order lets a test see which ones arrived, with nothing set on
    // the entity.
    void ApplyElementAttribute(TkwSVGContainer&, TkwTagID tag, TkwNodeSample&) override {
        Own.push_back(tag);
    }
    std::vector<TkwTagID> Own;
};

// Gives the tspan tag its own node id, so a span child inside text can be told from other nodes.
class SpanNode : public TsvgNode {
public:
    TkwSVGNodeID SVGNodeID() const override { return niTSPAN; }
};

// Holds a converter, a reader bound to it and a parser that builds nodes by tag name. Style rules
// collect in the reader, so a sheet read by one parse affects the elements parsed later in the
// same test.
class SvgNodes : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is shared by the process, so it is emptied before the classes are
        // registered and again after the test; registrations then do not leak from one test to
        // another.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        RegisterSvgEntityClasses();
        conv = MakeConverter<TkwSVGConverter>();
        reader = std::make_unique<TsvgReader>(*conv, nullptr);
        // The factory decides the node class for each tag. Tests may cast the node of a rect or g
        // to RecordingNode because of these two lines.
        parser.RegisterClass("rect", [] { return std::make_unique<RecordingNode>(); });
        parser.RegisterClass("g", [] { return std::make_unique<RecordingNode>(); });
        parser.RegisterClass("style", [] { return std::make_unique<TsvgNode>(); });
        parser.RegisterClass("text", [] { return std::make_unique<TsvgNode>(); });
        parser.RegisterClass("tspan", [] { return std::make_unique<SpanNode>(); });
    }
    void TearDown() override {
        // The reader was built on a reference to the converter, so it goes first.
        reader.reset();
        conv.reset();
        FreeEntityClassRegistry();
    }

    // The first element of the document, bound to the reader.
    TsvgNode& Parse(std::string_view xml) {
        EXPECT_TRUE(parser.LoadFromString(xml));
        auto* node = dynamic_cast<TsvgNode*>(parser.ROOT().GetNode(0));
        EXPECT_NE(node, nullptr);
        // A node parsed on its own has no reader yet; style rules, paint servers and units are
        // looked up through it, so it is set before any attribute is applied.
        node->SetReader(reader.get());
        return *node;
    }
    // The rules stay in the reader after the style node is done with, ready for the next Styled
    // call.
    void Sheet(std::string_view css) {
        TsvgNode& style = Parse("<style>" + std::string(css) + "</style>");
        style.ReadStyleElement();
    }
    // A rect element styled by the snippet.
    TkwSVGRect& Styled(std::string_view xml) {
        // The converter makes the entity, so the returned reference is usable while the converter
        // lives.
        auto* rect = conv->MakeObject<TkwSVGRect>();
        Parse(xml).ApplyAttributes(*rect);
        return *rect;
    }
    // Positive lengths are dashes and negative ones gaps. An element without a line type, or with
    // one that has no lines, gives an empty list.
    static std::vector<double> Dashes(const TkwSVGContainer& e) {
        std::vector<double> dashes;
        auto* lineType = dynamic_cast<TkwDXFLineType*>(e.StrokeDashArray());
        if (!lineType || !lineType->Lines()) return dashes;
        for (int32_t i = 0; i < lineType->Lines()->ElementsCount(); ++i)
            dashes.push_back(lineType->Lines()->GetElement(i)->Dash);
        return dashes;
    }

    TkwConverterRef<TkwSVGConverter> conv;
    std::unique_ptr<TsvgReader> reader;
    TkwParser parser;
};

TEST_F(SvgNodes, RulesClassesStylesAndAttributesApplyInTheirOrder) {
    Sheet(".a{fill:green} rect{stroke:black}");
    // Style and attribute apply in written order. The class rule gives green, the style red, and
    // the later fill attribute blue; the stroke comes from the rule for rect, which nothing else
    // touches.
    TkwSVGRect& rect = Styled(R"(<rect class="a b" style="fill:red" fill="blue"/>)");
    EXPECT_EQ(rect.StrokeColor(), 0u);
    EXPECT_EQ(rect.FillColor(), MakeFillColor(kBlue));
    // The other way round the style wins, and a class without a rule changes nothing.
    TkwSVGRect& other = Styled(R"(<rect fill="blue" style="fill:red" class="b"/>)");
    EXPECT_EQ(other.FillColor(), MakeFillColor(kRed));
    TkwSVGRect& classOnly = Styled(R"(<rect class="b a"/>)");
    EXPECT_EQ(classOnly.FillColor(), MakeFillColor(kGreen));
}

TEST_F(SvgNodes, TypeRulesGoByTheElementTypeName) {
    // A type rule is matched against the entity's type name, here "group", and not against the tag
    // "g", so the red stroke is not taken.
    Sheet("g{stroke:red} group{fill:blue}");
    auto* group = conv->MakeObject<TkwSVGGroup>();
    Parse("<g/>").ApplyAttributes(*group);
    EXPECT_EQ(group->FillColor(), MakeFillColor(kBlue));
    EXPECT_NE(group->StrokeColor(), kRed);
}

TEST_F(SvgNodes, TheStyleSheetKeepsEachRuleOnceUnderItsKey) {
    // Both selectors of the first rule end in .big and reduce to that one key, so a set keeps a
    // single line. The rule without a selector and the one without declarations leave no line.
    Sheet(
        "/* head */ svg .big, rect.big {stroke-width:3} .a{stroke:blue} .a{fill:red}"
        " {fill:red} .e{} ");
    // The set sorts its lines, which puts .a=fill before .a=stroke; the lookup for class a depends
    // on this order.
    const std::set<std::string> expected = {".a=fill:red", ".a=stroke:blue", ".big=stroke-width:3"};
    EXPECT_EQ(reader->Styles(), expected);
    // Only the first line of a key in sorted order counts: the fill, not the stroke.
    TkwSVGRect& rect = Styled(R"(<rect class="a"/>)");
    EXPECT_EQ(rect.FillColor(), MakeFillColor(kRed));
    EXPECT_NE(rect.StrokeColor(), kBlue);
    EXPECT_FLOAT_EQ(Styled(R"(<rect class="big"/>)").StrokeWidth(), 3);
}

TEST_F(SvgNodes, StyleCommentsAreRemovedAndAnOpenOneClearsTheRest) {
    const struct {
        const char* text;
        // An unclosed comment that still has a ">" ends there, so "a<!-- y >b" keeps its b. With
        // no end at all the whole text is dropped, even the "a" before it, while a CDATA wrapper
        // is left as it is.
        const char* expected;
    } cases[] = {
        {"a<!--y-->b/*x*/c", "abc"},
        {"<![CDATA[a{fill:red}]]>", "<![CDATA[a{fill:red}]]>"},
        {"a<!-- y >b", "ab"},
        {"a<!-- y", ""},
        {"a/* y", ""},
        {"a", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripStyleComments(c.text), c.expected) << c.text;
}

TEST_F(SvgNodes, ARuleThatNamesItselfEnds) {
    // The rule &a refers to itself, and it is reached both through class b and straight from the
    // style. Coming back from ApplyAttributes at all is the main result here; the stroke check
    // shows that no colour was set to black on the way.
    Sheet("&a{&a} .b{&a;}");
    TkwSVGRect& rect = Styled(R"(<rect class="b" style="&a"/>)");
    EXPECT_NE(rect.StrokeColor(), 0u);
}

TEST_F(SvgNodes, DeclarationsReachOnlyPresentationAttributes) {
    auto* rect = conv->MakeObject<TkwSVGRect>();
    auto& node = static_cast<RecordingNode&>(Parse(R"(<rect style="x:10; width : 5" y="3"/>)"));
    node.ApplyAttributes(*rect);
    // The x and width in the style are geometry and are dropped there, while y written as an
    // attribute gets through, so idY is the single tag recorded.
    EXPECT_EQ(node.Own, std::vector<TkwTagID>{idY});
}

TEST_F(SvgNodes, DashArraysBecomeLineTypes) {
    const struct {
        const char* xml;
        std::vector<double> dashes;
    } cases[] = {
        {R"(<rect stroke-dasharray="5,3,2"/>)", {5, -3}},
        {R"(<rect stroke-dasharray="5 3 2 4"/>)", {5, -3, 2, -4}},
        {R"(<rect style="stroke-dasharray: 5 3"/>)", {5, -3}},
        {R"(<rect style="stroke-dasharray:	-5mm ,, 3 "/>)", {5, -3}},
        {R"(<rect stroke-dasharray="none"/>)", {}},
        {R"(<rect stroke-dasharray="7"/>)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Dashes(Styled(c.xml)), c.dashes) << c.xml;
    auto* named = dynamic_cast<TkwDXFLineType*>(Styled(cases[0].xml).StrokeDashArray());
    ASSERT_NE(named, nullptr);
    // The number in the name is the count of line types with the new one included, so it matches
    // for the type made last.
    EXPECT_EQ(named->Name(), "SVGType" + std::to_string(conv->GetCount(csLTypes)));
    EXPECT_EQ(conv->LTypeByName(named->Name()), named);
}

TEST_F(SvgNodes, KeywordsAndNumbersOfThePresentationAttributes) {
    auto* rect = conv->MakeObject<TkwSVGGroup>();
    Parse(
        R"X(<g stroke-linecap=" Round" stroke-linejoin="bevel" stroke-miterlimit="7"
                 fill-rule="evenodd" vector-effect="non-scaling-stroke" visibility="collapse"
                 display="none" opacity="0.5" stroke-opacity=".25" fill-opacity="0.75"
                 stroke-width="2mm" transform="translate(5 6)" id="R1" fill="url(#nothing)"/>)X")
        .ApplyAttributes(*rect);
    // The leading space and the capital in " Round" do not matter to the keyword.
    EXPECT_EQ(rect->StrokeLineCap(), 1);
    EXPECT_EQ(rect->StrokeLineJoin(), 2);
    EXPECT_EQ(rect->VectorEffect(), 1);
    EXPECT_EQ(rect->EntVis(), 2);
    EXPECT_EQ(rect->Display(), TkwSVGContainer::kDisplayNone);
    EXPECT_FLOAT_EQ(rect->Opacity(), 0.5f);
    EXPECT_FLOAT_EQ(rect->FillOpacity(), 0.75f);
    // An inch is 96 units and 25.4 mm, so 2mm becomes about 7.56.
    EXPECT_NEAR(rect->StrokeWidth(), 2 * 96 / 25.4, 1e-4);
    // The row E0 of the matrix holds the translation.
    EXPECT_DOUBLE_EQ(rect->TransformMatrix().E0.X, 5);
    EXPECT_DOUBLE_EQ(rect->TransformMatrix().E0.Y, 6);
    EXPECT_EQ(rect->ID(), "R1");
    // A paint server that is not there fills black.
    EXPECT_EQ(rect->FillColor(), MakeFillColor(0));
    EXPECT_EQ(Styled(R"(<rect stroke="none"/>)").StrokeColor(), clSvgNone);
}

TEST_F(SvgNodes, FontsTakeTheFirstFamilyAndTheirKeywords) {
    auto* text = conv->MakeObject<TkwSVGText>();
    const struct {
        const char* xml;
        const char* family;
    } families[] = {
        {R"(<text font-family="'Times New Roman', serif"/>)", "'Times New Roman'"},
        {R"(<text font-family='"Times New Roman", serif'/>)", "Times New Roman"},
        {R"(<text font-family=" , Courier &amp;amp; Co"/>)", "Courier & Co"},
    };
    // All cases write to the same text entity, so each has to replace the family left by the one
    // before.
    for (const auto& f : families) {
        Parse(f.xml).ApplyAttributes(*text);
        EXPECT_EQ(text->FontName(), f.family) << f.xml;
    }
    const struct {
        const char* value;
        float weight;
    } weights[] = {
        {"normal", 400}, {"bold", 700}, {"bolder", 900}, {"lighter", 1000}, {"300", 300}};
    for (const auto& w : weights) {
        Parse("<text font-weight=\"" + std::string(w.value) + "\"/>").ApplyAttributes(*text);
        EXPECT_FLOAT_EQ(text->FontWeight(), w.weight) << w.value;
    }
    Parse(R"(<text font-style="italic bold" text-decoration="underline line-through"
                   text-anchor="middle" font-variant="small-caps" font-stretch="condensed"
                   font-size="2em"/>)")
        .ApplyAttributes(*text);
    // Both keywords of font-style are taken, bold as well, although bold is usually given by the
    // weight.
    EXPECT_EQ(text->FontStyles(), (TmvFontStyles{fmBold, fmItalic}));
    // Underline and line-through are combined in one number.
    EXPECT_EQ(text->TextDecoration(), 5);
    EXPECT_EQ(text->TextAnchor(), 1);
    EXPECT_EQ(text->FontVariant(), 1);
    EXPECT_EQ(text->FontStretch(), 5);
}

TEST_F(SvgNodes, LengthsConvertTheirUnits) {
    auto* rect = conv->MakeObject<TkwSVGRect>();
    // The em cases are relative to the entity's own font size: 2em is 2 * 12 = 24.
    rect->SetFontSize(12);
    const struct {
        const char* value;
        int32_t axis;
        double expected;
    } cases[] = {
        {"10%", 0, 50},    {"10%", 1, 40},    {"10%", 2, 45.2769}, {"2em", 0, 24},
        {"3ex", 0, 3},     {"1in", 1, 96},    {"72pt", 0, 96},     {"1pc", 0, 16},
        {"2.54cm", 0, 96}, {"25.4mm", 0, 96}, {"0.0254m", 0, 96},  {"7px", 2, 7},
        {"0mm", 0, 0},     {"abc", 0, 0},
    };
    // Percentages refer to this size, so it is set before the first conversion.
    reader->SetDocumentSize({500, 400});
    for (const auto& c : cases) {
        TkwNodeAttrib attribute;
        attribute.GetValueData()->SetValueAsStr(c.value);
        TsvgNode node;
        node.SetReader(reader.get());
        EXPECT_NEAR(node.ValueAsDoubleDim(attribute, c.axis, rect), c.expected, 1e-3) << c.value;
    }
    // Without a document size percentages are of the screen.
    TsvgReader fresh(*conv, nullptr);
    // The factor stands for one percent, so 10.24 and 7.68 mean a screen of 1024 by 768.
    EXPECT_DOUBLE_EQ(fresh.UnitFactor(umPR, 0, 0), 10.24);
    EXPECT_DOUBLE_EQ(fresh.UnitFactor(umPR, 1, 0), 7.68);
}

TEST_F(SvgNodes, TextChildrenStandInTheContentWithoutMarkersInTheText) {
    // The control characters and hex digits of a reference marker are the file's text only.
    TsvgNode& text = Parse("<text>&#1;&#2;7f00&#1;ab <tspan>x</tspan> cd<tspan/></text>");
    const std::vector<TsvgNode::TContentPiece> pieces = text.ContentPieces();
    // Text and children alternate in document order. The closing tspan has no text after it, and
    // no empty piece is added for that.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].Child, nullptr);
    // Digits that look like part of a marker are kept as text, since they come from the document
    // and not from a child's position.
    EXPECT_NE(pieces[0].Text.find("7f00"), std::string::npos);
    EXPECT_EQ(pieces[1].Child, text.GetChildNode(0));
    EXPECT_EQ(pieces[2].Text, " cd");
    EXPECT_EQ(pieces[3].Child, text.GetChildNode(1));
}

}  // namespace
}  // namespace ravlin
