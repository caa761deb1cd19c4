// Which family of Windows the program runs on.
#pragma once

#include <windows.h>

// True on the Windows 9x family (the top bit of the packed version is set there).
inline bool IsNotNtPlatform() {
    return (GetVersion() & 0x80000000u) != 0;
}
