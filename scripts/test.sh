#!/usr/bin/env bash
# The test command: installs what is missing, builds everything twice (release with g++, and
# AddressSanitizer + UBSan with clang), runs every test in both, every fuzz target over its
# seeds and the sample files, and every benchmark once on a small input. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=${QEL_JOBS:-$(nproc)}
export QEL_CORPUS=${QEL_CORPUS:-$root/../shared/corpus}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== release build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQEL_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"

# Each input once, so the result is the same on every run; QEL_FUZZ_SECONDS=N fuzzes N seconds.
echo "== fuzz targets over their seeds and the sample files"
bash scripts/run-fuzz.sh build/sanitize "${QEL_FUZZ_SECONDS:-0}"

echo "== benchmarks, once each on a small input"
export QEL_BENCH_SMALL=1
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_min_time=0.01 >/dev/null
  echo "ok $(basename "$b")"
done

echo "== tests under the sanitizers"
ctest --test-dir build/sanitize -j "$jobs" --output-on-failure --timeout 600 | tail -n 30

echo "== tests"
ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 600
