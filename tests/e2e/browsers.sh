#!/usr/bin/env bash
# Today's browsers through the Auto-Cleaner, on profiles the real browsers
# made (make_browser_profiles.sh: Debian's firefox-esr and chromium, headless,
# on a page served on 127.0.0.1), placed where Windows keeps them (%APPDATA%,
# %LOCALAPPDATA%) on a loop-mounted ext2 image.
#
#   clean   CLEAR with cookies, history, the Internet cache and Auto-Complete
#           selected (not favourites): no cookie name, visited address or form
#           value of the page is left in the raw image; every bookmark is
#           still there and opened by SQLite (integrity_check ok), the search
#           engines of Web Data too; a bystander beside the cookies and the
#           target of a link in the profile keep every byte; a second run
#           changes nothing. A trigger planted in places.sqlite (deleting
#           every bookmark) never runs, and the bookmarked page that was
#           visited keeps no visit count, date, typed mark or score of one.
#   links   the databases SQLite edits, and their logs and journals, as links
#           or other names (hard links) of files outside the profiles: the
#           files outside keep every byte, so do the databases, the log names
#           each, and the run is not counted as done.
#   (Before each run of clean, links and locked, its preview: it changes no
#   byte or name of the profiles or of what their links lead to, and its
#   lines are the run's log.)
#   locked  the same with both browsers' profile locks held (Firefox's
#           parent.lock, Chromium's lockfile, held by a Win32 program the way
#           the browsers hold them on Windows): every file of both profiles
#           keeps every byte and the log says why.
#
# usage: browsers.sh SCENARIO      (needs root for the mounts; exit 77 skips)
set -euo pipefail
scenario=${1:?scenario}
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/e2e
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to mount test drives"; exit 77; }

marker=SXBRWMK7
keepmark=SXKEEPBK3
bin=${SHREDIX_UNIX_BIN:?}

# The browsers' profiles are made once per build tree (and again when the
# scripts that make them change).
stamp=$(cat "$here/make_browser_profiles.sh" "$here/browser_page.py" "$here/chromium_visit.py" | sha256sum | cut -c1-12)
made=$bin/tests/e2e/browser-profiles-$stamp
if [ ! -e "$made/made" ]; then
  rm -rf "$bin"/tests/e2e/browser-profiles-*
  rc=0; bash "$here/make_browser_profiles.sh" "$made" "$marker" "$keepmark" || rc=$?
  [ "$rc" -eq 0 ] || exit "$rc"
fi

session=$(mktemp -d /tmp/sx-browsers.XXXXXX)
. "$root/scripts/wine-session.sh"
export WINE_SESSION_KEEP_DISPLAY=1
wine_session_start "$session" </dev/null >/dev/null
. "$here/drive_lib.sh"
holders=()
trap 'for h in "${holders[@]}"; do kill "$h" 2>/dev/null || true; done; cleanup; wine_session_stop; rm -rf "$session"' EXIT

user=$(wine cmd /c echo %USERNAME% </dev/null 2>/dev/null | tr -d '\r')
profile_dir=$WINEPREFIX/drive_c/users/$user
roaming=$profile_dir/AppData/Roaming
local_app=$profile_dir/AppData/Local

image=$work/disk.img
mnt=$work/mnt
mount_ext2 "$image" "$mnt" 96M
# The browsers' folders of the prefix are folders of the image.
bind() { # IMAGE_FOLDER PREFIX_FOLDER
  mkdir -p "$mnt/$1" "$2"
  mount --bind "$mnt/$1" "$2" || skip "bind mount refused"
  mounts+=("$2")
}
bind roaming-mozilla "$roaming/Mozilla"
bind local-mozilla "$local_app/Mozilla"
bind local-chromium "$local_app/Chromium"

ff=$roaming/Mozilla/Firefox/Profiles/sxtest.default-release
ff_local=$local_app/Mozilla/Firefox/Profiles/sxtest.default-release
ud=$local_app/Chromium/User\ Data
mkdir -p "$ff" "$ff_local" "$ud"
cp -a "$made/firefox/." "$ff/"
mv "$ff/cache2" "$ff_local/cache2"
cat >"$roaming/Mozilla/Firefox/profiles.ini" <<'INI'
[General]
StartWithLastProfile=1

[Profile0]
Name=default-release
IsRelative=1
Path=Profiles/sxtest.default-release
Default=1
INI
cp -a "$made/chromium/." "$ud/"

# Outside what is named: a bystander with a similar name beside the cookies,
# and a file that a name of the session folder links to.
plant "$ff/cookies.sqlite.bak" bystander 20; keep "$ff/cookies.sqlite.bak"
plant "$mnt/outside/target.txt" linktarget 20; keep "$mnt/outside/target.txt"
ln -s "$mnt/outside/target.txt" "$ud/Default/Sessions/Session_0"
# The bookmarks, byte for byte (Firefox's are records of places.sqlite).
keep "$ud/Default/Bookmarks"

# A summary of a tree: every file with its hash.
tree_sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

profile Confirm 0; profile UI 0; profile Log 1; profile Passes 1
for item in "My Cookies" "My History" "My Temporary Internet Files" "My Auto-Complete History"; do
  profile "$item" 1
done
profile "My Favorites" 0

run_clear() {
  wine_session_check_home || { fail "the prefix reaches outside the test"; exit 1; }
  run_shredix CLEAR 300
}

# The preview of the run that follows: not a byte of the profiles or of the
# files their links lead to changes, and no name is made or removed (no
# journal, log index or lock file); its records are in $work/records.
preview_first() {
  # Internet Explorer's cache has its index files, as on any Windows (WinINet
  # makes them when first asked, a run's cleaners included).
  wine "$bin/tests/e2e/traces.exe" cache-list </dev/null >/dev/null 2>&1 || true
  mount -o remount,noatime "$mnt"
  local sums names
  sums=$(tree_sums "$mnt"); names=$(cd "$mnt" && find . | sort)
  { printf 'Confirm=0\nUI=0\nLog=1\nPasses=1\nMy Favorites=0\n'
    for item in "My Cookies" "My History" "My Temporary Internet Files" "My Auto-Complete History"; do
      printf '%s=1\n' "$item"
    done; printf '\n'; } >"$work/settings"
  wine_session_check_home || { fail "the prefix reaches outside the test"; exit 1; }
  python3 "$here/preview_check.py" run "$exe" "$work/settings" "$work/records" || fail "the preview did not complete"
  [ "$(tree_sums "$mnt")" = "$sums" ] || fail "the preview changed a file: $(diff <(echo "$sums") <(tree_sums "$mnt") | head)"
  [ "$(cd "$mnt" && find . | sort)" = "$names" ] ||
    fail "the preview made or removed a name: $(diff <(echo "$names") <(cd "$mnt" && find . | sort) | head)"
}
# The run's log lines are the preview's (Wine's history store cannot clear:
# only the attempt shows it).
same_log_as_preview() {
  log_text >"$work/log"
  python3 "$here/preview_check.py" samelog "$work/records" "$work/log" \
    --unforeseen 'IUrlHistoryStg2::ClearHistory() failed. Error Code: 0x80004001 ' || failed=1
}

# Opens a database read-only with python's SQLite and prints the answer to a
# query. Immutable: nothing is written beside it (a log or its index), so the
# checks change nothing the next run could find.
# Before the run, "ro" reads a write-ahead log as well.
query() { # DATABASE SQL [MODE]
  python3 - "$1" "$2" "${3:-immutable=1}" <<'PY'
import sqlite3, sys, urllib.parse
db = sqlite3.connect("file:" + urllib.parse.quote(sys.argv[1]) + "?" + sys.argv[3], uri=True)
for row in db.execute(sys.argv[2]):
    print("|".join(str(c) for c in row))
PY
}

case "$scenario" in
  clean)
    # The bookmarked page visited as Firefox records it (a visit, a count, a
    # date, a score), and a trigger that deletes every bookmark when a visit
    # goes. The connection is dropped unclosed: the log keeps it all.
    python3 - "$ff/places.sqlite" <<'PY'
import os, sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA wal_autocheckpoint = 0")
db.execute("BEGIN")
place = db.execute("SELECT id FROM moz_places WHERE guid = 'sxkeepplace1'").fetchone()[0]
db.execute("INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (?, 1700000000000000, 1)", (place,))
db.execute("UPDATE moz_places SET visit_count = 3, last_visit_date = 1700000000000000, typed = 1, frecency = 20070 "
           "WHERE id = ?", (place,))
db.execute("CREATE TRIGGER sx_planted AFTER DELETE ON moz_historyvisits BEGIN DELETE FROM moz_bookmarks; END")
db.execute("COMMIT")
os._exit(0)
PY
    ff_bookmarks_before=$(query "$ff/places.sqlite" "SELECT guid, title, fk FROM moz_bookmarks ORDER BY id" mode=ro)
    engines_before=$(query "$ud/Default/Web Data" "SELECT short_name, keyword, url FROM keywords ORDER BY id" mode=ro)
    grep -q sxkeepmark01 <<<"$ff_bookmarks_before" || fail "the Firefox bookmark was not made"
    [ -n "$engines_before" ] || fail "Chromium's Web Data holds no search engine to keep"
    # The database SQLite will change is checked for the marker first:
    # otherwise the raw image proves nothing about it.
    grep -aq "$marker" "$ff/places.sqlite-wal" || fail "places.sqlite's log holds no visited address to delete"
    grep -aq "$marker" "$ud/Default/Web Data" || fail "Web Data holds no form value to delete"

    # The preview counts the visits.
    visits=$(query "$ff/places.sqlite" "SELECT count(*) FROM moz_historyvisits" mode=ro)
    preview_first
    grep -qP "^R\t$visits\t.*places\.sqlite\tvisits\$" "$work/records" ||
      fail "the preview does not count the $visits visits of places.sqlite: $(grep '^R' "$work/records" | head)"

    run_clear
    log_text | sed 's/^/  log: /'
    same_log_as_preview
    expect_log "Firefox profile found: C:\\users\\$user\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\sxtest.default-release"
    expect_log "Chromium profile found: C:\\users\\$user\\AppData\\Local\\Chromium\\User Data\\Default"
    expect_log -p "Successfully processed "
    expect_no_log "is running"
    expect_no_log "was not deleted"

    for f in "$ff/cookies.sqlite" "$ff/cookies.sqlite-wal" "$ff/formhistory.sqlite" \
             "$ff/places.sqlite-wal" "$ud/Default/Cookies" "$ud/Default/History" \
             "$ud/Default/Login Data" "$ud/segmentation_platform/ukm_db" "$ud/Default/Sessions/Tabs_"*; do
      [ ! -e "$f" ] || fail "$f is still there"
    done
    [ -z "$(find "$ff_local/cache2" "$ud/Default/Cache" -type f)" ] || fail "cache files are left"
    [ -d "$ff_local/cache2" ] && [ -d "$ud/Default/Cache" ] || fail "a cache folder itself was removed"
    [ -L "$ud/Default/Sessions/Session_0" ] || fail "the link in the sessions folder is gone"
    # What was not selected: every bookmark, the search engines, in databases SQLite opens whole.
    for db in "$ff/places.sqlite" "$ud/Default/Web Data"; do
      [ "$(query "$db" "PRAGMA integrity_check")" = ok ] || fail "$db is not whole"
    done
    [ "$(query "$ff/places.sqlite" "SELECT guid, title, fk FROM moz_bookmarks ORDER BY id")" = "$ff_bookmarks_before" ] ||
      fail "Firefox's bookmarks changed"
    [ "$(query "$ff/places.sqlite" "SELECT url FROM moz_places p JOIN moz_bookmarks b ON b.fk = p.id WHERE b.guid = 'sxkeepmark01'")" = \
      "https://bookmarks.example/$keepmark/firefox" ] || fail "the Firefox bookmark lost its address"
    [ "$(query "$ff/places.sqlite" "SELECT count(*) FROM moz_historyvisits")" = 0 ] || fail "Firefox visits are left"
    # The kept bookmark's page shows no visit: no count, date, typed mark,
    # nor a score above a page never visited (1), in any score column there is.
    kept_row=$(query "$ff/places.sqlite" "SELECT visit_count, last_visit_date, typed, frecency FROM moz_places WHERE guid = 'sxkeepplace1'")
    [ "$kept_row" = "0|None|0|1" ] || fail "the kept bookmark's page still tells of its visit: $kept_row"
    for column in $(query "$ff/places.sqlite" "SELECT name FROM pragma_table_info('moz_places') WHERE name = 'alt_frecency'"); do
      [ "$(query "$ff/places.sqlite" "SELECT count(*) FROM moz_places WHERE $column IS NOT NULL")" = 0 ] ||
        fail "a kept page keeps its $column"
    done
    [ "$(query "$ff/places.sqlite" "SELECT count(*) FROM moz_places WHERE visit_count <> 0 OR last_visit_date IS NOT NULL OR typed <> 0 OR frecency > 1")" = 0 ] ||
      fail "a kept page still tells of a visit"
    [ "$(query "$ff/places.sqlite" "SELECT count(*) FROM moz_origins o WHERE frecency > (SELECT count(*) FROM moz_places WHERE origin_id = o.id)")" = 0 ] ||
      fail "an origin keeps a score of visits"
    [ "$(query "$ud/Default/Web Data" "SELECT short_name, keyword, url FROM keywords ORDER BY id")" = "$engines_before" ] ||
      fail "Chromium's search engines changed"
    [ "$(query "$ud/Default/Web Data" "SELECT count(*) FROM autofill")" = 0 ] || fail "form values are left in Web Data"

    # A second run finds nothing more to do and changes nothing.
    before=$(tree_sums "$mnt")
    run_clear
    after=$(tree_sums "$mnt")
    [ "$before" = "$after" ] || fail "the second run changed: $(diff <(echo "$before") <(echo "$after") | head -20)"
    ;;

  links)
    # Phase 1: places.sqlite a link to a database outside the profile, Web
    # Data another name of a file outside it.
    mkdir -p "$mnt/outside"
    mv "$ff/places.sqlite" "$mnt/outside/places.sqlite"
    mv "$ff/places.sqlite-wal" "$mnt/outside/places.sqlite-wal"
    ln -s "$mnt/outside/places.sqlite" "$ff/places.sqlite"
    # (by the image's own path: a hard link does not cross the bind mount)
    ln "$mnt/local-chromium/User Data/Default/Web Data" "$mnt/outside/webdata-other-name"
    for f in "$mnt/outside/places.sqlite" "$mnt/outside/places.sqlite-wal" "$mnt/outside/webdata-other-name"; do
      keep "$f"
    done
    preview_first
    run_clear
    log_text | sed 's/^/  log 1: /'
    same_log_as_preview
    grep -q "^Firefox: the history of .*places\.sqlite was not deleted: places\.sqlite is a link" <<<"$(log_text)" ||
      fail "the log does not name places.sqlite as a link"
    grep -q "^Chromium: the form data of .*Web Data was not deleted: Web Data has 2 names" <<<"$(log_text)" ||
      fail "the log does not name Web Data's other name"
    expect_no_log "(100%)"
    check_kept

    # Phase 2: the databases are themselves again; places.sqlite's log and
    # Web Data's journal are links to a user's files.
    rm "$ff/places.sqlite" "$mnt/outside/webdata-other-name"
    cp "$mnt/outside/places.sqlite" "$ff/places.sqlite"
    plant "$mnt/outside/notes-wal.txt" walnotes 64
    plant "$mnt/outside/notes-journal.txt" journalnotes 64
    rm -f "$ff/places.sqlite-wal" "$ud/Default/Web Data-journal"
    ln -s "$mnt/outside/notes-wal.txt" "$ff/places.sqlite-wal"
    ln -s "$mnt/outside/notes-journal.txt" "$ud/Default/Web Data-journal"
    kept=()
    for f in "$mnt/outside/notes-wal.txt" "$mnt/outside/notes-journal.txt" "$ff/places.sqlite" "$ud/Default/Web Data"; do
      keep "$f"
    done
    : >"$install/Shredix.log"
    preview_first
    run_clear
    log_text | sed 's/^/  log 2: /'
    same_log_as_preview
    grep -q "^Firefox: the history of .*places\.sqlite was not deleted: .*places\.sqlite-wal" <<<"$(log_text)" ||
      fail "the log does not name places.sqlite-wal"
    grep -q "^Chromium: the form data of .*Web Data was not deleted: .*Web Data-journal" <<<"$(log_text)" ||
      fail "the log does not name Web Data-journal"
    expect_no_log "(100%)"
    [ -L "$ff/places.sqlite-wal" ] && [ -L "$ud/Default/Web Data-journal" ] || fail "a link was removed"

    # Phase 3: Web Data's journal a link that leads nowhere yet: making the
    # journal must not make the file it points to.
    rm "$ud/Default/Web Data-journal"
    ln -s "$mnt/outside/made-through-a-link.txt" "$ud/Default/Web Data-journal"
    : >"$install/Shredix.log"
    preview_first
    run_clear
    log_text | sed 's/^/  log 3: /'
    # (Not compared with the preview's lines: the run learns only by trying
    # to make the journal that the name is taken by a link leading nowhere,
    # which Wine neither shows nor lists; the preview counts the records.)
    [ ! -e "$mnt/outside/made-through-a-link.txt" ] || fail "a file was made through a dangling link"
    grep -q "^Chromium: the form data of .*Web Data was not deleted: .*Web Data-journal" <<<"$(log_text)" ||
      fail "the log does not name the dangling Web Data-journal"
    expect_no_log "(100%)"
    [ -L "$ud/Default/Web Data-journal" ] || fail "the dangling link was removed"
    ;;

  locked)
    : >"$ff/parent.lock"; : >"$ud/lockfile"
    before=$(tree_sums "$mnt")
    for lock in "$ff/parent.lock:firefox" "$ud/lockfile:chromium"; do
      way=${lock##*:}; lock=${lock%:*}
      ready=$work/held-$(basename "$lock")
      wine "$bin/tests/e2e/hold_file.exe" "$(winepath -w "$lock" 2>/dev/null)" "$(winepath -w "$ready" 2>/dev/null)" 120 \
        "$way" </dev/null >/dev/null 2>&1 &
      holders+=("$!")
      for _ in $(seq 1 100); do [ -e "$ready" ] && break; sleep 0.1; done
      [ -e "$ready" ] || fail "could not hold $lock"
    done
    preview_first
    run_clear
    same_log_as_preview
    after=$(tree_sums "$mnt")
    [ "$before" = "$after" ] || fail "a profile in use changed: $(diff <(echo "$before") <(echo "$after") | head -20)"
    for who in "Firefox" "Chromium"; do
      for item in "My Cookies" "My History" "My Temporary Internet Files" "My Auto-Complete History"; do
        grep -q "^$who is running (its profile .*): what it holds for \"$item\" is left as it is in this run\.\$" \
          <<<"$(log_text)" || fail "the log does not say why $who's traces of $item were left"
      done
    done
    # Eight traces the two browsers keep, not done; Internet Explorer's
    # cache, cookie and history folders (WinINet's index files, made when
    # the preview asked for them), done; and its history store, which Wine
    # cannot clear (ClearHistory answers E_NOTIMPL).
    expect_log "Successfully processed 3 of 12 items (25%)"
    log_text | sed 's/^/  log: /'
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

check_kept
if [ "$scenario" = clean ]; then
  wine_session_stop
  sync
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" || fail "could not unmount ${mounts[i]}"; done
  mounts=()
  n=$(grep -a -c "$marker" "$image" || true)
  [ "$n" -eq 0 ] || fail "$n lines of the raw image still hold $marker: $(grep -a -o ".\{0,40\}$marker.\{0,40\}" "$image" | head -5 | tr -c '[:print:]\n' '.')"
  [ "$(grep -a -c "$keepmark" "$image" || true)" -gt 0 ] || fail "the bookmarks are gone from the raw image"
  for tag in bystander linktarget; do
    [ "$(marks "$image" "$tag")" -gt 0 ] || fail "the markers of $tag are gone from the raw image"
  done
fi
exit "$failed"
