# Sourced by the end-to-end scripts that run SHREDIX.EXE on drives made for
# the test (loop-mounted ext2 images, tmpfs) and mapped as Wine drive letters.
# Needs SHREDIX_UNIX_BIN (the build tree) and a test session (WINEPREFIX set).
#
# Provides: skip, fail (and $failed), map, mount_ext2, mount_tmpfs, plant,
# marks, keep/check_kept, log_text/expect_log/expect_no_log, run_shredix,
# and $work (a scratch folder removed at exit) and $install (the
# installation folder, which holds the activity log).

bin=${SHREDIX_UNIX_BIN:?}
exe=$bin/bin/SHREDIX.EXE

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*"; failed=1; }
failed=0
# A command that ends the script (set -e) says so; it would end it without a
# word. Inside functions too (-E); a command substitution or pipeline that
# fails says nothing of its own: the command that used it does.
set -E
trap '[ "$BASH_SUBSHELL" -gt 0 ] || echo "FAIL: stopped at line $LINENO: $BASH_COMMAND"' ERR

work=$(mktemp -d /tmp/sx-e2e.XXXXXX)
links=()
mounts=()
cleanup() {
  local l i
  for l in "${links[@]}"; do rm -f "$l"; done
  # Last mounted first: bind mounts sit on what was mounted before them.
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    mountpoint -q "${mounts[i]}" 2>/dev/null && umount "${mounts[i]}"
  done
  rm -rf "$work"
}
trap cleanup EXIT

need_root() {
  [ "$(id -u)" -eq 0 ] || skip "needs root to mount test drives"
}

# map LETTER UNIX_DIR: the folder appears as drive LETTER: at once.
map() {
  local link="$WINEPREFIX/dosdevices/${1,,}:"
  rm -f "$link"
  ln -s "$2" "$link"
  links+=("$link")
}

mount_tmpfs() { # DIR SIZE
  need_root
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$1" || skip "tmpfs mount refused"
  mounts+=("$1")
}

mount_ext2() { # IMAGE DIR SIZE
  need_root
  command -v losetup >/dev/null && command -v mkfs.ext2 >/dev/null || skip "needs losetup and mkfs.ext2"
  truncate -s "$3" "$1"
  mkfs.ext2 -q -F -b 1024 -m 0 "$1"
  mkdir -p "$2"
  mount -o loop "$1" "$2" || skip "loop mount refused"
  mounts+=("$2")
}

install=$work/install
mkdir -p "$install"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/profile.sh"
set_install_folder "$install"
unattended_profile 1

# plant FILE TAG KIB: a file made of one marker line repeated.
plant() {
  mkdir -p "$(dirname "$1")"
  (set +o pipefail; yes "SXMARK-$2-0123456789abcdef" | head -c "$(( $3 * 1024 ))" >"$1")
}
# marks IMAGE TAG: how many marker lines of TAG the raw image holds.
marks() { grep -a -c "SXMARK-$2-" "$1" || true; }

. "$(dirname "${BASH_SOURCE[0]}")/kept_lib.sh"
expect_log() { # LINE (exact) or, with -p, a prefix
  local log; log=$(log_text)
  if [ "$1" = -p ]; then
    grep -qF -- "$2" <<<"$log" || fail "log lacks a line starting: $2"
  else
    grep -qxF -- "$1" <<<"$log" || fail "log lacks: $1"
  fi
}
expect_no_log() { # TEXT that no line may contain
  ! grep -qF -- "$1" <<<"$(log_text)" || fail "log holds: $1"
}

# run_shredix ARGUMENT [SECONDS]: one start of the program, unattended, with
# a time limit (60 s unless given).
run_shredix() {
  sync
  local rc=0
  timeout "${2:-60}" wine "$exe" "$1" </dev/null >/dev/null 2>"$work/wine.err" || rc=$?
  echo "SHREDIX.EXE $1 -> exit $rc"
  if [ "$rc" -ne 0 ]; then
    fail "exit code $rc"
    # What Wine said on the way out (a crash report, a start that failed).
    sed 's/^/  wine: /' "$work/wine.err" | head -20
  fi
}
