#pragma once
// The joiner's reading of a split package (layout in platform/core/SplitLayout.h). Parts 1 ..
// N-1 are each exactly as long as the first file, but the last, which holds the remainder.
//
// Nothing here trusts the trailer: X must lie inside the first file before its last 4 bytes and
// N in 1 .. kMaxSplitParts, and the parts must have the lengths the packer gives them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/SplitLayout.h"

namespace joiner {

using platform::kMaxSplitParts;
using platform::SplitPartName;

struct TSplitPlan {
    int32_t X = 0;
    int32_t N = 0;
    uint64_t FirstSize = 0;
    uint64_t PayloadBegin() const { return uint64_t(X) + 4; }  // payload 0 starts after N
    uint64_t PayloadEnd() const { return FirstSize - 4; }      // and ends before X
};

// Reads `size` bytes at `offset` of the first file into `out`; false when it cannot.
using TReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t size)>;

// Reads X and N from a first file of `firstSize` bytes and checks them. On failure `problem`
// names what is wrong with the package, for the warning.
bool ReadSplitPlan(uint64_t firstSize, const TReadAt& readAt, TSplitPlan& plan,
                   std::string& problem);

// Checks the length of part `part` against the plan: parts 1 .. N-2 exactly as long as the first
// file, the last one 1 .. that long. False with `problem` set otherwise.
bool CheckSplitPartSize(const TSplitPlan& plan, int32_t part, const std::string& partName,
                        uint64_t partSize, std::string& problem);

}  // namespace joiner
