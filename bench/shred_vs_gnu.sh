#!/usr/bin/env bash
# Times SHREDIX.EXE (under Wine) against GNU shred on the same data:
#   big   - one file of random data (256 MiB; quick mode 16 MiB)
#   small - one folder of 4 KiB random files (2,000; quick mode 200)
# SHREDIX Passes=1 writes 3 patterns (00, FF, random), compared with shred -n 3;
# Passes=3 writes 9 patterns, compared with shred -n 9. See bench/README.md.
#
# Environment:
#   SHREDIX_BENCH_QUICK=1   small data sets, for a smoke test
#   SHREDIX_BENCH_DIR=DIR   parent of the temporary working folder (default /tmp)
#   SHREDIX_BENCH_BUILD=1   run scripts/build.sh even if SHREDIX.EXE exists
#   SHREDIX_BUILD_DIR       build folder, as for scripts/build.sh
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${SHREDIX_BUILD_DIR:-$root/build}/bin/SHREDIX.EXE

if [ "${SHREDIX_BENCH_QUICK:-0}" = 1 ]; then
  big_mib=16; small_count=200
else
  big_mib=256; small_count=2000
fi

die() { echo "shred_vs_gnu: $*" >&2; exit 1; }

# --- build and set up -------------------------------------------------------
. "$root/bench/session.sh"
bench_build "$exe"

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-bench.XXXXXX")
master=$work/master   # pristine data, copied fresh for every run
run=$work/run         # holds only the copy being destroyed

cleanup() { wine_session_stop; rm -rf "$work"; }
trap cleanup EXIT
bench_session_start "$work/session"

# --- data -------------------------------------------------------------------
mkdir -p "$master/small" "$run"
head -c $((big_mib * 1024 * 1024)) /dev/urandom >"$master/big.bin"
head -c $((small_count * 4096)) /dev/urandom >"$work/blob"
(cd "$master/small" && split -b 4096 -a 5 -d "$work/blob" f)
rm "$work/blob"
[ "$(find "$master/small" -type f | wc -l)" -eq "$small_count" ] || die "bad small data set"

# Puts a fresh copy of data set $1 into the empty run folder; prints its path.
fresh_copy() {
  [ -z "$(ls -A "$run")" ] || die "run folder not empty"
  case $1 in
    big)   cp "$master/big.bin" "$run/big.bin"; echo "$run/big.bin" ;;
    small) cp -r "$master/small" "$run/small"; echo "$run/small" ;;
  esac
  sync
}

# Fails unless the run folder is empty (target gone, no renamed leftovers).
check_gone() {
  local left
  left=$(ls -A "$run")
  [ -z "$left" ] || die "$1 left behind: $(echo "$left" | head -n 5 | tr '\n' ' ')"
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

time_shredix() { # data set, passes
  local target win t0 t1 rc=0
  profile Passes "$2"
  target=$(fresh_copy "$1")
  win=$(winepath -w "$target" 2>/dev/null)
  t0=$(now)
  wine "$exe" "$win" </dev/null >/dev/null 2>&1 || rc=$?
  t1=$(now)
  [ "$rc" -eq 0 ] || die "SHREDIX.EXE exited with $rc on $1"
  check_gone "SHREDIX.EXE"
  elapsed "$t0" "$t1"
}

time_shred() { # data set, shred passes
  local target t0 t1
  target=$(fresh_copy "$1")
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

# One untimed run on a throwaway file: first-start costs stay out of the table.
profile Passes 1
head -c 4096 /dev/urandom >"$run/warmup.bin"
warm_win=$(winepath -w "$run/warmup.bin" 2>/dev/null)
t0=$(now)
wine "$exe" "$warm_win" </dev/null >/dev/null 2>&1 || die "SHREDIX.EXE failed on the warm-up file"
t1=$(now)
check_gone "SHREDIX.EXE (warm-up)"

# --- runs -------------------------------------------------------------------
echo "SHREDIX.EXE vs GNU shred   (work folder: $work)"
echo "big = ${big_mib} MiB random file, small = ${small_count} x 4 KiB files in one folder"
echo "warm-up run of SHREDIX.EXE on one 4 KiB file (not counted): $(elapsed "$t0" "$t1") s"
echo
printf '%-7s %-16s %12s %12s %10s\n' "data" "passes" "SHREDIX s" "shred s" "ratio"
for set in big small; do
  for passes in 1 3; do
    n=$((passes * 3))
    s=$(time_shredix "$set" "$passes")
    g=$(time_shred "$set" "$n")
    ratio=$(awk -v s="$s" -v g="$g" 'BEGIN { if (g > 0) printf "%.3f", s / g; else print "n/a" }')
    printf '%-7s %-16s %12s %12s %10s\n' "$set" "$passes (shred -n $n)" "$s" "$g" "$ratio"
  done
done
