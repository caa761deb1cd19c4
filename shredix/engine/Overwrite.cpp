// The three-pattern overwrite of a region of a file or volume.
#include "shredix/engine/PassBuffer.h"
#include "shredix/engine/Shredix.h"

#include <cstring>

void PassBuffer::Fill(int pattern) {
    switch (pattern) {
    case 1:
        std::memset(data_, 0x00, kSize);
        break;
    case 2:
        std::memset(data_, 0xFF, kSize);
        break;
    default: {
        RandomBytes random(GetTickCount());
        for (size_t i = 0; i < kSize; ++i) data_[i] = random.Next();
        break;
    }
    }
}

bool Shredix::OverwriteRegion(HANDLE handle, ULONGLONG length, ULONGLONG& bytesWritten) {
    bytesWritten = 0;
    LARGE_INTEGER zero = {};
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handle, zero, &start, FILE_CURRENT)) return false;

    PassBuffer buffer;
    bool lastFlushed = true;
    for (int pattern = 1; pattern <= 3; ++pattern) {
        bytesWritten = 0;
        buffer.Fill(pattern);
        if (pattern > 1 && !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) continue;

        if (static_cast<LONGLONG>(length) > 0) {
            ULONGLONG remaining = length;
            while (remaining > 0) {
                DWORD chunk = remaining < PassBuffer::kSize ? static_cast<DWORD>(remaining)
                                                            : static_cast<DWORD>(PassBuffer::kSize);
                DWORD written = 0;
                BOOL ok = WriteFile(handle, buffer.data(), chunk, &written, nullptr);
                bytesWritten += written;
                if (!ok || written != chunk) break;
                remaining -= chunk;
            }
        }
        // Write-through is not honoured everywhere: a pattern is only on the
        // device once it has been flushed, and pages left dirty die with the
        // file when it is removed.
        lastFlushed = FlushFileBuffers(handle) != FALSE;
    }
    return bytesWritten == length && lastFlushed;
}
