#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when missing.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_cmd x86_64-w64-mingw32-g++-posix || need+=(mingw-w64 g++-mingw-w64-x86-64)
have_cmd x86_64-w64-mingw32-windres || need+=(binutils-mingw-w64-x86-64)
# The x86 (32-bit) programs.
have_cmd i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686)
have_cmd i686-w64-mingw32-windres || need+=(binutils-mingw-w64-i686)
have_cmd wine || need+=(wine)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
# Wine's own fonts: its MS Sans Serif and Marlett, which the Wine sessions put in
# their prefixes for the dialogs (scripts/wine-session.sh).
[ -f /usr/share/wine/fonts/sserife.fon ] || need+=(fonts-wine)
have_cmd Xvfb || need+=(xvfb)
have_cmd cmake || need+=(cmake)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
have_cmd mkfs.ext2 || need+=(e2fsprogs)
have_cmd mkntfs || need+=(ntfs-3g)
have_cmd fls || need+=(sleuthkit)
have_cmd python3 || need+=(python3)
# The setup (NSIS), the help file (Free Pascal's chmcmd) and its check (7-Zip).
have_cmd makensis || need+=(nsis)
have_cmd chmcmd || need+=(fp-utils)
have_cmd 7z || need+=(p7zip-full)
# The test msvc_mode: the sources read by clang in MSVC mode.
have_cmd clang++ || need+=(clang)
# The browser tests (tests/e2e/browsers.sh): profiles made by the real
# browsers, checked with SQLite's shell.
have_cmd firefox-esr || need+=(firefox-esr)
have_cmd chromium || need+=(chromium)
have_cmd sqlite3 || need+=(sqlite3)
# Screenshots of the setup and the help.
if [ "${SHREDIX_WITH_SCREENSHOTS:-0}" = 1 ]; then
  have_cmd xdotool || need+=(xdotool)
  have_cmd import || need+=(imagemagick)
fi
# The picture of the help's pages (scripts/help-screenshots.sh).
if [ "${SHREDIX_WITH_HELP_SCREENSHOTS:-0}" = 1 ]; then have_cmd chromium || need+=(chromium); fi
if [ "${SHREDIX_WITH_BENCH:-0}" = 1 ]; then have_cmd shred || need+=(coreutils); fi
if [ "${SHREDIX_WITH_BENCH:-0}" = 1 ]; then have_cmd sfill || need+=(secure-delete); fi

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run as root or install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
