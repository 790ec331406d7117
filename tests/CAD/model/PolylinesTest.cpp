/*
 * Checks polylines from their vertices to the derived geometry: point chains with arcs flattened,
 * meshes, width outlines, and the lines and arcs made in import mode. A test usually builds a
 * polyline with MakePolyline, sets its properties and calls LoadHooks, which derives the points,
 * counts, box and outline that are then read. The other half concerns ownership: who frees a
 * vertex or a made entity, with and without a database. There, stored references and address
 * lookups tell whether an object is gone. The simplification angle is shared by the whole library,
 * so a test that sets it must leave it off.
 */
#include "CAD/model/Polylines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/base/XmlParser.h"

#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "DatabaseWalk.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

void ExpectPolylineNear(const TFPoint& a, const TFPoint& b, const std::string& what = {}) {
    EXPECT_NEAR(a.X, b.X, 1e-9) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
    EXPECT_NEAR(a.Z, b.Z, 1e-9) << what;
}

// One vertex for MakePolyline. The bulge belongs to the segment that starts at this vertex: 0 is
// straight and 1 is a half circle. The widths are those at the two ends of the same segment.
struct V {
    TFPoint p;
    double bulge = 0;
    double startWidth = 0, endWidth = 0;
    int32_t flags = 0;
};

// Builds a polyline outside any database. Each vertex is handed over with its ownership; a
// negative result from adding means that it was refused.
template <class T = TkwDXFPolyline>
TkwOwned<T> MakePolyline(std::initializer_list<V> vertices, int32_t flags = 0) {
    auto pl = MakeEntity<T>();
    pl->SetFlags(flags);
    for (const V& v : vertices) {
        auto vertex = MakeEntity<TkwDXFVertex>();
        vertex->SetFlags(v.flags);
        vertex->SetPoint(v.p);
        vertex->SetBulge(v.bulge);
        vertex->SetStartWidth(v.startWidth);
        vertex->SetEndWidth(v.endWidth);
        EXPECT_GE(AddOwnedEntity(pl.get(), std::move(vertex)), 0);
    }
    return pl;
}

// One entry for each vertex: the number of points it contributes to the chain, or -1 for a vertex
// that is left out. The copy lets a whole list be compared at once.
std::vector<int32_t> Counts(const TkwDXFPolyline& pl) {
    return {pl.PointsCounts().begin(), pl.PointsCounts().end()};
}

// Sets the library-wide simplification angle for one test.
class SimplifyAngleScope {
public:
    explicit SimplifyAngleScope(double degrees) { SetSimplifyAngle(degrees); }
    // Runs even when a failed ASSERT leaves the test early. It switches the angle off instead of
    // restoring an earlier value, so these scopes must not be nested.
    ~SimplifyAngleScope() { SetSimplifyAngle(0); }
};

// With the library-wide angle set, the inner points of nearly straight runs go; a corner stays.
TEST(Polyline, SimplificationMergesNearlyStraightRuns) {
    FakeConverter conv;
    auto build = [&] {
        auto pl = MakePolyline<TkwDXFLWPolyline>(
            {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0.001, 0}}, {{3, 0, 0}}, {{4, 0, 0}}, {{4, 5, 0}}});
        pl->LoadHooks(&conv);
        return std::vector<TFPoint>(pl->PolyPoints().begin(), pl->PolyPoints().end());
    };
    EXPECT_EQ(build().size(), 6u) << "off by default";
    {
        // The rise of 0.001 over a length of 1 bends the run by about 0.06 degrees, far below 5,
        // so (2, 0.001) and (3, 0) go. The point (1, 0) stays, and so does the right angle at (4,
        // 0).
        SimplifyAngleScope angle(5);
        EXPECT_EQ(build(), (std::vector<TFPoint>{{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {4, 5, 0}}));
    }
    {
        // A tighter angle than the bend at (2, 0.001) keeps every point.
        SimplifyAngleScope angle(0.01);
        EXPECT_EQ(build().size(), 6u);
    }
    // Zero, negative and NaN angles all mean off. As the loop sets them without a scope, its last
    // value also has to leave the setting off for later tests.
    for (double off : {0.0, -3.0, double(NAN)}) {
        SetSimplifyAngle(off);
        EXPECT_FALSE(IsSimplifyAngleSet()) << off;
    }
}

// Curves are flattened finely while the angle is set, then thinned out again.
TEST(Polyline, SimplifiedCircleKeepsItsShape) {
    FakeConverter conv;
    SimplifyAngleScope angle(10);
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetRadius(10);
    circle->LoadHooks(&conv);
    // The limits are loose on purpose: the count lies between a visibly coarse circle and an
    // unthinned one. Points may be dropped but not moved, so those that remain still lie on radius
    // 10.
    EXPECT_GT(circle->PointCount(), 20);
    EXPECT_LT(circle->PointCount(), 256);
    for (const TFPoint& p : circle->PolyPoints()) EXPECT_NEAR(std::hypot(p.X, p.Y), 10, 1e-9);
}

// Checks how many points each vertex adds. A half circle adds 49, a straight segment 1. When
// closed, the bulge of the last vertex bends the way back to the start. With equal end points
// there is no chord to bend, so the bulge is ignored.
TEST(Polyline, PointChains) {
    FakeConverter conv;  // first: the layers it owns outlive the polylines
    struct Case {
        const char* what;
        TkwOwned<TkwDXFPolyline> polyline;
        std::vector<int32_t> counts;
        TFPoint last;
    };
    Case cases[] = {
        {"bulge on the first of three",
         MakePolyline({{{0, 0, 0}, 1}, {{2, 0, 0}}, {{2, 2, 0}}}),
         {49, 1, 1},
         {2, 2, 0}},
        {"closed adds the way back",
         MakePolyline({{{0, 0, 0}, 1}, {{2, 0, 0}}, {{2, 2, 0}, 1}},
                      TkwCADBasePolyline::FlagClosed),
         {49, 1, 49},
         {0, 0, 0}},
        {"equal points take no arc",
         MakePolyline({{{1, 1, 0}, 1}, {{1, 1, 0}}}),
         {1, 1},
         {1, 1, 0}},
        {"frame points are left out",
         MakePolyline(
             {{{0, 0, 0}}, {{5, 5, 0}, 0, 0, 0, TkwDXFVertex::FlagSplineFrame}, {{1, 0, 0}}}),
         {1, -1, 1},
         {1, 0, 0}},
    };
    for (Case& c : cases) {
        c.polyline->LoadHooks(&conv);
        EXPECT_EQ(Counts(*c.polyline), c.counts) << c.what;
        // Negative counts mark vertices that were left out and must not lower the number of
        // points.
        int32_t total = 0;
        for (int32_t n : c.counts) total += n > 0 ? n : 0;
        ASSERT_EQ(c.polyline->PointCount(), total) << c.what;
        ExpectPolylineNear(c.polyline->GetPolyPoint(total - 1), c.last, c.what);
    }
    // The half circle of bulge 1 passes through (1, -1).
    auto half = MakePolyline({{{0, 0, 0}, 1}, {{2, 0, 0}}, {{2, 2, 0}}});
    half->LoadHooks(&conv);
    // The 49 points make 48 equal steps, so index 24 is the middle of the arc. The box has to
    // reach down to -1 although no vertex lies below 0, which shows that it follows the arc.
    ExpectPolylineNear(half->GetPolyPoint(24), {1, -1, 0});
    EXPECT_NEAR(half->Box().Bottom, -1, 1e-9);
}

TEST(Polyline, ElevationAndExtrusion) {
    FakeConverter conv;
    auto flat = MakePolyline({{{0, 0, 7}}, {{1, 0, 7}}});
    flat->SetElevation(3);
    flat->LoadHooks(&conv);
    // The elevation replaces the Z of the vertices: 7 becomes 3, not 10.
    ExpectPolylineNear(flat->GetPolyPoint(0), {0, 0, 3});
    ExpectPolylineNear(flat->GetPolyPoint(1), {1, 0, 3});

    auto flipped = MakePolyline({{{1, 2, 0}}, {{3, 2, 0}}});
    flipped->SetElevation(5);
    flipped->SetExtrusion({0, 0, -1});
    flipped->LoadHooks(&conv);
    // The elevation is applied first, giving (1, 2, 5); the downward extrusion then turns X and Z
    // round and keeps Y.
    ExpectPolylineNear(flipped->GetPolyPoint(0), {-1, 2, -5});

    auto space = MakePolyline({{{0, 0, 1}}, {{1, 1, 4}}}, TkwDXFPolyline::Flag3D);
    space->SetElevation(2);
    space->SetExtrusion({0, 0, -1});  // not used by a 3-D polyline
    space->LoadHooks(&conv);
    // The vertices were built without flags; belonging to a 3-D polyline makes them 3-D vertices.
    // Their own Z is kept and the elevation of 2 is ignored.
    EXPECT_TRUE(space->GetVertex(0)->Is3DVertex());
    ExpectPolylineNear(space->GetPolyPoint(1), {1, 1, 4});
}

TEST(Polyline, PolyFaceMesh) {
    FakeConverter conv;
    // The value 128 alone marks a face record, which holds indexes instead of a position, as in
    // the fifth vertex below.
    const int32_t pos = 64 | 128;  // a mesh position vertex
    auto mesh = MakePolyline({{{0, 0, 0}, 0, 0, 0, pos},
                              {{1, 0, 0}, 0, 0, 0, pos},
                              {{1, 1, 0}, 0, 0, 0, pos},
                              {{0, 1, 0}, 0, 0, 0, pos},
                              {{}, 0, 0, 0, 128}},
                             TkwDXFPolyline::FlagPolyFace);
    mesh->SetMeshM(4);
    mesh->SetMeshN(1);
    TkwDXFVertex* face = mesh->GetVertex(4);
    // Face indexes count from 1, so 1 to 4 name the first four vertices.
    for (int i = 1; i <= 4; ++i) face->SetPolyFaceVertexIndex(i, i);
    mesh->LoadHooks(&conv);
    EXPECT_EQ(mesh->PointCount(), 4);
    // Each position adds one point. The entry for the face is its number of indexes, which go to a
    // separate list, so the chain still has four points and not eight.
    EXPECT_EQ(Counts(*mesh), (std::vector<int32_t>{1, 1, 1, 1, 4}));
    ASSERT_NE(mesh->PolyFaceVertexIndexes(), nullptr);
    EXPECT_EQ(mesh->PolyFaceVertexIndexes()->Count(), 4);
    EXPECT_TRUE(mesh->IsPolyFaceMesh());
}

TEST(Polyline, PolygonMesh) {
    FakeConverter conv;
    auto mesh = MakePolyline({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 1}}, {{1, 1, 1}}},
                             TkwDXFPolyline::FlagMesh);
    // The mesh needs M * N = 4 vertices. With the thickness applied the points would be doubled to
    // 8, as for the raised square further down.
    mesh->SetMeshM(2);
    mesh->SetMeshN(2);
    mesh->SetZThick(5);  // a mesh is not raised
    mesh->LoadHooks(&conv);
    EXPECT_EQ(mesh->PointCount(), 4);
    EXPECT_TRUE(mesh->IsPolygonMesh());

    auto shortMesh = MakePolyline({{{0, 0, 0}}, {{0, 1, 0}}}, TkwDXFPolyline::FlagMesh);
    shortMesh->SetMeshM(2);
    shortMesh->SetMeshN(2);
    shortMesh->LoadHooks(&conv);
    EXPECT_EQ(shortMesh->PointCount(), 0);  // fewer vertices than the mesh needs
}

// Anything but a plain vertex is refused, and so is an index beyond the end of the list. A refused
// entity stays with its caller: the line and the temporary vertex are freed by their own holders.
TEST(Polyline, OnlyPlainVerticesAreChildren) {
    auto pl = MakePolyline({{{0, 0, 0}}});
    auto line = MakeEntity<TkwDXFLine>();
    EXPECT_FALSE(pl->InsertEntity(0, line.get()));
    EXPECT_EQ(pl->AddEntity(line.get()), -1);
    EXPECT_EQ(pl->Count(), 1);
    EXPECT_FALSE(pl->InsertEntity(5, MakeEntity<TkwDXFVertex>().get()));

    // Out of the list the vertex is still the polyline's, and goes with it.
    TkwDXFEntity* taken = pl->DeleteEntity(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(pl->Count(), 0);
    EXPECT_TRUE(pl->LooseObjects(false)->Holds(taken));
}

// A database that keeps arcs and lines apart when importing.
class ImportConverter : public FakeConverter {
public:
    ImportConverter() { Mode = imImport; }
    // Records what the polyline reports as made, without owning it.
    std::vector<TkwDXFEntity*> Created;
    bool AllArcsAsCurves() const override { return false; }
    void DoCreate(TkwDXFEntity* e) override { Created.push_back(e); }
};

// The bulged segment becomes an arc around the middle of its chord, (1, 0), with radius 1, and the
// straight one a line. Both keep the Z of the vertices. The polyline's children are then these two
// entities and not the three vertices.
TEST(Polyline, ImportModeMakesLinesAndArcs) {
    ImportConverter conv;
    auto pl = MakePolyline({{{0, 0, 4}, 1}, {{2, 0, 4}}, {{2, 3, 4}}});
    pl->LoadHooks(&conv);
    ASSERT_EQ(pl->Count(), 2);
    EXPECT_EQ(conv.Created.size(), 2u);
    auto* arc = dynamic_cast<TkwDXFArc*>(pl->GetEntity(0));
    ASSERT_NE(arc, nullptr);
    ExpectPolylineNear(arc->Point(), {1, 0, 4});
    EXPECT_NEAR(arc->Radius(), 1, 1e-12);
    EXPECT_LE(arc->StartAngle(), arc->EndAngle());
    auto* line = dynamic_cast<TkwDXFLine*>(pl->GetEntity(1));
    ASSERT_NE(line, nullptr);
    ExpectPolylineNear(line->Point1(), {2, 3, 4});

    int visited = 0;
    // The visitor returns a nonzero value each time, and the walk goes on to the second entity.
    pl->Iterate(&conv, [&](TkwDXFEntity*) { return ++visited; }, {});
    EXPECT_EQ(visited, 2);
}

TEST(Polyline, MeasuresXmlAndCopies) {
    FakeConverter conv;
    auto square = MakePolyline({{{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}, {{0, 2, 0}}},
                               TkwCADBasePolyline::FlagClosed);
    square->SetZThick(1);
    square->LoadHooks(&conv);
    // The thickness doubles the four corners to eight points, but area and length are those of the
    // flat square. The length of 8 includes the closing side; open it would be 6.
    EXPECT_EQ(square->PointCount(), 8);
    EXPECT_NEAR(square->Area(), 4, 1e-12);
    EXPECT_NEAR(square->Length(), 8, 1e-12);

    // The target is of another polyline class. It gets vertices of its own, so either polyline can
    // be freed without harming the other.
    auto copy = MakeEntity<TkwDXFLWPolyline>();
    copy->AssignEntity(square.get());
    ASSERT_EQ(copy->VertexCount(), 4);
    EXPECT_NE(copy->GetVertex(2), square->GetVertex(2));
    EXPECT_EQ(copy->GetVertex(2)->Point(), (TFPoint{2, 2, 0}));
    // Thin refers to the width alone: the source has a thickness of 1, yet the copy counts as thin
    // until a width is set.
    EXPECT_TRUE(copy->IsThinLine());
    copy->SetGlobalWidth(0.5);
    EXPECT_FALSE(copy->IsThinLine());

    TkwNode errors;
    TkwResultNode result(&errors);
    TkwParser parser;
    ASSERT_TRUE(parser.LoadFromString("<dvlEntity GlobalWidth='-1'/>"));
    auto* node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
    // A negative width is rejected: the call returns 1, one error is recorded and the earlier 0.5
    // stays.
    EXPECT_EQ(copy->FromXML(node, &result), 1);
    EXPECT_EQ(copy->GlobalWidth(), 0.5);
    EXPECT_EQ(errors.ChildNodesCount(), 1);

    auto space = MakeEntity<TkwDXFPolyline>();
    space->SetPolyline3D(true);
    ASSERT_TRUE(parser.LoadFromString("<dvlEntity GlobalWidth='2'/>"));
    // The node is fetched again because the parser has loaded a new document.
    node = dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
    // A 3-D polyline has no width. The attribute is passed over without an error, and a null
    // result node is accepted.
    EXPECT_EQ(space->FromXML(node, nullptr), 0);
    EXPECT_EQ(space->GlobalWidth(), 0);
}

// Loading again must replace the made line and arc, not add to them. The old ones have to leave
// the database as well, or each reload would leave two more behind.
TEST(Polyline, ImportModeRebuildDropsTheLinesAndArcsItMadeBefore) {
    ImportConverter conv;
    auto pl = MakePolyline({{{0, 0, 4}, 1}, {{2, 0, 4}}, {{2, 3, 4}}});
    pl->LoadHooks(&conv);
    // Checked references: the new ones may well take the memory of the old.
    std::vector<TkwStoreRef> first;
    for (const TkwDXFEntity* made : pl->PolyLineEntities()) first.push_back(conv.RefOf(made));
    ASSERT_EQ(first.size(), 2u);
    for (TkwStoreRef ref : first) EXPECT_NE(conv.Resolve(ref), nullptr);
    pl->LoadHooks(&conv);
    ASSERT_EQ(pl->Count(), 2);
    for (TkwStoreRef ref : first) EXPECT_EQ(conv.Resolve(ref), nullptr);
    for (const TkwDXFEntity* made : pl->PolyLineEntities()) EXPECT_TRUE(conv.Holds(made));
    // One dropped from outside leaves the polyline too.
    TkwDXFEntity* line = pl->GetEntity(1);
    const TkwStoreRef lineRef = conv.RefOf(line);
    // The database frees the line here, not the polyline, which must still take it out of its
    // list. From then on the old pointer may only be compared.
    conv.DropObject(line);
    EXPECT_EQ(conv.Resolve(lineRef), nullptr);
    EXPECT_EQ(pl->Count(), 1);
    EXPECT_NE(pl->GetEntity(0), line);
    const TkwStoreRef arc = conv.RefOf(pl->GetEntity(0));
    // The entities made in import mode go with their polyline, though the database stores them.
    pl.reset();
    EXPECT_EQ(conv.Resolve(arc), nullptr);
}

// A slot never names a vertex twice and a vertex is listed by one polyline at most, so no two
// slots or lists can free it; in a database or without one.
TEST(Polyline, NoVertexIsListedTwice) {
    for (bool inDatabase : {false, true}) {
        SCOPED_TRACE(inDatabase ? "in a database" : "without a database");
        FakeConverter conv;
        auto pl = MakePolyline({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
        auto other = MakePolyline({{{5, 5, 0}}});
        if (inDatabase) {
            pl->AttachConverter(&conv);
            other->AttachConverter(&conv);
            EXPECT_TRUE(conv.Holds(pl->GetVertex(1)));
        }
        TkwDXFVertex* v0 = pl->GetVertex(0);
        TkwDXFVertex* v2 = pl->GetVertex(2);
        // Setting a slot to a child listed elsewhere in the list moves it.
        pl->SetEntity(0, v2);
        EXPECT_EQ(pl->GetVertex(0), v2);
        EXPECT_EQ(pl->GetVertex(2), v0);
        pl->ExchangeEntity(0, 2);
        EXPECT_EQ(pl->GetVertex(0), v0);
        // A vertex not listed here, or null, leaves the slot as it was.
        pl->SetEntity(1, other->GetVertex(0));
        pl->SetEntity(1, nullptr);
        ASSERT_EQ(pl->VertexCount(), 3);
        EXPECT_NE(pl->GetVertex(1), nullptr);
        // Adding is refused both for a vertex already in this list and for one that belongs to
        // another polyline.
        EXPECT_EQ(pl->AddEntity(v0), -1);
        EXPECT_EQ(other->AddEntity(v2), -1);
        EXPECT_EQ(other->VertexCount(), 1);
        // Both polylines go; a vertex named twice would be freed twice here.
        pl.reset();
        other.reset();
    }
}

// In a database the vertices live in its store: only a drop frees one, and after every freeing
// call nothing the database names is a vertex it dropped.
class PolylineInDatabase : public ::testing::Test {
public:
    void SetUp() override {
        // The registry is emptied and filled before the converter is made, so classes left by an
        // earlier test have no influence.
        FreeEntityClassRegistry();
        RegisterModelClasses();
        conv = MakeConverter<>();
        poly = conv->MakeObject<TkwDXFPolyline>();
        ASSERT_GE(conv->ModelSpaceBlock()->AddEntity(poly), 0);
        for (double x : {0.0, 1.0, 2.0}) {
            auto vertex = MakeEntity<TkwDXFVertex>();
            vertex->SetPoint({x, 0, 0});
            // The plain pointer is noted before the vertex is moved into the polyline; afterwards
            // the local owner is empty.
            vertices.push_back(vertex.get());
            ASSERT_GE(AddOwnedEntity(poly, std::move(vertex)), 0);
        }
    }
    void TearDown() override {
        // The database goes first, while its entity classes are still registered.
        conv.reset();
        FreeEntityClassRegistry();
    }

    // The pointers may refer to freed objects, so they serve only as addresses to look up and are
    // not dereferenced here.
    void ExpectGone(const std::vector<const TkwDXFEntity*>& dropped) {
        const auto seen = testing::Reachable(*conv);
        for (const TkwDXFEntity* e : dropped) {
            EXPECT_FALSE(seen.contains(e));
            EXPECT_FALSE(conv->Holds(e));
        }
    }

    TkwConverterRef<> conv;
    // Neither this pointer nor those in the list below own anything; the store does. They dangle
    // once a test has dropped the object.
    TkwDXFPolyline* poly = nullptr;
    std::vector<TkwDXFVertex*> vertices;
};

TEST_F(PolylineInDatabase, TheStoreKeepsTheVertices) {
    for (const TkwDXFVertex* v : vertices) EXPECT_TRUE(conv->Holds(v));
    // Built without a database, they join its store with their polyline.
    auto detached = MakePolyline({{{0, 0, 0}}, {{1, 1, 0}}});
    TkwDXFVertex* v = detached->GetVertex(1);
    EXPECT_FALSE(conv->Holds(v));
    // Adopting the polyline brings its vertices into the store too, at the same addresses, so the
    // pointer taken earlier stays good until the drop.
    TkwDXFEntity* adopted = conv->Adopt(std::move(detached));
    EXPECT_TRUE(conv->Holds(v));
    conv->DropObject(adopted);
    EXPECT_FALSE(conv->Holds(v));
}

TEST_F(PolylineInDatabase, FreeingCallsLeaveNothingNamingTheVerticesTheyDropped) {
    // The numbers in dropped are indexes into vertices. The last field is the vertex count
    // expected afterwards, or -1 when the polyline itself is gone and must not be asked.
    struct Case {
        std::string name;
        std::function<void(PolylineInDatabase&)> call;
        std::vector<int> dropped;
        int32_t left;
    };
    const std::vector<Case> cases{
        {"a vertex freed", [](PolylineInDatabase& t) { t.vertices[1]->Free(); }, {1}, 2},
        {"a vertex taken out, then freed",
         [](PolylineInDatabase& t) { t.poly->DeleteEntity(1)->Free(); },
         {1},
         2},
        // The reader's way: it drops an object it placed when it finds it damaged.
        {"a vertex dropped by the database",
         [](PolylineInDatabase& t) { t.conv->DropObject(t.vertices[1]); },
         {1},
         2},
        {"the polyline cleared", [](PolylineInDatabase& t) { t.poly->Clear(true); }, {0, 1, 2}, 0},
        {"the polyline removed",
         [](PolylineInDatabase& t) { t.conv->RemoveEntity(t.poly, true); },
         {0, 1, 2},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages the database, so the next one gets a new one. The list is cleared by
        // hand because SetUp appends to it and the old pointers no longer hold. The framework's
        // own TearDown cleans up after the last case.
        TearDown();
        vertices.clear();
        SetUp();
        std::vector<const TkwDXFEntity*> dropped;
        // The addresses are collected before the call, since the objects can't be asked for
        // afterwards.
        for (int i : c.dropped) dropped.push_back(vertices[size_t(i)]);
        c.call(*this);
        ExpectGone(dropped);
        if (c.left >= 0) {
            EXPECT_EQ(poly->VertexCount(), c.left);
            for (const TkwDXFEntity* e : dropped) EXPECT_EQ(poly->IndexOfEntity(e), -1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Width outlines

std::vector<TFPoint> Quad(const TkwDXFPolyline& pl, int k) {
    // The outline has four points for each segment: right start, right end, left end, left start,
    // seen along the segment. The caller must first make sure that the outline exists and has
    // segment k.
    const TFPointList& a = *pl.Arrows();
    return {a[4 * k], a[4 * k + 1], a[4 * k + 2], a[4 * k + 3]};
}

// Half the width is 1, so the edges meet outside at (11, -1) and inside at (9, 1). Both quads use
// these same two points, which leaves no gap or overlap at the corner.
TEST(WideOutline, RightAngleCornerSharesMitrePoints) {
    FakeConverter conv;
    auto pl = MakePolyline({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}});
    pl->SetGlobalWidth(2);
    pl->LoadHooks(&conv);
    ASSERT_NE(pl->Arrows(), nullptr);
    ASSERT_EQ(pl->Arrows()->Count(), 8);
    const auto a = Quad(*pl, 0), b = Quad(*pl, 1);
    ExpectPolylineNear(a[0], {0, -1, 0});
    ExpectPolylineNear(a[1], {11, -1, 0});
    ExpectPolylineNear(a[2], {9, 1, 0});
    ExpectPolylineNear(b[0], {11, -1, 0});
    ExpectPolylineNear(b[3], {9, 1, 0});
    ExpectPolylineNear(b[1], {11, 10, 0});
    EXPECT_NEAR(pl->Box().Right, 11, 1e-9);  // the outline widens the box
}

// The path turns by about 174 degrees. Mitre points would lie some 20 units away from the corner
// for a half width of 1, so both segments end square at (10, -1) and (10, 1) instead.
TEST(WideOutline, HairpinStaysUnjoined) {
    FakeConverter conv;
    auto pl = MakePolyline({{{0, 0, 0}}, {{10, 0, 0}}, {{0, 1, 0}}});
    pl->SetGlobalWidth(2);
    pl->LoadHooks(&conv);
    ASSERT_EQ(pl->Arrows()->Count(), 8);
    const auto a = Quad(*pl, 0);
    ExpectPolylineNear(a[1], {10, -1, 0});
    ExpectPolylineNear(a[2], {10, 1, 0});
}

TEST(WideOutline, TaperAndArcLimits) {
    FakeConverter conv;
    // The width grows from 0 to 4, so the half width runs from 0 to 2 and the two starting points
    // fall together at the origin.
    auto taper = MakePolyline({{{0, 0, 0}, 0, 0, 4}, {{10, 0, 0}}});
    taper->LoadHooks(&conv);
    ASSERT_EQ(taper->Arrows()->Count(), 4);
    const auto q = Quad(*taper, 0);
    ExpectPolylineNear(q[0], {0, 0, 0});
    ExpectPolylineNear(q[1], {10, -2, 0});
    ExpectPolylineNear(q[2], {10, 2, 0});
    ExpectPolylineNear(q[3], {0, 0, 0});

    // A half circle of radius 1 with width 5: half widths limited to the radius.
    auto arc = MakePolyline({{{0, 0, 0}, 1, 5, 5}, {{2, 0, 0}}});
    arc->LoadHooks(&conv);
    ASSERT_NE(arc->Arrows(), nullptr);
    // Half of width 5 is 2.5, more than the radius of 1. Limited to 1, the inner edge shrinks to
    // the centre (1, 0) and the outer edge lies at distance 2; no point may cross to the far side.
    for (const TFPoint& p : *arc->Arrows()) {
        const double d = std::hypot(p.X - 1, p.Y);
        EXPECT_TRUE(std::fabs(d) < 1e-9 || std::fabs(d - 2) < 1e-9) << p.X << "," << p.Y;
    }

    auto thin = MakePolyline({{{0, 0, 0}}, {{1, 0, 0}}});
    thin->LoadHooks(&conv);
    // Without any width there is no outline list at all, not an empty one, so callers have to test
    // for null.
    EXPECT_EQ(thin->Arrows(), nullptr);
}

TEST(WideOutline, ElevatedAndExtruded) {
    FakeConverter conv;
    auto pl = MakePolyline({{{0, 0, 0}}, {{10, 0, 0}}});
    pl->SetGlobalWidth(2);
    pl->SetElevation(3);
    pl->SetExtrusion({0, 0, -1});
    pl->LoadHooks(&conv);
    ASSERT_EQ(pl->Arrows()->Count(), 4);
    // The outline is built in the polyline's own plane and then mapped: (0, -1, 3) becomes (0, -1,
    // -3). Built after the mapping, with the segment running towards -X, the first point would lie
    // at Y = +1.
    ExpectPolylineNear(Quad(*pl, 0)[0], {0, -1, -3});
    ExpectPolylineNear(pl->GetPolyPoint(1), {-10, 0, -3});
}

}  // namespace
}  // namespace ravlin
