/*
 * Finds and checks the numbers that describe a split package. The last 4 bytes of the first file
 * give X, and the 4 bytes at X give N; ReadSplitPlan must succeed before the plan's payload bounds
 * or CheckSplitPartSize are used.
 */
#include "companions/joiner/SplitPackage.h"

#include <cstring>

namespace joiner {

namespace {

bool ReadInt32(const TReadAt& readAt, uint64_t offset, int32_t& value) {
    uint8_t bytes[4];
    if (!readAt(offset, bytes, 4)) return false;
    value = platform::GetLe32(bytes);
    return true;
}

}  // namespace

// The size test comes first so that `firstSize - 4` cannot wrap below zero.
bool ReadSplitPlan(uint64_t firstSize, const TReadAt& readAt, TSplitPlan& plan,
                   std::string& problem) {
    plan = TSplitPlan{};
    plan.FirstSize = firstSize;
    // X, N and the trailer need at least 8 bytes besides the joiner itself.
    if (firstSize < 8 || !ReadInt32(readAt, firstSize - 4, plan.X)) {
        problem = "The package is damaged: its last bytes cannot be read";
        return false;
    }
    // The sum is made in 64 bits, so a large X cannot overflow. For 1000 bytes, X 992 passes with
    // an empty payload and 993 is refused.
    if (plan.X < 0 || uint64_t(plan.X) + 8 > firstSize) {
        problem = "The package is damaged: the part count offset " + std::to_string(plan.X) +
                  " lies outside the file";
        return false;
    }
    if (!ReadInt32(readAt, uint64_t(plan.X), plan.N)) {
        problem = "The package is damaged: its part count cannot be read";
        return false;
    }
    if (plan.N < 1 || plan.N > kMaxSplitParts) {
        problem = "The package is damaged: it names " + std::to_string(plan.N) + " parts";
        return false;
    }
    return true;
}

bool CheckSplitPartSize(const TSplitPlan& plan, int32_t part, const std::string& partName,
                        uint64_t partSize, std::string& problem) {
    // With FirstSize 1000 and N 3, part 1 must hold 1000 bytes and part 2 from 1 to 1000.
    const bool last = part == plan.N - 1;
    if (last ? partSize >= 1 && partSize <= plan.FirstSize : partSize == plan.FirstSize)
        return true;
    problem = "File " + partName + " is not a part of this package: it holds " +
              std::to_string(partSize) + " bytes, where " + (last ? "1 to " : "") +
              std::to_string(plan.FirstSize) + " belong";
    return false;
}

}  // namespace joiner
