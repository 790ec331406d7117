#pragma once
// The outline of a polyline with widths: one quadrilateral per straight piece (or per dash),
// joined at the vertices, four points each in the polyline's outline list for the renderer to
// fill.
#include <array>
#include <cstdint>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TypedLists.h"

namespace ravlin {

class TkwDXFPolyline;
class TkwLines;

// Indexes of one quadrilateral in the outline: start + offset, end + offset, end - offset,
// start - offset.
using TkwIndexes4 = std::array<int32_t, 4>;

class TkwCreatorSegments {
public:
    // The pattern is kept as the polyline's outline pattern; without one (or a continuous one)
    // the outline is solid. The matrix, when given, is where the pattern is cut.
    TkwCreatorSegments(TkwDXFPolyline* polyline, TkwLines* lines, const TFMatrix* matrix);
    TkwCreatorSegments(const TkwCreatorSegments&) = delete;
    TkwCreatorSegments& operator=(const TkwCreatorSegments&) = delete;

    void LoadSegments(bool asSolid);

private:
    static constexpr int32_t kNone = -2;
    // A segment cut into more dash points than this makes the rest of the outline solid.
    static constexpr int32_t kMaxDashPoints = 8000;

    struct Quad {
        TkwIndexes4 Index{kNone, kNone, kNone, kNone};
        bool Straight = true;
        bool Valid() const { return Index[0] != kNone; }
    };

    bool Solid() const { return FSolid || FAsSolid || FSwitchedToSolid; }
    double GlobalWidth() const;
    void CountVertices();
    void LoadSegment(int32_t vertex, bool closing);
    void CollectPoints(int32_t count);
    void MakeQuads(const TFPointList& points, bool dashes);
    Quad AddQuad(const TFPoint& a, const TFPoint& b, double wa, double wb);
    void Join(const Quad& a, const Quad& b);
    void JoinStraight(const Quad& a, const Quad& b);
    void JoinStraightAndCurved(const Quad& straight, const Quad& curved, bool straightFirst);
    TFPoint At(int32_t index) const { return FArrows->GetItem(index); }
    void MoveXY(int32_t index, const TFPoint& p);

    TFPointList* FArrows = nullptr;
    TFPointList FPoints;
    TkwDXFPolyline* FPolyLine;
    const TFPointList* FPolyPoints = nullptr;
    const TkwIntegerList* FPolyCounts = nullptr;
    const TFPoint* FPolyExtrusion = nullptr;
    const TkwLines* FLines = nullptr;
    const TFMatrix* FMatrix;
    int32_t FPointsIndex = 0;
    double FStartWidth = 0;
    double FEndWidth = 0;
    TFPoint FSegmentSinCos{};
    double FSegmentLength = 0;
    bool FSegmentCurved = false;
    TFPoint FArcCenter{};
    Quad FSegmentFirst;
    Quad FSegmentLast;
    int32_t FVertexCount = -1;
    int32_t FVertexFirst = -1;
    bool FSolid = true;
    bool FAsSolid = false;
    bool FSwitchedToSolid = false;
    bool FClosed = false;
    bool FCrossSegments = false;
};

}  // namespace ravlin
