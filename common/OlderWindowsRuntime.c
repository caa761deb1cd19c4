/* The mingw-w64 runtime that the programs link in (its POSIX threads part)
 * calls a few kernel32 functions that older Windows lack: GetTickCount64
 * (Vista on), the vectored exception handlers (XP on) and functions the 98
 * family never had. Imported directly, any one of them stops the program from
 * starting there. Here each gets the import slot the runtime calls through,
 * filled on first use with the system's own function where it exists and
 * with a fallback where it does not. Built for the mingw-w64 toolchains only:
 * the slot names are theirs. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

/* The name under which the runtime looks for the slot of NAME, whose
 * arguments take STACK bytes (the x86 calling convention's suffix). */
#ifdef _WIN64
#define IMPORT_SLOT(name, stack) __asm__("__imp_" #name)
#else
#define IMPORT_SLOT(name, stack) __asm__("__imp__" #name "@" #stack)
#endif

static FARPROC Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? GetProcAddress(kernel, name) : NULL;
}

/* The slot of NAME (returning RET, taking PARAMS, called with ARGS): its
 * first call, through First<NAME>, sets it to the system's function or else
 * to FALLBACK, and forwards that call. */
#define LATE_IMPORT(ret, name, stack, params, args, fallback)                          \
    typedef ret(WINAPI* name##Fn) params;                                              \
    static ret WINAPI First##name params;                                              \
    name##Fn slot##name IMPORT_SLOT(name, stack) = First##name;                        \
    static ret WINAPI First##name params {                                             \
        FARPROC found = Kernel32Function(#name);                                       \
        slot##name = found ? (name##Fn)(void*)found : fallback;                        \
        return slot##name args;                                                        \
    }

/* The 32-bit tick count, widened by counting its wraps (the runtime only
 * measures waits with it). */
static ULONGLONG WINAPI TickCount64Fallback(void) {
    static DWORD last, wraps;
    const DWORD now = GetTickCount();
    if (now < last) ++wraps;
    last = now;
    return ((ULONGLONG)wraps << 32) | now;
}

/* No vectored handlers before XP: nothing is added, nothing to remove. */
static PVOID WINAPI AddHandlerFallback(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
    (void)first;
    (void)handler;
    return NULL;
}
static ULONG WINAPI RemoveHandlerFallback(PVOID handler) {
    (void)handler;
    return 0;
}

/* The 98 family has no handle flags: a handle has none set. */
static BOOL WINAPI HandleInformationFallback(HANDLE handle, LPDWORD flags) {
    (void)handle;
    if (flags) *flags = 0;
    return TRUE;
}

/* Without TryEnterCriticalSection (the 98 family) the section is waited for:
 * the programs take these locks on one thread only. */
static BOOL WINAPI TryEnterFallback(LPCRITICAL_SECTION section) {
    EnterCriticalSection(section);
    return TRUE;
}

/* The 98 family runs a process on one processor. */
static BOOL WINAPI GetAffinityFallback(HANDLE process, PDWORD_PTR own, PDWORD_PTR system) {
    (void)process;
    if (own) *own = 1;
    if (system) *system = 1;
    return TRUE;
}
static BOOL WINAPI SetAffinityFallback(HANDLE process, DWORD_PTR mask) {
    (void)process;
    (void)mask;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

LATE_IMPORT(ULONGLONG, GetTickCount64, 0, (void), (), TickCount64Fallback)
LATE_IMPORT(PVOID, AddVectoredExceptionHandler, 8, (ULONG first, PVECTORED_EXCEPTION_HANDLER handler),
            (first, handler), AddHandlerFallback)
LATE_IMPORT(ULONG, RemoveVectoredExceptionHandler, 4, (PVOID handler), (handler), RemoveHandlerFallback)
LATE_IMPORT(BOOL, GetHandleInformation, 8, (HANDLE handle, LPDWORD flags), (handle, flags),
            HandleInformationFallback)
LATE_IMPORT(BOOL, TryEnterCriticalSection, 4, (LPCRITICAL_SECTION section), (section), TryEnterFallback)
LATE_IMPORT(BOOL, GetProcessAffinityMask, 12, (HANDLE process, PDWORD_PTR own, PDWORD_PTR system),
            (process, own, system), GetAffinityFallback)
LATE_IMPORT(BOOL, SetProcessAffinityMask, 8, (HANDLE process, DWORD_PTR mask), (process, mask),
            SetAffinityFallback)
