// Destruction of one file: overwrite cycles, scratch names, removal.
#include "common/Owners.h"
#include "shredix/engine/ByteRanges.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/Shredix.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

namespace {

bool IsShortcut(const std::string& path) {
    return path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".lnk") == 0;
}

const DWORD kStoredSpecially =
    FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_SPARSE_FILE;

// The last error, or a write fault when a short write left none behind.
DWORD LastErrorOr(DWORD fallback) {
    DWORD code = GetLastError();
    return code != 0 ? code : fallback;
}

}  // namespace

Shredix::~Shredix() = default;

bool Shredix::OnVisit(const std::string&) { return true; }
void Shredix::BeginOperation(int, const char*) {}
void Shredix::SetTotal(int) {}
void Shredix::ReportProgress(int, const std::string&) {}
void Shredix::EndOperation(bool, const char*) {}
bool Shredix::CancelRequested() { return false; }
void Shredix::NoteLinkLeft(const std::string&, const std::string&) {}

void Shredix::DisposeOfLink(const std::string& path) {
    if (!RemoveLinkItself(path)) NoteLinkLeft(path, LinkTarget(path));
}

int ClampPasses(int passes) {
    const int kFewest = 1, kMost = 100;
    return passes < kFewest ? kFewest : (passes > kMost ? kMost : passes);
}

namespace {

// What the entry is before anything is changed: a link, or a file with other
// names, is never overwritten, and neither is given a new attribute.
struct FileFacts {
    EntryIdentity identity = EntryIdentity::Unknown;
    DWORD names = 1;
    bool mayHaveHoles = false;
};

// The room the file takes on its drive; a file that takes less than its size
// has holes (or is stored compressed).
ULONGLONG BytesOnDisk(HANDLE file, const std::string& path) {
    const auto getInformation = ExtendedFileApi::Get().getFileInformationByHandleEx;
    FILE_STANDARD_INFO standard;
    if (getInformation && getInformation(file, FileStandardInfo, &standard, sizeof standard)) {
        return static_cast<ULONGLONG>(standard.AllocationSize.QuadPart);
    }
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetCompressedFileSizeA(path.c_str(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return ~0ULL;
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

FileFacts InspectFile(const std::string& path, DWORD attributes) {
    FileFacts facts;
    sx::UniqueFile probe(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                     nullptr));
    if (!probe) return facts;
    facts.identity = CheckHandle(probe.get(), path);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(probe.get(), &info)) {
        facts.names = info.nNumberOfLinks;
        const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        facts.mayHaveHoles = (attributes & (FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED)) ||
                             BytesOnDisk(probe.get(), path) < size;
    }
    return facts;
}

}  // namespace

DWORD Shredix::DestroyFile(const std::string& path, int passes) {
    // Longer names would have to be cut to fit, and a cut name is another file;
    // a name that is a wildcard, a device or cut short by the system is too.
    if (path.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
    if (!LastNameIsExact(path)) return ERROR_INVALID_NAME;
    passes = ClampPasses(passes);

    const bool shortcut = IsShortcut(path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    FileFacts facts;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!shortcut) return GetLastError();
        attributes = 0;
    } else {
        facts = InspectFile(path, attributes);
        if (facts.identity == EntryIdentity::Link) {
            DisposeOfLink(path);
            return kLinkCode;
        }
        if (facts.names > 1) {
            // The data lives on under the other names: only this one goes.
            return DeleteFileA(path.c_str()) ? kHardLinkCode : GetLastError();
        }
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        if (!SetFileAttributesA(path.c_str(), 0)) return GetLastError();
    }

    // One open for all cycles; files the file system stores specially are
    // closed for their cluster overwrite at the start of every cycle.
    const bool special = (attributes & kStoredSpecially) != 0;
    const DWORD access = GENERIC_WRITE | (facts.mayHaveHoles ? GENERIC_READ : 0);
    sx::UniqueFile file;
    for (int cycle = 1; cycle <= passes; ++cycle) {
        if (special) {
            file.reset();
            OverwriteClusters(path);
        }
        if (!file) {
            file.reset(CreateFileA(path.c_str(), access, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!file) {
            if (shortcut) {
                // A shortcut held open by the shell still goes; it only counts
                // as destroyed when it is really gone.
                return DeletePath(path) ? 0 : LastErrorOr(ERROR_ACCESS_DENIED);
            }
            return GetLastError();
        }
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(file.get(), &size)) return GetLastError();
        const ByteRanges ranges =
            DataRanges(file.get(), static_cast<ULONGLONG>(size.QuadPart), facts.mayHaveHoles);
        ULONGLONG written = 0;
        SetLastError(0);
        if (!OverwriteRanges(file.get(), ranges, written)) return LastErrorOr(ERROR_WRITE_FAULT);
        if (CancelRequested()) break;
    }
    file.reset();

    // Move the file through scratch names so that its name does not survive either.
    std::string current = path;
    std::string folder;
    if (!FolderPart(path, folder)) folder = ".\\";
    for (int rename = 0; rename < passes; ++rename) MoveToScratchName(current, folder);

    if (!DeletePath(current)) return LastErrorOr(ERROR_ACCESS_DENIED);
    return 0;
}

std::string Shredix::ScratchName(const std::string& folder, unsigned number) {
    char name[16];
    std::snprintf(name, sizeof name, "X%04X.TMP", number & 0xFFFF);
    return folder + name;
}

bool Shredix::MoveToScratchName(std::string& current, const std::string& folder) {
    static unsigned next = GetTickCount();
    return MoveToScratchName(current, folder, next);
}

bool Shredix::MoveToScratchName(std::string& current, const std::string& folder, unsigned& next) {
    // Names are tried by moving to them directly: a taken one refuses the
    // move, a free one is taken in the same step.
    const int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::string scratch = ScratchName(folder, next++);
        if (MoveFileA(current.c_str(), scratch.c_str())) {
            current = scratch;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool Shredix::DeletePath(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    const DWORD deleteError = GetLastError();
    if (ShellDelete(path)) return true;
    // Report why the file itself could not be deleted, not the shell's code.
    SetLastError(deleteError);
    return false;
}

bool Shredix::ShellDelete(const std::string& path) {
    // The source list ends with two zero characters.
    char source[MAX_PATH + 1] = {};
    if (path.size() > kMaxPath) return false;
    std::memcpy(source, path.data(), path.size());

    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = source;
    operation.pTo = nullptr;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    return SHFileOperationA(&operation) == 0;
}

bool Shredix::FolderPart(const std::string& path, std::string& folder) {
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        folder.clear();
        return false;
    }
    folder = path.substr(0, cut + 1);
    return true;
}
