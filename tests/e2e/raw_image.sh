#!/usr/bin/env bash
# Destruction proven on the device: a small ext2 image is loop-mounted and
# mapped as Wine drive W:, files full of marker bytes are planted and synced to
# the image, SHREDIX.EXE destroys what it is given, and after unmounting the raw
# image must hold no marker of a destroyed file, while files outside what was
# named keep every byte and a control file removed by a plain delete still
# leaves its markers behind (so the check can fail).
#
# usage: raw_image.sh SCENARIO      (run inside the test session: WINEPREFIX set)
# Exit 77 (skipped) when loop devices cannot be used here.
set -euo pipefail

scenario=${1:?scenario}
bin=${SHREDIX_UNIX_BIN:?}
exe=$bin/bin/SHREDIX.EXE

if [ "$(id -u)" -ne 0 ] || ! command -v losetup >/dev/null || ! command -v mkfs.ext2 >/dev/null; then
  echo "skipped: needs root, losetup and mkfs.ext2"
  exit 77
fi

work=$(mktemp -d /tmp/sx-raw.XXXXXX)
image=$work/disk.img
mnt=$work/mnt
drive="$WINEPREFIX/dosdevices/w:"
cleanup() {
  rm -f "$drive"
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$mnt"
truncate -s 32M "$image"
mkfs.ext2 -q -F -b 1024 "$image"
mount -o loop "$image" "$mnt" || { echo "skipped: loop mount refused"; exit 77; }
ln -sfn "$mnt" "$drive"

install=$work/install
mkdir -p "$install"
. "$(dirname "$0")/../../scripts/profile.sh"
set_install_folder "$install"

unattended_profile 1
profile Passes "${PASSES:-1}"

# plant FILE TAG SIZE_KIB: a file made of one marker line repeated.
plant() {
  mkdir -p "$(dirname "$1")"
  (set +o pipefail; yes "SXMARK-$2-$scenario-0123456789" | head -c "$(( $3 * 1024 ))" >"$1")
}
marks() { grep -a -c "SXMARK-$1-$scenario" "$image" || true; }

# Holds a file open without write sharing until the run is over.
hold() {
  wine "$bin/tests/e2e/hold_file.exe" "$1" "$(winepath -w "$work/held" 2>/dev/null)" 60 \
    </dev/null >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1 100); do [ -e "$work/held" ] && return; sleep 0.1; done
  echo "FAIL: could not hold $1"; exit 1
}
holder=

run_shredix() {
  sync
  echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
  local rc=0
  wine "$exe" "$1" </dev/null >/dev/null 2>&1 || rc=$?
  echo "SHREDIX.EXE $1 -> exit $rc"
  [ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; exit 1; }
}

# Kept files are compared byte for byte before the image is unmounted.
declare -A kept=()
keep() { kept[$1]=$(sha256sum "$1" | cut -d' ' -f1); }

destroyed=()   # tags whose markers must be gone
survivors=()   # tags whose markers must still be there
log_lines=()   # lines the activity log must hold
case "$scenario" in
  single_file)
    plant "$mnt/secret.bin" target 1024
    plant "$mnt/neighbour.bin" keep 64; keep "$mnt/neighbour.bin"
    destroyed=(target)
    argument='W:\secret.bin'
    log_lines=("Successfully processed 1 of 1 items (100%)")
    ;;
  folder_tree)
    plant "$mnt/tree/top.bin" tree1 300
    plant "$mnt/tree/a/one.bin" tree2 200
    plant "$mnt/tree/a/b/c/deep.bin" tree3 100
    plant "$mnt/tree/a/b/empty.bin" tree4 0
    mkdir -p "$mnt/tree/empty folder"
    plant "$mnt/tree.bin" keep 64; keep "$mnt/tree.bin"
    plant "$mnt/other/tree/same name.bin" keep2 64; keep "$mnt/other/tree/same name.bin"
    destroyed=(tree1 tree2 tree3)
    argument='W:\tree'
    log_lines=("Successfully processed 4 of 4 items (100%)")
    ;;
  pattern)
    plant "$mnt/docs/a.bak" bak1 200
    plant "$mnt/docs/b.BAK" bak2 200
    plant "$mnt/docs/old.bak/inside.txt" bak3 100
    plant "$mnt/docs/keep.txt" keep 64; keep "$mnt/docs/keep.txt"
    plant "$mnt/docs/sub/c.bak" keep2 64; keep "$mnt/docs/sub/c.bak"
    destroyed=(bak1 bak2 bak3)
    argument='W:\docs\*.bak'
    log_lines=("Successfully processed 3 of 3 items (100%)")
    ;;
  readonly_folder)
    plant "$mnt/ro/file.bin" ro1 200
    plant "$mnt/ro/inner/file.bin" ro2 200
    wine cmd /c attrib +r 'W:\ro\inner\file.bin' </dev/null >/dev/null 2>&1
    wine cmd /c attrib +r 'W:\ro\inner' </dev/null >/dev/null 2>&1
    wine cmd /c attrib +r 'W:\ro' </dev/null >/dev/null 2>&1
    destroyed=(ro1 ro2)
    argument='W:\ro'
    log_lines=("Successfully processed 2 of 2 items (100%)")
    ;;
  locked_file)
    plant "$mnt/busy/free1.bin" free1 200
    plant "$mnt/busy/sub/free2.bin" free2 200
    plant "$mnt/busy/sub/locked.bin" locked 64; keep "$mnt/busy/sub/locked.bin"
    hold 'W:\busy\sub\locked.bin'
    destroyed=(free1 free2)
    survivors=(locked)
    argument='W:\busy'
    log_lines=("A sharing violation occurred while accessing file W:\busy\sub\locked.bin."
               "Error is ignored because 'No User Interaction' configuration option selected. Shredixing continued for other files."
               "Successfully processed 2 of 3 items (66%)")
    ;;
  links)
    plant "$mnt/elsewhere/precious.bin" linked 200; keep "$mnt/elsewhere/precious.bin"
    plant "$mnt/elsewhere/deeper/more.bin" linked2 100; keep "$mnt/elsewhere/deeper/more.bin"
    plant "$mnt/named/mine.bin" mine 200
    plant "$mnt/named/sub/mine2.bin" mine2 100
    ln -s ../elsewhere "$mnt/named/sub/to-elsewhere"
    ln -s "$mnt/named" "$mnt/named/sub/loop"
    destroyed=(mine mine2)
    survivors=(linked linked2)
    argument='W:\named'
    # The link to an ancestor is named (it lies in the folder) and is left:
    # not destroyed. (to-elsewhere leads nowhere; Wine does not list it.)
    log_lines=("Link W:\named\sub\loop to W:\named was not followed and is left in place."
               "Successfully processed 2 of 3 items (66%)")
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

plant "$mnt/control.bin" control 256
sync
rm "$mnt/control.bin"

run_shredix "$argument"
[ -n "$holder" ] && { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }

fail=0
for f in "${!kept[@]}"; do
  if [ ! -f "$f" ] || [ "$(sha256sum "$f" | cut -d' ' -f1)" != "${kept[$f]}" ]; then
    echo "FAIL: $f was touched"; fail=1
  fi
done
log=$(sed 's/\r$//' "$install/Shredix.log" 2>/dev/null || true)
for line in "${log_lines[@]}"; do
  grep -qxF -- "$line" <<<"$log" || { echo "FAIL: log lacks: $line"; fail=1; }
done
[ "$fail" -eq 0 ] || { echo "activity log:"; sed 's/^/  /' <<<"$log"; }
echo "left on the drive:"; (cd "$mnt" && find . -mindepth 1 ! -path './lost+found*' | sort | sed 's/^/  /')
sync
umount "$mnt"

for tag in "${destroyed[@]}"; do
  n=$(marks "$tag")
  echo "markers of $tag left in the raw image: $n"
  [ "$n" -eq 0 ] || fail=1
done
for tag in "${survivors[@]}"; do
  n=$(marks "$tag")
  echo "markers of $tag (not named, must survive): $n"
  [ "$n" -gt 0 ] || fail=1
done
n=$(marks control)
echo "markers of the plainly deleted control file: $n"
if [ "$n" -eq 0 ]; then echo "FAIL: a plain delete left no markers; the check proves nothing"; fail=1; fi
exit $fail
