#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a few seconds, seeded with fuzz/corpus/<format>/
# and with the real sample files of that extension from $QEL_CORPUS.
set -euo pipefail
build=$1
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${QEL_CORPUS:-$root/../shared/corpus}

for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  format=$(basename "$target"); format=${format#fuzz_}
  work=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$format" ] && cp -r "$root/fuzz/corpus/$format/." "$work/"
  if [ -d "$corpus" ]; then
    find "$corpus" -type f -iname "*.$format" -exec cp {} "$work/" \;
  fi
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"; echo "FAILED $(basename "$target")"; rm -rf "$work"; exit 1; }
  echo "ok $(basename "$target")"
  rm -rf "$work" "$work.log"
done
