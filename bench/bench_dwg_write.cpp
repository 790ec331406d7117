// Writing a drawing as DWG, as the conversion exports do: the writers' benchmark drawing
// (BenchWriterDrawing.h) or the drawing in QEL_BENCH_FILE, written as R2000 and R2004 into a
// stream that only counts the bytes.
// Reports the bytes written per second and the peak memory of the writing.
#include <benchmark/benchmark.h>

#include "CAD/export/DwgExport.h"
#include "bench/BenchWriterDrawing.h"

namespace {

using namespace ravlin;
using namespace benchwriter;

void WriteDwg(benchmark::State& state) {
    MeasureWriter<TkwCADtoDWG>(state);
}
BENCHMARK(WriteDwg)->Arg(acR2000)->Arg(acR2004)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
