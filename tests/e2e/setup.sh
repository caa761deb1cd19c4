#!/usr/bin/env bash
# Shredix-2.0-Setup.exe and its uninstaller under Wine, run the way Windows
# runs them: silently, then the Explorer commands they register, read back
# from the registry and started with exactly that command line.
#
#   install_uninstall  the setup installs the files, "AppPath", the Start-menu
#                      entries, the uninstall entry and the context-menu keys;
#                      the "Shredix" command destroys a file and a folder with
#                      blanks in their names while their look-alikes keep every
#                      byte; setup and uninstaller refuse while a copy of either
#                      program runs; the uninstaller removes everything,
#                      the scheduled job included, keeping the profile and the
#                      log in silent mode and removing them with /PURGE. The
#                      state is listed before the installation and after each
#                      uninstallation; they must match: the keys the setup
#                      made are gone, empty parents included (the "shell"
#                      keys, HKCR\Directory and HKCR\Drive, which a fresh
#                      Wine prefix does not have). Before the second
#                      installation another program's keys and values are
#                      planted beside ours (a verb under HKCR\*\shell, a
#                      default verb on HKCR\Directory\shell, a value on the
#                      company key); they must stay.
#   drive_verb         "Wipe free space with Shredix" on a loop-mounted ext2
#                      image mapped as a drive: no byte of a deleted file is
#                      left in the raw image, kept files are intact (root;
#                      exit 77 when mounts cannot be made).
#
# usage: setup.sh SCENARIO      (inside the test session: WINEPREFIX set)
set -euo pipefail

scenario=${1:?scenario}
bin=${SHREDIX_UNIX_BIN:?}
setup_exe=$bin/tests/e2e/setup/Shredix-2.0-Setup.exe
shipped=$bin/tests/e2e/setup/setup_for_tests-files
run_line=$bin/tests/e2e/run_command_line.exe
c=$WINEPREFIX/drive_c
install=$c/Program\ Files/Shredix
install_win='C:\Program Files\Shredix'
menu=$c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Shredix
tasks=$c/windows/tasks
machine_key='HKLM\Software\Quorvane Technologies\Shredix\2.0'
company_key='HKLM\Software\Quorvane Technologies'
profile_key='HKCU\Software\Quorvane Technologies\Shredix'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Shredix'
can_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Desktop\NameSpace\{6F3A2D95-1B7C-4E08-A4D2-93C5E71B0F68}'
file_verb='HKCR\*\shell\Shredix'
folder_verb='HKCR\Directory\shell\Shredix'
drive_verb='HKCR\Drive\shell\ShredixWipe'

failed=0
fail() { echo "FAIL: $*"; failed=1; }
skip() { echo "skipped: $*"; exit 77; }

[ -f "$setup_exe" ] || { echo "no setup at $setup_exe"; exit 1; }

work=$(mktemp -d /tmp/sx-setup.XXXXXX)
links=()
mounts=()
holders=()
saved_keys=()
# Keys other tests set (the installation folder, the profile) are put back as
# they were; this test starts from a machine without Shredix.
save_key() { # KEY NAME
  if wine reg query "$1" /reg:64 </dev/null >/dev/null 2>&1; then
    wine reg export "$1" "$(winepath -w "$work/$2.reg" 2>/dev/null)" /y /reg:64 </dev/null >/dev/null 2>&1
    saved_keys+=("$1|$2")
  fi
}
cleanup() {
  local p l m entry
  for p in "${holders[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  # Whatever a failed run left installed goes the uninstaller's way.
  if [ -f "$install/Uninstall.exe" ]; then
    run_command "\"$install_win\\Uninstall.exe\" /S /PURGE _?=$install_win" >/dev/null || true
    rm -f "$install/Uninstall.exe"; rmdir "$install" 2>/dev/null || true
  fi
  for l in "${links[@]}"; do rm -f "$l"; done
  for m in "${mounts[@]}"; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
  wine reg delete "$machine_key" /f /reg:64 </dev/null >/dev/null 2>&1 || true
  for entry in "${saved_keys[@]}"; do
    wine reg import "$(winepath -w "$work/${entry#*|}.reg" 2>/dev/null)" /reg:64 </dev/null >/dev/null 2>&1 || true
  done
  rm -rf "$work" "$c/sx-setup-test"
}
trap cleanup EXIT

# run_command LINE: starts LINE as Explorer or the list of installed programs
# would (CreateProcess with exactly that command line) and waits for it.
run_command() {
  local rc=0
  SHREDIX_COMMAND_LINE=$1 SHREDIX_COMMAND_TIMEOUT=${2:-60} wine "$run_line" </dev/null || rc=$?
  return "$rc"
}

# reg_value KEY NAME: the data of one value (NAME empty: the default value).
reg_value() {
  local out
  if [ -z "$2" ]; then out=$(wine reg query "$1" /ve /reg:64 </dev/null 2>/dev/null) || return 1
  else out=$(wine reg query "$1" /v "$2" /reg:64 </dev/null 2>/dev/null) || return 1; fi
  tr -d '\r' <<<"$out" | sed -n 's/^    [^ ].*    \(REG_[A-Z_]*\)    \(.*\)$/\1 \2/p' | head -n 1
}
expect_value() { # KEY NAME "TYPE DATA"
  local got; got=$(reg_value "$1" "$2" || true)
  [ "$got" = "$3" ] || fail "$1 ${2:-(default)}: expected [$3], found [$got]"
}

# Everything the setup may touch, as text: files with their sizes, keys with
# their values, the scheduler's job folder (a Task Scheduler 1.0 job is a file
# there).
state() {
  local d k out
  for d in "$install" "$menu" "$tasks"; do
    echo "folder ${d#$c/}:"
    [ -d "$d" ] && (cd "$d" && find . -mindepth 1 -printf '  %P %s\n' | sort)
  done
  for k in "$company_key" 'HKLM\Software\Wow6432Node\Quorvane Technologies' "$profile_key" \
           "$uninstall_key" "$can_key" 'HKCR\*' 'HKCR\Directory' 'HKCR\Drive'; do
    echo "key $k:"
    if out=$(wine reg query "$k" /s /reg:64 </dev/null 2>/dev/null); then
      tr -d '\r' <<<"$out" | grep -v '^$' | sed 's/^/  /'
    else
      echo "  (none)"
    fi
  done
}

# The uninstaller copies itself to the temporary folder and runs from there;
# the command the list of installed programs starts returns at once.
wait_uninstaller() {
  local p busy
  for _ in $(seq 1 600); do
    busy=
    for p in $(pgrep -f '~nsu[0-9]*\.tmp.Un\.exe' || true); do
      grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$p/environ" 2>/dev/null && busy=1
    done
    [ -z "$busy" ] && return 0
    sleep 0.1
  done
  fail "the uninstaller did not end"
}

# The wizard's job. Windows runs the Task Scheduler service always; Wine
# starts it on demand only, refuses while its service manager is busy (at
# times for minutes) and lets it stop again when idle. When the service cannot
# be reached, the job file is put in place as the scheduler would leave it,
# and the uninstaller must find it by its file name.
make_job() {
  local rc end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ]; do
    rc=0; wine "$bin/tests/e2e/schedule_job.exe" create "$install_win" </dev/null 2>/dev/null || rc=$?
    if [ "$rc" -ne 2 ]; then
      [ "$rc" -eq 0 ] && echo "job made through the Task Scheduler"
      return "$rc"
    fi
    timeout 10 wine net start Schedule </dev/null >/dev/null 2>&1 || sleep 1
  done
  mkdir -p "$tasks"
  printf 'job of the scheduler that could not be reached' >"$tasks/Shredix Auto-Cleaner.job"
  echo "the Task Scheduler service is not reachable here: job file put in place"
}

silent_install() {
  local rc=0
  wine "$setup_exe" /S </dev/null >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "silent setup exited with $rc"
}

# uninstall [OPTIONS]: the quiet uninstall command of the installed-programs entry.
uninstall() {
  local quiet rc=0
  quiet=$(reg_value "$uninstall_key" QuietUninstallString | sed 's/^REG_SZ //')
  [ -n "$quiet" ] || { fail "no QuietUninstallString"; return; }
  run_command "$quiet${1:+ $1}" || rc=$?
  [ "$rc" -eq 0 ] || fail "uninstaller exited with $rc"
  wait_uninstaller
}

# verb_command KEY TARGET: the command line Explorer builds for TARGET.
verb_command() {
  local command
  command=$(reg_value "$1\\command" "" | sed 's/^REG_SZ //')
  printf '%s' "${command//%1/$2}"
}

. "$(dirname "$0")/../../scripts/profile.sh"

. "$(dirname "${BASH_SOURCE[0]}")/kept_lib.sh"

# delete_if_empty KEY: removes KEY when it holds no value and no subkey.
delete_if_empty() {
  local out
  out=$(wine reg query "$1" /s /reg:64 </dev/null 2>/dev/null | tr -d '\r' | grep -v '^$') || return 0
  [ "$(wc -l <<<"$out")" -eq 1 ] && wine reg delete "$1" /f /reg:64 </dev/null >/dev/null 2>&1
  return 0
}

save_key "$machine_key" machine
save_key "$profile_key" profile
wine reg delete "$machine_key" /f /reg:64 </dev/null >/dev/null 2>&1 || true
delete_if_empty 'HKLM\Software\Quorvane Technologies\Shredix'
delete_if_empty "$company_key"
unattended_profile 1

case "$scenario" in
  install_uninstall)
    before=$(state)
    echo "=== before the setup"; echo "$before"
    profile_before=$(wine reg query "$profile_key" /s /reg:64 </dev/null | tr -d '\r')

    silent_install
    echo "=== after the setup"; state

    for f in SHREDIX.EXE SXWIZARD.EXE Shredix.chm; do
      cmp -s "$shipped/$f" "$install/$f" || fail "$f is not installed as shipped"
    done
    [ -f "$install/Uninstall.exe" ] || fail "no uninstaller"
    expect_value "$machine_key" AppPath "REG_SZ $install_win"
    wine reg query 'HKLM\Software\Wow6432Node\Quorvane Technologies' /reg:64 </dev/null >/dev/null 2>&1 \
      && fail "values were written to the 32-bit registry view"
    for l in "Shredix Wizard" "Shredix Auto-Cleaner" "Shredix Help" "Uninstall Shredix"; do
      [ -f "$menu/$l.lnk" ] || fail "no Start-menu entry $l"
    done
    expect_value "$uninstall_key" DisplayName "REG_SZ Shredix 2.0"
    expect_value "$uninstall_key" Publisher "REG_SZ Quorvane Technologies"
    expect_value "$uninstall_key" DisplayVersion "REG_SZ 2.0"
    expect_value "$uninstall_key" DisplayIcon "REG_SZ $install_win\\SHREDIX.EXE,0"
    expect_value "$uninstall_key" UninstallString "REG_SZ \"$install_win\\Uninstall.exe\""
    size=$(reg_value "$uninstall_key" EstimatedSize | sed 's/^REG_DWORD //')
    [ $((size)) -gt 1000 ] || fail "EstimatedSize is $size KB"
    expect_value "$file_verb" "" "REG_SZ Shredix"
    expect_value "$folder_verb" "" "REG_SZ Shredix"
    expect_value "$drive_verb" "" "REG_SZ Wipe free space with Shredix"
    for k in "$file_verb" "$folder_verb" "$drive_verb"; do
      expect_value "$k\\command" "" "REG_SZ \"$install_win\\SHREDIX.EXE\" \"%1\""
    done

    # "Shredix" on a file and on a folder with blanks, look-alikes beside them.
    t=$c/sx-setup-test
    mkdir -p "$t/Old letters/2025" "$t/Old letters 2" "$t/Old"
    head -c 200000 /dev/urandom >"$t/secret report.txt"
    for f in "secret report.txt.bak" "secret report" "secret" "report.txt" "secret  report.txt" \
             "Old letters 2/bank.txt" "Old/bank.txt" "Old letters.txt"; do
      head -c 5000 /dev/urandom >"$t/$f"; keep "$t/$f"
    done
    echo "Dear bank" >"$t/Old letters/bank.txt"
    head -c 70000 /dev/urandom >"$t/Old letters/2025/scan.jpg"
    for target in 'secret report.txt|file|1' 'Old letters|folder|2'; do
      IFS='|' read -r name kind files <<<"$target"
      verb=$file_verb; [ "$kind" = folder ] && verb=$folder_verb
      line=$(verb_command "$verb" "C:\\sx-setup-test\\$name")
      echo "Explorer runs: $line"
      rc=0; run_command "$line" || rc=$?
      [ "$rc" -eq 0 ] || fail "[$line] exited with $rc"
      [ ! -e "$t/$name" ] || fail "$name is still there"
      log_text | grep -qx "Successfully processed $files of $files items (100%)" \
        || fail "the log does not show the $kind destroyed"
    done
    check_kept

    # Neither the setup nor the uninstaller runs over a running copy of either
    # program, wherever it was started from.
    echo held >"$work/held.txt"
    for name in SHREDIX.EXE SXWIZARD.EXE; do
      mkdir -p "$work/$name"
      cp "$bin/tests/e2e/hold_file.exe" "$work/$name/$name"
      rm -f "$work/ready"
      wine "$work/$name/$name" "$(winepath -w "$work/held.txt" 2>/dev/null)" \
        "$(winepath -w "$work/ready" 2>/dev/null)" 60 </dev/null >/dev/null 2>&1 &
      holder=$!; holders+=("$holder")
      for _ in $(seq 1 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
      [ -e "$work/ready" ] || fail "the $name stand-in did not start"
      running=$(state; sha256sum "$install"/*)
      rc=0; wine "$setup_exe" /S </dev/null >/dev/null 2>&1 || rc=$?
      [ "$rc" -eq 2 ] || fail "setup over a running $name exited with $rc, not 2"
      rc=0; run_command "\"$install_win\\Uninstall.exe\" /S _?=$install_win" || rc=$?
      [ "$rc" -eq 2 ] || fail "uninstaller over a running $name exited with $rc, not 2"
      [ "$(state; sha256sum "$install"/*)" = "$running" ] || fail "something changed while $name ran"
      kill "$holder"; wait "$holder" 2>/dev/null || true
      echo "with $name running: setup and uninstaller refused, nothing changed"
    done

    # The wizard's scheduled job, then the silent uninstall: the profile and
    # the log stay.
    make_job || fail "no job made"
    [ -f "$tasks/Shredix Auto-Cleaner.job" ] || fail "no job file in the scheduler's folder"
    log_before=$(sha256sum "$install/Shredix.log")
    uninstall
    after=$(state)
    echo "=== after the silent uninstall"; echo "$after"
    [ "$(sha256sum "$install/Shredix.log" 2>/dev/null)" = "$log_before" ] || fail "the log was not kept"
    [ "$(wine reg query "$profile_key" /s /reg:64 </dev/null | tr -d '\r')" = "$profile_before" ] \
      || fail "the profile was not kept"
    [ "$(grep -v '^  Shredix.log ' <<<"$after")" = "$before" ] \
      || { fail "the silent uninstall left more than the profile and the log"; diff <(echo "$before") <(echo "$after") || true; }

    # Another program's keys and values beside ours, then installed again and
    # removed with /PURGE: not even the profile and the log are left, and
    # everything planted is.
    reg_add() { wine reg add "$@" /f /reg:64 </dev/null >/dev/null 2>&1 || fail "cannot plant [$*]"; }
    reg_add 'HKCR\*\shell\OtherTool' /ve /t REG_SZ /d "Other tool"
    reg_add 'HKCR\*\shell\OtherTool\command' /ve /t REG_SZ /d '"C:\Other\other.exe" "%1"'
    reg_add 'HKCR\Directory\shell' /ve /t REG_SZ /d none
    reg_add "$company_key" /v OtherProduct /t REG_SZ /d 'C:\Other'
    before=$(state)
    echo "=== before the second setup, with another program's keys"; echo "$before"
    silent_install
    uninstall /PURGE
    after=$(state)
    echo "=== after the uninstall with /PURGE"; echo "$after"
    [ ! -e "$install" ] || fail "the installation folder is still there"
    expected=$(grep -v '^  Shredix.log ' <<<"$before" | awk -v profile="key $profile_key:" \
      '$0 == profile { print; print "  (none)"; skip = 1; next } /^(key|folder|job)/ { skip = 0 } !skip')
    [ "$after" = "$expected" ] \
      || { fail "the uninstall with /PURGE left something"; diff <(echo "$expected") <(echo "$after") || true; }
    wine reg delete 'HKCR\*\shell\OtherTool' /f /reg:64 </dev/null >/dev/null 2>&1 || true
    wine reg delete 'HKCR\Directory\shell' /ve /f /reg:64 </dev/null >/dev/null 2>&1 || true
    wine reg delete "$company_key" /v OtherProduct /f /reg:64 </dev/null >/dev/null 2>&1 || true
    for k in 'HKCR\*\shell' 'HKCR\Directory\shell' 'HKCR\Directory' "$company_key"; do delete_if_empty "$k"; done

    # The uninstaller ran from a copy in the temporary folder, which the
    # system removes at the next restart. (Wine then keeps the emptied
    # folder: it handles the folder's entry before the file's.)
    copies() { find "$c/users" -path '*/Temp/~nsu*.tmp/*' -type f 2>/dev/null; }
    echo "uninstaller copies before the restart: $(copies | wc -l)"
    wineboot -r </dev/null >/dev/null 2>&1
    left=$(copies)
    echo "after the restart: $(wc -w <<<"$left")"
    [ -z "$left" ] || fail "left after a restart: $left"
    ;;

  drive_verb)
    [ "$(id -u)" -eq 0 ] || skip "needs root to mount a test drive"
    command -v losetup >/dev/null && command -v mkfs.ext2 >/dev/null || skip "needs losetup and mkfs.ext2"
    image=$work/disk.img
    mnt=$work/mnt
    truncate -s 16M "$image"
    mkfs.ext2 -q -F -b 1024 -m 0 "$image"
    mkdir -p "$mnt"
    mount -o loop "$image" "$mnt" || skip "loop mount refused"
    mounts+=("$mnt")
    link=$WINEPREFIX/dosdevices/v:
    rm -f "$link"; ln -s "$mnt" "$link"; links+=("$link")

    head -c 300000 /dev/urandom >"$mnt/keep.bin"; keep "$mnt/keep.bin"
    (set +o pipefail; yes "SXMARK-setup-0123456789abcdef" | head -c $((1024 * 1024)) >"$mnt/secret.bin")
    sync; rm "$mnt/secret.bin"; sync
    n=$(grep -a -c "SXMARK-setup-" "$image" || true)
    [ "$n" -gt 0 ] || fail "a plain delete left no markers; the check would prove nothing"

    silent_install
    line=$(verb_command "$drive_verb" 'V:\')
    echo "Explorer runs: $line"
    rc=0; run_command "$line" 120 || rc=$?
    [ "$rc" -eq 0 ] || fail "[$line] exited with $rc"
    check_kept
    log_text | grep -q "^Step 1: Disk Wiper is preparing to clean up V: drive ... started " \
      || fail "no wipe of V: in the log"
    left=$(find "$mnt" -name 'X*.tmp' ! -path '*/lost+found/*')
    [ -z "$left" ] || fail "fill files left: $left"
    sync; umount "$mnt"
    n=$(grep -a -c "SXMARK-setup-" "$image" || true)
    echo "markers left in the raw image after the wipe: $n"
    [ "$n" -eq 0 ] || fail "markers survived the wipe"
    uninstall /PURGE
    ;;

  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

if [ "$failed" -ne 0 ]; then
  echo "activity log:"; log_text | sed 's/^/  /'
fi
exit "$failed"
