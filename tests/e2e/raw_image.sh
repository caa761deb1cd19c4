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

profile() {
  wine reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v "$1" /t REG_DWORD /d "$2" /f \
    >/dev/null 2>&1 </dev/null
}
profile Confirm 0
profile UI 0
profile Log 0
profile Passes "${PASSES:-1}"

# plant FILE TAG SIZE_KIB: a file made of one marker line repeated.
plant() {
  mkdir -p "$(dirname "$1")"
  (set +o pipefail; yes "SXMARK-$2-$scenario-0123456789" | head -c "$(( $3 * 1024 ))" >"$1")
}
marks() { grep -a -c "SXMARK-$1-$scenario" "$image" || true; }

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
case "$scenario" in
  single_file)
    plant "$mnt/secret.bin" target 1024
    plant "$mnt/neighbour.bin" keep 64; keep "$mnt/neighbour.bin"
    destroyed=(target)
    run_sh_arg='W:\secret.bin'
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

plant "$mnt/control.bin" control 256
sync
rm "$mnt/control.bin"

run_shredix "$run_sh_arg"

fail=0
for f in "${!kept[@]}"; do
  if [ ! -f "$f" ] || [ "$(sha256sum "$f" | cut -d' ' -f1)" != "${kept[$f]}" ]; then
    echo "FAIL: $f was touched"; fail=1
  fi
done
sync
umount "$mnt"

for tag in "${destroyed[@]}"; do
  n=$(marks "$tag")
  echo "markers of $tag left in the raw image: $n"
  [ "$n" -eq 0 ] || fail=1
done
n=$(marks control)
echo "markers of the plainly deleted control file: $n"
if [ "$n" -eq 0 ]; then echo "FAIL: a plain delete left no markers; the check proves nothing"; fail=1; fi
exit $fail
