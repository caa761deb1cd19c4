#!/usr/bin/env bash
# Builds everything and runs every test under Wine, in a prefix and on an X
# display of this run's own. Extra arguments go to ctest (e.g. -R Profile).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}

"$root/scripts/deps.sh"
"$root/scripts/build.sh"

. "$root/scripts/wine-session.sh"
wine_session_fresh "$build/test-session"
# Test programs that see the Windows 98 family.
for exe in $(cd "$build" && find . -name '*_9x.exe' -printf '%f\n'); do wine_session_win98 "$exe"; done

cd "$build"
# Tests labelled "scheduler" (the wizard's) need the Task Scheduler service,
# which Windows runs at boot and Wine starts only on demand. Starting it waits
# for Wine's service manager to settle, after which every program starts more
# slowly: those tests run last.
rc=0
ctest --output-on-failure --timeout 180 -LE scheduler "$@" || rc=$?
if ctest -N -L scheduler "$@" 2>/dev/null | grep -q "Total Tests: [1-9]"; then
  wine_session_scheduler
  ctest --output-on-failure --timeout 180 -L scheduler "$@" || rc=$?
fi
exit "$rc"
