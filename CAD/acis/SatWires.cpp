// The wire pictures of edges, drawn when no mesher takes the faces.
#include <algorithm>
#include <cmath>
#include <optional>

#include "CAD/acis/SatParser.h"
#include "CAD/base/Angles.h"
#include "CAD/base/Matrices.h"
#include "platform/core/NumberText.h"

namespace ravlin {

namespace {

// Knots repeated more often than this are damaged data; the cap keeps the picture bounded.
constexpr int32_t kMaxWireMultiplicity = 32;

// The ellipse parameter of a point about the centre, in degrees from the major axis.
double EllipseParameter(const TFPoint& point, const TFPoint& center, const TFPoint& major,
                        double ratio) {
    // The direction of the major axis is normalised here, so along and across are lengths in
    // drawing units. Only X and Y take part, and a caller with a tilted ellipse must bring the
    // points into its plane first.
    const double length = std::hypot(major.X, major.Y);
    if (length == 0) return 0;
    const double dx = point.X - center.X, dy = point.Y - center.Y;
    const double along = (dx * major.X + dy * major.Y) / length;
    const double across = (dy * major.X - dx * major.Y) / length;
    // Scaling along by ratio undoes the flattening of the minor axis, which gives the parameter
    // and not the plain direction. With major (10, 0) and ratio 0.5, the offset (7.07, 3.54) gives
    // atan2(3.54, 3.54), or 45 degrees, though its direction is about 26.6.
    double angle = RadiansToDegrees(std::atan2(across, along * ratio));
    if (angle < 0) angle += 360;
    return angle;
}

// Tokens of a text read leniently: the last one needs no delimiter, and running out is no
// failure of the walk.
class TkwLenientTokens {
public:
    // The text is held as a view and tokens are views into it, so the characters must outlive
    // both.
    TkwLenientTokens(std::string_view text, char delimiter) : FText(text), FDelimiter(delimiter) {}

    void Seek(size_t pos) { FPos = pos; }
    std::optional<std::string_view> Next() {
        if (FPos >= FText.size()) return std::nullopt;
        // Adjacent delimiters yield an empty token. After the last token FPos may stand one past
        // the size, which the check above accepts as the end.
        size_t end = FText.find(FDelimiter, FPos);
        if (end == FText.npos) end = FText.size();
        std::string_view token = FText.substr(FPos, end - FPos);
        FPos = end + 1;
        return token;
    }
    // The next token that reads as an integer.
    std::optional<int32_t> NextInteger() {
        while (auto token = Next()) {
            int32_t value = 0;
            // Tokens that are no integer, and those starting with '$', are passed over and lost to
            // later reads.
            if (!token->empty() && token->front() != '$' && platform::TryParseInt(*token, value))
                return value;
        }
        return std::nullopt;
    }
    // The next number, empty tokens skipped; none when another token stands there.
    std::optional<double> NextNumber() {
        while (auto token = Next()) {
            if (token->empty()) continue;
            double value = 0;
            // A token that is no number is consumed too; the caller gets none and can't read it
            // again.
            if (platform::TryParseDouble(*token, value)) return value;
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    std::string_view FText;
    char FDelimiter;
    size_t FPos = 0;
};

// Finds the first occurrence, even inside a longer word, and returns the offset of the character
// just behind it, or npos.
size_t PositionAfter(std::string_view text, std::string_view word) {
    const size_t at = text.find(word);
    return at == text.npos ? text.npos : at + word.size();
}

}  // namespace

void TkwSATParser::AddWireEllipse(const TkwBrepEllipsCurve& curve) {
    if (!FSink) return;
    const TFMatrix& m = FWireMatrix;
    TkwSatWireEllipse ellipse;
    ellipse.Center = TransformFPoint(curve.FCenter, m);
    // A mirroring transform turns the arc's sense: its normal turns with it.
    const double turn = DotFPoint(CrossFPoint(m.EX, m.EY), m.EZ) < 0 ? -1 : 1;
    ellipse.Extrusion = MultiplyFPoint(NormalizeFPoint(TransformVector(curve.FNormal, m)), turn);
    ellipse.EndPoint = TransformVector(curve.FMajorAxis, m);
    ellipse.Ratio = curve.FRadiusRatio;
    TFPoint start = TransformFPoint(FPoints[0], m), end = TransformFPoint(FPoints[1], m);
    // EllipseParameter looks at X and Y alone, so centre, axis and both ends must be in the
    // ellipse's own plane before the angles are taken.
    if (IsNonDefaultExtrusion(ellipse.Extrusion)) {
        WorldToOCS(ellipse.Center, ellipse.Extrusion);
        WorldToOCS(ellipse.EndPoint, ellipse.Extrusion);
        WorldToOCS(start, ellipse.Extrusion);
        WorldToOCS(end, ellipse.Extrusion);
    }
    ellipse.StartAngle = EllipseParameter(start, ellipse.Center, ellipse.EndPoint, ellipse.Ratio);
    ellipse.EndAngle = EllipseParameter(end, ellipse.Center, ellipse.EndPoint, ellipse.Ratio);
    // The end must lie above the start: 300 to 30 becomes 300 to 390, and an edge whose ends
    // coincide becomes a full turn.
    if (ellipse.StartAngle >= ellipse.EndAngle) ellipse.EndAngle += 360;
    // The angles keep their order; the reversal travels as a flag.
    if (FCoEdgeReversed) ellipse.Flags |= kSatWireReversedFlag;
    FSink->AddEllipse(ellipse);
}

void TkwSATParser::AddWireSpline(std::string_view data) {
    if (!FSink) return;
    TkwLenientTokens tokens(data, FDelimiter);
    const size_t blend = PositionAfter(data, "bldcur");
    if (blend != data.npos) {
        // One past the word skips the delimiter, so the next token is the one following "bldcur".
        tokens.Seek(blend + 1);
        auto next = tokens.Next();
        if (next && (*next == "open" || *next == "periodic")) return;
    }
    const size_t nubs = PositionAfter(data, "nubs");
    const size_t nurbs = PositionAfter(data, "nurbs");
    const bool rational = nurbs != data.npos;
    TkwSatWireSpline spline;
    // With both words present the later one counts. Neither can match inside the other.
    const size_t form = nubs == data.npos    ? nurbs
                        : nurbs == data.npos ? nubs
                                             : std::max(nubs, nurbs);
    if (form != data.npos) {
        tokens.Seek(form);
        if (auto degree = tokens.NextInteger()) spline.Degree = *degree;
    }
    // The knot count follows the last of these words, so the furthest position wins. In "nubs 3
    // open 2 0 3 1 3" the degree 3 is read after "nubs" and the count 2 after "open".
    size_t start = data.npos;
    for (std::string_view word : {"open", "closed", "periodic", "nubs", "nurbs"}) {
        const size_t after = PositionAfter(data, word);
        if (after != data.npos && (start == data.npos || after > start)) start = after;
    }
    if (start == data.npos) return;
    tokens.Seek(start);
    const int32_t knotCount = tokens.NextInteger().value_or(0);
    for (int32_t i = 0; i < knotCount; ++i) {
        // Knots come as value and multiplicity: "0 3 1 3" expands to 0 0 0 1 1 1. A broken pair
        // ends the list but keeps the knots read so far.
        auto value = tokens.NextNumber();
        auto multiplicity = tokens.NextInteger();
        if (!value || !multiplicity) break;
        for (int32_t m = std::clamp(*multiplicity, 0, kMaxWireMultiplicity); m > 0; --m)
            spline.Knots.push_back(*value);
    }
    if (spline.Knots.size() < (blend != data.npos ? 3u : 2u)) return;
    // Six knots of degree 3 give 6 - 3 + 1 = 4 points. Signed arithmetic lets a degree above the
    // knot count end in no points instead of wrapping.
    const int64_t points = static_cast<int64_t>(spline.Knots.size()) - spline.Degree + 1;
    for (int64_t i = 0; i < points; ++i) {
        auto x = tokens.NextNumber();
        // Each coordinate is read only if the one before it was, and an incomplete point is
        // dropped.
        auto y = x ? tokens.NextNumber() : std::nullopt;
        auto z = y ? tokens.NextNumber() : std::nullopt;
        if (!z) break;
        spline.Controls.push_back(TransformFPoint({*x, *y, *z}, FWireMatrix));
        // In the rational form a weight follows each point; a missing one counts as 1, which keeps
        // Weights as long as Controls.
        if (rational) spline.Weights.push_back(tokens.NextNumber().value_or(1.0));
    }
    if (spline.Controls.size() < 2) return;
    if (spline.Degree == 2) spline.Flags |= 4;
    // Repeats the first and last knot once: four points with 0 0 0 1 1 1 go from six knots to
    // eight. The size check further up ensures that there is a front and a back to copy.
    if (spline.Knots.size() < spline.Controls.size() + 4) {
        spline.Knots.insert(spline.Knots.begin(), spline.Knots.front());
        spline.Knots.push_back(spline.Knots.back());
    }
    if (FCoEdgeReversed) spline.Flags |= kSatWireReversedFlag;
    FSink->AddSpline(spline);
}

}  // namespace ravlin
