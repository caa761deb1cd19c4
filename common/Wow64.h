// A 32-bit program on 64-bit Windows runs under WOW64, which shows it other
// folders and keys than the ones a name means: "C:\Windows\System32\x" opens
// SysWOW64\x, and parts of HKEY_LOCAL_MACHINE\Software lie elsewhere. The
// programs act on exactly what they are given, so the 32-bit build refuses to
// run there (the setup installs the 64-bit build on 64-bit Windows).
#pragma once

#include <windows.h>

#include "common/Kernel32Function.h"

namespace sx {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

// True when this process runs under WOW64, as isWow64Process says (the
// system's own when not given). Systems without IsWow64Process (before XP SP2)
// are 32-bit: false.
inline bool RunsUnderWow64(IsWow64ProcessFn isWow64Process = nullptr) {
    if (!isWow64Process) isWow64Process = Kernel32Function<IsWow64ProcessFn>("IsWow64Process");
    if (!isWow64Process) return false;
    BOOL wow64 = FALSE;
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// What the 32-bit build says on 64-bit Windows before it stops.
inline const char* Wow64RefusalText() {
    return "This copy of Shredix is made for 32-bit Windows. On 64-bit Windows a 32-bit program "
           "is shown other folders than the ones it names (System32 becomes SysWOW64), so this "
           "copy does nothing here.\n\nRun the Shredix setup again: it installs the 64-bit "
           "Shredix on this computer.";
}

}  // namespace sx
