# Sourced by the end-to-end scripts (which define `fail`): files that must
# keep every byte, remembered by hash and compared later, and the activity
# log in $install as text.
declare -A kept=()
keep() { kept[$1]=$(sha256sum "$1" | cut -d' ' -f1); }
check_kept() {
  local f
  for f in "${!kept[@]}"; do
    if [ ! -f "$f" ] || [ "$(sha256sum "$f" | cut -d' ' -f1)" != "${kept[$f]}" ]; then
      fail "$f was touched"
    fi
  done
}
log_text() { sed 's/\r$//' "$install/Shredix.log" 2>/dev/null || true; }
