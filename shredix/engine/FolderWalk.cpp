// Destroying and counting folders, patterns and items of any kind.
#include "common/Owners.h"
#include "shredix/engine/Shredix.h"

namespace {

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Junctions and symbolic links name something elsewhere: they are never
// walked or overwritten through. A folder that is a reparse point is always
// taken as a link; a file only when its tag says it stands for another name
// (files whose reparse point holds their own data, such as deduplicated or
// cloud files, are ordinary files).
bool IsLink(DWORD attributes, DWORD reparseTag) {
    const DWORD kNameSurrogate = 0x20000000;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) || (reparseTag & kNameSurrogate);
}

bool IsLinkPath(const std::string& path) {
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(path.c_str(), &entry));
    if (!find) return false;
    return IsLink(entry.dwFileAttributes, entry.dwReserved0);
}

// Removes the link itself, never what it points to: a folder link goes with
// RemoveDirectory, a file link with DeleteFile. Nothing here recurses, moves
// or asks the shell, which would act on the target.
bool RemoveLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryA(path.c_str()) != FALSE;
    return DeleteFileA(path.c_str()) != FALSE;
}

}  // namespace

bool Shredix::PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Shredix::IsPatternPath(const std::string& path) {
    return path.find_first_of("*?") != std::string::npos;
}

bool Shredix::IsFolderPath(const std::string& path) {
    if (IsPatternPath(path)) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Shredix::MakeSearchPattern(const std::string& folder) {
    std::string pattern = folder;
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
    pattern += '*';
    return pattern;
}

bool Shredix::DestroyItem(const std::string& path, int passes, bool removeFolder) {
    if (IsPatternPath(path)) return DestroyMatching(path, passes);
    if (!PathExists(path)) return true;
    if (IsLinkPath(path)) {
        RemoveLink(path);
        return true;
    }
    if (IsFolderPath(path)) return DestroyFolder(path, passes, removeFolder);
    return DestroyFile(path, passes) == 0;
}

bool Shredix::DestroyMatching(const std::string& pattern, int passes) {
    std::string folder;
    FolderPart(pattern, folder);

    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(pattern.c_str(), &entry));
    if (!find) return true;
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        const std::string fullPath = folder + entry.cFileName;
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;

        if (IsLink(entry.dwFileAttributes, entry.dwReserved0)) {
            // A link that cannot be removed stays, like a folder in use.
            RemoveLink(fullPath);
            continue;
        }
        if (fullPath.size() > kMaxPath || !isFolder) {
            // Too long a name goes to DestroyFile too, which refuses it, so
            // that the run reports it instead of touching a shortened name.
            if (DestroyFile(fullPath, passes) != 0) return false;
        } else if (!DestroyFolder(fullPath, passes, true)) {
            return false;
        }
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

bool Shredix::DestroyFolder(const std::string& path, int passes, bool removeFolder) {
    if (path.empty()) return false;
    if (removeFolder && IsLinkPath(path)) {
        RemoveLink(path);
        return true;
    }
    if (!DestroyMatching(MakeSearchPattern(path), passes)) return false;
    if (!removeFolder) return true;

    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (!SetFileAttributesA(path.c_str(), 0)) return false;
    }
    // Only an empty folder is removed: whatever survived inside stays with it,
    // so no file leaves without being overwritten first.
    RemoveDirectoryA(path.c_str());
    return true;
}

bool Shredix::CountItems(const std::string& path, int& count) {
    std::string pattern = path;
    if (!IsPatternPath(path)) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return true;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ++count;
            return true;
        }
        if (IsLinkPath(path)) return true;
        pattern = MakeSearchPattern(path);
    }

    std::string folder;
    FolderPart(pattern, folder);
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(pattern.c_str(), &entry));
    if (!find) return true;
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        const std::string fullPath = folder + entry.cFileName;
        if (IsLink(entry.dwFileAttributes, entry.dwReserved0)) continue;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fullPath.size() <= kMaxPath) {
            CountItems(fullPath, count);
            continue;
        }
        ++count;
        if (!OnVisit(fullPath)) return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}
