#!/usr/bin/env bash
# Runs every benchmark in one go (shred_vs_gnu.sh, wipe_free_space.sh,
# memory.sh) and ends with one markdown table of the goal rows: medians,
# ratios and goals, for the build under test and, with SHREDIX_BASELINE_BIN,
# for the baseline build. The free-space wipe needs root and is skipped
# without it. Takes the same environment as the scripts it runs (see
# bench/README.md).
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "all: $*" >&2; exit 1; }

. "$root/bench/session.sh"
bench_setup

summary=$(mktemp /tmp/shredix-bench-summary.XXXXXX)
trap 'rm -f "$summary"' EXIT
export SHREDIX_BENCH_SUMMARY=$summary

started=$(now)
echo "Shredix benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $(uname -r)"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$bench_quick" = 1 ] && echo "quick mode: small data sets, figures not comparable with a full run"
bench_describe_builds

echo
bash "$root/bench/shred_vs_gnu.sh"
echo
if [ "$(id -u)" -eq 0 ]; then
  bash "$root/bench/wipe_free_space.sh"
else
  echo "free-space wipe skipped: it needs root (loop mount)"
fi
echo
bash "$root/bench/memory.sh"

echo
echo "Summary: medians of $bench_runs runs in seconds (memory: one run, KiB)"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg); whole run $(elapsed "$started" "$(now)") s"
echo
bench_summary_head
cat "$summary"
