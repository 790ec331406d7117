#pragma once
// The benchmarks of every bench_<topic>.cpp as one program, for a build that runs each topic once
// (QEL_BENCH_ONE_PROGRAM): `bench_all <topic> [benchmark options]` runs what `bench_<topic>`
// would, and `bench_all` alone lists the topics.
#include <benchmark/benchmark.h>

#include <cstddef>

namespace qelbench {

struct TTopic {
    const char* Name;
    int (*Main)(int, char**);
};

// Made with the program's unit, one a bench_<topic>.cpp.
extern const TTopic kTopics[];
extern const size_t kTopicCount;

}  // namespace qelbench

namespace benchmark::internal {

// Where the unit's benchmarks register: each is kept for its topic, and only the chosen topic's
// join the library's list, so that the topic's own main() sees only its benchmarks.
Benchmark* QelRegisterInTopic(const char* ATopic, Benchmark* ABenchmark);

}  // namespace benchmark::internal
