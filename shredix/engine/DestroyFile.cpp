// Destruction of one file: overwrite cycles, scratch names, removal.
#include "common/Owners.h"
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

DWORD Shredix::DestroyFile(const std::string& path, int passes) {
    // Longer names would have to be cut to fit, and a cut name is another file.
    if (path.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;

    const bool shortcut = IsShortcut(path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!shortcut) return GetLastError();
        attributes = 0;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        if (!SetFileAttributesA(path.c_str(), 0)) return GetLastError();
    }

    for (int cycle = 1; cycle <= passes; ++cycle) {
        if (attributes & kStoredSpecially) OverwriteClusters(path);

        sx::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING,
                                        FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (shortcut) {
                // A shortcut held open by the shell still goes; it only counts
                // as destroyed when it is really gone.
                return DeletePath(path) ? 0 : LastErrorOr(ERROR_ACCESS_DENIED);
            }
            return GetLastError();
        }
        LARGE_INTEGER size = {};
        LARGE_INTEGER zero = {};
        if (!GetFileSizeEx(file.get(), &size) ||
            !SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN)) {
            return GetLastError();
        }
        ULONGLONG written = 0;
        SetLastError(0);
        if (!OverwriteRegion(file.get(), static_cast<ULONGLONG>(size.QuadPart), written)) {
            return LastErrorOr(ERROR_WRITE_FAULT);
        }
        file.reset();
        if (CancelRequested()) break;
    }

    // Move the file through scratch names so that its name does not survive either.
    std::string current = path;
    std::string folder;
    if (!FolderPart(path, folder)) folder = ".\\";
    for (int rename = 0; rename < passes; ++rename) {
        std::string scratch;
        MakeScratchName(folder, scratch);
        if (MoveFileA(current.c_str(), scratch.c_str())) current = scratch;
    }

    if (!DeletePath(current)) return LastErrorOr(ERROR_ACCESS_DENIED);
    return 0;
}

void Shredix::MakeScratchName(const std::string& folder, std::string& name) {
    char buffer[MAX_PATH] = {};
    if (GetTempFileNameA(folder.c_str(), "X", 0, buffer) != 0) {
        name = buffer;
        DeletePath(name);
        return;
    }
    char fallback[MAX_PATH * 2] = {};
    std::snprintf(fallback, sizeof fallback, "%s\\XTMP.TMP", folder.c_str());
    name = fallback;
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
