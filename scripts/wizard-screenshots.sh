#!/usr/bin/env bash
# Takes the README's pictures of SXWIZARD.EXE under a private Xvfb: the five
# pages, the preview of Step 2 and the schedule dialog, written to docs/
# (wizard-*.png). The profile and the browser profiles shown are made up for
# the pictures; the preview's list is the one the tests' stand-in for
# SHREDIX.EXE /PREVIEW plants, so that the picture does not depend on the
# files of the machine that takes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
out=${1:-$root/docs}

"$root/scripts/deps.sh"
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { apt-get install -y -qq xdotool imagemagick >/dev/null; break; }
done
SHREDIX_BUILD_X86=0 "$root/scripts/build.sh" sxwizard_exe shredix_exe preview_stand_in >/dev/null

. "$root/scripts/wine-session.sh"
wine_session_fresh "$build/wizard-screenshot-session"
wine_session_scheduler
mkdir -p "$out"

. "$root/scripts/profile.sh"
set_install_folder "$build/bin"
profile Confirm 1
profile UI 1
profile Log 1
profile Passes 3
profile "My Cookies" 1
profile "My History" 1
profile "My Run History" 1
text() {
  wine reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v "$1" /t REG_SZ /d "$2" /f \
    >/dev/null 2>&1 /reg:64 </dev/null
}
text Folder1 'C:\Users\Public\Downloads\*.tmp'
text Folder2 'C:\Work\drafts\*.bak'
text Folder3 'C:\Work\old-report.doc'
text 'Wipe Disk  1:' 'C:'

# Firefox and Opera profiles, so that their buttons show their glyphs.
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData | grep -v /Public/ | head -n 1)
firefox=$user_dir/Roaming/Mozilla/Firefox/Profiles/demo.default
opera=$user_dir/Roaming/Opera/Opera7/profile
mkdir -p "$firefox" "$user_dir/Local/Mozilla/Firefox/Profiles/demo.default/Cache" "$opera/Cache4"
touch "$firefox/cookies.txt" "$firefox/history.dat" "$firefox/bookmarks.html" "$opera/cookies4.dat" "$opera/opera.dir"

. "$root/scripts/capture.sh"

wine "$build/bin/SXWIZARD.EXE" </dev/null >/dev/null 2>&1 &
wizard=$!
shoot "Step 1: Welcome to Shredix" wizard-welcome.png
xdotool key Return
shoot "Step 2: Shredix Auto-Cleaner - System Folders" wizard-folders.png
# The preview, from the stand-in installed for the moment in a folder of its own.
stand_in=$WINE_SESSION_DIR/preview-stand-in
mkdir -p "$stand_in"
cp "$build/tests/e2e/preview_stand_in.exe" "$stand_in/SHREDIX.EXE"
echo short >"$stand_in/preview-plan.txt"
set_install_folder "$stand_in"
xdotool key alt+p
shoot "Shredix Auto-Cleaner Preview" wizard-preview.png
xdotool key Escape
set_install_folder "$build/bin"
window_of "Step 2: Shredix Auto-Cleaner - System Folders" >/dev/null
# Alt+P left the focus on "Preview...", where Return would open it again.
xdotool key alt+n
shoot "Step 3: Shredix Auto-Cleaner - Custom Items" wizard-items.png
xdotool key Return
shoot "Step 4: Shredix Auto-Cleaner - Disk Wiper" wizard-drives.png
xdotool key Return
window_of "Step 5: Shredix Options" >/dev/null
# On a busy machine the page may not take the first key yet.
for _ in 1 2 3; do
  sleep 1
  xdotool key alt+r
  window_of "Schedule Shredix Auto-Cleaner" >/dev/null 2>&1 && break
done
shoot "Schedule Shredix Auto-Cleaner" wizard-schedule.png
xdotool key Return
shoot "Step 5: Shredix Options" wizard-options.png
xdotool key Escape
wait "$wizard" 2>/dev/null || true
