#!/usr/bin/env bash
# "My Recycle Bin" proven on the device. Under Wine the Recycle Bin is the
# desktop's trash folder ($XDG_DATA_HOME/Trash: the items in files/, the record
# of where each came from and when in info/NAME.trashinfo); here it lies on a
# loop-mounted ext2 image. Items are sent there by the shell (SHFileOperation
# with undo): a file with a blank in its name, two files of the same name
# (stored as dup.txt and dup.txt-<suffix>), a folder, and one that another
# program holds open without sharing; two more are links, to a file and to an
# empty folder outside the bin, stored as link and record the way Linux file
# managers store links.
# `SHREDIX.EXE CLEAR` with only "My Recycle Bin" selected must then:
#   - leave no marker of an overwritten item and none of their original paths
#     or deletion dates (read from their records beforehand) in the raw image;
#   - leave the links and their targets alone (the file keeps every byte, the
#     empty folder stays) and not empty the Recycle Bin through the shell,
#     which would delete the targets;
#   - count in its summary exactly the items it overwrote, each once;
#   - touch nothing outside the bin (files of the same names stay).
# A control file removed with rm shows that markers would otherwise be found.
#
# usage: recycle_bin.sh      (root: it mounts the image; a Wine prefix of its own)
# Exit 77 (skipped) when mounts cannot be made here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to mount test drives"; exit 77; }

session=$(mktemp -d /tmp/sx-recycle.XXXXXX)
. "$root/scripts/wine-session.sh"
export WINE_SESSION_KEEP_DISPLAY=1
wine_session_start "$session" </dev/null >/dev/null
. "$(dirname "$0")/drive_lib.sh"
holder=
release() { [ -n "$holder" ] && { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }; holder=; }
trap 'release; wine_session_stop; cleanup; rm -rf "$session"' EXIT

image=$work/disk.img
mnt=$work/mnt
mount_ext2 "$image" "$mnt" 32M
map w "$mnt"
# The Recycle Bin of every program started from here on lies on the image.
export XDG_DATA_HOME=$mnt/share
trash=$XDG_DATA_HOME/Trash
mkdir -p "$trash/files" "$trash/info"

traces() { wine "$bin/tests/e2e/traces.exe" "$@" </dev/null 2>/dev/null; }
send() { traces trash "$1" || fail "the shell did not send $1 to the Recycle Bin"; }
field() { sed -n "s/^$1=//p" "$2" | tr -d '\r'; }   # field NAME RECORD

# What stays in the bin: first, so that its deletion dates differ from those
# of the items that are destroyed (the records keep the second).
plant "$mnt/busy/locked.doc" locked 64
send 'W:\busy\locked.doc'
plant "$mnt/outside/precious.txt" precious 64; keep "$mnt/outside/precious.txt"
ln -s "$mnt/outside/precious.txt" "$trash/files/shortcut.txt"
printf '[Trash Info]\nPath=%s\nDeletionDate=2001-02-03T04:05:06\n' "$mnt/desk/shortcut.txt" \
  >"$trash/info/shortcut.txt.trashinfo"
# A link to an empty folder, which a removal of the link's name would remove.
mkdir -p "$mnt/outside/empty folder"
ln -s "$mnt/outside/empty folder" "$trash/files/folder link"
printf '[Trash Info]\nPath=%s\nDeletionDate=2001-02-03T04:05:06\n' "$mnt/desk/folder%20link" \
  >"$trash/info/folder link.trashinfo"
kept_dates=$(cat "$trash"/info/*.trashinfo | sed -n 's/^DeletionDate=//p' | tr -d '\r' | sort -u)
second=$(date +%s); while [ "$(date +%s)" = "$second" ]; do sleep 0.1; done

# The items to destroy.
plant "$mnt/letters/bank letter.doc" letter 200
plant "$mnt/a/dup.txt" dupa 100
plant "$mnt/b/dup.txt" dupb 100
plant "$mnt/project/notes.txt" project1 100
plant "$mnt/project/sub/plan.txt" project2 100
for item in 'W:\letters\bank letter.doc' 'W:\a\dup.txt' 'W:\b\dup.txt' 'W:\project'; do send "$item"; done
# Files of the same names outside the bin, made after the items left.
plant "$mnt/a/dup.txt" bystander 20; keep "$mnt/a/dup.txt"
plant "$mnt/dup.txt" bystander2 20; keep "$mnt/dup.txt"
echo "in the Recycle Bin:"; (cd "$trash" && find . -mindepth 1 | sort | sed 's/^/  /')
[ "$(ls "$trash/files" | grep -c '^dup\.txt')" = 2 ] || fail "the shell did not store both dup.txt"
[ -d "$trash/files/project" ] || fail "the folder is not in the Recycle Bin"

# The original paths and deletion dates the records of those items hold.
traces_of_records=()
for record in "$trash"/info/*.trashinfo; do
  case "$(basename "$record")" in locked.doc.trashinfo|shortcut.txt.trashinfo|"folder link.trashinfo") continue ;; esac
  path=$(field Path "$record"); date=$(field DeletionDate "$record")
  [ -n "$path" ] && [ -n "$date" ] || fail "$record has no path or date"
  grep -qxF -- "$date" <<<"$kept_dates" && fail "test setup: $date is also the date of a kept item"
  # As written (percent-encoded) and as the path it stands for.
  traces_of_records+=("Path=$path" "$(printf '%b' "${path//%/\\x}")" "$date")
done
[ "${#traces_of_records[@]}" = 12 ] || fail "expected 4 records of items to destroy, found $(( ${#traces_of_records[@]} / 3 ))"

# The locked item is held by another program for the whole run.
wine "$bin/tests/e2e/hold_file.exe" "$(winepath -w "$trash/files/locked.doc")" \
  "$(winepath -w "$work/held")" 120 </dev/null >/dev/null 2>&1 &
holder=$!
for _ in $(seq 1 100); do [ -e "$work/held" ] && break; sleep 0.1; done
[ -e "$work/held" ] || fail "could not hold the locked item"

wine reg delete 'HKCU\Software\Quorvane Technologies\Shredix' /f /reg:64 </dev/null >/dev/null 2>&1 || true
unattended_profile 1
profile Passes 1
for item in "My Temporary Files" "My Temporary Internet Files" "My Cookies" "My Favorites" \
            "My History" "My Recently Used Files" "My Pictures" "My Recent Media Player List" \
            "My Auto-Complete History" "My Run History" "My Find File History" \
            "My Find Computer History" "My Network Places History"; do
  profile "$item" 0
done
profile "My Recycle Bin" 1

plant "$mnt/control.bin" control 256
sync
rm "$mnt/control.bin"

wine_session_check_home || { fail "the prefix reaches outside the test"; exit 1; }
sync
rc=0
shown=$(timeout 300 wine "$bin/tests/e2e/run_answering.exe" "$(winepath -w "$exe")" 'C:\' CLEAR \
        </dev/null 2>/dev/null) || rc=$?
echo "SHREDIX.EXE CLEAR -> exit $rc"
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ -z "$shown" ] || fail "the unattended run showed: $shown"
release

echo "left in the Recycle Bin:"; (cd "$trash" && find . -mindepth 1 | sort | sed 's/^/  /')
left_files=$(ls -A "$trash/files" | sort | tr '\n' ' ')
left_info=$(ls -A "$trash/info" | sort | tr '\n' ' ')
[ "$left_files" = "folder link locked.doc shortcut.txt " ] || fail "the bin's items left: $left_files"
[ "$left_info" = "folder link.trashinfo locked.doc.trashinfo shortcut.txt.trashinfo " ] ||
  fail "the bin's records left: $left_info"
[ -L "$trash/files/shortcut.txt" ] && [ "$(readlink "$trash/files/shortcut.txt")" = "$mnt/outside/precious.txt" ] ||
  fail "the file link in the bin was changed"
[ -L "$trash/files/folder link" ] || fail "the folder link in the bin was changed"
[ -d "$mnt/outside/empty folder" ] || fail "the empty folder a link in the bin leads to was removed"
check_kept

expect_log -p "Shredix Recycle Bin cleaning started "
expect_log -p "A sharing violation occurred while accessing file "
expect_log -p "Link "
expect_log -p "The Recycle Bin is not emptied: "
# Four of the seven items were overwritten: the file, both dup.txt and the folder.
summary=$(log_text | sed -n '/^Shredix Recycle Bin cleaning started/,$p' | grep '^Successfully processed ' || true)
[ "$summary" = "Successfully processed 4 of 7 items (57%)" ] || fail "summary: ${summary:-none}"
echo "activity log:"; log_text | sed 's/^/  /'

sync
wine_session_stop
for m in "${mounts[@]}"; do umount "$m" || fail "could not unmount $m"; done
mounts=()
for tag in letter dupa dupb project1 project2; do
  n=$(marks "$image" "$tag")
  echo "markers of $tag left in the raw image: $n"
  [ "$n" -eq 0 ] || fail "$n markers of $tag are still in the raw image"
done
for tag in locked precious bystander bystander2 control; do
  n=$(marks "$image" "$tag")
  echo "markers of $tag (must survive): $n"
  [ "$n" -gt 0 ] || fail "the markers of $tag are gone from the raw image"
done
for text in "${traces_of_records[@]}"; do
  n=$(grep -a -c -F -- "$text" "$image" || true)
  echo "\"$text\" in the raw image: $n"
  [ "$n" -eq 0 ] || fail "a record's \"$text\" is still in the raw image"
done
exit "$failed"
