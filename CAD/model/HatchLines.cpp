#include "CAD/model/HatchLines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CAD/base/Angles.h"
#include "CAD/base/Constants.h"
#include "CAD/model/LinePattern.h"

namespace ravlin {

namespace {

// What the counted intermediate data costs: a candidate line, a crossing, the rest of a line's
// record, and a dashed point.
constexpr int64_t kCandidateBytes = 52;
constexpr int64_t kCrossingBytes = 48;
constexpr int64_t kLineBytes = 4;
constexpr int64_t kDashPointBytes = 24;
// Pieces shorter than this are drawn whole.
constexpr double kShortPiece = 1e-4;
// Lines this close to an axis are laid exactly along it.
constexpr double kAxisTolerance = 0.001;
constexpr double kNoStep = 1e-6;
// Dash values walked between two looks at the clock.
constexpr uint32_t kStepsPerTimeCheck = 4096;

TkwHatchLimits& Limits() {
    static TkwHatchLimits limits;
    return limits;
}

bool IsFinite(const TFPoint& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

// True when the offset moves a line along itself: every member would be the same line.
bool RunsAlongLines(double theta, const TFPoint& o) {
    const bool vertical = std::fabs(theta - std::numbers::pi / 2) <= 1e-6;
    if (o.X != 0) return !vertical && std::fabs(o.Y / o.X - std::tan(theta)) < 1e-5;
    return vertical || o.Y == 0;
}

}  // namespace

EkwLimitMemoryUsesException::EkwLimitMemoryUsesException()
    : platform::Exception(std::string(sHatchMemoryLimit)) {}

EkwLimitTimeUsesException::EkwLimitTimeUsesException()
    : platform::Exception(std::string(sHatchTimeLimit)) {}

const TkwHatchLimits& HatchLimits() {
    return Limits();
}

void SetHatchLimits(TkwHatchLimits limits) {
    Limits() = std::move(limits);
}

TkwHatchLineGenerator::TkwHatchLineGenerator(TFPointList& out,
                                             const TkwBoundaryPolylines& boundaries,
                                             const TkwHatchLimits& limits)
    : FOut(out), FLimits(limits) {
    if (!FLimits.Clock) FLimits.Clock = [] { return std::chrono::steady_clock::now(); };
    FStart = FLimits.Clock();
    FSpans.reserve(boundaries.size());
    for (const auto& b : boundaries)
        FSpans.push_back(b ? TkwBoundaryPolyline(b->List(), size_t(b->Count()))
                           : TkwBoundaryPolyline());
    FParser.SetBoundaries(FSpans);
}

void TkwHatchLineGenerator::Count(int64_t bytes) {
    FMemory += bytes;
    if (FMemory > FLimits.Memory) throw EkwLimitMemoryUsesException();
}

void TkwHatchLineGenerator::CheckTime() const {
    if (FLimits.Clock() - FStart > FLimits.Time) throw EkwLimitTimeUsesException();
}

void TkwHatchLineGenerator::AddSegment(const TF2DPoint& a, const TF2DPoint& b) {
    FOut.Add({a.X, a.Y, 0});
    FOut.Add({b.X, b.Y, 0});
}

void TkwHatchLineGenerator::AddFamily(const TkwHatchPatternData& family, const TFRect& box,
                                      TkwHatchStyle& style) {
    const double theta = DegreesToRadians(family.LineAngle);
    const TFPoint& b = family.BaseP;
    const TFPoint& o = family.Offset;
    if (!std::isfinite(theta) || !IsFinite(b) || !IsFinite(o)) return;
    if (!std::isfinite(box.Left + box.Right + box.Top + box.Bottom)) return;
    if (box.Top == box.Bottom || box.Left == box.Right || RunsAlongLines(theta, o)) return;
    PrepareDashes(family);

    // Members k of [kLo, kLo + count) whose coordinate base + k * step lies in [lo, hi]; a
    // count the memory limit cannot take ends here before any line is cut.
    const auto members = [&](double base, double step, double lo, double hi, auto&& each) {
        double k1 = (lo - base) / step, k2 = (hi - base) / step;
        if (k1 > k2) std::swap(k1, k2);
        const double kLo = std::ceil(k1), count = std::floor(k2) - kLo + 1;
        if (!(count >= 1)) return;
        if (double(FMemory) + count * double(kCandidateBytes) > double(FLimits.Memory))
            throw EkwLimitMemoryUsesException();
        Count(int64_t(count) * kCandidateBytes);
        for (int64_t j = 0; j < int64_t(count); ++j) each(kLo + double(j));
    };

    const double c = std::cos(theta), s = std::sin(theta);
    if (std::fabs(c) < kAxisTolerance) {
        style = style == hsHorizontal ? hsCross : hsVertical;
        const double step = std::fabs(o.X);
        if (step <= kNoStep) return;
        members(b.X, step, box.Left, box.Right, [&](double k) {
            const double x = b.X + k * step, m = o.X < 0 ? -k : k;
            Cut({{x, box.Bottom}, {x, box.Top}, {x, b.Y + m * o.Y}});
        });
    } else if (std::fabs(s) < kAxisTolerance) {
        style = style == hsVertical ? hsCross : hsHorizontal;
        const double step = std::fabs(o.Y);
        if (step <= kNoStep) return;
        members(b.Y, step, box.Bottom, box.Top, [&](double k) {
            const double y = b.Y + k * step, m = o.Y < 0 ? -k : k;
            Cut({{box.Left, y}, {box.Right, y}, {b.X + m * o.X, y}});
        });
    } else {
        if ((c > 0) == (s > 0))
            style = style == hsBDiagonal ? hsDiagCross : hsFDiagonal;
        else
            style = style == hsFDiagonal ? hsDiagCross : hsBDiagonal;
        // Along the normal the members lie one spacing apart; the box spans the range of its
        // corners' projections.
        const double nx = -s, ny = c;
        const double spacing = nx * o.X + ny * o.Y;
        const double p1 = nx * box.Left + ny * box.Bottom, p2 = nx * box.Right + ny * box.Bottom;
        const double p3 = nx * box.Left + ny * box.Top, p4 = nx * box.Right + ny * box.Top;
        const double lo = std::min({p1, p2, p3, p4}), hi = std::max({p1, p2, p3, p4});
        const double cot = c / s;
        members(nx * b.X + ny * b.Y, spacing, lo, hi, [&](double k) {
            const TF2DPoint p{b.X + k * o.X, b.Y + k * o.Y};
            Cut({{p.X + (box.Bottom - p.Y) * cot, box.Bottom},
                 {p.X + (box.Top - p.Y) * cot, box.Top},
                 p});
        });
    }
}

void TkwHatchLineGenerator::PrepareDashes(const TkwHatchPatternData& family) {
    FDashed = family.IsDash && family.Lines.size() >= 2;
    if (!FDashed) return;
    // Pieces run upward (rightward when horizontal): a family pointing the other way meets
    // its pattern backwards.
    const double m = family.LineAngle - 360 * FloorWithTolerance(family.LineAngle / 360);
    FDashes.assign(family.Lines.begin(), family.Lines.end());
    if (m >= 180) std::reverse(FDashes.begin(), FDashes.end());
    FDashes.resize(FDashes.size() / 2 * 2);
    FDashStarts.resize(FDashes.size() + 1);
    FDashStarts[0] = 0;
    for (size_t i = 0; i < FDashes.size(); ++i)
        FDashStarts[i + 1] = FDashStarts[i] + std::fabs(FDashes[i]);
    FPatternLength = FDashStarts.back();
}

void TkwHatchLineGenerator::Cut(const Candidate& line) {
    FCrossings.clear();
    FParser.Parse(line.P1, line.P2, FCrossings);
    CheckTime();
    Count(kCrossingBytes * int64_t(FCrossings.size()) + kLineBytes);
    for (size_t i = 0; i + 1 < FCrossings.size(); i += 2)
        AddPiece(FCrossings[i], FCrossings[i + 1], line.Origin);
}

void TkwHatchLineGenerator::AddPiece(const TF2DPoint& start, const TF2DPoint& end,
                                     const TF2DPoint& origin) {
    if (!FDashed) {
        AddSegment(start, end);
        return;
    }
    Dash(start, end, origin);
    CheckTime();
}

void TkwHatchLineGenerator::Dash(const TF2DPoint& start, const TF2DPoint& end,
                                 const TF2DPoint& origin) {
    const double dx = end.X - start.X, dy = end.Y - start.Y;
    const double len = std::hypot(dx, dy);
    const double period = FPatternLength;
    if (!(len >= kShortPiece) || !(period > 0) || !std::isfinite(period) ||
        len > MaxPatternRepeats() * period) {
        AddSegment(start, end);
        return;
    }
    // Where in its pattern the line is at the start of the piece.
    double phase = std::fmod(((start.X - origin.X) * dx + (start.Y - origin.Y) * dy) / len, period);
    if (phase < 0) phase += period;
    if (!(phase < period)) phase = 0;
    const size_t n = FDashes.size();
    size_t i = size_t(std::lower_bound(FDashStarts.begin() + 1, FDashStarts.end(), phase) -
                      (FDashStarts.begin() + 1));
    if (i >= n) i = n - 1;

    // A drawn stretch runs over consecutive values of 0 and above; it is cut at both ends of
    // the piece, and one of no length inside the piece is a dot.
    const auto emit = [&](double a, double b) {
        if (b > a) {
            if (!(b > 0)) return;
            a = std::max(a, 0.0);
            b = std::min(b, len);
        } else if (a < 0) {
            return;
        }
        Count(2 * kDashPointBytes);
        AddSegment({start.X + dx * a / len, start.Y + dy * a / len},
                   {start.X + dx * b / len, start.Y + dy * b / len});
    };
    double pos = FDashStarts[i] - phase, from = 0;
    bool drawing = false;
    for (uint32_t steps = 1; pos < len; ++steps) {
        const double v = FDashes[i];
        if (v >= 0 && !drawing) {
            drawing = true;
            from = pos;
        } else if (v < 0 && drawing) {
            emit(from, pos);
            drawing = false;
        }
        pos += std::fabs(v);
        i = i + 1 == n ? 0 : i + 1;
        if (steps % kStepsPerTimeCheck == 0) CheckTime();
    }
    if (drawing) emit(from, pos);
}

}  // namespace ravlin
