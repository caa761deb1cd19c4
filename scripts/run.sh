#!/usr/bin/env bash
# The main job: SHREDIX.EXE destroys PATH (a Linux path; a generated demo
# folder when none is given) in an "installed" Wine prefix of its own, then the
# activity log is shown. With a display the confirmation and progress appear
# on it; without one the run is unattended (no questions, no progress).
#
# usage: scripts/run.sh [PATH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}

"$root/scripts/deps.sh"
[ -x "$build/bin/SHREDIX.EXE" ] || "$root/scripts/build.sh"

. "$root/scripts/wine-session.sh"
session=${SHREDIX_RUN_DIR:-$build/run-session}
export WINE_SESSION_KEEP_DISPLAY=1
wine_session_start "$session"
trap wine_session_stop EXIT

# Installed: the machine key names the folder that holds the programs.
. "$root/scripts/profile.sh"
set_install_folder "$build/bin"
profile Log 1
if [ -n "${DISPLAY:-}" ]; then
  profile Confirm 1; profile UI 1
  echo "Using display $DISPLAY: answer the confirmation there."
else
  profile Confirm 0; profile UI 0
  echo "No display: running unattended."
fi

if [ $# -ge 1 ]; then
  target=$(realpath -m "$1")
  [ -e "$target" ] || case "$target" in *'*'*|*'?'*) ;; *) echo "no such file or folder: $1" >&2; exit 1 ;; esac
else
  target=$session/demo
  rm -rf "$target"
  mkdir -p "$target/letters" "$target/photos/2026"
  for i in 1 2 3; do head -c 20000 /dev/urandom >"$target/photos/2026/img$i.jpg"; done
  printf 'Dear bank,\nmy PIN is 0000.\n' >"$target/letters/bank.txt"
  printf 'draft\n' >"$target/letters/draft.txt"
  echo "Demo folder: $target"
  find "$target" | sed 's/^/  /'
fi

argument=$(winepath -w "$target" 2>/dev/null)
echo "Running: SHREDIX.EXE $argument"
rc=0
wine "$build/bin/SHREDIX.EXE" "$argument" </dev/null || rc=$?
echo "Exit code: $rc"
if [ -e "$target" ]; then echo "$target still exists."; else echo "$target is gone."; fi

echo "Activity log ($build/bin/Shredix.log):"
if [ -f "$build/bin/Shredix.log" ]; then sed 's/\r$//; s/^/  /' "$build/bin/Shredix.log"; else echo "  (none)"; fi
exit "$rc"
