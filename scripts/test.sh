#!/usr/bin/env bash
# The test command: installs what is missing, checks the formatting, builds everything twice
# (release with g++, and AddressSanitizer + UBSan with clang), runs every test in both, every
# fuzz target over its seeds and the sample files, and every benchmark once on a small input.
# Exits non-zero on any failure. Long outputs go to build/logs; what failed is printed whole.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=${QEL_JOBS:-$(nproc)}
# Each test program runs as this many processes, each a share of its cases (0: one a case).
shards=${QEL_TEST_SHARDS:-4}
logs=$root/build/logs
mkdir -p "$logs"
export QEL_CORPUS=${QEL_CORPUS:-$root/../shared/corpus}
# A second folder of real files, of the kinds the first lacks: the corpus tests and the fuzz
# targets read it as well.
export QEL_CORPUS_MORE=${QEL_CORPUS_MORE:-$root/../shared/corpus-more}
export QT_QPA_PLATFORM=offscreen
# Freed memory is not handed back to the system every few seconds: each return and the faults
# that take the pages back cost the tests under the sanitizers a fifth of their time.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_release_to_os_interval_ms=-1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A fresh clone elsewhere still hits the cache the last build filled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# Each stage says what it cost, so a build that grows slower shows in every run.
stage_name=""
stage_started=$SECONDS
stage_cpu=0
# `times` must run in this shell: in a pipe or $(...) it would see only the subshell's children.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu_seconds=0
children_cpu() { # sets cpu_seconds to user + system seconds of every finished child so far
  times >"$times_file"
  cpu_seconds=$(tail -n 1 "$times_file" | awk '{ t = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } print t }')
}
# On two cores (where CI may run) a stage of parallel jobs takes about half its CPU time, and a
# stage of one process at a time all of it; the sum is kept under 20 minutes from a cold cache.
two_core_seconds=0
stage() { # stage <name> [serial]; an empty name ends the last stage and prints the totals
  if [ -n "$stage_name" ]; then
    children_cpu
    awk -v n="$stage_name" -v w=$((SECONDS - stage_started)) -v c="$cpu_seconds" -v c0="$stage_cpu" \
      'BEGIN { printf "   (%s: %.1f min, %.1f CPU-min)\n", n, w / 60, (c - c0) / 60 }'
    two_core_seconds=$(awk -v t="$two_core_seconds" -v c="$cpu_seconds" -v c0="$stage_cpu" \
      -v s="$stage_serial" 'BEGIN { print t + (s ? c - c0 : (c - c0) / 2) }')
    stage_cpu=$cpu_seconds
  fi
  stage_name=$1
  stage_serial=${2:+1}
  stage_started=$SECONDS
  if [ -n "$1" ]; then
    echo "== $1"
  else
    awk -v w=$SECONDS -v c="$cpu_seconds" -v t="$two_core_seconds" 'BEGIN {
      printf "== total: %.1f min, %.1f CPU-min; on two cores about %.1f min", w / 60, c / 60, t / 60
      printf " (as cold only with CCACHE_DISABLE=1)\n" }'
  fi
  return 0
}

# Runs one build's tests with their whole output in a log; prints each failing test's output.
# The tests labelled x11 run on a private X server of their own.
run_tests() {
  local build=$1 log=$logs/$2.log
  if ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 -LE x11 >"$log" 2>&1 &&
    xvfb-run -a -s "-screen 0 1024x768x24" \
      ctest --test-dir "$build" --output-on-failure --timeout 600 -L x11 >>"$log" 2>&1; then
    grep -E "tests passed|tests failed" "$log"
    return 0
  fi
  # A failing test's status line, then its output up to the next test's line or the summary.
  awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = $0 !~ / Passed / && $0 !~ /Skipped/ }
       /tests passed|tests failed/ { show = 1 }
       show' "$log"
  echo "FAILED tests of $build (whole output: $log)"
  return 1
}

# The format check runs its files in parallel batches.
stage "format"
bash scripts/check-format.sh

stage "release build"
# One unity batch a target, as in the sanitizer build: fewer, larger compiles read the shared
# headers and build the shared inline code once a target (a developer's build keeps small
# batches, so that an edit recompiles little).
# The benchmarks run once each here: one program of them all (bench_all <topic>) builds in a
# fraction of the time of a program a topic.
# The headers nearly every target reads are precompiled once for each kind of target; GCC's
# heap grows to 1 GB before it collects.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_UNITY_BATCH_SIZE=0 \
  -DQEL_TEST_SHARDS="$shards" -DQEL_BENCH_OPTIMIZE=OFF -DQEL_BENCH_ONE_PROGRAM=ON \
  -DQEL_PRECOMPILE=ON -DQEL_GCC_LARGE_HEAP=ON >/dev/null
cmake --build build/release -j "$jobs"

stage "tests"
run_tests build/release tests-release

stage "corpus tests on the second folder of real files"
if [ -d "$QEL_CORPUS_MORE" ]; then
  log=$logs/tests-corpus-more.log
  if QEL_CORPUS=$QEL_CORPUS_MORE ctest --test-dir build/release -j "$jobs" --output-on-failure \
    --timeout 600 -L corpus -LE x11 >"$log" 2>&1; then
    grep -E "tests passed|tests failed" "$log"
  else
    awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = $0 !~ / Passed / && $0 !~ /Skipped/ }
         /tests passed|tests failed/ { show = 1 }
         show' "$log"
    echo "FAILED corpus tests on $QEL_CORPUS_MORE (whole output: $log)"
    exit 1
  fi
fi

stage "sanitizer build"
# One unity batch a target here too: two files of a directory that share a local name fail at
# once, not only when files added later put them into the same batch of a developer's build.
# Running the fuzz targets over fixed inputs needs no coverage feedback, nor a program a target
# (one program of them all builds in a fraction of the time); fuzzing for a time needs both.
fuzz_seconds=${QEL_FUZZ_SECONDS:-0}
fuzz_coverage=OFF
fuzz_one=ON
[ "$fuzz_seconds" -gt 0 ] && fuzz_coverage=ON && fuzz_one=OFF
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQEL_SANITIZE=ON \
  -DQEL_UNITY_BATCH_SIZE=0 -DQEL_FUZZ_COVERAGE=$fuzz_coverage -DQEL_FUZZ_ONE_PROGRAM=$fuzz_one \
  -DQEL_TEST_SHARDS="$shards" -DQEL_PRECOMPILE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"

stage "tests under the sanitizers"
run_tests build/sanitize tests-sanitize

# Each input once, so the result is the same on every run; QEL_FUZZ_SECONDS=N fuzzes N seconds.
# The targets run side by side, one a core.
stage "fuzz targets over their seeds and the sample files"
bash scripts/run-fuzz.sh build/sanitize "$fuzz_seconds"

stage "benchmarks, once each on a small input" serial
export QEL_BENCH_SMALL=1
failed=()
for topic in $(build/release/bench/bench_all); do
  name=bench_$topic
  rc=0
  build/release/bench/bench_all "$topic" --benchmark_min_time=0.01 >"$logs/$name.log" 2>&1 || rc=$?
  if [ $rc -eq 0 ]; then
    echo "ok $name"
  else
    cat "$logs/$name.log"
    echo "FAILED $name (exit code $rc)"
    failed+=("$name")
  fi
done
stage ""
[ ${#failed[@]} -eq 0 ] || { echo "FAILED benchmarks: ${failed[*]}"; exit 1; }
