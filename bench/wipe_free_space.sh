#!/usr/bin/env bash
# Times the Disk Wiper (SHREDIX.EXE X: under Wine) against other ways of
# overwriting the free space of the same drive: a loop-mounted ext2 image of
# 256 MiB (quick mode 64 MiB), mapped as Wine drive B:. Interleaved rounds
# (3 by default), every timing, medians, and the ratio the goal is stated in:
#   SHREDIX.EXE B:      3 patterns (00, FF, random) over every free block, each
#                       on the device before the next starts
#   dd, 3 patterns      zeros until the disk is full, then FF and random over
#                       the same file, fsync after each; then removed (floor)
#   sfill -l -I         secure-delete, 2 patterns (FF, random), free blocks only
#   sfill -l -l -I      secure-delete, 1 random pattern, free blocks only
# sfill is skipped when it is not installed (SHREDIX_WITH_BENCH=1
# scripts/deps.sh installs it). Needs root for the loop mount. See bench/README.md.
#
# Environment:
#   SHREDIX_BENCH_QUICK=1       64 MiB image, for a smoke test
#   SHREDIX_BENCH_IMAGE_MIB=N   another image size
#   SHREDIX_BENCH_RUNS=N        rounds (default 3)
#   SHREDIX_BASELINE_BIN=DIR    another build's bin folder, timed alongside
#   SHREDIX_BENCH_DIR=DIR       parent of the temporary working folder (default /tmp)
#   SHREDIX_BENCH_BUILD=1       run scripts/build.sh even if SHREDIX.EXE exists
#   SHREDIX_BUILD_DIR           build folder, as for scripts/build.sh
#   SHREDIX_BENCH_SUMMARY       file that collects the goal rows (bench/all.sh)
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "wipe_free_space: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (loop mount)"
command -v mkfs.ext2 >/dev/null || die "needs mkfs.ext2 (e2fsprogs)"

# --- build and set up -------------------------------------------------------
. "$root/bench/session.sh"
bench_setup
if [ "$bench_quick" = 1 ]; then image_mib=64; else image_mib=256; fi
image_mib=${SHREDIX_BENCH_IMAGE_MIB:-$image_mib}

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-wipe-bench.XXXXXX")
image=$work/disk.img
mnt=$work/mnt
patterns=$work/patterns # what dd copies after the zeros: FF and random
drive_link=

cleanup() {
  [ -n "$drive_link" ] && rm -f "$drive_link"
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  wine_session_stop
  rm -rf "$work"
}
trap cleanup EXIT
bench_session_start "$work/session"
bench_summary_start "$work/summary.md"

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

# Larger than any free space of the image.
mkdir -p "$patterns"
head -c $((image_mib * 1024 * 1024)) /dev/zero | tr '\0' '\377' >"$patterns/2-ff"
head -c $((image_mib * 1024 * 1024)) /dev/urandom >"$patterns/3-random"

# Fails unless the drive is as it was: the kept file intact, nothing added,
# every free byte back.
check_drive() {
  local entries
  [ "$(sha256sum "$mnt/kept.bin" | cut -d' ' -f1)" = "$kept_sum" ] || die "$1 touched kept.bin"
  entries=$(cd "$mnt" && ls -A | grep -v -x -e kept.bin -e lost+found || true)
  [ -z "$entries" ] || die "$1 left: $(echo "$entries" | head -n 5 | tr '\n' ' ')"
  [ "$(free_bytes)" -eq "$baseline" ] || die "$1 did not give the free space back ($(free_bytes) != $baseline)"
}

time_shredix() { # build index
  local t0 t1 rc=0
  profile Passes 1
  settle
  bench_warm "$1" "$work/warm"
  t0=$(now)
  wine "${bench_exes[$1]}" 'B:' </dev/null >/dev/null 2>&1 || rc=$?
  t1=$(now)
  [ "$rc" -eq 0 ] || die "${bench_names[$1]} exited with $rc"
  check_drive "${bench_names[$1]}"
  elapsed "$t0" "$t1"
}

# The raw floor: one file filled with zeros until the disk is full, then the
# same bytes overwritten with FF and with random data, each pattern made
# durable before the next; then the file removed. The patterns are read into
# the page cache first, so dd only copies.
time_dd() {
  local t0 t1 fill=$mnt/fill.bin size p
  settle
  cat "$patterns"/* >/dev/null
  t0=$(now)
  dd if=/dev/zero of="$fill" bs=1M status=none 2>/dev/null || true
  sync "$fill"
  size=$(stat -c %s "$fill")
  for p in "$patterns"/*; do
    dd if="$p" of="$fill" bs=1M iflag=count_bytes count="$size" conv=notrunc,fsync status=none
  done
  rm "$fill"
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

# One untimed run per build on the same drive: first-start costs stay out of
# the table. The first also lets the folders grow to hold step 3's 129
# entries (ext2 folders never shrink), so that every later run must give back
# exactly what it took.
baseline=$(free_bytes)
for i in "${!bench_exes[@]}"; do (time_shredix "$i") >/dev/null 2>&1 || true; baseline=$(free_bytes); done
have_sfill=0
command -v sfill >/dev/null && have_sfill=1

wipe_round() {
  local i t
  for i in "${!bench_exes[@]}"; do t=$(time_shredix "$i"); bench_add "wipe.$i" "$t"; done
  for i in "${!bench_exes[@]}"; do t=$(bench_time_start "$i" "$work/start"); bench_add "start.$i" "$t"; done
  t=$(time_dd); bench_add wipe.dd "$t"
  if [ "$have_sfill" = 1 ]; then
    t=$(time_sfill -l -I); bench_add wipe.sfill2 "$t"
    t=$(time_sfill -l -l -I); bench_add wipe.sfill1 "$t"
  fi
}

# --- runs -------------------------------------------------------------------
echo "Free-space wipe of a ${image_mib} MiB ext2 image ($((baseline / 1048576)) MiB free), work folder $work"
echo "$bench_runs rounds, the tools interleaved in each round; seconds"
bench_describe_builds
echo
for r in $(seq 1 "$bench_runs"); do wipe_round; done
bench_header
bench_shredix_rows wipe "SHREDIX.EXE B: (3 patterns)"
bench_shredix_rows start "SHREDIX.EXE, 4 KiB file (start)"
bench_row wipe.dd "dd 3 patterns, fsync each, rm (floor)"
if [ "$have_sfill" = 1 ]; then
  bench_row wipe.sfill2 "sfill -l -I (2 patterns)"
  bench_row wipe.sfill1 "sfill -l -l -I (1 pattern)"
else
  echo "  sfill not installed (SHREDIX_WITH_BENCH=1 scripts/deps.sh): skipped"
fi
bench_goal "free space of a ${image_mib} MiB ext2 image" \
  "\`dd\` filling it, then writing the same file twice more (3 patterns, equal bytes), \`fsync\` each: speed ratio dd/SHREDIX" \
  speed wipe wipe.dd dd ">=" 0.9
bench_start_note wipe wipe.dd dd start

bench_summary_end
