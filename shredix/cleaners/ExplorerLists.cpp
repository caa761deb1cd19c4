// The lists that Explorer of Windows Vista to 11 (and some of XP) keeps in the
// user's hive beside the older ones, each removed with the item whose trace it
// is. The 9x family has none of them and is left as it was. Every key goes
// through DeleteKeyTree, which removes a link key as a link; each place found
// and removed is named in the log. A preview logs the same lines for what
// it finds would be removed, and reports the keys.
#include "shredix/app/ShredixApp.h"

#include "common/Format.h"
#include "shredix/cleaners/RegistryPreview.h"
#include "shredix/engine/Platform.h"

namespace {

#define SX_EXPLORER "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"
#define SX_COMDLG SX_EXPLORER "\\ComDlg32"
#define SX_SHELL_LOCAL "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell"
#define SX_SHELL_ROAMING "Software\\Microsoft\\Windows\\Shell"

enum class Reach {
    WholeKey,          // the key with its values and subkeys
    NumberedSubkeys,   // the subkeys named by a number; the others and the values stay
};

struct ListPlace {
    BOOL ShredixConfig::*flag;
    const char* item;
    const char* key;
    Reach reach;
};

// In the order they are removed.
const ListPlace kPlaces[] = {
    // Documents opened from Explorer, with a subkey per extension.
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_EXPLORER "\\RecentDocs", Reach::WholeKey},
    // The open and save dialogs: files by extension and the folder each
    // program last used (Vista and later; the XP names after them).
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_COMDLG "\\OpenSavePidlMRU", Reach::WholeKey},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_COMDLG "\\LastVisitedPidlMRU", Reach::WholeKey},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_COMDLG "\\LastVisitedPidlMRULegacy",
     Reach::WholeKey},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_COMDLG "\\OpenSaveMRU", Reach::WholeKey},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_COMDLG "\\LastVisitedMRU", Reach::WholeKey},
    // The folders the user opened ("shellbags"): BagMRU lists them, each
    // numbered Bags subkey holds the view of one of them. Bags\AllFolders
    // (the views chosen for every folder of a kind) is a setting and stays.
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_SHELL_LOCAL "\\BagMRU", Reach::WholeKey},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_SHELL_LOCAL "\\Bags", Reach::NumberedSubkeys},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_SHELL_ROAMING "\\BagMRU", Reach::WholeKey},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", SX_SHELL_ROAMING "\\Bags", Reach::NumberedSubkeys},
    // Paths typed into Explorer's address bar.
    {&ShredixConfig::cleanRunHistory, "My Run History", SX_EXPLORER "\\TypedPaths", Reach::WholeKey},
    // Words typed into Explorer's search box.
    {&ShredixConfig::cleanFindFileHistory, "My Find File History", SX_EXPLORER "\\WordWheelQuery", Reach::WholeKey},
    // Shares typed into the "Map Network Drive" dialog.
    {&ShredixConfig::cleanNetworkPlaces, "My Network Places History", SX_EXPLORER "\\Map Network Drive MRU",
     Reach::WholeKey},
};

bool KeyPresent(const char* path) {
    sx::UniqueKey key;
    // Opened as itself: a link key is present even when what it names is not.
    return RegOpenKeyExA(HKEY_CURRENT_USER, path, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, key.put()) ==
           ERROR_SUCCESS;
}

}  // namespace

bool ShredixApp::ClearExplorerLists() {
    bool allRemoved = true;
    try {
        if (IsNotNtPlatform()) return true;
        const char* group = nullptr;
        for (const ListPlace& place : kPlaces) {
            if (!(config.*place.flag) || !KeyPresent(place.key)) continue;
            // A preview names the item before the keys of its first place.
            if (Previewing() && place.item != group) {
                group = place.item;
                preview->Report(PreviewKind::Group, group);
            }
            const std::string where =
                Format("Explorer's trace for \"%s\": HKEY_CURRENT_USER\\%s", place.item, place.key);
            if (place.reach == Reach::WholeKey) {
                const LONG status = Previewing() ? PreviewKeyTree(*preview, config, HKEY_CURRENT_USER, place.key)
                                                 : config.DeleteKeyTree(HKEY_CURRENT_USER, place.key);
                if (status != ERROR_SUCCESS) allRemoved = false;
                XLog::Write(status == ERROR_SUCCESS
                                ? Format("%s is removed.", where.c_str())
                                : Format("%s could not be removed. Error Code: %ld", where.c_str(),
                                         static_cast<long>(status)));
            } else {
                const int removed = Previewing()
                                        ? PreviewNumberedSubkeys(*preview, config, HKEY_CURRENT_USER, place.key)
                                        : config.DeleteNumberedSubkeys(HKEY_CURRENT_USER, place.key);
                if (removed == 0) continue;
                if (removed < 0) allRemoved = false;
                XLog::Write(removed > 0 ? Format("%s: folder views removed: %d; the settings for all "
                                                 "folders are kept.",
                                                 where.c_str(), removed)
                                        : Format("%s: the views of some folders could not be removed.",
                                                 where.c_str()));
            }
        }
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearExplorerLists()");
        return false;
    }
    return allRemoved;
}
