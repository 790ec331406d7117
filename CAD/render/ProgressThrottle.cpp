/*
 * Rounds a millisecond tick down to a multiple of 256 and holds back a running report whose
 * rounded tick equals that of the last report let through.
 */
#include "CAD/render/ProgressThrottle.h"

#include <chrono>

namespace ravlin {

TkwProgressThrottle::TkwProgressThrottle()
    : FTicks([] {
          return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
      }) {}

bool TkwProgressThrottle::Pass(platform::TProgressStage Stage) {
    // Ticks 1000 and 1020 both give 768, while 1024 starts the next bucket.
    const uint64_t bucket = FTicks() & ~uint64_t{0xFF};
    if (Stage == platform::psRunning && FLastBucket == bucket) return false;
    FLastBucket = bucket;
    return true;
}

}  // namespace ravlin
