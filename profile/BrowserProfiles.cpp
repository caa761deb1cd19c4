// Finding today's browsers: Firefox through its profiles.ini, the Chromium
// family through the profile folders of each "User Data" folder; and the
// files of a profile that hold each kind of trace.
#include "profile/BrowserProfiles.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "common/Owners.h"

namespace {

// True for folders as well as files, which the trace table needs because entries such as "cache2"
// are folders. A path whose attributes can't be read, for whatever reason, counts as not existing.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Stricter than Exists: a junction or symbolic link to a folder is refused too, since its contents
// may lie outside the profile tree.
bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// An empty folder gives an empty result rather than the bare name, which would otherwise be looked
// up in the current directory. Callers rely on this to pass on "no such folder" and test only the
// final path. Otherwise exactly one separator is put between: "C:\" and "C:" with a folder name
// behind it both join correctly.
std::string Join(const std::string& folder, const char* name) {
    if (folder.empty()) return std::string();
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// A missing file, section or key reads as the empty string, the same as an empty value. The buffer
// holds at most 259 characters and the terminator; a longer value is cut to fit.
std::string ReadIni(const std::string& file, const char* section, const char* key) {
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
}

// A relative profile path of profiles.ini ("Profiles/abcd.default"): with
// the platform's separators, and refused (empty) when any of its names would
// leave the base ("..", "."), begins at a root or names a drive.
std::string RelativeProfilePath(std::string path) {
    // Done before the checks below, which look for backslashes only: "/x" and "a/../b" are then
    // caught like their backslash forms.
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.empty() || path[0] == '\\' || path.find(':') != std::string::npos) return std::string();
    size_t start = 0;
    // The bound includes path.size() so that a trailing separator yields one last empty name and
    // is refused. "a\" has size 2: the first name ends at 1, start becomes 2, and the empty name
    // found there returns the empty string. For "a\b", start ends at 4, past the size of 3, and
    // the path is accepted.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return std::string();
        start = end + 1;
    }
    return path;
}

// "Default" or "Profile " followed by digits.
bool IsChromiumProfileName(const char* name) {
    if (std::strcmp(name, "Default") == 0) return true;
    // Reading name[8] is within bounds because the first eight characters have just matched.
    // "Profile " with nothing behind it is refused here; "Profile 12" goes on to the digit check
    // and passes, "Profile 1a" fails there.
    if (std::strncmp(name, "Profile ", 8) != 0 || name[8] == '\0') return false;
    for (const char* p = name + 8; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// One row of the table below: which file or folder holds a trace, for which browser family, and
// how BrowserTraceFiles is to find it.
struct TraceFile {
    BrowserFamily family;
    BrowserTrace trace;
    // Path below the folder that `where` selects. It may contain a subfolder and may name a folder
    // instead of a file.
    const char* name;
    // The base folder: the profile folder, the folder with its cache, or the "User Data" folder
    // above the profile, which its sibling profiles share.
    enum Where { Profile, Local, UserData } where;
    // When true, the name is expanded through DatabaseFiles so that the SQLite companion files are
    // listed too.
    bool database;
};

// The files that hold one kind of trace and nothing else.
const TraceFile kTraceFiles[] = {
    {BrowserFamily::Firefox, BrowserTrace::Cache, "cache2", TraceFile::Local, false},
    {BrowserFamily::Firefox, BrowserTrace::Cache, "thumbnails", TraceFile::Local, false},
    {BrowserFamily::Firefox, BrowserTrace::Cookies, "cookies.sqlite", TraceFile::Profile, true},
    {BrowserFamily::Firefox, BrowserTrace::History, "favicons.sqlite", TraceFile::Profile, true},
    {BrowserFamily::Firefox, BrowserTrace::History, "sessionstore.jsonlz4", TraceFile::Profile, false},
    {BrowserFamily::Firefox, BrowserTrace::History, "sessionstore-backups", TraceFile::Profile, false},
    {BrowserFamily::Firefox, BrowserTrace::Bookmarks, "bookmarkbackups", TraceFile::Profile, false},
    {BrowserFamily::Firefox, BrowserTrace::FormData, "formhistory.sqlite", TraceFile::Profile, true},
    {BrowserFamily::Firefox, BrowserTrace::FormData, "logins.json", TraceFile::Profile, false},
    {BrowserFamily::Firefox, BrowserTrace::FormData, "logins-backup.json", TraceFile::Profile, false},
    {BrowserFamily::Firefox, BrowserTrace::FormData, "logins.db", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::Cache, "Cache", TraceFile::Local, false},
    {BrowserFamily::Chromium, BrowserTrace::Cache, "Code Cache", TraceFile::Local, false},
    {BrowserFamily::Chromium, BrowserTrace::Cookies, "Network\\Cookies", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::Cookies, "Cookies", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::History, "History", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::History, "Visited Links", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::History, "Top Sites", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::History, "Sessions", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::History, "Current Session", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::History, "Current Tabs", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::History, "Last Session", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::History, "Last Tabs", TraceFile::Profile, false},
    // What the address bar learnt from visits and typing, and the icons of
    // visited pages (by their addresses).
    {BrowserFamily::Chromium, BrowserTrace::History, "Shortcuts", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::History, "Network Action Predictor", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::History, "Favicons", TraceFile::Profile, true},
    // Addresses of visited pages kept for the browser's usage statistics.
    {BrowserFamily::Chromium, BrowserTrace::History, "segmentation_platform\\ukm_db", TraceFile::UserData, true},
    {BrowserFamily::Chromium, BrowserTrace::Bookmarks, "Bookmarks", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::Bookmarks, "Bookmarks.bak", TraceFile::Profile, false},
    {BrowserFamily::Chromium, BrowserTrace::FormData, "Login Data", TraceFile::Profile, true},
    {BrowserFamily::Chromium, BrowserTrace::FormData, "Login Data For Account", TraceFile::Profile, true},
};

// The Chromium family's "User Data" folders below the local application data
// folder; Opera keeps its one profile in the roaming folder and its cache in
// the local one.
const struct {
    const char* browser;
    // Relative to the local application data folder; FindBrowserProfiles joins the two.
    const char* userData;
} kChromiumBrowsers[] = {
    {"Google Chrome", "Google\\Chrome\\User Data"},
    {"Microsoft Edge", "Microsoft\\Edge\\User Data"},
    {"Brave", "BraveSoftware\\Brave-Browser\\User Data"},
    {"Vivaldi", "Vivaldi\\User Data"},
    {"Chromium", "Chromium\\User Data"},
};
// Joined to the roaming folder for the profile and to the local folder for the cache.
const char kOperaProfile[] = "Opera Software\\Opera Stable";

}  // namespace

std::vector<BrowserProfile> FindFirefoxProfiles(const std::string& roamingBase,
                                                const std::string& localBase) {
    std::vector<BrowserProfile> found;
    const std::string ini = Join(roamingBase, "profiles.ini");
    if (ini.empty() || !Exists(ini)) return found;

    // Receives the section names one after another, each ended by a null, with an extra null after
    // the last. The loop steps by name length plus one and stops at the empty name or at the
    // returned length; an ini without sections returns 0 and ends it at once.
    std::vector<char> names(32768);
    const DWORD length =
        GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), ini.c_str());
    for (const char* section = names.data(); section < names.data() + length && *section;
         section += std::strlen(section) + 1) {
        // Other sections of the ini are passed over; the prefix is compared without regard to
        // case.
        if (_strnicmp(section, "Profile", 7) != 0) continue;
        const std::string path = ReadIni(ini, section, "Path");
        if (path.empty()) continue;
        BrowserProfile profile;
        profile.family = BrowserFamily::Firefox;
        profile.browser = "Firefox";
        // Only an explicit "0" means an absolute path. A missing or different value is treated as
        // relative, so the path must then pass RelativeProfilePath, which refuses drive letters
        // and rooted paths.
        if (ReadIni(ini, section, "IsRelative") == "0") {
            // A profile kept elsewhere holds its cache in its own folder. It
            // must be a full path below a drive's root or a share.
            profile.folder = path;
            while (!profile.folder.empty() && profile.folder.back() == '\\') profile.folder.pop_back();
            // Trailing separators are gone by now, so "D:\" has become "D:" and fails the length
            // test, while "D:\x" with four characters passes. This keeps a whole drive from being
            // taken as a profile.
            const bool full = (profile.folder.size() > 3 && profile.folder[1] == ':' && profile.folder[2] == '\\') ||
                              profile.folder.compare(0, 2, "\\\\") == 0;
            if (!full) continue;
            profile.localFolder = profile.folder;
        } else {
            const std::string relative = RelativeProfilePath(path);
            if (relative.empty()) continue;
            profile.folder = Join(roamingBase, relative.c_str());
            // Without a local base the cache folder stays empty, and BrowserTraceFiles then finds
            // no cache entries for this profile.
            profile.localFolder = localBase.empty() ? std::string() : Join(localBase, relative.c_str());
        }
        // Only a folder that holds a profile: the names below are common words.
        if (!IsFolder(profile.folder) || !Exists(Join(profile.folder, "prefs.js"))) continue;
        profile.lockFile = Join(profile.folder, "parent.lock");
        // Two sections may name the same folder, perhaps in different case; it is listed once, so
        // that its files are not handled twice.
        bool listed = false;
        for (const BrowserProfile& other : found) listed = listed || _stricmp(other.folder.c_str(), profile.folder.c_str()) == 0;
        if (!listed) found.push_back(profile);
    }
    return found;
}

std::vector<BrowserProfile> FindChromiumProfiles(const std::string& browser,
                                                 const std::string& userData) {
    std::vector<BrowserProfile> found;
    // A browser that is not installed ends here with an empty list.
    if (!IsFolder(userData)) return found;
    WIN32_FIND_DATAA entry;
    sx::UniqueFind search(FindFirstFileA(Join(userData, "*").c_str(), &entry));
    if (!search) return found;
    do {
        // The name check also drops "." and "..", which the search returns as folders.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !IsChromiumProfileName(entry.cFileName))
            continue;
        BrowserProfile profile;
        profile.family = BrowserFamily::Chromium;
        profile.browser = browser;
        profile.folder = Join(userData, entry.cFileName);
        if (!Exists(Join(profile.folder, "Preferences"))) continue;
        profile.localFolder = profile.folder;
        // The lock lies in the shared "User Data" folder, so while the browser runs all its
        // profiles count as in use. BrowserTraceFiles also derives the "User Data" folder from
        // this path, so the lock must stay directly inside it.
        profile.lockFile = Join(userData, "lockfile");
        found.push_back(profile);
    } while (FindNextFileA(search.get(), &entry));
    return found;
}

std::vector<BrowserProfile> FindBrowserProfiles(const std::string& appData,
                                                const std::string& localAppData) {
    std::vector<BrowserProfile> found;
    if (!appData.empty()) {
        found = FindFirefoxProfiles(Join(appData, "Mozilla\\Firefox"),
                                    localAppData.empty() ? std::string() : Join(localAppData, "Mozilla\\Firefox"));
    }
    if (!localAppData.empty()) {
        for (const auto& b : kChromiumBrowsers) {
            // A browser without a folder here adds nothing, so the table can list browsers that
            // are not installed.
            for (BrowserProfile& p : FindChromiumProfiles(b.browser, Join(localAppData, b.userData)))
                found.push_back(p);
        }
    }
    // Opera's folder is itself the profile, with no "Default" or "Profile N" level below, so it is
    // tested directly instead of through FindChromiumProfiles.
    if (!appData.empty()) {
        const std::string folder = Join(appData, kOperaProfile);
        if (IsFolder(folder) && Exists(Join(folder, "Preferences"))) {
            BrowserProfile opera;
            opera.family = BrowserFamily::Chromium;
            opera.browser = "Opera";
            opera.folder = folder;
            opera.localFolder = localAppData.empty() ? std::string() : Join(localAppData, kOperaProfile);
            opera.lockFile = Join(folder, "lockfile");
            found.push_back(opera);
        }
    }
    return found;
}

bool IsBrowserProfileInUse(const BrowserProfile& profile) {
    if (profile.lockFile.empty()) return false;
    // A running browser keeps its lock file open for writing: Chromium lets
    // others read it, Firefox lets no one in. An open for reading that does
    // not share writing is refused while any program holds the file for
    // writing, or will not share it for reading; it writes nothing and asks
    // for no write access, so a preview asks the same question as a run.
    sx::UniqueFile lock(CreateFileA(profile.lockFile.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (lock) return false;
    // Read before any other system call can overwrite it. Only a sharing or lock conflict means in
    // use; a missing lock file, for example, gives false.
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

std::vector<std::string> DatabaseFiles(const std::string& database) {
    std::vector<std::string> files;
    // The empty suffix stands for the database itself, so it comes first. Each name is tested on
    // its own: a leftover "Cookies-wal" is listed even when "Cookies" is gone.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string path = database + suffix;
        if (Exists(path)) files.push_back(path);
    }
    return files;
}

std::vector<std::string> BrowserTraceFiles(const BrowserProfile& profile, BrowserTrace trace) {
    std::vector<std::string> files;
    for (const TraceFile& f : kTraceFiles) {
        if (f.family != profile.family || f.trace != trace) continue;
        std::string base;
        switch (f.where) {
        case TraceFile::Profile: base = profile.folder; break;
        case TraceFile::Local: base = profile.localFolder; break;
        case TraceFile::UserData: {
            // Cuts the lock file's name off: "...\User Data\lockfile" gives "...\User Data".
            // Profiles of one browser thus get the same path for these entries. If there is no
            // separator, base stays empty and the entry is skipped below.
            const size_t cut = profile.lockFile.find_last_of('\\');
            if (cut != std::string::npos) base = profile.lockFile.substr(0, cut);
            break;
        }
        }
        const std::string path = Join(base, f.name);
        if (path.empty()) continue;
        if (f.database) {
            for (const std::string& file : DatabaseFiles(path)) files.push_back(file);
        } else if (Exists(path)) {
            files.push_back(path);
        }
    }
    return files;
}

// This database is kept out of kTraceFiles because deleting the whole file for one trace would
// lose the other; its records are chosen through RecordSet instead. Companion files are not
// included in the result.
std::string HistoryAndBookmarksDatabase(const BrowserProfile& profile) {
    if (profile.family != BrowserFamily::Firefox) return std::string();
    const std::string path = Join(profile.folder, "places.sqlite");
    return Exists(path) ? path : std::string();
}

std::vector<std::string> FormDataDatabases(const BrowserProfile& profile) {
    std::vector<std::string> found;
    if (profile.family != BrowserFamily::Chromium) return found;
    // Either database may be absent; those present are returned without their companions.
    for (const char* name : {"Web Data", "Account Web Data"}) {
        const std::string path = Join(profile.folder, name);
        if (Exists(path)) found.push_back(path);
    }
    return found;
}

// The empty string is reached only by a value outside the enumeration. A new trace kind needs a
// case here as well as rows in kTraceFiles.
const char* BrowserTraceItem(BrowserTrace trace) {
    switch (trace) {
    case BrowserTrace::Cache: return "My Temporary Internet Files";
    case BrowserTrace::Cookies: return "My Cookies";
    case BrowserTrace::History: return "My History";
    case BrowserTrace::Bookmarks: return "My Favorites";
    case BrowserTrace::FormData: return "My Auto-Complete History";
    }
    return "";
}
