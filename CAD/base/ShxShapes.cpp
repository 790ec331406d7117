// The shape-code interpreter: one definition of a compiled stroke font becomes stroke points.
#include "CAD/base/ShxShapes.h"

#include <cmath>
#include <numbers>

#include "CAD/base/ShxFont.h"

namespace ravlin {

namespace {

constexpr double kShapeDegToRad = std::numbers::pi / 180;

double CosDeg(double deg) {
    return std::cos(deg * kShapeDegToRad);
}
double SinDeg(double deg) {
    return std::sin(deg * kShapeDegToRad);
}

// Marks a record as being interpreted and counts the nesting for as long as it lives.
class InProgressGuard {
public:
    InProgressGuard(bool& flag, int& depth) : flag_(flag), depth_(depth) {
        flag_ = true;
        ++depth_;
    }
    // Runs on every way out of InterpretShape, so a shape that failed halfway can be drawn again
    // later.
    ~InProgressGuard() {
        flag_ = false;
        --depth_;
    }
    InProgressGuard(const InProgressGuard&) = delete;
    InProgressGuard& operator=(const InProgressGuard&) = delete;

private:
    bool& flag_;
    int& depth_;
};

}  // namespace

// Walks the command bytes of one shape and appends points to poly as the pen moves. x, y and scale
// are in and out, so the caller goes on from where a referenced shape ended. With a null stack the
// call uses one of its own. On false, the points added so far stay in poly.
bool TkwSHXFont::InterpretShape(int index, double& x, double& y, TkwSHXPositionStack* stack,
                                TkwSHXStrokeList& poly, bool backward, bool vertical,
                                int32_t& penState, double& scale) {
    if (index < 0 || index >= static_cast<int>(FShapes.size())) return false;
    // A shape that refers back to itself, directly or through others, cannot be drawn; nor can
    // a chain of references deeper than any real font needs.
    if (FShapes[index].InProgress || FDepth >= kMaxShapeDepth) return false;
    // Built after the checks above: a refused call must not clear the flag of the outer call still
    // at work on this shape.
    InProgressGuard guard(FShapes[index].InProgress, FDepth);

    // Bytes that were already loaded stay loaded; a call that loads them itself frees them on any
    // return.
    const bool ownBytes = !FShapes[index].ShapeLoaded;
    if (ownBytes) LoadShapeBytes(index);
    struct Release {
        TkwSHXFont* font;
        int index;
        bool own;
        ~Release() {
            if (own) font->FreeShapeBytes(index);
        }
    } release{this, index, ownBytes};

    // A view, not a copy: a nested call refuses this same shape, so it cannot free the bytes under
    // it.
    const std::span<const uint8_t> def = FShapes[index].ShapeBytes;
    // The recorded length is cut to the bytes really present. With none, the shape is just its
    // start point and still succeeds.
    const size_t end = std::min<size_t>(FShapes[index].DefBytes, def.size());
    size_t pos = FShapes[index].CodeStart;

    TkwSHXPositionStack localStack;
    if (!stack) stack = &localStack;

    auto addPoint = [&](double px, double py, double bulge, bool down) {
        if (!AddBuildPoints(poly, 1)) return false;
        poly.push_back({px, py, bulge, down});
        return true;
    };
    // Every operand is read inside the definition; a command cut short ends the shape.
    auto next = [&](uint8_t& b) {
        if (pos >= end) return false;
        b = def[pos++];
        return true;
    };
    auto nextSigned = [&](double& v) {
        uint8_t b;
        if (!next(b)) return false;
        v = static_cast<int8_t>(b);
        return true;
    };

    if (!addPoint(x, y, 0, false)) return false;
    // Set by command 14 for the one command after it. That command still reads its operands, which
    // would otherwise be taken for commands.
    bool skip = false;
    penState = 1;

    uint8_t c;
    while (next(c)) {
        if (c == 0) break;
        bool ended = false;  // the definition ran out inside a command
        switch (c) {
            case 1:
                if (!skip) penState = 1;
                break;
            case 2:
                if (!skip) penState = 0;
                break;
            // A divisor of 0 is passed over. The scale is a reference, so the change also outlasts
            // this shape.
            case 3: {
                uint8_t n;
                if (!next(n))
                    ended = true;
                else if (!skip && n != 0)
                    scale /= n;
                break;
            }
            case 4: {
                uint8_t n;
                if (!next(n))
                    ended = true;
                else if (!skip)
                    scale *= n;
                break;
            }
            case 5:
                if (!skip && stack->Count < static_cast<int>(stack->Items.size()))
                    stack->Items[stack->Count++] = {x, y};
                break;
            // The jump back is added pen-up and so is not drawn, but penState stays: with the pen
            // down, the next move draws from the restored point.
            case 6:
                if (!skip && stack->Count > 0) {
                    const auto [px, py] = stack->Items[--stack->Count];
                    x = px, y = py;
                    if (!addPoint(x, y, 0, false)) return false;
                }
                break;
            case 7: {
                if (FExtndBig) {
                    // The shape number is in the second and third bytes, high byte first. The
                    // first byte and the last two are read just to step over them.
                    uint8_t unused, hi, lo, bx, by, w, h;
                    if (!next(unused) || !next(hi) || !next(lo) || !next(bx) || !next(by) ||
                        !next(w) || !next(h)) {
                        ended = true;
                        break;
                    }
                    if (skip) break;
                    const int sub = IndexOfShape(static_cast<uint16_t>(hi * 256 + lo));
                    if (sub < 0) return false;
                    x = bx * scale;
                    y = by * scale;
                    // The sub-shape starts with the pen down and may end with it up; the caller's
                    // pen must survive that.
                    const int32_t keepPen = penState;
                    const bool done =
                        InterpretShape(sub, x, y, stack, poly, backward, vertical, penState, scale);
                    penState = keepPen;
                    if (!done) return false;
                    break;
                }
                uint16_t number;
                uint8_t hi = 0, lo;
                // Unicode fonts refer by a two-byte number, high byte first (01 2C is 300); in
                // other fonts hi stays 0.
                if (FKind == tkUnicodeSHX && !next(hi)) {
                    ended = true;
                    break;
                }
                if (!next(lo)) {
                    ended = true;
                    break;
                }
                number = static_cast<uint16_t>(hi * 256 + lo);
                if (skip) break;
                if (!AppendShape(number, x, y, stack, poly, backward, vertical, penState, scale))
                    return false;
                break;
            }
            case 8: {
                double dx, dy;
                if (!nextSigned(dx) || !nextSigned(dy)) {
                    ended = true;
                    break;
                }
                if (skip) break;
                x += dx * scale, y += dy * scale;
                if (!addPoint(x, y, 0, penState != 0)) return false;
                break;
            }
            // One arc given by its end point and a bulge byte: 127 gives a bulge of 1, a half
            // circle, and 0 a straight line.
            case 12: {
                double dx, dy, b;
                if (!nextSigned(dx) || !nextSigned(dy) || !nextSigned(b)) {
                    ended = true;
                    break;
                }
                if (skip) break;
                x += dx * scale, y += dy * scale;
                if (!addPoint(x, y, b / 127, penState != 0)) return false;
                break;
            }
            case 9:
            case 13: {
                for (;;) {
                    double dx, dy, b = 0;
                    if (!nextSigned(dx) || !nextSigned(dy)) {
                        ended = true;
                        break;
                    }
                    // The pair 0, 0 ends the list. It is tested before the bulge is read, because
                    // in command 13 no bulge byte follows it.
                    if (dx == 0 && dy == 0) break;
                    if (c == 13 && !nextSigned(b)) {
                        ended = true;
                        break;
                    }
                    if (skip) continue;
                    x += dx * scale, y += dy * scale;
                    if (!addPoint(x, y, b / 127, penState != 0)) return false;
                }
                break;
            }
            case 10: {
                uint8_t r, o;
                if (!next(r) || !next(o)) {
                    ended = true;
                    break;
                }
                if (skip) break;
                // The current point lies on the circle at octant s, which gives the centre. With
                // radius 10, scale 1 and o = 0x12, s is 1 and n is 2: the arc runs from 45 to 135
                // degrees and ends 14.14 to the left at the same height.
                const double radius = r * scale;
                const bool cw = (o & 0x80) != 0;
                const int s = (o & 0x7F) >> 4;
                const int n = (o & 0x7F) & 0x0F;
                const double cx = x - radius * CosDeg(s * 45.0);
                const double cy = y - radius * SinDeg(s * 45.0);
                if (n > 0) {
                    const int e = cw ? s - n : s + n;
                    x = cx + radius * CosDeg(e * 45.0);
                    y = cy + radius * SinDeg(e * 45.0);
                    // A bulge is the tangent of a quarter of the swept angle. An octant is pi / 4,
                    // so n of them give n * pi / 16; two octants give 0.414.
                    double bulge = std::tan(n * std::numbers::pi / 16);
                    if (cw) bulge = -bulge;
                    if (!addPoint(x, y, bulge, penState != 0)) return false;
                } else {
                    // A full circle: to the opposite point and back; the pen stays.
                    const int e = cw ? s - 4 : s + 4;
                    const double bulge = cw ? 1 : -1;
                    if (!addPoint(cx + radius * CosDeg(e * 45.0), cy + radius * SinDeg(e * 45.0),
                                  bulge, penState != 0) ||
                        !addPoint(x, y, bulge, penState != 0))
                        return false;
                }
                break;
            }
            case 11: {
                uint8_t startOff, endOff, hi, lo, o;
                if (!next(startOff) || !next(endOff) || !next(hi) || !next(lo) || !next(o)) {
                    ended = true;
                    break;
                }
                if (skip) break;
                const double radius = (hi * 256 + lo) * scale;
                const bool cw = (o & 0x80) != 0;
                const int s = (o & 0x7F) >> 4;
                int n = (o & 0x7F) & 0x0F;
                if (n == 0) n = 8;
                // Offsets count 1/256 of an octant and are rounded up to whole degrees: 128 is
                // 22.5, so 23.
                const double startDeg = std::ceil(startOff * 45.0 / 256);
                double endDeg = std::ceil(endOff * 45.0 / 256);
                // An end offset of 0 means that the last octant is run to its end. With n = 2 the
                // sweep is then 45 + 45 = 90 degrees; with an offset of 128 it is 45 + 23 = 68.
                if (endDeg < 0.9) endDeg = 45;
                const double sweep = (n - 1) * 45.0 + endDeg;
                const double a = cw ? s * 45.0 - startDeg : s * 45.0 + startDeg;
                const double b = cw ? s * 45.0 - sweep : s * 45.0 + sweep;
                // The current point is at angle a on the circle, so the step is the difference of
                // two points on it and the centre is not needed.
                x += radius * (CosDeg(b) - CosDeg(a));
                y += radius * (SinDeg(b) - SinDeg(a));
                if (!addPoint(x, y, std::tan((b - a) * kShapeDegToRad / 4), penState != 0))
                    return false;
                break;
            }
            case 14:
                // In horizontal text the next command is read without effect; in vertical text it
                // is carried out.
                skip = !vertical;
                continue;  // the one command that leaves the skip flag set
            case 15:
                break;
            default: {
                if (skip) break;
                // Codes from 16 up are vectors. 0x24 goes up 2 units; 0x32 goes 3 right and 3 up,
                // since the length counts along the longer axis and not along the diagonal.
                const int length = c >> 4;
                const auto [ux, uy] = kSHXDirections[c & 0x0F];
                x += length * scale * ux;
                y += length * scale * uy;
                if (!addPoint(x, y, 0, penState != 0)) return false;
                break;
            }
        }
        // A shape cut short still counts as drawn, with the points it has so far.
        if (ended) break;
        skip = false;
    }
    return true;
}

}  // namespace ravlin
