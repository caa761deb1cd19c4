// The Auto-Cleaner: everything the profile selects, in one run.
#include "shredix/app/ShredixApp.h"

#include <algorithm>

namespace {

const char kListProblem[] =
    "There is a problem to create list of all configuration items for Shredix.";
const char kRebootNeeded[] = "Computer re-boot is required to complete cleanup operation!";
const char kCompleted[] = "Shredix Auto-Cleaner has completed profile cleanup.";

}  // namespace

bool ShredixApp::RunAutoCleaner(bool noQuestions) {
    if (config.closeBrowser) CloseBrowserWindows("IEFrame");
    // Unattended: nothing is asked in this run; the stored profile is not changed.
    if (noQuestions) config.confirm = FALSE;

    ItemList items;
    if (!config.BuildItemList(items)) {
        XLog::Write(kListProblem);
        ui.ShowMessage(kListProblem);
        return false;
    }
    // Declined or cancelled: no cleaner runs and nothing more is said.
    if (!ShredixItemList(items)) return false;
    // Files the system held during the deletion run; the caches' check
    // below starts its own list.
    const std::vector<std::string> heldFiles = restartDeletes;

    // Each cleaner decides from the item flags the confirmed list left.
    ClearAutoComplete();
    ShredixClearCaches();
    ShredixCheckCaches();
    for (const std::string& path : heldFiles) {
        if (std::find(restartDeletes.begin(), restartDeletes.end(), path) == restartDeletes.end())
            restartDeletes.push_back(path);
    }
    ClearMediaPlayerLists();
    ClearRunHistory();
    ClearFindFileHistory();
    ClearFindComputerHistory();
    ClearExplorerLists();
    ClearNetworkPlaces();
    ShredixRecycleBin();
    const bool result = ShredixDisksWipe();

    bool rebootShown = false;
    if (!restartDeletes.empty() && ScheduleRestartDeletes() && config.showProgress) {
        ui.ShowMessage(kRebootNeeded);
        rebootShown = true;
    }
    if (!noQuestions && !rebootShown) ui.ShowMessage(kCompleted);
    return result;
}
