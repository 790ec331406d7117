/*
 * Checks which colour, layer, line weight and dash pattern an entity is drawn with inside nested
 * inserts, and how a dash pattern is laid along lines, circles and polylines. The first fixture
 * builds two blocks in a fresh converter and walks them from the outer insert; the properties are
 * resolved in the walk's callback, since the insert they depend on is read from the iteration
 * parameters at that moment. The second fixture needs no converter: it compares the points written
 * for an entity with those the pattern object gives when called directly.
 */
#include "CAD/model/EffectiveProperties.h"

#include <gtest/gtest.h>

#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/LinePattern.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"

using namespace ravlin;

namespace {

constexpr int32_t kByBlock = 0, kByLayer = 256;

TkwColorCAD Index(int32_t i) {
    return {acIndexColor, static_cast<uint32_t>(i), {}};
}

uint32_t Palette(int32_t i) {
    return ACIIndexToColor(i);
}

// A line inside insert J (of block INNER) inside insert A (of block MID): what the line is
// drawn with is read while the walk stands on it.
class NestedInsertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
        conv->InitializeSectionsBegin();
        inner = NewBlock("INNER");
        mid = NewBlock("MID");
        auto l = MakeEntity<TkwDXFLine>();
        l->SetLine({{0, 0, 0}, {1, 1, 0}});
        // The raw pointer is taken before the move: the block owns the line from then on, and the
        // tests keep changing it through this pointer.
        line = l.get();
        ASSERT_GE(AddOwnedEntity(inner, std::move(l)), 0);
        auto j = MakeEntity<TkwDXFInsert>();
        j->SetBlock(inner);
        insertJ = j.get();
        ASSERT_GE(AddOwnedEntity(mid, std::move(j)), 0);
        insertA = MakeEntity<TkwDXFInsert>();
        insertA->SetBlock(mid);
        // The four layers differ in both colour and weight, so a result shows which layer it was
        // taken from.
        Layer("RED", 1, 0.5);
        Layer("BLUE", 5, 0.7);
        Layer("0", 7, 0.9);
        Layer("WALLS", 2, 0.3);
    }
    void TearDown() override {
        // insertA names a block that the converter holds, so it goes before the converter does.
        insertA.reset();
        conv.reset();
        SetBlockFactory(nullptr);
        FreeEntityClassRegistry();
    }

    TkwDXFBlock* NewBlock(std::string_view name) {
        return dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name));
    }
    TkwDXFEntity* Layer(std::string_view name, int32_t color = 7, double weight = -3) {
        TkwDXFEntity* layer = conv->LayerByName(name);
        // The default arguments mean a plain lookup: Layer("RED") returns the layer with the
        // colour 1 and weight 0.5 given in SetUp, while Layer("0", 7, 0.9) still writes both
        // values because the weight differs from -3.
        if (color != 7 || weight != -3) {
            layer->SetColorCAD(Index(color));
            layer->SetLineWeight(weight);
        }
        return layer;
    }
    // Colour, layer and line weight of the line as the walk sees it.
    struct Seen {
        uint32_t color = 0;
        // A null layer and a weight of -100 match no expected result, so a walk that misses the
        // line cannot pass.
        const TkwDXFEntity* layer = nullptr;
        double weight = -100;
    };
    Seen Walk() {
        TkwCADIterate params{};
        conv->SetParams(&params);
        Seen seen;
        insertA->IterateFiltered(conv.get(),
                                 [&](TkwDXFEntity* e) {
                                     if (e == line) {
                                         seen.color = ResolveEntityColor(e, params.Insert);
                                         seen.layer = ResolveEntityLayer(e, params.Insert);
                                         seen.weight = ContainerLineWeight(e, params.Insert);
                                     }
                                     return 1;
                                 },
                                 {});
        // params is a local of this call, so the converter must not keep its address past the
        // return.
        conv->SetParams(nullptr);
        return seen;
    }

    TkwConverterRef<> conv;
    TkwDXFBlock* inner = nullptr;
    TkwDXFBlock* mid = nullptr;
    TkwDXFLine* line = nullptr;
    TkwDXFInsert* insertJ = nullptr;
    TkwOwned<TkwDXFInsert> insertA;
};

TEST_F(NestedInsertsTest, ColourLayerAndWeightThroughTheInserts) {
    // In the cases j is the inner insert and a the outer one. Take "by block takes the innermost
    // insert's colour": the line's colour 0 asks J, which has 5, so Palette(5); the line's layer
    // "0" and J's layer "0" both pass the question on, so A's RED is the layer; the weight ends at
    // RED's 0.5.
    struct Case {
        const char* what;
        int32_t lineColor;
        const char* lineLayer;
        // Besides real widths, -1 means by layer, -2 by block and -3 the default, which resolves
        // to 0.
        double lineWeight;
        // By layer on an insert ends the search at its layer: with J by layer on "0" the outer
        // insert's colour 6 is not used, and colour 7 of layer "0" gives the foreground value.
        int32_t jColor;
        const char* jLayer;
        int32_t aColor;
        const char* aLayer;
        uint32_t color;
        const char* layer;
        double weight;
    } cases[] = {
        {"own colour and weight win", 2, "0", 0.25, 5, "BLUE", 1, "RED", Palette(2), "BLUE", 0.25},
        {"own layer wins over the inserts'", kByLayer, "BLUE", -1, 1, "RED", 3, "RED", Palette(5),
         "BLUE", 0.7},
        {"by block takes the innermost insert's colour", kByBlock, "0", -2, 5, "0", 3, "RED",
         Palette(5), "RED", 0.5},
        {"by block through a by-block insert", kByBlock, "0", -2, kByBlock, "0", 3, "RED",
         Palette(3), "RED", 0.5},
        {"layer 0 takes the first insert's layer", kByLayer, "0", -1, kByLayer, "BLUE", kByLayer,
         "RED", Palette(5), "BLUE", 0.7},
        {"layer 0 inside layer 0 takes the outer layer", kByLayer, "0", -1, kByLayer, "0", kByLayer,
         "RED", Palette(1), "RED", 0.5},
        {"by-layer insert on layer 0 inside a coloured one", kByBlock, "0", -2, kByLayer, "0", 6,
         "0", ColorValueForeground, "0", 0.9},
        {"nothing gives a colour", kByBlock, "0", -2, kByBlock, "0", kByBlock, "0",
         ColorValueForeground, "0", 0.9},
        {"the default weight is none", kByLayer, "0", -3, kByLayer, "BLUE", kByLayer, "RED",
         Palette(5), "BLUE", 0},
        {"by block inside colour 3 inside colour 5", kByBlock, "0", -2, 3, "0", 5, "0", Palette(3),
         "0", 0.9},
        {"by block inside by block inside colour 5", kByBlock, "0", -2, kByBlock, "0", 5, "0",
         Palette(5), "0", 0.9},
        {"by layer on 0 inside an insert on WALLS", kByLayer, "0", -1, kByLayer, "WALLS", kByLayer,
         "0", Palette(2), "WALLS", 0.3},
    };
    // Colour and layer of the line and both inserts are set anew for each case, so none carries
    // over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->SetColorCAD(Index(c.lineColor));
        line->SetLayer(Layer(c.lineLayer));
        line->SetLineWeight(c.lineWeight);
        insertJ->SetColorCAD(Index(c.jColor));
        insertJ->SetLayer(Layer(c.jLayer));
        insertA->SetColorCAD(Index(c.aColor));
        insertA->SetLayer(Layer(c.aLayer));
        const Seen seen = Walk();
        EXPECT_EQ(seen.color, c.color);
        ASSERT_NE(seen.layer, nullptr);
        EXPECT_EQ(seen.layer->Name(), c.layer);
        EXPECT_DOUBLE_EQ(seen.weight, c.weight);
    }
}

// A by-block weight is the innermost insert's own weight; a by-block insert passes the question
// on to the insert around it.
TEST_F(NestedInsertsTest, ByBlockWeightComesFromTheInserts) {
    // With the inner insert by layer on BLUE the answer is BLUE's 0.7 and not the outer insert's
    // 0.5. A weight of 0 counts as given, so it is not replaced by 0.5 either.
    struct Case {
        const char* what;
        double jWeight, aWeight;
        const char* jLayer;
        double weight;
    } cases[] = {
        {"the inner insert's weight", 0.35, 0.5, "BLUE", 0.35},
        {"a by-block inner insert takes the outer's", -2, 0.5, "BLUE", 0.5},
        {"a by-layer inner insert takes its layer's", -1, 0.5, "BLUE", 0.7},
        {"zero is a weight", 0, 0.5, "BLUE", 0},
    };
    line->SetLayer(Layer("0"));
    line->SetLineWeight(fLineWeightByBlock);
    insertA->SetLayer(Layer("RED"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        insertJ->SetLineWeight(c.jWeight);
        insertJ->SetLayer(Layer(c.jLayer));
        insertA->SetLineWeight(c.aWeight);
        EXPECT_DOUBLE_EQ(Walk().weight, c.weight);
    }
}

// The resolvers are called directly with a null insert, so no walk is needed. The steps share one
// line and build on each other: on RED, by layer gives colour 1 and weight 0.5; once the layer is
// taken away the colour falls back to the foreground value.
TEST_F(NestedInsertsTest, OutsideInsertsTheEntityAloneDecides) {
    line->SetLayer(Layer("RED"));
    line->SetColorCAD(Index(kByLayer));
    EXPECT_EQ(ResolveEntityColor(line, nullptr), Palette(1));
    line->SetColorCAD(Index(kByBlock));  // no block to take it from
    EXPECT_EQ(ResolveEntityColor(line, nullptr), ColorValueForeground);
    line->SetLineWeight(-1);
    EXPECT_DOUBLE_EQ(ContainerLineWeight(line, nullptr), 0.5);
    line->SetLayer(nullptr);
    line->SetColorCAD(Index(kByLayer));
    EXPECT_EQ(ResolveEntityColor(line, nullptr), ColorValueForeground);
    line->SetColorCAD(Index(3));  // a colour of its own, but no layer to draw on
    EXPECT_EQ(ResolveEntityColor(line, nullptr), ColorValueForeground);
}

TEST_F(NestedInsertsTest, DashPatternByLayerByBlockAndNone) {
    TkwCADIterate params{};
    TkwLines blockLines;
    params.LType = &blockLines;
    // No line type is set yet: the line comes out continuous even though params offers blockLines.
    EXPECT_EQ(ResolveEntityLines(line, &params), DefaultContinuousLines());
    TkwDXFEntity* byBlock = conv->FindOrAddTableEntry("BYBLOCK", csLTypes, true);
    TkwDXFEntity* byLayer = conv->FindOrAddTableEntry("BYLAYER", csLTypes, true);
    ASSERT_NE(byBlock, nullptr);
    ASSERT_NE(byLayer, nullptr);
    line->SetLineType(byBlock);
    EXPECT_EQ(ResolveEntityLines(line, &params), &blockLines);
    line->SetLayer(Layer("RED"));
    line->SetLineType(byLayer);
    TkwLines* layerLines = nullptr;
    EXPECT_EQ(ResolveEntityLines(line, &params, &layerLines), Layer("RED")->Lines());
    EXPECT_EQ(layerLines, Layer("RED")->Lines());
    // On layer "0" inside an insert, the insert's layer gives the pattern.
    line->SetLayer(Layer("0"));
    params.Insert = insertA.get();
    insertA->SetLayer(Layer("BLUE"));
    EXPECT_EQ(ResolveEntityLines(line, &params, &layerLines), Layer("BLUE")->Lines());
    EXPECT_EQ(layerLines, Layer("BLUE")->Lines());
}

}  // namespace

namespace dashes {

using namespace ravlin;

struct Vertex {
    TFPoint p;
    double width = 0;
};

// Builds a polyline as loading would: closed flag and vertices first, AfterLoad last. The polyline
// takes ownership of its vertices.
TkwOwned<TkwDXFPolyline> MakePolyline(std::initializer_list<Vertex> vertices, bool closed) {
    auto pl = MakeEntity<TkwDXFLWPolyline>();
    pl->SetClosed(closed);
    for (const Vertex& v : vertices) {
        auto vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetPoint(v.p);
        vertex->SetStartWidth(v.width);
        vertex->SetEndWidth(v.width);
        EXPECT_GE(AddOwnedEntity(pl.get(), std::move(vertex)), 0);
    }
    pl->AfterLoad(nullptr);
    return pl;
}

std::vector<TFPoint> Points(const TFPointList& l) {
    return {l.begin(), l.end()};
}

class ApplyLineTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A dash of 2 units and a gap of 1, so the pattern repeats every 3 units.
        lines.Initialize({2, -1});
        lines.Loaded(nullptr);
    }
    TkwLines lines;
    // ApplyLineTypeToEntity replaces what is in out, whereas expected collects points and is
    // cleared by hand between uses.
    TFPointList out, expected;
};

TEST_F(ApplyLineTypeTest, LineDashedInItsOwnOrTheMatrixUnits) {
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {10, 0, 0}});
    ApplyLineTypeToEntity(line.get(), &lines, TFMatrix{}, false, false, out);
    lines.Line({0, 0, 0}, {10, 0, 0}, expected);
    EXPECT_EQ(Points(out), Points(expected));
    // Scaled: the pattern is laid on the line as the matrix shows it, then brought back.
    ApplyLineTypeToEntity(line.get(), &lines, ScaleMatrix(2, 2, 1), true, false, out);
    expected.Clear();
    // Scaled by 2 the line is 20 units long, so the 2 unit dash covers 1 unit of the line's own
    // length once brought back; hence the division by 2 below.
    lines.Line({0, 0, 0}, {20, 0, 0}, expected);
    ASSERT_EQ(out.Count(), expected.Count());
    for (int32_t i = 0; i < out.Count(); ++i) EXPECT_NEAR(out[i].X, expected[i].X / 2, 1e-9);
    EXPECT_GT(out.Count(), 4) << "more dashes fit the shorter pattern";
}

// The expected points come from the entity's own PolyPoints, so what is checked is the way the
// pattern is applied, Curve for a circle and Vertexes for a polyline, and not how the outline is
// sampled.
TEST_F(ApplyLineTypeTest, CurvesAndPolylines) {
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetRadius(5);
    circle->AfterLoad(nullptr);
    ApplyLineTypeToEntity(circle.get(), &lines, TFMatrix{}, false, false, out);
    expected.Clear();
    lines.Curve(circle->PolyPoints(), &expected, true);
    EXPECT_EQ(Points(out), Points(expected));

    auto pl = MakePolyline({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}}, false);
    ApplyLineTypeToEntity(pl.get(), &lines, TFMatrix{}, false, false, out);
    expected.Clear();
    lines.Vertexes(pl->PolyPoints(), pl->PointsCounts(), expected, false);
    EXPECT_EQ(Points(out), Points(expected));

    // Along the whole length when the polyline asks for it; the pattern is as it was afterwards.
    pl->SetIsPLinegen(true);
    ApplyLineTypeToEntity(pl.get(), &lines, TFMatrix{}, false, true, out);
    EXPECT_GT(out.Count(), 0);
    EXPECT_FALSE(lines.IsUniform());
    EXPECT_FALSE(lines.IsAutocadMetod());
}

TEST_F(ApplyLineTypeTest, NothingForOtherEntitiesOrNoPattern) {
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {10, 0, 0}});
    // A leftover point shows that the result is emptied even when there is no pattern to apply.
    out.Add({1, 1, 1});
    ApplyLineTypeToEntity(line.get(), nullptr, TFMatrix{}, false, false, out);
    EXPECT_EQ(out.Count(), 0);
    auto point = MakeEntity<TkwDXFPoint>();
    ApplyLineTypeToEntity(point.get(), &lines, TFMatrix{}, false, false, out);
    EXPECT_EQ(out.Count(), 0);
}

// ApplyPolylineWidth makes the wide polyline remember the address of the pattern, and dashing the
// polyline afterwards leaves it in place. The pattern must therefore outlive the polyline's use of
// it, as the fixture's lines does.
TEST_F(ApplyLineTypeTest, WideOutlineFollowsThePattern) {
    auto pl = MakePolyline({{{0, 0, 0}, 1}, {{10, 0, 0}, 1}, {{10, 10, 0}, 1}}, false);
    ASSERT_TRUE(pl->HasWidth(true));
    EXPECT_EQ(pl->ArrowsLines(), nullptr);
    ApplyPolylineWidth(pl.get(), &lines, nullptr);
    EXPECT_EQ(pl->ArrowsLines(), &lines);
    ApplyLineTypeToEntity(pl.get(), &lines, TFMatrix{}, false, false, out);
    EXPECT_EQ(pl->ArrowsLines(), &lines);
}

}  // namespace dashes
