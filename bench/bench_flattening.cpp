// Flattening throughput: points per second for circles, bulge polylines and splines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "CAD/base/CurveGenerator.h"

using namespace ravlin;

namespace {

// Measures how fast the curve generator turns several kinds of curve into points. Each benchmark
// points the generator at one list with SetBaseList before the timed loop; every iteration then
// clears that list, generates the curves and adds the list's count to a running total for Report.
// Scale sets the amount of work, and the polyline, spline and segment benchmarks use four times
// its value.
int Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 16 : 1024;
}

// Counts the points a run appended and reports them as a rate.
void Report(benchmark::State& state, int64_t points) {
    // kIsRate divides by the elapsed time of the whole run, so points has to be the sum over all
    // iterations and not the count of one.
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}

void BM_Circles(benchmark::State& state) {
    const int circles = Scale();
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    gen.SetBaseList(&out);
    int64_t points = 0;
    for (auto _ : state) {
        // Without the clear, Count() would include the points of earlier iterations and they would
        // be summed again.
        out.Clear();
        for (int i = 0; i < circles; ++i)
            gen.CreateEllipticArc({double(i), 0, 0}, {1.0 + i % 7, 0, 0}, 1, 0, 360);
        points += out.Count();
        benchmark::DoNotOptimize(out.List());
    }
    Report(state, points);
}
BENCHMARK(BM_Circles);

void BM_Ellipses(benchmark::State& state) {
    const int ellipses = Scale();
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    gen.SetBaseList(&out);
    int64_t points = 0;
    for (auto _ : state) {
        out.Clear();
        for (int i = 0; i < ellipses; ++i)
            gen.CreateEllipticArc({double(i), 0, 0}, {3, 2, 0}, 0.4, 10, 250);
        points += out.Count();
        benchmark::DoNotOptimize(out.List());
    }
    Report(state, points);
}
BENCHMARK(BM_Ellipses);

void BM_BulgePolyline(benchmark::State& state) {
    const int vertices = Scale() * 4;
    // There is one point more than there are segments, since segment i runs from v[i] to v[i + 1]
    // and has its own bulge.
    std::vector<TFPoint> v(static_cast<size_t>(vertices) + 1);
    std::vector<double> bulge(static_cast<size_t>(vertices));
    for (int i = 0; i <= vertices; ++i) v[size_t(i)] = {double(i), double(i % 2), 0};
    // A bulge is the tangent of a quarter of the arc's angle: -0.4 gives about 87 degrees
    // clockwise, 0.7 about 140 counterclockwise.
    for (int i = 0; i < vertices; ++i) bulge[size_t(i)] = (i % 3 == 0) ? -0.4 : 0.7;
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    gen.SetBaseList(&out);
    int64_t points = 0;
    for (auto _ : state) {
        out.Clear();
        for (int i = 0; i < vertices; ++i)
            gen.CreateBulgesArc(v[size_t(i)], v[size_t(i) + 1], bulge[size_t(i)]);
        points += out.Count();
        benchmark::DoNotOptimize(out.List());
    }
    Report(state, points);
}
BENCHMARK(BM_BulgePolyline);

// A clamped knot vector over n control points of the given degree.
std::vector<float> ClampedKnots(int n, int degree) {
    std::vector<float> k;
    for (int i = 0; i <= degree; ++i) k.push_back(0);
    // The end knots repeat degree + 1 times and the inner ones rise by one, n + degree + 1 in all.
    // With n = 6 and degree 3 that is 0 0 0 0 1 2 3 3 3 3. n has to be greater than degree.
    for (int i = 1; i < n - degree; ++i) k.push_back(float(i));
    for (int i = 0; i <= degree; ++i) k.push_back(float(n - degree));
    return k;
}

std::vector<TFPoint> Controls(int n) {
    std::vector<TFPoint> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) c[size_t(i)] = {double(i), std::sin(i * 0.7) * 5, 0};
    return c;
}

void BM_CubicSplineByKnots(benchmark::State& state) {
    const int n = Scale() * 4;
    const std::vector<TFPoint> c = Controls(n);
    const std::vector<float> k = ClampedKnots(n, 3);
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    gen.SetBaseList(&out);
    int64_t points = 0;
    for (auto _ : state) {
        out.Clear();
        gen.CreateSplineByKnots(c, k, 1.0 / gen.NumberSplinePart());
        points += out.Count();
        benchmark::DoNotOptimize(out.List());
    }
    Report(state, points);
}
BENCHMARK(BM_CubicSplineByKnots);

void BM_Nurbs(benchmark::State& state) {
    const int degree = int(state.range(0));
    const int n = Scale() * 4;
    const std::vector<TFPoint> c = Controls(n);
    const std::vector<float> k = ClampedKnots(n, degree);
    std::vector<float> w(static_cast<size_t>(n));
    // Weights run 0.5, 0.75, 1.0 and repeat; equal weights would reduce the curve to a plain
    // B-spline.
    for (int i = 0; i < n; ++i) w[size_t(i)] = 0.5f + float(i % 3) * 0.25f;
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    gen.SetBaseList(&out);
    int64_t points = 0;
    for (auto _ : state) {
        out.Clear();
        gen.CreateBSpline(c, k, w, degree);
        points += out.Count();
        benchmark::DoNotOptimize(out.List());
    }
    Report(state, points);
}
BENCHMARK(BM_Nurbs)->Arg(2)->Arg(5);

void BM_QuadraticSegments(benchmark::State& state) {
    const int segments = Scale() * 4;
    TkwGeneratorShapeEdge gen;
    TFPointList out;
    gen.SetBaseList(&out);
    int64_t points = 0;
    for (auto _ : state) {
        out.Clear();
        // Each segment starts where the one before ended: i = 1 runs from X 100 to 200 with its
        // middle point at (150, 80).
        for (int i = 0; i < segments; ++i)
            gen.CreateQuadraticSpline({double(i) * 100, 0, 0}, {double(i) * 100 + 50, 80, 0},
                                      {double(i) * 100 + 100, 0, 0});
        points += out.Count();
        benchmark::DoNotOptimize(out.List());
    }
    Report(state, points);
}
BENCHMARK(BM_QuadraticSegments);

}  // namespace

BENCHMARK_MAIN();
