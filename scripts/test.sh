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
# The wizard's scheduling tests need the Task Scheduler running, as on Windows.
wine_session_scheduler
# Test programs that see the Windows 98 family.
for exe in $(cd "$build" && find . -name '*_9x.exe' -printf '%f\n'); do wine_session_win98 "$exe"; done

cd "$build"
ctest --output-on-failure --timeout 180 "$@"
