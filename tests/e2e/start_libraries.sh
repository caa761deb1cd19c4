#!/usr/bin/env bash
# A run that shows no window (no confirmation, no progress) loads none of the
# window, shell and COM libraries: SHREDIX.EXE destroys a file with only the
# system's base libraries loaded (Wine's loaddll trace lists each library a
# process loads). The file is gone, a neighbour with a similar name keeps
# every byte. With the confirmation on, the window libraries do load (so the
# trace is read right).
set -euo pipefail
bin=${SHREDIX_UNIX_BIN:?}
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/profile.sh"
shredix=$bin/bin/SHREDIX.EXE
work=$(mktemp -d "$WINEPREFIX/drive_c/sx-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0

# The libraries that SHREDIX.EXE's own process loaded, in lower case, one per
# line, from the trace of a command that starts it (the lines carry the
# process number; the process is the one that loaded SHREDIX.EXE).
shredix_libraries() {
  WINEDEBUG=+pid,+loaddll "$@" </dev/null 2>&1 >/dev/null | awk -F: '
    /trace:loaddll:.*Loaded L"/ {
      name = $0; sub(/.*Loaded L"/, "", name); sub(/".*/, "", name); sub(/.*\\/, "", name)
      name = tolower(name); pid = $1; seen[pid] = seen[pid] " " name
      if (name == "shredix.exe") own = pid
    }
    END { n = split(seen[own], all, " "); for (i = 1; i <= n; i++) print all[i] }' | sort -u
}

unattended_profile 0
head -c 4096 /dev/urandom >"$work/target.bin"
head -c 4096 /dev/urandom >"$work/target.bin2"
cp "$work/target.bin2" "$work/kept.ref"
libraries=$(shredix_libraries wine "$shredix" "$(winepath -w "$work/target.bin" 2>/dev/null)")
echo "loaded without a window: $(echo $libraries)"
for library in user32.dll gdi32.dll shell32.dll ole32.dll oleaut32.dll comctl32.dll comdlg32.dll shlwapi.dll; do
  if grep -qx "$library" <<<"$libraries"; then echo "FAIL: $library was loaded"; fail=1; fi
done
grep -qx 'shredix.exe' <<<"$libraries" || { echo "FAIL: the trace names no SHREDIX.EXE"; fail=1; }
[ ! -e "$work/target.bin" ] || { echo "FAIL: the file was not destroyed"; fail=1; }
cmp -s "$work/target.bin2" "$work/kept.ref" || { echo "FAIL: the neighbour changed"; fail=1; }

# A run that asks first: the confirmation is a window, answered No here.
if [ -n "${DISPLAY:-}" ]; then
  profile Confirm 1
  head -c 4096 /dev/urandom >"$work/asked.bin"
  libraries=$(shredix_libraries timeout 150 wine "$bin/tests/e2e/run_answering.exe" \
    "$(winepath -w "$shredix" 2>/dev/null)" 'C:\' "$(winepath -w "$work/asked.bin" 2>/dev/null)" 7)
  echo "loaded with the confirmation: $(echo $libraries)"
  grep -qx 'user32.dll' <<<"$libraries" || { echo "FAIL: the confirmation run loaded no user32"; fail=1; }
  [ -e "$work/asked.bin" ] || { echo "FAIL: the file was destroyed although the answer was No"; fail=1; }
  profile Confirm 0
fi
exit $fail
