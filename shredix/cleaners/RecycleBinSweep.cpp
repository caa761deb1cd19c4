#include "shredix/cleaners/RecycleBinSweep.h"

#include "common/Format.h"
#include "common/Owners.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/TargetResolver.h"

namespace {

// Deeper than any folder the shell puts into its bin: past it, nothing is
// vouched for.
const int kDeepestLevel = 64;

std::string WithSeparator(const std::string& folder) {
    return (!folder.empty() && folder.back() != '\\' && folder.back() != '/') ? folder + "\\" : folder;
}

bool HoldsLinkAt(const std::string& path, int level) {
    switch (IdentityOfPath(path)) {
    case EntryIdentity::Link:
        return true;
    case EntryIdentity::Unknown:
        // Gone is harmless; there but not to be looked at is not.
        return Shredix::PathExists(path);
    case EntryIdentity::Itself:
        break;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    if (level >= kDeepestLevel) return true;
    const std::string folder = WithSeparator(path);
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA((folder + "*").c_str(), &entry));
    // Even an empty folder lists "." and "..": one that lists nothing could
    // not be read.
    if (!find) return true;
    do {
        if (IsDotEntry(entry.cFileName)) continue;
        const std::string entryPath = ExactChildPath(folder, entry);
        if (entryPath.empty() || IsLinkByAttributes(entry.dwFileAttributes, entry.dwReserved0) ||
            HoldsLinkAt(entryPath, level + 1)) {
            return true;
        }
    } while (FindNextFileA(find.get(), &entry));
    return false;
}

bool IsBookkeeping(const char* name) {
    return _stricmp(name, "INFO2") == 0 || _stricmp(name, "INFO") == 0 || _stricmp(name, "desktop.ini") == 0;
}

std::string FolderOf(const std::string& path) {
    std::string folder;
    Shredix::FolderPart(path, folder);
    return folder;
}

}  // namespace

bool HoldsLink(const std::string& path) { return HoldsLinkAt(path, 0); }

RecycleBinSweep::RecycleBinSweep(ShredixApp& app) : app_(app), failedBefore_(app.failedItems) {}

bool RecycleBinSweep::DestroyPath(const std::string& path) {
    app_.progressUpdates = false;
    auto updatesOn = sx::MakeScopeExit([this] { app_.progressUpdates = true; });
    const int failedBefore = app_.failedItems;
    app_.DestroyItem(path, app_.config.passes, true);
    if (!app_.Previewing()) return !Shredix::PathExists(path);
    if (app_.failedItems != failedBefore) return false;
    gone_.insert(path);
    return true;
}

bool RecycleBinSweep::Present(const std::string& path) const {
    if (!Shredix::PathExists(path)) return false;
    if (!app_.Previewing()) return true;
    // Gone itself, or inside a folder that is gone.
    for (const std::string& gone : gone_) {
        if (path.size() >= gone.size() && _strnicmp(path.c_str(), gone.c_str(), gone.size()) == 0 &&
            (path.size() == gone.size() || path[gone.size()] == '\\' || path[gone.size()] == '/'))
            return false;
    }
    return true;
}

bool RecycleBinSweep::HoldsOnlyBookkeeping(const std::string& folder) const {
    // The shell's emptying leaves the bin's folders with their bookkeeping.
    if (app_.Previewing() && emptied_) return Shredix::PathExists(folder);
    const std::string prefix = WithSeparator(folder);
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA((prefix + "*").c_str(), &entry));
    if (!find) return false;
    do {
        if (IsDotEntry(entry.cFileName) || IsBookkeeping(entry.cFileName)) continue;
        if (Present(prefix + entry.cFileName)) return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

void RecycleBinSweep::DisposeOfLink(const std::string& path) {
    if (!app_.Previewing()) {
        app_.DisposeOfLink(path);
        return;
    }
    if (LinkCanBeRemovedItself(path)) {
        app_.preview->Report(PreviewKind::Link, path);
        gone_.insert(path);
        return;
    }
    app_.NoteLinkLeft(path, LinkTarget(path));
}

void RecycleBinSweep::CountFailed(const std::string& line) {
    ++failed_;
    XLog::Write(line);
}

bool RecycleBinSweep::Destroy(const std::string& shown, const StoredItem& stored) {
    // The engine counts every file it meets and every failure; this item
    // counts once, as the walk numbered it.
    const int number = app_.doneItems;
    const int total = app_.totalItems;
    auto recount = sx::MakeScopeExit([&] {
        app_.doneItems = number;
        app_.totalItems = total;
        app_.failedItems = failedBefore_ + failed_;
    });
    const std::string described = Format("%s (%s)", shown.c_str(), stored.item.c_str());
    if (!stored.index.empty()) indexes_.emplace(stored.index, 0);

    bool overwritten = false;
    const bool link = IdentityOfPath(stored.item) == EntryIdentity::Link;
    if (link) {
        // Removed only where the platform can take the link alone; its
        // target is never opened for writing.
        DisposeOfLink(stored.item);
    } else {
        const int failuresBefore = app_.failedItems;
        overwritten = DestroyPath(stored.item) && app_.failedItems == failuresBefore;
    }
    const bool gone = !Present(stored.item);
    if (!gone) left_.push_back(stored.item);
    // A record is kept as long as its item is in the bin: without it, the
    // bin would no longer show the item.
    const bool recordLeft = gone && !stored.record.empty() && !DestroyPath(stored.record);

    if (link) {
        CountFailed(Format("Recycle Bin item %s is a link: it was not followed and nothing was "
                           "overwritten.",
                           described.c_str()));
        return false;
    }
    if (!overwritten) {
        CountFailed(Format("Recycle Bin item %s could not be destroyed.", described.c_str()));
        return false;
    }
    if (recordLeft) {
        CountFailed(Format("The record of Recycle Bin item %s could not be destroyed: where the "
                           "item came from stays in %s.",
                           described.c_str(), stored.record.c_str()));
        return false;
    }
    if (!stored.index.empty()) ++indexes_[stored.index];
    return true;
}

void RecycleBinSweep::NotLocated(const std::string& shown) {
    ++notLocated_;
    CountFailed(Format("Recycle Bin item %s cannot be located: it was not overwritten.",
                       shown.c_str()));
    app_.failedItems = failedBefore_ + failed_;
}

void RecycleBinSweep::PassedOver(int count) {
    if (count <= 0) return;
    XLog::Write(Format("%d Recycle Bin items were not reached: the run was cancelled.", count));
}

void RecycleBinSweep::DestroyEmptiedIndexes() {
    const int number = app_.doneItems;
    const int total = app_.totalItems;
    for (const auto& index : indexes_) {
        const std::string folder = FolderOf(index.first);
        if (!Present(index.first) && !Present(folder + "INFO")) continue;
        if (!HoldsOnlyBookkeeping(folder)) continue;
        DestroyPath(index.first);
        DestroyPath(folder + "INFO");
    }
    app_.doneItems = number;
    app_.totalItems = total;
    app_.failedItems = failedBefore_ + failed_;
}

void RecycleBinSweep::SettleIndexes() {
    for (const auto& index : indexes_) {
        const std::string folder = FolderOf(index.first);
        if (index.second == 0 || (!Present(index.first) && !Present(folder + "INFO"))) {
            continue;
        }
        failed_ += index.second;
        const char* const format =
            HoldsOnlyBookkeeping(folder)
                ? "Recycle Bin index %s could not be destroyed: where %d destroyed items came from "
                  "stays in it."
                : "Recycle Bin index %s is kept for the items that are still in the Recycle Bin: "
                  "where %d destroyed items came from stays in it.";
        XLog::Write(Format(format, index.first.c_str(), index.second));
    }
    indexes_.clear();
    app_.failedItems = failedBefore_ + failed_;
}

std::string RecycleBinSweep::LinkLeft() const {
    for (const std::string& item : left_) {
        if (HoldsLink(item)) return item;
    }
    return std::string();
}
