# shellcheck shell=bash
# Sourced by the screenshot scripts (which set $out): finding a window on the
# test display by its title and capturing it (xdotool, ImageMagick's import).

# window_of TITLE: waits for a window and prints its id.
window_of() {
  local id
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window '$1'; windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" ",")" >&2; return 1
}
# shoot TITLE FILE: once the window has settled, captures it.
shoot() {
  local id
  for _ in 1 2 3 4 5; do
    sleep 0.7
    id=$(window_of "$1") && import -window "$id" "$out/$2" 2>/dev/null && { echo "wrote $out/$2"; return; }
  done
  echo "could not capture '$1'" >&2; return 1
}
