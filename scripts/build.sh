#!/usr/bin/env bash
# Configures (once) and builds the Windows programs and tests into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
