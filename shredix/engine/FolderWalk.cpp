// Destroying and counting folders, patterns and items of any kind.
#include <cstring>

#include "common/Owners.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/Shredix.h"

namespace {

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The path that names a found entry exactly (see ExactEntryPath), or, when
// there is none, its plain name, which DestroyFile refuses so that the run
// reports it instead of touching another file.
std::string EntryPath(const std::string& folder, const WIN32_FIND_DATAA& entry, bool& exact) {
    const std::string path = ExactEntryPath(folder, entry);
    exact = !path.empty();
    return exact ? path : folder + entry.cFileName;
}

// Links the search shows as links. A link to a file that looks like a plain
// file is found by DestroyFile when it opens it, before anything is changed.
bool IsLinkEntry(const WIN32_FIND_DATAA& entry) {
    return IsLinkByAttributes(entry.dwFileAttributes, entry.dwReserved0);
}

// The folder part of a path (".\\" for a bare name), ending in a separator.
std::string FolderOf(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".\\") : path.substr(0, cut + 1);
}

// The last name of a path, a final separator aside.
std::string NameOf(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return LeafOf(path);
}

bool IsEmptyFolder(const std::string& path) {
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(Shredix::MakeSearchPattern(path).c_str(), &entry));
    if (!find) return true;
    do {
        if (!IsDotEntry(entry.cFileName)) return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

bool IsDriveRoot(const std::string& path) {
    char letter = 0;
    return IsDriveRootPath(path, letter);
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
    // A link named itself is neither followed nor removed.
    if (CheckPath(path) == EntryIdentity::Link) {
        NoteLinkLeft(path, LinkTarget(path));
        return true;
    }
    const bool folder = IsFolderPath(path);
    const bool result =
        folder ? DestroyFolder(path, passes, removeFolder) : DestroyFile(path, passes) == 0;
    // The folder that held what was named lost its entry: its name goes too.
    if (!folder || removeFolder) ClearNameSlack(FolderOf(path), {NameOf(path).size()});
    return result;
}

bool Shredix::DestroyMatching(const std::string& pattern, int passes) {
    std::string folder;
    FolderPart(pattern, folder);

    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(pattern.c_str(), &entry));
    if (!find) return true;
    // Whatever way the walk ends, the names it took from the folder do not
    // stay in its free space.
    std::vector<size_t> lost;
    auto clearNames = sx::MakeScopeExit([&] { ClearNameSlack(FolderOf(pattern), lost); });
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        bool exact = false;
        const std::string path = EntryPath(folder, entry, exact);
        if (exact && IsLinkEntry(entry)) {
            DisposeOfLink(path);
            continue;
        }
        lost.push_back(std::strlen(entry.cFileName));
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!exact || path.size() > kMaxPath || !isFolder) {
            // A name that cannot be given exactly, or only cut short, goes to
            // DestroyFile too, which refuses it, so the run reports it. A link
            // found there is no reason to stop.
            const DWORD code = DestroyFile(path, passes);
            if (code != 0 && code != kLinkCode) return false;
        } else if (!DestroyFolder(path, passes, true)) {
            return false;
        }
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

bool Shredix::DestroyFolder(const std::string& path, int passes, bool removeFolder) {
    if (path.empty()) return false;
    // A drive is wiped as a drive, never emptied as a folder.
    if (IsDriveRoot(path)) return true;
    if (CheckPath(path) == EntryIdentity::Link) {
        NoteLinkLeft(path, LinkTarget(path));
        return true;
    }
    if (!DestroyMatching(MakeSearchPattern(path), passes)) return false;
    if (!removeFolder) return true;
    // Only an empty folder is removed: whatever survived inside stays with it,
    // under the folder's own name, so no file leaves without being
    // overwritten first and the user finds what is left.
    if (!IsEmptyFolder(path)) return true;

    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (!SetFileAttributesA(path.c_str(), 0)) return false;
    }
    // Like a file, the folder goes through scratch names first. The first is
    // long: on NTFS the folder's record grows over the bytes its entries had
    // before they moved out of it.
    std::string current = path;
    const std::string parent = FolderOf(path);
    MoveToLongScratchName(current, parent);
    for (int rename = 1; rename < ClampPasses(passes); ++rename) MoveToScratchName(current, parent);
    RemoveDirectoryA(current.c_str());
    return true;
}

bool Shredix::CountItems(const std::string& path, int& count) {
    std::string pattern = path;
    if (!IsPatternPath(path)) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return true;
        // Links are not destroyed, so they are not counted either.
        if (CheckPath(path) == EntryIdentity::Link) return true;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ++count;
            return true;
        }
        if (IsDriveRoot(path)) return true;
        pattern = MakeSearchPattern(path);
    }

    std::string folder;
    FolderPart(pattern, folder);
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(pattern.c_str(), &entry));
    if (!find) return true;
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        bool exact = false;
        const std::string fullPath = EntryPath(folder, entry, exact);
        if (exact && IsLinkEntry(entry)) continue;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && exact &&
            fullPath.size() <= kMaxPath) {
            CountItems(fullPath, count);
            continue;
        }
        ++count;
        if (!OnVisit(fullPath)) return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}
