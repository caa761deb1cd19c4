# Sourced by the scripts and tests that run SHREDIX.EXE from bash: the installed folder
# and the profile values, written with wine's own reg tool.

# wine_reg ARGS...: Wine's reg tool, in the 64-bit view of the registry (where
# the 64-bit programs look; a 32-bit reg.exe would use the other one). On a busy machine a Wine program now
# and then fails to start; the call is tried again, and a failure that lasts
# is said before it is returned.
wine_reg() {
  local try
  for try in 1 2 3; do
    wine reg "$@" /reg:64 >/dev/null 2>&1 </dev/null && return 0
    sleep 1
  done
  echo "wine reg $* failed" >&2
  return 1
}

# set_install_folder LINUX_DIR: the machine key's AppPath names it (in the
# 64-bit view, where the 64-bit programs read it).
set_install_folder() {
  wine_reg add 'HKLM\Software\Quorvane Technologies\Shredix\2.0' /v AppPath /t REG_SZ \
    /d "$(winepath -w "$1" 2>/dev/null)" /f
}

# profile NAME NUMBER: one of the user's settings.
profile() {
  wine_reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v "$1" /t REG_DWORD /d "$2" /f
}

# unattended_profile LOG: no confirmation and no progress, so nothing is
# asked; the activity log on (1) or off (0).
unattended_profile() {
  profile Confirm 0
  profile UI 0
  profile Log "$1"
}
