/*
 * Cuts lines and polylines into the strokes of a dash pattern and appends them as point pairs.
 * Elements are stored first; Loaded turns them into the prepared list and pattern length that the
 * cuts read, so it has to run after the elements change. Line cuts one segment and Poly restarts
 * it for each, while CurvePoints carries one pattern round the corners by merging close points,
 * fitting the repetitions and walking the segments. Inside a cut, distances are in pattern units,
 * that is, drawing units divided by the scale. A path too short or too long for the pattern
 * becomes solid strokes or two end dots.
 */
#include "CAD/model/LinePattern.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "CAD/base/Boxes.h"
#include "CAD/base/Tolerance.h"

namespace ravlin {

namespace {

std::atomic<int32_t> gMaxPatternRepeats{8000};

// Built on first use, so the maker can be set during static initialization. It holds an empty
// function until then, and PrepareOutline tests for that. Access is not synchronized: set it
// before other threads prepare patterns.
TkwLTypeOutlineMaker& OutlineMaker() {
    static TkwLTypeOutlineMaker maker;
    return maker;
}

// The nearest integer, one less when it lies above x by more than 1e-15. x must be finite and
// well inside the range of int64_t.
int64_t TolerantFloor(double x) {
    // Rounding first keeps a quotient such as 2.9999999999999996 at 3 where a plain floor would
    // lose a repetition; 2.7 rounds to 3, lies 0.3 too high and becomes 2.
    double r = std::round(x);
    if (r - x > 1e-15) r -= 1;
    return int64_t(r);
}

double Length(const TFPoint& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}

TFPoint PointAt(const TFPoint& start, const TFPoint& v, double t) {
    return {start.X + t * v.X, start.Y + t * v.Y, start.Z + t * v.Z};
}

// Direction of v in the XY plane, 0 to 2 pi; a nearly vertical v points straight up or down.
double DirectionXY(const TFPoint& v) {
    constexpr double pi = std::numbers::pi;
    // Here atan2 is bypassed, and a zero vector also gets pi/2, so outlines on a segment without
    // length still have a defined direction.
    if (std::fabs(v.X) < 1e-6) return v.Y < 0 ? 1.5 * pi : 0.5 * pi;
    double a = std::atan2(v.Y, v.X);
    return a < 0 ? a + 2 * pi : a;
}

}  // namespace

void SetLTypeOutlineMaker(TkwLTypeOutlineMaker maker) {
    OutlineMaker() = std::move(maker);
}

bool HasLTypeOutlineMaker() {
    return bool(OutlineMaker());
}

int32_t MaxPatternRepeats() {
    // Relaxed order is enough because the limit stands alone and publishes no other data.
    return gMaxPatternRepeats.load(std::memory_order_relaxed);
}

void SetMaxPatternRepeats(int32_t value) {
    gMaxPatternRepeats.store(value, std::memory_order_relaxed);
}

// One instance serves all callers and can be modified through the reference; elements added and
// prepared here would show up wherever it is used. It needs no Loaded, since a zero pattern length
// already cuts as solid.
TkwLines& SharedContinuousLines() {
    static TkwLines continuous;
    return continuous;
}

// ---------------------------------------------------------------------------------------------
// Definition

void TkwLines::Add(std::unique_ptr<TkwLTypeElement> element) {
    if (element) FElements.push_back(std::move(element));
}

void TkwLines::AddTick(double value) {
    auto element = std::make_unique<TkwLTypeElement>();
    element->Dash = value;
    Add(std::move(element));
}

void TkwLines::Initialize(std::span<const double> parts) {
    Clear();
    for (double value : parts) AddTick(value);
}

// Only the stored elements go. The prepared list and the pattern length stay until the next
// Loaded, so cuts keep using the former pattern up to then.
void TkwLines::Clear() {
    FElements.clear();
}

void TkwLines::Assign(const TkwLines& source) {
    // Without this test, Clear below would empty the source before it is copied.
    if (&source == this) return;
    FIsUniform = source.FIsUniform;
    FIsAutocadMetod = source.FIsAutocadMetod;
    FPatternLength = source.FPatternLength;
    FScale = source.FScale;
    Clear();
    // Each element is copied into a new object, but its Style pointer is shared with the source.
    // Loaded has to follow before the new elements affect a cut.
    for (const auto& element : source.FElements)
        FElements.push_back(std::make_unique<TkwLTypeElement>(*element));
}

// The pattern keeps ownership; the pointer stays valid while elements are added, but not after
// Clear or Assign.
TkwLTypeElement* TkwLines::GetElement(int32_t index) const {
    if (index < 0 || index >= ElementsCount()) return nullptr;
    return FElements[size_t(index)].get();
}

void TkwLines::SetScale(double value) {
    value = std::fabs(value);
    // Lengths are divided by FScale, so it must stay finite and clearly above zero: -2 is stored
    // as 2, while 0 and infinity are stored as 1.
    FScale = (std::isfinite(value) && value >= 1e-6) ? value : 1.0;
}

// True when the prepared pattern opens with a dot followed by a gap. Kind is tested before Value
// because an outline keeps its rotation there.
bool TkwLines::IsDotted() const {
    return FSimpleElements.size() >= 2 && FSimpleElements[0].Kind == pkDash &&
           FSimpleElements[0].Value == 0 && FSimpleElements[1].Kind == pkDash &&
           FSimpleElements[1].Value < 0;
}

// ---------------------------------------------------------------------------------------------
// Preparing

void TkwLines::Loaded(TkwDXFConverter* converter) {
    FPatternLength = 0;
    FMaxSizeOfPatterns = 0;
    FSimpleElements.clear();
    for (const auto& element : FElements) {
        const double dash = std::fabs(element->Dash);
        FPatternLength += dash;
        FMaxSizeOfPatterns += dash;
        // A shape without a style counts as a plain element, so with a zero Dash it becomes a dot.
        // Styles therefore have to be resolved before this runs.
        const bool outlined = (element->ComplexType & ltcText) != 0 ||
                              ((element->ComplexType & ltcShape) != 0 && element->Style);
        // The dash or gap goes in ahead of its outline, so the text or shape sits where that dash
        // or gap ends. With elements 12 and -3 plus text, the list is dash 12, gap 3, outline, and
        // the pattern length is 15. A text element with zero Dash adds no dot.
        if (!outlined || element->Dash != 0) FSimpleElements.push_back({pkDash, element->Dash, {}});
        if (outlined) PrepareOutline(*element, converter);
    }
    // Dots and outlines alone never advance along a line, so such a pattern is emptied and drawn
    // solid.
    if (FPatternLength == 0) FSimpleElements.clear();
}

void TkwLines::PrepareOutline(const TkwLTypeElement& element, TkwDXFConverter* converter) {
    const TkwLTypeOutlineMaker& maker = OutlineMaker();
    if (!maker) return;
    TkwLTypeOutline outline;
    maker(element, converter, outline);
    if (IsBadFRect(outline.Box)) return;
    // The box counts towards the largest size even when the maker delivers no strokes and the
    // element is left out below.
    FMaxSizeOfPatterns +=
        (outline.Box.Right - outline.Box.Left) + (outline.Box.Top - outline.Box.Bottom);
    if (outline.OutlineKind == TkwLTypeOutline::None) return;
    uint8_t kind = outline.OutlineKind == TkwLTypeOutline::Shx ? pkShx : pkTrueType;
    // The bit is added to the outline kind, so the kind remains different from pkDash, which is
    // what the walks test.
    if ((element.ComplexType & ltcOwnRotation) != 0) kind |= pkOwnRotation;
    FSimpleElements.push_back({kind, element.Rotation, std::move(outline.Polylines)});
}

// ---------------------------------------------------------------------------------------------
// Shared steps of cutting

// The length of the first element, so that the leftover of n whole repetitions is shared by
// both ends unless the pattern runs on unchanged from the start.
double TkwLines::StartOffset(int64_t n, double length) const {
    double first = 0;
    if (!FSimpleElements.empty() && FSimpleElements[0].Kind == pkDash)
        first = std::fabs(FSimpleElements[0].Value);
    if (FIsUniform) return first;
    // With dash 4, gap 2 and length 20, three repetitions take 18 and the result is (20 - 18 + 4)
    // / 2 = 3. The line then opens and closes with a dash of 3, with full dashes of 4 between
    // them.
    return (length - double(n) * FPatternLength + first) / 2;
}

// Line passes a length of 0 and Fit a total of 0 to force the solid case, so both count on the
// first test.
bool TkwLines::IsSolidRun(int64_t n, double length) const {
    return length == 0 || n == 0 || FPatternLength == 0 || n > MaxPatternRepeats() ||
           FSimpleElements.empty();
}

void TkwLines::PlaceOutline(const Prepared& element, const TFPoint& start, const TFPoint& vector,
                            double t, TFPointList& out) const {
    // The limit applies to everything already in the list, not just to this outline, and is
    // checked before each pair so that no stroke is left half written.
    const int64_t limit = int64_t(MaxPatternRepeats()) * 8;
    const TFPoint base = PointAt(start, vector, t);
    // An element with its own rotation is not turned to the line; its polylines are used in the
    // orientation the maker gave them.
    const double angle = (element.Kind & pkOwnRotation) != 0 ? 0.0 : DirectionXY(vector);
    const double c = std::cos(angle) * FScale, s = std::sin(angle) * FScale;
    auto place = [&](const TFPoint& g) {
        return TFPoint{base.X + g.X * c - g.Y * s, base.Y + g.X * s + g.Y * c,
                       base.Z + g.Z * FScale};
    };
    for (const auto& polyline : element.Polylines) {
        // A polyline of n points gives n - 1 separate strokes, and a single point gives none.
        for (size_t i = 1; i < polyline.size(); ++i) {
            if (out.Count() > limit) return;
            out.Add(place(polyline[i - 1]));
            out.Add(place(polyline[i]));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// One segment

void TkwLines::Line(const TFPoint& point1, const TFPoint& point2, TFPointList& out) const {
    const TFPoint v{point2.X - point1.X, point2.Y - point1.Y, point2.Z - point1.Z};
    const int32_t maxRepeats = MaxPatternRepeats();
    int64_t n = 0;
    double length = 0;
    if (FPatternLength != 0) {
        length = Length(v) / FScale;
        // Also false for a length that is not a number.
        if (double(maxRepeats) * FPatternLength > length) {
            n = TolerantFloor(length / FPatternLength);
        } else {
            // Zero length with a count above the limit leads to the solid case and avoids
            // converting a huge or invalid quotient to an integer.
            length = 0;
            n = int64_t(maxRepeats) + 1;
        }
    }
    if (IsSolidRun(n, length)) {
        out.Add(point1);
        // A dotted pattern that does not fit once shows a dot at each end instead of a solid
        // stroke.
        if (IsDotted() && n == 0) {
            out.Add(point1);
            out.Add(point2);
        }
        out.Add(point2);
        return;
    }
    const double offset = StartOffset(n, length);
    // Distances in pattern units become fractions of the segment here, so the scale needs no
    // further factor.
    auto at = [&](double d) { return PointAt(point1, v, d / length); };
    double d = 0;
    int64_t repeat = 0;
    for (size_t k = 0;;) {
        const Prepared& element = FSimpleElements[k];
        const double e = d;
        if (element.Kind != pkDash) {
            PlaceOutline(element, point1, v, e / length, out);
        } else if (element.Value > 0) {
            // The first dash spans the offset in place of its own length.
            double end =
                (repeat < n || FIsUniform) ? e + (e == 0 ? offset : element.Value) : length;
            if (end > length) end = length;
            out.Add(at(e));
            out.Add(at(end));
            d = end;
        } else if (element.Value < 0) {
            // The offset is also due while the walk is still at 0, as after an opening dot. For a
            // dot and gap 5 on length 23, the offset is 1.5 and the dots fall at 0, 6.5, 11.5,
            // 16.5 and 23.
            d = e - element.Value + (e == 0 ? offset : 0);
        } else {
            // The dot of the last repetition moves to the end of the line, which also ends the
            // loop.
            if (repeat == n) d = length;
            out.Add(at(d));
            out.Add(at(d));
        }
        if (d > length || length - d <= 1e-15) return;
        if (++k == FSimpleElements.size()) {
            k = 0;
            // A pattern whose elements do not advance ends here.
            if (++repeat > n + 1) return;
        }
    }
}

void TkwLines::Poly(const TFPointList& points, TFPointList& out, bool close) const {
    const int32_t count = points.Count();
    for (int32_t i = 0; i + 1 < count; ++i) {
        // The first segment is cut even when its points coincide, so a degenerate path still
        // leaves a mark.
        if (i > 0 && IsEqualFPointsEps(points[i], points[i + 1], 1e-9)) continue;
        Line(points[i], points[i + 1], out);
    }
    if (close && count >= 2 && !IsEqualFPointsEps(points.Last(), points.First(), 1e-9))
        Line(points.Last(), points.First(), out);
}

// ---------------------------------------------------------------------------------------------
// One continuous pattern along a polyline

void TkwLines::Curve(const TFPointList& points, TFPointList* out, bool close) const {
    if (points.Count() == 0 || !out) return;
    CurvePoints({points.begin(), points.end()}, *out, close);
}

void TkwLines::CurvePoints(std::span<const TFPoint> source, TFPointList& out, bool close) const {
    if (source.empty()) return;
    const int32_t maxRepeats = MaxPatternRepeats();

    // Zero-length segments go by losing their first point.
    std::vector<TFPoint> points;
    points.reserve(source.size() + 1);
    points.push_back(source[0]);
    auto append = [&](const TFPoint& p) {
        // Overwriting the last kept point can also replace the path's first point. If all points
        // merge, one remains and the path is drawn as a dot.
        if (Length({p.X - points.back().X, p.Y - points.back().Y, p.Z - points.back().Z}) <= 1e-9)
            points.back() = p;
        else
            points.push_back(p);
    };
    for (size_t i = 1; i < source.size(); ++i) append(source[i]);
    if (close && !IsEqualFPointsEps(source.back(), source.front(), 1e-9)) append(source.front());

    std::vector<double> lengths(points.size() - 1);
    double total = 0;
    bool tooLong = false;
    // The limit in drawing units for a single segment; one longer segment makes the whole path
    // solid.
    const double longest = double(maxRepeats) * FScale * FPatternLength;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TFPoint& a = points[i];
        const TFPoint& b = points[i + 1];
        lengths[i] = Length({b.X - a.X, b.Y - a.Y, b.Z - a.Z});
        total += lengths[i];
        if (lengths[i] > longest) tooLong = true;
    }
    if (total == 0) {
        out.Add(points[0]);
        out.Add(points[0]);
        return;
    }

    CurveFit fit = Fit(total, close);
    // WalkCurve relies on this test: past it there is at least one segment, one repetition and one
    // prepared element.
    if (fit.N < 0 || tooLong || IsSolidRun(fit.N, fit.Total) ||
        fit.N > int64_t(maxRepeats) * 1024) {
        CurveSolid(points, fit.N, out);
        return;
    }
    WalkCurve(points, lengths, fit, out);
}

// Repetitions, scale factor, walked length and start offset of a path; N is -1 for a path
// whose repetitions cannot be counted (not a number, or far beyond any limit).
TkwLines::CurveFit TkwLines::Fit(double total, bool close) const {
    if (FPatternLength == 0) return {0, FScale, 0, 0};
    const double r = total / (FPatternLength * FScale);
    // The negated test also catches a total that is not a number, before it reaches an integer
    // conversion.
    if (!(r >= 0 && r < 1e15)) return {-1, FScale, total, 0};
    CurveFit fit;
    if (!FIsAutocadMetod) {
        fit.N = TolerantFloor(r);
        if (close && fit.N > 0) {
            // A closed path takes a whole number of repetitions: the pattern is stretched.
            fit.F = total / (double(fit.N) * FPatternLength);
            fit.Total = double(fit.N) * FPatternLength;
        } else {
            fit.F = FScale;
            fit.Total = total / fit.F;
        }
        fit.M = StartOffset(fit.N, fit.Total);
    } else if (!close) {
        fit.N = int64_t(r);
        fit.F = FScale;
        fit.Total = total / fit.F;
        double first = 0;
        if (!FSimpleElements.empty() && FSimpleElements[0].Kind == pkDash)
            first = FSimpleElements[0].Value;
        fit.M = (first + fit.Total - double(fit.N) * FPatternLength) / 2;
    } else if (r < 1) {
        // A closed path shorter than one repetition gets a zero Total, which IsSolidRun takes as
        // solid.
        fit = {0, FScale, 0, 0};
    } else {
        // Rounding lets the pattern shrink as well as stretch: 27 over a pattern of 10 gives N = 3
        // and F = 0.9. At least two repetitions are used, so 13 gives N = 2 and F = 0.65.
        fit.N = std::max<int64_t>(std::llround(r), 2);
        fit.F = total / double(fit.N) / FPatternLength;
        fit.Total = double(fit.N) * FPatternLength;
        fit.M = StartOffset(fit.N, fit.Total);
    }
    return fit;
}

void TkwLines::CurveSolid(const std::vector<TFPoint>& points, int64_t n, TFPointList& out) const {
    // Only the two ends get dots; corners between them are not marked. A dotted path over the
    // limit has a nonzero n and is drawn solid below.
    if (IsDotted() && n == 0 && points.size() >= 2) {
        out.Add(points.front());
        out.Add(points.front());
        out.Add(points.back());
        out.Add(points.back());
        return;
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        out.Add(points[i]);
        out.Add(points[i + 1]);
    }
}

void TkwLines::WalkCurve(const std::vector<TFPoint>& points, const std::vector<double>& lengths,
                         const CurveFit& fit, TFPointList& out) const {
    // A uniform pattern outside the Autocad method starts with its full first element and ignores
    // fit.M.
    const bool offsetRule = !FIsUniform || FIsAutocadMetod;
    const size_t lastSegment = lengths.size() - 1;
    // The current segment; lengths along the walk are in pattern units.
    size_t j = 0;
    TFPoint start = points[0];
    TFPoint vector{points[1].X - start.X, points[1].Y - start.Y, points[1].Z - start.Z};
    double h = lengths[0] / fit.F;
    auto at = [&](double w) { return PointAt(start, vector, h > 0 ? w / h : 0); };

    double w = 0, finished = 0;
    int64_t repeat = 0;
    bool spanOffset = offsetRule;
    for (size_t k = 0;;) {
        const Prepared& element = FSimpleElements[k];
        if (element.Kind != pkDash) {
            PlaceOutline(element, start, vector, h > 0 ? w / h : 0, out);
        } else if (element.Value != 0) {
            const bool dash = element.Value > 0;
            if (dash) out.Add(at(w));
            // A dash that spans the offset has length M in place of its own, whereas a gap keeps
            // its length and M is added to it.
            if (!dash)
                w -= element.Value;
            else if (!spanOffset)
                w += element.Value;
            if (spanOffset) w += fit.M;
            // The last repetition runs to the end of the path.
            while (w >= h || (repeat == fit.N && !FIsUniform)) {
                // A dash crossing a corner is closed there and reopened at the same point, so
                // pairs stay intact. Returning between the two additions leaves the last stroke
                // complete.
                if (dash) out.Add(points[j + 1]);
                finished += h;
                // The segment index is tested as well because rounding can leave the finished sum
                // just below Total, and the walk must not step past the last point.
                if (finished >= fit.Total || j == lastSegment) return;
                if (dash) out.Add(points[j + 1]);
                w -= h;
                ++j;
                start = points[j];
                vector = {points[j + 1].X - start.X, points[j + 1].Y - start.Y,
                          points[j + 1].Z - start.Z};
                h = lengths[j] / fit.F;
            }
            if (dash) out.Add(at(w));
            // Dots do not reach this line, so after an opening dot the offset is still pending for
            // the gap that follows.
            if (offsetRule && repeat < fit.N) spanOffset = false;
        } else if (repeat == fit.N && (FIsAutocadMetod || !FIsUniform)) {
            out.Add(points.back());
            out.Add(points.back());
            return;
        } else {
            const TFPoint p = at(w);
            out.Add(p);
            out.Add(p);
        }
        if (++k == FSimpleElements.size()) {
            k = 0;
            ++repeat;
            // The closing dash spans the offset too.
            if (offsetRule && repeat == fit.N) spanOffset = true;
            // A pattern whose elements do not advance ends here.
            if (repeat > fit.N + 1) return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Polylines by point counts

void TkwLines::Vertexes(const TFPointList& points, const TkwIntegerList& counts, TFPointList& out,
                        bool close) const {
    const int32_t total = points.Count();
    // Uniform patterns ignore the counts and run through all points as one path.
    if (FIsUniform) {
        std::vector<TFPoint> all;
        all.reserve(size_t(total) + 1);
        for (const TFPoint& p : points)
            if (all.empty() || !(all.back() == p)) all.push_back(p);
        if (close && !all.empty() && !(all.back() == all.front())) all.push_back(all.front());
        // The closing point is already in the list, so the flag only decides whether Fit uses a
        // whole number of repetitions.
        CurvePoints(all, out, FIsAutocadMetod && close);
        return;
    }
    int32_t i = 0;
    bool first = true;
    for (int32_t n : counts) {
        // A count of 1 means one segment to the next point, which then starts the following run; a
        // larger count uses up its points. Counts 1 and 3 on four points give a segment from point
        // 0 to 1 and a curve through 1, 2 and 3.
        if (n == 1) {
            if (i + 1 >= total) break;
            if (first || !(points[i] == points[i + 1])) Line(points[i], points[i + 1], out);
            i += 1;
        } else if (n > 1) {
            // A count reaching past the points ends the loop, but the closing segment is still
            // drawn.
            if (n > total - i) break;
            CurvePoints({points.begin() + i, size_t(n)}, out, false);
            i += n;
        }
        first = false;
    }
    if (close && total >= 2 && !(points.Last() == points.First()))
        Line(points.Last(), points.First(), out);
}

}  // namespace ravlin
