#!/usr/bin/env bash
# The run command: installs what is missing, builds the release build and starts QELdesk.
# Arguments are passed on to the program (a folder to open, or /f).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target QELdesk
exec build/release/filemanager/window/QELdesk "$@"
