#!/usr/bin/env bash
# The Disk Wiper on drives made for the test and mapped as Wine drive letters.
#
#   raw_image    a loop-mounted ext2 image (V:): files full of marker bytes are
#                deleted normally, `SHREDIX.EXE V:` wipes the free space, and
#                the raw image must hold no marker byte any more, while kept
#                files are byte-for-byte intact, a hidden leftover of an earlier
#                wipe is gone (a user's Xmas.tmp and xmas.tmp stay), a link
#                to a folder outside the drive is not followed, no fill file is
#                left and the free space is what it was.
#   raw_full     an ext2 image (F:) whose free space is more than one of the
#                wiper's 256 MiB stretches, nearly all of it full of marker
#                bytes before the wipe: the last stretch ends where the disk is
#                full. Afterwards the raw image holds no marker byte, and every
#                block the markers were in ends with the last pattern (random:
#                neither all zeros nor all FF).
#   disk_full    a size-limited tmpfs (U:), wiped through `SHREDIX.EXE U:\`:
#                the disk really fills up (a short write, then "disk full") and
#                every byte comes back.
#   killed       SHREDIX.EXE is killed in the middle of step 2: the system must
#                remove the open fill files and give their space back.
#   no_drive     `SHREDIX.EXE Q:` without user interaction: logged, exit 0.
#   drive_tests  runs the GoogleTest cases that need a drive of their own
#                (WipeDrive.*, DiskWiperOnDrive.*) on a 24 MiB tmpfs (T:), with
#                R: mapped to a folder of it that does not exist yet.
#
# usage: disk_wipe.sh SCENARIO      (inside the test session: WINEPREFIX set)
# Exit 77 (skipped) when mounts cannot be made here (not root, no loop device).
set -euo pipefail

scenario=${1:?scenario}
. "$(dirname "$0")/drive_lib.sh"

# Fill files (an upper-case X, five digits or more, .tmp) anywhere below a folder.
fill_files() { find "$1" -regex '.*/X[0-9][0-9][0-9][0-9][0-9][0-9]*\.tmp' ! -path '*/lost+found/*' -printf '%P\n' | sort; }
# Bytes free on the file system of a folder.
free_bytes() { stat -f -c '%f %S' "$1" | awk '{ print $1 * $2 }'; }
# Bytes the folders below (and including) a folder occupy on the device.
folder_bytes() { find "$1" -type d -printf '%b\n' | awk '{ s += $1 } END { print s * 512 }'; }

case "$scenario" in
  raw_image)
    image=$work/disk.img
    mnt=$work/mnt
    mount_ext2 "$image" "$mnt" 32M
    map v "$mnt"
    outside=$work/outside
    mkdir -p "$outside"
    echo "not on the drive" >"$outside/Xabc.tmp"

    # Contents that must survive, and names step 1 must or must not remove.
    head -c 300000 /dev/urandom >"$mnt/keep.bin"; keep "$mnt/keep.bin"
    mkdir -p "$mnt/docs/deep"
    echo "kept text" >"$mnt/docs/keep.txt"; keep "$mnt/docs/keep.txt"
    echo "lower-case x: not a fill file" >"$mnt/xmas.tmp"; keep "$mnt/xmas.tmp"
    : >"$mnt/X00001.tmp"
    wine cmd /c attrib +h 'V:\X00001.tmp' </dev/null >/dev/null 2>&1
    echo "the user's own" >"$mnt/docs/Xmas.tmp"; keep "$mnt/docs/Xmas.tmp"
    ln -s "$outside" "$mnt/docs/elsewhere"

    # Deleted the ordinary way: the markers stay in the free blocks.
    plant "$mnt/secret.bin" big 2048
    plant "$mnt/docs/secret.doc" mid 700
    plant "$mnt/docs/deep/tail.txt" tail 3
    sync
    rm "$mnt/secret.bin" "$mnt/docs/secret.doc" "$mnt/docs/deep/tail.txt"
    sync
    for tag in big mid tail; do
      n=$(grep -a -c "SXMARK-$tag-" "$image" || true)
      echo "markers of $tag in the raw image after a plain delete: $n"
      [ "$n" -gt 0 ] || fail "a plain delete left no $tag markers; the check would prove nothing"
    done
    free_before=$(free_bytes "$mnt")
    folders_before=$(folder_bytes "$mnt")

    run_shredix 'V:'

    check_kept
    [ ! -e "$mnt/X00001.tmp" ] || fail "the leftover X00001.tmp is still there"
    [ "$(cat "$outside/Xabc.tmp")" = "not on the drive" ] || fail "the link was followed off the drive"
    [ "$(ls -A "$outside")" = "Xabc.tmp" ] || fail "fill files were made off the drive: $(ls -A "$outside")"
    left=$(fill_files "$mnt")
    [ -z "$left" ] || fail "fill files left: $left"
    # Step 3's empty files made the folders grow; every other byte is back.
    growth=$(( $(folder_bytes "$mnt") - folders_before ))
    free_after=$(free_bytes "$mnt")
    echo "free bytes: before $free_before, after $free_after, folders grew by $growth"
    [ "$free_after" -eq $(( free_before - growth )) ] || fail "free space not given back"
    expect_log -p "Step 1: Disk Wiper is preparing to clean up V: drive ... started "
    expect_log -p "Successfully processed "
    echo "left on the drive:"; (cd "$mnt" && find . -mindepth 1 ! -path './lost+found*' | sort | sed 's/^/  /')
    sync
    umount "$mnt"
    for tag in big mid tail; do
      n=$(grep -a -c "SXMARK-$tag-" "$image" || true)
      echo "markers of $tag left in the raw image after the wipe: $n"
      [ "$n" -eq 0 ] || fail "markers of $tag survived the wipe"
    done
    ;;

  raw_full)
    image=$work/full.img
    mnt=$work/mnt
    mount_ext2 "$image" "$mnt" 320M
    map f "$mnt"
    head -c 100000 /dev/urandom >"$mnt/keep.bin"; keep "$mnt/keep.bin"
    # Nearly every free block gets marker bytes (the rest holds the file's own
    # block lists), then is freed the plain way.
    free_kib=$(( $(free_bytes "$mnt") / 1024 ))
    [ "$free_kib" -gt $(( 260 * 1024 )) ] || fail "only $free_kib KiB free: not more than one stretch"
    plant "$mnt/secret.bin" full $(( free_kib * 98 / 100 ))
    sync
    debugfs -R "blocks /secret.bin" "$image" 2>/dev/null | tr ' ' '\n' | grep -v '^$' >"$work/blocks"
    echo "blocks of the marked file: $(wc -l <"$work/blocks")"
    rm "$mnt/secret.bin"
    sync
    n=$(marks "$image" full)
    echo "marker lines in the raw image after a plain delete: $n"
    [ "$n" -gt 0 ] || fail "a plain delete left no markers; the check would prove nothing"
    free_before=$(free_bytes "$mnt")
    folders_before=$(folder_bytes "$mnt")

    run_shredix 'F:'

    check_kept
    left=$(fill_files "$mnt")
    [ -z "$left" ] || fail "fill files left: $left"
    growth=$(( $(folder_bytes "$mnt") - folders_before ))
    [ "$(free_bytes "$mnt")" -eq $(( free_before - growth )) ] || fail "free space not given back"
    sync
    umount "$mnt"
    n=$(marks "$image" full)
    echo "marker lines left in the raw image after the wipe: $n"
    [ "$n" -eq 0 ] || fail "$n marker lines survived the wipe"
    python3 - "$image" "$work/blocks" <<'PY' || fail "freed blocks did not end with the random pattern"
import sys
image = open(sys.argv[1], 'rb')
blocks = [int(b) for b in open(sys.argv[2])]
plain = 0
for b in blocks:
    image.seek(b * 1024)
    data = image.read(1024)
    if data in (bytes(1024), b'\xff' * 1024):
        plain += 1
print(f"freed blocks holding only zeros or only FF: {plain} of {len(blocks)}")
sys.exit(1 if plain or not blocks else 0)
PY
    ;;

  disk_full)
    mnt=$work/full
    mount_tmpfs "$mnt" 16m
    map u "$mnt"
    mkdir -p "$mnt/a/b"
    head -c 1000000 /dev/urandom >"$mnt/a/b/keep.bin"; keep "$mnt/a/b/keep.bin"
    free_before=$(free_bytes "$mnt")
    run_shredix 'U:\'
    check_kept
    left=$(fill_files "$mnt")
    [ -z "$left" ] || fail "fill files left: $left"
    free_after=$(free_bytes "$mnt")
    echo "free bytes: before $free_before, after $free_after"
    [ "$free_after" -eq "$free_before" ] || fail "free space not given back"
    expect_log -p "Step 1: Disk Wiper is preparing to clean up U: drive ... started "
    # Not NTFS here: the step-2 files went before step 3, so step 4 closed
    # nothing and the summary counts the three folders of step 3.
    expect_log "Successfully processed 3 of 3 blocks (100%)"
    ;;

  killed)
    image=$work/disk.img
    mnt=$work/mnt
    mount_ext2 "$image" "$mnt" 256M
    map k "$mnt"
    echo "kept" >"$mnt/keep.txt"; keep "$mnt/keep.txt"
    free_before=$(free_bytes "$mnt")
    sync
    wine "$exe" 'K:' </dev/null >/dev/null 2>&1 &
    pid=$!
    # Wait until step 2 is well under way: the first fill file holds 4 MiB.
    size=0
    for _ in $(seq 1 600); do
      size=$(stat -c %s "$mnt/X00001.tmp" 2>/dev/null || echo 0)
      [ "$size" -ge $((4 << 20)) ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if ! kill -0 "$pid" 2>/dev/null; then
      fail "SHREDIX.EXE ended before it could be killed in step 2"
    else
      grep -q 'SHREDIX.EXE' "/proc/$pid/cmdline" || fail "process $pid is not SHREDIX.EXE"
      echo "killing SHREDIX.EXE (pid $pid) with X00001.tmp at $size bytes, $(fill_files "$mnt" | wc -l) fill file(s) open"
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null || true
      # The wine server closes a dead process's handles; delete-on-close files go then.
      for _ in $(seq 1 100); do
        [ -z "$(fill_files "$mnt")" ] && break
        sleep 0.1
      done
      left=$(fill_files "$mnt")
      [ -z "$left" ] || fail "fill files left after the kill: $left"
      free_after=$(free_bytes "$mnt")
      echo "free bytes: before $free_before, after the kill $free_after"
      [ "$free_after" -eq "$free_before" ] || fail "space not given back after the kill"
      check_kept
    fi
    ;;

  no_drive)
    [ ! -e "$WINEPREFIX/dosdevices/q:" ] || skip "Q: is mapped in this prefix"
    run_shredix 'Q:'
    expect_log -p "Step 1: Disk Wiper is preparing to clean up Q: drive ... started "
    expect_log "File Q:\\SX.tmp was not found."
    expect_log "Error is ignored because 'No User Interaction' configuration option selected. Shredixing continued for other files."
    ;;

  drive_tests)
    mnt=$work/t
    mount_tmpfs "$mnt" 24m
    touch "$mnt/SHREDIX-TEST-DRIVE"
    map t "$mnt"
    map r "$mnt/late"
    export SHREDIX_TEST_DRIVE=T SHREDIX_TEST_LATE_DRIVE=R 'SHREDIX_TEST_LATE_FOLDER=T:\late'
    for run in "unit/engine/engine_tests.exe WipeDrive.*" "unit/app/app_tests.exe DiskWiperOnDrive.*"; do
      set -- $run
      out=$work/gtest.out
      rc=0
      (cd "$bin/tests/$(dirname "$1")" && wine "$(basename "$1")" --gtest_filter="$2" </dev/null >"$out" 2>&1) || rc=$?
      grep -E '^\[ +(OK|FAILED|SKIPPED) +\]' "$out" | grep -v ' listed below' || true
      [ "$rc" -eq 0 ] || { fail "$1 exited with $rc"; sed 's/^/  /' "$out"; }
      grep -q '^\[  SKIPPED \]' "$out" && fail "$1: cases were skipped on the test drive"
      grep -qE '^\[  PASSED  \] [1-9]' "$out" || fail "$1: no case ran"
    done
    left=$(fill_files "$mnt")
    [ -z "$left" ] || fail "fill files left: $left"
    ;;

  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

if [ "$failed" -ne 0 ]; then
  echo "activity log:"; log_text | sed 's/^/  /'
fi
exit "$failed"
