/*
 * Benchmarks arriving through QelRegisterInTopic are parked under their topic's name until main()
 * matches its first argument against the topic table, hands the library that topic's benchmarks
 * and calls the topic's own entry point.
 */
#include "bench/AllTopics.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Built on the first call, so units registering during static initialisation find it ready
// whatever their order.
std::vector<std::pair<std::string, benchmark::internal::Benchmark*>>& Kept() {
    static std::vector<std::pair<std::string, benchmark::internal::Benchmark*>> kept;
    return kept;
}

}  // namespace

namespace benchmark::internal {

Benchmark* QelRegisterInTopic(const char* ATopic, Benchmark* ABenchmark) {
    Kept().emplace_back(ATopic, ABenchmark);
    return ABenchmark;
}

}  // namespace benchmark::internal

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        for (size_t i = 0; i < qelbench::kTopicCount; ++i) std::puts(qelbench::kTopics[i].Name);
        return argc < 2 ? 0 : 2;
    }
    for (size_t i = 0; i < qelbench::kTopicCount; ++i) {
        const qelbench::TTopic& topic = qelbench::kTopics[i];
        if (std::strcmp(topic.Name, argv[1]) != 0) continue;
        for (auto& [name, bench] : Kept())
            if (name == topic.Name) benchmark::internal::RegisterBenchmarkInternal(bench);
        // The topic's main() sees the program's name, then the options.
        argv[1] = argv[0];
        // From {program, topic, --x} the topic gets argc 2 and {program, --x}.
        return topic.Main(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "%s: no benchmark topic %s (run it alone for the list)\n", argv[0],
                 argv[1]);
    return 2;
}
