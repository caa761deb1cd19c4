#!/usr/bin/env bash
# Opens the configuration wizard, SXWIZARD.EXE, on your display, in the same
# "installed" Wine prefix that scripts/run.sh uses (build/run-session), so
# the choices saved with Finish are the profile the next Shredix run reads.
# After the wizard closes, the saved profile is printed.
#
# usage: scripts/wizard.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}

if [ -z "${DISPLAY:-}" ]; then
  echo "The wizard needs a display (set DISPLAY, e.g. to an Xvfb or VNC server)." >&2
  exit 1
fi
"$root/scripts/deps.sh"
"$root/scripts/build.sh" sxwizard_exe shredix_exe help_file

. "$root/scripts/wine-session.sh"
export WINE_SESSION_KEEP_DISPLAY=1
wine_session_start "${SHREDIX_RUN_DIR:-$build/run-session}"
trap wine_session_stop EXIT
# Step 5 shows and edits the Auto-Cleaner's job in the Task Scheduler.
wine_session_scheduler

. "$root/scripts/profile.sh"
set_install_folder "$build/bin"

echo "Using display $DISPLAY: the wizard opens there."
rc=0
wine "$build/bin/SXWIZARD.EXE" </dev/null || rc=$?
echo "Exit code: $rc"
echo "Profile (HKCU\\Software\\Quorvane Technologies\\Shredix):"
wine reg query 'HKCU\Software\Quorvane Technologies\Shredix' /reg:64 </dev/null 2>/dev/null | sed 's/\r$//; /^$/d; s/^/  /' || echo "  (none)"
exit "$rc"
