#!/usr/bin/env bash
# Times SHREDIX.EXE (under Wine) against GNU shred and a raw dd floor on the
# same data, in interleaved rounds (3 by default), and prints every timing,
# the medians and the ratios the speed goals are stated in:
#   big   - one file of random data (256 MiB; quick mode 16 MiB)
#   small - one folder of 4 KiB random files (2,000; quick mode 200)
# SHREDIX Passes=1 writes 3 patterns (00, FF, random), compared with shred -n 3
# and, for the big file, with dd copying the same 3 patterns over it; Passes=3
# writes 9 patterns, compared with shred -n 9. See bench/README.md.
#
# Environment:
#   SHREDIX_BENCH_QUICK=1     small data sets, for a smoke test
#   SHREDIX_BENCH_RUNS=N      rounds per row (default 3)
#   SHREDIX_BASELINE_BIN=DIR  another build's bin folder, timed alongside
#   SHREDIX_BENCH_DIR=DIR     parent of the temporary working folder (default /tmp)
#   SHREDIX_BENCH_BUILD=1     run scripts/build.sh even if SHREDIX.EXE exists
#   SHREDIX_BUILD_DIR         build folder, as for scripts/build.sh
#   SHREDIX_BENCH_SUMMARY     file that collects the goal rows (bench/all.sh)
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "shred_vs_gnu: $*" >&2; exit 1; }

# --- build and set up -------------------------------------------------------
. "$root/bench/session.sh"
bench_setup
if [ "$bench_quick" = 1 ]; then
  big_mib=16; small_count=200
else
  big_mib=256; small_count=2000
fi

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-bench.XXXXXX")
master=$work/master     # pristine data, copied fresh for every run
patterns=$work/patterns # what dd copies: 00, FF and random, each as big as the big file
run=$work/run           # holds only the copy being destroyed

cleanup() { wine_session_stop; rm -rf "$work"; }
trap cleanup EXIT
bench_session_start "$work/session"
bench_summary_start "$work/summary.md"

# --- data -------------------------------------------------------------------
mkdir -p "$master/small" "$patterns" "$run"
head -c $((big_mib * 1024 * 1024)) /dev/urandom >"$master/big.bin"
head -c $((small_count * 4096)) /dev/urandom >"$work/blob"
(cd "$master/small" && split -b 4096 -a 5 -d "$work/blob" f)
rm "$work/blob"
[ "$(find "$master/small" -type f | wc -l)" -eq "$small_count" ] || die "bad small data set"
head -c $((big_mib * 1024 * 1024)) /dev/zero >"$patterns/1-00"
head -c $((big_mib * 1024 * 1024)) /dev/zero | tr '\0' '\377' >"$patterns/2-ff"
head -c $((big_mib * 1024 * 1024)) /dev/urandom >"$patterns/3-random"

# Puts a fresh copy of data set $1 into the empty run folder; prints its path.
fresh_copy() {
  [ -z "$(ls -A "$run")" ] || die "run folder not empty"
  case $1 in
    big)   cp "$master/big.bin" "$run/big.bin"; echo "$run/big.bin" ;;
    small) cp -r "$master/small" "$run/small"; echo "$run/small" ;;
  esac
}

# Fails unless the run folder is empty (target gone, no renamed leftovers).
check_gone() { bench_check_gone "$run" "$1"; }

time_shredix() { # build index, data set, passes
  local target
  profile Passes "$3"
  target=$(fresh_copy "$2")
  bench_time_shredix "$1" "$target" "$run" "$2"
}

# The raw floor for the big file: the same 3 patterns copied over it by dd,
# each made durable before the next, then the file removed. The patterns are
# read into the page cache first, so dd only copies.
time_dd() {
  local target t0 t1 p
  target=$(fresh_copy big)
  settle
  cat "$patterns"/* >/dev/null
  t0=$(now)
  for p in "$patterns"/*; do
    dd if="$p" of="$target" bs=1M conv=notrunc,fsync status=none
  done
  rm "$target"
  t1=$(now)
  check_gone "dd"
  elapsed "$t0" "$t1"
}

time_shred() { # data set, shred passes
  local target t0 t1
  target=$(fresh_copy "$1")
  settle
  t0=$(now)
  if [ -d "$target" ]; then
    shred -n "$2" -u "$target"/*
    rmdir "$target"
  else
    shred -n "$2" -u "$target"
  fi
  t1=$(now)
  check_gone "shred"
  elapsed "$t0" "$t1"
}

# One untimed run per build on a throwaway file: first-start costs stay out
# of the table.
warm_up() { # build index
  local win t0 t1
  profile Passes 1
  head -c 4096 /dev/urandom >"$run/warmup.bin"
  win=$(winepath -w "$run/warmup.bin" 2>/dev/null)
  t0=$(now)
  wine "${bench_exes[$1]}" "$win" </dev/null >/dev/null 2>&1 || die "${bench_names[$1]} failed on the warm-up file"
  t1=$(now)
  check_gone "${bench_names[$1]} (warm-up)"
  echo "warm-up run of ${bench_names[$1]} on one 4 KiB file (not counted): $(elapsed "$t0" "$t1") s"
}

# --- runs -------------------------------------------------------------------
echo "SHREDIX.EXE vs GNU shred and dd   (work folder: $work)"
echo "big = ${big_mib} MiB random file, small = ${small_count} x 4 KiB files in one folder"
echo "$bench_runs rounds per row, the tools interleaved in each round; seconds"
bench_describe_builds
for i in "${!bench_exes[@]}"; do warm_up "$i"; done

# One round of a row: every build, then the other tools. (Each timing is
# taken apart from bench_add, so that a failed run ends the script.)
big1_round() {
  local i t
  for i in "${!bench_exes[@]}"; do t=$(time_shredix "$i" big 1); bench_add "big1.$i" "$t"; done
  for i in "${!bench_exes[@]}"; do t=$(bench_time_start "$i" "$work/start"); bench_add "start.$i" "$t"; done
  t=$(time_dd); bench_add big1.dd "$t"
  t=$(time_shred big 3); bench_add big1.shred "$t"
}
files_round() { # data set, passes
  local i t n=$(($2 * 3))
  for i in "${!bench_exes[@]}"; do t=$(time_shredix "$i" "$1" "$2"); bench_add "$1$2.$i" "$t"; done
  t=$(time_shred "$1" "$n"); bench_add "$1$2.shred" "$t"
}
rounds() { local r; for r in $(seq 1 "$bench_runs"); do "$@"; done; }

echo
echo "one ${big_mib} MiB file, Passes 1 (3 patterns)"
rounds big1_round
bench_header
bench_shredix_rows big1 "SHREDIX.EXE, Passes 1"
bench_shredix_rows start "SHREDIX.EXE, 4 KiB file (start)"
bench_row big1.dd "dd 3 patterns, fsync each, rm (floor)"
bench_row big1.shred "shred -n 3 -u"
bench_goal "one ${big_mib} MiB file, Passes 1 (3 patterns)" \
  "\`dd\` writing the same 3 patterns over the file, \`conv=notrunc,fsync\` each, then \`rm\`: speed ratio dd/SHREDIX" \
  speed big1 big1.dd dd ">=" 0.9
bench_start_note big1 big1.dd dd start
bench_goal "one ${big_mib} MiB file, Passes 1 (3 patterns)" \
  "GNU \`shred -n 3 -u\` (reference): time ratio SHREDIX/shred" time big1 big1.shred shred - -

for passes in 1 3; do
  echo
  echo "${small_count} files of 4 KiB, Passes $passes ($((passes * 3)) patterns)"
  rounds files_round small "$passes"
  bench_header
  bench_shredix_rows "small$passes" "SHREDIX.EXE, Passes $passes"
  bench_row "small$passes.shred" "shred -n $((passes * 3)) -u, rmdir"
  bench_goal "${small_count} files of 4 KiB, Passes $passes" \
    "GNU \`shred -n $((passes * 3)) -u\` on the same files: time ratio SHREDIX/shred" \
    time "small$passes" "small$passes.shred" shred "<=" 1.0
done

echo
echo "one ${big_mib} MiB file, Passes 3 (9 patterns), for reference"
rounds files_round big 3
bench_header
bench_shredix_rows big3 "SHREDIX.EXE, Passes 3"
bench_row big3.shred "shred -n 9 -u"
bench_goal "one ${big_mib} MiB file, Passes 3 (9 patterns)" \
  "GNU \`shred -n 9 -u\` (reference): time ratio SHREDIX/shred" time big3 big3.shred shred - -

bench_summary_end
