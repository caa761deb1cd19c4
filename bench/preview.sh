#!/usr/bin/env bash
# How fast the wizard's preview fills on large lists: `SHREDIX.EXE /PREVIEW`
# with a custom item that is a folder of N files of 4 KiB (N = 2,000 and
# 20,000; 200 and 2,000 in quick mode), in interleaved rounds:
#   first   - seconds from the start to the first file record (what the
#             wizard's window shows first), against the whole list: time
#             ratio, goal <= 0.25 at every size (the first page long before
#             the last); the whole preview of a folder of one file is given
#             beside it (the Wine start, the profile and the cleaners' set-up,
#             and the run's count of what it will take, which comes first)
#   whole   - seconds to the last record, against `find` listing the same
#             files with their sizes (the floor of the walk, without Wine):
#             reference rows, and the growth from one size to the next
#             ((preview N2 / preview N1) / (N2 / N1)), flat: 1.0
# Every run must list every file and end complete; the files must be there,
# byte for byte, afterwards (a preview destroys nothing).
#
# Environment: as shred_vs_gnu.sh (SHREDIX_BENCH_QUICK, SHREDIX_BENCH_RUNS,
# SHREDIX_BASELINE_BIN, SHREDIX_BUILD_DIR, SHREDIX_BENCH_BUILD, SHREDIX_BENCH_DIR).
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "preview: $*" >&2; exit 1; }

. "$root/bench/session.sh"
bench_setup
if [ "$bench_quick" = 1 ]; then counts=(200 2000); else counts=(2000 20000); fi
sizes=(1 "${counts[@]}")

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-preview.XXXXXX")
cleanup() { wine_session_stop; rm -rf "$work"; }
trap cleanup EXIT
bench_session_start "$work/session"
bench_summary_start "$work/summary.md"

for n in "${sizes[@]}"; do
  mkdir -p "$work/files$n"
  head -c $((n * 4096)) /dev/urandom >"$work/blob"
  (cd "$work/files$n" && split -b 4096 -a 6 -d "$work/blob" f)
  rm "$work/blob"
  (cd "$work/files$n" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/sums$n"
done

# time_preview INDEX N: one preview of the folder of N files; prints the
# seconds to the first file record and to the last record.
time_preview() {
  local folder
  folder=$(winepath -w "$work/files$2" 2>/dev/null)
  settle
  bench_warm "$1" "$work/warm"
  python3 - "${bench_exes[$1]}" "$folder" "$2" <<'PY'
import subprocess, sys, time
exe, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
items = ["My Temporary Files", "My Temporary Internet Files", "My Recycle Bin", "My Cookies",
         "My Favorites", "My History", "My Recently Used Files", "My Pictures",
         "My Recent Media Player List", "My Auto-Complete History", "My Run History",
         "My Find File History", "My Find Computer History", "My Network Places History"]
# The folder alone: every catalogue item off, whatever the stored profile selects.
settings = "Confirm=0\nUI=0\nLog=0\nPasses=1\n" + "".join("%s=0\n" % item for item in items)
settings += "Folder1=%s\n\n" % folder
start = time.monotonic()
process = subprocess.Popen(["wine", exe, "/PREVIEW"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
process.stdin.write(settings.encode("utf-8"))
process.stdin.flush()
first = last = None
files = 0
complete = False
for raw in process.stdout:
    if raw.startswith(b"F\t"):
        files += 1
        if first is None:
            first = time.monotonic() - start
    if raw.startswith(b"E\t"):
        last = time.monotonic() - start
        complete = raw.startswith(b"E\t1\t")
        break
process.stdin.close()
process.wait(timeout=60)
if not complete or files != count:
    sys.exit("the preview listed %d of %d files (complete: %s)" % (files, count, complete))
print("%.3f %.3f" % (first, last))
PY
}

# time_find N: `find` listing the N files with their sizes.
time_find() {
  local t0 t1
  settle
  t0=$(now)
  find "$work/files$1" -type f -printf '%s %p\n' >/dev/null
  t1=$(now)
  elapsed "$t0" "$t1"
}

echo "Preview of a folder of 4 KiB files, $bench_runs rounds"
bench_describe_builds
for round in $(seq 1 "$bench_runs"); do
  for n in "${sizes[@]}"; do
    for i in "${!bench_exes[@]}"; do
      read -r first whole < <(time_preview "$i" "$n") || die "${bench_names[$i]} failed on $n files"
      bench_add "first$n.$i" "$first"
      bench_add "whole$n.$i" "$whole"
    done
    bench_add "find$n" "$(time_find "$n")"
  done
done
for n in "${sizes[@]}"; do
  (cd "$work/files$n" && find . -type f -print0 | sort -z | xargs -0 sha256sum) | cmp -s - "$work/sums$n" ||
    die "the files of the $n-file folder changed"
done

# first_against_whole N: each build's first record against its own whole
# list (median against median), goal <= 0.25, into the summary too.
first_against_whole() {
  local i f w r met cells=''
  echo "  time ratio first record / whole list, goal <= 0.25:"
  for i in "${!bench_exes[@]}"; do
    f=$(bench_median "first$1.$i")
    w=$(bench_median "whole$1.$i")
    r=$(awk -v f="$f" -v w="$w" 'BEGIN { if (w > 0) printf "%.2f", f / w; else print "n/a" }')
    met=$(awk -v r="$r" 'BEGIN { print (r != "n/a" && r + 0 <= 0.25) ? "met" : "missed" }')
    printf '    %-12s %6s %s\n' "${bench_names[$i]}" "$r" "$met"
    cells+=" $f | $r |"
  done
  echo "| preview of $1 files of 4 KiB: first file record | its own whole list | $(bench_median "whole$1.0") |$cells goal <= 0.25 |" \
    >>"$bench_summary"
}

echo
bench_header
bench_shredix_rows whole1 "preview of 1 file: last record"
for n in "${counts[@]}"; do
  bench_shredix_rows "first$n" "preview of $n files: first file record"
  bench_shredix_rows "whole$n" "preview of $n files: last record"
  bench_row "find$n" "find listing $n files with sizes"
done
for n in "${counts[@]}"; do
  echo
  echo "$n files, first record:"
  first_against_whole "$n"
  echo "$n files, whole list:"
  bench_goal "preview of $n files of 4 KiB: whole list" "find listing the files with sizes" time \
    "whole$n" "find$n" find - -
done
echo
small=${counts[0]} large=${counts[1]}
echo "growth of the whole list from $small to $large files, (preview $large / preview $small) / ($large / $small), flat: 1.0:"
for i in "${!bench_exes[@]}"; do
  awk -v a="$(bench_median "whole$small.$i")" -v b="$(bench_median "whole$large.$i")" -v m="$small" -v n="$large" \
    -v name="${bench_names[$i]}" 'BEGIN { printf "  %-12s %.2f\n", name, (b / a) / (n / m) }'
done

bench_summary_end
