#pragma once
// How the rows of a frame drawn in bands are shared among the bands.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/base/GraphicsTypes.h"

namespace ravlin {

// Shares of a frame's rows (summing to one) for ACount bands, each band about the same part of
// what the last frame's bands over the same rows cost (ALastShares of the rows, of any sum, and
// ALastCosts, a band's cost taken as spread evenly over its rows). Rows where the last bands drew
// little still cost a walk of the drawing, and no band gets less than a quarter of an equal
// share. Equal shares without a usable record.
std::vector<double> BalancedBandShares(std::span<const double> ALastShares,
                                       std::span<const double> ALastCosts, int32_t ACount);

// What the bands of the frames drawn so far cost, for sharing the next frame's rows. A frame of
// the same view is shared by the last frame's costs over its rows; a new view (a zoom) by the
// costs of the parts of the drawing it shows, kept over the drawing's height as the frames that
// showed each part measured them (each frame's level matched to what was kept where they
// overlap), parts no frame showed counted at the mean of the rest.
// What a frame's bands will cost, gathered from where the entities lie before the rows are
// shared: each band judges every entity whose device rows meet its own (a line across several
// bands is judged by each), draws the texts whose rows meet its own, and writes its rows' pixels.
// Costs are in the instructions these take, as measured on a large drawing of lines, circles and
// texts.
class TBandLoad {
public:
    // The frame's rows, from ATop up to ABottom; forgets what was added.
    void Start(int32_t ATop, int32_t ABottom);
    // An entity judged in every band meeting its device rows from ATop to ABottom (unrounded).
    void AddEntity(double ATop, double ABottom) { Add(ATop, ABottom, kEntityCost); }
    // A text drawn in every band meeting its device rows.
    void AddText(double ATop, double ABottom) { Add(ATop, ABottom, kTextCost); }
    // Adds what another part of the frame's entities gathered over the same rows.
    void Merge(const TBandLoad& AOther);
    // The entities' cost added, for all the rows.
    double Added() const { return FAdded; }
    // Shares of the rows (counts of rows, summing to the frame's) for ACount bands, so that the
    // dearest band costs as little as it can; each of the rows' pixels costs its part too, for
    // AWidth pixels a row. Empty where nothing was added.
    std::vector<double> Shares(int32_t ACount, int32_t AWidth) const;

private:
    static constexpr double kEntityCost = 2300, kTextCost = 95000, kPixelCost = 140;
    void Add(double ATop, double ABottom, double ACost);
    int32_t FTop = 0;
    double FAdded = 0;
    // The cost of the entities whose rows begin at each row of the frame, and of those whose rows
    // end at it.
    std::vector<double> FBegin, FEnd;
};

class TBandCosts {
public:
    // ARows are the frame's rows, ADrawing where the drawing's extents lie on its device.
    std::vector<double> Shares(const platform::TRect& ARows, const platform::TRect& ADrawing,
                               int32_t ACount) const;
    void Record(const platform::TRect& ARows, const platform::TRect& ADrawing,
                std::span<const double> AShares, std::span<const double> ACosts);
    void Forget() { *this = {}; }

private:
    static constexpr int32_t kParts = 512;
    platform::TRect FRows, FDrawing;
    std::vector<double> FShares, FCosts;
    // The cost of each of kParts parts of the drawing's height, negative where unknown; empty
    // before the first record.
    std::vector<double> FHeight;
};

}  // namespace ravlin
