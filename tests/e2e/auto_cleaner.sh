#!/usr/bin/env bash
# The Auto-Cleaner end to end through SHREDIX.EXE, in a Wine prefix of its own
# whose home is a folder of the test (checked before every run).
#
#   unattended  every item, two custom items (a folder and a pattern) and one
#               drive selected, traces planted for each, `SHREDIX.EXE CLEAR`:
#               no window, each trace gone as it should, markers gone from the
#               raw image that holds the temporary and pictures folders, the
#               Recycle Bin and the custom items, everything else untouched,
#               the log's lines in order.
#   preview     the same planting with links, another name and look-alikes
#               beside the custom items: `SHREDIX.EXE /PREVIEW` changes no
#               byte of the image, the registry files or the files around, and
#               what it lists is exactly what `CLEAR` then destroys (files,
#               registry entries), its log lines exactly the run's.
#   win98       the same program seeing the Windows 98 family: the stored form
#               data under HKEY_LOCAL_MACHINE, and index files still in use
#               handed to WININIT.INI.
#
# usage: auto_cleaner.sh SCENARIO      (inside the test session)
# Exit 77 (skipped) when mounts cannot be made here.
set -euo pipefail
scenario=${1:?scenario}
root=$(cd "$(dirname "$0")/../.." && pwd)

[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to mount test drives"; exit 77; }

# A prefix of our own, on the test's display.
session=$(mktemp -d /tmp/sx-autoclean.XXXXXX)
. "$root/scripts/wine-session.sh"
export WINE_SESSION_KEEP_DISPLAY=1
wine_session_start "$session" </dev/null >/dev/null
. "$(dirname "$0")/drive_lib.sh"
trap 'cleanup; wine_session_stop; rm -rf "$session"' EXIT

traces() { wine "$bin/tests/e2e/traces.exe" "$@" </dev/null 2>/dev/null; }
reg_add() { wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f /reg:64 </dev/null >/dev/null 2>&1; }
reg_key() { wine reg add "$1" /f /reg:64 </dev/null >/dev/null 2>&1; }
has_key() { wine reg query "$1" /reg:64 </dev/null >/dev/null 2>&1; }
has_value() { wine reg query "$1" /v "$2" /reg:64 </dev/null >/dev/null 2>&1; }
expect_key() { has_key "$1" || fail "key $1 is gone"; }
expect_no_key() { ! has_key "$1" || fail "key $1 is still there"; }
expect_value() { has_value "$1" "$2" || fail "value $2 of $1 is gone"; }
expect_no_value() { ! has_value "$1" "$2" || fail "value $2 of $1 is still there"; }

user=$(wine cmd /c echo %USERNAME% </dev/null 2>/dev/null | tr -d '\r')
profile_dir=$WINEPREFIX/drive_c/users/$user
local_ms=$profile_dir/AppData/Local/Microsoft/Windows
roaming_ms=$profile_dir/AppData/Roaming/Microsoft/Windows

gone=(); stay=(); shown=
image=$work/disk.img
mnt=$work/mnt
mount_ext2 "$image" "$mnt" 64M
map w "$mnt"

# Traces selected by every item, and the profile that selects them.
temp_dir=$mnt/temp
pictures_dir=$mnt/pictures
plant_everything() {
  # Folders of the profile, as files.
  plant "$temp_dir/old/report.tmp" temp 200
  plant "$pictures_dir/holiday.jpg" pictures 200
  plant "$local_ms/INetCache/page.htm" cache 20
  plant "$local_ms/INetCookies/user@site.txt" cookie 20
  plant "$local_ms/History/visited.url" history 20
  plant "$roaming_ms/Recent/letter.lnk" recent 20
  plant "$profile_dir/Favorites/bank.url" favorite 20
  plant "$roaming_ms/Network Shortcuts/share/target.lnk" nethood 20
  # Custom items: a folder and a pattern, with a bystander beside them.
  plant "$mnt/custom/folder/a.doc" customfolder 200
  plant "$mnt/custom/old.bak" custompattern 200
  plant "$mnt/custom/keep.txt" customkeep 50; keep "$mnt/custom/keep.txt"
  # The Recycle Bin: a file deleted by the shell, now in the trash on the image.
  plant "$mnt/trashed.doc" recycled 200
  traces trash 'W:\trashed.doc' || fail "could not send a file to the Recycle Bin"
  [ -e "$XDG_DATA_HOME/Trash/files/trashed.doc" ] || fail "the Recycle Bin is not where the test put it"
  # What lies outside every selection.
  plant "$HOME/notes.txt" home 20; keep "$HOME/notes.txt"
  plant "$profile_dir/AppData/Roaming/settings.ini" appdata 20; keep "$profile_dir/AppData/Roaming/settings.ini"

  # WinINet entries of every kind; one history entry stays in use, so its
  # index files are left for the next restart.
  traces cache-entry http://cache.test/page 1
  traces cache-entry "Cookie:$user@cookie.test/" 100000
  traces cache-entry "Visited: $user@http://history.test/visited" 200000
  traces cache-entry "Visited: $user@http://history.test/open" 200000 lock
  # Registry lists.
  local ie='HKCU\Software\Microsoft\Internet Explorer'
  local ex='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
  local bars="$ie\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}"
  local mp='HKCU\Software\Microsoft\MediaPlayer\Player'
  for n in 1 2 4; do reg_add "$ie\\TypedURLs" "url$n" "http://typed$n.test/"; done
  for n in 0 1 3; do reg_add "$mp\\RecentFileList" "File$n" "C:\\film$n.avi"; done
  reg_add "$mp\\RecentURLList" URL0 "http://stream.test/"
  reg_add "$ex\\RunMRU" a "notepad"
  reg_add "$ex\\Doc Find Spec MRU" a "*.doc"
  reg_add "$bars\\ContainingTextMRU" a "secret"
  reg_add "$bars\\FilesNamedMRU" a "diary"
  reg_add "$ex\\FindComputerMRU" a "SERVER"
  reg_add "$bars\\ComputerNameMRU" a "SERVER"
  reg_add "$ie\\IntelliForms\\Storage1" a "typed into a form"
  reg_add "$ie\\Main" "Start Page" "http://home.test/"   # not a trace
  reg_add "$ex\\Shell Folders" Kept "yes"                   # a neighbour of RunMRU
  # Stored form data behind access rules that lock the user out.
  local sid; sid=$(traces user-sid | tr -d '\r')
  pss="HKCU\\Software\\Microsoft\\Protected Storage System Provider\\$sid"
  reg_add "$pss\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db\\e161255a-37c3-11d2-bcaa-00c04fd929db" a "form"
  reg_add "$pss\\Data\\other-type" a "not form data"
  traces lock-key "$pss\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db" || fail "could not lock the form data"
  user_key_rules=$(traces dacl "$pss" | tr -d '\r')

  profile Confirm 0; profile UI 0; profile Log 1; profile Passes 1; profile "Close Browser" 1
  for item in "My Temporary Files" "My Temporary Internet Files" "My Recycle Bin" "My Cookies" \
              "My Favorites" "My History" "My Recently Used Files" "My Pictures" \
              "My Recent Media Player List" "My Auto-Complete History" "My Run History" \
              "My Find File History" "My Find Computer History" "My Network Places History"; do
    profile "$item" 1
  done
  reg_add 'HKCU\Software\Quorvane Technologies\Shredix' Folder1 'W:\custom\folder'
  reg_add 'HKCU\Software\Quorvane Technologies\Shredix' Folder2 'W:\custom\*.bak'
  reg_add 'HKCU\Software\Quorvane Technologies\Shredix' 'Wipe Disk  1:' 'V:'
}

# The temporary and pictures folders and the Recycle Bin live on the image
# (drive W:), as plain folders: the profile names them there. The drive to
# wipe is a small tmpfs of its own.
places_on_image() {
  mkdir -p "$mnt/temp" "$mnt/pictures" "$mnt/share"
  for name in TEMP TMP; do reg_add 'HKCU\Environment' "$name" 'W:\temp'; done
  reg_add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    'My Pictures' 'W:\pictures'
  export XDG_DATA_HOME=$mnt/share
  mount_tmpfs "$work/v" 8m
  map v "$work/v"
}

# The settings of the stored profile as the wizard hands them over.
settings_text() {
  local item
  printf 'Confirm=0\nUI=0\nLog=1\nCan=0\nClose Browser=1\nPasses=1\n'
  for item in "My Temporary Files" "My Temporary Internet Files" "My Recycle Bin" "My Cookies" \
              "My Favorites" "My History" "My Recently Used Files" "My Pictures" \
              "My Recent Media Player List" "My Auto-Complete History" "My Run History" \
              "My Find File History" "My Find Computer History" "My Network Places History"; do
    printf '%s=1\n' "$item"
  done
  printf 'Folder1=W:\\custom\\folder\nFolder2=W:\\custom\\*.bak\nWipe Disk  1:=V:\n\n'
}

# The shell keeps the browser's history index open while Windows runs; a
# holder that lets WinINet in but not a shredder stands in for it.
hold_history_index() {
  local index; index=$(winepath -w "$local_ms/History/History.IE5/index.dat")
  [ -e "$local_ms/History/History.IE5/index.dat" ] || fail "WinINet made no history index"
  wine "$bin/tests/e2e/hold_file.exe" "$index" "$(winepath -w "$work/held")" 120 shared \
    </dev/null >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1 100); do [ -e "$work/held" ] && return; sleep 0.1; done
  fail "could not hold the history index"
}
release_history_index() { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }

# Ends the prefix's programs and unmounts what the scenario mounted, so the
# raw image can be read.
unmount_all() {
  local i
  wine_session_stop
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "${mounts[i]}" 2>/dev/null && ! umount "${mounts[i]}"; then
      fail "could not unmount ${mounts[i]}"
    fi
  done
  mounts=()
}

# Runs the program unattended, with the checks that keep it inside the test.
run_clear() {
  wine_session_check_home || { fail "the prefix reaches outside the test"; exit 1; }
  sync
  local rc=0
  shown=$(timeout 300 wine "$bin/tests/e2e/run_answering.exe" "$(winepath -w "$exe")" 'C:\' CLEAR \
          </dev/null 2>/dev/null) || rc=$?
  echo "SHREDIX.EXE CLEAR -> exit $rc"
  [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# The log's lines that must appear, in this order (prefixes).
expect_in_order() {
  local log line at=0 n
  log=$(log_text)
  for line in "$@"; do
    n=$(grep -nF -- "$line" <<<"$log" | cut -d: -f1 | awk -v at="$at" '$1 > at { print; exit }' || true)
    if [ -z "$n" ]; then fail "log lacks, after line $at: $line"; return; fi
    at=$n
  done
}

case "$scenario" in
  unattended)
    places_on_image
    plant_everything
    hold_history_index
    traces ieframe 30 "$work/requests" "$(winepath -w "$work/browser-up")" &
    browser=$!
    for _ in $(seq 1 100); do [ -e "$work/browser-up" ] && break; sleep 0.1; done
    [ -e "$work/browser-up" ] || fail "the stand-in browser did not come up"

    run_clear
    release_history_index
    wait "$browser" || true

    grep -q '^Shredix' <<<"$shown" && fail "a dialog was shown: $shown"
    grep -q '^window: ' <<<"$shown" && fail "a window was shown: $shown"
    requests=$(tr -d '\r\n' <"$work/requests" 2>/dev/null || true)
    [ "$requests" = 6 ] || fail "the refusing browser got ${requests:-no} close requests, not 6"
    for f in "$local_ms/INetCache/page.htm" "$local_ms/INetCookies/user@site.txt" \
             "$local_ms/History/visited.url" "$roaming_ms/Recent/letter.lnk" \
             "$profile_dir/Favorites/bank.url" "$roaming_ms/Network Shortcuts/share"; do
      [ ! -e "$f" ] || fail "$f is still there"
    done
    for d in "$profile_dir/Favorites" "$roaming_ms/Network Shortcuts"; do
      [ -d "$d" ] || fail "the folder $d itself was removed"
    done
    [ -z "$(ls -A "$mnt/share/Trash/files")" ] || fail "the Recycle Bin still holds: $(ls -A "$mnt/share/Trash/files")"
    [ -d "$mnt/temp" ] && [ -d "$mnt/pictures" ] || fail "the temporary or pictures folder itself was removed"
    [ ! -e "$mnt/custom/folder/a.doc" ] || fail "the custom folder's file is still there"
    [ ! -e "$mnt/custom/old.bak" ] || fail "the custom pattern's file is still there"
    # Only the entry in use is left of the cache.
    left=$(traces cache-list | tr -d '\r')
    # (the entry in use may carry a flag that it waits for deletion)
    [ "$(cut -d' ' -f2- <<<"$left")" = "Visited: $user@http://history.test/open" ] || fail "cache entries left: $left"
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
      /reg:64 </dev/null 2>/dev/null | grep -qi 'History.IE5.index.dat' || fail "the history index was not handed to the restart"
    ie='HKCU\Software\Microsoft\Internet Explorer'
    ex='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
    bars="$ie\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}"
    mp='HKCU\Software\Microsoft\MediaPlayer\Player'
    expect_no_value "$ie\\TypedURLs" url1; expect_no_value "$ie\\TypedURLs" url2
    expect_value "$ie\\TypedURLs" url4
    expect_no_value "$mp\\RecentFileList" File0; expect_no_value "$mp\\RecentFileList" File1
    expect_value "$mp\\RecentFileList" File3; expect_no_value "$mp\\RecentURLList" URL0
    for k in "$ex\\RunMRU" "$ex\\Doc Find Spec MRU" "$bars\\ContainingTextMRU" "$bars\\FilesNamedMRU" \
             "$ex\\FindComputerMRU" "$bars\\ComputerNameMRU" "$ie\\IntelliForms" \
             "$pss\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db"; do
      expect_no_key "$k"
    done
    expect_value "$ie\\Main" "Start Page"; expect_value "$ex\\Shell Folders" Kept
    expect_key "$pss\\Data\\other-type"
    [ "$(traces dacl "$pss" | tr -d '\r')" = "$user_key_rules" ] || fail "the user key's access rules were not put back"

    # The cleaners' failures belong to the list run: told before its summary.
    expect_in_order "Shredixing started " \
      "IUrlHistoryStg2::ClearHistory() failed. Error Code: 0x80004001 " \
      "::DeleteUrlCacheEntry() failed. Error Code: 0x20 " \
      "Shredixing finished " "Successfully processed " \
      "Shredix Recycle Bin cleaning started " "Successfully processed " \
      "Step 1: Disk Wiper is preparing to clean up V: drive ... started " "Successfully processed "
    expect_no_log "Link "
    gone=(temp pictures recycled customfolder custompattern); stay=(customkeep)
    ;;

  preview)
    # What the preview lists is what the run then destroys, and the preview
    # itself changes nothing: not a byte of the image, the registry or the
    # files around it.
    places_on_image
    plant_everything
    # Beside the custom items: a link that leads out, a file with another
    # name outside, look-alikes of the pattern, a deeper tree.
    ln -s "$HOME/notes.txt" "$mnt/custom/folder/notes-link.txt"
    plant "$mnt/outside/shared.doc" shared 20; keep "$mnt/outside/shared.doc"
    ln "$mnt/outside/shared.doc" "$mnt/custom/folder/shared.doc"
    plant "$mnt/custom/old.bakup" lookalike 20; keep "$mnt/custom/old.bakup"
    plant "$mnt/custom/old.ba" lookalike2 20; keep "$mnt/custom/old.ba"
    plant "$mnt/custom/folder/deep/er/file.txt" deep 20
    ln -s "$mnt/outside" "$mnt/custom/folder/deep/out"
    settings_text >"$work/settings"
    roots=("$mnt" "$profile_dir" "$HOME" "$work/v")
    check=$root/tests/e2e/preview_check.py
    # Reading must leave the image as it is: no access times.
    mount -o remount,noatime "$mnt"
    still() { # the image and every file as they are now; the registry files key by key
      wineserver -k </dev/null >/dev/null 2>&1 || true
      sync
      { sha256sum "$image"; python3 "$check" snapshot "${roots[@]}"; } >"$1"
      local reg
      for reg in system user userdef; do
        python3 "$check" regkeys "$WINEPREFIX/$reg.reg" | sed "s|\$|\t$reg|"
      done >"$1.keys"
    }
    # Wine rewrites a few keys of its own at every start (fonts, display
    # adapters when a window is made, the shell's folder list when a folder
    # is asked for): a window shown for a second and a preview with nothing
    # selected show which.
    still "$work/still-noise"
    traces ieframe 1 "$work/noise-requests" "$(winepath -w "$work/noise-up")" || true
    printf 'Confirm=0\nUI=0\nLog=1\n' >"$work/settings-none"
    settings_text | sed -n 's/^\(My [^=]*\)=1$/\1=0/p' >>"$work/settings-none"
    printf '\n' >>"$work/settings-none"
    python3 "$check" run "$exe" "$work/settings-none" "$work/records-none" || fail "the empty preview did not complete"
    grep -q '^[FDNKVRCW]'$'\t' "$work/records-none" && fail "a preview with nothing selected listed: $(head -5 "$work/records-none")"
    still "$work/still-before"
    noise=$({ diff "$work/still-noise.keys" "$work/still-before.keys" || true; } | sed -n 's/^[<>] [0-9a-f]*\t//p' | sort -u)
    wine_session_check_home || { fail "the prefix reaches outside the test"; exit 1; }
    python3 "$check" run "$exe" "$work/settings" "$work/records" || fail "the preview did not complete"
    still "$work/still-after"
    diff "$work/still-before" "$work/still-after" >"$work/still-diff" ||
      fail "the preview changed something: $(head -20 "$work/still-diff")"
    changed=$({ diff "$work/still-before.keys" "$work/still-after.keys" || true; } | sed -n 's/^[<>] [0-9a-f]*\t//p' | sort -u |
              comm -23 - <(echo "$noise") || true)
    [ -z "$changed" ] || fail "the preview changed the registry: $(head -20 <<<"$changed")"
    [ "$(wc -l <"$work/still-before.keys")" -gt 1000 ] || fail "the registry files were not read"
    [ ! -e "$install/Shredix.log" ] || fail "the preview wrote a log"

    python3 "$check" snapshot "${roots[@]}" >"$work/before"
    wine reg export HKCU "$(winepath -w "$work/hkcu-before.reg")" /y /reg:64 </dev/null >/dev/null 2>&1
    python3 "$check" regset "$work/hkcu-before.reg" >"$work/reg-before"
    # Each path the preview named, as this machine spells it.
    python3 "$check" paths "$work/records" >"$work/winepaths"

    run_clear
    wineserver -k </dev/null >/dev/null 2>&1 || true
    python3 "$check" snapshot "${roots[@]}" >"$work/after"
    wine reg export HKCU "$(winepath -w "$work/hkcu-after.reg")" /y /reg:64 </dev/null >/dev/null 2>&1
    python3 "$check" regset "$work/hkcu-after.reg" >"$work/reg-after"
    log_text >"$work/log"
    python3 "$check" compare "$work/records" "$work/winepaths" "$work/before" "$work/after" \
      "$work/reg-before" "$work/reg-after" "$work/log" \
      --remade '/INetCache/Content\.IE5/[A-Z0-9]{8}$' \
      --unforeseen 'IUrlHistoryStg2::ClearHistory() failed. Error Code: 0x80004001 ' --wiped-drives || failed=1
    echo "the preview's records:"; cut -c1-200 "$work/records" | sed 's/^/  /'
    gone=(temp pictures recycled customfolder custompattern deep); stay=(customkeep shared lookalike lookalike2)
    ;;

  win98)
    wine_session_win98 SHREDIX.EXE
    plant "$local_ms/History/visited.url" history 20
    traces cache-entry "Visited: $user@http://history.test/open" 200000 lock
    reg_add 'HKCU\Software\Microsoft\Internet Explorer\IntelliForms\Storage1' a "typed"
    pss9x="HKLM\\Software\\Microsoft\\Protected Storage System Provider\\$user"
    reg_add "$pss9x\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db\\inner" a "form"
    reg_add "$pss9x\\Data\\other-type" a "kept"
    sid=$(traces user-sid | tr -d '\r')
    reg_add "HKCU\\Software\\Microsoft\\Protected Storage System Provider\\$sid\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db" a "NT only"
    profile Confirm 0; profile UI 0; profile Log 1
    profile "My History" 1; profile "My Auto-Complete History" 1
    find "$WINEPREFIX/drive_c/windows" -maxdepth 1 -iname wininit.ini -delete
    hold_history_index

    run_clear
    release_history_index

    expect_no_key "$pss9x\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db"
    expect_key "$pss9x\\Data\\other-type"
    expect_no_key 'HKCU\Software\Microsoft\Internet Explorer\IntelliForms'
    expect_key "HKCU\\Software\\Microsoft\\Protected Storage System Provider\\$sid\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db"
    wininit=$(find "$WINEPREFIX/drive_c/windows" -maxdepth 1 -iname wininit.ini | head -n 1)
    [ -n "$wininit" ] || fail "no WININIT.INI was written"
    echo "WININIT.INI:"; sed 's/^/  /' "$wininit" 2>/dev/null || true
    grep -qi '^\[rename\]' "$wininit" 2>/dev/null || fail "WININIT.INI has no [rename] section"
    grep -qi '^NUL=.*INDEX.DAT' "$wininit" 2>/dev/null || fail "WININIT.INI names no index file"
    ;;

  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

check_kept
if [ "$failed" -ne 0 ]; then
  echo "what the program showed: $shown"
  echo "activity log:"; log_text | sed 's/^/  /'
fi
if [ "${#gone[@]}" -gt 0 ] || [ "${#stay[@]}" -gt 0 ]; then
  sync
  unmount_all
  for tag in "${gone[@]}"; do
    n=$(marks "$image" "$tag")
    [ "$n" -eq 0 ] || fail "$n markers of $tag are still in the raw image"
  done
  for tag in "${stay[@]}"; do
    n=$(marks "$image" "$tag")
    [ "$n" -gt 0 ] || fail "the markers of $tag (not selected) are gone from the raw image"
  done
fi
exit "$failed"
