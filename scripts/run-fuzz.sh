#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build over fuzz/corpus/<format>/ and the real sample
# files of that extension from $QEL_CORPUS. With a number of seconds it then fuzzes that long
# from them; with 0 it only runs each input once, the same on every run.
set -euo pipefail
build=$1
seconds=${2:-10}
if [ "$seconds" -gt 0 ]; then limit=(-max_total_time="$seconds"); else limit=(-runs=0); fi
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
  "$target" "${limit[@]}" -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"; echo "FAILED $(basename "$target")"; rm -rf "$work"; exit 1; }
  echo "ok $(basename "$target")"
  rm -rf "$work" "$work.log"
done
