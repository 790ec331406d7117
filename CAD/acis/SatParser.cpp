/*
 * Turns SAT text records into the body, lump, shell, face, loop, coedge and edge objects of a
 * TkwBrepRoot and, when no mesher is available, also sends the edges to a wire sink. Parse loads
 * the records, sizes its per-record tables and walks down from each body; the parsers from lump to
 * coedge each return the reference of their next sibling, which drives the loop of their caller.
 * FParsingStatus is the shared stop signal: once cleared, the loops end and Parse returns false.
 * FPoints, FCoEdgeReversed and FWireMatrix carry state down to the curve parsers and must be set
 * before these run, while FBadSurface carries a verdict back up to the face.
 */
#include "CAD/acis/SatParser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "CAD/base/Matrices.h"
#include "platform/core/NumberText.h"

namespace ravlin {

namespace {

// A vertex may stand for another vertex; real data never chains more than a few.
constexpr int kMaxVertexHops = 16;

// Matches whole words exactly and returns the position, or -1 when the word is not listed.
int32_t WordIndex(std::string_view word, std::span<const std::string_view> words) {
    auto it = std::find(words.begin(), words.end(), word);
    return it == words.end() ? -1 : static_cast<int32_t>(it - words.begin());
}

// The order is a contract: "periodic" must stay at index 2, which the mesher side compares with
// kBrepClosurePeriodic.
constexpr std::array<std::string_view, 4> kClosureWords = {"open", "closed", "periodic", "unknown"};
constexpr std::array<std::string_view, 4> kSingularityWords = {"none", "low", "high", "both"};

// Points one spline direction has: the sum of the multiplicities less the degree, plus one;
// never more than the text could hold.
int64_t ControlCount(const std::vector<int32_t>& multiplicities, int32_t degree, size_t limit) {
    // A cubic with two knots of multiplicity 3 gives 6 - 3 + 1 = 4 points. The 64-bit sum keeps
    // large multiplicities from overflowing, a negative result becomes 0, and the upper limit
    // keeps a damaged count from driving a huge loop.
    int64_t sum = 0;
    for (int32_t m : multiplicities) sum += m;
    return std::clamp<int64_t>(sum - degree + 1, 0, static_cast<int64_t>(limit));
}

}  // namespace

// Bodies are appended to the root, which is not cleared first. A false result can leave bodies
// that were read before the failure, the last of them perhaps incomplete.
bool TkwSATParser::Parse(const TkwSatData& data, TkwBrepRoot& root, TkwSatWireSink* sink) {
    FSink = sink;
    FDelimiter = data.Delimiter;
    FEofStr = data.EofStr;
    FHeader = DefaultSatHeader();
    FParsingStatus = false;
    // With marked records only their end list decides; otherwise the data is refused only if both
    // the lines and the text are empty.
    if (data.Marked ? data.Marked->Ends.empty() : data.Lines.empty() && data.Text.empty())
        return false;
    FBody = &root.Body();
    LoadRecords(data);
    if (!PrepareRecords(data.SATDirect)) return false;
    FParsingStatus = true;
    FNeedToDec = false;
    // The tables hold one slot per record and are indexed by record ordinal, so they are sized
    // after the records are loaded. Assigning also wipes what an earlier parse left, whose
    // ordinals meant other records.
    FVisited.assign(FSATStrings.size(), 0);
    FKeptVertices.assign(FSATStrings.size(), {});
    FKeptEdges.assign(FSATStrings.size(), {});
    FKeptStraightIndex.assign(FSATStrings.size(), 0);
    FKeptStraights.clear();
    for (int32_t ordinal : FBodiesIndexes) {
        if (!FParsingStatus) break;
        ParseBody(ordinal);
    }
    return FParsingStatus;
}

void TkwSATParser::ParseBody(int32_t r) {
    const int32_t t = ResolveReference(r, 5 - D());
    TFMatrix matrix{};
    double scale = 1.0;
    if (t >= 1) {
        std::string_view data = GetRecordData(t, 1);
        size_t pos = 0;
        // Versions above 199 carry one more token before the first axis. Without this skip each
        // value after it would be read one token too early.
        if (FHeader.Version > 199) ReadToken(data, pos);
        matrix.EX = ReadVector(data, pos);
        matrix.EY = ReadVector(data, pos);
        matrix.EZ = ReadVector(data, pos);
        matrix.E0 = ReadVector(data, pos);
        scale = ReadDouble(data, pos);
    }
    int32_t lump = ResolveReference(r, 3 - D());
    // A negative reference fails the parse before a body is added, so no empty body is left
    // behind. A reference of 0 passes and gives a body without lumps.
    if (lump < 0) FParsingStatus = false;
    if (!FParsingStatus) return;
    FBody->push_back(std::make_unique<TkwBody>());
    TkwBody& body = *FBody->back();
    body.FMatrix = matrix;
    body.FMatrixPlus = scale;
    // The wire output needs one matrix, so the scale is folded into the axes: with scale 2, an EX
    // of (1,0,0) becomes (2,0,0). The origin E0 is left unscaled, and the body keeps matrix and
    // scale apart.
    FWireMatrix = matrix;
    for (TFPoint* axis : {&FWireMatrix.EX, &FWireMatrix.EY, &FWireMatrix.EZ})
        *axis = MultiplyFPoint(*axis, scale);
    while (lump > 0 && FParsingStatus && Visit(lump)) lump = ParseLump(body, lump);
}

// The lump joins the body before its shells are read, so a failure further down leaves a partial
// branch. The return value is the next lump, and zero or less ends the caller's chain; shells and
// faces follow the same pattern.
int32_t TkwSATParser::ParseLump(TkwBody& body, int32_t r) {
    TkwBrepLump& lump = *body.AddLump();
    int32_t shell = ResolveReference(r, 4 - D(), false, "shell");
    while (shell > 0 && FParsingStatus && Visit(shell)) shell = ParseShell(lump, shell);
    return ResolveReference(r, 3 - D());
}

int32_t TkwSATParser::ParseShell(TkwBrepLump& lump, int32_t r) {
    TkwBrepShell& shell = *lump.AddShell();
    int32_t face = ResolveReference(r, 5 - D(), false, "face");
    while (face > 0 && FParsingStatus && Visit(face)) face = ParseFace(shell, face);
    return ResolveReference(r, 3 - D());
}

int32_t TkwSATParser::ParseFace(TkwBrepShell& shell, int32_t r) {
    TkwBrepFace& face = *shell.AddFace();
    // Cleared for each face, because the curve parsers set it several levels down. Left standing,
    // one bad edge would cost all later faces their surfaces.
    FBadSurface = false;
    face.SetOrientation(FindFlagWord(r, "reversed") > 0 ? 1 : 0);
    const int32_t surface = ResolveReference(r, 7 - D());
    // A face without a surface reference still has its loops walked, since their edges are wanted
    // in the tree and for the wire output.
    if (surface > 0) ParseSurface(face, surface);
    int32_t loop = ResolveReference(r, 4 - D());
    while (loop > 0 && FParsingStatus && Visit(loop)) loop = ParseLoop(face, loop);
    // Without a usable edge curve the face cannot be meshed from its surface.
    if (FBadSurface) face.SetSufface(nullptr);
    return ResolveReference(r, 3 - D());
}

int32_t TkwSATParser::ParseLoop(TkwBrepFace& face, int32_t r) {
    // The marker has to come before the loop's coedges are parsed, because their curves reach the
    // sink during that walk.
    if (!TolvaneAvailable && FSink) FSink->AddLoopMarker();
    const int32_t first = CheckRecordType(ResolveReference(r, 4 - D()), "coedge", "tcoedge-coedge");
    TkwBrepLoop& loop = *face.AddLoop();
    int32_t coedge = first;
    while (coedge > 0 && FParsingStatus && Visit(coedge)) {
        coedge = ParseCoEdge(loop, coedge);
        // Coedges form a ring, so the walk ends on returning to the first: 10, 11, 12, then 10
        // again stops here with three coedges added.
        if (coedge == first) break;
    }
    return ResolveReference(r, 3 - D());
}

int32_t TkwSATParser::ParseCoEdge(TkwBrepLoop& loop, int32_t r) {
    const int32_t edge = CheckRecordType(ResolveReference(r, 6 - D()), "edge", "tedge-edge");
    // Set before ParseEdge, because ParseStraight reads it to choose the direction of the drawn
    // line.
    FCoEdgeReversed = FindFlagWord(r, "reversed") != 0;
    TkwBrepCoEdge& coedge = *loop.AddCoEdge();
    coedge.SetOrientation(FCoEdgeReversed ? 1 : 0);
    if (FParsingStatus) ParseEdge(coedge, edge);
    // A loop of one coedge names itself as the next.
    return ResolveReference(r, 3 - D(), true);
}

// Puts a cache in front of FollowVertexFrom, since edges that meet at a corner name the same
// vertex. A reference outside the table goes straight to the walk, and failed walks are not
// stored.
bool TkwSATParser::FollowVertex(int32_t edge, int32_t field, TFPoint& point) {
    const int32_t ref = ResolveReference(edge, field);
    if (!FParsingStatus || ref < 0 || size_t(ref) >= FKeptVertices.size())
        return FollowVertexFrom(ref, point);
    TKeptVertex& kept = FKeptVertices[size_t(ref)];
    // A stored point counts only if it was kept under the present FNeedToDec. An empty slot must
    // therefore hold a value that is neither 0 nor 1, or it would pass for a hit.
    if (kept.NeedToDec == int8_t(FNeedToDec)) {
        point = kept.Point;
        return true;
    }
    if (!FollowVertexFrom(ref, point)) return false;
    kept = {int8_t(FNeedToDec), point};
    return true;
}

// Follows a vertex to its point record, through other vertices if need be. If vertex 7 leads to
// vertex 9 and that to point 12, the first hop only moves ref to 9 and the second reads the
// coordinates of 12. A false return means that FParsingStatus has been cleared, so callers need
// not clear it themselves.
bool TkwSATParser::FollowVertexFrom(int32_t ref, TFPoint& point) {
    // The hop limit ends a chain of vertices that refer to each other in a circle.
    for (int hop = 0; hop < kMaxVertexHops && FParsingStatus; ++hop) {
        const int32_t vertex = CheckRecordType(ref, "vertex", "tvertex-vertex");
        const int32_t target = FParsingStatus ? ResolveReference(vertex, 4 - D()) : -1;
        std::string_view record = FParsingStatus ? GetRecord(target) : std::string_view();
        if (!FParsingStatus) return false;
        // The word is sought in the whole record, not just in its name, and is tested before
        // "attrib", so a record that holds both counts as a point.
        if (record.find("point") != record.npos) {
            std::string_view data = GetRecordData(target, 2 - D());
            point = {NumberOr0(ReadNthToken(data, 0, FDelimiter)),
                     NumberOr0(ReadNthToken(data, 1, FDelimiter)),
                     NumberOr0(ReadNthToken(data, 2, FDelimiter))};
            return FParsingStatus;
        }
        if (record.find("attrib") != record.npos) break;
        ref = target;
    }
    // Reached by an attribute record, by too many hops or by a failed read; each of them fails the
    // whole parse.
    FParsingStatus = false;
    return false;
}

void TkwSATParser::ParseEdge(TkwBrepCoEdge& coedge, int32_t r) {
    // A walk that reads the same record the same way reads the same values: only walks that
    // ended well are kept.
    TKeptEdge* kept = r >= 0 && size_t(r) < FKeptEdges.size() ? &FKeptEdges[size_t(r)] : nullptr;
    // An edge shared by several coedges is decoded once, yet each coedge gets its own TkwBrepEdge,
    // because the tree's objects own their children.
    if (kept && kept->NeedToDec == int8_t(FNeedToDec)) return ParseKeptEdge(coedge, *kept);
    // Both points are found before the edge is added, so a failed vertex leaves the coedge without
    // an edge.
    if (!FollowVertex(r, 3 - D(), FPoints[0]) || !FollowVertex(r, 4 - D(), FPoints[1])) return;
    TkwBrepEdge& edge = *coedge.AddEdge();
    edge.FPointA = FPoints[0];
    edge.FPointB = FPoints[1];
    std::string_view data = GetRecordData(r, 2 - D());
    // The second token tells the layouts apart: in "$4 $5" it is a reference and there are no
    // parameters, in "$4 0 $5 1" it is the start parameter.
    const bool hasParams = ReadNthToken(data, 1, FDelimiter).find('$') == std::string::npos;
    if (hasParams) {
        // Newer records carry the parameter of each vertex after its reference.
        size_t pos = 0;
        ReadToken(data, pos);
        const double start = ReadDouble(data, pos);
        ReadToken(data, pos);
        edge.SetParams(start, ReadDouble(data, pos));
    }
    const bool reversed = FindFlagWord(r, "reversed") != 0;
    edge.SetOrientation(reversed ? 1 : 0);
    const int32_t curve = ResolveReference(r, 6 - D());
    // Stored before the curve is parsed, so the entry holds only what the edge record says. The
    // curve is read again for each use, as every edge owns its curve and each use may have to draw
    // it.
    if (kept && FParsingStatus)
        *kept = {int8_t(FNeedToDec), hasParams,  reversed,          curve,
                 FPoints[0],         FPoints[1], edge.StartParam(), edge.EndParam()};
    if (curve > 0) ParseCurve(edge, curve);
}

// Has to leave the same state as a full read. FPoints is refilled because ParseStraight draws from
// it, and without parameters the edge keeps its initial zeros.
void TkwSATParser::ParseKeptEdge(TkwBrepCoEdge& coedge, const TKeptEdge& kept) {
    FPoints[0] = kept.A;
    FPoints[1] = kept.B;
    TkwBrepEdge& edge = *coedge.AddEdge();
    edge.FPointA = kept.A;
    edge.FPointB = kept.B;
    if (kept.HasParams) edge.SetParams(kept.Start, kept.End);
    edge.SetOrientation(kept.Reversed ? 1 : 0);
    if (kept.Curve > 0) ParseCurve(edge, kept.Curve);
}

// Each branch reads its fields in the order the record stores them, all through one moving pos, so
// the statements cannot be reordered. Flags are looked up by word instead. A surface kind with no
// branch leaves the face without a surface and does not fail the parse.
void TkwSATParser::ParseSurface(TkwBrepFace& face, int32_t s) {
    const std::string_view name = GetRecordName(s);
    if (name == "spline-surface") return ParseSplineSurface(face, s);
    std::string_view data = GetRecordData(s, 2 - D());
    size_t pos = 0;
    if (name == "plane-surface") {
        auto plane = std::make_unique<TkwBrepPlaneSurface>();
        plane->FRootPoint = ReadVector(data, pos);
        plane->FNormal = ReadVector(data, pos);
        plane->FUDeriv = ReadVector(data, pos);
        plane->FReverseV = FindFlagWord(s, "reverse_v") > 0;
        face.SetSufface(std::move(plane));
    } else if (name == "sphere-surface") {
        auto sphere = std::make_unique<TkwBrepSphereSurface>();
        sphere->FCenter = ReadVector(data, pos);
        sphere->FRadius = ReadDouble(data, pos);
        sphere->FUVOridir = ReadVector(data, pos);
        sphere->FPoleDir = ReadVector(data, pos);
        sphere->FReverseV = FindFlagWord(s, "reverse_v") > 0;
        face.SetSufface(std::move(sphere));
    } else if (name == "torus-surface") {
        auto torus = std::make_unique<TkwBrepTorusSurface>();
        torus->FCenter = ReadVector(data, pos);
        torus->FNormal = ReadVector(data, pos);
        torus->FMajorRadius = ReadDouble(data, pos);
        torus->FMinorRadius = ReadDouble(data, pos);
        torus->FUVOridir = ReadVector(data, pos);
        torus->FReverseV = FindFlagWord(s, "reverse_v") > 0;
        face.SetSufface(std::move(torus));
    } else if (name == "cone-surface") {
        auto cone = std::make_unique<TkwBrepConeSurface>();
        TkwBrepEllipsCurve& base = cone->Base();
        base.FCenter = ReadVector(data, pos);
        base.FNormal = ReadVector(data, pos);
        base.FMajorAxis = ReadVector(data, pos);
        base.FRadiusRatio = ReadDouble(data, pos);
        // The range has to be read even where only the angles are wanted, since it stands between
        // the ratio and the sine.
        ReadInterval(data, pos, base.FRangeaA, base.FRangeaB);
        cone->FSineAngle = ReadDouble(data, pos);
        cone->FCosineAngle = ReadDouble(data, pos);
        cone->FUParamScale = ReadDouble(data, pos);
        // A cone's flag is the word "reversed" and concerns U; the other analytic surfaces look
        // for "reverse_v".
        cone->FReverseU = FindFlagWord(s, "reversed") > 0;
        face.SetSufface(std::move(cone));
    }
}

// Knots and multiplicities alternate in the text and are split into two lists of equal length. A
// count of zero or less reads nothing.
void TkwSATParser::ReadKnots(std::string_view text, size_t& pos, int32_t count,
                             std::vector<double>& knots, std::vector<int32_t>& multiplicities) {
    for (int32_t i = 0; i < count && FParsingStatus; ++i) {
        knots.push_back(ReadDouble(text, pos));
        multiplicities.push_back(ReadInteger(text, pos));
    }
}

void TkwSATParser::ParseSplineSurface(TkwBrepFace& face, int32_t s) {
    std::string_view data = GetBracedData(s);
    // Other spline subtypes are passed over, leaving the face without a surface while the parse
    // goes on.
    if (ReadNthToken(data, 1, FDelimiter) != "exactsur") return;
    const bool late = FHeader.VersionOriginal > 300 || DrawingR2004OrLater;
    // Later data has one more token before the form word, which moves it from index 2 to 3.
    const std::string_view form = ReadNthToken(data, late ? 3 : 2, FDelimiter);
    const size_t at = data.find(form);
    if (at == data.npos) return;
    // Steps over the form word and its delimiter: in "{ exactsur nurbs 3" the word starts at 12,
    // so pos becomes 12 + 5 + 1 = 18, the degree.
    size_t pos = at + form.size() + 1;
    const bool nurbs = form == "nurbs";
    auto surface = std::make_unique<TkwBrepExactSplineSurface>();
    TkwBrepBs3Surface& u = surface->Bs3SurfaceU();
    TkwBrepBs3Surface& v = surface->Bs3SurfaceV();
    u.FDegree = ReadInteger(data, pos);
    v.FDegree = ReadInteger(data, pos);
    // The nurbs form has an extra token between the degrees and the closure words; it must be
    // consumed or the words after it would shift.
    if (nurbs) ReadToken(data, pos);
    u.FIdentClosere = WordIndex(ReadToken(data, pos), kClosureWords);
    v.FIdentClosere = WordIndex(ReadToken(data, pos), kClosureWords);
    u.FIdentSingularities = WordIndex(ReadToken(data, pos), kSingularityWords);
    v.FIdentSingularities = WordIndex(ReadToken(data, pos), kSingularityWords);
    // Both counts stand before the first knot list, so they are read together.
    const int32_t knotsU = ReadInteger(data, pos);
    const int32_t knotsV = ReadInteger(data, pos);
    ReadKnots(data, pos, knotsU, u.FKnots, u.FMultiplicities);
    ReadKnots(data, pos, knotsV, v.FKnots, v.FMultiplicities);
    // The grid has one point for each pair of U and V positions: 4 by 4 for two cubic directions
    // with end multiplicities of 3, so 16 points.
    const int64_t points = ControlCount(u.FMultiplicities, u.FDegree, data.size()) *
                           ControlCount(v.FMultiplicities, v.FDegree, data.size());
    for (int64_t i = 0; i < points && FParsingStatus; ++i) {
        surface->FControlPointsUV.push_back(ReadVector(data, pos));
        // Each weight follows its own point in the text. Other forms have none, and the weight
        // list stays empty.
        if (nurbs) surface->FWeightsUV.push_back(ReadDouble(data, pos));
    }
    face.SetSufface(std::move(surface));
}

// An unknown kind only raises the flag; ParseFace drops the surface once its loops are done. Kept
// edges come through here too, so every face that uses such an edge sees the flag although it was
// cleared in between.
void TkwSATParser::ParseCurve(TkwBrepEdge& edge, int32_t c) {
    const std::string_view name = GetRecordName(c);
    if (name == "ellipse-curve")
        ParseEllipse(edge, c);
    else if (name == "straight-curve")
        ParseStraight(edge, c);
    else if (name == "intcurve-curve")
        ParseIntCurve(edge, c);
    else
        FBadSurface = true;
}

void TkwSATParser::ParseEllipse(TkwBrepEdge& edge, int32_t c) {
    std::string_view data = GetRecordData(c, 2 - D());
    size_t pos = 0;
    auto curve = std::make_unique<TkwBrepEllipsCurve>();
    curve->FCenter = ReadVector(data, pos);
    curve->FNormal = ReadVector(data, pos);
    curve->FMajorAxis = ReadVector(data, pos);
    // Passes over tokens that are not numbers; the first one that reads as a number is the radius
    // ratio.
    while (FParsingStatus) {
        std::string_view token = ReadToken(data, pos);
        if (FParsingStatus && ReadNumber(token, curve->FRadiusRatio)) break;
    }
    ReadInterval(data, pos, curve->FRangeaA, curve->FRangeaB);
    // Must come before the move below, which leaves curve empty.
    if (!TolvaneAvailable) AddWireEllipse(*curve);
    edge.SetCurve(std::move(curve));
}

void TkwSATParser::ParseStraight(TkwBrepEdge& edge, int32_t c) {
    auto curve = std::make_unique<TkwBrepStraightCurve>();
    // After a failure, or for an ordinal outside the table, the record is read directly and
    // nothing is kept.
    const bool keep = FParsingStatus && c >= 0 && size_t(c) < FKeptStraightIndex.size();
    // The index table stores position plus one, so 0 can mean "not kept": the first straight goes
    // to position 0 and is recorded as 1.
    if (keep && FKeptStraightIndex[size_t(c)] > 0) {
        const TKeptStraight& kept = FKeptStraights[size_t(FKeptStraightIndex[size_t(c)] - 1)];
        curve->FRoot = kept.Root;
        curve->FDirection = kept.Direction;
        curve->FRangeaA = kept.RangeA;
        curve->FRangeaB = kept.RangeB;
    } else {
        std::string_view data = GetRecordData(c, 2 - D());
        size_t pos = 0;
        curve->FRoot = ReadVector(data, pos);
        curve->FDirection = ReadVector(data, pos);
        ReadInterval(data, pos, curve->FRangeaA, curve->FRangeaB);
        if (keep && FParsingStatus) {
            FKeptStraights.push_back(
                {curve->FRoot, curve->FDirection, curve->FRangeaA, curve->FRangeaB});
            FKeptStraightIndex[size_t(c)] = int32_t(FKeptStraights.size());
        }
    }
    edge.SetCurve(std::move(curve));
    if (!TolvaneAvailable && FSink) {
        // The drawn line runs between the edge's vertices, not along root and direction, so it
        // relies on FPoints still belonging to this edge.
        const TFPoint a = TransformFPoint(FPoints[0], FWireMatrix);
        const TFPoint b = TransformFPoint(FPoints[1], FWireMatrix);
        if (FCoEdgeReversed)
            FSink->AddLine(b, a);
        else
            FSink->AddLine(a, b);
    }
}

void TkwSATParser::ParseIntCurve(TkwBrepEdge& edge, int32_t c) {
    // A copy of its own, because repeated delimiters may be squeezed out in place below.
    std::string data(GetBracedData(c));
    if (!TolvaneAvailable) {
        // Without a mesher the curve is only drawn, so the face cannot keep its surface.
        FBadSurface = true;
        AddWireSpline(data);
        return;
    }
    if (FDelimiter != ' ') {
        // Runs of the delimiter shrink to one, so "a||b" becomes "a|b" and the token indexes below
        // hold. The views into data are taken only after this, since the erase shifts the text.
        auto last = std::unique(data.begin(), data.end(),
                                [&](char a, char b) { return a == FDelimiter && b == FDelimiter; });
        data.erase(last, data.end());
    }
    static constexpr std::array<std::string_view, 4> subtypes = {"exactcur", "surfintcur",
                                                                 "int_int_cur", "exact_int_cur"};
    // An unlisted subtype leaves the edge without a curve but does not raise FBadSurface, so the
    // face keeps its surface.
    if (WordIndex(ReadNthToken(data, 1, FDelimiter), subtypes) < 0) return;
    std::string_view form = ReadNthToken(data, 2, FDelimiter);
    if (form != "nullbs" && form != "nurbs" && form != "nubs") {
        double number = 0;
        // When the form word is not at index 2, a number there means it stands at 4, and anything
        // else means 3.
        form = ReadNthToken(data, platform::TryParseDouble(form, number) ? 4 : 3, FDelimiter);
    }
    const size_t at = data.find(form);
    if (at == data.npos) return;
    size_t pos = at + form.size() + 1;
    auto curve = std::make_unique<TkwBrepExactCurve>();
    TkwBrepBs3Curve& spline = curve->Bs3Curve();
    spline.FDegree = ReadInteger(data, pos);
    // Only the first three closure words are offered, so "unknown" gives -1 here, where a surface
    // would store 3.
    spline.FIdentClosere = WordIndex(ReadToken(data, pos), std::span(kClosureWords.data(), 3));
    // The inner ReadInteger runs before ReadKnots is entered and advances the same pos, so the
    // knots are read from just behind their count.
    ReadKnots(data, pos, ReadInteger(data, pos), spline.FKnots, spline.FMultiplicities);
    const int64_t points = ControlCount(spline.FMultiplicities, spline.FDegree, data.size());
    for (int64_t i = 0; i < points && FParsingStatus; ++i) {
        spline.FControlPoints.push_back(ReadVector(data, pos));
        if (form == "nurbs") spline.FWeights.push_back(ReadDouble(data, pos));
    }
    ReadDouble(data, pos);
    for (int i = 0; i < 4; ++i) ReadToken(data, pos);
    edge.SetCurve(std::move(curve));
}

}  // namespace ravlin
