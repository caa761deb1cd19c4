#!/usr/bin/env bash
# The Auto-Cleaner's items on the places where Windows 7 to 11 keep their
# traces, through SHREDIX.EXE in a Wine prefix of its own. The recent folder,
# the network shortcuts and Explorer's thumbnail cache folder are folders of a
# raw ext2 image (bind mounts), so that what was destroyed can be looked for
# in the image.
#
#   win10      the program sees Windows 10; every place planted (jump lists,
#              recent shortcuts, thumbnail caches with one held as Explorer
#              holds it, Explorer's registry lists and the shellbags) with
#              its neighbours (iconcache, Explorer\Advanced, CIDSizeMRU, the
#              Bags kept for all folders); `SHREDIX.EXE CLEAR` with the items
#              selected: no marker in the image or in the registry files once
#              Wine wrote them, every neighbour kept byte for byte, the held
#              cache file left for the restart, the log naming each place.
#   items_off  the same places, no item selected: nothing changes.
#   win98      the program sees Windows 98: the lists it always cleaned go,
#              today's places stay and the log names none of them.
#
# usage: today_windows.sh SCENARIO      (inside the test session)
# Exit 77 (skipped) when mounts cannot be made here.
set -euo pipefail
scenario=${1:?scenario}
root=$(cd "$(dirname "$0")/../.." && pwd)

[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to mount test drives"; exit 77; }

session=$(mktemp -d /tmp/sx-today.XXXXXX)
. "$root/scripts/wine-session.sh"
export WINE_SESSION_KEEP_DISPLAY=1
wine_session_start "$session" </dev/null >/dev/null
. "$(dirname "$0")/drive_lib.sh"
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; cleanup; wine_session_stop; rm -rf "$session"' EXIT

reg() { wine reg "$@" /reg:64 </dev/null 2>/dev/null; }
reg_set() { reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null; }  # KEY NAME TYPE DATA
has_key() { reg query "$1" >/dev/null; }
expect_key() { has_key "$1" || fail "key $1 is gone"; }
expect_no_key() { ! has_key "$1" || fail "key $1 is still there"; }
# A key with everything below it, as text, to compare before and after.
snapshot() { reg query "$1" /s | tr -d '\r'; }
# UTF-16LE hex of a text, as Explorer stores names in its binary values.
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n'; echo 0000; }

user=$(wine cmd /c echo %USERNAME% </dev/null 2>/dev/null | tr -d '\r')
profile_dir=$WINEPREFIX/drive_c/users/$user
recent=$profile_dir/AppData/Roaming/Microsoft/Windows/Recent
nethood=$profile_dir/AppData/Roaming/Microsoft/Windows/Network\ Shortcuts
thumbs=$profile_dir/AppData/Local/Microsoft/Windows/Explorer

image=$work/disk.img
mnt=$work/mnt
mount_ext2 "$image" "$mnt" 32M
# The folders above the items' folders are folders of the image, their
# contents moved there: a mount point is a link to the program, which would
# leave it alone, so the items' folders themselves stay plain folders.
bind() { # IMAGE_FOLDER PREFIX_FOLDER
  mkdir -p "$mnt/$1" "$2"
  cp -a "$2/." "$mnt/$1/"
  mount --bind "$mnt/$1" "$2" || skip "bind mount refused"
  mounts+=("$2")
}
bind roaming-microsoft "$profile_dir/AppData/Roaming/Microsoft"
bind local-microsoft "$profile_dir/AppData/Local/Microsoft"
mkdir -p "$recent" "$nethood" "$thumbs"

ex='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
dlg="$ex\\ComDlg32"
shell_local='HKCU\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell'
shell_roaming='HKCU\Software\Microsoft\Windows\Shell'
view='Shell\{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}'
mp='HKCU\Software\Microsoft\MediaPlayer\Player'

# A database file as the thumbnail cache writes them: its signature, then
# marker lines.
plant_db() { # FILE TAG KIB
  plant "$1" "$2" "$3"
  printf 'CMMM\x20\x00\x00\x00' | dd of="$1" conv=notrunc status=none
}

# Every list key and what stays beside it; each list holds a marker value.
list_keys=("$ex\\RecentDocs" "$ex\\RecentDocs\\.docx" "$dlg\\OpenSavePidlMRU" "$dlg\\LastVisitedPidlMRU"
           "$dlg\\OpenSaveMRU" "$dlg\\LastVisitedMRU" "$shell_local\\BagMRU" "$shell_local\\Bags\\1"
           "$shell_roaming\\BagMRU" "$shell_roaming\\Bags\\2" "$ex\\TypedPaths" "$ex\\WordWheelQuery"
           "$ex\\Map Network Drive MRU")
kept_keys=("$ex\\Advanced" "$dlg\\CIDSizeMRU" "$shell_local\\Bags\\AllFolders" "$shell_roaming\\Bags\\AllFolders")

plant_everything() {
  # Files: the jump lists and shortcuts of the recent folder, the thumbnail
  # cache (one file held as Explorer holds it), the icon cache beside it.
  plant "$recent/AutomaticDestinations/f01b4d95cf55d32a.automaticDestinations-ms" jumpauto 40
  plant "$recent/CustomDestinations/28c8b86deab549a1.customDestinations-ms" jumpcustom 20
  plant "$recent/report.docx.lnk" recentlnk 4
  plant_db "$thumbs/thumbcache_256.db" thumb 200
  plant_db "$thumbs/thumbcache_idx.db" thumbidx 20
  plant_db "$thumbs/thumbcache_1024.db" thumbheld 20
  plant_db "$thumbs/iconcache_256.db" icon 50; keep "$thumbs/iconcache_256.db"
  plant "$nethood/share/target.lnk" nethood 4
  # Explorer's lists, with values of the types Explorer writes.
  local doc; doc=$(utf16 report.docx)
  reg_set "$ex\\RecentDocs" 0 REG_BINARY "$doc"
  reg_set "$ex\\RecentDocs" MRUListEx REG_BINARY 00000000ffffffff
  reg_set "$ex\\RecentDocs\\.docx" 0 REG_BINARY "$doc"
  reg_set "$dlg\\OpenSavePidlMRU\\docx" 0 REG_BINARY "14001f50e04fd020ea3a6910a2d808002b30309d0000"
  reg_set "$dlg\\OpenSavePidlMRU\\docx" MRUListEx REG_BINARY 00000000ffffffff
  reg_set "$dlg\\LastVisitedPidlMRU" 0 REG_BINARY "$(utf16 winword.exe)"
  reg_set "$dlg\\OpenSaveMRU\\doc" a REG_SZ 'C:\Private\SXMARK-reg-opensave.doc'
  reg_set "$dlg\\OpenSaveMRU\\doc" MRUList REG_SZ a
  reg_set "$dlg\\LastVisitedMRU" a REG_BINARY "$(utf16 notepad.exe)"
  reg_set "$dlg\\LastVisitedMRU" MRUList REG_SZ a
  local root
  for root in "$shell_local" "$shell_roaming"; do
    reg_set "$root\\BagMRU" 0 REG_BINARY "19002f433a5c000000000000000000000000000000000000"
    reg_set "$root\\BagMRU" NodeSlots REG_BINARY 0202
    reg_set "$root\\BagMRU\\0" NodeSlot REG_DWORD 1
    reg_set "$root\\Bags\\AllFolders\\$view" Mode REG_DWORD 4
    reg_set "$root\\Bags\\AllFolders\\$view" LogicalViewMode REG_DWORD 1
    reg_set "$root\\Bags\\AllFolders" Kept REG_SZ SXKEEP-allfolders
  done
  reg_set "$shell_local\\Bags\\1\\$view" Mode REG_DWORD 1
  reg_set "$shell_roaming\\Bags\\2\\$view" Mode REG_DWORD 3
  reg_set "$ex\\TypedPaths" url1 REG_SZ '\\fileserver\SXMARK-reg-typedpaths'
  reg_set "$ex\\WordWheelQuery" 0 REG_BINARY "$(utf16 salary)"
  reg_set "$ex\\WordWheelQuery" MRUListEx REG_BINARY 00000000ffffffff
  reg_set "$ex\\Map Network Drive MRU" a REG_SZ '\\fileserver\SXMARK-reg-mapdrive'
  reg_set "$ex\\Map Network Drive MRU" MRUList REG_SZ a
  local key
  for key in "${list_keys[@]}"; do reg_set "$key" Marker REG_SZ "SXMARK-reg-$(tr ' ' _ <<<"${key##*\\}")"; done
  # The list of today's items as before, and settings beside the lists.
  reg_set "$ex\\RunMRU" a REG_SZ 'notepad SXMARK-reg-runmru'
  reg_set "$mp\\RecentFileList" File0 REG_SZ 'C:\SXMARK-reg-film.avi'
  reg_set "$ex\\Advanced" Hidden REG_DWORD 1
  reg_set "$ex\\Advanced" Kept REG_SZ SXKEEP-advanced
  reg_set "$dlg\\CIDSizeMRU" 0 REG_BINARY "$(utf16 notepad.exe)"
  reg_set "$dlg\\CIDSizeMRU" Kept REG_SZ SXKEEP-cidsize
  for key in "${kept_keys[@]}"; do snapshot "$key" >"$work/kept-$(echo "$key" | md5sum | cut -c1-8)"; done
}

check_kept_keys() {
  local key
  for key in "${kept_keys[@]}"; do
    [ "$(snapshot "$key")" = "$(cat "$work/kept-$(echo "$key" | md5sum | cut -c1-8)")" ] ||
      fail "$key changed: $(snapshot "$key")"
  done
}

select_items() { # 0 or 1
  profile Passes 1
  local item
  for item in "My Recently Used Files" "My Run History" "My Find File History" \
              "My Network Places History" "My Recent Media Player List"; do
    profile "$item" "$1"
  done
}

hold_thumbnail_cache() {
  wine "$bin/tests/e2e/hold_file.exe" "$(winepath -w "$thumbs/thumbcache_1024.db")" \
    "$(winepath -w "$work/held")" 120 </dev/null >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1 100); do [ -e "$work/held" ] && return; sleep 0.1; done
  fail "could not hold the thumbnail cache"
}
release_thumbnail_cache() { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; holder=; }

run_clear() {
  wine_session_check_home || { fail "the prefix reaches outside the test"; exit 1; }
  sync
  local rc=0 shown
  shown=$(timeout 300 wine "$bin/tests/e2e/run_answering.exe" "$(winepath -w "$exe")" 'C:\' CLEAR \
          </dev/null 2>/dev/null) || rc=$?
  echo "SHREDIX.EXE CLEAR -> exit $rc"
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  grep -q '^window: ' <<<"$shown" && fail "a window was shown: $shown"
  return 0
}

# Ends the prefix (Wine writes the registry files) and unmounts the image.
stop_and_unmount() {
  local i
  wine_session_stop
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "${mounts[i]}" 2>/dev/null && ! umount "${mounts[i]}"; then
      fail "could not unmount ${mounts[i]}"
    fi
  done
  mounts=()
}

# Whether the lines of the log name a place (a fixed text).
expect_log_has() { grep -qF -- "$1" <<<"$(log_text)" || fail "log names no: $1"; }

case "$scenario" in
  win10)
    reg_set 'HKCU\Software\Wine\AppDefaults\SHREDIX.EXE' Version REG_SZ win10
    plant_everything
    select_items 1
    hold_thumbnail_cache
    run_clear
    release_thumbnail_cache

    for f in "$recent/AutomaticDestinations" "$recent/CustomDestinations" "$recent/report.docx.lnk" \
             "$thumbs/thumbcache_256.db" "$thumbs/thumbcache_idx.db" "$nethood/share"; do
      [ ! -e "$f" ] || fail "$f is still there"
    done
    for d in "$recent" "$thumbs" "$nethood"; do [ -d "$d" ] || fail "the folder $d itself was removed"; done
    [ -e "$thumbs/thumbcache_1024.db" ] || fail "the held cache file went while held"
    reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations |
      grep -qi 'thumbcache_1024.db' || fail "the held cache file was not handed to the restart"
    for key in "${list_keys[@]}" "$ex\\RunMRU"; do expect_no_key "$key"; done
    reg query "$mp\\RecentFileList" /v File0 >/dev/null && fail "the Media Player list is still there"
    for key in "$shell_local\\Bags" "$shell_roaming\\Bags"; do expect_key "$key\\AllFolders\\$view"; done
    check_kept_keys

    t='Explorer'"'"'s trace for "My Recently Used Files": '
    for place in 'Recent\AutomaticDestinations' 'Recent\CustomDestinations' 'Explorer\thumbcache_*.db'; do
      grep -F -- "$t" <<<"$(log_text)" | grep -qiF -- "$place" || fail "log names no $place"
    done
    for key in RecentDocs 'ComDlg32\OpenSavePidlMRU' 'ComDlg32\LastVisitedPidlMRU' 'ComDlg32\OpenSaveMRU' \
               'ComDlg32\LastVisitedMRU'; do
      expect_log_has "${t}HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key is removed."
    done
    for root in 'Software\Classes\Local Settings\Software\Microsoft\Windows\Shell' 'Software\Microsoft\Windows\Shell'; do
      expect_log_has "${t}HKEY_CURRENT_USER\\$root\\BagMRU is removed."
      expect_log_has "${t}HKEY_CURRENT_USER\\$root\\Bags: folder views removed: 1; the settings for all folders are kept."
    done
    x='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer'
    expect_log_has "Explorer's trace for \"My Run History\": $x\\TypedPaths is removed."
    expect_log_has "Explorer's trace for \"My Find File History\": $x\\WordWheelQuery is removed."
    expect_log_has "Explorer's trace for \"My Network Places History\": $x\\Map Network Drive MRU is removed."
    grep -i 'thumbcache_1024.db' <<<"$(log_text)" | grep -qF 'held by Windows Explorer; it is removed at the next restart.' ||
      fail "the log does not name the held cache file"
    expect_log -p "Successfully processed "

    check_kept
    [ "$failed" -eq 0 ] || { echo "activity log:"; log_text | sed 's/^/  /'; }
    stop_and_unmount
    # The registry files as Wine wrote them at its end.
    for f in "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"; do
      n=$(grep -c 'SXMARK-reg-' "$f" || true)
      [ "$n" -eq 0 ] || fail "$n registry markers left in $(basename "$f"): $(grep 'SXMARK-reg-' "$f" | head -3)"
    done
    for name in '\\RecentDocs]' '\\WordWheelQuery]' '\\TypedPaths]' '\\BagMRU]' '\\Bags\\1\\' '\\Bags\\2\\' \
                '\\OpenSavePidlMRU\\' '\\Map Network Drive MRU]'; do
      ! grep -qF -- "$name" "$WINEPREFIX/user.reg" || fail "user.reg still holds the key $name"
    done
    for mark in SXKEEP-advanced SXKEEP-cidsize SXKEEP-allfolders; do
      grep -q "$mark" "$WINEPREFIX/user.reg" || fail "user.reg lost $mark"
    done
    for tag in jumpauto jumpcustom recentlnk thumb thumbidx nethood; do
      n=$(marks "$image" "$tag")
      [ "$n" -eq 0 ] || fail "$n markers of $tag are still in the raw image"
    done
    [ "$(marks "$image" icon)" -gt 0 ] || fail "the icon cache's bytes are gone from the raw image"
    ;;

  items_off)
    reg_set 'HKCU\Software\Wine\AppDefaults\SHREDIX.EXE' Version REG_SZ win10
    plant_everything
    select_items 0
    for f in "$recent"/*/* "$recent"/*.lnk "$thumbs"/*.db "$nethood"/share/*; do keep "$f"; done
    before=$(for key in "${list_keys[@]}" "$ex\\RunMRU" "$mp"; do snapshot "$key"; done)
    run_clear
    after=$(for key in "${list_keys[@]}" "$ex\\RunMRU" "$mp"; do snapshot "$key"; done)
    [ "$before" = "$after" ] || fail "the lists changed: $(diff <(echo "$before") <(echo "$after") | head -5)"
    check_kept_keys
    expect_no_log "Explorer's trace"
    check_kept
    ;;

  win98)
    wine_session_win98 SHREDIX.EXE
    plant_everything
    select_items 1
    for f in "$thumbs"/*.db; do keep "$f"; done
    before=$(for key in "${list_keys[@]}"; do snapshot "$key"; done)
    run_clear
    after=$(for key in "${list_keys[@]}"; do snapshot "$key"; done)
    [ "$before" = "$after" ] || fail "today's lists changed: $(diff <(echo "$before") <(echo "$after") | head -5)"
    check_kept_keys
    # What the 9x family always had goes as before.
    expect_no_key "$ex\\RunMRU"
    [ ! -e "$recent/report.docx.lnk" ] || fail "the recent folder was not emptied"
    [ ! -e "$nethood/share" ] || fail "the network shortcuts were not emptied"
    reg query "$mp\\RecentFileList" /v File0 >/dev/null && fail "the Media Player list is still there"
    expect_no_log "Explorer's trace"
    check_kept
    ;;

  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

if [ "$failed" -ne 0 ] && [ "$scenario" != win10 ]; then
  echo "activity log:"; log_text | sed 's/^/  /'
fi
exit "$failed"
