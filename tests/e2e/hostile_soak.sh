#!/usr/bin/env bash
# A long run of the hostile-tree test: many more seeds than CI runs, in a Wine
# session of its own (prefix, home and display under the build tree), against
# the built SHREDIX.EXE. Every failing seed is printed with its target, what
# went wrong, the tree and the activity log; the whole output is kept in
# hostile-soak.log in the session folder, and the failing seeds are listed at
# the end.
#
# usage: tests/e2e/hostile_soak.sh [FIRST [LAST]]   seeds FIRST..LAST (1000..2999)
#        tests/e2e/hostile_soak.sh show SEED|ROW    one case, its whole tree and log
#        tests/e2e/hostile_soak.sh row NAME... | rows
# Needs root (loop mounts) and a build (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
if [ $# -gt 0 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then
  args=("$@")
else
  first=${1:-1000}
  args=(seeds "$first" "${2:-$((first + 1999))}")
fi

[ -f "$build/bin/SHREDIX.EXE" ] || { echo "no build in $build (run scripts/build.sh)" >&2; exit 1; }
. "$root/scripts/wine-session.sh"
wine_session_fresh "$build/hostile-soak"
log=$WINE_SESSION_DIR/hostile-soak.log
echo "hostile_trees.py ${args[*]}; output in $log"
SHREDIX_UNIX_BIN=$build python3 "$root/tests/e2e/hostile_trees.py" "${args[@]}" >"$log" 2>&1 &
run=$!
if [ "${args[0]}" = seeds ]; then
  # One line a seed while it runs; the details stay in the log.
  tail -n +1 -f --pid="$run" "$log" | grep --line-buffered -E '^(ok|FAIL) ' || true
fi
rc=0
wait "$run" || rc=$?
if [ "${args[0]}" = seeds ]; then
  sed -n '/^[0-9]* of [0-9]* cases held/,$p' "$log"
else
  cat "$log"
fi
exit "$rc"
