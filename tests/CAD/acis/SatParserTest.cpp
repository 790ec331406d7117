/*
 * Runs SAT texts built in memory through TkwSATParser and checks the tree, the wire pictures and
 * the header that come out. A test takes records from SatBoxes or lays them out with SatBuilder,
 * may rewrite some through Records(), turns them into lines with Lines() and hands those to Parse,
 * which uses a fresh parser and sink for each call. A record's place in Records() is the number
 * that references give, so edits made there change records in place. The line splitter, the line
 * decoder and the token reader are also tested directly.
 */
#include "CAD/acis/SatParser.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/CAD/acis/SatSamples.h"

namespace {

using namespace ravlin;
using qeltest::Pt;
using qeltest::Ref;
using qeltest::SatBuilder;

// Keeps a copy of each picture in the order it arrives, but split by kind, so the order between a
// line and an ellipse is lost.
struct RecordingSink : TkwSatWireSink {
    int Markers = 0;
    std::vector<std::pair<TFPoint, TFPoint>> Lines;
    std::vector<TkwSatWireEllipse> Ellipses;
    std::vector<TkwSatWireSpline> Splines;
    void AddLoopMarker() override { ++Markers; }
    void AddLine(const TFPoint& a, const TFPoint& b) override { Lines.emplace_back(a, b); }
    void AddEllipse(const TkwSatWireEllipse& e) override { Ellipses.push_back(e); }
    void AddSpline(const TkwSatWireSpline& s) override { Splines.push_back(s); }
};

// What a test reads after parsing. The parser and its input are local to Parse and gone by then,
// so the tree must not depend on either.
struct ParseResult {
    bool Ok = false;
    TkwBrepRoot Root;
    RecordingSink Sink;
    TkwSATFileHeader Header;
};

// The defaults suit the plain text that Lines() gives. A failed parse is still returned, with Ok
// false and whatever the walk had put into the tree, so tests can check what was kept.
std::unique_ptr<ParseResult> Parse(const std::vector<std::string>& lines, bool satDirect = true,
                                   bool decoded = true) {
    auto r = std::make_unique<ParseResult>();
    TkwSatData data;
    data.Lines = lines;
    data.SATDirect = satDirect;
    data.Decoded = decoded;
    TkwSATParser parser;
    r->Ok = parser.Parse(data, r->Root, &r->Sink);
    r->Header = parser.Header();
    return r;
}

// Sums over all levels, so it also works on the partial tree of a failed parse and gives 0 without
// a body.
size_t CountFaces(const TkwBrepRoot& root) {
    size_t n = 0;
    for (auto& body : root.Body())
        for (auto& lump : body->Lumps())
            for (auto& shell : lump->Shell()) n += shell->Face().size();
    return n;
}

// Uses at() at each level, so an empty level throws and fails the test instead of reading past the
// end. The reference is good only as long as root lives.
const TkwBrepFace& FirstFace(const TkwBrepRoot& root) {
    return *root.Body().at(0)->Lumps().at(0)->Shell().at(0)->Face().at(0);
}

// Compares each coordinate with an absolute margin of 1e-9, which absorbs the rounding of
// transformed corners such as 46.49 + 1.
bool Same(const TFPoint& a, const TFPoint& b) {
    return std::abs(a.X - b.X) < 1e-9 && std::abs(a.Y - b.Y) < 1e-9 && std::abs(a.Z - b.Z) < 1e-9;
}

// The records of a lump down to its one coedge.
struct LumpRecords {
    int Lump, Shell, Face, Loop, Coedge;
};

// Sets a lump's records with each reference SHIFT records further on: the lump names the lump
// NEXT (none, unshifted, when negative), its shell and BODY; below it one face of one loop of
// one coedge, its own neighbour both ways, on EDGE.
void SetLump(SatBuilder& b, const LumpRecords& l, int next, int body, int edge, int shift) {
    // Only the references move; each record is still written at its true number. With shift 1 a
    // lump whose shell is record 14 says $15, which is right again once the parser takes it one
    // lower.
    const auto at = [shift](int record) { return Ref(record + shift); };
    b.Set(l.Lump, "lump", (next < 0 ? Ref(-1) : at(next)) + " " + at(l.Shell) + " " + at(body));
    b.Set(l.Shell, "shell", "$-1 $-1 " + at(l.Face) + " $-1 " + at(l.Lump));
    b.Set(l.Face, "face", "$-1 " + at(l.Loop) + " " + at(l.Shell) + " $-1 $-1 forward single");
    b.Set(l.Loop, "loop", "$-1 " + at(l.Coedge) + " " + at(l.Face));
    b.Set(
        l.Coedge, "coedge",
        at(l.Coedge) + " " + at(l.Coedge) + " $-1 " + at(edge) + " forward " + at(l.Loop) + " $-1");
}

// The edge of a lump's first coedge.
const TkwBrepEdge& EdgeOf(const TkwBrepLump& lump) {
    return *lump.Shell().at(0)->Face().at(0)->Loops().at(0)->CoEdges().at(0)->Edges().at(0);
}

// A box has 6 faces with one loop of 4 coedges each, which makes 24 coedges over 12 edges. The
// sink therefore gets 6 loop markers, one per face, and 24 lines, one per coedge.
TEST(SatParser, UnitBoxGivesItsTopologyAndTwentyFourWireLines) {
    auto r = Parse(qeltest::SatBoxes(1).Lines());
    ASSERT_TRUE(r->Ok);
    ASSERT_EQ(r->Root.Body().size(), 1u);
    ASSERT_EQ(CountFaces(r->Root), 6u);
    for (auto& face : r->Root.Body()[0]->Lumps()[0]->Shell()[0]->Face()) {
        ASSERT_EQ(face->Loops().size(), 1u);
        ASSERT_EQ(face->Loops()[0]->CoEdges().size(), 4u);
        ASSERT_NE(face->Sufface(), nullptr);
        EXPECT_EQ(face->Sufface()->BrepEntType(), sePlaneSurface);
        for (auto& coedge : face->Loops()[0]->CoEdges()) {
            ASSERT_EQ(coedge->Edges().size(), 1u);
            ASSERT_NE(coedge->Edges()[0]->Curve(), nullptr);
            EXPECT_EQ(coedge->Edges()[0]->Curve()->BrepEntType(), seStraightCurve);
        }
    }
    EXPECT_EQ(r->Sink.Markers, 6);
    ASSERT_EQ(r->Sink.Lines.size(), 24u);
    // Each edge is drawn once along it and once against it by its reversed coedge.
    int matched = 0;
    // Compares ordered pairs, so an edge drawn from p to q and again from q to p counts twice: 12
    // edges give 24. A coedge drawn the wrong way round would leave its pair unmatched and lower
    // the sum.
    for (auto& a : r->Sink.Lines)
        for (auto& b : r->Sink.Lines)
            if (Same(a.first, b.second) && Same(a.second, b.first)) ++matched;
    EXPECT_EQ(matched, 24);
    const TkwBrepEdge& edge = *FirstFace(r->Root).Loops()[0]->CoEdges()[0]->Edges()[0];
    EXPECT_EQ(edge.StartParam(), 0);
    EXPECT_EQ(edge.EndParam(), 1);
    const auto& body = *r->Root.Body()[0];
    EXPECT_EQ(body.FMatrix, TFMatrix{});
    EXPECT_EQ(body.FMatrixPlus, 1.0);
}

// Numbers met again read as their texts say: more texts than are kept at once, and long texts
// that differ only in their middle character.
TEST(SatParser, LongNumbersMetAgainReadAsTheirTexts) {
    constexpr int boxes = 40;
    std::vector<std::array<double, 3>> corners;
    // Only the last digit before the point varies in x, from 123456780 to 123456789, while y moves
    // by 1000 and z by 0.123456 for each box, which supplies the many different texts.
    for (int i = 0; i < boxes; ++i)
        corners.push_back(
            {-123456780.123456 - i % 10, -98.765432 - i * 1000.0, 0.123456 * (i + 1)});
    SatBuilder b;
    const int body = b.Reserve();
    int next = -1;
    // Goes from the last box to the first, because each lump names the one after it and that
    // number must exist already. After the loop next is box 0's lump, the one the body names, so
    // lumps[i] was made from corners[i].
    for (int i = boxes - 1; i >= 0; --i)
        next = qeltest::AddSatBox(b, corners[i][0], corners[i][1], corners[i][2], 1, body, next);
    b.SetRaw(body, "body $-1 -1 $-1 " + Ref(next) + " $-1 $-1 #");
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    const auto& lumps = r->Root.Body().at(0)->Lumps();
    ASSERT_EQ(lumps.size(), size_t(boxes));
    // What the text written for v reads to.
    const auto read = [](double v) {
        const std::string text = qeltest::Num(v);
        double x = 0;
        std::from_chars(text.data(), text.data() + text.size(), x);
        return x;
    };
    for (int i = 0; i < boxes; ++i) {
        SCOPED_TRACE(i);
        for (const auto& face : lumps[i]->Shell().at(0)->Face())
            for (const auto& coedge : face->Loops().at(0)->CoEdges())
                for (const auto& edge : coedge->Edges())
                    for (const TFPoint& p : {edge->FPointA, edge->FPointB})
                        for (int k = 0; k < 3; ++k) {
                            const double v = k == 0 ? p.X : k == 1 ? p.Y : p.Z;
                            // The box is one unit long on each axis, so a coordinate is either the
                            // corner's or the corner's plus 1. Both are passed through their
                            // written text first, which allows an exact comparison.
                            EXPECT_TRUE(v == read(corners[i][k]) || v == read(corners[i][k] + 1))
                                << k << " " << v;
                        }
    }
}

// The sink is passed in as usual, yet it must stay empty: with TolvaneAvailable set the parser
// still builds the full tree of 6 faces but sends no markers or lines.
TEST(SatParser, WithAMesherNoWirePicturesAreMade) {
    TkwSatData data;
    data.Lines = qeltest::SatBoxes(1).Lines();
    data.SATDirect = true;
    data.Decoded = true;
    TkwBrepRoot root;
    RecordingSink sink;
    TkwSATParser parser;
    parser.TolvaneAvailable = true;
    ASSERT_TRUE(parser.Parse(data, root, &sink));
    EXPECT_EQ(CountFaces(root), 6u);
    EXPECT_EQ(sink.Markers, 0);
    EXPECT_TRUE(sink.Lines.empty());
}

// The header's version is corrected when the records contradict it: a text in the new layout that
// says 106 is read as 200, and one in the old layout that says 700 as 199. Where the two agree the
// stated number stays.
TEST(SatParser, ReferenceLayoutFollowsTheFirstBodyNotTheVersionNumber) {
    struct Case {
        bool newLayout;
        const char* version;
        int expectedVersion;
    };
    for (const Case& c : {Case{true, "106 0 1 0", 200}, Case{false, "700 0 1 0", 199},
                          Case{true, "700 0 1 0", 700}, Case{false, "106 0 1 0", 106}}) {
        auto r = Parse(qeltest::SatBoxes(2, c.newLayout).Lines(c.version));
        EXPECT_TRUE(r->Ok) << c.version;
        EXPECT_EQ(r->Header.Version, c.expectedVersion) << c.version;
        EXPECT_EQ(CountFaces(r->Root), 12u) << c.version;
        EXPECT_EQ(r->Sink.Lines.size(), 48u) << c.version;
    }
}

TEST(SatParser, BodyWithoutTransformGetsIdentityAndUnitScale) {
    auto r = Parse(qeltest::SatBoxes(1, true, false).Lines());
    ASSERT_TRUE(r->Ok);
    EXPECT_EQ(r->Root.Body()[0]->FMatrix, TFMatrix{});
    EXPECT_EQ(r->Root.Body()[0]->FMatrixPlus, 1.0);
}

TEST(SatParser, TransformGivesMatrixAndScale) {
    SatBuilder b = qeltest::SatBoxes(1);
    auto& records = b.Records();
    // The data is three axis rows, an origin and a scale: 0 1 0 is EX, -1 0 0 is EY, 0 0 1 is the
    // third axis, 5 6 7 is E0 and 2 the scale. The matrix keeps unit axes, because the scale goes
    // to FMatrixPlus. SatBoxes puts the transform last, which back() relies on.
    records.back() = "transform $-1 -1 0 1 0 -1 0 0 0 0 1 5 6 7 2 rotate no_reflect no_shear #";
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    const TFMatrix& m = r->Root.Body()[0]->FMatrix;
    EXPECT_TRUE(Same(m.EX, {0, 1, 0}));
    EXPECT_TRUE(Same(m.EY, {-1, 0, 0}));
    EXPECT_TRUE(Same(m.E0, {5, 6, 7}));
    EXPECT_EQ(r->Root.Body()[0]->FMatrixPlus, 2.0);
}

TEST(SatParser, TheBodysTransformPlacesItsWirePictures) {
    struct Case {
        const char* name;
        std::string transform;     // the record's data
        // In the turned case (1,1,1) becomes the sum of the three axes, (-1,1,1), is doubled to
        // (-2,2,2) and, moved by (5,6,7), ends at (3,8,9). The scale comes before the move, so the
        // origin lands on (5,6,7) and not on (10,12,14).
        TFPoint corner0, corner7;  // where the unit box's corners (0,0,0) and (1,1,1) go
    } cases[] = {
        {"moved",
         "1 0 0 0 1 0 0 0 1 46.49 24.6 0 1 no_rotate no_reflect no_shear",
         {46.49, 24.6, 0},
         {47.49, 25.6, 1}},
        {"turned a quarter about Z, doubled and moved",
         "0 1 0 -1 0 0 0 0 1 5 6 7 2 rotate no_reflect no_shear",
         {5, 6, 7},
         {3, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SatBuilder b = qeltest::SatBoxes(1);
        b.Records().back() = "transform $-1 -1 " + c.transform + " #";
        auto r = Parse(b.Lines());
        ASSERT_TRUE(r->Ok);
        ASSERT_EQ(r->Sink.Lines.size(), 24u);
        bool seen0 = false, seen7 = false;
        for (const auto& [a, e] : r->Sink.Lines)
            for (const TFPoint& p : {a, e}) {
                seen0 = seen0 || Same(p, c.corner0);
                seen7 = seen7 || Same(p, c.corner7);
                EXPECT_FALSE(Same(p, {1, 1, 1})) << "a corner left where the body's data has it";
            }
        EXPECT_TRUE(seen0);
        EXPECT_TRUE(seen7);
        // The tree keeps the body's own coordinates; the mesher gets the transform with it.
        const TkwBrepEdge& edge = *FirstFace(r->Root).Loops()[0]->CoEdges()[0]->Edges()[0];
        EXPECT_TRUE(Same(edge.FPointA, {0, 0, 0}));
    }
}

// Some producers count one record further from the validated first face on; the validation
// notices the record there is no face and takes that and every later reference one lower.
TEST(SatParser, ReferenceOneRecordTooFarIsTakenOneLower) {
    SatBuilder b = qeltest::SatBoxes(1);
    auto& records = b.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        // Lump and body records keep their true references, so the walk reaches the shell
        // correctly and first goes wrong at the shell's reference to its face.
        if (records[i].rfind("lump ", 0) == 0 || records[i].rfind("body ", 0) == 0) continue;
        std::string shifted;
        for (size_t p = 0; p < records[i].size(); ++p) {
            shifted += records[i][p];
            // Copies up to and including the $, then writes the number plus 1: $12 becomes $13,
            // while $-1 stays, as it names nothing. The loop goes on with the space that ends the
            // number, so a reference must be followed by one.
            if (records[i][p] != '$' || records[i][p + 1] == '-') continue;
            size_t end = records[i].find(' ', p);
            shifted += std::to_string(std::stoi(records[i].substr(p + 1, end - p - 1)) + 1);
            p = end - 1;
        }
        records[i] = shifted;
    }
    auto r = Parse(b.Lines());
    EXPECT_TRUE(r->Ok);
    EXPECT_EQ(CountFaces(r->Root), 6u);
    EXPECT_EQ(r->Sink.Lines.size(), 24u);
    EXPECT_TRUE(Same(r->Root.Body()[0]
                         ->Lumps()[0]
                         ->Shell()[0]
                         ->Face()[0]
                         ->Loops()[0]
                         ->CoEdges()[0]
                         ->Edges()[0]
                         ->FPointA,
                     {0, 0, 0}));
}

TEST(SatParser, AVertexReachedWithAndWithoutTheShiftGivesEachItsOwnPoint) {
    // The second lump's references are all one too far, so its walk takes them one lower; its
    // edge names the first lump's vertex one too far, and from there the vertex's point is
    // taken one lower too: the point record before the first lump's.
    SatBuilder b;
    const int body = b.Add("x", "");
    const int lump1 = b.Reserve(), shell1 = b.Reserve(), face1 = b.Reserve();
    const int loop1 = b.Reserve(), coedge1 = b.Reserve(), edge1 = b.Reserve();
    const int vertex = b.Reserve();
    const int shiftedPoint = b.Add("point", "5 0 0");
    const int point = b.Add("point", "1 0 0");
    // The two points have to be neighbours: one lower than the first lump's point must be the
    // other point, not some unrelated record.
    ASSERT_EQ(shiftedPoint + 1, point);
    const int circle1 = b.Add("ellipse-curve", "0 0 0 0 0 1 2 0 0 1 I I");
    const int lump2 = b.Reserve(), shell2 = b.Reserve(), face2 = b.Reserve();
    const int loop2 = b.Reserve(), coedge2 = b.Reserve(), edge2 = b.Reserve();
    const int circle2 = b.Add("ellipse-curve", "0 0 0 0 0 1 3 0 0 1 I I");
    b.SetRaw(body, "body $-1 -1 $-1 " + Ref(lump1) + " $-1 $-1 #");
    SetLump(b, {lump1, shell1, face1, loop1, coedge1}, lump2, body, edge1, 0);
    b.Set(edge1, "edge",
          Ref(vertex) + " 0 " + Ref(vertex) + " 6.28 " + Ref(coedge1) + " " + Ref(circle1) +
              " forward @7 unknown");
    b.Set(vertex, "vertex", Ref(edge1) + " " + Ref(point));
    SetLump(b, {lump2, shell2, face2, loop2, coedge2}, -1, body, edge2, 1);
    // From here vertex + 1 is taken one lower and gives the shared vertex record. That record
    // names point, written for the first lump, which one lower is shiftedPoint at (5,0,0).
    b.Set(edge2, "edge",
          Ref(vertex + 1) + " 0 " + Ref(vertex + 1) + " 6.28 " + Ref(coedge2 + 1) + " " +
              Ref(circle2 + 1) + " forward @7 unknown");
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    const auto& lumps = r->Root.Body().at(0)->Lumps();
    ASSERT_EQ(lumps.size(), 2u);
    // One vertex record yields two points, so a vertex kept for reuse must be told apart by
    // whether it was reached with the shift; by record number alone the second lump would get
    // (1,0,0).
    EXPECT_TRUE(Same(EdgeOf(*lumps[0]).FPointA, {1, 0, 0}));
    EXPECT_TRUE(Same(EdgeOf(*lumps[0]).FPointB, {1, 0, 0}));
    EXPECT_TRUE(Same(EdgeOf(*lumps[1]).FPointA, {5, 0, 0}));
    EXPECT_TRUE(Same(EdgeOf(*lumps[1]).FPointB, {5, 0, 0}));
    ASSERT_EQ(r->Sink.Ellipses.size(), 2u);
}

TEST(SatParser, AnEdgeReachedWithAndWithoutTheShiftGivesEachItsOwnRead) {
    // The second lump's references are all one too far, so its walk takes them one lower: its
    // coedge names the first lump's edge one too far, and that edge's vertex and curve are then
    // taken one lower too, each the record before the first lump's.
    SatBuilder b;
    const int body = b.Add("x", "");
    const int lump1 = b.Reserve(), shell1 = b.Reserve(), face1 = b.Reserve();
    const int loop1 = b.Reserve(), coedge1 = b.Reserve();
    const int shiftedVertex = b.Reserve(), vertex = b.Reserve();
    const int shiftedPoint = b.Add("point", "5 0 0");
    const int point = b.Add("point", "1 0 0");
    const int shiftedCircle = b.Add("ellipse-curve", "0 0 0 0 0 1 3 0 0 1 I I");
    const int circle = b.Add("ellipse-curve", "0 0 0 0 0 1 2 0 0 1 I I");
    const int edge = b.Reserve();
    const int lump2 = b.Reserve(), shell2 = b.Reserve(), face2 = b.Reserve();
    const int loop2 = b.Reserve(), coedge2 = b.Reserve();
    ASSERT_EQ(shiftedVertex + 1, vertex);
    ASSERT_EQ(shiftedPoint + 1, point);
    ASSERT_EQ(shiftedCircle + 1, circle);
    b.SetRaw(body, "body $-1 -1 $-1 " + Ref(lump1) + " $-1 $-1 #");
    SetLump(b, {lump1, shell1, face1, loop1, coedge1}, lump2, body, edge, 0);
    b.Set(edge, "edge",
          Ref(vertex) + " 0 " + Ref(vertex) + " 6.28 " + Ref(coedge1) + " " + Ref(circle) +
              " forward @7 unknown");
    // Read as it stands from the first lump, and with its point one lower from the second.
    b.Set(vertex, "vertex", Ref(edge) + " " + Ref(point));
    // Names the same point as its neighbour; only the lowering makes the difference, as the second
    // lump goes from the edge to shiftedVertex and from there to shiftedPoint, (5,0,0).
    b.Set(shiftedVertex, "vertex", Ref(edge) + " " + Ref(point));
    SetLump(b, {lump2, shell2, face2, loop2, coedge2}, -1, body, edge, 1);
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    const auto& lumps = r->Root.Body().at(0)->Lumps();
    ASSERT_EQ(lumps.size(), 2u);
    EXPECT_TRUE(Same(EdgeOf(*lumps[0]).FPointA, {1, 0, 0}));
    EXPECT_TRUE(Same(EdgeOf(*lumps[1]).FPointA, {5, 0, 0}));
    EXPECT_TRUE(Same(EdgeOf(*lumps[1]).FPointB, {5, 0, 0}));
    // Gives 0 for a missing curve or one that is not an ellipse, which matches neither expected
    // radius.
    const auto majorOf = [&](const TkwBrepLump& lump) {
        auto* curve = dynamic_cast<const TkwBrepEllipsCurve*>(EdgeOf(lump).Curve());
        return curve ? curve->FMajorAxis.X : 0.0;
    };
    EXPECT_EQ(majorOf(*lumps[0]), 2);
    EXPECT_EQ(majorOf(*lumps[1]), 3);
    EXPECT_EQ(r->Sink.Ellipses.size(), 2u);
}

TEST(SatParser, AnEdgeReadFromBothItsCoedgesGetsTheSameVerticesAndCurve) {
    auto r = Parse(qeltest::SatBoxes(2).Lines());
    ASSERT_TRUE(r->Ok);
    // Edges by their end points, whichever way round.
    std::vector<const TkwBrepEdge*> edges;
    for (auto& lump : r->Root.Body()[0]->Lumps())
        for (auto& face : lump->Shell()[0]->Face())
            for (auto& coedge : face->Loops()[0]->CoEdges())
                edges.push_back(coedge->Edges()[0].get());
    ASSERT_EQ(edges.size(), 48u);
    int pairs = 0;
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const TkwBrepEdge& a = *edges[i];
            const TkwBrepEdge& b = *edges[j];
            // Compares start with start and end with end only: the edge read through a reversed
            // coedge keeps the record's own direction. The 48 coedges of two boxes have to pair up
            // this way into 24 edges.
            if (!(Same(a.FPointA, b.FPointA) && Same(a.FPointB, b.FPointB))) continue;
            ++pairs;
            auto* ca = dynamic_cast<const TkwBrepStraightCurve*>(a.Curve());
            auto* cb = dynamic_cast<const TkwBrepStraightCurve*>(b.Curve());
            ASSERT_TRUE(ca && cb);
            // The two reads must agree in their values but not share one curve object, so that a
            // change to one edge's curve leaves the other alone.
            EXPECT_NE(ca, cb);
            EXPECT_TRUE(Same(ca->FRoot, a.FPointA));
            EXPECT_TRUE(Same(ca->FDirection, SubFPoint(a.FPointB, a.FPointA)));
            EXPECT_EQ(ca->FRoot, cb->FRoot);
            EXPECT_EQ(ca->FDirection, cb->FDirection);
            EXPECT_EQ(ca->FRangeaA, cb->FRangeaA);
            EXPECT_EQ(ca->FRangeaB, cb->FRangeaB);
            EXPECT_EQ(a.StartParam(), b.StartParam());
            EXPECT_EQ(a.EndParam(), b.EndParam());
        }
    EXPECT_EQ(pairs, 24);
}

// A loop with one coedge closes at once: the coedge names itself as next and previous, and the
// walk has to stop when it is back at its start without calling that an error.
TEST(SatParser, SingleCoedgeLoopNamingItselfReadsOneCoedge) {
    SatBuilder b;
    const int body = b.Add("x", "");
    const int lump = b.Reserve(), shell = b.Reserve(), face = b.Reserve(), loop = b.Reserve();
    const int coedge = b.Reserve(), edge = b.Reserve(), vertex = b.Reserve();
    b.SetRaw(body, "body $-1 -1 $-1 " + Ref(lump) + " $-1 $-1 #");
    b.Set(lump, "lump", "$-1 " + Ref(shell) + " " + Ref(body));
    b.Set(shell, "shell", "$-1 $-1 " + Ref(face) + " $-1 " + Ref(lump));
    const int plane = b.Add("plane-surface", "0 0 0 0 0 1 1 0 0 forward_v I I I I");
    b.Set(face, "face",
          "$-1 " + Ref(loop) + " " + Ref(shell) + " $-1 " + Ref(plane) + " forward single");
    b.Set(loop, "loop", "$-1 " + Ref(coedge) + " " + Ref(face));
    b.Set(coedge, "coedge",
          Ref(coedge) + " " + Ref(coedge) + " $-1 " + Ref(edge) + " forward " + Ref(loop) + " $-1");
    const int circle = b.Add("ellipse-curve", "0 0 0 0 0 1 2 0 0 1 I I");
    b.Set(edge, "edge",
          Ref(vertex) + " 0 " + Ref(vertex) + " 6.28 " + Ref(coedge) + " " + Ref(circle) +
              " forward @7 unknown");
    b.Set(vertex, "vertex", Ref(edge) + " " + Ref(b.Add("point", "2 0 0")));
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    const TkwBrepFace& f = FirstFace(r->Root);
    ASSERT_EQ(f.Loops()[0]->CoEdges().size(), 1u);
    // A closed circle becomes one full ellipse.
    ASSERT_EQ(r->Sink.Ellipses.size(), 1u);
    // The edge ends at parameter 6.28, which is about 359.82 degrees, yet exactly 360 is expected:
    // a circle whose edge starts and ends at the same vertex is a whole turn, whatever the
    // rounding of its parameter.
    EXPECT_DOUBLE_EQ(r->Sink.Ellipses[0].StartAngle, 0);
    EXPECT_DOUBLE_EQ(r->Sink.Ellipses[0].EndAngle, 360);
    EXPECT_DOUBLE_EQ(r->Sink.Ellipses[0].Ratio, 1);
}

// A chain that cycles back to a record other than its start once looped for ever.
TEST(SatParser, CyclicChainsEndAsBrokenReferences) {
    SatBuilder box = qeltest::SatBoxes(1);
    auto& records = box.Records();
    // Make the last face name the second as its next.
    int firstFace = -1, lastFace = -1;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].rfind("face ", 0) == 0) {
            if (firstFace < 0) firstFace = static_cast<int>(i);
            lastFace = static_cast<int>(i);
        }
    ASSERT_GT(lastFace, firstFace);
    const int secondFace = [&] {
        for (size_t i = firstFace + 1; i < records.size(); ++i)
            if (records[i].rfind("face ", 0) == 0) return static_cast<int>(i);
        return -1;
    }();
    // The text sought is 14 characters: the three leading fields and the empty next reference
    // after them. Replacing that reference makes the chain of six faces go on from 6 to 2, which a
    // check against the first face alone would not notice.
    records[lastFace].replace(records[lastFace].find("$-1 -1 $-1 $-1"), 14,
                              "$-1 -1 $-1 " + Ref(secondFace));
    auto r = Parse(box.Lines());
    EXPECT_FALSE(r->Ok);
    // The six faces read before the cycle was met stay in the tree, each once.
    EXPECT_EQ(CountFaces(r->Root), 6u);

    // Coedges c1, c2, c3, c2, ...
    SatBuilder loop = qeltest::SatBoxes(1);
    auto& recs = loop.Records();
    std::vector<int> coedges;
    for (size_t i = 0; i < recs.size() && coedges.size() < 4; ++i)
        if (recs[i].rfind("coedge ", 0) == 0) coedges.push_back(static_cast<int>(i));
    // This is the text the third coedge starts with, and only its length is used: that many
    // characters are overwritten so that the third coedge names the second. The walk then goes c1,
    // c2, c3 and stops at c2, leaving three.
    const std::string next = "coedge $-1 -1 $-1 " + Ref(coedges[3]);
    recs[coedges[2]].replace(0, next.size(), "coedge $-1 -1 $-1 " + Ref(coedges[1]));
    r = Parse(loop.Lines());
    EXPECT_FALSE(r->Ok);
    EXPECT_EQ(FirstFace(r->Root).Loops()[0]->CoEdges().size(), 3u);
}

TEST(SatParser, BrokenReferencesStopTheWalkAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> damage;
    };
    // Counts nth down on matching records alone, and throws when there is none, so a change in the
    // samples shows up as an error rather than as damage that was not done.
    auto find = [](std::vector<std::string>& r, const char* prefix, int nth = 0) -> std::string& {
        for (auto& s : r)
            if (s.rfind(prefix, 0) == 0 && nth-- == 0) return s;
        throw std::runtime_error("no record");
    };
    const std::vector<Case> cases = {
        {"coedge names a record that is not an edge",
         [&](auto& r) {
             auto& s = find(r, "edge ");
             s.replace(0, 4, "eDGX");
         }},
        {"vertex reaches an attribute",
         [&](auto& r) {
             auto& s = find(r, "point ");
             s.replace(0, 5, "attrib");
         }},
        {"reference past the last record",
         [&](auto& r) {
             auto& s = find(r, "loop ");
             s = "loop $-1 -1 $-1 $-1 $99999 $1 #";
         }},
        {"record without delimiter", [&](auto& r) { find(r, "vertex ") = "vertex#"; }},
    };
    for (const auto& c : cases) {
        SatBuilder b = qeltest::SatBoxes(1);
        c.damage(b.Records());
        auto r = Parse(b.Lines());
        EXPECT_FALSE(r->Ok) << c.name;
        EXPECT_EQ(r->Root.Body().size(), 1u) << c.name;
    }
}

TEST(SatParser, FaceWithHelixEdgeLosesItsSurface) {
    SatBuilder b = qeltest::SatBoxes(1);
    for (auto& s : b.Records())
        if (s.rfind("straight-curve", 0) == 0) {
            // 14 is the length of straight-curve, so only the type name changes. A helix is not an
            // error: the parse succeeds, and 2 of the 6 faces merely go without a surface.
            s.replace(0, 14, "helix-curve");
            break;
        }
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    size_t withSurface = 0;
    for (auto& face : r->Root.Body()[0]->Lumps()[0]->Shell()[0]->Face())
        withSurface += face->Sufface() != nullptr;
    // The edge is shared by two faces.
    EXPECT_EQ(withSurface, 4u);
}

TEST(SatParser, SurfacesAndIntervalsReadTheirFields) {
    SatBuilder b = qeltest::SatBoxes(1);
    auto& recs = b.Records();
    std::vector<size_t> planes;
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].rfind("plane-surface", 0) == 0) planes.push_back(i);
    recs[planes[0]] =
        "cone-surface $-1 -1 $-1 1 2 3 0 0 1 10 0 0 0.5 F 0 F 10 0.6 0.8 10 reversed I I I I #";
    recs[planes[1]] = "sphere-surface $-1 -1 $-1 1 2 3 5 1 0 0 0 0 1 reverse_v I I I I #";
    recs[planes[2]] = "torus-surface $-1 -1 $-1 0 0 0 0 0 1 10 2 1 0 0 forward_v I I I I #";
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    // The checks below expect faces[i] to have the surface of planes[i], as the box writes both in
    // the same order.
    auto& faces = r->Root.Body()[0]->Lumps()[0]->Shell()[0]->Face();
    auto* cone = dynamic_cast<TkwBrepConeSurface*>(faces[0]->Sufface());
    ASSERT_NE(cone, nullptr);
    EXPECT_TRUE(Same(cone->Base().FCenter, {1, 2, 3}));
    EXPECT_TRUE(Same(cone->Base().FMajorAxis, {10, 0, 0}));
    EXPECT_EQ(cone->Base().FRadiusRatio, 0.5);
    EXPECT_EQ(cone->Base().FRangeaA, 0);
    EXPECT_EQ(cone->Base().FRangeaB, 10);
    EXPECT_EQ(cone->FSineAngle, 0.6);
    EXPECT_EQ(cone->FCosineAngle, 0.8);
    EXPECT_EQ(cone->FUParamScale, 10);
    EXPECT_TRUE(cone->FReverseU);
    auto* sphere = dynamic_cast<TkwBrepSphereSurface*>(faces[1]->Sufface());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->FRadius, 5);
    EXPECT_TRUE(Same(sphere->FPoleDir, {0, 0, 1}));
    EXPECT_TRUE(sphere->FReverseV);
    auto* torus = dynamic_cast<TkwBrepTorusSurface*>(faces[2]->Sufface());
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(torus->FMajorRadius, 10);
    EXPECT_EQ(torus->FMinorRadius, 2);
    EXPECT_FALSE(torus->FReverseV);
    auto* line = dynamic_cast<TkwBrepStraightCurve*>(
        faces[0]->Loops()[0]->CoEdges()[0]->Edges()[0]->Curve());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FRangeaA, kBrepInfiniteLow);
    EXPECT_EQ(line->FRangeaB, kBrepInfiniteHigh);
}

TEST(SatParser, SplitRecordsAreJoined) {
    SatBuilder b = qeltest::SatBoxes(1);
    auto lines = b.Lines();
    // Split a face record over three lines.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("face ", 0) == 0) {
            std::string s = lines[i];
            // The first cut falls inside a field: "face $-1 -" is followed by "1 $-1 ", which
            // reads as -1 only if the lines are joined with nothing between them. Around the
            // second cut stand extra spaces, which must not count as empty fields.
            lines[i] = s.substr(0, 10);
            lines.insert(lines.begin() + i + 1, {s.substr(10, 5) + " ", " " + s.substr(15)});
            break;
        }
    auto r = Parse(lines);
    EXPECT_TRUE(r->Ok);
    EXPECT_EQ(CountFaces(r->Root), 6u);
}

TEST(SatParser, LinesBreakAtCrLfOrBoth) {
    struct Case {
        std::string_view text;
        std::vector<std::string> lines;
    };
    // CR LF is one break, but LF CR is two, as are two CRs. A break ends a line rather than
    // starting one, so "a\r" gives one line, "\n" one empty line and the empty text none.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n\nc", {"a", "b", "", "c"}},
        {"\n", {""}},
        {"a\r", {"a"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb\n\rc", {"a", "", "b", "", "c"}},
        {"one line\nand\r\n\r\nlast", {"one line", "and", "", "last"}},
    };
    for (const Case& c : cases) {
        // The line already there shows that SplitSatLines adds to its output and does not clear
        // it.
        std::vector<std::string> lines{"kept"};
        SplitSatLines(c.text, lines);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected) << c.text;
    }
}

TEST(SatParser, EncodedDrawingLinesAreDecoded) {
    EXPECT_EQ(DecodeSatLine("^ "), "A");
    EXPECT_EQ(DecodeSatLine("^x"), "A");
    // A space stays a space; the other characters here decode to 159 minus their code, so = (61)
    // gives 98, b, and ; (59) gives 100, d.
    EXPECT_EQ(DecodeSatLine(" "), " ");
    EXPECT_EQ(DecodeSatLine("=0;&"), "body");
    // After a '^' one character is dropped, and after a dropped "A" the next one too.
    EXPECT_EQ(DecodeSatLine("^"), "A");
    EXPECT_EQ(DecodeSatLine("x^"), "'A");
    EXPECT_EQ(DecodeSatLine("^Ab"), "A");
    EXPECT_EQ(DecodeSatLine("^Abc"), "A<");
    // The drops chain: ^ drops the first A, that A drops the second, and that one drops the space,
    // which leaves c (99) to become 60, <.
    EXPECT_EQ(DecodeSatLine("^AA c"), "A<");
    EXPECT_EQ(DecodeSatLine("^^y"), "A&");
    EXPECT_EQ(DecodeSatLine("=0;& ^ =0;&^x=0;&"), "body AbodyAbody");
    EXPECT_EQ(DecodeSatLine(qeltest::EncodeSatLine("ACIS $-1 #")), "ACIS $-1 #");
    std::vector<std::string> encoded;
    for (auto& line : qeltest::SatBoxes(1, false).Lines("106 0 1 0"))
        encoded.push_back(qeltest::EncodeSatLine(line));
    auto r = Parse(encoded, /*satDirect=*/false, /*decoded=*/false);
    EXPECT_TRUE(r->Ok);
    EXPECT_EQ(CountFaces(r->Root), 6u);
}

TEST(SatParser, EncodedLinesReadAsTheirDecodedTextJoinedAndSplitAgain) {
    // Bytes that decode to LF, CR and a tab.
    const char lf = char(149), cr = char(146), tab = char(150);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> change;
    };
    const Case cases[] = {
        {"as written", [](auto&) {}},
        {"an empty line between records", [](auto& l) { l.insert(l.begin() + 5, ""); }},
        {"an empty last line", [](auto& l) { l.push_back(""); }},
        {"two empty last lines",
         [](auto& l) {
             l.insert(l.end(), {"", ""});
         }},
        {"only empty lines", [](auto& l) { l.assign(3, ""); }},
        {"a break decoded inside a record", [&](auto& l) { l[6].insert(4, 1, lf); }},
        {"a CR decoded at a line's end", [&](auto& l) { l[6] += cr; }},
        {"a CR decoded before an empty line",
         [&](auto& l) {
             l[6] += cr;
             l.insert(l.begin() + 7, "");
         }},
        {"a CR decoded at the last line's end", [&](auto& l) { l.back() += cr; }},
        {"CR and LF decoded in one line",
         [&](auto& l) {
             l[7].insert(3, {cr, lf});
         }},
        {"a tab decoded", [&](auto& l) { l[8].insert(2, 1, tab); }},
    };
    std::vector<std::string> written;
    for (auto& line : qeltest::SatBoxes(1, false).Lines("106 0 1 0"))
        written.push_back(qeltest::EncodeSatLine(line));
    for (const Case& c : cases) {
        std::vector<std::string> encoded = written;
        c.change(encoded);
        std::string joined;
        // Joins with a break between lines and none after the last, so one empty last line turns
        // into a closing break and vanishes in the split, while of two one remains. A CR decoded
        // at a line's end meets this LF and the two make one break.
        for (size_t i = 0; i < encoded.size(); ++i)
            joined += (i > 0 ? "\n" : "") + DecodeSatLine(encoded[i]);
        std::vector<std::string> decoded;
        SplitSatLines(joined, decoded);
        TkwSatData fromEncoded, fromDecoded;
        fromEncoded.Lines = encoded;
        fromDecoded.Lines = decoded;
        fromDecoded.Decoded = true;
        TkwSATParser a, b;
        TkwBrepRoot rootA, rootB;
        // A change may damage the records, so the test asks for the same outcome both ways,
        // success or not, and for the same record texts.
        EXPECT_EQ(a.Parse(fromEncoded, rootA, nullptr), b.Parse(fromDecoded, rootB, nullptr))
            << c.name;
        EXPECT_EQ(a.Records(), b.Records()) << c.name;
        EXPECT_EQ(CountFaces(rootA), CountFaces(rootB)) << c.name;
    }
}

// A text is read as the lines it splits into, plain or encoded, with each kind of break, a break
// at its end, and encoded bytes that decode to breaks.
TEST(SatParser, TextReadAsTheLinesItSplitsInto) {
    const char lf = char(149), cr = char(146);
    std::vector<std::string> encoded;
    for (auto& line : qeltest::SatBoxes(1, false).Lines("106 0 1 0"))
        encoded.push_back(qeltest::EncodeSatLine(line));
    std::vector<std::string> broken = encoded;
    // A break in the middle of one line, a CR that meets the real break after its line, and an
    // empty line. The records may no longer parse, which is why only this case is allowed to fail
    // below.
    broken[6].insert(4, 1, lf);
    broken[7] += cr;
    broken.insert(broken.begin() + 8, "");
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool decoded;
    };
    const Case cases[] = {
        {"plain", qeltest::SatBoxes(1).Lines(), true},
        {"encoded", encoded, false},
        {"encoded breaks and an empty line", broken, false},
    };
    for (const Case& c : cases)
        for (const std::string_view br : {"\n", "\r\n", "\r"})
            for (const bool last : {false, true}) {
                std::string text;
                for (size_t i = 0; i < c.lines.size(); ++i) {
                    if (i > 0) text += br;
                    text += c.lines[i];
                }
                if (last) text += br;
                TkwSatData fromText, fromLines;
                fromText.Text = text;
                // The lines to compare with come from SplitSatLines, so the parser's reading of
                // Text is held to the same rules for breaks.
                SplitSatLines(text, fromLines.Lines);
                fromText.Decoded = fromLines.Decoded = c.decoded;
                fromText.SATDirect = fromLines.SATDirect = c.decoded;
                TkwSATParser a, b;
                TkwBrepRoot rootA, rootB;
                const bool ok = a.Parse(fromText, rootA, nullptr);
                EXPECT_EQ(ok, b.Parse(fromLines, rootB, nullptr)) << c.name;
                EXPECT_TRUE(ok || c.lines == broken) << c.name;
                EXPECT_EQ(a.Records(), b.Records()) << c.name;
                EXPECT_EQ(CountFaces(rootA), CountFaces(rootB)) << c.name;
            }
}

TEST(SatParser, NothingToParse) {
    EXPECT_FALSE(Parse({})->Ok);
    // Without a body record there is nothing to start the walk from, so a header followed by a
    // lump alone fails and leaves the tree empty.
    auto r = Parse({"700 0 1 0", "lump $-1 -1 $-1 $-1 $-1 $-1 #"});
    EXPECT_FALSE(r->Ok);
    EXPECT_TRUE(r->Root.Body().empty());
}

TEST(SatParser, IntcurveEdgesBecomeWireSplines) {
    SatBuilder b = qeltest::SatBoxes(1);
    for (auto& s : b.Records())
        if (s.rfind("straight-curve", 0) == 0) {
            // Degree 3, open, 2 knots given as value and multiplicity (0 three times, 1 three
            // times), then the control points as x y z and weight. Their number is not stored but
            // follows from the rest: 3 + 3 - 3 + 1 = 4.
            s = "intcurve-curve $-1 -1 $-1 forward { exactcur nurbs 3 open 2 0 3 1 3 "
                "0 0 0 1 1 0 0 1 2 0 0 1 3 0 0 1 0 spline-surface } I I #";
            break;
        }
    auto r = Parse(b.Lines());
    ASSERT_TRUE(r->Ok);
    ASSERT_EQ(r->Sink.Splines.size(), 2u);
    const auto& s = r->Sink.Splines[0];
    EXPECT_EQ(s.Degree, 3);
    // A multiplicity of 3 becomes four equal knots at either end, because the full list needs
    // control points + degree + 1 = 4 + 3 + 1 = 8 knots and the record's multiplicities sum to 6.
    EXPECT_EQ(s.Knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    ASSERT_EQ(s.Controls.size(), 4u);
    EXPECT_TRUE(Same(s.Controls[3], {3, 0, 0}));
    EXPECT_EQ(s.Weights.size(), 4u);
    // One of the two coedges runs against the edge.
    EXPECT_NE(r->Sink.Splines[0].Flags & kSatWireReversedFlag,
              r->Sink.Splines[1].Flags & kSatWireReversedFlag);
    // The changed edge is used by two coedges, so 24 - 2 lines remain.
    EXPECT_EQ(r->Sink.Lines.size(), 22u);
}

TEST(SatParser, ReadNthTokenCountsFromZero) {
    EXPECT_EQ(ReadNthToken("a b c", 0, ' '), "a");
    EXPECT_EQ(ReadNthToken("a b c", 2, ' '), "c");
    // An index past the last token gives a single space, whereas an empty text gives an empty
    // string even for token 0, so a check for emptiness alone does not show that a token was
    // missing.
    EXPECT_EQ(ReadNthToken("a b c", 3, ' '), " ");
    EXPECT_EQ(ReadNthToken("", 0, ' '), "");
}

}  // namespace
