#!/usr/bin/env bash
# No name left behind: after a folder (with nested folders), a pattern and a
# single file are shredded, the raw image of the drive holds none of their
# names, in UTF-8 or in UTF-16, and Sleuth Kit's `fls -rd` lists none of them
# as deleted entries; a control folder removed with `rm -r` shows the names
# would otherwise be found, and what was not named keeps its name and bytes.
#
#   ext2   a loop-mounted ext2 image
#   ntfs   an NTFS image through ntfs-3g
#
# usage: names.sh FILE_SYSTEM      (inside the test session: WINEPREFIX set)
# Exit 77 (skipped) when the image cannot be mounted here.
set -euo pipefail
fs=${1:?file system}
. "$(dirname "$0")/drive_lib.sh"

command -v fls >/dev/null || skip "needs Sleuth Kit's fls"
image=$work/disk.img
mnt=$work/mnt
case "$fs" in
  ext2) mount_ext2 "$image" "$mnt" 32M ;;
  ntfs)
    need_root
    command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null || skip "needs ntfs-3g"
    truncate -s 32M "$image"
    mkntfs -q -F -f "$image" >/dev/null 2>&1 || skip "mkntfs failed"
    mkdir -p "$mnt"
    ntfs-3g "$image" "$mnt" || skip "ntfs-3g mount refused"
    mounts+=("$mnt")
    ;;
  *) echo "unknown file system $fs"; exit 2 ;;
esac
map w "$mnt"

# Names no other byte of the image could hold by chance.
secret=(
  "Secret Plans Folder" "Nested Zebra Directory" "Deeper Okapi Directory"
  "Love Letter To Anna.doc" "Quarterly Embezzlement Ledger.xls" "Tax Evasion Notes Kangaroo.txt"
  "Письмо Анне секрет.txt" "Pattern Matched Wombat.bak" "Pattern Matched Quokka.bak"
  "Lonely Narwhal Diary.txt"
)
control=("Control Giraffe Directory" "Control Platypus File.txt")
mkdir -p "$mnt/Secret Plans Folder/Nested Zebra Directory/Deeper Okapi Directory" "$mnt/pat"
echo a >"$mnt/Secret Plans Folder/Love Letter To Anna.doc"
echo b >"$mnt/Secret Plans Folder/Nested Zebra Directory/Quarterly Embezzlement Ledger.xls"
echo c >"$mnt/Secret Plans Folder/Nested Zebra Directory/Deeper Okapi Directory/Tax Evasion Notes Kangaroo.txt"
echo d >"$mnt/Secret Plans Folder/Письмо Анне секрет.txt"
echo e >"$mnt/pat/Pattern Matched Wombat.bak"
echo f >"$mnt/pat/Pattern Matched Quokka.bak"
echo g >"$mnt/Lonely Narwhal Diary.txt"
# What is not named keeps its name and its bytes.
echo "kept" >"$mnt/pat/Bystander Marmot Notes.txt"; keep "$mnt/pat/Bystander Marmot Notes.txt"
echo "kept" >"$mnt/Lonely Narwhal Diary kept.txt"; keep "$mnt/Lonely Narwhal Diary kept.txt"
mkdir -p "$mnt/control/Control Giraffe Directory"
echo h >"$mnt/control/Control Giraffe Directory/Control Platypus File.txt"
sync

run_shredix 'W:\Secret Plans Folder'
run_shredix 'W:\pat\*.bak'
run_shredix 'W:\Lonely Narwhal Diary.txt'
# The control goes the ordinary way, after the runs.
rm -r "$mnt/control"
check_kept
for kept_name in "Bystander Marmot Notes.txt" "Lonely Narwhal Diary kept.txt"; do
  find "$mnt" -name "$kept_name" | grep -q . || fail "$kept_name lost its name"
done
sync
umount "$mnt"
mounts=()

# count_name IMAGE NAME ENCODING: occurrences of the name in the raw image.
count_name() {
  if [ "$3" = utf8 ]; then
    grep -a -c -F -- "$2" "$1" || true
  else
    printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE | LC_ALL=C grep -a -c -F -f - "$1" || true
  fi
}
# in_kept_folder_record IMAGE NAME: every UTF-16 occurrence of the name lies in
# the unused end of the MFT record of the kept folder "pat".
in_kept_folder_record() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
name = sys.argv[2].encode('utf-16le')
at = data.find(name)
while at >= 0:
    record = at // 1024 * 1024
    head = data[record:record + 1024]
    in_use = struct.unpack('<I', head[24:28])[0]
    if head[:4] != b'FILE' or at - record < in_use or 'pat'.encode('utf-16le') not in head[:in_use]:
        sys.exit(1)
    at = data.find(name, at + 1)
PY
}
listing=$(fls -rd "$image" 2>/dev/null || true)
for name in "${secret[@]}"; do
  for encoding in utf8 utf16; do
    n=$(count_name "$image" "$name" "$encoding")
    [ "$n" -eq 0 ] && continue
    # Wine has no named streams, which on Windows grow a kept folder's NTFS
    # record over the bytes its entries had before they moved out of it: under
    # Wine the matched names may stay there (in the record of "pat", nowhere else).
    if [ "$fs" = ntfs ] && [ "$encoding" = utf16 ] && [[ "$name" == "Pattern Matched"* ]] &&
       in_kept_folder_record "$image" "$name"; then
      echo "note: $name stays in the unused end of the kept folder's record (no named streams here)"
      continue
    fi
    fail "$name is still in the raw image ($encoding, $n times)"
  done
  ! grep -qF -- "$name" <<<"$listing" || fail "fls -rd lists $name"
done
found=0
for name in "${control[@]}"; do
  n=$(( $(count_name "$image" "$name" utf8) + $(count_name "$image" "$name" utf16) ))
  [ "$n" -gt 0 ] && found=1
done
[ "$found" -eq 1 ] || fail "the names of the control removed with rm -r are gone too: the check proves nothing"
if [ "$failed" -ne 0 ]; then
  echo "fls -rd:"; sed 's/^/  /' <<<"$listing"
  echo "activity log:"; log_text | sed 's/^/  /'
fi
exit "$failed"
