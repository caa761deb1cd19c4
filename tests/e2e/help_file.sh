#!/usr/bin/env bash
# Shredix.chm as built: a compiled HTML Help file (7-Zip unpacks it) whose
# table of contents and index lead to pages it holds, whose pages link only to
# pages it holds, and which covers every topic a user needs, in the words the
# programs use.
#
# usage: help_file.sh CHM
set -euo pipefail
chm=${1:?path of Shredix.chm}
command -v 7z >/dev/null || { echo "skipped: 7z is missing (Debian package p7zip-full)"; exit 77; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }

work=$(mktemp -d /tmp/sx-help.XXXXXX)
trap 'rm -rf "$work"' EXIT

[ "$(head -c 4 "$chm")" = ITSF ] || fail "$chm is not a compiled HTML Help file"
7z x -y -o"$work" "$chm" >/dev/null || { echo "FAIL: 7-Zip cannot unpack $chm"; exit 1; }
pages=$(cd "$work" && ls ./*.html | sed 's|^\./||' | sort)
echo "pages: $(wc -l <<<"$pages")"

# Every target of the contents, the index and the pages' own links exists.
for list in Shredix.hhc Shredix.hhk; do
  [ -f "$work/$list" ] || { fail "no $list in the help file"; continue; }
  targets=$(grep -io 'name="Local" value="[^"]*"' "$work/$list" | sed 's/.*value="//; s/"$//; s/#.*//' | sort -u)
  [ -n "$targets" ] || fail "$list names no page"
  for t in $targets; do [ -f "$work/$t" ] || fail "$list points to $t, which is not in the help file"; done
  echo "$list: $(wc -l <<<"$targets") pages named, all present"
done
for page in $pages; do
  for t in $(grep -o 'href="[^"]*"' "$work/$page" | sed 's/href="//; s/"$//; s/#.*//' | sort -u); do
    [ -z "$t" ] || [ -f "$work/$t" ] || fail "$page links to $t, which is not in the help file"
  done
done
# Every picture a page shows is in the help file.
for page in $pages; do
  for t in $(grep -o 'src="[^"]*"' "$work/$page" | sed 's/src="//; s/"$//' | sort -u); do
    [ -f "$work/$t" ] || fail "$page shows $t, which is not in the help file"
  done
done
for page in $pages; do
  grep -q "$page" "$work/Shredix.hhc" || fail "$page is not in the table of contents"
done

# The words of each page, markup removed, blanks squeezed.
declare -A words=()
for page in $pages; do
  words[$page]=$(sed 's/<[^>]*>/ /g; s/&times;/x/g; s/&quot;/"/g; s/&amp;/\&/g; s/&lt;/</g; s/&gt;/>/g' \
    "$work/$page" | tr -s ' \r\n\t' ' ')
done
# expect PAGE PHRASE: the page says it.
expect() {
  [ -n "${words[$1]+set}" ] || { fail "no page $1"; return; }
  [[ "${words[$1]}" == *"$2"* ]] || fail "$1 does not say: $2"
}

while IFS='|' read -r page phrase; do
  [ -n "$page" ] && expect "$page" "$phrase"
done <<'EOF'
index.html|overwritten in place
index.html|zeros, once with bytes of value 0xFF and once with pseudo-random bytes
index.html|scratch name
limits.html|Journaling file systems
limits.html|$LogFile
limits.html|wear levelling
limits.html|Backups
limits.html|Shadow copies
limits.html|A file with a second name
commandline.html|SHREDIX.EXE [argument]
commandline.html|CLEAR
commandline.html|/? , -? , help
commandline.html|a pattern with * or ?
commandline.html|Maximum length is exceeded for the file or folder name
commandline.html|taken without them
commandline.html|Exit code
explorer.html|Wipe free space with Shredix
explorer.html|"C:\Program Files\Shredix\SHREDIX.EXE" "%1"
dialogs.html|Shredix Confirm
dialogs.html|Recovery becomes impossible!
dialogs.html|Settings
dialogs.html|Shredix Message
dialogs.html|Abort
dialogs.html|Retry
dialogs.html|Ignore
dialogs.html|Shredixing...
dialogs.html|Shredix Wiping...
autocleaner.html|Are you sure you want to run Auto-Cleaner?
autocleaner.html|Computer re-boot is required to complete cleanup operation!
autocleaner.html|Shredix Auto-Cleaner has completed profile cleanup.
diskwiper.html|does not delete or change the files that exist on the drive
diskwiper.html|X00001.tmp
diskwiper.html|up to 129 empty fill files
security.html|3 x N times
log.html|Shredix.log
log.html|the last start of Shredix only
log.html|Successfully processed 41 of 42 items (97%)
links.html|Links are never followed and their targets are never touched
links.html|not overwritten
links.html|counts as not processed
links.html|never emptied as a folder
catalogue.html|together with the record of where it came from
catalogue.html|not emptied while the link is in it
catalogue.html|without overwriting it
wizard.html|The five steps
wizard-welcome.html|Step 1: Welcome to Shredix
wizard-folders.html|Step 2: Shredix Auto-Cleaner - System Folders
wizard-folders.html|RUN !
wizard-folders.html|Preview...
wizard-folders.html|The preview saves nothing and destroys nothing
wizard-folders.html|what the run would leave, and why, in the words of the activity log
wizard-folders.html|with its free space
wizard-folders.html|Cancel stops the search
wizard-folders.html|Copy puts the whole list with its totals on the clipboard
wizard-custom.html|Step 3: Shredix Auto-Cleaner - Custom Items
wizard-custom.html|Item is already in the list!
wizard-drives.html|Step 4: Shredix Auto-Cleaner - Disk Wiper
wizard-options.html|Step 5: Shredix Options
wizard-options.html|Yes, I want to have confirmation of any Shredix command
wizard-options.html|Yes, I want to see Shredixing progress
wizard-options.html|Yes, I want to see Shredix Can on the Desktop
wizard-options.html|Yes, I want to log the last commands to the text file
wizard-options.html|Yes, I want to close Internet Explorer when Auto-Cleaner starts
scheduling.html|Shredix Auto-Cleaner.job
scheduling.html|Run Scheduler
scheduling.html|CLEAR
scheduling.html|Tasks scheduling is not supported. Error:
setup.html|Shredix-2.0-Setup.exe
setup.html|Shredix-2.0-Setup.exe /S
setup.html|Uninstall Shredix
setup.html|Explorer commands
settings.html|HKEY_CURRENT_USER\Software\Quorvane Technologies\Shredix
EOF

# Every catalogue item, by its label in the wizard and by its own name.
while IFS='|' read -r label name; do
  expect catalogue.html "$label $name"
done <<'EOF'
My Temporary Files|My Temporary Files
My Temporary Internet Files|My Temporary Internet Files
My Internet Cookies|My Cookies
My Internet History|My History
My Recently Used List|My Recently Used Files
My Favorites|My Favorites
My Pictures|My Pictures
My Media Player Recent List|My Recent Media Player List
My Auto-Complete (Forms and Passwords)|My Auto-Complete History
My Recycle Bin|My Recycle Bin
My Find File History|My Find File History
My Find Computer History|My Find Computer History
My Run History|My Run History
My Network Places History|My Network Places History
EOF

# Every security level with its cycles and the writes per byte (3 per cycle).
while IFS='|' read -r level cycles; do
  expect security.html "$level $cycles $((cycles * 3))"
done <<'EOF'
U.S. Standard, DoD 5220.22M|3
German Standard|7
Gutmann's Algorithm (35 passes)|35
1 overwriting pass (fastest)|1
2 overwriting passes|2
5 overwriting passes|5
10 overwriting passes|10
15 overwriting passes|15
20 overwriting passes|20
30 overwriting passes|30
50 overwriting passes|50
75 overwriting passes|75
100 overwriting passes|100
EOF

[ "$failed" -eq 0 ] && echo "every topic is in the help file"
exit "$failed"
