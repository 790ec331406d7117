#pragma once
// Keeps progress reports to one per 256 ms while a job runs; starts and ends always pass.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/graphics/Graphic.h"

namespace ravlin {

class TkwProgressThrottle {
public:
    // Milliseconds from any fixed start.
    using TTickSource = std::function<uint64_t()>;

    TkwProgressThrottle();
    explicit TkwProgressThrottle(TTickSource Ticks) : FTicks(std::move(Ticks)) {}

    // Whether a report of this stage goes out now.
    bool Pass(platform::TProgressStage Stage);
    void SetTickSource(TTickSource Ticks) { FTicks = std::move(Ticks); }

private:
    TTickSource FTicks;
    std::optional<uint64_t> FLastBucket;
};

}  // namespace ravlin
