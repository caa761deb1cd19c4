// Prints the names a search pattern finds, one a line, as the system's own
// search returns them (its long names, in UTF-8, "." and ".." left out), for
// the scripts that must know what a wildcard names on this system.
// usage: list_names PATTERN
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(argv[1], &entry);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
    do {
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
        std::printf("%s\n", entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return 0;
}
