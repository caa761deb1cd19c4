// Functions of newer systems, looked up at run time so that the programs
// still start on the systems without them.
#pragma once

#include <windows.h>

// kernel32's function NAME as type Fn; null where this system lacks it.
template <typename Fn>
Fn Kernel32Function(const char* name) {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name)))
                  : nullptr;
}
