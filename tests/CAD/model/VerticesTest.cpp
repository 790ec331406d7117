/*
 * Checks the line entity that carries a point, thickness, extrusion and line weight, and the
 * polyline vertex with its bulge, widths and face indices. Much of it concerns values that are
 * stored only when they differ from a default: the tests move such values to and from the default
 * and check that neighbouring values survive. Setter order matters in several places, since a
 * weight code is taken only in certain states and a 3-D vertex refuses bulge and width. Entities
 * stand alone here, so AfterLoad and FromXML are given a null converter.
 */
#include "CAD/model/Vertices.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "CAD/base/XmlParser.h"
#include "CAD/model/MText.h"
#include "CAD/model/Text.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

// The node stays in the parser's tree, so the parser has to outlive its use.
TkwNode* ParsedNode(TkwParser& parser, const std::string& text) {
    EXPECT_TRUE(parser.LoadFromString(text));
    return dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
}

TEST(PenLine, ExtrusionIsStoredOnlyWhenNotDefault) {
    // Near-default vectors count as the default: a Z of 1.0000000001 or an X of 1e-10 is not
    // stored and reads back as exactly (0,0,1). The opposite direction (0,0,-1) is a real value
    // and is stored.
    struct Case {
        TFPoint value;
        bool stored;
        TFPoint read;
    } cases[] = {
        {{0, 0, 1.0000000001}, false, {0, 0, 1}},
        {{0, 0, -1}, true, {0, 0, -1}},
        {{1e-10, 0, 1}, false, {0, 0, 1}},
        {{0.6, 0, 0.8}, true, {0.6, 0, 0.8}},
    };
    for (const Case& c : cases) {
        auto e = MakeEntity<TkwDXFPenLine>();
        // Starting from a stored extrusion makes the near-default cases prove that the old value
        // is removed, not merely that nothing was added.
        e->SetExtrusion({0, 1, 0});
        e->SetExtrusion(c.value);
        EXPECT_EQ(e->HasExtrusion(), c.stored) << c.value.Z;
        EXPECT_EQ(e->Extrusion(), c.read);
    }
}

TEST(PenLine, LineWeightCodeOnlyWhileByLayer) {
    auto e = MakeEntity<TkwDXFPenLine>();
    EXPECT_EQ(e->LineWeight(), -1.0);
    // A code counts hundredths, so 50 gives 0.5. It is accepted because the weight is still by
    // layer (-1); once 0.25 has been set explicitly, the same code changes nothing.
    e->SetLWeight(50);
    EXPECT_DOUBLE_EQ(e->LineWeight(), 0.5);
    e->SetLineWeight(0.25);
    e->SetLWeight(50);
    EXPECT_DOUBLE_EQ(e->LineWeight(), 0.25);
}

// A reader's code of a kind (by layer, by block, default) gives that kind, not hundredths of it;
// an unknown negative code reads as by layer.
TEST(PenLine, ReaderLineWeightKindsStayKinds) {
    const struct {
        int32_t code;
        double weight;
    } cases[] = {{-1, fLineWeightByLayer},
                 {-2, fLineWeightByBlock},
                 {-3, fLineWeightDefault},
                 {-7, fLineWeightByLayer},
                 {0, 0.0},
                 {50, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto line = MakeEntity<TkwDXFPenLine>();
        line->SetLWeight(c.code);
        EXPECT_DOUBLE_EQ(line->LineWeight(), c.weight);
        auto text = MakeEntity<TkwDXFText>();
        text->SetLWeight(c.code);
        EXPECT_DOUBLE_EQ(text->LineWeight(), c.weight);
        // A formatted text takes a code only while its weight is 0.
        auto mtext = MakeEntity<TkwDXFMText>();
        // The weight is put to 0 first because otherwise the code would be ignored and the check
        // would see the old weight.
        mtext->SetLineWeight(0);
        mtext->SetLWeight(c.code);
        EXPECT_DOUBLE_EQ(mtext->LineWeight(), c.weight);
    }
}

// Weights are kept in a byte where they can be and elsewhere when not: every one reads back
// bit for bit, whichever way it is kept and whatever was kept before.
TEST(PenLine, EveryLineWeightReadsBackExactly) {
    // The list mixes whole hundredths with values that are close to them or far outside their
    // range. 0.3 + 1e-16 is a different double from 0.3, since doubles near 0.3 lie about 5.6e-17
    // apart, so rounding to the nearest hundredth would lose it.
    const double weights[] = {-1.0, -2.0,        -3.0,  0.0,  -0.0, 0.05,  0.3,    2.11,  2.51,
                              2.52, 0.3 + 1e-16, 0.005, -0.5, -1.5, 1e300, -1e300, 211.0, INFINITY};
    auto e = MakeEntity<TkwDXFPenLine>();
    // The starting weights cover a kind, a whole hundredth and a fraction of a hundredth, so
    // changes between the ways of keeping a weight are exercised as well as the first store.
    for (double before : {-1.0, 0.3, 0.005})
        for (double w : weights) {
            e->SetLineWeight(before);
            e->SetLineWeight(w);
            // Comparing bits tells -0.0 from 0.0, which == treats as equal.
            EXPECT_EQ(std::bit_cast<uint64_t>(e->LineWeight()), std::bit_cast<uint64_t>(w))
                << w << " after " << before;
        }
    e->SetLineWeight(NAN);
    // NaN is unequal even to itself, so it needs its own test, which asks only that some NaN comes
    // back.
    EXPECT_TRUE(std::isnan(e->LineWeight()));
    // Every whole hundredth the byte holds, as a reader's code gives it.
    for (int32_t code = 0; code <= 300; ++code) {
        // The weight goes back to by layer before each code; otherwise the first code would stay
        // and the later ones would be ignored. The range to 300 has more values than one byte can
        // tell apart, so it also reaches codes that must be kept elsewhere.
        e->SetLineWeight(fLineWeightByLayer);
        e->SetLWeight(code);
        EXPECT_EQ(e->LineWeight(), code / 100.0) << code;
    }
}

TEST(PenLine, WeightAndExtrusionKeptApartDoNotDisturbEachOther) {
    auto e = MakeEntity<TkwDXFPenLine>();
    e->SetLineWeight(7.5);
    e->SetExtrusion({0, 0, -1});
    e->SetLineTypeScale(2);
    // Returning to the default extrusion drops that one value while the weight 7.5 and the line
    // type scale 2 stay. The second half changes the weight first and then adds an extrusion
    // again.
    e->SetExtrusion({0, 0, 1});
    EXPECT_FALSE(e->HasExtrusion());
    EXPECT_EQ(e->LineWeight(), 7.5);
    EXPECT_EQ(e->LineTypeScale(), 2);
    e->SetLineWeight(0.25);
    e->SetExtrusion({1, 0, 0});
    EXPECT_EQ(e->LineWeight(), 0.25);
    EXPECT_EQ(e->Extrusion(), (TFPoint{1, 0, 0}));
}

TEST(PenLine, AfterLoadTakesThePointToTheWorld) {
    auto e = MakeEntity<TkwDXFPenLine>();
    e->SetPoint({1, 2, 3});
    e->AfterLoad(nullptr);
    EXPECT_EQ(e->Point(), (TFPoint{1, 2, 3}));
    // For the normal (0,0,-1) the arbitrary axis rule gives X axis (-1,0,0) and Y axis (0,1,0).
    // The point (1,2,3) becomes 1*(-1,0,0) + 2*(0,1,0) + 3*(0,0,-1) = (-1,2,-3). The first
    // AfterLoad changed nothing because the extrusion was still the default.
    e->SetExtrusion({0, 0, -1});
    e->AfterLoad(nullptr);
    // The arbitrary axes of (0,0,-1) mirror X.
    EXPECT_EQ(e->Point(), (TFPoint{-1, 2, -3}));
    // The box must follow the converted point, not the one that was set.
    EXPECT_EQ(e->Box().Left, -1);
}

TEST(PenLine, AssignCopiesThicknessAndExtrusion) {
    auto src = MakeEntity<TkwDXFPenLine>();
    src->SetPoint({4, 5, 6});
    src->SetZThick(2);
    src->SetExtrusion({1, 0, 0});
    src->SetLineWeight(0.3);
    auto dst = MakeEntity<TkwDXFPenLine>();
    dst->AssignEntity(src.get());
    EXPECT_EQ(dst->Point(), (TFPoint{4, 5, 6}));
    EXPECT_EQ(dst->GetThickness(), 2);
    EXPECT_EQ(dst->Extrusion(), (TFPoint{1, 0, 0}));
    EXPECT_DOUBLE_EQ(dst->LineWeight(), 0.3);
    // Back to the defaults, beside a rare value that stays (a hyperlink).
    src->SetHyperLinkValue("h");
    // Assignment has to clear what the target held earlier: dst still has the extrusion (1,0,0)
    // and thickness 2 from the first copy.
    src->SetExtrusion({0, 0, 1});
    src->SetZThick(-0.0);
    dst->AssignEntity(src.get());
    EXPECT_FALSE(dst->HasExtrusion());
    EXPECT_EQ(dst->GetThickness(), 0);
    // The check against 0 above passes for both zeros; only the sign bit shows that -0.0 was
    // copied exactly.
    EXPECT_TRUE(std::signbit(dst->GetThickness()));
    EXPECT_EQ(dst->HyperLink(), "h");
    // A default in the source also overwrites: the 3 set on dst goes back to the 1 of src.
    dst->SetLineTypeScale(3);
    dst->AssignEntity(src.get());
    EXPECT_EQ(dst->LineTypeScale(), 1);
}

TEST(PenLine, Xml) {
    auto e = MakeEntity<TkwDXFPenLine>();
    e->SetPoint({1, 2, 0});
    TkwNode parent;
    TkwNode* n = e->ToXML(&parent, {});
    ASSERT_NE(n->GetAttributeByName("Point"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Thickness"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("Extrusion"), nullptr);
    // Defaults are left out of the XML unless xmlGetDefaultValue asks for them.
    n = e->ToXML(&parent, {xmlGetDefaultValue});
    EXPECT_NE(n->GetAttributeByName("Thickness"), nullptr);
    EXPECT_NE(n->GetAttributeByName("Extrusion"), nullptr);

    TkwParser parser;
    auto back = MakeEntity<TkwDXFPenLine>();
    EXPECT_EQ(back->FromXML(
                  ParsedNode(parser, "<dvlEntity Point='1,2,3' Thickness='4' Extrusion='0,0,-1'/>"),
                  nullptr),
              0);
    // FromXML stores the point as written. The extrusion (0,0,-1) does not mirror it here, because
    // that conversion happens in AfterLoad, which is not called.
    EXPECT_EQ(back->Point(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(back->ZThick(), 4);
    EXPECT_EQ(back->Extrusion(), (TFPoint{0, 0, -1}));
}

TEST(Vertex, ThreeDVertexKeepsNoBulgeOrWidth) {
    TkwDXFVertex v;
    v.SetBulge(0.5);
    v.SetStartWidth(1);
    v.SetEndWidth(2);
    // Turning the flag on clears the bulge and widths already set, and while it is on their
    // setters have no effect. Turning it off does not bring the old values back, but new ones are
    // accepted again.
    v.SetIs3DVertex(true);
    EXPECT_EQ(v.Flags(), TkwDXFVertex::Flag3DVertex);
    EXPECT_EQ(v.Bulge(), 0);
    EXPECT_EQ(v.StartWidth(), 0);
    v.SetBulge(0.5);
    v.SetEndWidth(3);
    EXPECT_EQ(v.Bulge(), 0);
    EXPECT_EQ(v.EndWidth(), 0);
    v.SetIs3DVertex(false);
    v.SetBulge(0.5);
    EXPECT_EQ(v.Bulge(), 0.5);
}

TEST(Vertex, FaceIndicesAndKinds) {
    TkwDXFVertex v;
    // The index array exists only after a first write, and reading before that gives 0. Positions
    // count from 1, so writing 7 at position 3 fills the third of four slots, and position 0 reads
    // as 0.
    EXPECT_EQ(v.PolyFaceVertexIndexes(), nullptr);
    EXPECT_EQ(v.PolyFaceVertexIndex(3), 0);
    v.SetPolyFaceVertexIndex(3, 7);
    ASSERT_NE(v.PolyFaceVertexIndexes(), nullptr);
    EXPECT_EQ(*v.PolyFaceVertexIndexes(), (TkwPolyFaceVertexIndexes{0, 0, 7, 0}));
    v.SetPolyFaceVertexIndex(5, 1);  // out of range: ignored
    EXPECT_EQ(v.PolyFaceVertexIndex(0), 0);

    // Bit 128 alone marks a face vertex, but together with 64 it no longer does. Bit 16 marks a
    // spline frame point.
    struct Case {
        int32_t flags;
        bool face, frame;
    } cases[] = {
        {128, true, false}, {128 | 64, false, false}, {16, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        v.SetFlags(c.flags);
        EXPECT_EQ(v.IsPolyfaceMeshVertex(), c.face) << c.flags;
        EXPECT_EQ(v.IsSplineFrameControlPoint(), c.frame) << c.flags;
    }
    EXPECT_FALSE(v.NeedsHandle());
    EXPECT_EQ(v.GetInternalFlags(), 1);
}

TEST(Vertex, AssignTakesAFreshCopyOfTheFaceIndices) {
    auto src = MakeEntity<TkwDXFVertex>();
    src->SetPoint({1, 2, 3});
    src->SetBulge(0.25);
    src->SetStartWidth(1);
    src->SetEndWidth(2);
    src->SetPolyFaceVertexIndex(1, 9);
    auto dst = MakeEntity<TkwDXFVertex>();
    dst->AssignEntity(src.get());
    // Changing the source from 9 to 4 after the assignment must not reach dst, which would happen
    // if both shared one array.
    src->SetPolyFaceVertexIndex(1, 4);
    EXPECT_EQ(dst->PolyFaceVertexIndex(1), 9);
    EXPECT_EQ(dst->Point(), (TFPoint{1, 2, 3}));
    EXPECT_EQ(dst->Bulge(), 0.25);
    EXPECT_EQ(dst->EndWidth(), 2);
    auto none = MakeEntity<TkwDXFVertex>();
    // Assigning from a vertex without indices removes the array dst had.
    dst->AssignEntity(none.get());
    EXPECT_EQ(dst->PolyFaceVertexIndexes(), nullptr);
}

TEST(Vertex, Xml) {
    auto v = MakeEntity<TkwDXFVertex>();
    v.get()->SetPoint({1, 2, 0});
    TkwNode parent;
    TkwNode* n = v->ToXML(&parent, {xmlGetDefaultValue});
    // A vertex leaves out its line weight even when defaults are requested.
    EXPECT_EQ(n->GetAttributeByName("LineWeight"), nullptr);
    EXPECT_NE(n->GetAttributeByName("Bulge"), nullptr);
    n = v->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("Bulge"), nullptr);
    EXPECT_EQ(n->GetAttributeByName("StartWidth"), nullptr);
    // The two widths are written as a pair: an end width of 1 also brings out the start width,
    // though that is still 0.
    v->SetEndWidth(1);
    n = v->ToXML(&parent, {});
    EXPECT_NE(n->GetAttributeByName("StartWidth"), nullptr);
    EXPECT_NE(n->GetAttributeByName("EndWidth"), nullptr);

    TkwParser parser;
    auto back = MakeEntity<TkwDXFVertex>();
    // Attributes take effect in the order they are written, so putting Flags first matters here.
    back->FromXML(ParsedNode(parser, "<dvlEntity Flags='32' Point='1,2,3' Bulge='0.5'/>"), nullptr);
    EXPECT_EQ(back->Point(), (TFPoint{1, 2, 3}));
    EXPECT_TRUE(back->Is3DVertex());
    EXPECT_EQ(back->Bulge(), 0);  // the 3-D flag came first and refuses the bulge
}

}  // namespace
}  // namespace ravlin
