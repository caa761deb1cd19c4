// The program's own module, where its resources live; set first thing at start-up.
#pragma once

#include <windows.h>

extern HINSTANCE ModuleInstance;

// The stored instance, or the executable's own module when none was stored.
inline HINSTANCE ResourceModule() {
    return ModuleInstance ? ModuleInstance : GetModuleHandleA(nullptr);
}
