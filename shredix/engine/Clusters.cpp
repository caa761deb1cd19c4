// Overwriting a file's clusters through its volume, for files that the file
// system does not keep as plain consecutive bytes (compressed, encrypted, sparse).
#include "common/Owners.h"
#include "shredix/engine/Shredix.h"
#include "shredix/engine/FilePointer.h"

#include <cstring>

namespace {

const ULONG kGetRetrievalPointers = 0x90073;
const LONG kStatusSuccess = 0;
const LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);

struct IoStatus {
    union {
        LONG Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
};

using NtFsControlFileFn = LONG(WINAPI*)(HANDLE, HANDLE, PVOID, PVOID, IoStatus*, ULONG, PVOID,
                                        ULONG, PVOID, ULONG);

// Output of the run query: a 16-byte header (extent count, starting virtual
// cluster) and up to 8192 extents of (next virtual cluster, logical cluster).
const size_t kMaxExtents = 8192;
const size_t kRunBufferWords = 2 + 2 * kMaxExtents;  // 131088 bytes

}  // namespace

DWORD Shredix::VolumeClusterSize(char driveLetter) {
    char root[4] = {driveLetter, ':', '\\', 0};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters)) {
        return 0;
    }
    return sectorsPerCluster * bytesPerSector;
}

ClusterWipe Shredix::OverwriteClusters(const std::string& path) {
    // The 9x family sets the top bit of the packed version.
    if (GetVersion() & 0x80000000u) return ClusterWipe::NotNtFamily;
    if (path.empty()) return ClusterWipe::NoVolume;

    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto query = ntdll ? reinterpret_cast<NtFsControlFileFn>(
                             reinterpret_cast<void*>(GetProcAddress(ntdll, "NtFsControlFile")))
                       : nullptr;
    if (!query) return ClusterWipe::NoRunQuery;

    char device[7] = {'\\', '\\', '.', '\\', path[0], ':', 0};
    sx::UniqueFile volume(CreateFileA(device, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
    if (!volume) return ClusterWipe::NoVolume;

    const DWORD clusterSize = VolumeClusterSize(path[0]);
    if (clusterSize == 0) return ClusterWipe::NoClusterSize;

    sx::UniqueFile file(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return ClusterWipe::NoFile;

    LONGLONG runs[kRunBufferWords];
    LONGLONG startingVcn = 0;
    LONG status = kStatusBufferOverflow;
    while (status == kStatusBufferOverflow) {
        IoStatus io = {};
        std::memset(runs, 0, sizeof runs);
        status = query(file.get(), nullptr, nullptr, nullptr, &io, kGetRetrievalPointers,
                       &startingVcn, sizeof startingVcn, runs, sizeof runs);
        if (status != kStatusSuccess && status != kStatusBufferOverflow) {
            return ClusterWipe::QueryFailed;
        }
        const DWORD extentCount = static_cast<DWORD>(runs[0] & 0xFFFFFFFF);
        LONGLONG previous = runs[1];
        for (DWORD i = 0; i < extentCount && i < kMaxExtents; ++i) {
            const LONGLONG nextVcn = runs[2 + 2 * i];
            const LONGLONG lcn = runs[3 + 2 * i];
            if (lcn != -1) {
                // A run that is empty or runs backwards is nonsense from the
                // file system; writing anywhere on the volume for it is not.
                if (nextVcn <= previous || lcn < 0) return ClusterWipe::StoppedShort;
                const ULONGLONG offset = static_cast<ULONGLONG>(lcn) * clusterSize;
                ULONGLONG written = 0;
                const ULONGLONG length =
                    static_cast<ULONGLONG>(nextVcn - previous) * clusterSize;
                if (!SetFilePosition(volume.get(), offset) ||
                    !OverwriteRegion(volume.get(), length, written)) {
                    return ClusterWipe::StoppedShort;
                }
            }
            previous = nextVcn;
        }
        startingVcn = previous;
        if (extentCount == 0) break;
    }
    return ClusterWipe::Done;
}
