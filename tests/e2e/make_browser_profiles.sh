#!/usr/bin/env bash
# Profiles made by the real browsers (Debian's firefox-esr and chromium, run
# headless as root) for the browser tests: each visits a page served on
# 127.0.0.1 that sets cookies and submits a form holding the marker; then
# bookmarks are added in each browser's own format.
#
# usage: make_browser_profiles.sh DIR MARKER KEEP
#   DIR/firefox    a Firefox profile (cache2 inside it, as Linux keeps it)
#   DIR/chromium   a Chromium "User Data" folder with its Default profile
#   MARKER         in the visited addresses, the cookie names, the form value
#   KEEP           in the bookmarks (which must outlive the cleaning)
# Exit 77 when a browser is missing.
set -euo pipefail
dir=${1:?dir}; marker=${2:?marker}; keep=${3:?keep}
here=$(cd "$(dirname "$0")" && pwd)
command -v firefox-esr >/dev/null || { echo "skipped: firefox-esr is missing"; exit 77; }
command -v chromium >/dev/null || { echo "skipped: chromium is missing"; exit 77; }
command -v sqlite3 >/dev/null || { echo "skipped: sqlite3 is missing"; exit 77; }

rm -rf "$dir"; mkdir -p "$dir/firefox" "$dir/chromium" "$dir/home"
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  # Whatever is left of the browsers this script started (their command
  # lines name this folder), by process id.
  local pids; pids=$(pgrep -f -- "$dir/" || true)
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null || true
  return 0
}
trap cleanup EXIT

python3 "$here/browser_page.py" "$dir/port" "$marker" &
server=$!
for _ in $(seq 1 50); do [ -s "$dir/port" ] && break; sleep 0.1; done
port=$(cat "$dir/port")
url="http://127.0.0.1:$port/visit-$marker.html"

# Chromium is closed as a user closes it (it writes its cookies only then);
# Firefox writes as it goes and gets a fixed time, then is ended.
HOME=$dir/home python3 "$here/chromium_visit.py" "$dir/chromium" "$url" 4 || true
HOME=$dir/home timeout -k 5 15 firefox-esr --headless --no-remote --profile "$dir/firefox" "$url" \
  >"$dir/firefox.log" 2>&1 || true
cleanup; server=

# Links that only Linux uses for its locks.
rm -f "$dir/chromium/SingletonLock" "$dir/chromium/SingletonSocket" "$dir/chromium/SingletonCookie" \
  "$dir/firefox/lock" "$dir/firefox/.parentlock"

# Bookmarks in Chromium's own file format.
python3 - "$dir/chromium/Default/Bookmarks" "$keep" <<'PY'
import json, sys
path, keep = sys.argv[1], sys.argv[2]
def url(i, name):
    return {"type": "url", "id": str(i), "guid": f"00000000-0000-4000-a000-00000000000{i}",
            "name": f"{name} {keep}", "url": f"https://bookmarks.example/{keep}/{name}",
            "date_added": "13300000000000000", "date_last_used": "0"}
def folder(i, name, children):
    return {"type": "folder", "id": str(i), "guid": f"00000000-0000-4000-b000-00000000000{i}",
            "name": name, "children": children, "date_added": "13300000000000000",
            "date_modified": "0"}
doc = {"version": 1, "roots": {
    "bookmark_bar": folder(1, "Bookmarks bar", [url(4, "bar")]),
    "other": folder(2, "Other bookmarks", [url(5, "other")]),
    "synced": folder(3, "Mobile bookmarks", [])}}
with open(path, "w") as f:
    json.dump(doc, f, indent=3)
PY

# A Firefox bookmark on the toolbar, the way Firefox stores it in
# places.sqlite. The connection is dropped without closing, as a browser that
# is ended does: the write-ahead log keeps what Firefox wrote (the visits)
# and the bookmark, unwritten into the database.
python3 - "$dir/firefox/places.sqlite" "$keep" <<'PY'
import os, sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
keep = sys.argv[2]
db.execute("PRAGMA wal_autocheckpoint = 0")
db.execute("BEGIN")
db.execute("INSERT INTO moz_places (url, title, rev_host, hidden, typed, frecency, guid, foreign_count, url_hash) "
           "VALUES (?, ?, 'elpmaxe.skramkoob.', 0, 0, 100, 'sxkeepplace1', 1, 0)",
           (f"https://bookmarks.example/{keep}/firefox", f"kept {keep}"))
db.execute("INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, lastModified, guid) "
           "VALUES (1, (SELECT id FROM moz_places WHERE guid = 'sxkeepplace1'), "
           "(SELECT id FROM moz_bookmarks WHERE guid = 'toolbar_____'), 0, ?, "
           "1700000000000000, 1700000000000000, 'sxkeepmark01')", (f"kept {keep}",))
db.execute("COMMIT")
os._exit(0)
PY
[ -s "$dir/firefox/places.sqlite-wal" ] || { echo "FAIL: places.sqlite has no write-ahead log"; exit 1; }

# Firefox keeps no form history for a value a page's script typed (it waits
# for the user's own input), so the form history is written here with
# Firefox's schema, holding the form value the page submitted.
sqlite3 "$dir/firefox/formhistory.sqlite" >/dev/null <<SQL
PRAGMA journal_mode = WAL;
CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT NOT NULL, value TEXT NOT NULL,
  timesUsed INTEGER, firstUsed INTEGER, lastUsed INTEGER, guid TEXT);
INSERT INTO moz_formhistory (fieldname, value, timesUsed, firstUsed, lastUsed, guid)
  VALUES ('q', '$marker-form', 1, 1700000000000000, 1700000000000000, 'sxformhist01');
SQL

# What the browsers must have made, or the test proves nothing.
for f in firefox/cookies.sqlite firefox/places.sqlite firefox/cache2 chromium/Default/History \
         chromium/Default/Cookies "chromium/Default/Web Data" chromium/Default/Cache chromium/Default/Preferences; do
  [ -e "$dir/$f" ] || { echo "FAIL: the browser made no $f"; exit 1; }
done
grep -rlq -- "$marker" "$dir/firefox" || { echo "FAIL: Firefox kept no trace of the visit"; exit 1; }
grep -rlq -- "$marker" "$dir/chromium" || { echo "FAIL: Chromium kept no trace of the visit"; exit 1; }
touch "$dir/made"
