#pragma once
// The fuzz targets of every fuzz_<format>.cpp as one program, for a build that only runs each
// target over its inputs once (QEL_FUZZ_ONE_PROGRAM): QEL_FUZZ_TARGET=<format> picks the target,
// the rest of the command line is libFuzzer's; without QEL_FUZZ_TARGET it lists the formats.
#include <cstddef>
#include <cstdint>

namespace qelfuzz {

struct TTarget {
    const char* Format;
    int (*TestOneInput)(const uint8_t*, size_t);
    int (*Initialize)(int*, char***);  // null when the target has none
};

// Made with the program's unit, one a fuzz_<format>.cpp.
extern const TTarget kTargets[];
extern const size_t kTargetCount;

}  // namespace qelfuzz
