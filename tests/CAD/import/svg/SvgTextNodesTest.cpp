// The text elements of SVG documents read into the model: position lists, runs that continue
// one another, anchors on a group of runs, text references and texts on paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/import/svg/SvgTextNodes.h"
#include "CAD/import/svg/SvgTexts.h"
#include "tests/CAD/import/svg/SvgDocument.h"
#include "tests/support/TestFonts.h"

namespace ravlin::testing {
namespace {

// Run positions come from measured text widths, so the fonts are set before the document fixture
// starts.
class SvgTextNodes : public SvgDocument {
protected:
    void SetUp() override {
        qeltest::PinTestFonts();
        SvgDocument::SetUp();
    }
    // The runs of a text element made into a group.
    static std::vector<TkwSVGText*> Runs(const TkwSVGContainer* group) {
        // Direct children in their order; elements that are not text runs are passed over, so the
        // sizes checked in the tests count runs alone.
        std::vector<TkwSVGText*> runs;
        for (TkwSVGContainer* e : Children(group))
            if (auto* run = dynamic_cast<TkwSVGText*>(e)) runs.push_back(run);
        return runs;
    }
};

// Units are dropped, so 10px reads 10. Neither do exponents count: 4e2 gives 4 and 2, where path
// data reads one number.
TEST(SvgPositionLists, NumbersAndMerging) {
    const struct {
        const char* text;
        std::vector<double> numbers;
    } cases[] = {
        {"10px 20px", {10, 20}}, {"-5-3", {-5, -3}}, {"1.5.5", {1.5, 0.5}},
        {"1,2 +3", {1, 2, 3}},   {"", {}},           {"4e2", {4, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> numbers;
        // The second argument picks the coordinate and the third scales it. With 1 and 2 the
        // number 10 arrives as Y 20 and X stays 0, so half of Y gives the number back.
        for (const TFPoint& p : ParsePositionList(c.text, 1, 2)) {
            EXPECT_EQ(p.X, 0) << c.text;
            numbers.push_back(p.Y / 2);
        }
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
    // A list with one value is stretched over the longer one: x "1 2 3" with y "5" puts all three
    // points at y 5. An empty list leaves its coordinate at 0.
    const struct {
        const char *x, *y;
        std::vector<TFPoint> merged;
    } merges[] = {
        {"1 2 3", "5", {{1, 5, 0}, {2, 5, 0}, {3, 5, 0}}},
        {"1", "5 6", {{1, 5, 0}, {1, 6, 0}}},
        {"1 2", "", {{1, 0, 0}, {2, 0, 0}}},
    };
    for (const auto& m : merges) {
        std::vector<TFPoint> list;
        // Both calls work on the same list: x fills it, then y is merged in without losing the x
        // values.
        SetPositionList(list, ParsePositionList(m.x, 0, 1));
        SetPositionList(list, ParsePositionList(m.y, 1, 1));
        EXPECT_EQ(list, m.merged) << m.x << " / " << m.y;
    }
}

// Several positions go into the list Points1, while a single one goes into Point1 and leaves the
// list empty. The dy offset is kept apart in PointD and is not added to the position. Blanks at
// the ends are cut and character entities are decoded.
TEST_F(SvgTextNodes, ATextWithoutChildrenIsOneRunWithItsPositions) {
    const struct {
        const char* element;
        std::vector<TFPoint> points;
        TFPoint point, offset;
        const char* text;
    } cases[] = {
        {R"(<text x="10 20">Hi</text>)", {{10, 0, 0}, {20, 0, 0}}, {0, 0, 0}, {0, 0, 0}, "Hi"},
        {R"(<text x="1in" y="2" dy="3">  a b  </text>)", {}, {96, 2, 0}, {0, 3, 0}, "a b"},
        {R"(<text>&lt;x&gt;</text>)", {}, {0, 0, 0}, {0, 0, 0}, "<x>"},
    };
    for (const auto& c : cases) {
        Read(std::string("<svg>") + c.element + "</svg>");
        auto* text = Only<TkwSVGText>();
        ASSERT_NE(text, nullptr) << c.element;
        EXPECT_EQ(text->Points1(), c.points) << c.element;
        // With a list, the zero point in the table is just a filler, so Point1 is not compared.
        if (c.points.empty()) {
            EXPECT_EQ(text->Point1(), c.point) << c.element;
        }
        EXPECT_EQ(text->PointD(), c.offset) << c.element;
        EXPECT_EQ(text->Text(), c.text) << c.element;
    }
    // Without text there is no element.
    Read("<svg><text x='5'> </text><text/><tspan/></svg>");
    EXPECT_TRUE(Elements().empty());
}

// A text with child elements becomes a group with one run for each piece of text. The pen moves
// along the runs: where a run states no x of its own, it starts where the box of the run before it
// ends.
TEST_F(SvgTextNodes, RunsContinueAtTheRightEdgeOfTheRunBefore) {
    Read(R"(<svg><text x="10" y="20" font-size="20">Hello<tspan fill="red">World</tspan>
              <tspan x="10" dy="30">Next</tspan>!</text></svg>)");
    auto* group = Only<TkwSVGGroup>();
    ASSERT_NE(group, nullptr);
    const auto runs = Runs(group);
    // Hello, World, Next and the exclamation mark; the line break between the two spans makes no
    // run.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]->Text(), "Hello");
    EXPECT_EQ(runs[0]->Point1(), (TFPoint{10, 20, 0}));
    EXPECT_EQ(runs[1]->Text(), "World");
    const TFRect first = runs[0]->Box();
    // The right edge is used as an expected value below, so the box has to be a real one first.
    ASSERT_FALSE(IsBadFRect(first));
    EXPECT_GT(first.Right, 10);
    EXPECT_EQ(runs[1]->Point1(), (TFPoint{first.Right, 20, 0}));
    EXPECT_EQ(runs[1]->FillColor(), MakeFillColor(0x0000FF));
    // A run that gives x only keeps the baseline, and its dy moves down from it.
    EXPECT_EQ(runs[2]->Point1(), (TFPoint{10, 20, 0}));
    EXPECT_EQ(runs[2]->PointD(), (TFPoint{0, 30, 0}));
    // The plain run after it continues on the moved baseline.
    EXPECT_NEAR(runs[3]->Point1().X, runs[2]->Box().Right, 1e-9);
    // Baseline 20 plus the earlier dy of 30. The sum is compared because the test leaves open how
    // the run divides it between position and offset.
    EXPECT_EQ(runs[3]->Point1().Y + runs[3]->PointD().Y, 50);
    // The value 0 is the start anchor.
    for (TkwSVGText* run : runs) EXPECT_EQ(run->TextAnchor(), 0);
}

// The anchor acts on the group's transform and not on the single runs, since the width to be
// shifted is known once the runs are placed. For "middle" the shift is minus half that width, for
// "end" minus the whole.
TEST_F(SvgTextNodes, AnAnchorMovesTheWholeGroupOfRuns) {
    for (const char* anchor : {"start", "middle", "end"}) {
        Read(std::string("<svg><text x='0' y='0' text-anchor='") + anchor +
             "'>Hello<tspan>World</tspan></text></svg>");
        auto* group = Only<TkwSVGGroup>();
        ASSERT_NE(group, nullptr) << anchor;
        const TFRect runs = group->OwnBlock()->Box();
        ASSERT_FALSE(IsBadFRect(runs));
        const double width = runs.Right - runs.Left;
        const double shift = group->TransformMatrix().E0.X;
        // The first letter is enough to tell the three anchors apart.
        const double expected = anchor[0] == 's' ? 0 : anchor[0] == 'm' ? -width / 2 : -width;
        EXPECT_NEAR(shift, expected, 1e-6) << anchor;
    }
}

TEST_F(SvgTextNodes, ReferencesTakeTheTextsTheyName) {
    // Both href and xlink:href are followed, and a tref works inside a text or by itself. The text
    // in defs gives no element of its own but can still be referred to.
    Read(R"(<svg><defs><text id="inside">Defined</text></defs>
        <text id="outside">Out<tspan>side</tspan></text>
        <text><tref xlink:href="#inside"/></text>
        <text><tref href="#outside"/></text>
        <text><tref href="#missing"/></text>
        <tref href="#inside"/>
        <path id="curve" d="M 0 0 L 100 0"/>
        <text><textPath href="#curve">a, b c</textPath></text>
        <text><textPath href="#later">late</textPath></text>
        <text><textPath>none</textPath></text>
        <path id="later" d="M 0 0 L 50 50"/>
        </svg>)");
    std::vector<std::string> texts;
    std::vector<TkwSVGTextPath*> paths;
    for (TkwSVGContainer* e : Elements()) {
        // Joins the texts of the runs, so "Out" and "side" come back as one word.
        texts.push_back(CollectEntityText(e));
        for (TkwSVGContainer* c : Children(e))
            if (auto* path = dynamic_cast<TkwSVGTextPath*>(c)) paths.push_back(path);
    }
    // A reference to nothing leaves its text empty; paths and texts on paths hold no plain text.
    EXPECT_EQ(texts, (std::vector<std::string>{"Outside", "Defined", "Outside", "", "Defined", "",
                                               "", "", "", ""}));
    // Three textPath elements are written but two are made, as the one without a reference gives
    // none.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0]->Text(), "a, b c");
    EXPECT_NE(paths[0]->Eref(), nullptr);
    // Found after the walk.
    EXPECT_EQ(paths[1]->Eref(), Elements().back());
}

}  // namespace
}  // namespace ravlin::testing
