#!/usr/bin/env bash
# The main job: SHREDIX.EXE destroys PATH (a Linux path; a generated demo
# folder when none is given) in an "installed" Wine prefix of its own, then the
# activity log is shown. With a display the confirmation and progress appear
# on it; without one the run is unattended (no questions, no progress).
#
# With --auto-cleaner it runs the Auto-Cleaner instead, on a demo profile with
# traces planted in the prefix (temporary files, browser history and cache,
# typed addresses, the Run history, a file in the Recycle Bin, a custom
# folder); the prefix's home is its own folder, never the user's.
#
# usage: scripts/run.sh [PATH]
#        scripts/run.sh --auto-cleaner
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}

"$root/scripts/deps.sh"
# Only what this run starts: the program, the test tool that plants the
# Auto-Cleaner's traces, and with a display the wizard (the confirmation's
# "Settings" link) and the help file (its Help button).
targets=(shredix_exe)
[ "${1:-}" = --auto-cleaner ] && targets+=(traces)
[ -n "${DISPLAY:-}" ] && targets+=(sxwizard_exe help_file)
"$root/scripts/build.sh" "${targets[@]}"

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

# shredix ARGUMENTS...: SHREDIX.EXE with the program's own output. Wine's
# notice that it cannot read a drive's volume label and serial ("Read access
# denied for device ..., FS volume label and serial are not available.",
# once for every look at the Z: drive's volume) is left out; every other
# line reaches the terminal. (Called as "shredix ... || rc=$?".)
shredix() {
  local status
  { wine "$build/bin/SHREDIX.EXE" "$@" </dev/null 2>&1 1>&3 3>&- \
      | grep -v -x 'wine: Read access denied for device .*, FS volume label and serial are not available\.' >&2
    status=${PIPESTATUS[0]}; } 3>&1
  return "$status"
}

# show_log: the activity log of the run.
show_log() {
  echo "Activity log ($build/bin/Shredix.log):"
  if [ -f "$build/bin/Shredix.log" ]; then sed 's/\r$//; s/^/  /' "$build/bin/Shredix.log"; else echo "  (none)"; fi
}

if [ "${1:-}" = --auto-cleaner ]; then
  wine_session_check_home || exit 1
  traces() { wine "$build/tests/e2e/traces.exe" "$@" </dev/null >/dev/null 2>&1; }
  reg_add() { wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f /reg:64 </dev/null >/dev/null 2>&1; }
  user=$(wine cmd /c echo %USERNAME% </dev/null 2>/dev/null | tr -d '\r')
  users=$WINEPREFIX/drive_c/users/$user
  custom=$session/demo-custom
  mkdir -p "$users/Temp/demo" "$custom"
  echo "draft of a letter" >"$users/Temp/demo/letter.tmp"
  echo "a private note" >"$custom/note.txt"
  echo "deleted, but still whole" >"$session/binned.txt"
  traces trash "$(winepath -w "$session/binned.txt")"
  traces cache-entry "Visited: $user@http://bank.example/" 200000
  traces cache-entry "http://bank.example/logo.png" 1
  reg_add 'HKCU\Software\Microsoft\Internet Explorer\TypedURLs' url1 'http://bank.example/'
  reg_add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\RunMRU' a 'notepad\1'
  for item in "My Temporary Files" "My Temporary Internet Files" "My History" "My Recycle Bin" \
              "My Run History"; do
    profile "$item" 1
  done
  reg_add 'HKCU\Software\Quorvane Technologies\Shredix' Folder1 "$(winepath -w "$custom")"
  echo "Demo traces planted in $WINEPREFIX (home: $HOME):"
  echo "  $users/Temp/demo/letter.tmp, $custom/note.txt, a file in the Recycle Bin,"
  echo "  browser history and cache entries, a typed address, the Run history."
  argument=
  [ -n "${DISPLAY:-}" ] || argument=CLEAR
  echo "Running: SHREDIX.EXE $argument"
  rc=0
  shredix $argument || rc=$?
  echo "Exit code: $rc"
  for f in "$users/Temp/demo/letter.tmp" "$custom/note.txt"; do
    if [ -e "$f" ]; then echo "$f still exists."; else echo "$f is gone."; fi
  done
  show_log
  exit "$rc"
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
shredix "$argument" || rc=$?
echo "Exit code: $rc"
if [ -e "$target" ]; then echo "$target still exists."; else echo "$target is gone."; fi
show_log
exit "$rc"
