#!/usr/bin/env bash
# Takes the README's pictures under a private Xvfb, written to docs/:
# SHREDIX.EXE's confirmation, message and progress dialogs, the Auto-Cleaner's,
# the setup's pages, the uninstaller's question and the help in Wine's hh.exe
# (scripts/help-screenshots.sh draws the help's pages).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
out=${1:-$root/docs}

SHREDIX_WITH_SCREENSHOTS=1 "$root/scripts/deps.sh"
"$root/scripts/build.sh" >/dev/null

. "$root/scripts/wine-session.sh"
wine_session_fresh "$build/screenshot-session"
mkdir -p "$out"

. "$root/scripts/profile.sh"
set_install_folder "$build/bin"
profile Confirm 1
profile UI 1
profile Passes 35

. "$root/scripts/capture.sh"

data=$WINEPREFIX/drive_c/Private
make_data() {
  rm -rf "$data"; mkdir -p "$data/Letters" "$data/Photos"
  for i in 1 2 3 4 5 6; do head -c $((6 << 20)) /dev/urandom >"$data/Photos/holiday$i.jpg"; done
  echo "Dear bank" >"$data/Letters/bank.txt"
}
# run_and_shoot TITLE FILE ARGUMENT: starts the program, captures the window, ends the program.
run_and_shoot() {
  wine "$build/bin/SHREDIX.EXE" ${3:+"$3"} </dev/null >/dev/null 2>&1 &
  local pid=$!
  shoot "$1" "$2"
  pkill -f 'SHREDIX.EXE' 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

make_data
run_and_shoot "Shredix Message" message.png 'C:\Users\Public\Documents\report.doc'
run_and_shoot "Shredix Confirm" confirm.png "$(winepath -w "$data")"
profile Confirm 0
run_and_shoot "Shredixing..." progress.png "$(winepath -w "$data")"

# The Auto-Cleaner: its confirmation lists what the profile selects, and its
# progress dialog while it works (in this session's own prefix and home).
wine_session_check_home
make_data
for item in "My Temporary Files" "My Temporary Internet Files" "My Cookies" "My History" \
            "My Recycle Bin" "My Run History"; do
  profile "$item" 1
done
wine reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v Folder1 /t REG_SZ \
  /d "$(winepath -w "$data")" /f /reg:64 </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v 'Wipe Disk  1:' /t REG_SZ \
  /d 'D:' /f /reg:64 </dev/null >/dev/null 2>&1
profile Confirm 1
run_and_shoot "Shredix Confirm" autocleaner-confirm.png ""
make_data
profile Confirm 0
profile 'My Recycle Bin' 0
wine reg delete 'HKCU\Software\Quorvane Technologies\Shredix' /v 'Wipe Disk  1:' /f /reg:64 </dev/null >/dev/null 2>&1
run_and_shoot "Shredixing..." autocleaner-progress.png ""

# The setup (the shipped one once the wizard is built; its pages are the same
# in the tests' setup), run as a user would: Return presses the default button.
setup=$build/Shredix-2.0-Setup.exe
[ -f "$setup" ] || setup=$build/tests/e2e/setup/Shredix-2.0-Setup.exe
# A machine without Shredix: the setup would offer a recorded folder again.
wine reg delete 'HKLM\Software\Quorvane Technologies\Shredix\2.0' /f /reg:64 </dev/null >/dev/null 2>&1
wine "$setup" </dev/null >/dev/null 2>&1 &
setup_pid=$!
shoot "Shredix 2\.0 Setup.*" setup-welcome.png
xdotool key --window "$(window_of "Shredix 2\.0 Setup.*")" Return
shoot "Shredix 2\.0 Setup.*" setup-folder.png
xdotool key --window "$(window_of "Shredix 2\.0 Setup.*")" Return
sleep 3
shoot "Shredix 2\.0 Setup.*" setup-finish.png
# The wizard is not started here (untick "Start the Shredix Wizard now"):
# the uninstaller below would refuse to run beside it.
finish=$(window_of "Shredix 2\.0 Setup.*")
xdotool mousemove --window "$finish" 218 175 click 1
sleep 0.5
xdotool key --window "$finish" Return
wait "$setup_pid" 2>/dev/null || true

# The help and its table of contents. (Without Wine's Gecko add-on, hh.exe
# leaves the page pane empty, and choosing a topic blanks the contents.) The
# toolbar and the contents are drawn some seconds after the window shows, on a
# busy machine up to half a minute later: the picture is taken once their
# icons are there (many colours, where the bare frame has few).
wine hh.exe 'C:\Program Files\Shredix\Shredix.chm' </dev/null >/dev/null 2>&1 &
help_pid=$!
help_window=$(window_of "Shredix Help")
for _ in $(seq 1 60); do
  sleep 1
  import -window "$help_window" "$out/help.png" 2>/dev/null || continue
  [ "$(identify -format %k "$out/help.png")" -gt 500 ] && break
done
echo "wrote $out/help.png"
kill "$help_pid" 2>/dev/null || true
wait "$help_pid" 2>/dev/null || true

# The uninstaller's question about the profile and the log, over its window.
wine 'C:\Program Files\Shredix\Uninstall.exe' </dev/null >/dev/null 2>&1 || true
xdotool key --window "$(window_of "Shredix 2\.0 Uninstall.*")" Return
sleep 2
import -window root -trim +repage "$out/uninstall-question.png" && echo "wrote $out/uninstall-question.png"
