#!/usr/bin/env bash
# Configures (once) and builds the Windows programs and tests into build/, with
# the help file (build/bin/Shredix.chm) and, once the wizard is part of the
# build, the setup (build/Shredix-2.0-Setup.exe): the x64 (64-bit) build.
# The x86 (32-bit) programs are built from the same sources into build/x86/bin
# (SHREDIX_BUILD_X86=0 leaves them out); the tests read their import tables.
#
# usage: scripts/build.sh              everything, x64 and x86
#        scripts/build.sh TARGET...    only those x64 targets (and what they
#                                      need), in the same build tree: a later
#                                      full build reuses them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
x86=$build/x86
with_x86=${SHREDIX_BUILD_X86:-1}
x86_bin=
[ "$with_x86" = 1 ] && x86_bin=$x86/bin
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSHREDIX_X86_BIN_DIR="$x86_bin" >/dev/null
elif ! grep -qx "SHREDIX_X86_BIN_DIR:PATH=$x86_bin" "$build/CMakeCache.txt"; then
  cmake "$build" -DSHREDIX_X86_BIN_DIR="$x86_bin" >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "$@"
  exit 0
fi
if [ "$with_x86" = 1 ]; then
  if [ ! -f "$x86/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$x86" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DSHREDIX_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$x86" -j"$(nproc)" --target shredix_exe sxwizard_exe
fi
cmake --build "$build" -j"$(nproc)"
