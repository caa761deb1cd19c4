# Sourced by the benchmarks: a private Wine session in DIR with an unattended
# profile (no confirmation, no progress, no log).
#   bench_session_start DIR
#   bench_build EXE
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
