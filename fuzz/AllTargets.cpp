/*
 * Picks one fuzz target by the name in an environment variable and forwards libFuzzer's two entry
 * points to it. The choice is made once in the initializer, and each input relies on it.
 */
#include "fuzz/AllTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const qelfuzz::TTarget* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const char* format = std::getenv("QEL_FUZZ_TARGET");
    if (!format || !*format) {
        for (size_t i = 0; i < qelfuzz::kTargetCount; ++i) std::puts(qelfuzz::kTargets[i].Format);
        std::exit(0);
    }
    // The name must match exactly, case included; with duplicates the last one wins.
    for (size_t i = 0; i < qelfuzz::kTargetCount; ++i)
        if (std::strcmp(qelfuzz::kTargets[i].Format, format) == 0) chosen = &qelfuzz::kTargets[i];
    if (!chosen) {
        std::fprintf(stderr, "no fuzz target %s (run without QEL_FUZZ_TARGET for the list)\n",
                     format);
        std::exit(2);
    }
    return chosen->Initialize ? chosen->Initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return chosen->TestOneInput(data, size);
}
