// The three-pattern overwrite of a region of a file or volume.
#include "shredix/engine/ByteRanges.h"
#include "shredix/engine/FilePointer.h"
#include "shredix/engine/PassBuffer.h"
#include "shredix/engine/Shredix.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>

PassBuffer::PassBuffer(unsigned long long longestWrite) {
    size_t size = longestWrite > kLargest ? kLargest : static_cast<size_t>(longestWrite);
    size = (size + kSize - 1) / kSize * kSize;
    if (size == 0) size = kSize;
    // Whole pages, page aligned: what unbuffered writes need.
    data_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!data_ && size > kSize) {
        size = kSize;
        data_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    capacity_ = data_ ? size : 0;
}

PassBuffer::~PassBuffer() {
    if (data_) VirtualFree(data_, 0, MEM_RELEASE);
}

void PassBuffer::Fill(int pattern, unsigned long long longestWrite) {
    const unsigned long long wanted = (longestWrite + kSize - 1) / kSize * kSize;
    size_ = wanted < kSize ? kSize : (wanted > capacity_ ? capacity_ : static_cast<size_t>(wanted));
    if (capacity_ == 0) size_ = 0;
    if (size_ == 0) return;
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
    // The same block again and again over the rest of the buffer.
    for (size_t at = kSize; at < size_; at += kSize) std::memcpy(data_ + at, data_, kSize);
}

namespace {

// Writes `length` bytes from the handle's position; false at the first chunk
// that falls short.
bool WriteRepeated(HANDLE handle, const PassBuffer& buffer, ULONGLONG length,
                   ULONGLONG& bytesWritten) {
    if (buffer.size() == 0) return length == 0;
    ULONGLONG remaining = length;
    while (remaining > 0) {
        const DWORD chunk = remaining < buffer.size() ? static_cast<DWORD>(remaining)
                                                      : static_cast<DWORD>(buffer.size());
        DWORD written = 0;
        const BOOL ok = WriteFile(handle, buffer.data(), chunk, &written, nullptr);
        bytesWritten += written;
        if (!ok || written != chunk) return false;
        remaining -= chunk;
    }
    return true;
}

const ULONGLONG kScanPage = 4096;
const size_t kScanBlock = 65536;

// Ranges of pages that read as anything but zeros.
ByteRanges NonZeroRanges(HANDLE handle, ULONGLONG size) {
    ByteRanges ranges;
    std::vector<unsigned char> block(kScanBlock);
    ULONGLONG at = 0;
    if (!SetFilePosition(handle, 0)) return ByteRanges{{0, size}};
    while (at < size) {
        DWORD got = 0;
        if (!ReadFile(handle, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
            // What cannot be read is overwritten whole, from here on.
            ranges.push_back({at, size - at});
            break;
        }
        if (got == 0) break;
        for (DWORD page = 0; page < got; page += static_cast<DWORD>(kScanPage)) {
            const DWORD length = std::min<DWORD>(static_cast<DWORD>(kScanPage), got - page);
            const unsigned char* bytes = block.data() + page;
            if (std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; })) continue;
            const ULONGLONG offset = at + page;
            if (!ranges.empty() && ranges.back().offset + ranges.back().length == offset) {
                ranges.back().length += length;
            } else {
                ranges.push_back({offset, length});
            }
        }
        at += got;
    }
    return ranges;
}

// The file system's own list of allocated ranges; false where it has none.
bool AllocatedRanges(HANDLE handle, ULONGLONG size, ByteRanges& ranges) {
    FILE_ALLOCATED_RANGE_BUFFER query;
    query.FileOffset.QuadPart = 0;
    query.Length.QuadPart = static_cast<LONGLONG>(size);
    FILE_ALLOCATED_RANGE_BUFFER found[64];
    for (;;) {
        DWORD got = 0;
        const BOOL ok = DeviceIoControl(handle, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query,
                                        found, sizeof found, &got, nullptr);
        if (!ok && GetLastError() != ERROR_MORE_DATA) return false;
        const DWORD count = got / sizeof found[0];
        for (DWORD i = 0; i < count; ++i) {
            const ULONGLONG offset = static_cast<ULONGLONG>(found[i].FileOffset.QuadPart);
            if (offset >= size) continue;
            const ULONGLONG length =
                std::min<ULONGLONG>(static_cast<ULONGLONG>(found[i].Length.QuadPart), size - offset);
            if (length > 0) ranges.push_back({offset, length});
        }
        if (ok || count == 0) return true;
        const FILE_ALLOCATED_RANGE_BUFFER& last = found[count - 1];
        const LONGLONG next = last.FileOffset.QuadPart + last.Length.QuadPart;
        query.Length.QuadPart = static_cast<LONGLONG>(size) - next;
        query.FileOffset.QuadPart = next;
        if (query.Length.QuadPart <= 0) return true;
    }
}

}  // namespace

bool WritePattern(HANDLE handle, const ByteRanges& ranges, const PassBuffer& pattern,
                  ULONGLONG& bytesWritten) {
    for (const ByteRange& range : ranges) {
        if (range.length == 0) continue;
        if (!SetFilePosition(handle, range.offset) || !WriteRepeated(handle, pattern, range.length, bytesWritten)) {
            return false;
        }
    }
    return true;
}

namespace {

// The buffer the overwrites of files share: made once, as large as it gets
// (so memory stays the same whatever the file's size), and filled for as
// much as each overwrite needs. The program works on one thread.
PassBuffer& SharedPassBuffer() {
    static PassBuffer buffer(PassBuffer::kLargest);
    return buffer;
}

}  // namespace

bool OverwriteRanges(HANDLE handle, const ByteRanges& ranges, ULONGLONG& bytesWritten) {
    ULONGLONG total = 0, longest = 0;
    for (const ByteRange& range : ranges) {
        total += range.length;
        if (range.length > longest) longest = range.length;
    }

    PassBuffer& buffer = SharedPassBuffer();
    bool lastFlushed = true;
    for (int pattern = 1; pattern <= 3; ++pattern) {
        bytesWritten = 0;
        buffer.Fill(pattern, longest);
        WritePattern(handle, ranges, buffer, bytesWritten);
        // Write-through is not honoured everywhere: a pattern is only on the
        // device once it has been flushed, and pages left dirty die with the
        // file when it is removed.
        lastFlushed = FlushFileBuffers(handle) != FALSE;
    }
    return bytesWritten == total && lastFlushed;
}

ByteRanges DataRanges(HANDLE handle, ULONGLONG size, bool mayHaveHoles) {
    if (size == 0) return ByteRanges();
    if (!mayHaveHoles) return ByteRanges{{0, size}};
    ByteRanges ranges;
    if (AllocatedRanges(handle, size, ranges)) return ranges;
    return NonZeroRanges(handle, size);
}

bool Shredix::OverwriteRegion(HANDLE handle, ULONGLONG length, ULONGLONG& bytesWritten) {
    bytesWritten = 0;
    ULONGLONG start = 0;
    if (!GetFilePosition(handle, start)) return false;
    // A length that would be negative as a signed number writes nothing and
    // cannot be covered.
    if (static_cast<LONGLONG>(length) < 0) return false;
    return OverwriteRanges(handle, ByteRanges{{start, length}},
                           bytesWritten);
}
