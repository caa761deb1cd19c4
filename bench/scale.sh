#!/usr/bin/env bash
# How the cost per file holds as folders grow: SHREDIX.EXE (Passes 1, under
# Wine) against GNU shred -n 3 -u on the same files, in interleaved rounds
# (1 by default: the large rows take minutes each):
#   files N  - N files of 4 KiB in one folder, for N = 2,000 and 20,000
#              (and 200,000 with SHREDIX_BENCH_HUGE=1); shred gets all of
#              them in one invocation, then rmdir
#   tree     - 20,000 files of 4 KiB in 2,000 folders five levels deep;
#              shred on every file, then rm -r of the folders
# Besides the time ratios, "growth" compares how much each tool's time grew
# from one row to the next: (SHREDIX N2 / SHREDIX N1) / (shred N2 / shred N1).
# See bench/README.md.
#
# Environment: as shred_vs_gnu.sh, plus
#   SHREDIX_BENCH_HUGE=1      also the 200,000-file row
#   SHREDIX_BENCH_RUNS=N      rounds per row (default 1 here)
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "scale: $*" >&2; exit 1; }

export SHREDIX_BENCH_RUNS=${SHREDIX_BENCH_RUNS:-1}
. "$root/bench/session.sh"
bench_setup
if [ "$bench_quick" = 1 ]; then
  counts=(200 2000); tree_files=2000; tree_folders=200
else
  counts=(2000 20000); tree_files=20000; tree_folders=2000
  [ "${SHREDIX_BENCH_HUGE:-0}" = 1 ] && counts+=(200000)
fi

parent=${SHREDIX_BENCH_DIR:-/tmp}
mkdir -p "$parent"
work=$(mktemp -d "$parent/shredix-scale.XXXXXX")
master=$work/master
run=$work/run
cleanup() { wine_session_stop; rm -rf "$work"; }
trap cleanup EXIT
bench_session_start "$work/session"
profile Passes 1
bench_summary_start "$work/summary.md"

# --- data -------------------------------------------------------------------
mkdir -p "$master" "$run"
make_files() { # folder count
  mkdir -p "$1"
  head -c $(($2 * 4096)) /dev/urandom >"$work/blob"
  (cd "$1" && split -b 4096 -a 6 -d "$work/blob" f)
  rm "$work/blob"
}
for n in "${counts[@]}"; do make_files "$master/files$n" "$n"; done
# The tree: folders five levels deep (a/b/c/d/e, fanning out evenly), the
# files spread over all of them.
python3 - "$master/tree" "$tree_files" "$tree_folders" <<'PY'
import os, sys
top, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
paths, level = [], [top]
os.makedirs(top)
per = max(2, round(folders ** (1 / 5)))
while len(paths) < folders and level:
    nxt = []
    for p in level:
        for i in range(per):
            if len(paths) >= folders: break
            q = os.path.join(p, "d%02d" % i)
            os.mkdir(q); paths.append(q); nxt.append(q)
    level = nxt
for i in range(files):
    with open(os.path.join(paths[i % len(paths)], "f%06d" % i), "wb") as f:
        f.write(os.urandom(4096))
PY
[ "$(find "$master/tree" -type f | wc -l)" -eq "$tree_files" ] || die "bad tree"

fresh_copy() { # data set; prints the copy's path
  [ -z "$(ls -A "$run")" ] || die "run folder not empty"
  cp -r "$master/$1" "$run/$1"
  echo "$run/$1"
}
check_gone() { bench_check_gone "$run" "$1"; }

time_shredix() { # build index, data set
  local target
  target=$(fresh_copy "$2")
  bench_time_shredix "$1" "$target" "$run" "$2"
}

time_shred() { # data set
  local target t0 t1
  target=$(fresh_copy "$1")
  settle
  t0=$(now)
  find "$target" -type f -exec shred -n 3 -u {} +
  rm -r "$target"
  t1=$(now)
  check_gone "shred"
  elapsed "$t0" "$t1"
}

# growth PREFIX1 PREFIX2 REF1 REF2 LABEL: how much more SHREDIX's time grew
# than shred's between two rows, per build.
growth() {
  local i a b c d g cells=''
  c=$(bench_median "$3"); d=$(bench_median "$4")
  for i in "${!bench_exes[@]}"; do
    a=$(bench_median "$1.$i"); b=$(bench_median "$2.$i")
    g=$(awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" 'BEGIN {
      if (a <= 0 || c <= 0 || d <= 0) print "n/a"; else printf "%.2f", (b / a) / (d / c) }')
    printf '    %-12s growth against shred, %s: %s (SHREDIX %s -> %s s, shred %s -> %s s)\n' \
      "${bench_names[$i]}" "$5" "$g" "$a" "$b" "$c" "$d"
    cells+=" $a -> $b | $g |"
  done
  [ -z "${bench_summary:-}" ] ||
    echo "| growth, $5 | shred $c -> $d s: (SHREDIX growth) / (shred growth) | - |$cells goal <= 1.1 |" >>"$bench_summary"
}

echo "SHREDIX.EXE against GNU shred as folders grow   (work folder: $work)"
echo "$bench_runs round(s) per row, the tools interleaved in each round; seconds"
bench_describe_builds

round() { # data set
  local i t
  for i in "${!bench_exes[@]}"; do t=$(time_shredix "$i" "$1"); bench_add "$1.$i" "$t"; done
  t=$(time_shred "$1"); bench_add "$1.shred" "$t"
}

for n in "${counts[@]}"; do
  echo
  echo "$n files of 4 KiB in one folder, Passes 1 (3 patterns)"
  for r in $(seq 1 "$bench_runs"); do round "files$n"; done
  bench_header
  bench_shredix_rows "files$n" "SHREDIX.EXE, Passes 1"
  bench_row "files$n.shred" "shred -n 3 -u, rmdir"
  bench_goal "$n files of 4 KiB in one folder, Passes 1" \
    "GNU \`shred -n 3 -u\` on the same files: time ratio SHREDIX/shred" \
    time "files$n" "files$n.shred" shred "<=" 1.0
done
for k in $(seq 1 $((${#counts[@]} - 1))); do
  a=${counts[$((k - 1))]}; b=${counts[$k]}
  growth "files$a" "files$b" "files$a.shred" "files$b.shred" "$a to $b files"
done

echo
echo "$tree_files files of 4 KiB in $tree_folders folders five levels deep, Passes 1"
for r in $(seq 1 "$bench_runs"); do round tree; done
bench_header
bench_shredix_rows tree "SHREDIX.EXE, Passes 1"
bench_row tree.shred "shred -n 3 -u on every file, rm -r"
bench_goal "$tree_files files in $tree_folders folders, Passes 1" \
  "GNU \`shred -n 3 -u\` on every file, then \`rm -r\`: time ratio SHREDIX/shred" \
  time tree tree.shred shred "<=" 1.0

bench_summary_end
