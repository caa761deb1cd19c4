#!/usr/bin/env bash
# Times the Disk Wiper (SHREDIX.EXE X: under Wine) against other ways of
# overwriting the free space of the same drive: a loop-mounted ext2 image of
# 1 GiB (quick mode 128 MiB), mapped as Wine drive B:.
#   SHREDIX.EXE B:      3 patterns (00, FF, random) per block, synced after each
#   dd zeros            one pattern: zeros until the disk is full, sync, remove
#   sfill -l -I         secure-delete, 2 patterns (FF, random), free blocks only
#   sfill -l -l -I      secure-delete, 1 random pattern, free blocks only
# sfill is skipped when it is not installed (SHREDIX_WITH_BENCH=1
# scripts/deps.sh installs it). Needs root for the loop mount. See bench/README.md.
#
# Environment:
#   SHREDIX_BENCH_QUICK=1   128 MiB image, for a smoke test
#   SHREDIX_BENCH_DIR=DIR   parent of the temporary working folder (default /tmp)
#   SHREDIX_BENCH_BUILD=1   run scripts/build.sh even if SHREDIX.EXE exists
#   SHREDIX_BUILD_DIR       build folder, as for scripts/build.sh
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${SHREDIX_BUILD_DIR:-$root/build}/bin/SHREDIX.EXE

die() { echo "wipe_free_space: $*" >&2; exit 1; }

if [ "${SHREDIX_BENCH_QUICK:-0}" = 1 ]; then image_mib=128; else image_mib=1024; fi
[ "$(id -u)" -eq 0 ] || die "needs root (loop mount)"
command -v mkfs.ext2 >/dev/null || die "needs mkfs.ext2 (e2fsprogs)"

# --- build and set up -------------------------------------------------------
. "$root/bench/session.sh"
bench_build "$exe"

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-wipe-bench.XXXXXX")
image=$work/disk.img
mnt=$work/mnt
drive_link=

cleanup() {
  [ -n "$drive_link" ] && rm -f "$drive_link"
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  wine_session_stop
  rm -rf "$work"
}
trap cleanup EXIT
bench_session_start "$work/session"

# --- the drive ----------------------------------------------------------------
# Written out in full (not sparse), so no run pays for allocating the image.
dd if=/dev/zero of="$image" bs=1M count="$image_mib" status=none
mkfs.ext2 -q -F -m 0 "$image"
mkdir -p "$mnt"
mount -o loop "$image" "$mnt"
drive_link=$WINEPREFIX/dosdevices/b:
ln -sfn "$mnt" "$drive_link"
head -c 1000000 /dev/urandom >"$mnt/kept.bin"
kept_sum=$(sha256sum "$mnt/kept.bin" | cut -d' ' -f1)
sync
free_bytes() { stat -f -c '%f %S' "$mnt" | awk '{ print $1 * $2 }'; }

# Fails unless the drive is as it was: the kept file intact, nothing added,
# every free byte back.
check_drive() {
  local entries
  [ "$(sha256sum "$mnt/kept.bin" | cut -d' ' -f1)" = "$kept_sum" ] || die "$1 touched kept.bin"
  entries=$(cd "$mnt" && ls -A | grep -v -x -e kept.bin -e lost+found || true)
  [ -z "$entries" ] || die "$1 left: $(echo "$entries" | head -n 5 | tr '\n' ' ')"
  [ "$(free_bytes)" -eq "$baseline" ] || die "$1 did not give the free space back ($(free_bytes) != $baseline)"
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
settle() { sync; echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true; }

time_shredix() {
  local t0 t1 rc=0
  settle
  t0=$(now)
  wine "$exe" 'B:' </dev/null >/dev/null 2>&1 || rc=$?
  t1=$(now)
  [ "$rc" -eq 0 ] || die "SHREDIX.EXE exited with $rc"
  check_drive "SHREDIX.EXE"
  elapsed "$t0" "$t1"
}

time_dd() {
  local t0 t1
  settle
  t0=$(now)
  dd if=/dev/zero of="$mnt/fill.bin" bs=1M status=none 2>/dev/null || true
  sync
  rm "$mnt/fill.bin"
  sync
  t1=$(now)
  check_drive "dd"
  elapsed "$t0" "$t1"
}

time_sfill() { # sfill options
  local t0 t1
  settle
  t0=$(now)
  sfill "$@" "$mnt" >/dev/null 2>&1 || die "sfill $* failed"
  sync
  t1=$(now)
  check_drive "sfill $*"
  elapsed "$t0" "$t1"
}

# One untimed run on the same drive: first-start costs stay out of the table.
# It also lets the folders grow to hold step 3's 129 entries (ext2 folders
# never shrink), so that every later run must give back exactly what it took.
baseline=$(free_bytes)
(time_shredix) >/dev/null 2>&1 || true
baseline=$(free_bytes)

# --- runs -------------------------------------------------------------------
echo "Free-space wipe of a ${image_mib} MiB ext2 image ($(( baseline / 1048576 )) MiB free), work folder $work"
echo
shredix_s=$(time_shredix)
printf '%-26s %-30s %10s %14s\n' "tool" "patterns" "seconds" "SHREDIX/tool"
row() { # name, patterns, seconds
  local ratio
  ratio=$(awk -v s="$shredix_s" -v t="$3" 'BEGIN { if (t > 0) printf "%.2f", s / t; else print "n/a" }')
  printf '%-26s %-30s %10s %14s\n' "$1" "$2" "$3" "$ratio"
}
row "SHREDIX.EXE B:" "3 (00, FF, random), each synced" "$shredix_s"
dd_s=$(time_dd)
row "dd zeros, sync, rm" "1 (00), synced once" "$dd_s"
if command -v sfill >/dev/null; then
  sfill2_s=$(time_sfill -l -I)
  row "sfill -l -I" "2 (FF, random)" "$sfill2_s"
  sfill1_s=$(time_sfill -l -l -I)
  row "sfill -l -l -I" "1 (random)" "$sfill1_s"
else
  echo "sfill not installed (SHREDIX_WITH_BENCH=1 scripts/deps.sh): skipped"
fi
