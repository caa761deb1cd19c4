// Which family of Windows the program runs on.
#pragma once

#include <windows.h>

// True on the Windows 9x family: the platform is not VER_PLATFORM_WIN32_NT.
inline bool IsNotNtPlatform() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return false;
    return info.dwPlatformId != VER_PLATFORM_WIN32_NT;
}
