# Sourced by the scripts and tests that run SHREDIX.EXE from bash: the installed folder
# and the profile values, written with wine's own reg tool.

# set_install_folder LINUX_DIR: the machine key's AppPath names it.
set_install_folder() {
  wine reg add 'HKLM\Software\Quorvane Technologies\Shredix\2.0' /v AppPath /t REG_SZ \
    /d "$(winepath -w "$1" 2>/dev/null)" /f >/dev/null 2>&1 </dev/null
}

# profile NAME NUMBER: one of the user's settings.
profile() {
  wine reg add 'HKCU\Software\Quorvane Technologies\Shredix' /v "$1" /t REG_DWORD /d "$2" /f \
    >/dev/null 2>&1 </dev/null
}

# unattended_profile LOG: no confirmation and no progress, so nothing is
# asked; the activity log on (1) or off (0).
unattended_profile() {
  profile Confirm 0
  profile UI 0
  profile Log "$1"
}
