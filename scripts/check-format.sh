#!/usr/bin/env bash
# Checks that our C++ sources follow .clang-format and names the files that do not. Generated
# files never live in the repository, so every tracked .cpp and .h counts.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
count=$(git ls-files '*.cpp' '*.h' | wc -l)
# clang-format fails on a file that differs; the file names come from its messages.
report=$(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -n 64 -P "${QEL_JOBS:-$(nproc)}" "$format" --dry-run --Werror 2>&1) || true
bad=$(echo "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "$bad" | sed 's/^/not formatted: /'
  echo "fix with: clang-format -i <file>"
  exit 1
fi
if [ -n "$report" ]; then
  echo "$report"
  exit 1
fi
echo "ok $count files"
