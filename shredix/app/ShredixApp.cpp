#include "shredix/app/ShredixApp.h"

#include <objbase.h>

#include <cstring>

#include "common/Format.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/RestartDelete.h"

const char* const kNoInteractionLine =
    "Error is ignored because 'No User Interaction' configuration option selected. Shredixing "
    "continued for other files.";

const char* const kNoDisplayLine =
    "Progress dialog is not shown: there is no display to show windows on. Shredixing continued "
    "without it.";

namespace {

bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

// What the resolved list holds besides paths: the names of traces that their
// cleaners remove, and empty locations of items this system does not have.
// Neither is a file: taken as a path, it would name something in the current
// folder.
bool IsPathToDestroy(const std::string& entry) {
    return !entry.empty() && !ShredixConfig::IsNamedItem(entry);
}

}  // namespace

std::string FormatWithPath(const char* format, const std::string& path) {
    std::string upper = path;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return Format(format, upper.c_str());
}

namespace {

// The folder of the running program, without a final separator.
std::string ProgramFolder() {
    char path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return std::string();
    const std::string full(path, length);
    const size_t cut = full.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : full.substr(0, cut);
}

}  // namespace

ShredixApp::ShredixApp(ShredixConfig& config, ShredixUI& ui, XLog& log)
    : config(config), ui(ui), log(log) {
    // Without an installation folder the log goes beside the program: a
    // Shredix.log at the root of the current drive would be somebody's file.
    std::string folder = config.GetAppPath();
    if (folder.empty()) folder = ProgramFolder();
    XLog::SetPath(folder.empty() ? std::string() : folder + "\\Shredix.log");
}

ShredixApp::~ShredixApp() = default;

bool ShredixApp::Initialize(bool withItems) {
    std::string error;
    if (!config.Load(error, withItems)) {
        XLog::Write(error);
        ui.ShowMessage(error);
        return false;
    }
    if (!config.writeLog) XLog::Disable();
    if (config.showProgress) {
        const HRESULT result = CoInitialize(nullptr);
        if (result != S_OK && result != S_FALSE) {
            XLog::Write(Format("COM can not be initialized. Error #%ld. Progress dialog is not available.",
                               static_cast<long>(result)));
        }
    }
    return true;
}

bool ShredixApp::CheckPathLength(const std::string& path) { return path.size() < MAX_PATH; }

bool ShredixApp::CheckPathExists(const std::string& path) {
    return CheckTargetExists(ResolveTarget(path, TargetSource::Argument));
}

bool ShredixApp::CheckTargetExists(const Target& target) {
    switch (target.kind) {
    case TargetKind::File:
    case TargetKind::Folder:
    case TargetKind::Link:
    case TargetKind::Pattern:
    case TargetKind::DriveRoot:
        return true;
    case TargetKind::Missing:
        // A pattern passes even when its folder holds nothing it matches.
        if (target.wildcard) return true;
        break;
    case TargetKind::Refused: {
        // It may well exist (a device, a drive's every entry, a name that
        // matches several entries): the refusal says why, as the log does.
        const std::string message = SkippedItemText(target.given, target.reason);
        XLog::Write(message);
        ui.ShowMessage(message);
        return false;
    }
    }
    const std::string message = FormatWithPath("File or Folder %s does not exist.\n\n", target.given);
    XLog::Write(message);
    ui.ShowMessage(message);
    return false;
}

void ShredixApp::BeginOperation(int mode, const char* title) {
    totalItems = doneItems = failedItems = 0;
    XLog::WriteStarted(title);
    if (!config.showProgress) return;
    if (ui.ProgressCanBeShown()) {
        ui.StartProgress(mode == kModeWiping);
    } else if (!noDisplayLogged) {
        // The run goes on without a display; nothing can be cancelled from the screen.
        XLog::Write(kNoDisplayLine);
        noDisplayLogged = true;
    }
}

void ShredixApp::SetTotal(int count) { totalItems = count; }

void ShredixApp::ReportProgress(int done, const std::string& text) {
    doneItems = done;
    if (config.showProgress && progressUpdates) ui.SetProgress(done, totalItems, text);
}

void ShredixApp::EndOperation(bool completed, const char* unit) {
    XLog::WriteFinished();
    if (doneItems > totalItems) totalItems = doneItems;
    const int succeeded = doneItems - failedItems;
    const int percent =
        totalItems <= 0 ? 100 : static_cast<int>(static_cast<long long>(succeeded) * 100 / totalItems);
    XLog::Write(Format("Successfully processed %d of %d %s (%d%%)", succeeded, totalItems,
                       unit ? unit : "items", percent));
    if (config.showProgress) ui.StopProgress();
}

bool ShredixApp::CancelRequested() {
    // A preview is stopped from the window that shows it, whatever the run would show.
    if (Previewing()) return ui.IsCancelled();
    return config.showProgress ? ui.IsCancelled() : false;
}

bool ShredixApp::OnVisit(const std::string&) { return !ui.IsCancelled(); }

void ShredixApp::NoteLinkLeft(const std::string& link, const std::string& target) {
    XLog::Write(Format("Link %s to %s was not followed and is left in place.", link.c_str(),
                       target.c_str()));
}

void ShredixApp::NoteFailure(const std::string& text) {
    CountNotDone();
    XLog::Write(text);
}

void ShredixApp::CountNotDone() {
    // Not a file the run met: one item more, and not destroyed.
    ++doneItems;
    ++failedItems;
}

DWORD ShredixApp::DestroyFile(const std::string& path, int passes) {
    if (CancelRequested()) return kCancelCode;
    ++doneItems;
    ReportProgress(doneItems, path);

    for (;;) {
        const DWORD code = Shredix::DestroyFile(path, passes);
        if (code == 0) return 0;

        std::string text;
        DescribeError(code, path, text);
        if (code == kLinkCode) {
            // Left in place, its target untouched; the engine logged where
            // it leads. Named, but not destroyed.
            ++failedItems;
            return 0;
        }
        if (code == kHardLinkCode || code == kRemovedUnwrittenCode || code == kNotRemovedCode) {
            // Nothing to retry or decide: told in the log, counted as not destroyed.
            ++failedItems;
            XLog::Write(text);
            return 0;
        }

        if ((code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) &&
            config.IsThumbnailCacheFile(path)) {
            // Explorer keeps its thumbnail cache open while Windows runs: the
            // file is left for the removal at the next restart.
            ++failedItems;
            XLog::Write(Format("%s The file is held by Windows Explorer; it is removed at the next restart.",
                               text.c_str()));
            AddRestartDelete(path);
            return 0;
        }

        std::string folder;
        FolderPart(path, folder);
        if (config.IsInSelectedTempFolder(folder)) {
            // The system keeps its index files open; they go at the next restart.
            if (EndsWithNoCase(path, "index.dat")) return 0;
            ++failedItems;
            const std::string notice =
                Format("%s. %s", FormatWithPath("File %s is ignored", path).c_str(), text.c_str());
            ui.NoteIgnoredError(notice);
            XLog::Write(notice);
            return 0;
        }

        XLog::Write(text);
        if (!config.showProgress) {
            ++failedItems;
            XLog::Write(kNoInteractionLine);
            return 0;
        }
        const std::string question =
            Format("%s \nDo You want to continue the process of Shredixing?", text.c_str());
        switch (ui.ShowError(question)) {
        case IDRETRY:
            continue;
        case IDABORT:
            ++failedItems;
            return kCancelCode;
        default:
            ++failedItems;
            return 0;
        }
    }
}

bool ShredixApp::ConfirmCommand(const std::string& question, ItemList& items) {
    if (!config.confirm) return true;
    if (!ui.ConfirmDestruction(question, items)) {
        XLog::Write("User is not sure and cancelled 'Shredix' command");
        return false;
    }
    return true;
}

bool ShredixApp::ShredixPath(const std::string& path) {
    return ShredixPath(ResolveTarget(path, TargetSource::Argument));
}

bool ShredixApp::ShredixPath(const Target& target) {
    const std::string& path = target.given;
    ItemList items{path};
    if (!ConfirmCommand(FormatWithPath("Are you sure you want to Shredix %s?", path), items)) {
        return true;
    }
    BeginOperation(kModeDeleting, nullptr);
    int count = 0;
    CountTarget(target, count);
    SetTotal(count);
    const bool result = DestroyTarget(target, config.passes, true);
    EndOperation(result, nullptr);
    return result;
}

bool ShredixApp::ShredixItemList(ItemList& items, bool withTraceCleaners) {
    if (items.empty()) return true;
    if (!ConfirmCommand("Are you sure you want to run Auto-Cleaner?", items)) return false;
    std::vector<std::string> origins;
    config.ResolveItemList(items, &origins);
    if (FindWindowA("IEFrame", nullptr) && config.showProgress && config.cleanHistory) {
        ui.ShowMessage(
            "Please close all instances of Internet Explorer.\n\nIt is needed to cleanup Internet "
            "History properly.");
    }
    // Every item is resolved once: a full path to a file, a folder or a
    // pattern, or it is refused (a relative name would reach whatever the
    // current folder holds, a drive letter a whole drive).
    std::vector<Target> targets;
    std::vector<std::string> targetItems;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!IsPathToDestroy(items[i])) continue;
        targets.push_back(ResolveTarget(items[i], TargetSource::Item));
        targetItems.push_back(i < origins.size() ? origins[i] : items[i]);
    }
    BeginOperation(kModeDeleting, nullptr);
    // A preview: what the list's run says of itself (the profiles found, its
    // summary) belongs to no one item.
    auto wholeRun = [this] {
        if (Previewing()) preview->Report(PreviewKind::Group, std::string());
    };
    wholeRun();
    int count = 0;
    for (const Target& target : targets) CountTarget(target, count);
    SetTotal(count + static_cast<int>(config.browserRecordJobs.size()));
    // Which of today's browsers the selected items reach.
    if (config.cleanTempInternetFiles || config.cleanCookies || config.cleanHistory ||
        config.cleanFavorites || config.cleanAutoComplete) {
        for (const BrowserProfile& profile : config.browserProfiles) {
            XLog::Write(Format("%s profile found: %s", profile.browser.c_str(), profile.folder.c_str()));
        }
    }
    // Where today's Windows keeps the traces of the selected items.
    for (const ShredixConfig::ExplorerPlace& place : config.explorerPlaces)
        XLog::Write(Format("Explorer's trace for \"%s\": %s", place.item, place.path.c_str()));
    // A running browser keeps its profile for this run: each of its
    // selected traces counts as not done.
    for (const BrowserInUse& browser : config.browsersInUse) {
        if (Previewing()) preview->Report(PreviewKind::Group, BrowserTraceItem(browser.trace));
        NoteFailure(Format("%s is running (its profile %s is in use): what it holds for \"%s\" is "
                           "left as it is in this run.",
                           browser.browser.c_str(), browser.folder.c_str(),
                           BrowserTraceItem(browser.trace)));
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        // A preview tells which item each location belongs to.
        if (Previewing() && (i == 0 || targetItems[i] != targetItems[i - 1]))
            preview->Report(PreviewKind::Group, targetItems[i]);
        if (!DestroyTarget(target, config.passes, false)) {
            wholeRun();
            EndOperation(false, nullptr);
            return false;
        }
    }
    if (!ShredixBrowserRecords()) {
        wholeRun();
        EndOperation(false, nullptr);
        return false;
    }
    // What the cleaners do is part of this run: their failures are counted
    // and logged before the summary.
    if (withTraceCleaners && !RunTraceCleaners()) {
        wholeRun();
        EndOperation(false, nullptr);
        return false;
    }
    wholeRun();
    EndOperation(true, nullptr);
    return true;
}

void ShredixApp::AddRestartDelete(const std::string& path) {
    if (PathExists(path)) restartDeletes.push_back(path);
}

bool ShredixApp::ScheduleRestartDeletes() { return ScheduleDeletesAtRestart(restartDeletes); }

