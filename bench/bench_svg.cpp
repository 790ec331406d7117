// Loading whole SVG documents into an SVG drawing database as the SVG image does, without the
// image: the file named by QEL_BENCH_FILE, else the largest .svg of the corpus, and a generated
// document of 20,000 styled groups, each with a use of a symbol (a fiftieth with
// QEL_BENCH_SMALL). Reports the elements and bytes read per second and the peak memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/ModelClasses.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;

std::vector<uint8_t> GeneratedSVG() {
    const int32_t count = std::getenv("QEL_BENCH_SMALL") ? 400 : 20000;
    std::string t =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg width=\"1000\" height=\"800\" "
        "viewBox=\"0 0 2000 1600\"><style>.c0{stroke:red}.c1{fill:blue;opacity:.5}"
        "g{stroke-width:2}</style><defs><symbol id=\"s\" viewBox=\"0 0 10 10\"><g/>"
        "</symbol></defs>\n";
    for (int32_t i = 0; i < count; ++i) {
        t += "<g class=\"c" + std::to_string(i % 3) + "\" transform=\"translate(" +
             std::to_string(i % 200 * 10) + " " + std::to_string(i / 200 * 10) +
             ")\" style=\"stroke-dasharray:4 2\"><use href=\"#s\" width=\"8\" height=\"8\"/></g>\n";
    }
    t += "</svg>\n";
    return {t.begin(), t.end()};
}

// Elements the document holds: the opening tags that are no declaration, comment or end tag.
int64_t CountElements(const std::vector<uint8_t>& bytes) {
    int64_t n = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        n += bytes[i] == '<' && bytes[i + 1] != '/' && bytes[i + 1] != '?' && bytes[i + 1] != '!';
    return n;
}

void Load(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    RegisterModelClasses();
    RegisterSvgEntityClasses();
    benchfiles::LoadDrawings(state, bytes, "no SVG file to load", [](const auto& file) {
        auto conv = MakeConverter<TkwSVGConverter>();
        platform::TMemoryViewStream stream(file);
        TsvgReader reader(*conv, &stream);
        try {
            reader.ReadFile();
        } catch (const EsvgParsedError&) {
        } catch (const EsvgLoadError&) {
        }
        benchmark::DoNotOptimize(conv->ObjectsCount());
    });
    state.counters["elements/s"] = benchmark::Counter(
        double(CountElements(bytes) * int64_t(state.iterations())), benchmark::Counter::kIsRate);
}

void LoadCorpusFile(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* file = std::getenv("QEL_BENCH_FILE")) return platform::ReadFileBytes(file);
        const auto largest = benchfiles::CorpusFile(".svg", false);
        return largest.empty() ? std::vector<uint8_t>{} : platform::ReadFileBytes(largest);
    }();
    Load(state, bytes);
}
BENCHMARK(LoadCorpusFile)->Unit(benchmark::kMillisecond);

void LoadGenerated(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = GeneratedSVG();
    Load(state, bytes);
}
BENCHMARK(LoadGenerated)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
