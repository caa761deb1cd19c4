# shellcheck shell=bash
# Sourced by the benchmarks (the caller sets root and defines die): a private
# Wine session with an unattended profile, the builds under test, timing,
# medians and the goal lines.
#   bench_session_start DIR   Wine session in DIR, one program kept open
#   bench_build EXE           builds the programs when EXE is missing
#   bench_builds              sets bench_exes/bench_names: the build under test
#                             and, with SHREDIX_BASELINE_BIN, the baseline
#   bench_setup               quick mode, rounds, builds (call first)
#   now / elapsed T0 T1 / settle / bench_warm INDEX DIR
#   bench_add KEY SECONDS     one timing of one row's tool
#   bench_row KEY LABEL       prints the timings of KEY and their median
#   bench_goal ...            prints a row's ratio per build and records it
#   bench_time_start INDEX DIR / bench_start_note ...: the Wine start's share
#   bench_time_shredix INDEX TARGET RUN_DIR LABEL / bench_check_gone RUN_DIR WHO
. "$root/scripts/wine-session.sh"
. "$root/scripts/profile.sh"

bench_session_start() {
  wine_session_start "$1"
  # Wine tears its desktop process down a few seconds after the last program
  # exits, and the next program then waits 2-10 s for a new one. A program
  # kept open for the whole run (ended by wine_session_stop) keeps each
  # SHREDIX.EXE start at ~0.25 s, so the timings measure the work, not Wine.
  wine notepad </dev/null >/dev/null 2>&1 &
  unattended_profile 0
}

# bench_build EXE: builds the programs when EXE is missing, or always with
# SHREDIX_BENCH_BUILD=1.
bench_build() {
  if [ ! -f "$1" ] || [ "${SHREDIX_BENCH_BUILD:-0}" = 1 ]; then
    "$root/scripts/build.sh"
  fi
  [ -f "$1" ] || { echo "no $1 after build" >&2; exit 1; }
}

# The build under test (SHREDIX_BUILD_DIR, default build/) and, when
# SHREDIX_BASELINE_BIN names another build's bin folder, that build too:
# every SHREDIX row then runs both, in the same rounds.
bench_builds() {
  bench_exes=("${SHREDIX_BUILD_DIR:-$root/build}/bin/SHREDIX.EXE")
  bench_names=("SHREDIX.EXE")
  bench_build "${bench_exes[0]}"
  if [ -n "${SHREDIX_BASELINE_BIN:-}" ]; then
    [ -f "$SHREDIX_BASELINE_BIN/SHREDIX.EXE" ] || die "no SHREDIX.EXE in $SHREDIX_BASELINE_BIN"
    bench_exes+=("$(cd "$SHREDIX_BASELINE_BIN" && pwd)/SHREDIX.EXE")
    bench_names+=("baseline")
  fi
}

# Prints which programs are timed: path, size, first bytes of the checksum.
bench_describe_builds() {
  local i
  for i in "${!bench_exes[@]}"; do
    printf '  %-12s %s (%s bytes, sha256 %.12s)\n' "${bench_names[$i]}" "${bench_exes[$i]}" \
      "$(stat -c %s "${bench_exes[$i]}")" "$(sha256sum "${bench_exes[$i]}" | cut -d' ' -f1)"
  done
}

bench_setup() {
  bench_quick=${SHREDIX_BENCH_QUICK:-0}
  bench_runs=${SHREDIX_BENCH_RUNS:-3}
  [[ $bench_runs =~ ^[1-9][0-9]*$ ]] || die "SHREDIX_BENCH_RUNS must be a positive number"
  bench_builds
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# Before every timed run: nothing of the previous run still waiting to be
# written, and no file data left in the page cache (as root), so every run
# starts from the same state. Pages that a running program maps (the Wine
# libraries of the open notepad) stay cached.
settle() {
  sync
  if [ -w /proc/sys/vm/drop_caches ]; then echo 3 >/proc/sys/vm/drop_caches; fi
}

# bench_warm INDEX DIR: after settle, one untimed run of that build on a
# 4 KiB file in DIR (which it must remove) reads the program and the Wine
# libraries it loads back into the page cache. Otherwise each timed start
# pays 0.1-0.15 s more to read them from disk, a cost that only SHREDIX would
# carry (dd's patterns are read back too, and shred and dd are small).
bench_warm() {
  local f=$2/warm.bin win
  mkdir -p "$2"
  head -c 4096 /dev/urandom >"$f"
  win=$(winepath -w "$f" 2>/dev/null)
  wine "${bench_exes[$1]}" "$win" </dev/null >/dev/null 2>&1 || die "${bench_names[$1]} failed on the warm-up file"
  [ ! -e "$f" ] || die "${bench_names[$1]} left its warm-up file"
  sync
}

# bench_time_start INDEX DIR: one timed run of that build on a 4 KiB file
# in DIR, taken like every other run (settled, warmed): mostly the cost of
# starting a Wine process, which every SHREDIX timing includes.
bench_time_start() {
  local f=$2/start.bin win t0 t1 rc=0
  settle
  bench_warm "$1" "$2"
  head -c 4096 /dev/urandom >"$f"
  win=$(winepath -w "$f" 2>/dev/null)
  sync
  t0=$(now)
  wine "${bench_exes[$1]}" "$win" </dev/null >/dev/null 2>&1 || rc=$?
  t1=$(now)
  [ "$rc" -eq 0 ] || die "${bench_names[$1]} exited with $rc on a 4 KiB file"
  [ ! -e "$f" ] || die "${bench_names[$1]} left its 4 KiB file"
  elapsed "$t0" "$t1"
}

# bench_check_gone RUN_DIR WHO: dies unless RUN_DIR is empty (the target
# gone, no renamed leftovers), naming WHO.
bench_check_gone() {
  local left
  left=$(ls -A "$1")
  [ -z "$left" ] || die "$2 left behind: $(echo "$left" | head -n 5 | tr '\n' ' ')"
}

# bench_time_shredix INDEX TARGET RUN_DIR LABEL: one timed run of that build
# on TARGET (a Linux path inside RUN_DIR), settled and warmed like every
# other; dies unless it exits 0 and leaves RUN_DIR empty. Prints seconds.
bench_time_shredix() {
  local win t0 t1 rc=0
  win=$(winepath -w "$2" 2>/dev/null)
  settle
  bench_warm "$1" "$work/warm"
  t0=$(now)
  wine "${bench_exes[$1]}" "$win" </dev/null >/dev/null 2>&1 || rc=$?
  t1=$(now)
  [ "$rc" -eq 0 ] || die "${bench_names[$1]} exited with $rc on $4"
  bench_check_gone "$3" "${bench_names[$1]}"
  elapsed "$t0" "$t1"
}

# --- timings, medians and goals -----------------------------------------------
declare -A bench_times=()

bench_add() { bench_times[$1]="${bench_times[$1]:-} $2"; }

bench_median_of() {
  printf '%s\n' "$@" | sort -g | awk '
    NF { v[++n] = $1 }
    END {
      if (n == 0) print "n/a"
      else if (n % 2) printf "%.3f", v[(n + 1) / 2]
      else printf "%.3f", (v[n / 2] + v[n / 2 + 1]) / 2
    }'
}

# bench_median KEY: the median of KEY's timings.
bench_median() {
  # shellcheck disable=SC2086 # the timings are words
  bench_median_of ${bench_times[$1]:-}
}

bench_header() {
  printf '  %-44s' "run"
  local r
  for r in $(seq 1 "$bench_runs"); do printf ' %8s' "#$r"; done
  printf ' %9s\n' "median"
}

# bench_row KEY LABEL: one line with every timing of KEY and their median.
bench_row() {
  local t
  printf '  %-44s' "$2"
  for t in ${bench_times[$1]:-}; do printf ' %8s' "$t"; done
  printf ' %9s\n' "$(bench_median "$1")"
}

# bench_shredix_rows PREFIX LABEL: the row of every build (keys PREFIX.0,
# PREFIX.1); the baseline's label says so.
bench_shredix_rows() {
  local i label
  for i in "${!bench_exes[@]}"; do
    label=$2
    [ "$i" -eq 0 ] || label+=" [${bench_names[$i]}]"
    bench_row "$1.$i" "$label"
  done
}

# bench_goal WORK AGAINST KIND PREFIX REF_KEY REF_NAME OP GOAL
#   KIND speed: ratio = REF median / SHREDIX median (the share of REF's speed)
#   KIND time:  ratio = SHREDIX median / REF median (how many times REF's time)
# Prints the ratio of every build, "met" or "missed" against the goal (OP is
# >= or <=; "-" for a reference row without a goal), and the same ratio round
# by round (the runs of one round follow each other, so the spread shows how
# much a busy machine moved the figures); appends the row to the markdown
# summary ($bench_summary).
bench_goal() {
  local work=$1 against=$2 kind=$3 prefix=$4 ref=$5 ref_name=$6 op=$7 goal=$8
  local i s r met ref_s cells='' goal_text rounds
  ref_s=$(bench_median "$ref")
  if [ "$op" = - ]; then goal_text="reference"; else goal_text="goal $op $goal"; fi
  if [ "$kind" = speed ]; then
    echo "  speed ratio $ref_name/SHREDIX ($ref_name time / SHREDIX time), $goal_text:"
  else
    echo "  time ratio SHREDIX/$ref_name (SHREDIX time / $ref_name time), $goal_text:"
  fi
  for i in "${!bench_exes[@]}"; do
    s=$(bench_median "$prefix.$i")
    r=$(awk -v s="$s" -v t="$ref_s" -v k="$kind" 'BEGIN {
      if (s <= 0 || t <= 0) { print "n/a"; exit }
      printf "%.2f", (k == "speed") ? t / s : s / t }')
    met=$(awk -v r="$r" -v g="$goal" -v op="$op" 'BEGIN {
      if (r == "n/a" || op == "-") print ""
      else if ((op == ">=" && r + 0 >= g + 0) || (op == "<=" && r + 0 <= g + 0)) print "met"
      else print "missed" }')
    rounds=$(awk -v s="${bench_times[$prefix.$i]:-}" -v t="${bench_times[$ref]:-}" -v k="$kind" 'BEGIN {
      n = split(s, a, " "); split(t, b, " ")
      for (j = 1; j <= n; j++)
        printf "%s%s", (j > 1 ? " " : ""), (a[j] > 0 && b[j] > 0) ? sprintf("%.2f", (k == "speed") ? b[j] / a[j] : a[j] / b[j]) : "n/a"
    }')
    printf '    %-12s %6s %-7s round by round: %s\n' "${bench_names[$i]}" "$r" "$met" "$rounds"
    cells+=" $s | $r |"
  done
  if [ -n "${bench_summary:-}" ]; then
    echo "| $work | $against | $ref_s |$cells $goal_text |" >>"$bench_summary"
  fi
}

# bench_start_note PREFIX REF_KEY REF_NAME START_PREFIX: for a speed row,
# the ratio once the median of the 4 KiB runs (START_PREFIX.i) is taken off
# each build's median: how close the work itself comes to the floor. For
# information only; the goal counts the whole SHREDIX time.
bench_start_note() {
  local i s st r ref_s
  ref_s=$(bench_median "$2")
  echo "  the same without the start, $3 time / (SHREDIX time - 4 KiB run time), for information:"
  for i in "${!bench_exes[@]}"; do
    s=$(bench_median "$1.$i")
    st=$(bench_median "$4.$i")
    r=$(awk -v s="$s" -v st="$st" -v t="$ref_s" 'BEGIN {
      if (s - st <= 0 || t <= 0) print "n/a"; else printf "%.2f", t / (s - st) }')
    printf '    %-12s %6s  (4 KiB run %s s)\n' "${bench_names[$i]}" "$r" "$st"
  done
}

# The markdown summary: SHREDIX_BENCH_SUMMARY collects the goal rows of
# several scripts (bench/all.sh); a script run alone prints its own at the end.
bench_summary_start() { # file for a lone run
  bench_summary_own=0
  if [ -n "${SHREDIX_BENCH_SUMMARY:-}" ]; then
    bench_summary=$SHREDIX_BENCH_SUMMARY
  else
    bench_summary=$1
    bench_summary_own=1
    : >"$bench_summary"
  fi
}

bench_summary_head() {
  local i head="| work | against: ratio | reference s |" rule="|---|---|---|"
  for i in "${!bench_names[@]}"; do
    head+=" ${bench_names[$i]} s | ratio |"
    rule+="---|---|"
  done
  printf '%s goal |\n%s---|\n' "$head" "$rule"
}

bench_summary_end() { # [caption]
  [ "$bench_summary_own" = 1 ] || return 0
  echo
  echo "${1:-Medians of $bench_runs runs, in seconds:}"
  bench_summary_head
  cat "$bench_summary"
}
