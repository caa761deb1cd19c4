#!/usr/bin/env bash
# Configures (once) and builds the Windows programs and tests into build/, with
# the help file (build/bin/Shredix.chm) and, once the wizard is part of the
# build, the setup (build/Shredix-2.0-Setup.exe).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
