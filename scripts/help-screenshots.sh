#!/usr/bin/env bash
# Takes the README's picture of the help as its pages read, written to
# docs/help-pages.png: the table of contents (from help/Shredix.hhc) beside a
# topic page (help/PAGE, security.html unless named), drawn by Debian's
# Chromium, headless. Wine's hh.exe cannot draw the pages here (no Gecko
# add-on); scripts/screenshots.sh takes its picture.
#
# usage: scripts/help-screenshots.sh [OUT_DIR [PAGE]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SHREDIX_BUILD_DIR:-$root/build}
out=${1:-$root/docs}
page=${2:-security.html}

SHREDIX_WITH_HELP_SCREENSHOTS=1 "$root/scripts/deps.sh"
[ -f "$root/help/$page" ] || { echo "no help page $page" >&2; exit 1; }

work=$build/help-screenshot
rm -rf "$work"
mkdir -p "$work" "$out"

# The contents pane as the viewer shows it, topics opened: books and pages
# with the names and targets of Shredix.hhc; the shown page is selected.
python3 - "$root/help" "$page" >"$work/help.html" <<'EOF'
import html, re, sys, pathlib
help_dir, shown = pathlib.Path(sys.argv[1]), sys.argv[2]
hhc = (help_dir / "Shredix.hhc").read_text(encoding="cp1252")
# Entries in order with their depth; an entry followed by a deeper one is a book.
entries, depth = [], 0
for tag in re.finditer(r'<(/?)UL>|<OBJECT type="text/sitemap">(.*?)</OBJECT>', hhc, re.S | re.I):
    if tag.group(2) is None:
        depth += -1 if tag.group(1) else 1
        continue
    params = dict(re.findall(r'<param name="(\w+)" value="([^"]*)">', tag.group(2), re.I))
    entries.append((depth, params.get("Name", ""), params.get("Local", "")))
rows = []
for i, (d, name, local) in enumerate(entries):
    book = i + 1 < len(entries) and entries[i + 1][0] > d
    cls = "book" if book else "page"
    selected = " selected" if local == shown and not book else ""
    rows.append(f'<div class="entry {cls}{selected}" style="padding-left:{(d - 1) * 18 + 4}px">'
                f'<span class="icon"></span>{html.escape(name)}</div>')
page_url = (help_dir / shown).resolve().as_uri()
print(f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Shredix Help</title><style>
body {{ margin: 0; font: 12px "DejaVu Sans", sans-serif; background: #ececec; }}
.frame {{ display: flex; height: 100vh; }}
.contents {{ width: 250px; background: #fff; border-right: 1px solid #a0a0a0; overflow: hidden; }}
.tab {{ background: #ececec; padding: 6px 8px; border-bottom: 1px solid #a0a0a0; font-weight: bold; }}
.entry {{ white-space: nowrap; padding-top: 2px; padding-bottom: 2px; }}
.selected {{ background: #3875d7; color: #fff; }}
.icon {{ display: inline-block; width: 11px; height: 13px; margin-right: 6px; vertical-align: -2px;
         border: 1px solid #707070; background: #fff; }}
.book .icon {{ width: 14px; height: 11px; background: #7ea6d8; border-color: #3c6ca8; }}
iframe {{ flex: 1; border: 0; background: #fff; }}
</style></head><body><div class="frame">
<div class="contents"><div class="tab">Contents</div>
{chr(10).join(rows)}
</div>
<iframe src="{html.escape(page_url)}"></iframe>
</div></body></html>""")
EOF

# Chromium does not end by itself after a screenshot on every version: bounded.
timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
  --user-data-dir="$work/profile" --window-size=900,640 \
  --screenshot="$out/help-pages.png" "file://$work/help.html" >"$work/chromium.log" 2>&1 \
  || { cat "$work/chromium.log" >&2; exit 1; }
[ -s "$out/help-pages.png" ] || { echo "no picture written" >&2; exit 1; }
echo "wrote $out/help-pages.png"
