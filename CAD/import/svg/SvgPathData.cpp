/*
 * Turns the text of an SVG path's d attribute into polylines in two stages. ParsePathData scans
 * the letters and numbers into a flat row of float cells, each command being its code followed by
 * a fixed count of numbers. TkwPathLoader::Run then walks those cells, keeps the points passed so
 * far in FBuffer for relative and smooth commands, flattens curves through a generator that writes
 * into FGenerated, and collects one chain per subpath. LoadEntities makes a polyline of each
 * chain. Both stages depend on the same table of counts, since the cells carry no lengths of their
 * own.
 */
#include "CAD/import/svg/SvgPathData.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Arcs.h"
#include "CAD/base/Constants.h"
#include "CAD/base/CurveGenerator.h"
#include "CAD/base/TypedLists.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"

namespace ravlin {

namespace {

// How many cells follow each code, indexed by the code; an absolute command has an even code and
// its relative form the odd one after it. An arc counts six here, not seven, because its two flags
// are packed into one cell.
constexpr std::array<uint8_t, 20> kNumbers = {0, 0, 2, 2, 2, 2, 6, 6, 4, 4,
                                              6, 6, 1, 1, 1, 1, 4, 4, 2, 2};

// One command letter, with the code of its absolute form and the count of numbers in the text.
struct Letter {
    char Upper;
    uint8_t Code;
    uint8_t Numbers;  // as written: an arc's seven
};
constexpr std::array<Letter, 10> kLetters = {{{'Z', pcClose, 0},
                                              {'M', pcMoveTo, 2},
                                              {'L', pcLineTo, 2},
                                              {'C', pcCubic, 6},
                                              {'Q', pcQuadratic, 4},
                                              {'A', pcArc, 7},
                                              {'H', pcHorizontal, 1},
                                              {'V', pcVertical, 1},
                                              {'S', pcSmoothCubic, 4},
                                              {'T', pcSmoothQuadratic, 2}}};

const Letter* FindLetter(char c) {
    const bool lower = c >= 'a' && c <= 'z';
    const char upper = lower ? char(c - 'a' + 'A') : c;
    for (const Letter& l : kLetters)
        if (l.Upper == upper) return &l;
    return nullptr;
}

// A lower case letter gives the absolute code plus one, so the lowest bit marks a relative
// command. Z and z share one code, as closing has no coordinates. 0 means the character is no
// command letter.
int32_t CodeOfLetter(char c) {
    const Letter* l = FindLetter(c);
    if (!l) return 0;
    const bool lower = c >= 'a' && c <= 'z';
    return l->Code == pcClose || !lower ? l->Code : l->Code + 1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number at the start of the text: sign, digits with one point, exponent.
size_t ScanNumber(std::string_view s) {
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    for (; i < s.size() && IsDigit(s[i]); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && IsDigit(s[i]); ++i) ++digits;
    // A lone sign or point is no number; "-.5" and "5." are.
    if (digits == 0) return 0;
    // The exponent is taken only when a digit follows it, so "1e" scans as "1" and leaves the e to
    // the caller.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

// The text must be one that ScanNumber accepted.
float ToSingle(std::string_view text) {
    // std::from_chars takes a leading minus but no plus.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // On a range error from_chars leaves v unset, so the sign of the exponent decides: "1e-400"
    // gives 0, "-1e400" gives -FLT_MAX.
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero; too large the largest value of its sign.
        const size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        v = tiny ? 0 : (text[0] == '-' ? -FLT_MAX : FLT_MAX);
    }
    // A value such as 1e39 fits a double but no float, and converting it unclamped would be
    // undefined.
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

// Adds the groups of numbers the command takes; what is left over goes.
void EmitCommand(TkwSvgPathData& data, int32_t code, std::vector<float>& numbers) {
    // They are kept, not cleared: "10 20 M 30 40" ends up as a move to 10,20 and a line to 30,40.
    if (code == 0) return;  // numbers before the first letter wait for it
    // Close must leave before the loop below: its count is 0, and a step of 0 would never end.
    if (code == pcClose) {
        data.AddCloseFigure();
        numbers.clear();
        return;
    }
    const size_t n = code == pcArc || code == pcArcRel ? 7 : kNumbers[size_t(code)];
    // Only whole groups are emitted: "M 0 0 10 10 20" gives a move to 0,0 and a line to 10,10, and
    // the 20 is dropped.
    for (size_t at = 0; at + n <= numbers.size(); at += n) {
        const float* g = numbers.data() + at;
        if (n == 7) {
            // Reorders the written rx, ry, angle, two flags, x, y into the order
            // TkwPathLoader::Arc reads: packed flags, angle, end point, radii. "A 5 6 30 0 1 20
            // 10" is stored as flags, 30, 20, 10, 5, 6.
            const float arc[6] = {
                float(GetArcFlags(g[3] != 0, g[4] != 0)), g[2], g[5], g[6], g[0], g[1]};
            data.AddCommand(code, arc);
        } else {
            data.AddCommand(code, g);
        }
        // A move's further pairs draw lines.
        if (code == pcMoveTo) code = pcLineTo;
        if (code == pcMoveToRel) code = pcLineToRel;
    }
    numbers.clear();
}

// Coordinates beyond this are no drawing: the subdivision of a curve that large would run to
// its depth limit without ever getting flat.
constexpr double kMaxCurveCoord = 1e12;

// NaN fails both comparisons, so it counts as not drawable too.
bool IsDrawable(const TFPoint& p) {
    return std::fabs(p.X) <= kMaxCurveCoord && std::fabs(p.Y) <= kMaxCurveCoord;
}

}  // namespace

// Codes outside the table answer 0, so a caller steps over the code cell alone.
int32_t PathCommandNumbers(int32_t code) {
    return code >= 0 && code < int32_t(kNumbers.size()) ? kNumbers[size_t(code)] : 0;
}

// numbers must point to at least as many values as the table gives for the code; a bad code adds
// nothing.
void TkwSvgPathData::AddCommand(int32_t code, const float* numbers) {
    if (IsBadPathCommand(code)) return;
    FCells.push_back(float(code));
    const int32_t n = PathCommandNumbers(code);
    FCells.insert(FCells.end(), numbers, numbers + n);
}

// The added commands go on from where the earlier ones end: a relative move at their start is
// measured from the last point already reached.
void TkwSvgPathData::Append(const TkwSvgPathData& source) {
    FCells.insert(FCells.end(), source.FCells.begin(), source.FCells.end());
}

// A command is emitted when the next letter or the end of the text shows that its numbers are
// complete. Bad data stops the scan but keeps what came before: "M0 0L10 10?" still gives the move
// and the line. Commands are added to what data already holds.
void ParsePathData(TkwSvgPathData& data, std::string_view d) {
    std::vector<float> numbers;
    int32_t code = 0;
    size_t i = 0;
    while (i < d.size()) {
        const char c = d[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            ++i;
            continue;
        }
        if (const int32_t letter = CodeOfLetter(c)) {
            EmitCommand(data, code, numbers);
            code = letter;
            ++i;
            continue;
        }
        // An arc's two flags are single digits, written together or apart.
        if ((code == pcArc || code == pcArcRel) &&
            (numbers.size() % 7 == 3 || numbers.size() % 7 == 4)) {
            // Read one digit at a time, "a5 5 0 0110 10" gives the flags 0 and 1 and then the
            // point 10,10; ScanNumber would take "0110" as one number.
            if (c != '0' && c != '1') break;
            numbers.push_back(float(c - '0'));
            ++i;
            continue;
        }
        const size_t n = ScanNumber(d.substr(i));
        if (n == 0) break;  // the data is wrong from here on
        numbers.push_back(ToSingle(d.substr(i, n)));
        i += n;
    }
    EmitCommand(data, code, numbers);
}

// ---------------------------------------------------------------------------------------------
// The loader

TkwPathLoader::TkwPathLoader()
    : FGenerator(std::make_unique<TkwGeneratorShapeEdge>()),
      FGenerated(std::make_unique<TFPointList>()) {
    FGenerator->SetQualityApproximation(4);
}

TkwPathLoader::~TkwPathLoader() = default;

// The path starts at the origin until a first point has been pushed.
TFPoint TkwPathLoader::Current() const {
    return FBuffer.empty() ? TFPoint{0, 0, 0} : FBuffer.back();
}

// Curves push their control points before their end, so after a cubic or quadratic curve this is
// its last control point, which the smooth commands mirror.
TFPoint TkwPathLoader::Previous() const {
    return FBuffer.size() > 1 ? FBuffer[FBuffer.size() - 2] : Current();
}

// Moves index past the two cells; Run has already checked that they exist. Relative points count
// from the last point in FBuffer, so a curve must read all its points before pushing any of them.
TFPoint TkwPathLoader::ReadPoint(size_t& index, bool relative) const {
    TFPoint p{(*FCells)[index], (*FCells)[index + 1], 0};
    index += 2;
    if (relative && !FBuffer.empty()) {
        p.X += FBuffer.back().X;
        p.Y += FBuffer.back().Y;
    }
    return p;
}

// The count runs over all chains of one Run, not just the current one, and is what CanFlatten
// checks.
void TkwPathLoader::AddVertex(const TFPoint& p) {
    if (!FChain) FChain = std::make_unique<TkwPathChain>();
    FChain->Points.push_back(p);
    ++FPointCount;
}

// Ends the current subpath and leaves FChain empty for the next. Answers false when there was no
// vertex to keep, so no empty chain gets into the result.
bool TkwPathLoader::Finish(bool closed) {
    std::unique_ptr<TkwPathChain> chain = std::move(FChain);
    if (!chain || chain->Points.empty()) return false;
    chain->Closed = closed;
    FChains.push_back(std::move(*chain));
    return true;
}

// The list is cleared after copying because the generator writes each curve into the same one.
void TkwPathLoader::TakeGenerated(bool reversed) {
    const TFPoint* p = FGenerated->List();
    const int32_t n = FGenerated->Count();
    for (int32_t i = 0; i < n; ++i) AddVertex(p[reversed ? n - 1 - i : i]);
    FGenerated->Clear();
}

// Past the limit curves become straight lines between their ends. The check comes before a curve,
// so the last one flattened may still exceed it.
bool TkwPathLoader::CanFlatten() const {
    return FPointCount < FMaxPoints;
}

// Unlike Quadratic, adds no end points around the generated ones; both ends have to come from the
// generator.
void TkwPathLoader::Cubic(const TFPoint& p0, const TFPoint& p1, const TFPoint& p2,
                          const TFPoint& p3) {
    if (!CanFlatten() || !IsDrawable(p0) || !IsDrawable(p1) || !IsDrawable(p2) || !IsDrawable(p3)) {
        AddVertex(p0);
        AddVertex(p3);
        return;
    }
    FGenerator->CreateCubicSpline(p0, p1, p2, p3);
    TakeGenerated(false);
}

void TkwPathLoader::Quadratic(const TFPoint& p0, const TFPoint& p1, const TFPoint& p2) {
    // The generator gives the inner points only: the curve runs from its start to its end.
    AddVertex(p0);
    if (CanFlatten() && IsDrawable(p0) && IsDrawable(p1) && IsDrawable(p2)) {
        FGenerator->CreateQuadraticSpline(p0, p1, p2);
        TakeGenerated(false);
    }
    AddVertex(p2);
}

// Expects index at the flags cell and leaves it behind the radii. When no arc can be made, a
// straight line joins the two ends.
void TkwPathLoader::Arc(size_t& index, bool relative) {
    const std::vector<float>& c = *FCells;
    // Cells are plain floats, so the value is brought into 0 to 3 first; converting NaN or a value
    // out of range to an integer is undefined.
    const float flagCell = std::isfinite(c[index]) ? std::clamp(c[index], 0.0f, 3.0f) : 0.0f;
    const uint8_t flags = uint8_t(std::floor(flagCell));
    const double angle = c[index + 1];
    index += 2;
    const TFPoint start = Current();
    const TFPoint end = ReadPoint(index, relative);
    double rx = c[index], ry = c[index + 1];
    index += 2;
    bool drawn = false;
    TFPoint center, axis;
    double ratio = 0;
    if (CanFlatten() && std::isfinite(angle) && IsDrawable(start) && IsDrawable(end) &&
        SvgArcCenter(flags, center, angle, rx, ry, start, end) &&
        GetEllipseAxesFromRadii(rx, ry, axis, ratio)) {
        // Turns the axis by the arc's own rotation: an axis of 5,0 at 90 degrees becomes 0,5.
        const double a = DegreesToRadians(angle), cs = std::cos(a), sn = std::sin(a);
        axis = {axis.X * cs - axis.Y * sn, axis.X * sn + axis.Y * cs, 0};
        double startAngle = FloatMod(GetEllipseParamAngle(center, axis, start, true, ratio), 360);
        double endAngle = FloatMod(GetEllipseParamAngle(center, axis, end, true, ratio), 360);
        // The generator gets a rising range of angles, so an arc running the other way has its
        // ends swapped. From 350 to 20 the end becomes 380, an arc of 30 degrees; swapped, 20 to
        // 350 spans 330.
        if ((flags & 2) == 0) std::swap(startAngle, endAngle);
        if (endAngle <= startAngle) endAngle += 360;
        FGenerator->CreateEllipticArc(center, axis, ratio, startAngle, endAngle);
        if (const int32_t n = FGenerated->Count(); n > 0) {
            const TFPoint first = FGenerated->List()[0], last = FGenerated->List()[n - 1];
            // The swap above may have put the points in the opposite order. Whichever generated
            // end lies nearer the arc's start becomes the first vertex, so the chain goes on
            // without a jump.
            const double toFirst = std::hypot(first.X - start.X, first.Y - start.Y);
            const double toLast = std::hypot(last.X - start.X, last.Y - start.Y);
            TakeGenerated(toFirst > toLast);
            drawn = true;
        }
    }
    if (!drawn) {
        FGenerated->Clear();
        AddVertex(start);
        AddVertex(end);
    }
    FBuffer.push_back(end);
}

// Resets the state of an earlier run, so a loader can be used again. data must stay alive and
// unchanged during the call, as FCells points into it.
std::vector<TkwPathChain> TkwPathLoader::Run(const TkwSvgPathData& data, int32_t circleParts,
                                             int32_t splineParts) {
    FGenerator->SetNumberCirclePart(
        uint32_t(ClampSegments(circleParts, DefaultCirclePartsCount())));
    FGenerator->SetNumberSplinePart(
        uint32_t(ClampSegments(splineParts, DefaultSplinePartsCount())));
    FGenerator->SetBaseList(FGenerated.get());
    FCells = &data.Cells();
    FBuffer.clear();
    FChain.reset();
    FChains.clear();
    FPointCount = 0;
    bool drawing = false;  // a drawing command since the last finished subpath
    const std::vector<float>& c = *FCells;
    size_t i = 0;
    while (i < c.size()) {
        const float cell = c[i++];
        // NaN and values outside 1 to 19 become 0, which takes no numbers, so the loop just goes
        // on with the next cell.
        const int32_t code = cell >= 1 && cell <= 19 ? int32_t(cell) : 0;
        // A last command cut short ends the walk; the reads below rely on this and check no bounds
        // themselves.
        if (i + size_t(PathCommandNumbers(code)) > c.size()) break;
        const bool relative = (code & 1) != 0;
        if (code > pcMoveToRel) {
            if (!FChain) FChain = std::make_unique<TkwPathChain>();
            drawing = true;
        }
        switch (code) {
            case pcClose:
                // A close with nothing to close forgets where the path stood.
                if (drawing && !Finish(true)) {
                    drawing = false;
                    FBuffer.clear();
                }
                break;
            case pcMoveTo:
            case pcMoveToRel: {
                // A move ends the open subpath without closing it. It adds a point to FBuffer but
                // no vertex, so a move with nothing drawn after it leaves no chain.
                const bool finished = Finish(false);
                FBuffer.push_back(ReadPoint(i, relative));
                if (finished) drawing = false;
                break;
            }
            case pcLineTo:
            case pcLineToRel: {
                // Each line adds both its ends, so joints appear twice: "M0 0L10 0L10 10" gives
                // 0,0, 10,0, 10,0 and 10,10.
                AddVertex(Current());
                const TFPoint p = ReadPoint(i, relative);
                AddVertex(p);
                FBuffer.push_back(p);
                break;
            }
            case pcHorizontal:
            case pcHorizontalRel:
            case pcVertical:
            case pcVerticalRel: {
                const TFPoint from = Current();
                TFPoint p = from;
                // The horizontal codes come before the vertical ones, and the other coordinate
                // keeps its value: from 3,4 "h5" leads to 8,4 and "v5" to 3,9.
                double& coord = code < pcVertical ? p.X : p.Y;
                coord = relative ? coord + c[i] : c[i];
                ++i;
                AddVertex(from);
                AddVertex(p);
                FBuffer.push_back(p);
                break;
            }
            case pcCubic:
            case pcCubicRel: {
                const TFPoint from = Current();
                const TFPoint c1 = ReadPoint(i, relative), c2 = ReadPoint(i, relative);
                const TFPoint end = ReadPoint(i, relative);
                Cubic(from, c1, c2, end);
                // Both control points are kept, the second just before the end, where Previous
                // finds it for a smooth command.
                FBuffer.insert(FBuffer.end(), {c1, c2, end});
                break;
            }
            case pcSmoothCubic:
            case pcSmoothCubicRel: {
                const TFPoint c2 = ReadPoint(i, relative), end = ReadPoint(i, relative);
                TFPoint from = Current(), c1 = c2;
                if (FBuffer.empty())
                    from = c2;
                else if (FBuffer.size() > 1)
                    c1 = {2 * from.X - Previous().X, 2 * from.Y - Previous().Y, 0};
                Cubic(from, c1, c2, end);
                FBuffer.insert(FBuffer.end(), {c2, end});
                break;
            }
            case pcQuadratic:
            case pcQuadraticRel: {
                const TFPoint from = Current();
                const TFPoint control = ReadPoint(i, relative), end = ReadPoint(i, relative);
                Quadratic(from, control, end);
                FBuffer.insert(FBuffer.end(), {control, end});
                break;
            }
            case pcSmoothQuadratic:
            case pcSmoothQuadraticRel: {
                const TFPoint from = Current(), end = ReadPoint(i, relative);
                if (FBuffer.size() > 1) {
                    const TFPoint control{2 * from.X - Previous().X, 2 * from.Y - Previous().Y, 0};
                    Quadratic(from, control, end);
                    // The mirrored control is stored as well, so a run of T commands keeps
                    // alternating: control 5,5 and end 10,0 give 15,-5, and a next end of 20,0
                    // then gives 25,5.
                    FBuffer.insert(FBuffer.end(), {control, end});
                } else {
                    // With fewer than two points there is nothing to mirror, so a straight line is
                    // drawn.
                    if (!FBuffer.empty()) AddVertex(from);
                    AddVertex(end);
                    FBuffer.push_back(end);
                }
                break;
            }
            case pcArc:
            case pcArcRel:
                Arc(i, relative);
                break;
            default:
                break;
        }
    }
    FBuffer.clear();
    // The last subpath has no command after it to end it, so it is handed over here as an open
    // one.
    Finish(false);
    FGenerator->SetBaseList(nullptr);
    FCells = nullptr;
    return std::move(FChains);
}

// False, with entities untouched, only when the converter or the data is null; a path that draws
// nothing still answers true. The new polylines are added behind those already in the list, one
// per chain, and each owns its vertices.
bool TkwPathLoader::LoadEntities(TkwDXFConverter* converter, const TkwSvgPathData* data,
                                 std::vector<TkwOwned<TkwDXFLWPolyline>>& entities) {
    if (!converter || !data) return false;
    for (const TkwPathChain& chain :
         Run(*data, converter->NumberOfPartsInCircle(), converter->NumberOfPartsInSpline())) {
        auto polyline = MakeEntity<TkwDXFLWPolyline>();
        polyline->SetClosed(chain.Closed);
        for (const TFPoint& p : chain.Points) {
            auto vertex = MakeEntity<TkwDXFVertex>();
            vertex->SetPoint(p);
            AddOwnedEntity(polyline.get(), std::move(vertex));
        }
        entities.push_back(std::move(polyline));
    }
    return true;
}

}  // namespace ravlin
