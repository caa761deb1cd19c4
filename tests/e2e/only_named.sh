#!/usr/bin/env bash
# Only what was named is destroyed. Each scenario builds a small ext2 image,
# mapped as drive W:, holding what the user names next to what must survive
# (link targets, look-alike names, other hard links, the user's own files),
# runs SHREDIX.EXE unattended and checks both sides: the named files' markers
# are gone from the raw image, everything else keeps every byte.
#
# usage: only_named.sh SCENARIO      (inside the test session: WINEPREFIX set)
# Exit 77 (skipped) when loop devices cannot be used here.
set -euo pipefail
scenario=${1:?scenario}
. "$(dirname "$0")/drive_lib.sh"

image=$work/disk.img
mnt=$work/mnt
outside=$work/outside    # a folder off the drive
mkdir -p "$outside"
size=32M
[ "$scenario" = sparse_file ] && size=64M
mount_ext2 "$image" "$mnt" "$size"
map w "$mnt"

gone=()       # tags whose markers must be gone from the image
stay=()       # tags whose markers must still be in the image

case "$scenario" in
  file_link_in_folder)
    plant "$outside/target.bin" outfile 300; keep "$outside/target.bin"
    plant "$mnt/named/own.bin" own 200
    ln -s "$outside/target.bin" "$mnt/named/link.bin"
    run_shredix 'W:\named'
    gone=(own); stay=(none)
    [ -L "$mnt/named/link.bin" ] || fail "the link itself is gone (Wine cannot remove a link safely)"
    # The link is named (inside the folder) and left: not destroyed.
    expect_log "Successfully processed 1 of 2 items (50%)"
    expect_log -p 'Link W:\named\link.bin to '
    ;;

  pattern_and_named_file_link)
    plant "$mnt/away/target.bin" away 300; keep "$mnt/away/target.bin"
    plant "$mnt/pat/own.bin" own 200
    ln -s ../away/target.bin "$mnt/pat/link.bin"
    ln -s away/target.bin "$mnt/named.bin"
    run_shredix 'W:\pat\*.bin'
    expect_log "Successfully processed 1 of 2 items (50%)"
    run_shredix 'W:\named.bin'
    expect_log "Successfully processed 0 of 1 items (0%)"
    gone=(own); stay=(away)
    ;;

  folder_link_to_empty_folder)
    mkdir -p "$mnt/empty target" "$mnt/named/sub"
    plant "$mnt/named/sub/own.bin" own 100
    ln -s "../empty target" "$mnt/named/dirlink"
    run_shredix 'W:\named'
    gone=(own)
    [ -d "$mnt/empty target" ] || fail "the empty folder the link points to was removed"
    ;;

  root_spellings)
    plant "$mnt/docs/a.bin" docs 200; keep "$mnt/docs/a.bin"
    plant "$mnt/top.bin" top 200; keep "$mnt/top.bin"
    for spelling in 'W:/' 'W:\\' 'W:\.' 'W:\docs\..'; do
      run_shredix "$spelling"
      expect_log -p "Step 1: Disk Wiper is preparing to clean up W: drive ... started "
    done
    stay=(docs top)
    ;;

  unrepresentable_argument)
    plant "$mnt/u/Привет.txt" privet 200
    plant "$mnt/u/abcdef.txt" abcdef 100; keep "$mnt/u/abcdef.txt"
    plant "$mnt/u/xyz.txt" xyz 100; keep "$mnt/u/xyz.txt"
    plant "$mnt/u/日本語.txt" cjk 100; keep "$mnt/u/日本語.txt"
    run_shredix 'W:\u\Привет.txt'
    [ ! -e "$mnt/u/Привет.txt" ] || fail "the named file is still there"
    expect_log "Successfully processed 1 of 1 items (100%)"
    gone=(privet); stay=(abcdef xyz cjk)
    ;;

  unicode_names)
    names=(Привет Ελληνικά 日本語 中文文件 한국어 😀emoji Ünïcödé café naïve Ærø
           señor Łódź čeština Ωmega ключ 文件夹 żółw ğüş)
    i=0
    for n in "${names[@]}"; do plant "$mnt/мир/$n.bin" "u$i" 40; i=$((i + 1)); done
    plant "$mnt/мир/Папка/глубже/файл.bin" deep 40
    plant "$mnt/мир/目录/文件.bin" cjkdeep 40
    plant "$mnt/мир2.bin" neighbour 40; keep "$mnt/мир2.bin"
    # A file held open first: its failure line must name it in UTF-8.
    held='W:\мир\Ελληνικά.bin'
    wine "$bin/tests/e2e/hold_file.exe" "$held" "$(winepath -w "$work/held" 2>/dev/null)" 60 \
      </dev/null >/dev/null 2>&1 &
    holder=$!
    for _ in $(seq 1 100); do [ -e "$work/held" ] && break; sleep 0.1; done
    run_shredix 'W:\мир'
    kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true
    expect_log "A sharing violation occurred while accessing file W:\\мир\\Ελληνικά.bin."
    expect_log "Successfully processed 19 of 20 items (95%)"
    iconv -f UTF-8 -t UTF-8 "$install/Shredix.log" >/dev/null 2>&1 || fail "the log is not UTF-8"
    run_shredix 'W:\мир'
    [ ! -e "$mnt/мир" ] || fail "the folder is still there: $(cd "$mnt" && find мир)"
    expect_log "Successfully processed 1 of 1 items (100%)"
    gone=(deep cjkdeep); for i in $(seq 0 19); do gone+=("u$i"); done
    stay=(neighbour)
    ;;

  trailing_dot)
    plant "$mnt/d/secret." dotted 200
    plant "$mnt/d/secret" plain 200; keep "$mnt/d/secret"
    run_shredix 'W:\d\secret.'
    [ ! -e "$mnt/d/secret." ] || fail "secret. is still there"
    expect_log "Successfully processed 1 of 1 items (100%)"
    gone=(dotted); stay=(plain)
    ;;

  hard_link)
    plant "$mnt/h/shared.bin" shared 300
    plant "$mnt/h/own.bin" own 200
    mkdir -p "$mnt/elsewhere"
    ln "$mnt/h/shared.bin" "$mnt/elsewhere/other name.bin"; keep "$mnt/elsewhere/other name.bin"
    run_shredix 'W:\h'
    [ ! -e "$mnt/h/shared.bin" ] || fail "the named hard link is still there"
    expect_log -p 'File W:\h\shared.bin has other names'
    expect_log "Successfully processed 1 of 2 items (50%)"
    gone=(own); stay=(shared)
    ;;

  passes_out_of_range)
    plant "$mnt/p/neighbour.bin" neighbour 64; keep "$mnt/p/neighbour.bin"
    i=0
    for value in 0 4294967291 4294967295 1000000; do
      plant "$mnt/p/file$i.bin" "pass$i" 64
      profile Passes "$value"
      run_shredix "W:\\p\\file$i.bin" 120
      gone+=("pass$i"); i=$((i + 1))
    done
    profile Passes 1
    stay=(neighbour)
    ;;

  wiper_sweep)
    mkdir -p "$mnt/docs"
    for f in Xnotes.tmp XMAS.tmp X12345.TMP docs/X00042.tmp; do plant "$mnt/$f" "user${f//[^A-Za-z0-9]/}" 20; keep "$mnt/$f"; done
    plant "$outside/off.txt" off 20; keep "$outside/off.txt"
    ln -s "$outside/off.txt" "$mnt/XLNK.tmp"
    ln -s "$outside/off.txt" "$mnt/X00009.tmp"
    : >"$mnt/X00001.tmp"
    wine cmd /c attrib +h 'W:\X00001.tmp' </dev/null >/dev/null 2>&1
    run_shredix 'W:'
    [ ! -e "$mnt/X00001.tmp" ] || fail "the hidden leftover fill file X00001.tmp is still there"
    ;;

  quoted_path)
    plant "$mnt/a b.txt" blank 200
    plant "$mnt/a b.txt.bak" lookalike 100; keep "$mnt/a b.txt.bak"
    plant "$mnt/a" short 100; keep "$mnt/a"
    # wine hands an argument with a blank over in quotes, as Explorer's "%1" does.
    run_shredix 'W:\a b.txt'
    [ ! -e "$mnt/a b.txt" ] || fail "the quoted file is still there"
    gone=(blank); stay=(lookalike short)
    ;;

  sparse_file)
    # 1 GiB of which a few MiB hold data, on a drive with far less free space.
    truncate -s 1G "$mnt/sparse.bin"
    for at in 0 300 700 1023; do
      (set +o pipefail; yes "SXMARK-sparse-0123456789abcdef" | head -c $((1 << 20))) |
        dd of="$mnt/sparse.bin" bs=1M seek="$at" conv=notrunc status=none
    done
    plant "$mnt/after.bin" after 100
    plant "$mnt/neighbour.txt" neighbour 100; keep "$mnt/neighbour.txt"
    sync
    free_before=$(stat -f -c '%f %S' "$mnt" | awk '{ print $1 * $2 }')
    run_shredix 'W:\*.bin' 300
    free_after=$(stat -f -c '%f %S' "$mnt" | awk '{ print $1 * $2 }')
    echo "free bytes: before $free_before, after $free_after"
    [ "$free_after" -gt "$free_before" ] || fail "the drive's free space was eaten"
    gone=(sparse after)
    ;;

  device_names)
    mkdir -p "$mnt/dev"
    for f in nul.txt con CON.log com1; do plant "$mnt/dev/$f" "dev${f//[^A-Za-z0-9]/}" 20; keep "$mnt/dev/$f"; done
    for arg in 'NUL' 'CON' 'COM1' 'nul.txt' 'W:\dev\con' 'W:\dev\COM1\x'; do
      # From a folder of the test drive, answering the message it shows.
      rc=0
      shown=$(timeout 150 wine "$bin/tests/e2e/run_answering.exe" "$(winepath -w "$exe")" 'W:\dev' "$arg" \
              </dev/null 2>/dev/null) || rc=$?
      echo "SHREDIX.EXE $arg -> exit $rc"
      [ "$rc" -eq 0 ] || fail "exit code $rc"
      # A device exists: the message says why it is not taken.
      grep -qF "Shredix Message|Item $arg is skipped: it names a device." <<<"$shown" ||
        fail "no message for $arg: $shown"
      expect_log "Item $arg is skipped: it names a device."
    done
    ;;

  own_log_in_current_folder)
    plant "$mnt/cwd/Shredix.log" userlog 20; keep "$mnt/cwd/Shredix.log"
    plant "$mnt/cwd/doomed.bin" doomed 100
    rc=0
    (cd "$mnt/cwd" && timeout 60 wine "$exe" 'doomed.bin' </dev/null >/dev/null 2>&1) || rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc"
    gone=(doomed); stay=(userlog)
    ;;

  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

check_kept
if [ "$failed" -ne 0 ]; then
  echo "activity log:"; log_text | sed 's/^/  /'
fi
echo "left on the drive:"; (cd "$mnt" && find . -mindepth 1 ! -path './lost+found*' | sort | sed 's/^/  /')
sync
umount "$mnt"
for tag in "${gone[@]}"; do
  n=$(marks "$image" "$tag")
  [ "$n" -eq 0 ] || fail "$n markers of $tag are still in the raw image"
done
for tag in "${stay[@]}"; do
  [ "$tag" = none ] && continue
  n=$(marks "$image" "$tag")
  [ "$n" -gt 0 ] || fail "the markers of $tag (not named) are gone from the raw image"
done
exit "$failed"
