#pragma once
// The dash pattern of a line type and the cutting of geometry into it. Every cut appends point
// pairs: each pair is one stroke (a dash, one stroke of a text or shape outline, or a dot when
// both points are equal).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/LinkObject.h"

namespace ravlin {

class TkwDXFConverter;
class TkwDXFEntity;

// Bits of TkwLTypeElement::ComplexType.
inline constexpr uint8_t ltcOwnRotation = 1;  // keeps its rotation instead of the line's
inline constexpr uint8_t ltcText = 2;
inline constexpr uint8_t ltcShape = 4;

// One element of a line type as stored in a drawing.
struct TkwLTypeElement {
    uint8_t ComplexType = 0;
    double Dash = 0;  // > 0 dash, < 0 gap, 0 dot
    double Scale = 0;
    double Rotation = 0;
    double XOffset = 0;
    double YOffset = 0;
    std::string Text;
    uint16_t ShapeNumber = 0;
    // The text style; while a drawing is read it may be known by handle or by a deferred link.
    TkwDXFEntity* Style = nullptr;
    uint64_t HStyle = 0;
    std::optional<TkwLinkObject> StyleLink;
};

// The outline of a text or shape element, made by the text unit.
struct TkwLTypeOutline {
    enum Kind : uint8_t { None = 0, Shx = 1, TrueType = 2 };
    TFRect Box{0, 0, 0, -1, 1, 0};  // inverted until the maker sets it
    Kind OutlineKind = None;
    std::vector<std::vector<TFPoint>> Polylines;
};

// Fills the outline of an element (its text or shape placed at its offset with its rotation
// and height); the converter may be null.
using TkwLTypeOutlineMaker =
    std::function<void(const TkwLTypeElement&, TkwDXFConverter*, TkwLTypeOutline&)>;
void SetLTypeOutlineMaker(TkwLTypeOutlineMaker maker);
bool HasLTypeOutlineMaker();

// A path needing more repetitions than this is drawn solid; shared by every pattern.
int32_t MaxPatternRepeats();
void SetMaxPatternRepeats(int32_t value);

class TkwLines;
// The pattern without elements: a continuous line.
TkwLines& SharedContinuousLines();

class TkwLines {
public:
    TkwLines() = default;
    TkwLines(const TkwLines&) = delete;
    TkwLines& operator=(const TkwLines&) = delete;

    void Add(std::unique_ptr<TkwLTypeElement> element);
    void AddTick(double value);
    // Replaces the elements by plain ones with these dash values.
    void Initialize(std::span<const double> parts);
    void Initialize(std::initializer_list<double> parts) {
        Initialize(std::span<const double>(parts.begin(), parts.size()));
    }
    void Clear();
    // Flags, pattern length, scale and the elements; the prepared pattern is not copied.
    void Assign(const TkwLines& source);
    TkwLTypeElement* GetElement(int32_t index) const;
    int32_t ElementsCount() const { return int32_t(FElements.size()); }

    bool IsUniform() const { return FIsUniform; }
    void SetIsUniform(bool value) { FIsUniform = value; }
    bool IsAutocadMetod() const { return FIsAutocadMetod; }
    void SetIsAutocadMetod(bool value) { FIsAutocadMetod = value; }
    double PatternLength() const { return FPatternLength; }
    double MaxSizeOfPatterns() const { return FMaxSizeOfPatterns; }
    double Scale() const { return FScale; }
    // Stores the absolute value; below 1e-6 (or not a number) stores 1.
    void SetScale(double value);
    bool IsSolid() const { return FElements.size() < 2; }
    bool IsDotted() const;

    // Prepares the pattern for cutting; runs again after the elements or the fonts change.
    void Loaded(TkwDXFConverter* converter);

    void Line(const TFPoint& point1, const TFPoint& point2, TFPointList& dottedPoints) const;
    // Segment by segment.
    void Poly(const TFPointList& points, TFPointList& dottedPoints, bool close) const;
    // One continuous pattern along the whole polyline.
    void Curve(const TFPointList& points, TFPointList* dottedPoints, bool close) const;
    // Polylines given by their point counts.
    void Vertexes(const TFPointList& points, const TkwIntegerList& counts,
                  TFPointList& dottedPoints, bool close) const;

private:
    enum Kind : uint8_t { pkDash = 0, pkShx = 1, pkTrueType = 2, pkOwnRotation = 4 };
    struct Prepared {
        uint8_t Kind = pkDash;
        double Value = 0;  // the dash, or the rotation of an outline
        std::vector<std::vector<TFPoint>> Polylines;
    };
    struct CurveFit {
        int64_t N = 0;     // whole repetitions
        double F = 1;      // drawing units of one pattern unit
        double Total = 0;  // the path length in pattern units
        double M = 0;      // the span of the first element
    };

    void PrepareOutline(const TkwLTypeElement& element, TkwDXFConverter* converter);
    double StartOffset(int64_t n, double length) const;
    bool IsSolidRun(int64_t n, double length) const;
    void PlaceOutline(const Prepared& element, const TFPoint& start, const TFPoint& vector,
                      double t, TFPointList& out) const;
    void CurvePoints(std::span<const TFPoint> source, TFPointList& out, bool close) const;
    CurveFit Fit(double total, bool close) const;
    void CurveSolid(const std::vector<TFPoint>& points, int64_t n, TFPointList& out) const;
    void WalkCurve(const std::vector<TFPoint>& points, const std::vector<double>& lengths,
                   const CurveFit& fit, TFPointList& out) const;

    std::vector<std::unique_ptr<TkwLTypeElement>> FElements;
    bool FIsUniform = false;
    bool FIsAutocadMetod = false;
    double FMaxSizeOfPatterns = 0;
    double FPatternLength = 0;
    double FScale = 1.0;
    std::vector<Prepared> FSimpleElements;
};

}  // namespace ravlin
