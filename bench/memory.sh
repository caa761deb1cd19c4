#!/usr/bin/env bash
# Peak working set of SHREDIX.EXE (under Wine) destroying one small and one
# large file with Passes=1: 16 MiB against 2 GiB (quick mode 16 MiB against
# 128 MiB). The peak must not grow with the file.
#
# The figure is the maximum resident set size that the kernel reports for the
# process started by `wine SHREDIX.EXE` (GNU time's %M). Debian's wine script,
# the loader and its preloader exec one another in that same process, which
# then runs the Windows program itself; the kernel keeps the highest peak over
# those images, and the program's is by far the largest. As a check, the
# script also samples VmHWM from /proc while the process named SHREDIX.EXE
# runs (the last sample can miss a peak reached just before the exit).
#
# Environment:
#   SHREDIX_BENCH_QUICK=1     128 MiB instead of 2 GiB, for a smoke test
#   SHREDIX_BASELINE_BIN=DIR  another build's bin folder, measured alongside
#   SHREDIX_BENCH_DIR=DIR     parent of the temporary working folder (default /tmp)
#   SHREDIX_BENCH_BUILD=1     run scripts/build.sh even if SHREDIX.EXE exists
#   SHREDIX_BUILD_DIR         build folder, as for scripts/build.sh
#   SHREDIX_BENCH_SUMMARY     file that collects the result rows (bench/all.sh)
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "memory: $*" >&2; exit 1; }

[ -x /usr/bin/time ] || die "needs GNU time (Debian package time)"

# --- build and set up -------------------------------------------------------
. "$root/bench/session.sh"
bench_setup
small_mib=16
if [ "$bench_quick" = 1 ]; then large_mib=128; else large_mib=2048; fi

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-memory-bench.XXXXXX")
run=$work/run

cleanup() { wine_session_stop; rm -rf "$work"; }
trap cleanup EXIT
bench_session_start "$work/session"
bench_summary_start "$work/summary.md"
mkdir -p "$run"
profile Passes 1

# Peak of one run: prints "TIME_KIB HWM_KIB SECONDS". The file (of MIB MiB)
# is written before the run; its content does not matter here.
measure() { # build index, MiB
  local target=$run/target.bin win out=$work/time.out tpid kids c hwm=0 v
  dd if=/dev/zero of="$target" bs=1M count="$2" status=none
  sync
  win=$(winepath -w "$target" 2>/dev/null)
  /usr/bin/time -f '%M %e %x' -o "$out" wine "${bench_exes[$1]}" "$win" </dev/null >/dev/null 2>&1 &
  tpid=$!
  while [ -d "/proc/$tpid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$tpid/status" 2>/dev/null; do
    kids=$(cat "/proc/$tpid/task/$tpid/children" 2>/dev/null || true)
    for c in $kids; do
      [ "$(cat "/proc/$c/comm" 2>/dev/null)" = SHREDIX.EXE ] || continue
      v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$c/status" 2>/dev/null || true)
      [ -n "$v" ] && [ "$v" -gt "$hwm" ] && hwm=$v
    done
    sleep 0.02
  done
  wait "$tpid" || true
  # A failing command puts a line of its own before the figures.
  read -r rss secs rc < <(tail -n 1 "$out") || die "no figures from GNU time"
  [ "$rc" = 0 ] || die "${bench_names[$1]} exited with $rc on a $2 MiB file"
  [ -z "$(ls -A "$run")" ] || die "${bench_names[$1]} left: $(ls -A "$run" | head -n 5 | tr '\n' ' ')"
  echo "$rss $hwm $secs"
}

echo "Peak working set of SHREDIX.EXE, Passes 1, one file of ${small_mib} MiB and of ${large_mib} MiB"
bench_describe_builds
echo
printf '  %-14s %10s %16s %12s %9s\n' "run" "file MiB" "max RSS KiB" "VmHWM KiB" "seconds"
mem_cells=
for i in "${!bench_exes[@]}"; do
  measure "$i" 1 >/dev/null # warm-up, not counted
  small=$(measure "$i" "$small_mib")
  large=$(measure "$i" "$large_mib")
  read -r small_rss small_hwm small_s <<<"$small"
  read -r large_rss large_hwm large_s <<<"$large"
  printf '  %-14s %10s %16s %12s %9s\n' "${bench_names[$i]}" "$small_mib" "$small_rss" "$small_hwm" "$small_s"
  printf '  %-14s %10s %16s %12s %9s\n' "${bench_names[$i]}" "$large_mib" "$large_rss" "$large_hwm" "$large_s"
  ratio=$(awk -v a="$small_rss" -v b="$large_rss" 'BEGIN { printf "%.2f", b / a }')
  echo "  ${bench_names[$i]}: peak at ${large_mib} MiB / peak at ${small_mib} MiB = $ratio (flat: 1.00)"
  mem_cells+=" ${small_rss} / ${large_rss} KiB | $ratio |"
done
if [ -n "${bench_summary:-}" ]; then
  echo "| peak working set, one file of ${small_mib} MiB / ${large_mib} MiB, Passes 1 | max resident set size of the process: ratio large/small | |$mem_cells flat (1.0) |" >>"$bench_summary"
fi

bench_summary_end "One run each, in KiB:"
