#!/usr/bin/env bash
# Configures and builds tushu into build/ (or $TUSHU_BUILD_DIR).
#   scripts/build.sh                 everything: the program, the admin command, tests, benchmarks
#   scripts/build.sh tushu tushu-admin   only the targets named
# Extra CMake options come from $TUSHU_CMAKE_OPTIONS (e.g. "-DTUSHU_WERROR=ON").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUSHU_BUILD_DIR:-$root/build}"
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$build/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
read -r -a options <<< "${TUSHU_CMAKE_OPTIONS:-}"
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
