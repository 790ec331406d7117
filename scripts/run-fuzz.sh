#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build over fuzz/corpus/<format>/ and the real sample
# files of that extension from $QEL_CORPUS and $QEL_CORPUS_MORE. With a number of seconds it then fuzzes that long
# from them; with 0 it only runs each input once, the same on every run. A failing target's
# whole report is printed; every target runs before the exit code says whether one failed.
set -euo pipefail
build=$1
seconds=${2:-10}
# The rare-feature bookkeeping of the entropic schedule costs the drawing readers, with their
# tens of thousands of features, half their runs when fuzzing (plain scheduling finds more in the
# same time), and two thirds and more of the pass that runs each input once, whose runs it leaves
# the same (fuzz_dxf over its seeds and sample files: 13.0 -> 4.7 CPU seconds).
passes=(-print_final_stats=0 -entropic=0)
# Fuzzing mutates inputs of at most 64 KB (larger sample files are cut to their start), so that
# each run stays cheap; the sample files themselves run whole once before.
fuzzing=(-max_total_time="$seconds" -max_len=65536)
# Formats whose sample files fuzzing starts from a shorter start of: a DXF file's first 16 KB (its
# header and classes) load in a fraction of the time of its first 64 KB, and four minutes of
# fuzz_dxf from them ran 1.9 times the inputs and reached the same code (27,522 edges and 99,993
# features against 27,639 and 101,663). Mutations may still grow an input to 64 KB.
declare -A fuzzing_sample_bytes=([dxf]=16384)
# Freed memory stays with the sanitizer's allocator instead of going back to the system every few
# seconds, only to be faulted in again by the next inputs (about a fourteenth of the readers' time).
export ASAN_OPTIONS="allocator_release_to_os_interval_ms=-1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
root=$(cd "$(dirname "$0")/.." && pwd)
# The leaks of other libraries that live until the process ends are known, also when this script
# runs alone: fontconfig's configuration stopped fuzz_dxf after a few minutes as a leak.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
corpus=${QEL_CORPUS:-$root/../shared/corpus}
samples=("$corpus")
[ -n "${QEL_CORPUS_MORE:-}" ] && [ "$QEL_CORPUS_MORE" != "$corpus" ] && samples+=("$QEL_CORPUS_MORE")

# A build of the targets as one program (QEL_FUZZ_ONE_PROGRAM) runs each input once; fuzzing for
# a time takes the targets apart.
targets=()
one=""
if [ "$seconds" -eq 0 ] && [ -x "$build/fuzz/fuzz_all" ]; then
  one=$build/fuzz/fuzz_all
  while IFS= read -r format; do
    targets+=("fuzz_$format")
  done < <(env -u QEL_FUZZ_TARGET "$one")
else
  for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] && [ "$(basename "$target")" != fuzz_all ] && targets+=("$(basename "$target")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz (is it a sanitizer build?)"
  exit 1
fi

# Without coverage feedback from the libraries a fuzz target would only guess blindly.
if [ "$seconds" -gt 0 ] && grep -q '^QEL_FUZZ_COVERAGE:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "$build has no coverage feedback for fuzzing; configure it with -DQEL_FUZZ_COVERAGE=ON"
  exit 1
fi

work=$(mktemp -d)
# Crashing and slow inputs go beside the build, not into the checkout.
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Each target runs in a process of its own, as many at once as there are cores; the verdicts are
# printed in the targets' order once all have run.
jobs=${QEL_JOBS:-$(nproc)}
# cut_samples <format> <folder>: the sample files in the folder cut to the format's fuzzing start.
cut_samples() {
  local bytes=${fuzzing_sample_bytes[$1]:-}
  [ -z "$bytes" ] && return 0
  find "$2" -maxdepth 1 -type f -name 'sample-*' -exec truncate -s "<$bytes" {} +
}
run_target() {
  local name=$1 format inputs n folder file
  format=${name#fuzz_}
  inputs=$work/$name
  mkdir -p "$inputs"
  [ -d "$root/fuzz/corpus/$format" ] && cp -r "$root/fuzz/corpus/$format/." "$inputs/"
  # Numbered, so that sample files of the same name in different folders all run.
  n=0
  for folder in "${samples[@]}"; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do
      n=$((n + 1))
      cp "$file" "$inputs/sample-$n-$(basename "$file")"
    done < <(find "$folder" -type f -iname "*.$format" -print0)
  done
  local run=("$build/fuzz/$name")
  [ -n "$one" ] && run=(env QEL_FUZZ_TARGET="$format" "$one")
  run+=("${passes[@]}" -artifact_prefix="$artifacts/$name-")
  if "${run[@]}" -runs=0 "$inputs" >"$work/$name.log" 2>&1 &&
    { [ "$seconds" -eq 0 ] || { cut_samples "$format" "$inputs" &&
      "${run[@]}" "${fuzzing[@]}" "$inputs" >>"$work/$name.log" 2>&1; }; }; then
    touch "$work/$name.ok"
  fi
  rm -rf "$inputs"
}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=()
for name in "${targets[@]}"; do
  if [ -e "$work/$name.ok" ]; then
    echo "ok $name"
  else
    cat "$work/$name.log" 2>/dev/null || true
    echo "FAILED $name"
    failed+=("$name")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "FAILED fuzz targets: ${failed[*]}"; exit 1; }
