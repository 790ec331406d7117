#pragma once
// The segments a hatch pattern draws: each family of parallel lines laid over the hatch's box,
// cut by its boundary polylines, and dashed from each line's own dash origin. Generation runs
// while drawings load, under a time and a memory limit that a dense or damaged pattern hits
// instead of stalling the load; both limits and the clock are settable so that tests and
// fuzzing use small ones. Once running it allocates nothing per crossing or dash beyond the
// output list.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "CAD/base/HatchClipping.h"
#include "CAD/base/InlineVector.h"
#include "CAD/base/TypedLists.h"
#include "CAD/model/BoundaryData.h"
#include "platform/core/Exception.h"

namespace ravlin {

class EkwLimitMemoryUsesException : public platform::Exception {
public:
    EkwLimitMemoryUsesException();
};

class EkwLimitTimeUsesException : public platform::Exception {
public:
    EkwLimitTimeUsesException();
};

using TkwHatchClock = std::function<std::chrono::steady_clock::time_point()>;

struct TkwHatchLimits {
    std::chrono::milliseconds Time{180000};
    // Bytes of counted intermediate data. Every output point counts at least the 24 bytes it
    // takes, so this bounds the output too.
    int64_t Memory = 33554432;
    // The steady clock when empty.
    TkwHatchClock Clock;
};

// The limits every hatch generates under.
const TkwHatchLimits& HatchLimits();
void SetHatchLimits(TkwHatchLimits limits);

// One family of lines: through BaseP + k * Offset for every whole k, at LineAngle degrees. A
// dash value above 0 is drawn, below 0 a gap, 0 a dot; the pattern starts at BaseP.
struct TkwHatchPatternData {
    double LineAngle = 0;
    TFPoint BaseP;
    TFPoint Offset;
    // The count the file gave, kept for writing back.
    int32_t DashNum = 0;
    TkwDashLengths Lines;
    bool IsDash = false;
};

class TkwHatchLineGenerator {
public:
    // Appends to out; the boundaries must outlive the generator. The clock starts here.
    TkwHatchLineGenerator(TFPointList& out, const TkwBoundaryPolylines& boundaries,
                          const TkwHatchLimits& limits);

    // The segments of one family over the box; the style takes in the family's direction.
    void AddFamily(const TkwHatchPatternData& family, const TFRect& box, TkwHatchStyle& style);

private:
    struct Candidate {
        TF2DPoint P1, P2, Origin;
    };

    void PrepareDashes(const TkwHatchPatternData& family);
    void Cut(const Candidate& line);
    void AddPiece(const TF2DPoint& start, const TF2DPoint& end, const TF2DPoint& origin);
    void Dash(const TF2DPoint& start, const TF2DPoint& end, const TF2DPoint& origin);
    void AddSegment(const TF2DPoint& a, const TF2DPoint& b);
    void Count(int64_t bytes);
    void CheckTime() const;

    TFPointList& FOut;
    TkwHatchLimits FLimits;
    std::chrono::steady_clock::time_point FStart;
    int64_t FMemory = 0;
    TkwParserLineHatch FParser;
    std::vector<TkwBoundaryPolyline> FSpans;
    std::vector<TF2DPoint> FCrossings;
    // The family's dash values as used, and where each begins within the pattern.
    std::vector<double> FDashes;
    std::vector<double> FDashStarts;
    double FPatternLength = 0;
    bool FDashed = false;
};

}  // namespace ravlin
