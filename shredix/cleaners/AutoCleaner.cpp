// The Auto-Cleaner: everything the profile selects, in one run.
#include "shredix/app/ShredixApp.h"

#include <algorithm>

namespace {

const char kListProblem[] =
    "There is a problem to create list of all configuration items for Shredix.";
const char kRebootNeeded[] = "Computer re-boot is required to complete cleanup operation!";
const char kCompleted[] = "Shredix Auto-Cleaner has completed profile cleanup.";

}  // namespace

bool ShredixApp::RunTraceCleaners() {
    // Files the system held during the deletion run (a thumbnail cache
    // Explorer keeps open): the caches' check starts a list of its own.
    const std::vector<std::string> heldFiles = restartDeletes;
    auto keepHeld = [&] {
        for (const std::string& path : heldFiles) {
            if (std::find(restartDeletes.begin(), restartDeletes.end(), path) == restartDeletes.end())
                restartDeletes.push_back(path);
        }
    };
    // Each cleaner decides from the item flags the confirmed list left.
    using Cleaner = bool (ShredixApp::*)();
    const Cleaner cleaners[] = {
        &ShredixApp::ClearAutoComplete,     &ShredixApp::ShredixClearCaches,
        &ShredixApp::ShredixCheckCaches,    &ShredixApp::ClearMediaPlayerLists,
        &ShredixApp::ClearRunHistory,       &ShredixApp::ClearFindFileHistory,
        &ShredixApp::ClearFindComputerHistory, &ShredixApp::ClearExplorerLists,
        &ShredixApp::ClearNetworkPlaces,
    };
    for (Cleaner cleaner : cleaners) {
        const bool done = (this->*cleaner)();
        keepHeld();
        if (CancelRequested()) return false;
        if (!done) CountNotDone();
    }
    return true;
}

bool ShredixApp::RunAutoCleaner(bool noQuestions) {
    // A preview closes no other program's window.
    if (config.closeBrowser && !Previewing()) CloseBrowserWindows("IEFrame");
    // Unattended: nothing is asked in this run; the stored profile is not changed.
    if (noQuestions) config.confirm = FALSE;

    ItemList items;
    if (!config.BuildItemList(items)) {
        XLog::Write(kListProblem);
        ui.ShowMessage(kListProblem);
        return false;
    }
    // The trace cleaners run within the list's operation. Declined or
    // cancelled: nothing more runs and nothing more is said.
    if (!ShredixItemList(items, true)) return false;

    ShredixRecycleBin();
    const bool result = ShredixDisksWipe();

    bool rebootShown = false;
    if (!restartDeletes.empty() && !Previewing() && ScheduleRestartDeletes() && config.showProgress) {
        ui.ShowMessage(kRebootNeeded);
        rebootShown = true;
    }
    if (!noQuestions && !rebootShown) ui.ShowMessage(kCompleted);
    return result;
}
