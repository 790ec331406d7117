// The SVG reader: documents parsed and walked into the drawing, style sheets read first, the
// structure elements (svg, g, a, symbol, defs, switch, clipPath, use), late references, the code
// page, progress, stops, errors and packed documents.
#include "CAD/import/svg/SvgReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CAD/base/Matrices.h"
#include "CAD/base/Unzip.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgNode.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"
#include "tests/CAD/import/hpgl/PlotFiles.h"
#include "tests/CAD/import/svg/SvgDocument.h"

namespace ravlin {
namespace {

// Stand-ins for the shape nodes: a rect and a circle with their geometry, and an element whose
// conversion fails.
class RectNode : public TsvgNode {
public:
    // The attributes go in before Loads, so that the converter gets the entity with its position
    // and size already set.
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override {
        auto* rect = Reader()->CreateNodeEntity<TkwSVGRect>(owner);
        ApplyAttributes(*rect);
        Reader()->Conv().Loads(rect);
        return rect;
    }
    // The second argument of ValueAsDoubleDim picks the axis a percentage refers to: 1 for Y and
    // height, 0 for the rest. In a document 500 wide, width="10%" gives 50. The static_cast relies
    // on CreateEntity above having made a TkwSVGRect.
    void ApplyElementAttribute(TkwSVGContainer& e, TkwTagID tag, TkwNodeSample& a) override {
        auto& rect = static_cast<TkwSVGRect&>(e);
        const double v = ValueAsDoubleDim(a, tag == idY || tag == idHeight ? 1 : 0, &e);
        if (tag == idX) rect.SetX1(v);
        if (tag == idY) rect.SetY1(v);
        if (tag == idWidth) rect.SetWidth(v);
        if (tag == idHeight) rect.SetHeight(v);
    }
};

class CircleNode : public TsvgNode {
public:
    TkwSVGContainer* CreateEntity(TkwSVGContainer* owner) override {
        auto* circle = Reader()->CreateNodeEntity<TkwSVGCircle>(owner);
        ApplyAttributes(*circle);
        Reader()->Conv().Loads(circle);
        return circle;
    }
    // Reads plain numbers, without the axis and the entity that RectNode passes along for
    // percentages. The static_cast holds because CreateEntity makes a TkwSVGCircle.
    void ApplyElementAttribute(TkwSVGContainer& e, TkwTagID tag, TkwNodeSample& a) override {
        auto& circle = static_cast<TkwSVGCircle&>(e);
        if (tag == idCX) circle.SetX1(a.ValueAsDouble());
        if (tag == idCY) circle.SetY1(a.ValueAsDouble());
        if (tag == idR) circle.SetRadius(a.ValueAsDouble());
    }
};

// Not derived from std::exception, so a handler for that class lets it through; it takes catch
// (...) or a handler naming this type.
struct Escapes {};

// Its making fails inside the parser, with an exception the parser does not know.
class BrokenNode : public TsvgNode {
public:
    BrokenNode() { throw Escapes{}; }
};

class FailingNode : public TsvgNode {
public:
    // Unlike BrokenNode, this node is made without trouble and throws only when the walk asks it
    // for an entity, so the parsed document is complete by then.
    TkwSVGContainer* CreateEntity(TkwSVGContainer*) override {
        throw std::runtime_error("conversion failed");
    }
};

// A template over the reader, so that the plain and the unpacking reader can be given the same
// test elements.
template <class Base>
class WithShapes : public Base {
public:
    using Base::Base;

protected:
    // The base goes first to register its own elements, such as svg and g; without that call the
    // documents would have nothing to hold the shapes. Each function makes a new node per element.
    void RegisterNodeClasses(TkwParser& parser) override {
        Base::RegisterNodeClasses(parser);
        parser.RegisterClass("rect", [] { return std::make_unique<RectNode>(); });
        parser.RegisterClass("circle", [] { return std::make_unique<CircleNode>(); });
        parser.RegisterClass("fail", [] { return std::make_unique<FailingNode>(); });
        parser.RegisterClass("broken", [] { return std::make_unique<BrokenNode>(); });
    }
};

// Holds the converter that receives the drawing and the progress events seen while reading. A test
// that needs an empty drawing for its next document puts a new converter into conv first; events
// also pile up until they are cleared.
class SvgReading : public testing::SvgDocument {
protected:
    void SetUp() override {
        SvgDocument::SetUp();
        conv = MakeConverter<TkwSVGConverter>();
    }

    template <class Reader = WithShapes<TsvgReader>>
    void Read(std::string_view document) {
        // The stream and the reader end with this call, so the tests look at the result through
        // conv alone. Writing leaves the position at the end of the stream; without the move back
        // to 0 the reader would find no data.
        platform::TMemoryStream stream;
        stream.WriteString(document);
        stream.SetPosition(0);
        Reader reader(*conv, &stream);
        reader.OnProgress = [this](TProgressStage stage, int32_t done, int32_t count) {
            // Recorded before the stop is considered, so the report that triggers a stop is in the
            // list too.
            events.push_back({stage, done, count});
            // The parser reports too, by bytes; the walk's reports count elements.
            if (stopAt >= 0 && stage == psRunning && count == stopCount && done >= stopAt)
                conv->StopLoading();
        };
        reader.ReadFile();
    }
    // The elements at the top of the drawing.
    std::vector<TkwSVGContainer*> Top() const {
        // The pointers belong to the drawing and must not be used after conv is replaced. Entities
        // of other classes are passed over, and a missing model space gives an empty list.
        std::vector<TkwSVGContainer*> list;
        TkwDXFEntity* model = conv->ModelSpaceBlock();
        for (int32_t i = 0; model && i < model->Count(); ++i)
            if (auto* e = dynamic_cast<TkwSVGContainer*>(model->GetEntity(i))) list.push_back(e);
        return list;
    }
    TkwSVGContainer* Root() const {
        const auto top = Top();
        return top.empty() ? nullptr : top.front();
    }
    // Definitions are kept in the block *DEFS, apart from the model space, so Top and Root do not
    // show them.
    TkwSVGContainer* Defined(std::string_view id) const {
        return FindSvgEntityByID(id, conv->BlockByName("*DEFS"));
    }

    struct Event {
        TProgressStage stage;
        int32_t done, count;
    };
    std::vector<Event> events;
    // A negative stopAt lets the reading run to its end. For a stop, stopCount must equal the
    // number of elements, so that the parser's byte reports do not trigger it.
    int32_t stopAt = -1, stopCount = -1;
};

TEST_F(SvgReading, TheOutermostSvgFlipsYAndMapsItsViewBoxIntoItsSize) {
    Read(R"(<svg width="200" height="100" viewBox="10 20 100 50"><g/></svg>)");
    auto* root = dynamic_cast<TkwSVGGroupDim*>(Root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Size(), (TFPoint{200, 100, 0}));
    ASSERT_TRUE(root->HasViewBox());
    const TFMatrix m = root->GetSVGMatrix();
    // The scale is 200 / 100 = 2 on both axes. The far corner (110, 70) lies (100, 50) from the
    // box's origin and so goes to (200, -100), its Y negated by the flip.
    const TFPoint corner = TransformFPoint({10, 20, 0}, m), far = TransformFPoint({110, 70, 0}, m);
    EXPECT_NEAR(corner.X, 0, 1e-9);
    EXPECT_NEAR(corner.Y, 0, 1e-9);
    EXPECT_NEAR(far.X, 200, 1e-9);
    EXPECT_NEAR(far.Y, -100, 1e-9);
    // The box is the size where the picture is drawn, below the X axis after the flip.
    const TFRect box = root->Box();
    EXPECT_NEAR(box.Left, 0, 1e-9);
    EXPECT_NEAR(box.Right, 200, 1e-9);
    EXPECT_NEAR(box.Top, 0, 1e-9);
    EXPECT_NEAR(box.Bottom, -100, 1e-9);
    // The root states what everything inherits.
    EXPECT_EQ(root->FontName(), "Arial");
    EXPECT_FLOAT_EQ(root->FontSize(), 12);
    EXPECT_EQ(root->StrokeColor(), clSvgNone);
    EXPECT_EQ(root->FillColor(), MakeFillColor(0));
}

TEST_F(SvgReading, PercentagesAreOfTheDocumentOrOfTheScreen) {
    Read(R"(<svg width="500" height="400"><svg width="10%" height="10%"><svg width="10%"/></svg>
            <rect width="10%" height="10%"/></svg>)");
    auto children = Children(Root());
    ASSERT_EQ(children.size(), 2u);
    auto* nested = dynamic_cast<TkwSVGGroupDim*>(children[0]);
    ASSERT_NE(nested, nullptr);
    EXPECT_DOUBLE_EQ(nested->Width(), 50);
    EXPECT_DOUBLE_EQ(nested->Height(), 40);
    // A nested svg keeps the outermost one's base and takes no defaults of its own.
    auto* inner = dynamic_cast<TkwSVGGroupDim*>(Children(nested).at(0));
    ASSERT_NE(inner, nullptr);
    // 10% of the outermost 500; taken from the parent svg, which is 50 wide, it would be 5.
    EXPECT_DOUBLE_EQ(inner->Width(), 50);
    EXPECT_FALSE(inner->HasTransformMatrix());
    auto* rect = dynamic_cast<TkwSVGRect*>(children[1]);
    ASSERT_NE(rect, nullptr);
    EXPECT_DOUBLE_EQ(rect->Width(), 50);

    conv = MakeConverter<TkwSVGConverter>();
    Read(R"(<svg><svg width="10%" height="10%"/><rect x="5" y="5" width="20" height="10"/></svg>)");
    auto* root = dynamic_cast<TkwSVGGroupDim*>(Root());
    ASSERT_NE(root, nullptr);
    // With no size given the root stays at zero size, and its box below comes from the content:
    // the rect runs from X 5 to 5 + 20 = 25.
    EXPECT_EQ(root->Size(), (TFPoint{0, 0, 0}));
    EXPECT_EQ(root->Point1(), (TFPoint{0, 0, 0}));
    auto* screen = dynamic_cast<TkwSVGGroupDim*>(Children(root).at(0));
    ASSERT_NE(screen, nullptr);
    // With no document size to refer to, percentages are of a screen of 1024 by 768.
    EXPECT_DOUBLE_EQ(screen->Width(), 102.4);
    EXPECT_DOUBLE_EQ(screen->Height(), 76.8);
    EXPECT_NEAR(root->Box().Left, 5, 1e-6);
    EXPECT_NEAR(root->Box().Right, 25, 1e-6);
}

// Both sheets come after the g they style, one of them inside defs, so the g gets its stroke only
// if the sheets are read in a pass before the elements.
TEST_F(SvgReading, StyleSheetsAreReadBeforeAnyElement) {
    Read(R"(<svg><g class="a" id="g1"/><defs><style><![CDATA[ .a { stroke: red } ]]></style></defs>
            <style>group{stroke-width:3}</style></svg>)");
    auto children = Children(Root());
    // The defs and style elements leave nothing in the root.
    ASSERT_EQ(children.size(), 1u);
    // Colours keep red in the lowest byte.
    EXPECT_EQ(children[0]->StrokeColor(), 0x0000FFu);
    EXPECT_FLOAT_EQ(children[0]->StrokeWidth(), 3);
}

// The walk goes through html and body to reach the svg but leaves out what metadata, mask and desc
// contain, so neither the hidden svg nor their groups turn up.
TEST_F(SvgReading, OnlyRegisteredElementsAreConverted) {
    Read(R"(<html><body><metadata><svg id="hidden"/></metadata><mask><g/></mask>
            <svg id="shown"><title>t</title><desc><g/></desc><g/></svg></body></html>)");
    const auto top = Top();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->ID(), "shown");
    EXPECT_EQ(Children(top[0]).size(), 1u);
}

// 65001 is UTF-8, which stands in when the declaration names no encoding or an unknown one.
TEST_F(SvgReading, TheXmlDeclarationSetsTheCodePage) {
    const struct {
        const char* declaration;
        int32_t codePage;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="windows-1251"?>)", 1251},
        {R"(<?xml version="1.0"?>)", 65001},
        {R"(<?xml version="1.0" encoding="no-such-set"?>)", 65001},
    };
    for (const auto& c : cases) {
        // A new converter for each case, so that the code page of the case before cannot be
        // mistaken for this one's.
        conv = MakeConverter<TkwSVGConverter>();
        Read(std::string(c.declaration) + "<svg/>");
        EXPECT_EQ(conv->HeadVarStruct().CodePage, c.codePage) << c.declaration;
    }
}

TEST_F(SvgReading, UsesFindTheirElementsAlsoWhenTheyComeLater) {
    Read(R"(<svg><use href="#later" x="100"/><g id="later"><rect width="10" height="10"/></g>
            <use xlink:href="#nowhere"/><use/><use href="#defined" x="-50"/>
            <defs><rect id="defined" width="5" height="5"/></defs></svg>)");
    auto children = Children(Root());
    // Three uses and the group: the use without any reference leaves no entity, while the one
    // whose target is missing stays with a null Eref.
    ASSERT_EQ(children.size(), 4u);
    auto* late = dynamic_cast<TkwSVGUse*>(children[0]);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Eref(), children[1]);
    auto* missing = dynamic_cast<TkwSVGUse*>(children[2]);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Eref(), nullptr);
    auto* defined = dynamic_cast<TkwSVGUse*>(children[3]);
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(defined->Eref(), Defined("defined"));
    // The extents take in the late copy at x 100 and the definition's copy at -50.
    EXPECT_NEAR(Root()->Box().Right, 110, 1e-6);
    EXPECT_NEAR(Root()->Box().Left, -50, 1e-6);
}

TEST_F(SvgReading, ChainsOfUsesEndWithBoundedCopies) {
    // Each level holds two uses of the level below: 2^30 copies if nothing bounded them.
    std::string document = "<svg><g id='g0'><rect width='1' height='1'/></g>";
    for (int i = 1; i < 30; ++i)
        document += "<g id='g" + std::to_string(i) + "'><use href='#g" + std::to_string(i - 1) +
                    "'/><use href='#g" + std::to_string(i - 1) + "'/></g>";
    document +=
        "<g id='a'><use href='#a'/></g><g id='p'><use href='#q'/></g>"
        "<g id='q'><use href='#p'/></g><use href='#later'/>"
        "<a><g id='later'><use href='#later'/></g></a></svg>";
    Read(document);
    // The groups g0 to g29, then a, p and q, the use of "later" and the a element: 30 + 3 + 1 + 1
    // = 35. The uses that lead back to themselves, directly or through each other, must not keep
    // the reading from ending.
    EXPECT_EQ(Children(Root()).size(), 35u);
    EXPECT_LT(conv->ObjectsCount(), 4 * TsvgReader::kMaxDocumentCopies);
}

TEST_F(SvgReading, AChainOfUsesCopiesAboutAsOftenAsItLeavesCopies) {
    // Six levels of two uses of the level below: the use drawn holds 64 copies of the rect.
    // Reloads of copies once copied each level anew, about eight times more per level.
    std::string document = "<svg><defs><g id='g0'><rect width='1' height='1'/></g>";
    for (int i = 1; i <= 6; ++i)
        document += "<g id='g" + std::to_string(i) + "'><use href='#g" + std::to_string(i - 1) +
                    "'/><use href='#g" + std::to_string(i - 1) + "'/></g>";
    document += "</defs><use href='#g6'/></svg>";
    Read(document);
    const auto top = Children(Root());
    ASSERT_EQ(top.size(), 1u);
    // A std::function because the lambda calls itself. With rects set it counts the rects in the
    // tree, otherwise every element including e.
    std::function<int(const TkwSVGContainer*, bool)> count = [&](const TkwSVGContainer* e,
                                                                 bool rects) {
        int n = rects ? dynamic_cast<const TkwSVGRect*>(e) != nullptr : 1;
        for (const TkwSVGContainer* child : Children(e)) n += count(child, rects);
        return n;
    };
    // Two uses on each of six levels: 2^6 = 64.
    EXPECT_EQ(count(top[0], true), 64);
    // Every copy's block takes a name of its own: the names given count the copies made.
    int left = count(top[0], false);
    // The definitions are counted as well, because the copies made inside them also take block
    // names.
    for (int i = 0; i <= 6; ++i) left += count(Defined("g" + std::to_string(i)), false);
    const uint64_t made = dynamic_cast<TkwSVGConverter&>(*conv).NextBlockNumber();
    // Both ends are checked: the upper one catches repeated copying, the lower one a counter that
    // no longer follows the copies.
    EXPECT_GT(made, uint64_t(left) / 2);
    EXPECT_LT(made, uint64_t(4 * left));
}

TEST_F(SvgReading, SymbolsSwitchesAndClipPaths) {
    // The X in the raw string's delimiter is needed: the text contains )" after url(#cp, which
    // would end a plain R"( string.
    Read(R"X(<svg>
        <symbol id="s" viewBox="0 0 10 10" preserveAspectRatio="xMinYMin slice"><rect/></symbol>
        <switch><g id="first"/><g id="second"/></switch>
        <switch><foreignObject/><g id="never"/></switch>
        <clipPath id="cp"><rect width="10" height="10"/><circle r="5"/></clipPath>
        <clipPath id="lines"><line x2="10"/></clipPath>
        <clipPath><rect width="10" height="10"/></clipPath>
        <g clip-path="url(#cp)" id="clipped"/><g clip-path="url(#lines)" id="open"/>
        </svg>)X");
    auto* symbol = dynamic_cast<TkwSVGGroup*>(Defined("s"));
    ASSERT_NE(symbol, nullptr);
    // 11 is xMinYMin, 1, plus 10 for slice.
    EXPECT_EQ(symbol->ViewBox().Mode, 11);
    EXPECT_EQ(symbol->ViewBox().Width, 10);
    std::vector<std::string> ids;
    for (TkwSVGContainer* e : Children(Root())) ids.push_back(e->ID());
    // The symbol and the clip paths are not drawn. A switch settles on its first child: the second
    // one has a foreignObject there, gives nothing and does not go on to "never".
    EXPECT_EQ(ids, (std::vector<std::string>{"first", "clipped", "open"}));
    auto* clipped = dynamic_cast<TkwSVGGroup*>(Children(Root())[1]);
    ASSERT_NE(clipped, nullptr);
    // One outline for the rect and one for the circle.
    EXPECT_EQ(clipped->ClipPoints().size(), 2u);
    EXPECT_TRUE(clipped->ClipPolyPoints());
    auto* open = dynamic_cast<TkwSVGGroup*>(Children(Root())[2]);
    // The path "lines" yields no outline, so the group that names it is drawn without a clip.
    EXPECT_TRUE(open->ClipPoints().empty());
    // Clip paths are found whatever the case of their id.
    EXPECT_EQ(conv->FindClipOutlines("CP"), conv->FindClipOutlines("cp"));
    EXPECT_EQ(conv->FindClipOutlines("lines"), nullptr);
}

TEST_F(SvgReading, ProgressComesInStepsAndAStopKeepsWhatWasConverted) {
    std::string document = "<svg>";
    for (int i = 0; i < 200; ++i) document += "<g/>";
    document += "</svg>";
    Read(document);
    ASSERT_FALSE(events.empty());
    int32_t running = 0;
    // 201 is the svg plus its 200 groups. Matching the count leaves out the parser's reports,
    // which go by bytes.
    for (const Event& e : events) running += e.stage == psRunning && e.count == 201;
    EXPECT_GE(running, 10);
    EXPECT_LE(running, 21);
    EXPECT_EQ(events.back().stage, psEnding);
    EXPECT_EQ(Children(Root()).size(), 200u);

    conv = MakeConverter<TkwSVGConverter>();
    events.clear();
    // The stop comes with the first report at or after 50 elements. Reports come in steps, so the
    // exact number kept is left open and the bounds below are wide.
    stopAt = 50;
    stopCount = 201;
    Read(document);
    const size_t kept = Children(Root()).size();

    EXPECT_GT(kept, 40u);
    EXPECT_LT(kept, 200u);
}

TEST_F(SvgReading, ErrorsOfTheParserAndOfTheConversion) {
    // Rejected by the parser: an empty drawing and no error.
    EXPECT_NO_THROW(Read("\x1f\x8b not a document"));
    EXPECT_TRUE(Top().empty());
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<g>";
    EXPECT_NO_THROW(Read(deep));
    EXPECT_TRUE(Top().empty());
    // A try block rather than EXPECT_THROW, because the message is checked too; ADD_FAILURE is
    // reached if nothing is thrown.
    try {
        Read("<svg><broken/></svg>");
        ADD_FAILURE() << "no error";
    } catch (const EsvgParsedError& e) {
        EXPECT_STREQ(e.what(), "Parsing error");
    }
    conv = MakeConverter<TkwSVGConverter>();
    events.clear();
    try {
        Read("<svg><g id='kept'/><fail/><g/></svg>");
        ADD_FAILURE() << "no error";
    } catch (const EsvgLoadError& e) {
        EXPECT_STREQ(e.what(), "Loading error");
    }
    ASSERT_FALSE(events.empty());
    // The closing report still comes after a failed conversion, and what was converted before the
    // failure stays in the drawing.
    EXPECT_EQ(events.back().stage, psEnding);
    TkwSVGContainer* kept = FindSvgEntityByID("kept", conv->ModelSpaceBlock());
    EXPECT_NE(kept, nullptr);
}

TEST_F(SvgReading, PackedDocumentsInflateWithinTheLimit) {
    Read<WithShapes<TsvgReaderZip>>(testing::Gzip("<svg><g id='packed'/></svg>"));
    EXPECT_NE(FindSvgEntityByID("packed", conv->ModelSpaceBlock()), nullptr);
    // Damaged, or a bomb beyond the unpacking limit: nothing, quietly.
    conv = MakeConverter<TkwSVGConverter>();
    // Twelve bytes hardly reach past the ten-byte gzip header, so the compressed data breaks off
    // almost at once.
    Read<WithShapes<TsvgReaderZip>>(testing::Gzip("<svg/>").substr(0, 12));
    EXPECT_TRUE(Top().empty());
    // The limit outlives this test, so it is saved here and put back right after the read, before
    // the last check.
    const int64_t limit = UnpackOutputLimit();
    SetUnpackOutputLimit(1 << 20);
    std::string bomb = "<svg>" + std::string(8 << 20, ' ') + "<g/></svg>";
    const std::string packed = testing::Gzip(bomb);
    // Shows that the packed bytes are far below the 1 MiB limit, so it is the 8 MiB of unpacked
    // text that goes over it.
    EXPECT_LT(packed.size(), 64u << 10);
    conv = MakeConverter<TkwSVGConverter>();
    Read<WithShapes<TsvgReaderZip>>(packed);
    SetUnpackOutputLimit(limit);
    EXPECT_TRUE(Top().empty());
}

}  // namespace
}  // namespace ravlin
