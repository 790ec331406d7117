/*
 * Exercises the boundary edges (lines, arcs, ellipses, polylines and splines) and the list that
 * owns them. Small builders make edges whose points are not yet computed; the tests then call
 * CalcPoints and compare the flattened points, directions and parameters with hand-worked values.
 * The copy, XML and list tests share SampleEdges, so its order and data matter to more than one of
 * them. Comparing polylines with IsEdgeEqual needs CalcPoints on both sides first, which is why it
 * precedes the equality checks. Class registration has to come before a class is looked up by its
 * XML node name.
 */
#include "CAD/model/BoundaryCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "CAD/base/CurveGenerator.h"

namespace ravlin {
namespace {

// Compares each coordinate on its own with an absolute tolerance. EXPECT is used rather than
// ASSERT, so a miss in X still reports Y and the calling test goes on to its next point.
void ExpectCurveNear(const TF2DPoint& got, const TF2DPoint& want, const std::string& what,
                     double eps = 1e-9) {
    EXPECT_NEAR(got.X, want.X, eps) << what;
    EXPECT_NEAR(got.Y, want.Y, eps) << what;
}

// Gives the expected point on a circle about the origin, with the angle in degrees running
// counter-clockwise from +X. AtAngle(90, 2) is (0, 2) up to rounding, so results have to be
// compared with a tolerance.
TF2DPoint AtAngle(double degrees, double r = 1) {
    const double a = degrees * std::numbers::pi / 180;
    return {r * std::cos(a), r * std::sin(a)};
}

// Passes the angles on in degrees exactly as given. For a clockwise arc they are measured the
// other way round, so Arc(30, 60, false) starts at -30 on the plane. CalcPoints is left to the
// caller.
std::unique_ptr<Tkw2DArc> Arc(double start, double end, bool ccw, double r = 1,
                              TF2DPoint centre = {}) {
    auto arc = std::make_unique<Tkw2DArc>();
    arc->SetCenterPoint(centre);
    arc->SetRadius(r);
    arc->SetStartParam(start);
    arc->SetEndParam(end);
    arc->SetCounterClockWise(ccw);
    return arc;
}

// Adds vertices only: bulges, the closed flag and CalcPoints are left to the caller, since a bulge
// attaches to whichever vertex was added last.
std::unique_ptr<Tkw2DPolyline> Polyline(std::initializer_list<TF2DPoint> vertices) {
    auto poly = std::make_unique<Tkw2DPolyline>();
    for (const TF2DPoint& v : vertices) poly->AddVertex(v);
    return poly;
}

// Checks both ends and the middle, because the ends alone could not tell an arc from its
// complement, or a whole circle from a single point. For the 30, 30 case the middle is 30 + 180 =
// 210.
TEST(BoundaryArc, FlattensFromStartToEnd) {
    struct Case {
        const char* what;
        std::unique_ptr<Tkw2DArc> arc;
        TF2DPoint first, middle, last;
    };
    // Reversing 10..80 gives a clockwise arc with parameters 280..350. Clockwise angles count
    // negatively, so it runs from -280, which is 80, to -350, which is 10: the same curve walked
    // backwards.
    auto reversed = Arc(10, 80, true);
    reversed->Reverse(true);
    Case cases[] = {
        {"counter-clockwise 0..90", Arc(0, 90, true), {1, 0}, AtAngle(45), {0, 1}},
        {"equal angles: a whole circle", Arc(30, 30, true), AtAngle(30), AtAngle(210), AtAngle(30)},
        {"clockwise 30, 60 runs from -30 down to -60", Arc(30, 60, false), AtAngle(-30),
         AtAngle(-45), AtAngle(-60)},
        {"reverse of counter-clockwise 10..80", std::move(reversed), AtAngle(80), AtAngle(45),
         AtAngle(10)},
        {"about a centre, radius 2",
         Arc(90, 180, true, 2, {5, 5}),
         {5, 7},
         {5 - std::sqrt(2.0), 5 + std::sqrt(2.0)},
         {3, 5}},
    };
    for (Case& c : cases) {
        c.arc->CalcPoints();
        // 49 points make 48 equal steps, so index 24 is the exact middle. The assertion stops the
        // test before that index is read from a list of another length.
        ASSERT_EQ(c.arc->Count(), 49) << c.what;
        ExpectCurveNear(c.arc->StartPoint(), c.first, c.what);
        ExpectCurveNear(c.arc->GetPoints(24), c.middle, c.what);
        ExpectCurveNear(c.arc->EndPoint(), c.last, c.what);
    }
}

// Turning an arc swaps and mirrors its angles as well as flipping the direction: the new start is
// 360 - 80 = 280 and the new end is 360 - 10 = 350. An ellipse keeps its direction and both
// parameters even when recalculation is asked for, so callers cannot rely on Reverse to turn one.
TEST(BoundaryArc, ReverseTurnsArcsButNotEllipses) {
    auto arc = Arc(10, 80, true);
    arc->Reverse(false);
    EXPECT_FALSE(arc->CounterClockWise());
    EXPECT_EQ(arc->StartParam(), 280);
    EXPECT_EQ(arc->EndParam(), 350);
    EXPECT_EQ(arc->Points(), nullptr);  // no recalculation asked for

    Tkw2DEllipse ellipse;
    ellipse.SetStartParam(10);
    ellipse.SetEndParam(80);
    ellipse.SetCounterClockWise(true);
    ellipse.Reverse(true);
    EXPECT_TRUE(ellipse.CounterClockWise());
    EXPECT_EQ(ellipse.StartParam(), 10);
    EXPECT_EQ(ellipse.EndParam(), 80);
}

// The major point is an offset from the centre and the radius is the ratio of minor to major axis,
// so here the half axes are 2 and 1 about (1, 1).
TEST(BoundaryEllipse, AnglesBecomeParametersWhenAsked) {
    Tkw2DEllipse ellipse;
    ellipse.SetCenterPoint({1, 1});
    ellipse.SetMajorPoint({2, 0});
    ellipse.SetRadius(0.5);
    ellipse.SetCounterClockWise(true);
    ellipse.SetStartParam(45);
    ellipse.SetEndParam(180);
    EXPECT_TRUE(ellipse.IsAngleInParam());
    ellipse.CalcPoints();
    // The first point lies on the ray at 45 degrees, not at parameter 45.
    const TF2DPoint p = ellipse.StartPoint();
    // Equal offsets from the centre mean the 45 degree ray. The point there is about (0.894,
    // 0.894) from the centre, whereas parameter 45 would give (1.414, 0.707) and fail.
    EXPECT_NEAR(p.X - 1, p.Y - 1, 1e-9);
    ExpectCurveNear(ellipse.EndPoint(), {-1, 1}, "end at 180");

    // With the flag off, the values go in as ellipse parameters without conversion. The minor axis
    // lies 90 degrees counter-clockwise from the major one, so with the major axis on +Y it points
    // to -X and parameter 90 lands at (1 - 1, 1) = (0, 1).
    ellipse.SetIsAngleInParam(false);
    ellipse.SetMajorPoint({0, 2});  // the major axis turned to +Y
    ellipse.SetStartParam(0);
    ellipse.SetEndParam(90);
    ellipse.CalcPoints();
    ExpectCurveNear(ellipse.StartPoint(), {1, 3}, "parameter 0 on the major axis");
    ExpectCurveNear(ellipse.EndPoint(), {0, 1}, "parameter 90 on the minor axis");
}

// AddBulge takes no index: it sets the bulge of the last vertex added, and the earlier vertices
// read as 0. Lookups past the end return 0 or a default point instead of failing. 0.5 is exact in
// float, so it can be compared with EXPECT_EQ.
TEST(BoundaryPolyline, BulgesBelongToTheLatestVertex) {
    auto poly = Polyline({{0, 0}, {1, 0}, {2, 0}});
    poly->AddBulge(0.5f);
    ASSERT_EQ(poly->BulgeCount(), 3);
    EXPECT_EQ(poly->GetBulge(0), 0);
    EXPECT_EQ(poly->GetBulge(1), 0);
    EXPECT_EQ(poly->GetBulge(2), 0.5);
    EXPECT_EQ(poly->GetBulge(7), 0);
    EXPECT_TRUE(poly->HasBulge());
    ExpectCurveNear(*poly->GetLastVertex(), {2, 0}, "last vertex");
    ExpectCurveNear(poly->GetVertex(9), {}, "past the end");
    poly->Clear();
    EXPECT_EQ(poly->GetLastVertex(), nullptr);
    EXPECT_FALSE(poly->HasBulge());
}

TEST(BoundaryPolyline, LastBulgeClosesBackToTheFirstVertex) {
    auto poly = Polyline({{0, 0}, {10, 0}});
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees, and a
    // positive one turns counter-clockwise. From (10, 0) to (0, 0) that is a circle about (5, 0)
    // with radius 5, passing through (5, 5).
    poly->AddBulge(1);  // a half circle from (10, 0) back to (0, 0)
    EXPECT_FALSE(poly->Closed());
    poly->CalcPoints();
    // One point for the first vertex plus 49 for the arc. The arc begins at index 1, which puts
    // its middle at 1 + 24 = 25. The closing arc is drawn although the polyline is not flagged
    // closed.
    ASSERT_EQ(poly->Count(), 50);
    ExpectCurveNear(poly->GetPoints(0), {0, 0}, "first vertex");
    ExpectCurveNear(poly->GetPoints(1), {10, 0}, "arc start");
    ExpectCurveNear(poly->GetPoints(25), {5, 5}, "top of the arc", 1e-6);
    ExpectCurveNear(poly->StartPoint(), {0, 0}, "start");
    ExpectCurveNear(poly->GetPoints(49), {0, 0}, "arc end");
    // EndPoint differs from the last flattened point here: the points finish at (0, 0), yet the
    // reported end is the last vertex.
    ExpectCurveNear(poly->EndPoint(), {10, 0}, "the end point is the last vertex");
}

// Runs the same controls through the generator directly and expects identical points from the
// spline. This pins which generator call each degree uses, with the step of 1/24 for degree 3, and
// leaves the shape of the curve itself to the generator.
TEST(BoundarySpline, DegreePicksTheFlattening) {
    const TFPoint controls[] = {{0, 0, 0}, {1, 3, 0}, {3, 3, 0}, {4, 0, 0}};
    const float knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int degree : {2, 3}) {
        Tkw2DSpline spline;
        spline.SetDegree(uint8_t(degree));
        for (const TFPoint& c : controls) spline.AddControl({c.X, c.Y});
        for (float k : knots) spline.AddKnot(k);
        spline.CalcPoints();

        TF2DPointList want;
        TkwGeneratorShapeEdge generator;
        generator.SetBaseList(&want);
        if (degree == 2)
            generator.CreateBSpline(controls, knots, {}, 2);
        else
            generator.CreateSplineByKnots(controls, knots, 1.0 / 24);
        // Without this, two empty lists would compare as equal and the loop would check nothing.
        ASSERT_GT(want.Count(), 2);
        ASSERT_EQ(spline.Count(), want.Count()) << "degree " << degree;
        for (int32_t i = 0; i < want.Count(); ++i)
            ExpectCurveNear(spline.GetPoints(i), want[i], "degree " + std::to_string(degree));
    }
}

// Equality depends on kind, direction and data: a line does not equal its own reverse. Polylines
// with the same vertices still compare unequal until their points have been computed, so the same
// pair is checked before and after CalcPoints.
TEST(BoundaryCurves, EdgeEquality) {
    Tkw2DLine line({0, 0}, {1, 1});
    Tkw2DLine same({0, 0}, {1, 1});
    Tkw2DLine turned({1, 1}, {0, 0});
    auto arc = Arc(0, 90, true);
    auto sameArc = Arc(0, 90, true);
    auto clockwise = Arc(0, 90, false);
    Tkw2DEllipse ellipse;
    auto poly = Polyline({{0, 0}, {1, 0}, {1, 1}});
    auto samePoly = Polyline({{0, 0}, {1, 0}, {1, 1}});
    struct Case {
        const char* what;
        const Tkw2DCurve* a;
        const Tkw2DCurve* b;
        bool equal;
    } cases[] = {
        {"same lines", &line, &same, true},
        {"a line and its reverse", &line, &turned, false},
        {"a line and an arc", &line, arc.get(), false},
        {"same arcs", arc.get(), sameArc.get(), true},
        {"other direction", arc.get(), clockwise.get(), false},
        {"an arc and an ellipse", arc.get(), &ellipse, false},
        {"polylines without points", poly.get(), samePoly.get(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a->IsEdgeEqual(c.b), c.equal) << c.what;
    poly->CalcPoints();
    samePoly->CalcPoints();
    EXPECT_TRUE(poly->IsEdgeEqual(samePoly.get()));
    // The bulge goes to the last vertex, (1, 1), and adds an arc back to the start. The points
    // have to be recomputed, as the ones from the earlier call do not include it.
    samePoly->AddBulge(0.25f);
    samePoly->CalcPoints();
    EXPECT_FALSE(poly->IsEdgeEqual(samePoly.get()));
}

// Each kind of edge, filled with data that sets every field it has.
std::vector<std::unique_ptr<Tkw2DCurve>> SampleEdges() {
    // The order is relied on by the list test below, which expects the line at index 0 and the arc
    // at index 1. Add new kinds at the end and adjust the counts there.
    std::vector<std::unique_ptr<Tkw2DCurve>> edges;
    edges.push_back(std::make_unique<Tkw2DLine>(TF2DPoint{1, 2}, TF2DPoint{3, -4}));
    edges.push_back(Arc(15, 200, true, 2.5, {1, 1}));
    auto ellipse = std::make_unique<Tkw2DEllipse>();
    ellipse->SetCenterPoint({2, 3});
    ellipse->SetMajorPoint({4, 1});
    ellipse->SetRadius(0.25);
    ellipse->SetStartParam(10);
    ellipse->SetEndParam(300);
    ellipse->SetCounterClockWise(true);
    edges.push_back(std::move(ellipse));
    auto poly = Polyline({{0, 0}, {5, 0}, {5, 5}});
    // Has to stand between the two vertex calls: it bulges the edge that leaves (5, 5), not the
    // one that closes the polyline from (0, 5).
    poly->AddBulge(-0.5f);
    poly->AddVertex({0, 5});
    poly->SetClosed(true);
    edges.push_back(std::move(poly));
    auto spline = std::make_unique<Tkw2DSpline>();
    spline->SetDegree(2);
    spline->SetRational(true);
    for (TF2DPoint c : {TF2DPoint{0, 0}, TF2DPoint{2, 4}, TF2DPoint{4, 0}}) spline->AddControl(c);
    // Three controls of degree 2 take 3 + 2 + 1 = 6 knots, and there is one weight for each
    // control.
    for (float k : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f}) spline->AddKnot(k);
    for (float w : {1.f, 0.5f, 1.f}) spline->AddWeight(w);
    edges.push_back(std::move(spline));
    return edges;
}

// Takes each sample through Copy and through XML, and demands the same class and an equal edge
// each time. A field lost on either way shows up as inequality, provided IsEdgeEqual or the
// computed points depend on it.
TEST(BoundaryCurves, CopiesAndXmlKeepEveryEdge) {
    // Fills the registry that FindRegisteredClass searches below; without it the node names could
    // not be relied on to resolve to a class.
    RegisterBoundaryCurveClasses();
    for (const auto& edge : SampleEdges()) {
        const std::string name = edge->GetXMLName();
        edge->CalcPoints();
        std::unique_ptr<Tkw2DCurve> copy = edge->Copy();
        ASSERT_TRUE(copy) << name;
        EXPECT_EQ(&copy->ClassType(), &edge->ClassType()) << name;
        copy->CalcPoints();
        EXPECT_TRUE(copy->IsEdgeEqual(edge.get())) << name;

        TkwNode parent;
        TkwNode* node = edge->ToXML(&parent, {});
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(FindRegisteredClass(node->Name()), &edge->ClassType()) << name;
        // The node name is the only thing that selects the class, just as when a file is read. The
        // object stays owned here, and the cast pointer below merely borrows it.
        std::unique_ptr<TkwObject> object = FindRegisteredClass(node->Name())->Create();
        auto* read = dynamic_cast<Tkw2DCurve*>(object.get());
        ASSERT_NE(read, nullptr) << name;
        TkwNode errors;
        // Problems met while reading are collected as children of this node, so both the return
        // code and an empty error list are required.
        TkwResultNode result(&errors);
        EXPECT_EQ(read->FromXML(node, &result), 0) << name;
        EXPECT_EQ(errors.ChildNodesCount(), 0) << name;
        read->CalcPoints();
        // The arc flags are not written: a read arc runs counter-clockwise only when told.
        if (auto* arc = dynamic_cast<Tkw2DArc*>(read)) {
            // The samples that carry a direction were all built counter-clockwise. The points have
            // to be computed again because the call above ran before the direction was set.
            arc->SetCounterClockWise(true);
            arc->CalcPoints();
        }
        EXPECT_TRUE(read->IsEdgeEqual(edge.get())) << name;
    }
}

// What other readers of the file see: plain points with Z 0 and numbers, under fixed names.
TEST(BoundaryCurves, XmlNamesTheDataOfLinesArcsAndEllipses) {
    Tkw2DLine line({1, 2}, {3, 4});
    Tkw2DEllipse ellipse;
    ellipse.SetCenterPoint({5, 6});
    ellipse.SetMajorPoint({7, 0});
    ellipse.SetRadius(0.5);
    ellipse.SetStartParam(10);
    ellipse.SetEndParam(20);
    struct Point {
        const char* name;
        TFPoint value;
    };
    struct Number {
        const char* name;
        double value;
    };
    // The cases borrow pointers to the locals above. Empty lists simply skip their loop, so a line
    // is checked for points only.
    const struct {
        Tkw2DCurve* edge;
        std::vector<Point> points;
        std::vector<Number> numbers;
    } cases[] = {
        {&line, {{"StartPoint", {1, 2, 0}}, {"EndPoint", {3, 4, 0}}}, {}},
        {&ellipse,
         {{"CenterPoint", {5, 6, 0}}, {"MajorPoint", {7, 0, 0}}},
         {{"Radius", 0.5}, {"StartParam", 10}, {"EndParam", 20}}},
    };
    for (const auto& c : cases) {
        TkwNode parent;
        TkwNode* node = c.edge->ToXML(&parent, {});
        ASSERT_NE(node, nullptr);
        for (const Point& p : c.points) {
            SCOPED_TRACE(p.name);
            ASSERT_NE(node->GetAttributeByName(p.name), nullptr);
            EXPECT_EQ(node->GetAttributeByName(p.name)->ValueAsFPoint(), p.value);
        }
        for (const Number& n : c.numbers) {
            SCOPED_TRACE(n.name);
            ASSERT_NE(node->GetAttributeByName(n.name), nullptr);
            EXPECT_DOUBLE_EQ(node->GetAttributeByName(n.name)->ValueAsDouble(), n.value);
        }
    }
}

TEST(BoundaryCurves, PolylineXmlWritesBulgesWhereTheyMatter) {
    auto poly = Polyline({{0, 0}, {5, 0}});
    poly->AddBulge(0.5f);
    // Counts the vertex nodes that carry a Bulge attribute at all, whatever its value.
    const auto bulges = [](TkwNode* node) {
        int n = 0;
        TkwNodeSample* list = node->GetChildByName("Vertexes");
        for (int32_t i = 0; i < list->ChildNodesCount(); ++i)
            if (list->GetChildNode(i)->GetAttributeByName("Bulge")) ++n;
        return n;
    };
    TkwNode parent;
    // The first vertex has bulge 0 and the second 0.5. A plain write leaves out the zero, giving 1
    // attribute; asking for default values writes both, giving 2.
    EXPECT_EQ(bulges(poly->ToXML(&parent, {})), 1);
    EXPECT_EQ(bulges(poly->ToXML(&parent, {xmlGetDefaultValue})), 2);
    Tkw2DPolyline empty;
    TkwNode* help = empty.ToXML(&parent, {xmCallHelp});
    EXPECT_EQ(help->GetChildByName("Vertexes")->ChildNodesCount(), 1);  // the sample vertex

    // A count bigger than the vertices given sizes nothing past them.
    TkwNode* node = poly->ToXML(&parent, {});
    // The Count attribute now claims two billion vertices while two nodes exist. Reading has to go
    // by the nodes, or it would try to reserve memory for the claimed number.
    node->GetChildByName("Vertexes")->GetAttributeByName("Count")->SetValueAsInt(2000000000);
    Tkw2DPolyline read;
    EXPECT_EQ(read.FromXML(node, nullptr), 0);
    EXPECT_EQ(read.VertexCount(), 2);
    EXPECT_EQ(read.GetBulge(1), 0.5);
}

TEST(BoundaryList, CopiesOwnTheirEdges) {
    auto source = std::make_unique<Tkw2DBoundaryList>();
    source->SetBoundaryType(7);
    for (auto& edge : SampleEdges()) source->Add(std::move(edge));
    source->Add(nullptr);

    Tkw2DBoundaryList copy;
    // Copies six entries starting at source index 1. Source 1 to 4 become copy 0 to 3, the null at
    // 5 becomes entry 4, and index 6 does not exist, so entry 5 is null. The count stays as
    // requested.
    copy.CopyFrom(*source, 1, 6);
    ASSERT_EQ(copy.Count(), 6);
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_NE(copy.Items(i), nullptr);
        EXPECT_NE(copy.Items(i), source->Items(i + 1));
        EXPECT_EQ(&copy.Items(i)->ClassType(), &source->Items(i + 1)->ClassType());
    }
    EXPECT_EQ(copy.Items(4), nullptr);  // the null entry
    EXPECT_EQ(copy.Items(5), nullptr);  // past the source's end

    Tkw2DBoundaryList assigned;
    assigned.AssignBoundary(*source);
    EXPECT_EQ(assigned.BoundaryType(), 7);
    // AssignBoundary differs from CopyFrom in this: it drops nulls, so positions can shift against
    // the source.
    EXPECT_EQ(assigned.Count(), 5);  // the null entry is not copied

    // Both paths free their own edges: the sanitizer build sees a double free here otherwise.
    source.reset();
    EXPECT_EQ(copy.Items(0)->EdgeType(), etArc);
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);

    // Delete hands the edge back to the caller rather than freeing it, which lets the same object
    // be inserted again.
    std::unique_ptr<Tkw2DCurve> taken = assigned.Delete(0);
    EXPECT_EQ(taken->EdgeType(), etLine);
    EXPECT_EQ(assigned.Count(), 4);
    // An index past the end appends: with 4 entries left, the line lands at index 4.
    assigned.Insert(99, std::move(taken));
    EXPECT_EQ(assigned.Items(4)->EdgeType(), etLine);
    // Growing from 5 to 7 fills the new places with null, so code that walks a list has to expect
    // null entries.
    assigned.SetCount(7);
    EXPECT_EQ(assigned.Items(6), nullptr);
}

}  // namespace
}  // namespace ravlin
