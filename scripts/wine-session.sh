# Sourced: a private Wine prefix and X display for one run.
#   wine_session_start DIR   creates DIR/prefix (fresh), starts Xvfb and the wineserver;
#                            the prefix draws dialogs with Windows' font metrics
#   wine_session_scheduler   starts the Task Scheduler service
#   wine_session_stop        ends both
# Nothing here touches the caller's own prefix or home: HOME, XDG dirs and
# WINEPREFIX all live under DIR. WINE_SESSION_KEEP_DISPLAY=1 uses the caller's
# DISPLAY (or none) instead of a private Xvfb.

wine_session_start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  export WINE_SESSION_DIR=$dir
  export WINEPREFIX=$dir/prefix
  export HOME=$dir/home
  export XDG_DATA_HOME=$dir/home/.local/share
  export XDG_CONFIG_HOME=$dir/home/.config
  export XDG_CACHE_HOME=$dir/home/.cache
  export WINEDEBUG=-all
  export WINEARCH=win64
  # Names outside ASCII reach the programs intact only from a UTF-8 locale.
  export LC_ALL=C.UTF-8
  # No Mono/Gecko installers and no desktop menu entries.
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

  if [ -n "${WINE_SESSION_KEEP_DISPLAY:-}" ]; then
    # The caller's own display, or none at all.
    WINE_SESSION_XVFB=
  elif [ -z "${SHREDIX_NO_DISPLAY:-}" ]; then
    # A display of our own, before the first wine command of the prefix.
    local fd_file=$dir/display
    rm -f "$fd_file"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$fd_file" >/dev/null 2>&1 &
    WINE_SESSION_XVFB=$!
    local i
    for i in $(seq 1 100); do
      [ -s "$fd_file" ] && break
      sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$fd_file")"
  else
    unset DISPLAY
  fi

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
  fi
  wine_session_fonts
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine_session_reg_add 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0 || return 1
  wine_session_reg_add 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N || return 1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # For another shell that wants to use this session.
  {
    for v in WINEPREFIX HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME WINEDEBUG WINEARCH LC_ALL \
             WINEDLLOVERRIDES DISPLAY WINE_SESSION_DIR; do
      printf 'export %s=%q\n' "$v" "${!v-}"
    done
  } >"$dir/env"
}

# wine_session_reg_add KEY NAME TYPE DATA: sets a value of the prefix's
# registry. A prefix that has just booted may still be settling and refuse
# the first try; a value that cannot be set after a few is said on stderr.
wine_session_reg_add() {
  local i
  for i in 1 2 3; do
    wine reg add "$1" /v "$2" /t "$3" /d "$4" /f /reg:64 </dev/null >/dev/null 2>&1 && return 0
    sleep 1
  done
  echo "wine_session: could not set $1\\$2 in $WINEPREFIX" >&2
  return 1
}

# The dialogs' "MS Sans Serif" 8 as Windows draws it: Wine's own MS Sans
# Serif (Debian's fonts-wine), whose 8-point face has Windows' cell sizes (13
# pixels high, dialog base units 6 x 13 at 96 dpi). This Wine reads fonts from
# the prefix's Fonts folder, not the copies in /usr/share/wine/fonts; the
# prefix's registry names the file ("MS Sans Serif" = "sserife.fon"). Without
# it DejaVu Sans takes its place, wider (base units 7 x 13), and texts that fit
# on Windows wrap onto lines their controls do not have. Marlett draws the
# caption buttons' glyphs (without it they show as "0", "1" and "r").
wine_session_fonts() {
  local dir=/usr/share/wine/fonts fonts=$WINEPREFIX/drive_c/windows/Fonts f
  if [ ! -f "$dir/sserife.fon" ] || [ ! -f "$dir/marlett.ttf" ]; then
    echo "wine_session: Wine's fonts are missing in $dir (Debian package fonts-wine): dialogs use a wider font" >&2
    return 0
  fi
  mkdir -p "$fonts"
  for f in sserife.fon marlett.ttf; do
    cmp -s "$dir/$f" "$fonts/$f" || cp "$dir/$f" "$fonts/$f"
  done
  wine_session_reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' 'MS Sans Serif' \
    REG_SZ sserife.fon
}

# Refuses (non-zero, with a message) unless this session's home is its own:
# HOME lies inside the session folder and every folder of the Wine user's
# profile that is a link (Desktop, Documents, Pictures, ...) leads into it.
# Run before anything that cleans the profile's folders.
wine_session_check_home() {
  local home link target
  home=$(realpath -m "$HOME")
  case "$home/" in
    "$(realpath -m "$WINE_SESSION_DIR")"/*) ;;
    *) echo "refusing: HOME ($HOME) is not this session's own" >&2; return 1 ;;
  esac
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    target=$(realpath -m "$link")
    case "$target/" in
      "$home"/*) ;;
      *) echo "refusing: $link leads to $target, outside $home" >&2; return 1 ;;
    esac
  done
}

# A session in DIR made afresh (whatever an earlier run left there is removed),
# ended when the calling script exits.
wine_session_fresh() {
  wine_session_stop 2>/dev/null || true
  rm -rf "$1"
  trap wine_session_stop EXIT
  wine_session_start "$1"
}

# Makes the named program see Windows 98 (platform 1, version 4.10).
wine_session_win98() {
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$1" /v Version /t REG_SZ /d win98 /f \
    /reg:64 </dev/null >/dev/null 2>&1
}

# Starts the Task Scheduler service, which Windows runs at boot and Wine only
# on demand. Right after a prefix boots, its service manager is still busy
# with its own services and the first starts fail; quiet pauses between
# tries let it finish.
wine_session_scheduler() {
  local i
  for i in $(seq 1 40); do
    wine net start schedule </dev/null >/dev/null 2>&1 || true
    wine sc query schedule </dev/null 2>/dev/null | grep -q RUNNING && return 0
    sleep 2
  done
  echo "wine_session_scheduler: the Task Scheduler service did not start" >&2
}

wine_session_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
    WINE_SESSION_XVFB=
  fi
}
