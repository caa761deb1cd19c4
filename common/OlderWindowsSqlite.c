/* SQLite's Windows layer names three functions that older Windows lack:
 * GetNativeSystemInfo (XP on), LockFileEx and UnlockFileEx (never on the 98
 * family, where SQLite locks with LockFile instead). SQLite is built with
 * these names mapped to the functions here, which call the system's own
 * where it has them, so that the programs still start where it does not. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

static FARPROC Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? GetProcAddress(kernel, name) : NULL;
}

void WINAPI sx_GetNativeSystemInfo(LPSYSTEM_INFO info) {
    typedef void(WINAPI * Fn)(LPSYSTEM_INFO);
    Fn native = (Fn)(void*)Kernel32Function("GetNativeSystemInfo");
    if (native) {
        native(info);
    } else {
        GetSystemInfo(info);
    }
}

BOOL WINAPI sx_LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow,
                          DWORD lengthHigh, LPOVERLAPPED at) {
    typedef BOOL(WINAPI * Fn)(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED);
    Fn lock = (Fn)(void*)Kernel32Function("LockFileEx");
    if (!lock) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return lock(file, flags, reserved, lengthLow, lengthHigh, at);
}

BOOL WINAPI sx_UnlockFileEx(HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                            LPOVERLAPPED at) {
    typedef BOOL(WINAPI * Fn)(HANDLE, DWORD, DWORD, DWORD, LPOVERLAPPED);
    Fn unlock = (Fn)(void*)Kernel32Function("UnlockFileEx");
    if (!unlock) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return unlock(file, reserved, lengthLow, lengthHigh, at);
}
