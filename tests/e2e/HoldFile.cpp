// Keeps a file open without write sharing, the way another program locks it.
// usage: hold_file PATH READY_FILE SECONDS [shared|delete|chromium|firefox]
// READY_FILE is created once held; "shared" lets others read and write it too
// (the way the system keeps the browser's index files), only not take it whole;
// "delete" lets others read and remove it but not write it (the way the shell
// keeps a shortcut it shows); "chromium" and "firefox" hold it open for
// writing, as those browsers hold their profile's lock file (Chromium lets
// others read it, Firefox nothing). Nothing is written.
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argc >= 5 ? argv[4] : "";
    const DWORD sharing = mode == "shared"    ? FILE_SHARE_READ | FILE_SHARE_WRITE
                          : mode == "delete"  ? FILE_SHARE_READ | FILE_SHARE_DELETE
                          : mode == "firefox" ? 0
                                              : FILE_SHARE_READ;
    const bool writer = mode == "chromium" || mode == "firefox";
    HANDLE held = CreateFileA(argv[1], writer ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, sharing, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
    CloseHandle(held);
    return 0;
}
