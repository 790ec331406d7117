/*
 * Recognises SHX font characters among loose lines and polylines and reads them back as words.
 * TkwSHXIndex breaks each glyph of the fonts it finds into touching groups of strokes, reduces
 * every group to a signature and stores the signatures as a tree whose paths end at symbols; the
 * tree is kept in a file between runs. TkwSHXResolver gathers drawn entities into touching groups,
 * runs them through the same BuildSHXGeometry and walks the tree, so both sides must compute
 * signatures alike. Callers add the entities first, then call ReadText until it returns false;
 * each call gives one word and drops the strokes of the word before it. FIndex marks the first
 * group not yet read.
 */
#include "CAD/import/metafile/SHXResolver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <numbers>

#include "CAD/base/Intersections.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/Tolerance.h"
#include "CAD/base/TypedLists.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/FlatCurve.h"
#include "CAD/model/Lines.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

// Stands in for either cipher method when the index is given none, so the index file is then plain
// XML text.
std::string CopyCipher(std::string_view AStr) {
    return std::string(AStr);
}

namespace {

using TkwStroke = TkwSHXStroke;

// Each glyph is indexed once per slant, in degrees, so a font adds up to three paths per
// character.
constexpr double kObliqueAngles[] = {0, 15, 30};
// Length ratios are held to 1.2 while building, so that differing glyphs keep nodes of their own,
// and to 1.5 in lookups, where the strokes are less exact. The angle limit bounds each angle while
// building but only the sum of angles in lookups.
constexpr double kBuildTolerance = 1.2, kLookupTolerance = 1.5, kAngleSumTolerance = 1.5;
// A segment shorter than an eighth of its component's diagonal may be a piece of a curve: with a
// diagonal of 80, one under 10. The touch tolerance is in drawing units and does not scale with
// the text.
constexpr double kSegmentFactor = 8, kTouchTolerance = 0.1;
// Limits for splitting words: the largest ratio between symbol size and spacing, the turn in
// degrees that ends a word, and the gap in symbol widths that becomes a space.
constexpr double kWordDistance = 2.7, kWordTurn = 35, kWordGap = 1.6;
// Glyphs are indexed at about the size of the drawn text: the joining tolerance is absolute.
constexpr double kGlyphHeight = 90;

// ----- plane geometry

struct TBox {
    // The inverted limits mean empty, and the first point added replaces all four of them.
    double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
    bool Empty() const { return MinX > MaxX; }
    void Add(const TF2DPoint& p) {
        MinX = std::min(MinX, p.X), MaxX = std::max(MaxX, p.X);
        MinY = std::min(MinY, p.Y), MaxY = std::max(MaxY, p.Y);
    }
    void Add(const TBox& b) {
        // Without this test the inverted corners of an empty box would stretch this one to 1e300
        // on every side.
        if (b.Empty()) return;
        Add(TF2DPoint{b.MinX, b.MinY}), Add(TF2DPoint{b.MaxX, b.MaxY});
    }
    double Diagonal() const { return Empty() ? 0 : std::hypot(MaxX - MinX, MaxY - MinY); }
    TF2DPoint Centre() const { return {(MinX + MaxX) / 2, (MinY + MaxY) / 2}; }
};

TBox BoxOf(const TFRect& r) {
    TBox b;
    // Only the horizontal order decides whether the rectangle is empty; the corners may come in
    // either vertical order, since Add sorts them out.
    if (r.Left <= r.Right) b.Add(TF2DPoint{r.Left, r.Bottom}), b.Add(TF2DPoint{r.Right, r.Top});
    return b;
}
TFRect RectOf(const TBox& b) {
    if (b.Empty()) return EmptyFRect();
    // Top takes the larger y, so the result goes back through BoxOf unchanged.
    return {b.MinX, b.MaxY, 0, b.MaxX, b.MinY, 0};
}

double Distance(const TF2DPoint& a, const TF2DPoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}
bool Near(const TF2DPoint& a, const TF2DPoint& b, double e) {
    // Each axis is tested by itself, so the reach is a square: with e = 0.1 an offset of (0.09,
    // 0.09) passes although the distance is about 0.127.
    return std::fabs(a.X - b.X) <= e && std::fabs(a.Y - b.Y) <= e;
}
bool Less(const TF2DPoint& a, const TF2DPoint& b) {
    // The x values must differ by more than 1e-9 to decide, so rounding noise in a vertical stroke
    // does not settle its order; y decides then.
    if (std::fabs(a.X - b.X) > 1e-9) return a.X < b.X;
    return a.Y < b.Y - 1e-9;
}
// The smaller point minus the larger: a direction that does not depend on the stroke's order.
TF2DPoint OrderedDifference(const TF2DPoint& a, const TF2DPoint& b) {
    // For (0,0) and (3,4) this gives (-3,-4) whichever of the two comes first.
    return Less(a, b) ? TF2DPoint{a.X - b.X, a.Y - b.Y} : TF2DPoint{b.X - a.X, b.Y - a.Y};
}
// Degrees, 0 to 180, between two vectors; 0 when either has no length.
double AngleBetween(const TF2DPoint& v, const TF2DPoint& d) {
    const double a = std::hypot(v.X, v.Y), b = std::hypot(d.X, d.Y);
    if (a < 1e-12 || b < 1e-12) return 0;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would give NaN,
    // hence the clamp.
    const double c = std::clamp((v.X * d.X + v.Y * d.Y) / (a * b), -1.0, 1.0);
    return std::acos(c) * 180 / std::numbers::pi;
}

// True when the larger of two non-negative values is at most x times the smaller, in either order.
// Two zeros pass; a zero against a positive value passes only while that value is below 1 / x, so
// with x = 1.5 the pair 0 and 0.5 passes and 0 and 0.7 does not. The added 1e-9 lets a ratio of
// exactly x through.
bool RatioWithin(double x, double a, double b) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (hi < 1e-9) return true;
    if (lo < 1e-9) return hi < 1 / x;
    return hi / lo <= x * (1 + 1e-9);
}

// Sorts the direction from a to b by its angle to d. AngleBetween has no sign, so a turn to either
// side of d gives the same class, and a class below d is not produced here. Limits belong to the
// lower class: 30 degrees is still ppRight.
uint8_t DirectionClass(const TF2DPoint& a, const TF2DPoint& b, const TF2DPoint& d) {
    if (Near(a, b, 1e-9)) return ppUndefined;
    const double x = AngleBetween({b.X - a.X, b.Y - a.Y}, d);
    if (x <= 30) return ppRight;
    if (x <= 60) return ppRightAbove;
    if (x <= 120) return ppAbove;
    if (x <= 150) return ppLeftAbove;
    return ppLeft;
}
// Folds the classes into the digits 0 to 3, which leaves 4 free as the pen-up digit of the hash in
// ComputeSign.
uint32_t DirectionGroup(uint8_t c) {
    if (c == 0) return 0;
    return c <= 2 ? 1 : c <= 4 ? 2 : 3;
}

// The segments of a stroke; a lone point is a segment of no length.
template <class F>
bool AnySegment(const TkwStroke& s, F&& f) {
    // The lone point must be handled here, because the loop below starts at the second point and
    // would pass it over. An empty stroke has no segments and yields false.
    if (s.size() == 1) return f(s[0], s[0]);
    for (size_t i = 1; i < s.size(); ++i)
        if (f(s[i - 1], s[i])) return true;
    return false;
}

bool SegmentsTouch(const TF2DPoint& a1, const TF2DPoint& a2, const TF2DPoint& b1,
                   const TF2DPoint& b2, double e) {
    // The tolerance e applies to pairs of end points only; a meeting elsewhere along the segments
    // has to satisfy the much finer 1e-9 test below.
    if (Near(a1, b1, e) || Near(a1, b2, e) || Near(a2, b1, e) || Near(a2, b2, e)) return true;
    return IntersectSegmentsCoords(a1.X, a1.Y, a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y, 1e-9) == 2;
}
bool StrokesTouch(const TkwStroke& a, const TkwStroke& b, double e) {
    return AnySegment(a, [&](const TF2DPoint& a1, const TF2DPoint& a2) {
        return AnySegment(b, [&](const TF2DPoint& b1, const TF2DPoint& b2) {
            return SegmentsTouch(a1, a2, b1, b2, e);
        });
    });
}

TF2DPoint Mean(const TkwStroke& s) {
    TF2DPoint m;
    for (const TF2DPoint& p : s) m.X += p.X, m.Y += p.Y;
    if (!s.empty()) m.X /= double(s.size()), m.Y /= double(s.size());
    return m;
}

// ----- signatures

using TkwChain = std::vector<TkwStroke>;  // strokes joined by pen-up breaks

// Groups strokes into connected chains. The search starts again from the first remaining stroke
// after every join, because the stroke just added may reach others that touched nothing before. A
// new chain is opened only when no remaining stroke touches the existing ones, so a finished chain
// does not grow again.
std::vector<TkwChain> MergeStrokes(std::vector<TkwStroke> strokes) {
    std::vector<TkwChain> chains;
    if (strokes.empty()) return chains;
    double smallest = 1e300;
    for (const TkwStroke& s : strokes) {
        TBox b;
        for (const TF2DPoint& p : s) b.Add(p);
        smallest = std::min(smallest, b.Diagonal());
    }
    // Kept below the size of the smallest stroke, so that a tiny stroke is not bridged from end to
    // end by the tolerance: a smallest diagonal of 0.05 gives 0.0485. A lone point has diagonal 0,
    // and then end points must coincide exactly.
    const double tol = std::min(kTouchTolerance, 0.97 * smallest);
    chains.push_back({std::move(strokes.front())});
    strokes.erase(strokes.begin());
    while (!strokes.empty()) {
        bool joined = false;
        for (size_t s = 0; s < strokes.size() && !joined; ++s) {
            for (TkwChain& chain : chains) {
                TkwStroke& stroke = strokes[s];
                if (!std::any_of(chain.begin(), chain.end(),
                                 [&](const TkwStroke& c) { return StrokesTouch(stroke, c, tol); }))
                    continue;
                // Drawn back to front when only its end meets the chain's end.
                const TkwStroke& last = chain.back();
                // The end pieces are two points long, or one for a lone point. The strokes must
                // not be empty, which BuildSHXGeometry sees to before the call.
                const TkwStroke head(stroke.begin(),
                                     stroke.begin() + std::min<size_t>(2, stroke.size()));
                const TkwStroke tail(stroke.end() - std::min<size_t>(2, stroke.size()),
                                     stroke.end());
                const TkwStroke lastTail(last.end() - std::min<size_t>(2, last.size()), last.end());
                // The head is tried against the whole chain and the tail against its last stroke
                // only. Reversal matters because the hash in ComputeSign depends on the direction
                // in which a stroke runs, while the angles and lengths do not.
                const bool headTouches =
                    std::any_of(chain.begin(), chain.end(),
                                [&](const TkwStroke& c) { return StrokesTouch(head, c, tol); });
                if (!headTouches && StrokesTouch(tail, lastTail, tol) &&
                    Near(stroke.back(), last.back(), kTouchTolerance))
                    std::reverse(stroke.begin(), stroke.end());
                chain.push_back(std::move(stroke));
                strokes.erase(strokes.begin() + std::ptrdiff_t(s));
                joined = true;
                // The erase above invalidates the reference to the stroke, so both loops must end
                // here; joined stops the outer one.
                break;
            }
        }
        if (!joined) {
            chains.push_back({std::move(strokes.front())});
            strokes.erase(strokes.begin());
        }
    }
    return chains;
}

// Fills eight slots by taking turns between the low and the high end of the sorted values. Ten
// values fill the slots from sorted positions 0, 9, 2, 7, 4, 5, 6 and 3; with fewer than eight
// values the remaining slots stay 0. Indexed and drawn glyphs are both reduced this way, so slots
// can be compared one by one. Changing the choice makes stored index files disagree with new
// lookups.
void SortedExtremes(std::vector<double> values, std::array<double, 8>& out, double& max) {
    std::sort(values.begin(), values.end());
    out.fill(0);
    max = values.empty() ? 0 : values.back();
    const int32_t n = int32_t(values.size());
    for (int32_t i = 0; i < 8 && i < n; ++i)
        out[size_t(i)] = values[size_t(i % 2 == 0 ? i : std::max(0, n - i))];
}

// Reduces one chain to its signature, with all angles taken against d, the direction of the
// glyph's first stroke. On entry, previous holds the box of the component before it, and on return
// the box of this one, even when the result is false. False means that the chain had no segment,
// as with a lone point.
bool ComputeSign(const TkwChain& chain, const TF2DPoint& d, TBox& previous,
                 TkwSHXGeometrySign& sign) {
    sign = {};
    TBox b;
    for (const TkwStroke& s : chain)
        for (const TF2DPoint& p : s) b.Add(p);
    // The first component of a glyph has nothing before it, so its Position and Size keep their
    // defaults. That is part of what makes it match a start node.
    if (!previous.Empty()) {
        sign.Position = TkwPointPosition(DirectionClass(previous.Centre(), b.Centre(), d));
        const double pd = previous.Diagonal(), bd = b.Diagonal();
        // Sizes within a tenth of the larger diagonal count as equal: against 50, a diagonal of 46
        // is equal and one of 44 is little.
        if (std::fabs(pd - bd) <= 0.1 * std::max(pd, bd))
            sign.Size = bsEqual;
        else
            sign.Size = bd < pd ? bsLittle : bsBig;
    }
    previous = b;
    const double D = b.Diagonal();
    std::vector<double> angles, lengths;
    uint32_t hash = 0;
    // The hash is a number in base 5, one digit per line or arc. Digits 1, 4, 2 give (1 * 5 + 4) *
    // 5 + 2 = 47. Long chains wrap modulo 2^32, which does no harm because hashes are only
    // compared for equality.
    const auto step = [&](uint32_t digit) { hash = hash * 5 + (digit & 0x7F); };
    const auto take = [&](const TF2DPoint& from, const TF2DPoint& to) {
        // The angle ignores which way the segment was drawn, whereas the digit below uses the
        // direction from one point to the other.
        const double angle = AngleBetween(OrderedDifference(from, to), d);
        sign.AnglesSum += angle;
        angles.push_back(angle);
        lengths.push_back(Distance(from, to));
        step(DirectionGroup(DirectionClass(from, to, d)));
    };
    for (size_t k = 0; k < chain.size(); ++k) {
        const TkwStroke& p = chain[k];
        // Marks the pen-up between two strokes. A lone point adds no segment and so gets no mark
        // either.
        if (k > 0 && p.size() >= 2) step(4);
        for (size_t i = 0; i + 1 < p.size();) {
            // Gathers a run of short segments into one arc, measured by its chord from the first
            // to the last point. With a diagonal of 80, nine segments of 5 in a row make one arc,
            // so the number of pieces a curve was drawn with does not matter. A single short
            // segment between long ones stays a line.
            if (!RatioWithin(kSegmentFactor, Distance(p[i], p[i + 1]), D)) {
                size_t j = i + 1;
                while (j + 1 < p.size() &&
                       !RatioWithin(kSegmentFactor, Distance(p[j], p[j + 1]), D))
                    ++j;
                if (j > i + 1) {
                    ++sign.Arcs;
                    take(p[i], p[j]);
                    i = j;
                    continue;
                }
            }
            ++sign.Lines;
            take(p[i], p[i + 1]);
            ++i;
        }
    }
    sign.GeometryHash = hash;
    SortedExtremes(angles, sign.Angles, sign.MaxAngle);
    SortedExtremes(lengths, sign.Lengths, sign.MaxLength);
    return sign.Lines + sign.Arcs > 0;
}

// The worst ratio of the pairs, or -1 when one fails.
double ArraysMatch(const std::array<double, 8>& a, double da, const std::array<double, 8>& b,
                   double db, double tolerance) {
    // Stays -1 until some pair has two values above zero; if none has, the tolerance itself is
    // returned, so that the caller does not narrow its limit on no evidence.
    double worst = -1;
    for (size_t i = 0; i < 8; ++i) {
        // Dividing by each side's own maximum makes lengths independent of text size: 10 of 40 is
        // 0.25 and 30 of 100 is 0.3, a ratio of 1.2. Angles are passed with a maximum of 1 and
        // stay in degrees.
        const double x = da > 0 ? a[i] / da : a[i], y = db > 0 ? b[i] / db : b[i];
        if (!RatioWithin(tolerance, std::fabs(x), std::fabs(y))) return -1;
        const double lo = std::min(std::fabs(x), std::fabs(y)),
                     hi = std::max(std::fabs(x), std::fabs(y));
        if (lo > 1e-9) worst = std::max(worst, hi / lo);
    }
    return worst < 0 ? tolerance : worst;
}

// Counts, position, size and hash must agree exactly; lengths and angles may differ within t1 and
// t2. A match lowers t1 to its own worst length ratio and, when not strict, t2 to its angle ratio.
// A failure leaves both as they were.
bool SignMatches(const TkwSHXGeometrySign& n, const TkwSHXGeometrySign& q, bool strict, double& t1,
                 double& t2) {
    if (n.Lines != q.Lines || n.Arcs != q.Arcs || n.Position != q.Position || n.Size != q.Size)
        return false;
    if (n.GeometryHash != q.GeometryHash) return false;  // level 0 is below the level required
    double angleRatio = t2;
    // Building compares the angles slot by slot but does not tighten t2, so among strict matches
    // only the lengths decide which is best.
    if (strict) {
        if (ArraysMatch(n.Angles, 1, q.Angles, 1, t2) < 0) return false;
    } else {
        if (!RatioWithin(t2, n.AnglesSum, q.AnglesSum)) return false;
        const double lo = std::min(n.AnglesSum, q.AnglesSum),
                     hi = std::max(n.AnglesSum, q.AnglesSum);
        angleRatio = lo > 1e-9 ? hi / lo : t2;
    }
    const double lengthRatio = ArraysMatch(n.Lengths, n.MaxLength, q.Lengths, q.MaxLength, t1);
    if (lengthRatio < 0) return false;
    t1 = std::min(t1, lengthRatio);
    if (!strict) t2 = std::min(t2, angleRatio);
    return true;
}

// The best-fitting node of the list whose previous node is APrev; with AOblique given, only
// nodes of that slant.
TkwSHXIndexNode* FindNode(const std::vector<TkwSHXIndexNode*>& nodes,
                          const TkwSHXGeometrySign& sign, const TkwSHXIndexNode* prev, bool strict,
                          const double* oblique) {
    // The limits belong to this search alone and shrink with every match in SignMatches.
    double t1 = strict ? kBuildTolerance : kLookupTolerance, t2 = kAngleSumTolerance;
    TkwSHXIndexNode* found = nullptr;
    for (TkwSHXIndexNode* node : nodes) {
        // The lists hold nodes for one parent; the start nodes are found with a null prev.
        if (node->PrevNode != prev) continue;
        if (oblique && std::fabs(node->ObliqueAngle - *oblique) > 1e-9) continue;
        // Since each match tightens the limits, a later node gets through only if it fits at least
        // as well, so the last one found is the best. On a tie the later node wins.
        if (SignMatches(node->Sign, sign, strict, t1, t2)) found = node;
    }
    return found;
}

// The strokes of a glyph's outline: pen-up points part them, arcs become ten points each.
std::vector<TkwStroke> StrokesOfOutline(const TkwSHXStrokeList& outline, double scale,
                                        double slant) {
    std::vector<TkwStroke> strokes;
    TkwStroke current;
    const auto at = [&](double x, double y) {
        // The slant shifts a point to the right in proportion to its height before scaling: with
        // 15 degrees, y = 100 moves x by about 26.8.
        return TF2DPoint{(x + y * slant) * scale, y * scale};
    };
    for (size_t i = 0; i < outline.size(); ++i) {
        const TkwSHXStrokePoint& p = outline[i];
        // The first point is a start whatever its pen flag says, because no point comes before it
        // to draw from.
        if (!p.PenDown || i == 0) {
            // A stroke needs two points, so moves made with the pen up leave nothing behind.
            if (current.size() > 1) strokes.push_back(std::move(current));
            current = {at(p.X, p.Y)};
            continue;
        }
        const TkwSHXStrokePoint& q = outline[i - 1];
        if (p.Bulge != 0) {
            // The arc from q to p: its centre, then nine steps of a ninth of its angle.
            const double theta = 4 * std::atan(p.Bulge);
            const double dx = p.X - q.X, dy = p.Y - q.Y, chord = std::hypot(dx, dy);
            if (chord > 1e-12) {
                // The bulge is the tangent of a quarter of the arc's angle, and its sign gives the
                // side. The centre lies h from the middle of the chord, at a right angle to it: a
                // bulge of 1 is a half circle, where h is practically 0 and the centre is the
                // midpoint of the chord.
                const double h = chord / 2 / std::tan(theta / 2);
                const double cx = (q.X + p.X) / 2 - dy / chord * h,
                             cy = (q.Y + p.Y) / 2 + dx / chord * h;
                // The arc becomes a stroke of its own, and the stroke before it is closed first.
                // The parts share their end points, so MergeStrokes brings them together again in
                // one chain.
                if (current.size() > 1) strokes.push_back(current);
                current = {at(q.X, q.Y)};
                for (int k = 1; k <= 9; ++k) {
                    const double a = theta * k / 9, c = std::cos(a), s = std::sin(a);
                    const double x = cx + (q.X - cx) * c - (q.Y - cy) * s;
                    const double y = cy + (q.X - cx) * s + (q.Y - cy) * c;
                    // The rotation is done in upright font units and the slant applied afterwards,
                    // so that the arc of a slanted glyph is sheared like its straight lines.
                    current.push_back(at(x, y));
                }
                strokes.push_back(current);
                current = {at(p.X, p.Y)};
                continue;
            }
        }
        // Also reached by a bulged segment whose ends coincide; it has no chord to find a centre
        // from and adds just its end point.
        current.push_back(at(p.X, p.Y));
    }
    if (current.size() > 1) strokes.push_back(std::move(current));
    return strokes;
}

// The points of a line or a point-list curve, close repeats left out.
TkwStroke StrokePoints(const TkwDXFEntity* e) {
    TkwStroke s;
    if (const auto* line = dynamic_cast<const TkwDXFLine*>(e)) {
        s = {{line->Point().X, line->Point().Y}, {line->Point1().X, line->Point1().Y}};
    } else if (const auto* curve = dynamic_cast<const TkwCADBasePolyline*>(e)) {
        const TBox box = BoxOf(curve->Box());
        // A thousandth of the curve's own diagonal, so that the thinning follows its size: for a
        // diagonal of 50, points within 0.05 on both axes of the last one kept are dropped.
        const double t = box.Diagonal() / 1000;
        for (const TFPoint& p : curve->PolyPoints())
            if (s.empty() || !Near(s.back(), {p.X, p.Y}, t)) s.push_back({p.X, p.Y});
        // A closed curve needs its first point again at the end, or the closing segment would be
        // lost from the signature and from the touch tests.
        if (curve->Closed() && !s.empty() && !Near(s.back(), s.front(), t)) s.push_back(s.front());
    }
    return s;
}

bool IsUpperOrUncased(uint16_t c) {
    // Digits and punctuation have no other case and pass, as does every code from 128 up; that
    // test comes first because toupper is defined only for the range of unsigned char.
    return c >= 128 || std::toupper(c) == c;
}

// ----- the index file

TkwNode* Child(TkwNode* node, std::string_view name) {
    // Passes null through, so the reader can nest lookups and test only the last result.
    return node ? dynamic_cast<TkwNode*>(node->GetChildByName(name)) : nullptr;
}
TkwNode* Item(TkwNode* node, int32_t i) {
    return dynamic_cast<TkwNode*>(node->GetChildNode(i));
}
TkwNode* Add(TkwNode* node, std::string_view name) {
    return node->AddChildNV(name, "");
}
void AddText(TkwNode* node, std::string_view name, std::string_view text) {
    Add(node, name)->SetTextAsStr(text);
}
template <class T>
void AddNumber(TkwNode* node, std::string_view name, T value) {
    if constexpr (std::is_integral_v<T>)
        Add(node, name)->SetTextAsInt(int32_t(value));
    else
        Add(node, name)->SetTextAsDouble(value);
}
template <class T>
void AddList(TkwNode* node, std::string_view name, std::span<const T> values) {
    if constexpr (std::is_integral_v<T>) {
        // Whole numbers are stored as int32_t, the type that IntsOf reads back.
        TkwIntegerList list;
        for (T v : values) list.Add(int32_t(v));
        AddText(node, name, list.ToStr());
    } else {
        TkwDoubleList list;
        for (T v : values) list.Add(v);
        AddText(node, name, list.ToStr());
    }
}
std::vector<int32_t> IntsOf(TkwNode* node) {
    TkwIntegerList list;
    if (node) list.FromStr(node->TextAsStr());
    return std::vector<int32_t>(list.begin(), list.end());
}
bool DoublesOf(TkwNode* node, std::array<double, 8>& out) {
    if (!node) return false;
    TkwDoubleList list;
    list.FromStr(node->TextAsStr());
    // The signature arrays have exactly eight slots; any other count marks a damaged file.
    if (list.Count() != 8) return false;
    std::copy(list.begin(), list.end(), out.begin());
    return std::all_of(out.begin(), out.end(), [](double v) { return std::isfinite(v); });
}
double NumberOf(TkwNode* node, bool& ok) {
    // ok is only ever lowered here, so one flag can collect the outcome of many reads and be
    // tested once at the end.
    if (!node) ok = false;
    const double v = node ? node->TextAsDouble() : 0;
    if (!std::isfinite(v)) ok = false;
    return v;
}

// A count or an index: a number outside int32_t refuses the file instead of wrapping.
int32_t WholeOf(TkwNode* node, bool& ok) {
    const double v = NumberOf(node, ok);
    // The range is tested before the cast, since converting a double that does not fit into
    // int32_t is undefined. NaN fails both comparisons and is refused too. A fraction is cut off.
    if (v >= -2147483648.0 && v <= 2147483647.0) return int32_t(v);
    ok = false;
    return 0;
}

}  // namespace

// Turns strokes into ordered signatures. ABox carries the context from call to call: on entry the
// box of the component before these, or an empty one at the start of a glyph, on return the box of
// the last component here. The resolver uses it to describe a glyph spread over several groups as
// one. With no strokes the result is empty and ABox is left alone.
TkwSHXGeometry BuildSHXGeometry(std::vector<TkwSHXStroke> AStrokes, TFRect& ABox) {
    TkwSHXGeometry g;
    std::erase_if(AStrokes, [](const TkwStroke& s) { return s.empty(); });
    if (AStrokes.empty()) return g;
    // Sorting by mean point, left to right and then upward, removes the influence of drawing
    // order, on which the reference stroke and the order of the chains would otherwise depend.
    std::stable_sort(AStrokes.begin(), AStrokes.end(),
                     [](const TkwStroke& a, const TkwStroke& b) { return Less(Mean(a), Mean(b)); });
    const TkwStroke& first = AStrokes.front();
    // The reference direction runs from the first point to the second for strokes of two to five
    // points and to the fourth for longer ones, which steadies it on finely divided curves. A lone
    // point gives a zero vector, against which every angle is 0.
    const size_t k = first.size() >= 2 && first.size() <= 5 ? 1 : first.size() > 5 ? 3 : 0;
    // Taken by value before the strokes are moved into MergeStrokes below; the reference to the
    // first stroke must not be used after that.
    const TF2DPoint d = OrderedDifference(first[0], first[k]);
    g.Angle =
        std::fabs(d.X) + std::fabs(d.Y) > 0 ? std::atan2(d.Y, d.X) * 180 / std::numbers::pi : 0;
    if (g.Angle < 0) g.Angle += 360;
    TBox previous = BoxOf(ABox);
    for (const TkwChain& chain : MergeStrokes(std::move(AStrokes))) {
        TkwSHXGeometrySign sign;
        if (ComputeSign(chain, d, previous, sign)) g.Components.push_back(sign);
    }
    ABox = RectOf(previous);
    return g;
}

// ---------------------------------------------------------------------------------------------
// The index

TkwSHXIndex::TkwSHXIndex(TkwCriptMethod AEncript, TkwCriptMethod ADecript)
    : FEncript(AEncript ? std::move(AEncript) : TkwCriptMethod(CopyCipher)),
      FDecript(ADecript ? std::move(ADecript) : TkwCriptMethod(CopyCipher)) {}

TkwSHXIndex::~TkwSHXIndex() = default;

// FNodes owns the nodes. The start list, the line index and the links between nodes are plain
// pointers into it, so all of them have to go together.
void TkwSHXIndex::Clear() {
    FIndexForLines.clear();
    FSymbols.clear();
    FNodes.clear();
    FStartNodes.clear();
}

// Uses the stored index when it reads well, without looking at the font folders, and otherwise
// builds one and stores it. With an empty file name the index is built each time and not saved. A
// failed write throws out of here.
void TkwSHXIndex::OpenIndex(const std::string& AFileName, const std::string& APathsList) {
    if (!AFileName.empty() && ReadFromFile(AFileName)) return;
    // Needed because ReadFromFile can return false before it has touched the index, which may
    // still hold an earlier one.
    Clear();
    CreateForFonts(APathsList);
    CreateIndexForLines();
    if (!AFileName.empty()) WriteToFile(AFileName);
}

void TkwSHXIndex::CreateForFonts(const std::string& APathsList) {
    size_t at = 0;
    // For "a;b" the pieces end at 1 and 3, and at then becomes 4, past the size of 3, which ends
    // the loop. Empty pieces are skipped.
    while (at <= APathsList.size()) {
        const size_t end = std::min(APathsList.find(';', at), APathsList.size());
        const std::string folder = APathsList.substr(at, end - at);
        at = end + 1;
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) continue;
        std::vector<std::filesystem::path> fonts;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (LowerCaseAscii(entry.path().extension().string()) == ".shx")
                fonts.push_back(entry.path());
        }
        // Folder listings come in no fixed order. Fonts sharing a node add their symbols in the
        // order read, and ReadText takes the first, so sorting keeps the result the same from run
        // to run.
        std::sort(fonts.begin(), fonts.end());
        for (const auto& font : fonts) AddSHXFont(font.string());
    }
}

void TkwSHXIndex::AddSHXFont(const std::string& AFont) {
    TkwSHXFont font(AFont);
    if (!font.Load() || font.IsShape()) return;
    const std::string name = std::filesystem::path(AFont).filename().string();
    // Brings the font's height above the baseline to 90 units: an Above of 30 gives a scale of 3.
    // A font without a positive height is scaled by 90.
    const double scale = kGlyphHeight / (font.Above() > 0 ? font.Above() : 1);
    for (const TkwSHXRecord& shape : font.Shapes()) {
        if (shape.ShapeNumber == 0) continue;
        TkwSHXStrokeList outline;
        double x = 0, y = 0;
        if (!font.GetSymbol(shape.ShapeNumber, 0, 0, nullptr, outline, x, y)) continue;
        for (const double oblique : kObliqueAngles) {
            // A fresh box for each slant, because BuildSHXGeometry writes the last component's box
            // back into it, and the next slant would take that for a component before its first.
            TFRect box = EmptyFRect();
            const double slant = std::tan(oblique * std::numbers::pi / 180);
            AddSymbol(BuildSHXGeometry(StrokesOfOutline(outline, scale, slant), box),
                      shape.ShapeNumber, name, oblique);
        }
    }
}

// Walks the tree one component per level, reusing a node that matches strictly and adding one
// where none does. Glyphs that begin alike share the nodes of their common part, and glyphs alike
// throughout end at the same node, which then lists several symbols.
void TkwSHXIndex::AddSymbol(const TkwSHXGeometry& AGeometry, uint16_t ASymbol,
                            const std::string& AFont, double AObliqueAngle) {
    if (AGeometry.Components.empty()) return;
    std::vector<TkwSHXIndexNode*>* list = &FStartNodes;
    TkwSHXIndexNode* current = nullptr;
    bool created = false;
    for (const TkwSHXGeometrySign& sign : AGeometry.Components) {
        // Slants are told apart: a glyph matches the nodes of its own slant.
        TkwSHXIndexNode* node = FindNode(*list, sign, current, true, &AObliqueAngle);
        if (!node) {
            auto made = std::make_unique<TkwSHXIndexNode>();
            made->Sign = sign;
            // Only the first node made for a glyph gets its angle. FindSymbol reads the angle of
            // start nodes alone.
            made->Angle = created ? 0 : AGeometry.Angle;
            made->ObliqueAngle = AObliqueAngle;
            made->PrevNode = current;
            created = true;
            node = made.get();
            // Parents enter FNodes before their children, the order that ParseText insists on. The
            // nodes are allocated one by one, so the pointers to them hold while FNodes grows.
            FNodes.push_back(std::move(made));
            list->push_back(node);
        }
        current = node;
        list = &node->NextNodes;
    }
    FSymbols.push_back({ASymbol, AFont});
    // Symbols are kept as positions in FSymbols rather than pointers, so they survive its growth
    // and can be written to the file as they are.
    current->Symbols.push_back(int32_t(FSymbols.size() - 1));
}

// Sorts the start nodes into lists by number of lines and then of arcs, the two counts that must
// match exactly. It has to run after start nodes are added, for FindSymbol to find them through
// this index.
void TkwSHXIndex::CreateIndexForLines() {
    FIndexForLines.clear();
    for (TkwSHXIndexNode* node : FStartNodes) {
        auto lines =
            std::find_if(FIndexForLines.begin(), FIndexForLines.end(),
                         [&](const TkwLinesItem& i) { return i.Lines == node->Sign.Lines; });
        if (lines == FIndexForLines.end())
            lines = FIndexForLines.insert(FIndexForLines.end(), {node->Sign.Lines, {}});
        auto arcs = std::find_if(lines->Items.begin(), lines->Items.end(),
                                 [&](const TkwArcsItem& i) { return i.Arcs == node->Sign.Arcs; });
        if (arcs == lines->Items.end())
            arcs = lines->Items.insert(lines->Items.end(), {node->Sign.Arcs, {}});
        arcs->Nodes.push_back(node);
    }
    // FindSymbol uses a binary search on both levels, which needs ascending order.
    std::sort(FIndexForLines.begin(), FIndexForLines.end(),
              [](const TkwLinesItem& a, const TkwLinesItem& b) { return a.Lines < b.Lines; });
    for (TkwLinesItem& i : FIndexForLines)
        std::sort(i.Items.begin(), i.Items.end(),
                  [](const TkwArcsItem& a, const TkwArcsItem& b) { return a.Arcs < b.Arcs; });
}

// Follows the components down the tree, from the start nodes when ANode is null and otherwise from
// the children of ANode, so that a glyph can be matched in several calls. Every component has to
// match, and each level takes its best node without returning to try another. On failure the three
// output arguments keep their values.
bool TkwSHXIndex::FindSymbol(const TkwSHXGeometry& AGeometry, const TkwSHXIndexNode*& ANode,
                             double& AAngle, double& AObliqueAngle) const {
    if (AGeometry.Components.empty()) return false;
    const TkwSHXIndexNode* start = ANode;
    const TkwSHXGeometrySign& first = AGeometry.Components.front();
    const std::vector<TkwSHXIndexNode*>* candidates = &FStartNodes;
    if (ANode) {
        candidates = &ANode->NextNodes;
    } else {
        const auto lines =
            std::lower_bound(FIndexForLines.begin(), FIndexForLines.end(), first.Lines,
                             [](const TkwLinesItem& i, int32_t v) { return i.Lines < v; });
        if (lines != FIndexForLines.end() && lines->Lines == first.Lines) {
            const auto arcs =
                std::lower_bound(lines->Items.begin(), lines->Items.end(), first.Arcs,
                                 [](const TkwArcsItem& i, int32_t v) { return i.Arcs < v; });
            // If no list has these counts, the candidates remain all start nodes; the search is
            // then longer, but the same exact counts are still required.
            if (arcs != lines->Items.end() && arcs->Arcs == first.Arcs) candidates = &arcs->Nodes;
        }
    }
    const TkwSHXIndexNode* node = ANode;
    for (const TkwSHXGeometrySign& sign : AGeometry.Components) {
        const TkwSHXIndexNode* found = FindNode(*candidates, sign, node, false, nullptr);
        if (!found) return false;
        node = found;
        candidates = &found->NextNodes;
    }
    // The rotation is settled by the first component, so it is set only when the walk began at a
    // start node. A drawn angle of 200 against an indexed 180 gives 20.
    if (!start) {
        const TkwSHXIndexNode* head = node;
        while (head->PrevNode) head = head->PrevNode;
        AAngle = AGeometry.Angle - head->Angle;
    }
    ANode = node;
    AObliqueAngle = node->ObliqueAngle;
    return true;
}

std::string TkwSHXIndex::WriteToText() const {
    TkwParser xml;
    TkwNode* root = xml.CreateRootNode("SHXFontsInfo", false);
    root->AddAttribNV("Version", Version);
    // Pointers are written as positions in their list, with -1 for none. The search is linear, so
    // the cost of writing grows with the square of the number of nodes.
    const auto indexOf = [](const auto& list, const auto* item) {
        for (size_t i = 0; i < list.size(); ++i)
            if (&*list[i] == item) return int32_t(i);
        return int32_t(-1);
    };
    TkwNode* symbols = Add(root, "SHXSymbols");
    for (size_t i = 0; i < FSymbols.size(); ++i) {
        TkwNode* item = Add(symbols, "Index" + std::to_string(i));
        AddNumber(item, "Symbol", FSymbols[i].Symbol);
        AddText(item, "Font", FSymbols[i].Font);
    }
    TkwNode* nodes = Add(root, "SHXNodes");
    for (size_t i = 0; i < FNodes.size(); ++i) {
        const TkwSHXIndexNode& n = *FNodes[i];
        TkwNode* item = Add(nodes, "Index" + std::to_string(i));
        AddNumber(item, "Angle", n.Angle);
        AddNumber(item, "ObliqueAngle", n.ObliqueAngle);
        TkwNode* sign = Add(item, "Sign");
        AddNumber(sign, "Lines", n.Sign.Lines);
        AddNumber(sign, "Arcs", n.Sign.Arcs);
        AddNumber(sign, "AnglesSum", n.Sign.AnglesSum);
        AddNumber(sign, "MaxLength", n.Sign.MaxLength);
        AddNumber(sign, "MaxAngle", n.Sign.MaxAngle);
        AddNumber(sign, "Position", int32_t(n.Sign.Position));
        AddNumber(sign, "Size", int32_t(n.Sign.Size));
        // Stored as a signed number, so hashes from 2^31 up appear negative; ParseText casts them
        // back to the same bits.
        AddNumber(sign, "GeometryHash", int32_t(n.Sign.GeometryHash));
        AddList<double>(sign, "Angles", n.Sign.Angles);
        AddList<double>(sign, "Lengths", n.Sign.Lengths);
        AddNumber(item, "PrevNode", n.PrevNode ? indexOf(FNodes, n.PrevNode) : -1);
        std::vector<int32_t> next;
        for (const TkwSHXIndexNode* x : n.NextNodes) next.push_back(indexOf(FNodes, x));
        AddList<int32_t>(item, "NextNodes", next);
        AddList<int32_t>(item, "Symbols", n.Symbols);
    }
    std::vector<int32_t> starts;
    for (const TkwSHXIndexNode* x : FStartNodes) starts.push_back(indexOf(FNodes, x));
    AddList<int32_t>(root, "SHXStartNodes", starts);
    TkwNode* lines = Add(root, "SHXIndexForLines");
    for (size_t i = 0; i < FIndexForLines.size(); ++i) {
        TkwNode* item = Add(lines, "Index" + std::to_string(i));
        AddText(item, "IsFreeNodes", "True");
        AddNumber(item, "Lines", FIndexForLines[i].Lines);
        TkwNode* arcs = Add(item, "Nodes");
        for (size_t k = 0; k < FIndexForLines[i].Items.size(); ++k) {
            const TkwArcsItem& a = FIndexForLines[i].Items[k];
            TkwNode* sub = Add(arcs, "Index" + std::to_string(k));
            AddText(sub, "IsFreeNodes", "False");
            // On this inner level the element named Lines holds the number of arcs. ParseText
            // reads it that way, so the name is part of the format.
            AddNumber(sub, "Lines", a.Arcs);
            std::vector<int32_t> at;
            // These are positions among the start nodes, not in FNodes as in the other node lists.
            for (const TkwSHXIndexNode* x : a.Nodes) at.push_back(indexOf(FStartNodes, x));
            AddList<int32_t>(sub, "Nodes", at);
        }
    }
    return xml.SaveToBytes();
}

void TkwSHXIndex::WriteToFile(const std::string& AFileName) const {
    const std::string text = FEncript(WriteToText());
    // Beside the target, then renamed over it.
    const std::filesystem::path target(AFileName);
    // The process id keeps temporary names apart between processes and the counter between threads
    // of one process.
    static std::atomic<uint32_t> counter{0};
    std::filesystem::path temporary = target;
    temporary += "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    try {
        platform::WriteFileBytes(temporary,
                                 {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        // Renaming within one folder replaces the target in a single step, so a reader finds
        // either the old index or the new one, not half a file.
        std::filesystem::rename(temporary, target);
    } catch (...) {
        // The form with an error code does not throw, so a failed removal cannot take the place of
        // the error being passed on.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

// A missing, unreadable or malformed file gives false, on which OpenIndex builds the index anew.
bool TkwSHXIndex::ReadFromFile(const std::string& AFileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AFileName, ec)) return false;
    std::vector<uint8_t> bytes;
    try {
        bytes = platform::ReadFileBytes(AFileName);
    } catch (const platform::Exception&) {
        return false;
    }
    return ReadFromText(
        FDecript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

bool TkwSHXIndex::ReadFromText(std::string_view AText) {
    try {
        return ParseText(AText);
    } catch (const std::exception&) {
        // A value of the wrong type.
        Clear();
        return false;
    }
}

// Rebuilds the lists and turns positions back into pointers. Faults are gathered in ok and the
// index is emptied at the end if there was one, so a false result leaves nothing half loaded.
bool TkwSHXIndex::ParseText(std::string_view AText) {
    Clear();
    TkwParser xml;
    if (!xml.LoadFromBytes(AText) || xml.ROOT().Count() < 1) return false;
    TkwNode* root = nullptr;
    for (int32_t i = 0; i < xml.ROOT().Count() && !root; ++i) {
        auto* n = dynamic_cast<TkwNode*>(xml.ROOT().GetNode(i));
        if (n && n->Name() == "SHXFontsInfo") root = n;
    }
    TkwNodeSample* version = root ? root->GetAttributeByName("Version") : nullptr;
    // A file with another Version is refused, so a change to the format or to the way signatures
    // are computed has to change Version as well.
    if (!version || version->ValueAsStr() != Version) return false;
    bool ok = true;
    TkwNode* symbols = Child(root, "SHXSymbols");
    TkwNode* nodes = Child(root, "SHXNodes");
    TkwNode* lines = Child(root, "SHXIndexForLines");
    if (!symbols || !nodes || !lines) return false;
    for (int32_t i = 0; i < symbols->ChildNodesCount(); ++i) {
        TkwNode* item = Item(symbols, i);
        const double code = NumberOf(Child(item, "Symbol"), ok);
        TkwNode* font = Child(item, "Font");
        if (!font || code < 0 || code > 0xFFFF) return Clear(), false;
        FSymbols.push_back({uint16_t(code), font->TextAsStr()});
    }
    const int32_t count = nodes->ChildNodesCount();
    // All nodes are made before any is filled, because NextNodes refers to nodes further on.
    for (int32_t i = 0; i < count; ++i) FNodes.push_back(std::make_unique<TkwSHXIndexNode>());
    const auto nodeAt = [&](int32_t i) -> TkwSHXIndexNode* {
        if (i < 0 || i >= count) return ok = false, nullptr;
        return FNodes[size_t(i)].get();
    };
    for (int32_t i = 0; i < count && ok; ++i) {
        TkwNode* item = Item(nodes, i);
        TkwSHXIndexNode& n = *FNodes[size_t(i)];
        n.Angle = NumberOf(Child(item, "Angle"), ok);
        n.ObliqueAngle = NumberOf(Child(item, "ObliqueAngle"), ok);
        TkwNode* sign = Child(item, "Sign");
        n.Sign.Lines = WholeOf(Child(sign, "Lines"), ok);
        n.Sign.Arcs = WholeOf(Child(sign, "Arcs"), ok);
        n.Sign.AnglesSum = NumberOf(Child(sign, "AnglesSum"), ok);
        n.Sign.MaxLength = NumberOf(Child(sign, "MaxLength"), ok);
        n.Sign.MaxAngle = NumberOf(Child(sign, "MaxAngle"), ok);
        const double position = NumberOf(Child(sign, "Position"), ok);
        const double size = NumberOf(Child(sign, "Size"), ok);
        // Checked as numbers before the casts below, so that no value outside the enumerations
        // reaches a signature.
        if (position < 0 || position > double(ppRightBelow) || size < 0 || size > double(bsBig))
            ok = false;
        n.Sign.Position = TkwPointPosition(ok ? position : 0);
        n.Sign.Size = TkwBoxSize(ok ? size : 0);
        n.Sign.GeometryHash =
            uint32_t(Child(sign, "GeometryHash") ? Child(sign, "GeometryHash")->TextAsInt() : 0);
        ok = ok && DoublesOf(Child(sign, "Angles"), n.Sign.Angles) &&
             DoublesOf(Child(sign, "Lengths"), n.Sign.Lengths);
        const int32_t prev = WholeOf(Child(item, "PrevNode"), ok);
        // A previous node comes earlier: no node is its own ancestor.
        if (prev >= i) ok = false;
        n.PrevNode = prev >= 0 ? nodeAt(prev) : nullptr;
        for (int32_t x : IntsOf(Child(item, "NextNodes"))) {
            TkwSHXIndexNode* next = nodeAt(x);
            // Children must come after their parent, as AddSymbol lays them out, so following
            // NextNodes always ends.
            if (next && x > i)
                n.NextNodes.push_back(next);
            else
                ok = false;
        }
        for (int32_t s : IntsOf(Child(item, "Symbols"))) {
            if (s < 0 || s >= int32_t(FSymbols.size()))
                ok = false;
            else
                n.Symbols.push_back(s);
        }
    }
    for (int32_t x : IntsOf(Child(root, "SHXStartNodes"))) {
        TkwSHXIndexNode* n = nodeAt(x);
        // A start node must have no parent, since FindNode looks for start nodes with a null prev
        // and would skip any other.
        if (n && !n->PrevNode)
            FStartNodes.push_back(n);
        else
            ok = false;
    }
    // Read for its checks only: once the file is accepted, CreateIndexForLines replaces these
    // lists with ones made from FStartNodes, so their order in the file does not matter.
    for (int32_t i = 0; i < lines->ChildNodesCount() && ok; ++i) {
        TkwNode* item = Item(lines, i);
        TkwLinesItem li{WholeOf(Child(item, "Lines"), ok), {}};
        TkwNode* arcs = Child(item, "Nodes");
        for (int32_t k = 0; arcs && k < arcs->ChildNodesCount(); ++k) {
            TkwNode* sub = Item(arcs, k);
            TkwArcsItem ai{WholeOf(Child(sub, "Lines"), ok), {}};
            for (int32_t x : IntsOf(Child(sub, "Nodes"))) {
                if (x < 0 || x >= int32_t(FStartNodes.size()))
                    ok = false;
                else
                    ai.Nodes.push_back(FStartNodes[size_t(x)]);
            }
            li.Items.push_back(std::move(ai));
        }
        FIndexForLines.push_back(std::move(li));
    }
    if (!ok) Clear();
    // Lookups search both levels by halves.
    if (ok) CreateIndexForLines();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The resolver

TkwSHXResolver::TkwSHXResolver(TkwDXFConverter* AConverter, const std::string& AIndexName,
                               TkwCriptMethod AEncript, TkwCriptMethod ADecript)
    : FConverter(AConverter),
      FSHXInfo(std::make_unique<TkwSHXIndex>(std::move(AEncript), std::move(ADecript))) {
    // May take long on first use, when every font on the search path is read to build the index.
    FSHXInfo->OpenIndex(AIndexName, CurrentSHXSettings().SearchPath);
}

TkwSHXResolver::~TkwSHXResolver() {
    // The last word's strokes are dropped through the converter, so the converter has to outlive
    // the resolver.
    DropWord();
}

// Makes ready for a new set of entities. The groups hold plain pointers to entities, and those of
// words already read have been dropped, so this comes before new entities are added.
void TkwSHXResolver::Clear() {
    DropWord();
    FEntities.clear();
    FIndex = 0;
}

// The boxes, widened by the touch tolerance, rule out most groups cheaply before strokes are
// compared segment by segment.
bool TkwSHXResolver::IsEntityInGroup(const TkwGroup& AGroup, TkwDXFEntity* AEntity) const {
    const TBox g = BoxOf(AGroup.Box), e = BoxOf(AEntity->Box());
    if (g.Empty() || e.Empty()) return false;
    if (e.MinX > g.MaxX + kTouchTolerance || g.MinX > e.MaxX + kTouchTolerance ||
        e.MinY > g.MaxY + kTouchTolerance || g.MinY > e.MaxY + kTouchTolerance)
        return false;
    const TkwStroke s = StrokePoints(AEntity);
    return std::any_of(AGroup.Entities.begin(), AGroup.Entities.end(), [&](TkwDXFEntity* x) {
        return StrokesTouch(s, StrokePoints(x), kTouchTolerance);
    });
}

// Puts a line or polyline into the first group it touches, or into a new one. True means only that
// it joined an existing group: false is returned both for an entity that was refused and for one
// that opened a group.
bool TkwSHXResolver::AddEntity(TkwDXFEntity* AEntity) {
    if (!dynamic_cast<TkwDXFLine*>(AEntity) && !dynamic_cast<TkwCADBasePolyline*>(AEntity))
        return false;
    if (StrokePoints(AEntity).empty()) return false;
    const auto add = [&](TkwGroup& g) {
        g.Entities.push_back(AEntity);
        TBox b = BoxOf(g.Box);
        b.Add(BoxOf(AEntity->Box()));
        g.Box = RectOf(b);
    };
    for (TkwGroup& g : FEntities)
        if (IsEntityInGroup(g, AEntity)) return add(g), true;
    FEntities.emplace_back();
    FEntities.back().Box = EmptyFRect();
    add(FEntities.back());
    return false;
}

// Looks from FIndex on for the next run of groups that forms a symbol. FIndex itself is not moved
// on success: ANext tells where to go on, and the caller decides whether to accept. AAtIndex is
// false when unrecognised groups had to be skipped.
bool TkwSHXResolver::NextSymbolMatch(TkwSymbol& ASymbol, int32_t& ANext, bool& AAtIndex) {
    for (int32_t g = FIndex; g < int32_t(FEntities.size()); ++g) {
        TFRect box = EmptyFRect();
        const TkwSHXIndexNode* node = nullptr;
        double angle = 0, oblique = 0;
        std::vector<TkwDXFEntity*> resolved;
        for (int32_t k = g; k < int32_t(FEntities.size()); ++k) {
            std::vector<TkwStroke> strokes;
            for (TkwDXFEntity* e : FEntities[size_t(k)].Entities)
                strokes.push_back(StrokePoints(e));
            // The box and node carry over from group to group, so each further group is described
            // relative to the one before it and matched below the node reached so far.
            const TkwSHXGeometry geometry = BuildSHXGeometry(std::move(strokes), box);
            if (!FSHXInfo->FindSymbol(geometry, node, angle, oblique)) break;
            resolved.insert(resolved.end(), FEntities[size_t(k)].Entities.begin(),
                            FEntities[size_t(k)].Entities.end());
            // A node without symbols is the beginning of a longer glyph, so the next group is
            // added. The first node with symbols ends the search, which makes the shortest match
            // win.
            if (node->Symbols.empty()) continue;
            ASymbol = {};
            ASymbol.Angle = angle;
            ASymbol.ObliqueAngle = oblique;
            // Points into the index's node, so a symbol is valid only as long as the index is
            // unchanged.
            ASymbol.Symbols = &node->Symbols;
            ASymbol.Entities = std::move(resolved);
            TBox b;
            for (TkwDXFEntity* e : ASymbol.Entities) b.Add(BoxOf(e->Box()));
            ASymbol.Box = RectOf(b);
            ASymbol.Color = ASymbol.Entities.front()->ColorCAD();
            ANext = k + 1;
            AAtIndex = g == FIndex;
            return true;
        }
    }
    // Nothing further matches, so the remaining groups are passed over and later calls end at
    // once.
    FIndex = int32_t(FEntities.size());
    return false;
}

const std::string& TkwSHXResolver::FontOf(int32_t ADescription) const {
    return FSHXInfo->Symbols()[size_t(ADescription)].Font;
}

bool TkwSHXResolver::IsSimilarFont(const TkwSymbol& A, const TkwSymbol& B) const {
    for (int32_t a : *A.Symbols)
        for (int32_t b : *B.Symbols)
            if (FontOf(a) == FontOf(b)) return true;
    return false;
}

// Tells whether a symbol is too far from the last one, or too far off the line, to belong to the
// word.
bool TkwSHXResolver::AreSymbolsApart(const TkwSymbol& ANew) const {
    if (FSymbols.empty()) return false;
    const TkwSymbol& last = FSymbols.back();
    const TBox l = BoxOf(last.Box), n = BoxOf(ANew.Box);
    // Measured from the last symbol's lower right corner to the new one's upper left, so even
    // close letters are about a letter's height apart. With letters 60 wide and 80 high, 10 apart,
    // this is about 80.6 against a diagonal of 100, a ratio of 1.24. The spacing is refused only
    // if it fits neither symbol's size.
    const double g = Distance({l.MaxX, l.MinY}, {n.MinX, n.MaxY});
    if (!RatioWithin(kWordDistance, n.Diagonal(), g) &&
        !RatioWithin(kWordDistance, l.Diagonal(), g))
        return true;
    // A direction of writing needs two symbols, so the turn is not tested for the second one.
    if (FSymbols.size() < 2) return false;
    const TF2DPoint f = BoxOf(FSymbols.front().Box).Centre(), c = l.Centre(), x = n.Centre();
    return AngleBetween({c.X - f.X, c.Y - f.Y}, {x.X - c.X, x.Y - c.Y}) >= kWordTurn;
}

bool TkwSHXResolver::SameStyle(const TkwSymbol& ANew) const {
    if (FSymbols.empty()) return true;
    const TkwSymbol& first = FSymbols.front();
    if (!IsSimilarFont(first, ANew) || !(first.Color == ANew.Color)) return false;
    // The second test accepts a slant that is explained by the symbol's own rotation: a first
    // slant of 0 agrees with a new slant of 15 at an angle of 15.
    return std::fabs(ANew.ObliqueAngle - first.ObliqueAngle) <= 1 ||
           std::fabs(ANew.ObliqueAngle - ANew.Angle - first.ObliqueAngle) <= 1;
}

// Decides on a space before the new symbol by the horizontal gap in symbol widths. Boxes that
// overlap horizontally have a negative gap.
bool TkwSHXResolver::IsWordGap(const TkwSymbol& ANew) const {
    if (FSymbols.empty()) return false;
    TBox word;
    for (const TkwSymbol& s : FSymbols) word.Add(BoxOf(s.Box));
    const TBox n = BoxOf(ANew.Box), last = BoxOf(FSymbols.back().Box);
    double a = n.MinX - word.MaxX;
    // The symbol does not lie to the right of the word, so the gap is measured on its left side
    // instead.
    if (a < 0) a = word.MinX - n.MaxX;
    const double wn = n.MaxX - n.MinX, wl = last.MaxX - last.MinX;
    // A symbol drawn as a single vertical line has no width to divide by; any gap counts then.
    const bool r1 = wn > 0 ? a / wn >= kWordGap : a > 0;
    const bool r2 = wl > 0 ? a / wl >= kWordGap : a > 0;
    const uint16_t c = FSHXInfo->Symbols()[size_t(ANew.Symbols->front())].Symbol;
    // A lower-case letter needs a wide gap by both widths, others by one. With a gap of 40, a new
    // width of 50 and a last width of 20, the ratios are 0.8 and 2, so "A" gets a space before it
    // and "a" does not.
    return IsUpperOrUncased(c) ? r1 || r2 : r1 && r2;
}

void TkwSHXResolver::DropWord() {
    if (FSymbols.empty()) return;
    // Through the database, which takes each stroke out of every block that holds it (the
    // model, clip blocks, layouts) before it is freed.
    for (TkwSymbol& s : FSymbols)
        for (TkwDXFEntity* e : s.Entities) FConverter->DropObject(e);
    FSymbols.clear();
    FConverter->Purge();
}

// Reads the next word into AText. The strokes of this word stay in the drawing until the next
// call, Clear or the destructor, when DropWord removes them. False means that no symbol is left.
bool TkwSHXResolver::ReadText(TkwSHXText& AText) {
    DropWord();
    AText = {};
    while (true) {
        TkwSymbol symbol;
        int32_t next = 0;
        bool atIndex = false;
        if (!NextSymbolMatch(symbol, next, atIndex)) break;
        // Stopping here leaves FIndex before the refused symbol, so the next call starts with it.
        // The first symbol of a word may lie beyond unrecognised groups, but later ones must
        // follow directly. With no symbols yet the other two tests pass, so a found symbol is
        // always taken.
        if (AreSymbolsApart(symbol) || !SameStyle(symbol) || (!FSymbols.empty() && !atIndex)) break;
        // Must come before the symbol joins FSymbols, since the gap is measured to the word so
        // far.
        if (IsWordGap(symbol)) AText.Text += ' ';
        AppendUtf8(AText.Text, FSHXInfo->Symbols()[size_t(symbol.Symbols->front())].Symbol);
        FSymbols.push_back(std::move(symbol));
        FIndex = next;
    }
    if (FSymbols.empty()) return false;
    TBox box;
    for (const TkwSymbol& s : FSymbols) box.Add(BoxOf(s.Box));
    AText.Box = RectOf(box);
    const TkwSymbol& first = FSymbols.front();
    if (FSymbols.size() == 1) {
        AText.Angle = first.Angle;
    } else {
        const TBox a = BoxOf(first.Box), b = BoxOf(FSymbols.back().Box);
        // The line of writing is taken through the lower right corners of the first and last
        // symbols, which lie on it even if the letters differ in height. A single symbol has no
        // such line and uses its own rotation.
        AText.Angle = std::atan2(b.MinY - a.MinY, b.MaxX - a.MaxX) * 180 / std::numbers::pi;
        if (AText.Angle < 0) AText.Angle += 360;
    }
    // Takes the first font of the first symbol that every symbol of the word could come from.
    // SameStyle compares each symbol with the first only, so there may be none in common, and Font
    // then keeps its default.
    for (int32_t d : *first.Symbols) {
        const bool common = std::all_of(FSymbols.begin(), FSymbols.end(), [&](const TkwSymbol& s) {
            return std::any_of(s.Symbols->begin(), s.Symbols->end(),
                               [&](int32_t x) { return FontOf(x) == FontOf(d); });
        });
        if (common) {
            AText.Font = FontOf(d);
            break;
        }
    }
    AText.Color = first.Color;
    AText.ObliqueAngle = first.ObliqueAngle;
    return true;
}

}  // namespace ravlin
