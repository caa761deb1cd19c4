/*
 * Splits 64-bit offsets into the two 32-bit halves the calls take and joins the results again,
 * writing an output only on success.
 */
#include "shredix/engine/FilePointer.h"

namespace {

// SetFilePointer with the high half: INVALID_SET_FILE_POINTER is also a valid
// low half, so only the error code tells a failure.
bool MovePointer(HANDLE file, LONGLONG distance, DWORD method, ULONGLONG& at) {
    LONG high = static_cast<LONG>(distance >> 32);
    // A stale error code would make a valid low half of 0xFFFFFFFF look like a failure.
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    at = (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
    return true;
}

}  // namespace

bool SetFilePosition(HANDLE file, ULONGLONG offset) {
    // Offsets from 2^63 up would turn negative as a signed distance.
    if (static_cast<LONGLONG>(offset) < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    ULONGLONG at = 0;
    return MovePointer(file, static_cast<LONGLONG>(offset), FILE_BEGIN, at);
}

bool GetFilePosition(HANDLE file, ULONGLONG& offset) {
    // A move by zero bytes reports the position without changing it.
    return MovePointer(file, 0, FILE_CURRENT, offset);
}

bool GetFileLength(HANDLE file, ULONGLONG& length) {
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    // A length of 0x1FFFFFFFF also has this low half, so the error code decides.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    length = (static_cast<ULONGLONG>(high) << 32) | low;
    return true;
}
