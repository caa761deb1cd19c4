#!/usr/bin/env bash
# Removal at restart as the platform performs it: files handed over on the NT
# family (delayed moves) and on the 98 family (WININIT.INI) are gone after
# `wineboot -r`, and files not handed over are still there.
set -euo pipefail
bin=${SHREDIX_UNIX_BIN:?}
probe_dir=$bin/tests/e2e
c=$WINEPREFIX/drive_c
fail=0

check() {  # check FAMILY PROBE
  local family=$1 probe=$2 dir=$c/sx-restart-$1
  rm -rf "$dir"; mkdir -p "$dir/Long Folder Name"
  echo a >"$dir/Long Folder Name/index file.dat"
  echo b >"$dir/second.dat"
  echo c >"$dir/stays.dat"
  wine "$probe_dir/$probe" "C:\\sx-restart-$family\\Long Folder Name\\index file.dat" \
    "C:\\sx-restart-$family\\second.dat" </dev/null >/dev/null 2>&1 || { echo "FAIL: $probe"; fail=1; }
  if [ "$family" = 9x ]; then
    echo "WININIT.INI written for the 98 family:"
    sed 's/^/  /' "$c/windows/wininit.ini" 2>/dev/null || sed 's/^/  /' "$c/windows/WININIT.INI"
  else
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
      /v PendingFileRenameOperations /reg:64 </dev/null 2>/dev/null | grep -q sx-restart-nt \
      || { echo "FAIL: no delayed move recorded"; fail=1; }
  fi
  wineboot -r </dev/null >/dev/null 2>&1
  for f in "Long Folder Name/index file.dat" second.dat; do
    if [ -e "$dir/$f" ]; then echo "FAIL ($family): $f survived the restart"; fail=1; fi
  done
  [ -e "$dir/stays.dat" ] || { echo "FAIL ($family): stays.dat was removed"; fail=1; }
  echo "$family family: handed-over files removed at restart, others kept"
  rm -rf "$dir"
}

check nt restart_probe.exe
check 9x restart_probe_9x.exe
exit $fail
