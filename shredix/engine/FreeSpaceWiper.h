// The free-space wiper's own types: the list of open fill files of one wipe,
// and the seams through which tests replace what a real drive cannot be made
// to do on demand.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/Owners.h"

// The open fill files of one wipe, in creation order. A fill file is removed
// by the system when its handle is closed; one that was written to is flushed
// first, so that its pages reach the device instead of dying with the file.
// Whatever is still open when the list goes away is closed then.
class FillFileList {
public:
    FillFileList() = default;
    ~FillFileList() { CloseAll(); }
    FillFileList(const FillFileList&) = delete;
    FillFileList& operator=(const FillFileList&) = delete;

    // holdsData: the file was written to and is flushed before it is closed.
    void Add(sx::UniqueFile file, bool holdsData);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    HANDLE handle(size_t index) const { return entries_[index].file.get(); }
    // Closes one file (removing it); the entry stays in the list, closed.
    void Close(size_t index);
    // Closes every file in list order and empties the list.
    void CloseAll();

private:
    struct Entry {
        sx::UniqueFile file;
        bool holdsData;
    };
    std::vector<Entry> entries_;
};

// The Script Runtime's FileSystemObject (Scripting.FileSystemObject), made
// in-process or in a local server; IsNtfsDrive's default way to get one.
HRESULT CreateScriptRuntimeFileSystem(IUnknown** object);

// Replaceable parts of the wiper. The defaults are the real ones; tests swap
// single members and put them back (ScopedWiperSeams).
struct WiperSeams {
    // Writes the first pattern (zeros) of one block at the file's current
    // position; the wiper writes the other two over whole stretches.
    bool (*writeBlock)(HANDLE file, ULONGLONG length, ULONGLONG& bytesWritten);
    // The block estimate of step 2 (Shredix::CountFreeBlocks).
    DWORD (*countFreeBlocks)(const std::string& root, DWORD blockSize);
    // Bytes after which step 2 starts the next fill file (2 GiB).
    DWORD fillFileLimit;
    // The kernel32 export that CountFreeBlocks asks first ("GetDiskFreeSpaceExA").
    const char* freeSpaceExName;
    // Makes the Script Runtime's FileSystemObject for IsNtfsDrive; returns
    // its IUnknown with one reference.
    HRESULT (*createFileSystemObject)(IUnknown** object);

    static WiperSeams& Current();
    static WiperSeams Defaults();
};

// Restores the seams it found when it goes out of scope.
class ScopedWiperSeams {
public:
    ScopedWiperSeams() : saved_(WiperSeams::Current()) {}
    ~ScopedWiperSeams() { WiperSeams::Current() = saved_; }
    ScopedWiperSeams(const ScopedWiperSeams&) = delete;
    ScopedWiperSeams& operator=(const ScopedWiperSeams&) = delete;

private:
    WiperSeams saved_;
};
