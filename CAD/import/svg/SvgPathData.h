#pragma once
// SVG path data: the commands of a d attribute kept as a compact list (a command code, then its
// numbers), and the loader that runs that list into point chains, one per subpath, flattening
// Bezier curves and elliptical arcs.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/model/Entity.h"

namespace ravlin {

class TkwDXFConverter;
class TFPointList;
class TkwDXFLWPolyline;
class TkwGeneratorShapeEdge;

// Odd codes are the relative forms.
enum TkwPathCommand : uint8_t {
    pcNone,
    pcClose,
    pcMoveTo,
    pcMoveToRel,
    pcLineTo,
    pcLineToRel,
    pcCubic,
    pcCubicRel,
    pcQuadratic,
    pcQuadraticRel,
    pcArc,
    pcArcRel,
    pcHorizontal,
    pcHorizontalRel,
    pcVertical,
    pcVerticalRel,
    pcSmoothCubic,
    pcSmoothCubicRel,
    pcSmoothQuadratic,
    pcSmoothQuadraticRel
};

// The numbers a command takes in the list: an arc keeps its flags (large arc in bit 0, sweep in
// bit 1), the rotation, the end point and then the radii. 0 for a code that is no command.
int32_t PathCommandNumbers(int32_t code);

class TkwSvgPathData {
public:
    // Appends the code and as many numbers as it takes; a code that is no command is ignored.
    void AddCommand(int32_t code, const float* numbers);
    void AddCloseFigure() { AddCommand(pcClose, nullptr); }
    void Clear() { FCells.clear(); }
    void Append(const TkwSvgPathData& source);
    bool Empty() const { return FCells.empty(); }
    // Codes and numbers alike; a code is stored as its value.
    const std::vector<float>& Cells() const { return FCells; }

private:
    std::vector<float> FCells;
};

// Appends the commands of a d attribute. Each letter takes its numbers in groups, and a move's
// further pairs are lines; numbers before the first letter go to it, a group left incomplete
// and numbers after a close are dropped. An arc's flags are single digits that need no
// separator. Parsing stops at the first character that is neither a command, a number nor a
// separator, keeping what came before it.
void ParsePathData(TkwSvgPathData& data, std::string_view d);

// One subpath as a chain of points.
struct TkwPathChain {
    std::vector<TFPoint> Points;
    bool Closed = false;
};

class TkwPathLoader {
public:
    // Curves flattened past this many points of one load become straight segments.
    static constexpr size_t kMaxPoints = size_t(1) << 18;

    TkwPathLoader();
    ~TkwPathLoader();
    TkwPathLoader(const TkwPathLoader&) = delete;
    TkwPathLoader& operator=(const TkwPathLoader&) = delete;

    // Circles in circleParts segments and each Bezier in splineParts (values below 3 take the
    // engine's defaults). Answers the chains in the order the subpaths finish; a chain without
    // points is never answered.
    std::vector<TkwPathChain> Run(const TkwSvgPathData& data, int32_t circleParts,
                                  int32_t splineParts);
    // The chains as lightweight polylines with the database's segment settings, neither loaded
    // nor styled. False, with nothing made, without a database or data.
    bool LoadEntities(TkwDXFConverter* converter, const TkwSvgPathData* data,
                      std::vector<TkwOwned<TkwDXFLWPolyline>>& entities);
    void SetMaxPoints(size_t value) { FMaxPoints = value; }

private:
    TFPoint Current() const;
    TFPoint Previous() const;
    TFPoint ReadPoint(size_t& index, bool relative) const;
    void AddVertex(const TFPoint& p);
    bool Finish(bool closed);
    // The generator's points of the last curve, appended in order or reversed.
    void TakeGenerated(bool reversed);
    bool CanFlatten() const;
    void Cubic(const TFPoint& p0, const TFPoint& p1, const TFPoint& p2, const TFPoint& p3);
    void Quadratic(const TFPoint& p0, const TFPoint& p1, const TFPoint& p2);
    void Arc(size_t& index, bool relative);

    std::unique_ptr<TkwGeneratorShapeEdge> FGenerator;
    std::unique_ptr<TFPointList> FGenerated;
    const std::vector<float>* FCells = nullptr;
    // Every point passed so far; the last is the current point.
    std::vector<TFPoint> FBuffer;
    // The subpath under way, when there is one.
    std::unique_ptr<TkwPathChain> FChain;
    std::vector<TkwPathChain> FChains;
    size_t FPointCount = 0;
    size_t FMaxPoints = kMaxPoints;
};

}  // namespace ravlin
