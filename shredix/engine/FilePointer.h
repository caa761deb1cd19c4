// A file's pointer and length as 64-bit numbers, through the calls that every
// Windows has (the "Ex" forms came with Windows 2000 and are missing on the
// 98 family and NT 4.0).
#pragma once

#include <windows.h>

// Moves the file pointer to offset bytes from the start.
bool SetFilePosition(HANDLE file, ULONGLONG offset);
// Where the file pointer is now.
bool GetFilePosition(HANDLE file, ULONGLONG& offset);
// The file's length in bytes.
bool GetFileLength(HANDLE file, ULONGLONG& length);
