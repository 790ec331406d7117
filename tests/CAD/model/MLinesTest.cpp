/*
 * Checks how a multiline turns its style and vertices into the entities of a block of its own. The
 * style gives the elements with their colours and line types; each vertex gives one list of
 * numbers per element, and LoadHooks combines them into polylines, with a filled outline in front
 * when the style asks for it. The fixture builds both objects inside a converter that holds them,
 * and reads the resulting block back as points. Further tests cover copying, refused entries, and
 * ownership: a vertex or element is listed in one place at most, and freeing it must leave nothing
 * pointing to it.
 */
#include "CAD/model/MLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "DatabaseWalk.h"

namespace ravlin {
namespace {

using MLinePoints = std::vector<std::vector<TF2DPoint>>;

// One vertex to build: its position and one list per style element, in element order. The first
// value of a list is the offset along the miter; the others are distances along the direction,
// where the line starts, stops, and starts again.
struct MLineVertexSpec {
    TFPoint Point;
    std::vector<std::vector<float>> Lists;
};

class MLineBuilding : public ::testing::Test {
protected:
    // The class registry is shared by the process, so it is emptied before the model classes are
    // registered, and the converter is made only once they are there. TearDown goes the other way
    // round: the converter and its entities go first, then the registry.
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter();
        conv->LayerByName("0");
    }
    void TearDown() override {
        conv.reset();
        FreeEntityClassRegistry();
    }

    // Element i gets colour i + 1 and no line type, while the style itself has colour 3, so a test
    // can tell which of them a generated entity took its colour from. The converter holds the
    // style; the pointer returned does not own it.
    TkwMLineStyle* Style(const std::vector<double>& offsets, int32_t flags = 0) {
        auto* style = conv->MakeObject<TkwMLineStyle>();
        style->SetName("S");
        style->SetFlags(flags);
        style->SetColorCAD({acIndexColor, 3, {}});
        for (size_t i = 0; i < offsets.size(); ++i)
            style->NewEntry(offsets[i], {acIndexColor, uint32_t(i + 1), {}}, nullptr);
        return style;
    }

    // Vertices along X with direction X and miter Y.
    TkwCADMLine* MLine(TkwMLineStyle* style, const std::vector<MLineVertexSpec>& vertices,
                       int32_t flags = 0) {
        auto* mline = conv->MakeObject<TkwCADMLine>();
        mline->SetStyle(style);
        mline->SetFlags(flags);
        for (const MLineVertexSpec& spec : vertices) {
            TkwOwned<TkwMVertex> v = MakeEntity<TkwMVertex>();
            v->SetPoint(spec.Point);
            v->SetDirection({1, 0, 0});
            v->SetMiter({0, 1, 0});
            for (const auto& list : spec.Lists) {
                // NewList also completes the list before it, so only the last one needs the
                // Complete below.
                v->NewList();
                for (float value : list) v->Add(value);
            }
            v->Complete();
            // Adding gives the index of the new vertex, or a negative number if it was refused.
            EXPECT_GE(AddOwnedEntity(mline, std::move(v)), 0);
        }
        // Comes last because it builds the block from the style and vertices present at this
        // moment.
        mline->LoadHooks(conv.get());
        return mline;
    }

    // The points of each generated polyline, in block order.
    static MLinePoints Polylines(const TkwCADMLine& mline) {
        MLinePoints out;
        const TkwDXFBlock* block = mline.OwnBlock();
        for (int32_t i = 0; block && i < block->Count(); ++i) {
            auto* poly = dynamic_cast<const TkwDXFPolyline*>(block->GetEntity(i));
            if (!poly) continue;
            auto& points = out.emplace_back();
            for (int32_t k = 0; k < poly->VertexCount(); ++k)
                points.push_back({poly->GetVertex(k)->Point().X, poly->GetVertex(k)->Point().Y});
        }
        return out;
    }

    TkwConverterRef<> conv;
};

// In the second case the list {0, 0, 2, 3, 5} means offset 0, drawn from 0 to 2, then again from
// 3. The gap ends the first polyline at (2,0); the second takes (3,0) and (5,0), and as it is
// still open there it runs on to the next vertex at (10,0). An offset of 1 along the miter (0,1)
// lifts a point at (10,0) to (10,1), as in the first case.
TEST_F(MLineBuilding, ElementsBecomePolylinesSplitWhereTheirListsBreakThem) {
    struct Case {
        const char* what;
        std::vector<double> offsets;
        std::vector<MLineVertexSpec> vertices;
        MLinePoints expected;
    };
    const Case cases[] = {
        {"three elements, two vertices: one segment each",
         {1, 0, -1},
         {{{0, 0, 0}, {{1, 0}, {0, 0}, {-1, 0}}}, {{10, 0, 0}, {{1, 0}, {0, 0}, {-1, 0}}}},
         {{{0, 1}, {10, 1}}, {{0, 0}, {10, 0}}, {{0, -1}, {10, -1}}}},
        {"a break: the pieces 0-2 and 3-5, the last running on to the next vertex",
         {0},
         {{{0, 0, 0}, {{0, 0, 2, 3, 5}}}, {{10, 0, 0}, {{0, 0}}}},
         {{{0, 0}, {2, 0}}, {{3, 0}, {5, 0}, {10, 0}}}},
        {"a vertex with too few lists gives only the elements it has",
         {0.5, -0.5},
         {{{0, 0, 0}, {{0.5, 0}, {-0.5, 0}}}, {{10, 0, 0}, {{0.5, 0}}}},
         {{{0, 0.5}, {10, 0.5}}, {{0, -0.5}}}},
        {"elements no vertex has a list for make no polylines",
         {0, 1, 2},
         {{{0, 0, 0}, {{0, 0}}}, {{10, 0, 0}, {{0, 0}}}},
         {{{0, 0}, {10, 0}}}},
        {"a vertex without lists is passed over",
         {0},
         {{{0, 0, 0}, {{0, 0}}}, {{5, 0, 0}, {}}, {{10, 0, 0}, {{0, 0}}}},
         {{{0, 0}, {10, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkwCADMLine* mline = MLine(Style(c.offsets), c.vertices);
        EXPECT_EQ(Polylines(*mline), c.expected);
    }
}

TEST_F(MLineBuilding, PolylinesTakeTheElementsLookAndTheMultilinesFlags) {
    TkwMLineStyle* style = Style({1, -1});
    TkwDXFEntity* dashed = conv->FindOrAddTableEntry("CONTINUOUS", csLTypes, true);
    ASSERT_NE(dashed, nullptr);
    // Only the second element gets a line type of its own, which its polyline must then carry.
    style->GetEntry(1)->SetLineType(dashed);
    TkwCADMLine* mline =
        MLine(style, {{{0, 0, 0}, {{1, 0}, {-1, 0}}}, {{4, 0, 0}, {{1, 0}, {-1, 0}}}},
              TkwCADMLine::FlagClosed);
    const TkwDXFBlock* block = mline->OwnBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        auto* poly = dynamic_cast<const TkwDXFPolyline*>(block->GetEntity(i));
        ASSERT_NE(poly, nullptr);
        // The closed flag is passed from the multiline to each polyline; being 3D and having a
        // continuous line type pattern are set for them as well.
        EXPECT_TRUE(poly->Closed());
        EXPECT_TRUE(poly->Polyline3D());
        EXPECT_TRUE(poly->IsPLinegen());
        EXPECT_EQ(poly->ColorCAD().Color, uint32_t(i + 1));
        EXPECT_EQ(poly->Layer(), mline->Layer());
    }
    EXPECT_EQ(block->GetEntity(1)->LineType(), dashed);
    // What the elements leave by block they take from the multiline: colour 0, BYBLOCK.
    EXPECT_EQ(mline->ColorCAD().Color, 0u);
    ASSERT_NE(mline->LineType(), nullptr);
    EXPECT_EQ(mline->LineType()->Name(), "BYBLOCK");
    // The box is that of the generated polylines: X from 0 to 4, and Y from the offsets -1 to 1.
    const TFRect box = mline->Box();
    EXPECT_DOUBLE_EQ(box.Left, 0);
    EXPECT_DOUBLE_EQ(box.Right, 4);
    EXPECT_DOUBLE_EQ(box.Top, 1);
    EXPECT_DOUBLE_EQ(box.Bottom, -1);
}

// One fill and three polylines make four entities, and the fill stands first so that the lines are
// drawn over it. Its colour is the style's own 3, not that of an element.
TEST_F(MLineBuilding, AFilledStyleGivesAnOutlineFirst) {
    TkwCADMLine* mline =
        MLine(Style({2, 0, -1}, TkwMLineStyle::FlagFill), {{{0, 0, 0}, {{2, 0}, {0, 0}, {-1, 0}}},
                                                           {{5, 0, 0}, {{2, 0}, {0, 0}, {-1, 0}}},
                                                           {{9, 0, 0}, {{2, 0}, {0, 0}, {-1, 0}}}});
    const TkwDXFBlock* block = mline->OwnBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Count(), 4);
    auto* fill = dynamic_cast<const TkwCADPolyPolygon*>(block->GetEntity(0));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->ColorCAD().Color, 3u);
    ASSERT_EQ(fill->Boundaries().size(), 1u);
    // The outline runs forward along the element at offset 2 and back along the one at -1, leaving
    // out the middle element. Three vertices give six points, and the repeated first point makes
    // seven.
    const TF2DPointList& outline = *fill->Boundaries()[0];
    const std::vector<TF2DPoint> expected = {{0, 2},  {5, 2},  {9, 2}, {9, -1},
                                             {5, -1}, {0, -1}, {0, 2}};  // closed on load
    ASSERT_EQ(outline.Count(), int32_t(expected.size()));
    for (int32_t i = 0; i < outline.Count(); ++i) EXPECT_EQ(outline[i], expected[size_t(i)]) << i;
}

// The vertices alone do not say what to draw, so loading creates no block and the box stays
// invalid.
TEST_F(MLineBuilding, WithoutAStyleNothingIsBuilt) {
    TkwCADMLine* mline = MLine(nullptr, {{{0, 0, 0}, {{0, 0}}}, {{10, 0, 0}, {{0, 0}}}});
    EXPECT_EQ(mline->OwnBlock(), nullptr);
    EXPECT_TRUE(IsBadFRect(mline->Box()));
}

TEST_F(MLineBuilding, LoadingAgainRebuildsTheSameBlock) {
    TkwCADMLine* mline = MLine(Style({0}), {{{0, 0, 0}, {{0, 0}}}, {{10, 0, 0}, {{0, 0}}}});
    TkwDXFBlock* block = mline->OwnBlock();
    // The block object is kept and its contents replaced. If the second load only added to it, the
    // polyline would be there twice.
    mline->LoadHooks(conv.get());
    EXPECT_EQ(mline->OwnBlock(), block);
    EXPECT_EQ(Polylines(*mline), (MLinePoints{{{0, 0}, {10, 0}}}));
}

TEST_F(MLineBuilding, ACopyTakesTheStyleAndItsOwnVertices) {
    TkwMLineStyle* style = Style({0.5, -0.5});
    TkwCADMLine* mline =
        MLine(style, {{{0, 0, 0}, {{0.5, 0}, {-0.5, 0}}}, {{3, 0, 0}, {{0.5, 0}, {-0.5, 0}}}});
    mline->SetJustify(2);
    mline->SetScaleFactor(4);
    auto* copy = conv->MakeObject<TkwCADMLine>();
    // The style is shared by pointer, while the vertices are copied. The block is not shared
    // either, so the copy needs its own LoadHooks before it has polylines to compare.
    copy->AssignEntity(mline);
    EXPECT_EQ(copy->Style(), style);
    EXPECT_EQ(copy->Justify(), 2);
    EXPECT_EQ(copy->ScaleFactor(), 4);
    ASSERT_EQ(copy->ItemsCount(), 2);
    EXPECT_NE(copy->GetItem(1), mline->GetItem(1));
    EXPECT_EQ(copy->GetItem(1)->GetParam(1, 0), -0.5f);
    EXPECT_NE(copy->OwnBlock(), mline->OwnBlock());
    copy->LoadHooks(conv.get());
    EXPECT_EQ(Polylines(*copy), Polylines(*mline));

    auto* styleCopy = conv->MakeObject<TkwMLineStyle>();
    // A style, in contrast, owns its elements, so copying one makes new entries with the same
    // offset and colour.
    styleCopy->AssignEntity(style);
    ASSERT_EQ(styleCopy->Count(), 2);
    EXPECT_NE(styleCopy->GetEntry(1), style->GetEntry(1));
    EXPECT_EQ(styleCopy->GetEntry(1)->Offset(), -0.5);
    EXPECT_EQ(styleCopy->GetEntry(1)->ColorCAD().Color, 2u);
}

TEST_F(MLineBuilding, OnlyVerticesAndElementsAreTaken) {
    auto* mline = conv->MakeObject<TkwCADMLine>();
    auto* style = conv->MakeObject<TkwMLineStyle>();
    TkwOwned<> line = MakeEntity<TkwDXFLine>();
    // A refused insertion returns false and takes no ownership: the line still belongs to the
    // local variable, which frees it.
    EXPECT_FALSE(mline->InsertEntity(0, line.get()));
    EXPECT_FALSE(style->InsertEntity(0, line.get()));
    EXPECT_EQ(mline->ItemsCount(), 0);
    EXPECT_EQ(style->Count(), 0);
    // An element's line type is a line type: a damaged table's layer is refused.
    TkwMLineEntry* entry = style->NewEntry(0, {}, conv->LayerByName("0"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->LineType(), nullptr);
    entry->SetLineType(conv->FindOrAddTableEntry("CONTINUOUS", csLTypes, true));
    ASSERT_NE(entry->LineType(), nullptr);
}

// A slot never names a vertex twice, and a vertex or element is listed by one object at most,
// so no two slots or lists can free it.
TEST_F(MLineBuilding, NoVertexOrElementIsListedTwice) {
    TkwMLineStyle* style = Style({0.5, -0.5});
    TkwCADMLine* mline = MLine(style, {{{0, 0, 0}, {{0, 0}}}, {{1, 0, 0}, {{0, 0}}}});
    auto* other = conv->MakeObject<TkwCADMLine>();
    TkwMVertex* first = mline->GetItem(0);
    TkwMVertex* second = mline->GetItem(1);
    // The vertex is already listed in slot 1, so the two slots change places instead of both
    // naming it.
    mline->SetEntity(0, second);
    EXPECT_EQ(mline->GetItem(0), second);
    EXPECT_EQ(mline->GetItem(1), first);
    // Neither call changes the slot: null is ignored, and so is a vertex owned by something else.
    // That temporary dies at the end of its statement, so a slot that kept it would point to freed
    // memory.
    mline->SetEntity(1, nullptr);
    mline->SetEntity(1, MakeEntity<TkwMVertex>().get());
    EXPECT_EQ(mline->GetItem(1), first);
    EXPECT_EQ(mline->AddEntity(first), -1);
    EXPECT_EQ(other->AddEntity(first), -1);
    EXPECT_EQ(mline->ItemsCount(), 2);
    EXPECT_EQ(other->ItemsCount(), 0);
    auto* otherStyle = conv->MakeObject<TkwMLineStyle>();
    // Elements follow the same rule as vertices: one that is listed already is refused both by
    // another style and by its own.
    EXPECT_FALSE(otherStyle->InsertEntity(0, style->GetEntry(0)));
    EXPECT_FALSE(style->InsertEntity(0, style->GetEntry(1)));
    EXPECT_EQ(style->Count(), 2);
}

// In a database the vertices and elements live in its store: only a drop frees one, and after
// every freeing call nothing the database names is one it dropped.
TEST_F(MLineBuilding, FreeingCallsLeaveNothingNamingWhatTheyDropped) {
    struct Case {
        std::string name;
        std::function<void(TkwCADMLine&, TkwMLineStyle&)> call;
        // Indexes of the vertices, then of the elements, the call drops.
        std::vector<int> vertices, elements;
    };
    const std::vector<Case> cases{
        {"a vertex freed", [](TkwCADMLine& m, TkwMLineStyle&) { m.GetItem(1)->Free(); }, {1}, {}},
        {"a vertex taken out, then freed",
         [](TkwCADMLine& m, TkwMLineStyle&) { m.DeleteEntity(0)->Free(); },
         {0},
         {}},
        {"a vertex dropped by the database",
         [this](TkwCADMLine& m, TkwMLineStyle&) { conv->DropObject(m.GetItem(1)); },
         {1},
         {}},
        {"the multiline cleared",
         [](TkwCADMLine& m, TkwMLineStyle&) { m.Clear(true); },
         {0, 1},
         {}},
        {"the multiline removed",
         [this](TkwCADMLine& m, TkwMLineStyle&) { conv->RemoveEntity(&m, true); },
         {0, 1},
         {}},
        {"an element freed",
         [](TkwCADMLine&, TkwMLineStyle& s) { s.GetEntry(0)->Free(); },
         {},
         {0}},
        {"an element dropped by the database",
         [this](TkwCADMLine&, TkwMLineStyle& s) { conv->DropObject(s.GetEntry(1)); },
         {},
         {1}},
        {"the style cleared", [](TkwCADMLine&, TkwMLineStyle& s) { s.Clear(true); }, {}, {0, 1}},
        {"the style dropped", [](TkwCADMLine&, TkwMLineStyle& s) { s.Free(); }, {}, {0, 1}},
    };
    // Each case changes the database for good, so each starts with a fresh registry and converter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TkwMLineStyle* style = Style({0.5, -0.5});
        // The style goes into its section and the multiline into model space, so that the walk
        // from the converter can reach them and whatever they list.
        ASSERT_GE(conv->FindOrAddSection(csMLineStyles)->AddEntity(style), 0);
        TkwCADMLine* mline =
            MLine(style, {{{0, 0, 0}, {{0.5, 0}, {-0.5, 0}}}, {{3, 0, 0}, {{0.5, 0}, {-0.5, 0}}}});
        ASSERT_GE(conv->ModelSpaceBlock()->AddEntity(mline), 0);
        // The pointers and the expected counts are taken before the call, because it shifts the
        // indexes and may free the multiline or the style itself.
        std::vector<const TkwDXFEntity*> dropped;
        for (int i : c.vertices) dropped.push_back(mline->GetItem(i));
        for (int i : c.elements) dropped.push_back(style->GetEntry(i));
        const int32_t vertices = mline->ItemsCount() - int32_t(c.vertices.size());
        const int32_t elements = style->Count() - int32_t(c.elements.size());
        // In these two cases the object itself goes, so its count must not be read afterwards. The
        // texts have to match the case names above, or a freed object would be used.
        const bool mlineStays = c.name != "the multiline removed";
        const bool styleStays = c.name != "the style dropped";
        c.call(*mline, *style);
        const auto seen = testing::Reachable(*conv);
        // The dropped entities are compared by address only and never dereferenced.
        for (const TkwDXFEntity* e : dropped) {
            EXPECT_FALSE(seen.contains(e));
            EXPECT_FALSE(conv->Holds(e));
        }
        if (mlineStays) {
            EXPECT_EQ(mline->ItemsCount(), vertices);
        }
        if (styleStays) {
            EXPECT_EQ(style->Count(), elements);
        }
    }
}

// A list shorter than two values is filled up with zeros, either when the next list begins or by
// Complete. The first list becomes {0, 0}, the second keeps its three values, and the third is
// filled by the final call. Without a list, Add and Complete change nothing.
TEST(MLineVertex, ListsArePaddedToTwoValues) {
    TkwMVertex v;
    v.Add(7);  // no list to take it
    EXPECT_EQ(v.ParamsCount(), 0);
    v.Complete();
    EXPECT_EQ(v.ParamsCount(), 0);
    v.NewList();
    v.NewList();  // completes the empty first list
    v.Add(1.5f);
    v.Add(2.5f);
    v.Add(3.5f);
    v.NewList();
    v.Complete();
    ASSERT_EQ(v.ParamsCount(), 3);
    EXPECT_EQ(v.GetPCount(0), 2);
    EXPECT_EQ(v.GetParam(0, 1), 0.0f);
    EXPECT_EQ(v.GetPCount(1), 3);
    EXPECT_EQ(v.GetParam(1, 2), 3.5f);
    EXPECT_EQ(v.GetPCount(2), 2);
    // Reading past the lists or their values, or with a negative index, gives zero, so a vertex
    // with too few lists can be read without checking first.
    EXPECT_EQ(v.GetPCount(3), 0);
    EXPECT_EQ(v.GetParam(1, 3), 0.0f);
    EXPECT_EQ(v.GetParam(-1, 0), 0.0f);
}

}  // namespace
}  // namespace ravlin
