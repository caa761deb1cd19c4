// Overwriting several stretches of a file with one pass set, and finding the
// stretches of a file that hold data.
#pragma once

#include <windows.h>

#include <vector>

struct ByteRange {
    ULONGLONG offset;
    ULONGLONG length;
};
using ByteRanges = std::vector<ByteRange>;

class PassBuffer;

// Writes the buffer's pattern over every range in turn, from each range's
// start, without a flush; bytesWritten grows by what was written. False at
// the first write that falls short.
bool WritePattern(HANDLE handle, const ByteRanges& ranges, const PassBuffer& pattern,
                  ULONGLONG& bytesWritten);

// Writes the three patterns (0x00, 0xFF, pseudo-random) over every range in
// turn, each pattern flushed to the device before the next one starts. A
// write that falls short ends that pattern; the next one still runs.
// bytesWritten counts the last pattern; true when it covered every range and
// was flushed. The handle is left after the last byte written.
bool OverwriteRanges(HANDLE handle, const ByteRanges& ranges, ULONGLONG& bytesWritten);

// The stretches of a file of `size` bytes that hold data. A file that may have
// holes (sparse or compressed, or holding fewer bytes on disk than its size)
// is asked for its allocated ranges; where the file system does not answer,
// the stretches that read as anything but zeros are taken (a hole reads as
// zeros, and zeros hide nothing). Writing there never makes the file take
// more room. Otherwise the whole file. The handle needs read access when
// `mayHaveHoles`.
ByteRanges DataRanges(HANDLE handle, ULONGLONG size, bool mayHaveHoles);
