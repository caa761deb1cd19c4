// Destroying and counting folders, patterns and items of any kind.
//
// Every item is resolved first (TargetResolver.h); from there on the walks
// hand exact entries down: a folder is entered only as the entry it was found
// as, and each file goes to DestroyFile with the identity its handle must
// show. No path is ever pieced together from a found name and searched or
// opened as a pattern, and a link is never entered.
#include <cstring>
#include <set>

#include "common/Format.h"
#include "common/Owners.h"
#include "common/Text.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/NamePattern.h"
#include "shredix/engine/Shredix.h"
#include "shredix/engine/TargetResolver.h"

namespace {

bool IsFolderEntry(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           !IsLinkByAttributes(entry.dwFileAttributes, entry.dwReserved0);
}

// The part of a path after a "\\?\" prefix, where wildcards would stand.
std::string WithoutLiteralPrefix(const std::string& path) {
    return path.compare(0, 4, "\\\\?\\") == 0 ? path.substr(4) : path;
}

// The lengths of those of `names` that the folder no longer lists (one
// listing, however many names): only a name that left the folder leaves its
// bytes in the folder's free space, and one that stayed (the system kept
// the entry) is no reason to fill a folder that may keep the fill as well.
std::vector<size_t> NamesGone(const ExactEntry& folder, const std::vector<std::string>& names) {
    std::vector<size_t> gone;
    if (names.empty()) return gone;
    const std::set<std::string> present = NamesListedIn(FolderSearch(folder, ""));
    for (const std::string& name : names) {
        if (!present.count(name)) gone.push_back(name.size());
    }
    return gone;
}

bool IsEmptyFolder(const ExactEntry& folder) {
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(FolderSearch(folder, "*").c_str(), &entry));
    if (!find) return true;
    do {
        if (!IsDotEntry(entry.cFileName)) return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

// Another entry beside this one whose name differs only in letter case (a
// case-sensitive drive): the entries of the same length are searched.
bool HasCaseVariant(const ExactEntry& entry) {
    const std::string name = entry.final.empty() ? NameOf(entry.path) : LeafOf(entry.final);
    const size_t length = Wide(name).size();
    if (length == 0) return false;
    WIN32_FIND_DATAA found;
    sx::UniqueFind find(FindFirstFileA((ParentOf(entry.path) + std::string(length, '?')).c_str(), &found));
    if (!find) return false;
    do {
        if (name != found.cFileName && SameName(name, found.cFileName)) return true;
    } while (FindNextFileA(find.get(), &found));
    return false;
}

// Makes a new folder with a scratch name in `owner` (a path ending in a
// separator); its path, ending in a separator, or empty when none could be made.
std::string MakeScratchFolder(const std::string& owner) {
    unsigned next = GetTickCount();
    const int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::string path = Shredix::ScratchName(owner, next++);
        if (CreateDirectoryA(path.c_str(), nullptr)) return path + "\\";
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    return std::string();
}

}  // namespace

bool Shredix::PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Shredix::IsPatternPath(const std::string& path) {
    return WithoutLiteralPrefix(path).find_first_of("*?") != std::string::npos;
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
    return DestroyTarget(ResolveTarget(path, TargetSource::Item), passes, removeFolder);
}

bool Shredix::CountItems(const std::string& path, int& count) {
    return CountTarget(ResolveTarget(path, TargetSource::Item), count);
}

bool Shredix::DestroyTarget(const Target& target, int passes, bool removeFolder) {
    switch (target.kind) {
    case TargetKind::Missing:
        return true;
    case TargetKind::Refused:
        NoteFailure(SkippedItemText(target.given, target.reason));
        return true;
    case TargetKind::DriveRoot:
        // A drive is wiped as a drive, never emptied as a folder.
        NoteFailure(SkippedItemText(
            target.given, "it names a whole drive, which is never emptied as a folder"));
        return true;
    case TargetKind::Pattern:
        return DestroyEntries(target.entry, target.pattern, passes);
    case TargetKind::Folder: {
        const bool result = DestroyFolderEntry(target.entry, passes, removeFolder);
        // The folder that held what was named lost its entry: its name goes too.
        if (removeFolder && !PathExists(target.entry.path)) {
            ClearNamesOf(ParentOf(target.entry.path), {NameOf(target.entry.path).size()});
        }
        return result;
    }
    case TargetKind::Link:
        // An item of the Auto-Cleaner is emptied, never removed: one that is
        // itself a link has nothing of its own to empty and stays.
        if (!removeFolder) {
            NoteLinkLeft(target.entry.path, LinkTarget(target.entry.path));
            CountNotDone();
            return true;
        }
        // fall through
    case TargetKind::File: {
        const DWORD code = DestroyFileEntry(target.entry, passes);
        if (code == 0 && !PathExists(target.entry.path)) {
            ClearNamesOf(ParentOf(target.entry.path), {NameOf(target.entry.path).size()});
        }
        // A link left in place is no reason to stop either.
        return code == 0 || code == kLinkCode;
    }
    }
    return true;
}

bool Shredix::CountTarget(const Target& target, int& count) {
    switch (target.kind) {
    case TargetKind::File:
    case TargetKind::Link:
        ++count;
        return true;
    case TargetKind::Folder:
        return CountEntries(target.entry, "*", count);
    case TargetKind::Pattern:
        return CountEntries(target.entry, target.pattern, count);
    default:
        return true;
    }
}

DWORD Shredix::DestroyFileEntry(const ExactEntry& file, int passes) {
    expected_ = file;
    const DWORD code = DestroyFile(file.path, passes);
    expected_ = ExactEntry();
    return code;
}

bool Shredix::DestroyMatching(const std::string& pattern, int passes) {
    const Target target = ResolveTarget(pattern, TargetSource::Item);
    if (target.kind != TargetKind::Pattern) return DestroyTarget(target, passes, true);
    return DestroyEntries(target.entry, target.pattern, passes);
}

bool Shredix::DestroyFolder(const std::string& path, int passes, bool removeFolder) {
    if (path.empty()) return false;
    const Target target = ResolveTarget(path, TargetSource::Item);
    if (target.kind != TargetKind::Folder) return DestroyTarget(target, passes, removeFolder);
    return DestroyFolderEntry(target.entry, passes, removeFolder);
}

bool Shredix::DestroyEntries(const ExactEntry& folder, const std::string& pattern, int passes) {
    // A folder an earlier item of a preview took is not there for this one.
    if (Previewing() && GoneInPreview(folder)) return true;
    // The whole folder is listed; the pattern is matched here, on long names.
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(FolderSearch(folder, "*").c_str(), &entry));
    if (!find) return true;
    // Whatever way the walk ends, the names it took from the folder do not
    // stay in its free space.
    std::vector<std::string> lost;
    auto clearNames = sx::MakeScopeExit(
        [&] { ClearNamesOf(FolderSearch(folder, ""), NamesGone(folder, lost)); });
    // The files take their scratch names in a room of the walk's own, made
    // when the first entry is taken, which goes again before the names are
    // cleared.
    ScratchRoom room;
    room.owner = FolderSearch(folder, "");
    std::string roomName;
    bool roomTried = false;
    const ScratchRoom* outerRoom = room_;
    auto endRoom = sx::MakeScopeExit([&] {
        room_ = outerRoom;
        if (!room.path.empty()) RemoveScratchFolder(room.path);
    });
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        if (!roomName.empty() && roomName == entry.cFileName) continue;
        if (!NameMatchesPattern(pattern, entry.cFileName)) continue;
        if (!roomTried && !Previewing()) {
            roomTried = true;
            room.path = MakeScratchFolder(room.owner);
            if (!room.path.empty()) {
                roomName = NameOf(room.path);
                room_ = &room;
            }
        }
        ExactEntry child;
        const bool exact = ChildEntry(folder, entry, child);
        if (Previewing() && GoneInPreview(child)) continue;
        const bool isFolder = IsFolderEntry(entry);
        if (!IsLinkByAttributes(entry.dwFileAttributes, entry.dwReserved0)) {
            lost.push_back(entry.cFileName);
        }
        if (!exact || child.path.size() > kMaxPath || !isFolder) {
            // Files and links go to DestroyFile, which also refuses a name
            // that cannot be given exactly, or only cut short, so that the
            // run reports it. A link left is no reason to stop.
            const DWORD code = DestroyFileEntry(child, passes);
            if (code != 0 && code != kLinkCode) return false;
        } else if (!DestroyFolderEntry(child, passes, true)) {
            return false;
        }
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

void Shredix::ClearNamesOf(const std::string& folder, const std::vector<size_t>& lostNames) {
    if (Previewing()) return;
    const std::vector<std::string> stayed = ClearNameSlack(folder, lostNames);
    if (stayed.empty()) return;
    NoteFailure(Format("Folder %s keeps %u scratch entries that could not be removed (%s%s).",
                       folder.c_str(), static_cast<unsigned>(stayed.size()), NameOf(stayed[0]).c_str(),
                       stayed.size() > 1 ? ", ..." : ""));
}

void Shredix::RemoveScratchFolder(const std::string& path) {
    // Removed only when the name is gone: a folder the system keeps (one it
    // may not take entries from) is said.
    RemoveDirectoryA(path.c_str());
    if (!PathExists(path)) return;
    NoteFailure(Format("Scratch folder %s could not be removed and is left in place.", path.c_str()));
}

bool Shredix::DestroyFolderEntry(const ExactEntry& folder, int passes, bool removeFolder) {
    // The folder is entered only as itself: a handle opened on it must lead
    // where its name says.
    if (VerifyEntry(folder) == EntryIdentity::Link) {
        const DWORD code = DestroyFileEntry(folder, passes);
        return code == 0 || code == kLinkCode;
    }
    const unsigned keptBefore = previewKept_;
    if (!DestroyEntries(folder, "*", passes)) return false;
    if (removeFolder) RemoveEmptiedFolder(folder, passes, keptBefore);
    return true;
}

void Shredix::RemoveEmptiedFolder(const ExactEntry& folder, int passes, unsigned keptBefore) {
    // Only an empty folder is removed: whatever survived inside stays with it,
    // under the folder's own name (already reported), so no file leaves
    // without being overwritten first and the user finds what is left.
    if (Previewing()) {
        // Empty once the run has taken what it would take from it.
        if (previewKept_ == keptBefore) {
            ReportGone(PreviewKind::Folder, folder);
        } else {
            ++previewKept_;
        }
        return;
    }
    if (!IsEmptyFolder(folder)) return;

    const DWORD attributes = GetFileAttributesA(folder.path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (!SetFileAttributesA(folder.path.c_str(), 0)) {
            NoteFailure(Format("Folder %s could not be removed: its attributes cannot be changed, "
                               "and it keeps its name.",
                               folder.path.c_str()));
            return;
        }
    }
    // Like a file, the folder goes through scratch names first. The first is
    // long: on NTFS the folder's record grows over the bytes its entries had
    // before they moved out of it. (Not where another entry's name differs
    // from its own only in letter case: a folder that then cannot be removed
    // could not take its name back. Its name still leaves the parent's free
    // space with the names the walk took.)
    std::string current = folder.path;
    const std::string parent = ParentOf(folder.path);
    if (!HasCaseVariant(folder)) {
        MoveToLongScratchName(current, parent);
        for (int rename = 1; rename < ClampPasses(passes); ++rename) MoveToScratchName(current, parent);
    }
    if (RemoveDirectoryA(current.c_str()) && !PathExists(current)) return;
    // Something the search does not show is left in it (a link that leads
    // nowhere, an entry without rights): the folder takes its name back.
    if (current != folder.path && MoveFileA(current.c_str(), folder.path.c_str())) {
        current = folder.path;
    }
    NoteFailure(Format("Folder %s could not be removed: something in it could not be destroyed, "
                       "and it keeps its name.",
                       current.c_str()));
}

bool Shredix::CountEntries(const ExactEntry& folder, const std::string& pattern, int& count) {
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(FolderSearch(folder, "*").c_str(), &entry));
    if (!find) return true;
    do {
        if (IsDotEntry(entry.cFileName) || !NameMatchesPattern(pattern, entry.cFileName)) continue;
        ExactEntry child;
        const bool exact = ChildEntry(folder, entry, child);
        if (IsFolderEntry(entry) && exact && child.path.size() <= kMaxPath) {
            CountEntries(child, "*", count);
            continue;
        }
        // Files and links: each is one item of the run.
        ++count;
        if (!OnVisit(child.path)) return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}
