#!/usr/bin/env bash
# SHREDIX.EXE with the progress display on ("UI" 1) in a session that has no
# display at all: a prefix of its own whose desktop never saw one. The shell's
# progress dialog would wait for its window for ever; the run must go on
# without it, say so in the log, and end.
#
#   file   `SHREDIX.EXE <file>`: the file is gone, a neighbour with a similar
#          name keeps every byte; as root, on a raw ext2 image mapped as W:,
#          no marker of the file is left in the image.
#   clear  `SHREDIX.EXE CLEAR` with a custom item and "My History": the custom
#          item's file is gone, its neighbour kept; the history store's
#          failure under Wine comes before the summary, which counts it
#          (the file on the raw image as above, when root).
#   ask    `SHREDIX.EXE <file>` with "Confirm" on: no one can answer, so
#          nothing is destroyed.
#
# usage: no_display.sh SCENARIO
set -euo pipefail
scenario=${1:?scenario}
bin=${SHREDIX_UNIX_BIN:?}
root=$(cd "$(dirname "$0")/../.." && pwd)

session=$(mktemp -d /tmp/sx-nodisplay.XXXXXX)
. "$root/scripts/wine-session.sh"
unset WINE_SESSION_KEEP_DISPLAY
export SHREDIX_NO_DISPLAY=1
wine_session_start "$session" </dev/null >/dev/null
image=$session/disk.img
mnt=$session/mnt
trap 'wine_session_stop; mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"; rm -rf "$session"' EXIT
[ -z "${DISPLAY:-}" ] || { echo "FAIL: the session has a display ($DISPLAY)"; exit 1; }
. "$root/scripts/profile.sh"

fail=0
failed() { echo "FAIL: $*"; fail=1; }
# The files on a raw ext2 image (drive W:) where loop mounts can be made,
# else on drive C:.
raw=0
if [ "$(id -u)" -eq 0 ] && command -v mkfs.ext2 >/dev/null; then
  truncate -s 16M "$image"
  mkfs.ext2 -q -F -b 1024 -m 0 "$image"
  mkdir -p "$mnt"
  mount -o loop "$image" "$mnt" 2>/dev/null && raw=1
fi
if [ "$raw" -eq 1 ]; then
  work=$mnt/work
  ln -s "$mnt" "$WINEPREFIX/dosdevices/w:"
  drive='W:'
else
  echo "no raw image here (needs root and loop mounts): the files are checked by name"
  work=$WINEPREFIX/drive_c/work
  drive='C:'
fi
install=$WINEPREFIX/drive_c/install
mkdir -p "$work" "$install"
set_install_folder "$install"
log=$install/Shredix.log
no_display_line="Progress dialog is not shown: there is no display to show windows on. Shredixing continued without it."

profile Confirm 0
profile UI 1
profile Log 1
profile Passes 1

# plant FILE TAG: 64 KiB of one marker line repeated.
plant() { (set +o pipefail; yes "SXMARK-$2-0123456789abcdef" | head -c 65536 >"$1"); }
plant "$work/secret.doc" secret
plant "$work/secret.doc2" neighbour
cp "$work/secret.doc2" "$session/neighbour.ref"
sync

# As root: the named file's markers are gone from the raw image, the
# neighbour's are still there.
check_image() {
  [ "$raw" -eq 1 ] || return 0
  wineserver -k </dev/null >/dev/null 2>&1 || true
  sync
  umount "$mnt" || { failed "the image could not be unmounted"; return; }
  local left; left=$(grep -a -c 'SXMARK-secret-' "$image" || true)
  [ "$left" -eq 0 ] || failed "$left marker lines of the named file are left in the raw image"
  [ "$(grep -a -c 'SXMARK-neighbour-' "$image" || true)" -gt 0 ] || failed "the neighbour's bytes are gone from the image"
}

# Runs SHREDIX.EXE with the argument; a run cut off by the bound fails.
run() {
  local rc=0
  timeout 120 wine "$bin/bin/SHREDIX.EXE" "$@" </dev/null >/dev/null 2>&1 || rc=$?
  [ "$rc" -ne 124 ] || failed "SHREDIX.EXE $* did not end within 120 s"
}

# Each line of the log once, in this order (an extended grep of each line).
lines_in_order() {
  local at=0 line n
  for line in "$@"; do
    n=$(tail -n +"$((at + 1))" "$log" | tr -d '\r' | grep -nE -m1 -- "$line" | cut -d: -f1) || true
    [ -n "$n" ] || { failed "the log lacks, after line $at: $line"; return; }
    at=$((at + n))
  done
}

case $scenario in
file)
  run "$drive\\work\\secret.doc"
  [ ! -e "$work/secret.doc" ] || failed "the named file is still there"
  lines_in_order "^Shredixing started " "^$no_display_line\$" "^Shredixing finished " \
    "^Successfully processed 1 of 1 items \(100%\)\$"
  [ "$(grep -c 'Progress dialog' "$log")" -eq 1 ] || failed "the log does not say it once"
  ;;
clear)
  wine reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v Folder1 /t REG_SZ \
    /d "$drive\\work\\secret.doc" /f /reg:64 </dev/null >/dev/null 2>&1
  profile "My History" 1
  run CLEAR
  [ ! -e "$work/secret.doc" ] || failed "the custom item's file is still there"
  # Wine's URL history store has no ClearHistory (E_NOTIMPL): the one item
  # of this run that is not done, told before the summary.
  lines_in_order "^Shredixing started " "^$no_display_line\$" \
    "^IUrlHistoryStg2::ClearHistory\(\) failed\. Error Code: 0x80004001 " \
    "^Shredixing finished " "^Successfully processed [0-9]+ of [0-9]+ items"
  summary=$(tr -d '\r' <"$log" | grep -m1 '^Successfully processed')
  read -r done total < <(sed -E 's/^Successfully processed ([0-9]+) of ([0-9]+) .*/\1 \2/' <<<"$summary")
  [ "$((done + 1))" -eq "$total" ] || failed "the summary does not count the history store: $summary"
  ;;
ask)
  profile Confirm 1
  run "$drive\\work\\secret.doc"
  [ -e "$work/secret.doc" ] || failed "the file was destroyed without an answer"
  ! grep -q '^Shredixing started' "$log" || failed "a run started without an answer"
  ;;
*)
  echo "unknown scenario $scenario"; exit 2 ;;
esac
cmp -s "$work/secret.doc2" "$session/neighbour.ref" || failed "the neighbour changed"
[ "$scenario" = ask ] || check_image
[ "$fail" -eq 0 ] || { echo "--- log"; cat "$log"; }
exit "$fail"
