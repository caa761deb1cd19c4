// Today's browsers: the Firefox profiles that profiles.ini lists and the
// profiles of the Chromium family's "User Data" folders, and which of their
// files hold the trace of each Auto-Cleaner item.
#pragma once

#include <string>
#include <vector>

enum class BrowserFamily { Firefox, Chromium };

struct BrowserProfile {
    BrowserFamily family = BrowserFamily::Firefox;
    std::string browser;      // "Firefox", "Google Chrome", ...
    std::string folder;       // the profile folder (Firefox: the roaming one); no final separator
    std::string localFolder;  // the folder that holds its cache
    std::string lockFile;     // held open by the browser while it runs
};

// The kinds of trace a profile holds, each served by one catalogue item.
enum class BrowserTrace { Cache, Cookies, History, Bookmarks, FormData };

// Records deleted through SQLite from a database that also holds records of
// another kind (the rest of the file is kept).
enum class RecordSet {
    History,    // places.sqlite without its bookmarks
    Bookmarks,  // places.sqlite without its history
    FormData,   // Web Data without its search engines and settings
};

struct BrowserRecordJob {
    std::string browser;
    std::string database;
    RecordSet records = RecordSet::History;
};

// A profile whose browser is running: nothing of it is touched in this run.
struct BrowserInUse {
    std::string browser;
    std::string folder;
    BrowserTrace trace = BrowserTrace::Cache;
};

// The Firefox profiles that `roamingBase`\profiles.ini lists (roamingBase is
// %APPDATA%\Mozilla\Firefox, localBase %LOCALAPPDATA%\Mozilla\Firefox). Only
// folders that exist and hold a profile (prefs.js) count; a relative entry
// that climbs out of its base is never taken.
std::vector<BrowserProfile> FindFirefoxProfiles(const std::string& roamingBase,
                                                const std::string& localBase);

// The profiles of one Chromium "User Data" folder: "Default" and every
// "Profile N" that holds a profile (Preferences).
std::vector<BrowserProfile> FindChromiumProfiles(const std::string& browser,
                                                 const std::string& userData);

// Every profile of every browser below the user's application data folders
// (roaming and local, no final separator; either may be empty).
std::vector<BrowserProfile> FindBrowserProfiles(const std::string& appData,
                                                const std::string& localAppData);

// The browser holds the profile's lock: the lock file cannot be opened for
// writing because another program keeps it.
bool IsBrowserProfileInUse(const BrowserProfile& profile);

// The existing files and folders of the profile that hold only this kind of
// trace, databases with their -wal, -shm and -journal companions.
std::vector<std::string> BrowserTraceFiles(const BrowserProfile& profile, BrowserTrace trace);

// A database and its companions, the existing ones.
std::vector<std::string> DatabaseFiles(const std::string& database);

// The profile's database that holds history and bookmarks together (Firefox's
// places.sqlite; empty when there is none), and those that hold form data
// beside the search engines and settings (the Chromium family's Web Data and
// Account Web Data).
std::string HistoryAndBookmarksDatabase(const BrowserProfile& profile);
std::vector<std::string> FormDataDatabases(const BrowserProfile& profile);

// The catalogue item that serves the trace ("My Cookies", ...).
const char* BrowserTraceItem(BrowserTrace trace);
