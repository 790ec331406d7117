#pragma once
// How the rows of a frame drawn in bands are shared among the bands.
#include <cstdint>
#include <span>
#include <vector>

namespace ravlin {

// Shares of a frame's rows (summing to one) for ACount bands, each band about the same part of
// what the last frame's bands over the same rows cost (ALastShares of the rows, of any sum, and
// ALastCosts, a band's cost taken as spread evenly over its rows). Rows where the last bands drew
// little still cost a walk of the drawing, and no band gets less than a quarter of an equal
// share. Equal shares without a usable record.
std::vector<double> BalancedBandShares(std::span<const double> ALastShares,
                                       std::span<const double> ALastCosts, int32_t ACount);

}  // namespace ravlin
