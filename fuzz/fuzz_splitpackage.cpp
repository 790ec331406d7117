// The split-package trailer and part plan over arbitrary bytes as the first file: X and N are
// accepted only inside their bounds, and the part names and size checks hold for every part
// the plan names. Nothing is opened or started.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "companions/joiner/SplitPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto readAt = [data, size](uint64_t offset, uint8_t* out, size_t count) {
        if (offset > size || size - offset < count) return false;
        std::memcpy(out, data + offset, count);
        return true;
    };
    joiner::TSplitPlan plan;
    std::string problem;
    if (!joiner::ReadSplitPlan(size, readAt, plan, problem)) {
        if (problem.empty()) std::abort();
        return 0;
    }
    if (plan.X < 0 || plan.PayloadBegin() > plan.PayloadEnd() || plan.PayloadEnd() > size ||
        plan.N < 1 || plan.N > joiner::kMaxSplitParts)
        std::abort();
    // Part sizes taken from the payload's bytes, a few parts only.
    const int32_t parts = plan.N < 64 ? plan.N : 64;
    for (int32_t i = 1; i < parts; ++i) {
        const std::string name = joiner::SplitPartName("/pkg/set.exe", i);
        if (name != "/pkg/set.0" + std::to_string(i)) std::abort();
        uint64_t partSize = data[(plan.PayloadBegin() + uint64_t(i)) % size] * 7ull;
        if (i % 2) partSize = plan.FirstSize;
        std::string why;
        bool ok = joiner::CheckSplitPartSize(plan, i, name, partSize, why);
        if (ok == !why.empty()) std::abort();
        if (ok && (partSize > plan.FirstSize || partSize == 0)) std::abort();
    }
    return 0;
}
