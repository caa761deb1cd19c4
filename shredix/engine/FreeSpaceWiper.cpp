// The free-space wiper: fills a drive with fill files whose blocks are
// overwritten until no byte is left, takes up the free directory entries with
// empty fill files, and closes everything, which removes the fill files again.
#include "shredix/engine/FreeSpaceWiper.h"
#include "shredix/engine/FilePointer.h"

#include "common/Format.h"

#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/PassBuffer.h"
#include "shredix/engine/Shredix.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

namespace {

const char* const kStep1Text = "Step 1: Disk Wiper is preparing to clean up %c: drive ...";
const char* const kStep2Text = "Step 2: Shredix Disk Wiper is cleaning up drive %c: ...";
const char* const kStep2PercentText = "Step 2: Shredix Disk Wiper is cleaning up drive %c: ... (%d%%)";
const char* const kStep3Text = "Step 3: Cleaning up %s ...";
const char* const kStep4Text = "Step 4: Shredix Disk Wiper is finalizing cleaning up ... ";

// Hidden, removed by the system when closed, written straight to the device.
const DWORD kFillFileFlags = FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING |
                             FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_HIDDEN;
static_assert(kFillFileFlags == 0xA4000002, "fill file flags");

const int kLastFillCounter = 100000;
const int kEntriesPerFolder = 129;
const DWORD kLargeBlock = 65536;
const DWORD kSmallBlock = 16384;
const DWORD kFewBlocks = 300;
const size_t kCloseReportEvery = 50;


int ToInt(ULONGLONG value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

// A folder entry that names another place (junction, symbolic link). The
// wiper stays on its drive: such entries are neither swept nor filled.
bool IsFolderLink(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What an interrupted wipe may have left: a hidden file named like a fill file,
// an upper-case X, decimal digits (five at least) and ".tmp" in any case.
// Anything else (a user's Xmas.tmp, X12345.TMP shown in the open) is not ours.
bool IsLeftoverFillFile(const WIN32_FIND_DATAA& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) return false;
    const std::string name = entry.cFileName;
    const size_t digits = name.size() >= 5 ? name.size() - 5 : 0;
    if (name.empty() || name[0] != 'X' || digits < 5) return false;
    for (size_t i = 1; i <= digits; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return _stricmp(name.c_str() + 1 + digits, ".tmp") == 0;
}

bool EndsWithBackslash(const std::string& path) { return !path.empty() && path.back() == '\\'; }

// The bytes of one fill file that got their zeros and wait for the other two
// patterns. The zeros go out block by block, so a block that does not fit is
// found at once; once a stretch of some hundred MiB is written (or the block
// size changes, or the file is done) the zeros are flushed, then 0xFF is
// written over the whole stretch and flushed, then the random pattern, and
// flushed. The device sees what one three-pattern write per block would give
// it, each pattern there before the next one starts, for three flushes per
// stretch instead of three per block. The user is asked whether to go on
// after every block of the other two patterns too, as after every block of
// zeros.
class Stretch {
public:
    static const ULONGLONG kLength = 256ull << 20;

    void Begin(HANDLE file) {
        file_ = file;
        length_ = 0;
        start_ = 0;
        GetFilePosition(file, start_);
    }
    void Grow(ULONGLONG bytes) { length_ += bytes; }
    bool Full() const { return length_ >= kLength; }

    // The other two patterns over the stretch; the file stands after it
    // again. False when the user cancelled on the way: the rest of the
    // stretch is left as it is, and the file goes anyway.
    bool Complete(Shredix& engine) {
        // Nothing written since the last flush: nothing to add.
        if (!file_ || length_ == 0) return true;
        FlushFileBuffers(file_);
        bool goOn = true;
        for (int pattern = 2; pattern <= 3 && goOn; ++pattern) {
            buffer_.Fill(pattern, kLargeBlock);
            SetFilePosition(file_, start_);
            for (ULONGLONG done = 0; done < length_ && goOn; done += kLargeBlock) {
                const DWORD block =
                    static_cast<DWORD>((std::min)(static_cast<ULONGLONG>(kLargeBlock), length_ - done));
                DWORD written = 0;
                if (!WriteFile(file_, buffer_.data(), block, &written, nullptr) || written != block) {
                    SetFilePosition(file_, start_ + done + block);
                }
                goOn = !engine.CancelRequested();
            }
            FlushFileBuffers(file_);
        }
        SetFilePosition(file_, start_ + length_);
        Begin(file_);
        return goOn;
    }

private:
    HANDLE file_ = nullptr;
    ULONGLONG start_ = 0;
    ULONGLONG length_ = 0;
    PassBuffer buffer_{kLargeBlock};
};

// Step 2: fills the drive through fill files in its root until a block of
// one byte cannot be written. True when it ended that way (step 3 follows);
// false when it was cancelled or a fill file could not be created (result).
bool FillFreeSpace(Shredix& engine, char letter, FillFileList& handles, DWORD& result) {
    const WiperSeams& seams = WiperSeams::Current();
    const std::string root = Format("%c:\\", letter);
    int fillCounter = 0;
    sx::UniqueFile first = Shredix::CreateFillFile(root, fillCounter);
    if (!first) {
        result = GetLastError();
        return false;
    }
    handles.Add(std::move(first), true);
    Stretch stretch;
    stretch.Begin(handles.handle(handles.size() - 1));

    const std::string text2 = Format(kStep2Text, letter);
    engine.ReportProgress(0, text2);

    DWORD blockSize = kLargeBlock;
    DWORD estimate = seams.countFreeBlocks(root, kLargeBlock);
    if (estimate < kFewBlocks) {
        estimate *= 4;
        blockSize = kSmallBlock;
    }
    engine.SetTotal(ToInt(estimate));

    DWORD position = 0;
    LONGLONG lastShown = -1;
    DWORD bytesInFile = 0;
    while (blockSize > 1) {
        // A cancelled wipe leaves the stretch as it is: the file goes anyway.
        if (engine.CancelRequested()) return false;

        ULONGLONG written = 0;
        const bool whole = seams.writeBlock(handles.handle(handles.size() - 1), blockSize, written);
        stretch.Grow(written);
        // A short write is how some file systems say the disk is full before
        // they fail outright: either way the rest is tried in smaller blocks.
        if (!whole || written != blockSize) {
            if (!stretch.Complete(engine)) return false;
            blockSize >>= 1;
        } else if (stretch.Full()) {
            if (!stretch.Complete(engine)) return false;
        }
        bytesInFile += static_cast<DWORD>(written & 0xFFFFFFFF);

        if (position < estimate) ++position;
        if (static_cast<LONGLONG>(position) != lastShown) {
            // Without a measured free space there is no percentage to show.
            const std::string text =
                estimate == 0 ? text2
                              : Format(kStep2PercentText, letter,
                                       static_cast<int>(static_cast<ULONGLONG>(position) * 100 / estimate));
            engine.ReportProgress(ToInt(position), text);
            lastShown = position;
        }

        if (bytesInFile >= seams.fillFileLimit) {
            if (blockSize <= 1) break;
            if (!stretch.Complete(engine)) return false;
            bytesInFile = 0;
            sx::UniqueFile next = Shredix::CreateFillFile(root, fillCounter);
            if (!next) {
                result = GetLastError();
                return false;
            }
            handles.Add(std::move(next), true);
            stretch.Begin(handles.handle(handles.size() - 1));
        }
    }
    return stretch.Complete(engine);
}

// The zeros of one block at the file's position (the first pattern; Stretch
// writes the others). No flush: the stretch flushes.
bool WriteZeroBlock(HANDLE file, ULONGLONG length, ULONGLONG& bytesWritten) {
    static PassBuffer zeros(kLargeBlock);
    static bool filled = false;
    if (!filled) {
        zeros.Fill(1);
        filled = true;
    }
    bytesWritten = 0;
    if (length > zeros.size()) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, zeros.data(), static_cast<DWORD>(length), &written, nullptr);
    bytesWritten = written;
    return ok && written == length;
}

}  // namespace

// ---------------------------------------------------------------------------

WiperSeams WiperSeams::Defaults() {
    WiperSeams seams;
    seams.writeBlock = &WriteZeroBlock;
    seams.countFreeBlocks = &Shredix::CountFreeBlocks;
    seams.fillFileLimit = 0x80000000;
    seams.freeSpaceExName = "GetDiskFreeSpaceExA";
    seams.createFileSystemObject = &CreateScriptRuntimeFileSystem;
    return seams;
}

WiperSeams& WiperSeams::Current() {
    static WiperSeams seams = Defaults();
    return seams;
}

void FillFileList::Add(sx::UniqueFile file, bool holdsData) {
    entries_.push_back(Entry{std::move(file), holdsData});
}

void FillFileList::Close(size_t index) {
    Entry& entry = entries_[index];
    // The system does not always write through, and pages still dirty when a
    // delete-on-close file is closed go with it, never reaching the device.
    if (entry.file && entry.holdsData) FlushFileBuffers(entry.file.get());
    entry.file.reset();
}

void FillFileList::CloseAll() {
    for (size_t i = 0; i < entries_.size(); ++i) Close(i);
    entries_.clear();
}

// ---------------------------------------------------------------------------

DWORD Shredix::WipeDriveFreeSpace(char letter) {
    DWORD result = 0;
    FillFileList handles;
    int folderCount = 0;

    // An exception in one of the first three steps ends that step; the fill
    // files are closed and the operation ended whatever happened before.
    bool swept = false;
    try {
        const std::string text1 = Format(kStep1Text, letter);
        BeginOperation(kModeWiping, text1.c_str());
        ReportProgress(0, text1);
        SetTotal(0);
        swept = SweepFolder(Format("%c:", letter), folderCount);
    } catch (...) {
        swept = false;
    }

    bool filled = false;
    if (swept) {
        try {
            filled = FillFreeSpace(*this, letter, handles, result);
        } catch (...) {
            filled = false;
        }
    }

    if (filled) {
        try {
            const bool ntfs = IsNtfsDrive(letter);
            // Elsewhere the drive's space is given back before the folders
            // are filled; on NTFS the step-2 files stay until the end.
            if (!ntfs) handles.CloseAll();
            SetTotal(folderCount);
            int progressCount = 0;
            FillFolderEntries(Format("%c:\\", letter), progressCount, ntfs, handles);
        } catch (...) {
        }
    }

    try {
        const std::string text4 = kStep4Text;
        SetTotal(ToInt(handles.size()));
        for (size_t k = 0; k < handles.size(); ++k) {
            handles.Close(k);
            if (k % kCloseReportEvery == 0) ReportProgress(ToInt(k), text4);
        }
    } catch (...) {
    }
    // Files left open by an exception above are closed here.
    handles.CloseAll();
    // Nothing could be written: the summary must not say otherwise. Why is
    // for the caller to tell, after the operation's own lines.
    if (result != 0) CountNotDone();
    EndOperation(true, "blocks");
    return result;
}

bool Shredix::SweepFolder(const std::string& path, int& folderCount) {
    ++folderCount;
    if (!OnVisit(path)) return false;

    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(MakeSearchPattern(path).c_str(), &entry));
    if (!find) return true;
    ExactEntry folder;
    folder.path = path;
    folder.final = FinalPathOfFolder(path + "\\");
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        const std::string entryPath = Format("%s\\%s", path.c_str(), entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (IsFolderLink(entry)) continue;
            if (!SweepFolder(entryPath, folderCount)) return false;
            continue;
        }
        if (!IsLeftoverFillFile(entry)) continue;
        // No overwrite: a fill file never held anything but fill bytes. A
        // link of that name is not ours: removing it by name could remove
        // what it points to.
        ExactEntry file;
        if (!ChildEntry(folder, entry, file) || file.path != entryPath) continue;
        if (!IsLinkByAttributes(entry.dwFileAttributes, entry.dwReserved0) &&
            VerifyEntry(file) == EntryIdentity::Itself) {
            DeleteFileA(entryPath.c_str());
        }
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

sx::UniqueFile Shredix::CreateFillFile(const std::string& folder, int& fillCounter) {
    const char* format = EndsWithBackslash(folder) ? "%sX%05d.tmp" : "%s\\X%05d.tmp";
    // CREATE_NEW refuses a name in use (and never opens what a link points
    // to); only then is the name looked up, to tell a name in use from a
    // failure that the next name would meet too.
    for (;;) {
        ++fillCounter;
        const std::string name = Format(format, folder.c_str(), fillCounter);
        sx::UniqueFile file(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, kFillFileFlags, nullptr));
        if (file || fillCounter >= kLastFillCounter) return file;
        // A name in use (a link that leads nowhere included) is skipped.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && !PathExists(name)) {
            SetLastError(error);
            return file;
        }
    }
}

bool Shredix::FreeBytes(const std::string& root, ULONGLONG& bytes) {
    using GetDiskFreeSpaceExAFn =
        BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    const char* exName = WiperSeams::Current().freeSpaceExName;
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const FARPROC found = kernel && exName ? GetProcAddress(kernel, exName) : nullptr;
    if (found) {
        ULARGE_INTEGER available = {}, total = {}, totalFree = {};
        if (!reinterpret_cast<GetDiskFreeSpaceExAFn>(found)(root.c_str(), &available, &total,
                                                            &totalFree)) {
            return false;
        }
        bytes = available.QuadPart;
        return true;
    }
    // The first systems count in clusters (at most 2 GB).
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters)) {
        return false;
    }
    bytes = static_cast<ULONGLONG>(freeClusters) * bytesPerSector * sectorsPerCluster;
    return true;
}

DWORD Shredix::CountFreeBlocks(const std::string& root, DWORD blockSize) {
    if (blockSize == 0) return 0;
    ULONGLONG freeBytes = 0;
    if (!FreeBytes(root, freeBytes)) return 0;
    const ULONGLONG blocks = freeBytes / blockSize + 1;
    return blocks > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(blocks);
}

bool Shredix::FillFolderEntries(const std::string& folder, int& progressCount, bool keepOpen,
                                FillFileList& handles) {
    ++progressCount;
    ReportProgress(progressCount, Format(kStep3Text, folder.c_str()));

    {
        // Elsewhere these exist only until the folder has its entries.
        std::vector<sx::UniqueFile> momentary;
        int fillCounter = 0;
        for (int i = 0; i < kEntriesPerFolder; ++i) {
            sx::UniqueFile file = CreateFillFile(folder, fillCounter);
            if (!file) break;
            if (keepOpen) {
                handles.Add(std::move(file), false);
            } else {
                momentary.push_back(std::move(file));
            }
        }
    }

    const char* join = EndsWithBackslash(folder) ? "%s%s" : "%s\\%s";
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(MakeSearchPattern(folder).c_str(), &entry));
    if (!find) return true;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (IsDotEntry(entry.cFileName) || IsFolderLink(entry)) continue;
        if (!FillFolderEntries(Format(join, folder.c_str(), entry.cFileName), progressCount,
                               keepOpen, handles)) {
            return false;
        }
    } while (FindNextFileA(find.get(), &entry));
    return true;
}
