// The catalogue of cleanup items and the Auto-Cleaner's item list.
#include "profile/ShredixConfig.h"

#include "shredix/engine/Platform.h"

#include <algorithm>
#include <cstring>

// Each row ties an item's name, which is also the text stored in an item list, to the flag that
// selects it. BuildItemList emits the names in this order and ResolveItemList resets the flags
// through the same table. A new row therefore also needs a branch in ResolveItemList, or its name
// would be passed on there as if it were a path.
const CatalogueItem kCatalogueItems[kCatalogueItemCount] = {
    {"My Temporary Files", &ShredixConfig::cleanTempFiles},
    {"My Temporary Internet Files", &ShredixConfig::cleanTempInternetFiles},
    {"My Recycle Bin", &ShredixConfig::cleanRecycleBin},
    {"My Cookies", &ShredixConfig::cleanCookies},
    {"My History", &ShredixConfig::cleanHistory},
    {"My Favorites", &ShredixConfig::cleanFavorites},
    {"My Recently Used Files", &ShredixConfig::cleanRecentFiles},
    {"My Pictures", &ShredixConfig::cleanPictures},
    {"My Recent Media Player List", &ShredixConfig::cleanMediaPlayerList},
    {"My Auto-Complete History", &ShredixConfig::cleanAutoComplete},
    {"My Run History", &ShredixConfig::cleanRunHistory},
    {"My Find File History", &ShredixConfig::cleanFindFileHistory},
    {"My Find Computer History", &ShredixConfig::cleanFindComputerHistory},
    {"My Network Places History", &ShredixConfig::cleanNetworkPlaces},
};

// True for the names that can stay in a resolved list as names, because they stand for registry or
// database traces and not for a folder. The comparison is exact and case-sensitive.
bool ShredixConfig::IsNamedItem(const std::string& entry) {
    static const char* const kNamedItems[] = {
        "My Recent Media Player List", "My Auto-Complete History", "My Run History",
        "My Find File History", "My Find Computer History",
    };
    for (const char* name : kNamedItems) {
        if (entry == name) return true;
    }
    return false;
}

// The counterpart of ResolveItemList: custom entries come first, then the names of the set flags,
// then one prefixed entry for each drive. Whatever the caller's list held before is replaced.
bool ShredixConfig::BuildItemList(std::vector<std::string>& list) {
    list = customItems;
    for (const CatalogueItem& item : kCatalogueItems) {
        if (this->*item.flag) list.push_back(item.name);
    }
    for (const std::string& drive : wipeDrives) list.push_back(ProfileKeys::kWipeDrivePrefix + drive);
    return true;
}

// Replaces the names in the list by the paths they stand for, and rebuilds the flags and the drive
// list from those names. The list is both input and output. With origins given, origins[i] ends up
// naming the entry that list[i] came from.
bool ShredixConfig::ResolveItemList(std::vector<std::string>& list, std::vector<std::string>* origins) {
    // The copy is needed because the list is emptied and refilled while the loop still reads the
    // original entries.
    const std::vector<std::string> entries = list;
    list.clear();
    if (origins) origins->clear();
    // These members describe one resolution only. Without the reset a second call would add its
    // drives, jobs and skipped browsers to those of the first.
    wipeDrives.clear();
    browserRecordJobs.clear();
    browsersInUse.clear();
    explorerPlaces.clear();
    // From here on a flag is set only when its name turns up among the entries, so an item missing
    // from the list ends up deselected.
    for (const CatalogueItem& item : kCatalogueItems) this->*item.flag = FALSE;
    // History and bookmarks share one database in Firefox: both selected,
    // it goes whole; one of them, only its records go.
    auto listed = [&entries](const char* name) {
        return std::find(entries.begin(), entries.end(), name) != entries.end();
    };
    // Decided before the loop, so that the answer does not depend on which of the two names comes
    // first.
    const bool historyAndBookmarks = listed("My History") && listed("My Favorites");

    // A browser's file counts when the browser was found and the path is known.
    auto addIf = [&list](BOOL found, const std::string& path) {
        if (found && !path.empty()) list.push_back(path);
    };
    const size_t prefixLength = std::strlen(ProfileKeys::kWipeDrivePrefix);

    for (const std::string& entry : entries) {
        if (entry == "My Temporary Files") {
            cleanTempFiles = TRUE;
            // The folder getters return an empty string when they find nothing, and that is stored
            // as an entry too; only addIf leaves empty paths out.
            list.push_back(GetTempFolder());
        } else if (entry == "My Temporary Internet Files") {
            cleanTempInternetFiles = TRUE;
            list.push_back(GetTempInternetFilesFolder());
            addIf(netscapeFound, netscapeCache);
            addIf(firefoxFound, firefoxCache);
            addIf(operaFound, operaCache);
            AddBrowserTraces(list, BrowserTrace::Cache, historyAndBookmarks);
        } else if (entry == "My Recycle Bin") {
            // Nothing joins the list here: the flag alone carries the selection.
            cleanRecycleBin = TRUE;
        } else if (entry == "My Cookies") {
            cleanCookies = TRUE;
            list.push_back(GetCookiesFolder());
            addIf(netscapeFound, netscapeCookies);
            addIf(firefoxFound, firefoxCookies);
            addIf(operaFound, operaCookies);
            AddBrowserTraces(list, BrowserTrace::Cookies, historyAndBookmarks);
        } else if (entry == "My History") {
            cleanHistory = TRUE;
            list.push_back(GetHistoryFolder());
            addIf(netscapeFound, netscapeHistory);
            addIf(firefoxFound, firefoxHistory);
            addIf(operaFound, operaHistory);
            AddBrowserTraces(list, BrowserTrace::History, historyAndBookmarks);
        } else if (entry == "My Favorites") {
            cleanFavorites = TRUE;
            list.push_back(GetFavoritesFolder());
            addIf(netscapeFound, netscapeBookmarks);
            addIf(netscapeFound, netscapeBookmarksBackup);
            addIf(firefoxFound, firefoxBookmarks);
            addIf(firefoxFound, firefoxBookmarksBackup);
            AddBrowserTraces(list, BrowserTrace::Bookmarks, historyAndBookmarks);
        } else if (entry == "My Recently Used Files") {
            cleanRecentFiles = TRUE;
            const std::string recent = GetRecentFolder();
            list.push_back(recent);
            AddRecentFilesPlaces(list, recent);
        } else if (entry == "My Recent Media Player List") {
            cleanMediaPlayerList = TRUE;
            // Yields the item's own name, or an empty string when the player's registry key cannot
            // be opened.
            list.push_back(GetMediaPlayerItem());
        } else if (entry == "My Auto-Complete History") {
            cleanAutoComplete = TRUE;
            list.push_back(GetAutoCompleteItem());
            AddBrowserTraces(list, BrowserTrace::FormData, historyAndBookmarks);
        } else if (entry == "My Pictures") {
            cleanPictures = TRUE;
            list.push_back(GetPicturesFolder());
        } else if (entry == "My Run History" || entry == "My Find File History" ||
                   entry == "My Find Computer History") {
            // The table supplies the flag for whichever of the three names this is. The name
            // itself stays in the list, where IsNamedItem recognises it.
            for (const CatalogueItem& item : kCatalogueItems) {
                if (entry == item.name) this->*item.flag = TRUE;
            }
            list.push_back(entry);
        } else if (entry == "My Network Places History") {
            cleanNetworkPlaces = TRUE;
            list.push_back(GetNetHoodFolder());
        } else if (entry.compare(0, prefixLength, ProfileKeys::kWipeDrivePrefix) == 0) {
            // Only the text after the prefix is kept, as a drive and not as a list entry.
            // BuildItemList puts the prefix back.
            wipeDrives.push_back(entry.substr(prefixLength));
        } else {
            list.push_back(entry);
        }
        // The list only grows inside this loop, so resizing labels just the slots this entry
        // added. If it grew from 2 to 5, origins[2] to origins[4] receive the entry; if it did not
        // grow, nothing changes.
        if (origins) origins->resize(list.size(), entry);
    }
    return true;
}

void ShredixConfig::AddRecentFilesPlaces(std::vector<std::string>& list, const std::string& recent) {
    const char* const item = "My Recently Used Files";
    // The jump lists (Windows 7 and later) live inside the recent folder,
    // which goes with its contents: named for the log, not listed twice.
    if (!recent.empty() && !IsNotNtPlatform()) {
        for (const char* jumpLists : {"AutomaticDestinations", "CustomDestinations"}) {
            const std::string folder = recent + "\\" + jumpLists;
            const DWORD attributes = GetFileAttributesA(folder.c_str());
            // Both tests are needed: INVALID_FILE_ATTRIBUTES has all bits set, so the directory
            // bit alone would also accept a missing folder.
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                explorerPlaces.push_back({item, folder});
        }
    }
    // Explorer's thumbnail cache: small copies of every picture and document
    // it showed. The icon cache beside it holds no trace and stays.
    const std::string thumbnails = GetThumbnailCacheFolder();
    if (!thumbnails.empty()) {
        // One wildcard entry covers all the cache files; IsThumbnailCacheFile recognises a single
        // one of them by the same pattern.
        list.push_back(thumbnails + "\\thumbcache_*.db");
        explorerPlaces.push_back({item, list.back()});
    }
}

// Called once for each selected kind of trace. Whole files go into the list, while databases that
// must survive with part of their records go into browserRecordJobs.
void ShredixConfig::AddBrowserTraces(std::vector<std::string>& list, BrowserTrace trace,
                                     bool historyAndBookmarks) {
    for (const BrowserProfile& profile : browserProfiles) {
        // A running browser keeps its files open and writes them again:
        // its profile is left alone for this run.
        if (IsBrowserProfileInUse(profile)) {
            // The kind of trace is recorded as well, so a running browser appears here once for
            // each selected item that would have touched its profile.
            browsersInUse.push_back({profile.browser, profile.folder, trace});
            continue;
        }
        auto add = [&list](const std::string& path) {
            // Profiles of one "User Data" folder share some files.
            if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
        };
        for (const std::string& path : BrowserTraceFiles(profile, trace)) add(path);

        const std::string places = HistoryAndBookmarksDatabase(profile);
        if (!places.empty() && (trace == BrowserTrace::History || trace == BrowserTrace::Bookmarks)) {
            // With only history selected, a job removes the history records and the bookmarks
            // remain, and the other way round. With both selected, the history call lists the
            // database files and the bookmarks call adds nothing for them.
            if (!historyAndBookmarks) {
                browserRecordJobs.push_back({profile.browser, places,
                                             trace == BrowserTrace::History ? RecordSet::History
                                                                            : RecordSet::Bookmarks});
            } else if (trace == BrowserTrace::History) {
                for (const std::string& path : DatabaseFiles(places)) add(path);
            }
        }
        if (trace == BrowserTrace::FormData) {
            // Form data is removed as records: the database becomes a job and its file stays out
            // of the list.
            for (const std::string& database : FormDataDatabases(profile))
                browserRecordJobs.push_back({profile.browser, database, RecordSet::FormData});
        }
    }
}
