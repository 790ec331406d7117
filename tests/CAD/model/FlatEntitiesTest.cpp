/*
 * Checks the flat entities, which gather many polylines, lines or hatch polygons of one colour
 * into a single entity, and can expand it again. Points run on in one sequence, and a separate
 * list of counts tells where each piece ends. Accepts tells whether another entity may join, Add
 * appends it, and BuildGeneratedGroup, called after LoadHooks, makes separate entities from counts
 * and points. The fixture owns the source entities and hands out plain pointers to them.
 */
#include "CAD/model/FlatEntities.h"

#include <gtest/gtest.h>

#include <vector>

#include "AreaFixtures.h"
#include "CAD/model/Group.h"
#include "CAD/model/Hatches.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;
using testing::GeneratedGroups;

// Copies the counts into a vector so that they can be compared with a literal list.
std::vector<int32_t> Counts(const TkwFlatEntity& flat) {
    return {flat.Counts().begin(), flat.Counts().end()};
}

class FlatEntities : public ::testing::Test {
protected:
    TkwDXFPolyline* Polyline(std::vector<TFPoint> points, bool closed = false, uint32_t colour = 1,
                             double weight = 0.25) {
        auto poly = testing::MakeLWPolyline(points, closed);
        poly->SetColorCAD({acIndexColor, colour, {}});
        poly->SetLineWeight(weight);
        return Keep(std::move(poly));
    }

    // Each loop becomes a boundary list of its own and is given without a closing point. The flat
    // hatch's counts include one, so four corners are counted as 5 points.
    TkwCADCurvePolygon* Polygon(std::vector<std::vector<TF2DPoint>> loops, uint32_t colour = 1) {
        auto polygon = MakeEntity<TkwCADCurvePolygon>();
        for (const auto& loop : loops) {
            auto edge = std::make_unique<Tkw2DPolyline>();
            for (const TF2DPoint& p : loop) edge->AddVertex(p);
            polygon->AddBoundaryList(kBoundaryExternal)->Add(std::move(edge));
        }
        polygon->SetColorCAD({acIndexColor, colour, {}});
        return Keep(std::move(polygon));
    }

    // The plain pointer is taken before the move gives up ownership, and it stays valid for as
    // long as the fixture lives.
    template <class T>
    T* Keep(TkwOwned<T> entity) {
        entity->LoadHooks(&FConv);
        T* raw = entity.get();
        FKept.push_back(std::move(entity));
        return raw;
    }

    // Declared before FKept so that it is destroyed after it: the entities were loaded with this
    // converter and must go first.
    FakeConverter FConv;
    std::vector<TkwOwned<>> FKept;
};

TEST_F(FlatEntities, PolylinesLinesAndPolygonsBecomeCounts) {
    auto flat = MakeEntity<TkwFlatPoly>();
    EXPECT_TRUE(flat->Add(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})));
    EXPECT_TRUE(flat->Add(Polyline({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 7, 0}})));
    EXPECT_EQ(Counts(*flat), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(flat->PCount(), 7);
    EXPECT_TRUE(flat->Add(Polyline({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, true)));
    EXPECT_EQ(flat->Counts().Last(), 4);  // a closed triangle repeats its first point
    EXPECT_EQ(flat->XYLast(), (TFPoint{0, 0, 0}));
    auto line = MakeEntity<TkwDXFLine>();
    line->SetPoint({-1, -2, 0});
    line->SetPoint1({3, 9, 0});
    EXPECT_TRUE(flat->Add(line.get()));
    EXPECT_EQ(flat->Counts().Last(), 2);
    // The line reaches furthest to the left and to the top, so the box must have grown with it.
    // Colour and line weight are still those of the first polyline.
    EXPECT_EQ(flat->Box().Left, -1);
    EXPECT_EQ(flat->Box().Top, 9);
    EXPECT_EQ(flat->ColorCAD().Color, 1u);
    EXPECT_EQ(flat->LineWeight(), 0.25);
    EXPECT_FALSE(flat->Add(MakeEntity<TkwDXFPoint>().get()));

    auto hatch = MakeEntity<TkwFlatHatch>();
    EXPECT_TRUE(hatch->Add(Polygon({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}})));
    // A polygon writes its number of loops, the points in each loop, and a closing 9 that equals 5
    // + 4.
    EXPECT_EQ(Counts(*hatch), (std::vector<int32_t>{2, 5, 4, 9}));
    EXPECT_EQ(hatch->PCount(), 9);
    // A polygon without loops must be refused before anything is written, or a stray count would
    // shift the reading of those that follow.
    EXPECT_FALSE(hatch->Add(Polygon({})));  // nothing to add
    EXPECT_EQ(Counts(*hatch), (std::vector<int32_t>{2, 5, 4, 9}));
}

TEST_F(FlatEntities, AcceptsOnlyWhatFits) {
    auto flat = MakeEntity<TkwFlatPoly>();
    EXPECT_TRUE(flat->Add(Polyline({{0, 0, 0}, {1, 1, 0}})));
    // Two points are there already, and i runs from 2 to 16379, which brings the total to 16380.
    // Three more make 16383 and are accepted; ten more make 16390 and are not.
    for (int32_t i = 2; i < 16380; ++i) flat->AddSegmentPoint({double(i), 0, 0}, false);
    ASSERT_EQ(flat->PCount(), 16380);
    struct Case {
        const char* what;
        TkwDXFEntity* entity;
        bool accepted;
    } cases[] = {
        {"three more points", Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), true},
        {"ten more points", Polyline(std::vector<TFPoint>(10, TFPoint{1, 2, 0})), false},
        {"another colour", Polyline({{0, 0, 0}, {1, 0, 0}}, false, 2), false},
        {"another line weight", Polyline({{0, 0, 0}, {1, 0, 0}}, false, 1, 0.5), false},
        {"not a curve", Polygon({{{0, 0}, {1, 0}, {1, 1}}}), false},
    };
    // The polylines of another colour and another weight have only two points and would fit, so
    // each is refused for that one difference.
    for (const Case& c : cases) EXPECT_EQ(flat->Accepts(c.entity), c.accepted) << c.what;
    auto empty = MakeEntity<TkwFlatPoly>();
    empty->Add(Polyline({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(empty->LineWeight(), 0.25);

    auto hatch = MakeEntity<TkwFlatHatch>();
    TkwCADCurvePolygon* square = Polygon({{{0, 0}, {1, 0}, {1, 1}}});
    TkwCADCurvePolygon* two = Polygon({{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}});
    while (hatch->Counts().Count() < 4094) hatch->Add(square);
    // A polygon with one loop writes three counts. After 1364 of them there are 4092, still below
    // 4094, so one more lands on 4095.
    ASSERT_EQ(hatch->Counts().Count(), 4095);
    EXPECT_TRUE(hatch->Accepts(square));  // 4095 + 1
    EXPECT_FALSE(hatch->Accepts(two));    // 4095 + 2
    // Has the same size as the accepted square, so only the colour can be the reason.
    EXPECT_FALSE(hatch->Accepts(Polygon({{{0, 0}, {1, 0}, {1, 1}}}, 5)));
    EXPECT_FALSE(hatch->Accepts(Polyline({{0, 0, 0}, {1, 0, 0}})));
}

TEST_F(FlatEntities, FlatPolylinesExpandIntoLinesAndPolylines) {
    GeneratedGroups groups;
    auto flat = MakeEntity<TkwFlatPoly>();
    flat->SetColorCAD({acIndexColor, 4, {}});
    // True opens a new piece and false continues the current one.
    flat->AddSegmentPoint({0, 0, 0}, true);
    flat->AddSegmentPoint({1, 0, 0}, false);
    flat->AddSegmentPoint({9, 9, 0}, true);
    flat->AddSegmentPoint({0, 5, 0}, true);
    flat->AddSegmentPoint({1, 5, 0}, false);
    flat->AddSegmentPoint({1, 6, 0}, false);
    EXPECT_EQ(Counts(*flat), (std::vector<int32_t>{2, 1, 3}));
    flat->LoadHooks(&FConv);
    EXPECT_EQ(flat->BuildGeneratedGroup(), 1);
    TkwDXFEntity* group = flat->GeneratedGroup();
    // Three pieces give two entities: the lone point at (9, 9) makes nothing, two points make a
    // line, and three make a lightweight polyline.
    ASSERT_EQ(group->Count(), 2);
    auto* line = dynamic_cast<TkwDXFLine*>(group->GetEntity(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Point1(), (TFPoint{1, 0, 0}));
    EXPECT_EQ(line->ColorCAD().Color, 4u);
    auto* poly = dynamic_cast<TkwDXFLWPolyline*>(group->GetEntity(1));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->VertexCount(), 3);
    EXPECT_EQ(poly->PointCount(), 3);

    auto flat3D = MakeEntity<TkwFlatPoly3D>();
    EXPECT_EQ(flat3D->Points(), nullptr);
    // The first point is passed with false as well, yet it opens a piece, since there is none to
    // continue.
    for (double z : {0.0, 1.0, 2.0}) flat3D->AddSegmentPoint({z, z, z}, false);
    EXPECT_EQ(flat3D->GetPointAt(2), (TFPoint{2, 2, 2}));
    flat3D->LoadHooks(&FConv);
    EXPECT_EQ(flat3D->BuildGeneratedGroup(), 1);
    auto* poly3D = dynamic_cast<TkwDXFPolyline*>(flat3D->GeneratedGroup()->GetEntity(0));
    ASSERT_NE(poly3D, nullptr);
    // Z differs from vertex to vertex here, which a lightweight polyline with its single elevation
    // cannot hold, so the result is a 3D polyline of the older type.
    EXPECT_EQ(poly3D->EntType(), cePolyline);
    EXPECT_TRUE(poly3D->Polyline3D());
    // Building again replaces what was made before.
    EXPECT_EQ(flat3D->BuildGeneratedGroup(), 1);
    EXPECT_EQ(flat3D->GeneratedGroup()->Count(), 1);
}

TEST_F(FlatEntities, FlatHatchesExpandIntoSolidMPolygons) {
    GeneratedGroups groups;
    auto flat = MakeEntity<TkwFlatHatch>();
    flat->Add(Polygon({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}}, 6));
    flat->Add(Polygon({{{10, 0}, {12, 0}, {11, 3}}}, 6));
    flat->LoadHooks(&FConv);
    EXPECT_EQ(flat->BuildGeneratedGroup(), 1);
    TkwDXFEntity* group = flat->GeneratedGroup();
    ASSERT_EQ(group->Count(), 2);
    // Each added polygon comes back as an MPolygon of its own with its inner loop kept. Loop
    // points include the closing one: 4 + 1 and 3 + 1.
    const struct {
        size_t loops;
        int32_t firstLoopPoints;
    } want[] = {{2, 5}, {1, 4}};
    for (int32_t i = 0; i < 2; ++i) {
        auto* mpolygon = dynamic_cast<TkwCADMPolygon*>(group->GetEntity(i));
        ASSERT_NE(mpolygon, nullptr);
        EXPECT_TRUE(mpolygon->SolidFill());
        EXPECT_EQ(mpolygon->FillStyle(), fsSolid);
        EXPECT_EQ(mpolygon->HatchStyle(), hsSolid);
        EXPECT_EQ(mpolygon->HatchName(), "SOLID");
        // The flat hatch has one colour, and it goes to the fill as well as to the entity.
        EXPECT_EQ(mpolygon->FillColor().Color, 6u);
        EXPECT_EQ(mpolygon->ColorCAD().Color, 6u);
        ASSERT_EQ(mpolygon->Boundaries().size(), want[i].loops);
        EXPECT_EQ(mpolygon->Boundaries()[0]->Count(), want[i].firstLoopPoints);
    }
}

TEST_F(FlatEntities, CopiesAndHandles) {
    auto flat = MakeEntity<TkwFlatPoly>();
    flat->Add(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    // The handle is not taken: it still reads 0 afterwards, in line with NeedsHandle being false.
    flat->SetHandle(0x55);
    EXPECT_EQ(flat->Handle(), 0u);
    EXPECT_FALSE(flat->NeedsHandle());
    auto copy = MakeEntity<TkwFlatPoly>();
    copy->AssignEntity(flat.get());
    EXPECT_EQ(Counts(*copy), Counts(*flat));
    EXPECT_EQ(copy->GetPointAt(2), (TFPoint{1, 1, 0}));
    EXPECT_EQ(copy->LineWeight(), 0.25);
    auto other = MakeEntity<TkwFlatPoly3D>();
    other->AssignEntity(flat.get());  // points of another kind stay behind
    EXPECT_EQ(Counts(*other), Counts(*flat));
    EXPECT_EQ(other->PCount(), 0);
}

}  // namespace
}  // namespace ravlin
