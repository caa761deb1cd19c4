// The user's profile: options, security level, the Auto-Cleaner's item flags,
// custom items and drives, all kept in the current user's registry hive, plus
// the locations that the catalogue items stand for on this machine.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/Owners.h"
#include "profile/LateBinding.h"
#include "profile/BrowserProfiles.h"

// Registry layout shared by both programs.
namespace ProfileKeys {
extern const char* const kUserKey;      // HKCU
extern const char* const kInstallKey;   // HKLM, value "AppPath"
extern const char* const kAppPathValue;
extern const char* const kDesktopCanKey;  // HKLM
extern const char* const kDesktopCanText;
extern const char* const kCustomItemFormat;  // "Folder%d"
extern const char* const kWipeDrivePrefix;   // "Wipe Disk "
}  // namespace ProfileKeys

// The wipe-method codes in the wizard's list order; a code is the number of
// overwrite cycles given to each file.
extern const int SecurityLevelCodes[13];

// Library versions as one number: major in the high word, minor in the low one.
inline DWORD MakeDllVersion(DWORD major, DWORD minor) { return (major << 16) | (minor & 0xFFFF); }

// The Internet Explorer version code from what the machine reports: the
// IESETUP.DLL file version (when it has one) and the shell and common-controls
// library versions.
int IeVersionFromVersions(bool haveIeSetup, DWORD ieSetupMajor, DWORD ieSetupMinor,
                          DWORD shellVersion, DWORD controlsVersion);

// Name of the drive value at 1-based position n: "Wipe Disk  1:", ...
std::string WipeDriveValueName(int n);
// Name of the custom item value at 1-based position n: "Folder1", ...
std::string CustomItemValueName(int n);

class ShredixConfig {
public:
    ShredixConfig();
    virtual ~ShredixConfig();

    ShredixConfig(const ShredixConfig&) = delete;
    ShredixConfig& operator=(const ShredixConfig&) = delete;

    // Reads the profile; false (with the error text) only when the user key
    // can neither be opened nor created. Without `withItems` the Auto-Cleaner's
    // items keep their defaults and the browsers' profiles are not looked for:
    // whether an item is on depends on where the shell keeps its folder, and
    // finding them all costs a run that only shreds a path or wipes a drive
    // more than its own work.
    // Without `createKey` a missing user key is not made (nothing is written):
    // every setting keeps its default.
    bool Load(std::string& error, bool withItems = true, bool createKey = true);
    // Writes every stored setting and both lists and shows or hides the
    // desktop Can; false with the error text at the first failure. The
    // user's values are written all or nothing; a desktop Can that cannot be
    // shown (no rights to the machine hive) is reported with the user's
    // values already saved.
    bool Save(std::string& error);
    // The installation folder from the machine key; keeps the previous value
    // when it cannot be read.
    const std::string& GetAppPath();

    // Location lookups; each returns an empty string when unavailable.
    std::string GetSpecialFolder(int csidl);
    std::string GetTempFolder();
    std::string GetTempInternetFilesFolder();
    std::string GetCookiesFolder();
    std::string GetHistoryFolder();
    std::string GetFavoritesFolder();
    std::string GetRecentFolder();
    std::string GetPicturesFolder();
    std::string GetNetHoodFolder();
    // Explorer's thumbnail cache folder (Windows Vista and later: the local
    // application data folder's Microsoft\Windows\Explorer), empty on the
    // 9x family and where it does not exist.
    std::string GetThumbnailCacheFolder();
    // A file of the thumbnail cache ("thumbcache_*.db" in that folder), which
    // Explorer keeps open while Windows runs.
    bool IsThumbnailCacheFile(const std::string& path);
    std::string GetRecycleBinMarker();
    std::string GetMediaPlayerItem();
    std::string GetAutoCompleteItem();

    bool FindBrowserProfileFile(int csidl, const char* relativePath, bool direct,
                                const char* fileName, std::string& result);
    static DWORD GetDllVersion(const char* libraryName);
    void ProbeIeVersion();
    bool IsInSelectedTempFolder(const std::string& folder);

    // The Auto-Cleaner's item list: custom items, the names of the selected
    // catalogue items, then a "Wipe Disk " entry per drive.
    bool BuildItemList(std::vector<std::string>& list);
    // Turns an item list (possibly shortened by the user) into the locations
    // to destroy; the item flags and drives become exactly what it selects.
    // With `origins`, it gets the entry of the item list each location came from.
    bool ResolveItemList(std::vector<std::string>& list, std::vector<std::string>* origins = nullptr);
    // A resolved entry that is the name of a trace its cleaner removes
    // ("My Run History" and the like), not a path.
    static bool IsNamedItem(const std::string& entry);
    LONG DeleteKeyTree(HKEY root, const char* subkey);
    // Removes the subkeys of a key whose names are numbers (each with
    // DeleteKeyTree) and keeps every other subkey and the key's values. A key
    // that is a link is not looked into. The count of subkeys removed, or -1
    // when any could not be removed (the others are removed all the same).
    int DeleteNumberedSubkeys(HKEY root, const char* subkey);
    // What the two above read before they remove anything (a preview reads
    // the same): whether a key is a symbolic link (opened as itself), the
    // names of a key's subkeys (none when they cannot be listed), and the
    // subkeys named by a number (none below a link).
    static bool IsLinkKey(HKEY root, const std::string& subkey);
    static std::vector<std::string> SubkeyNames(HKEY root, const std::string& subkey);
    static std::vector<std::string> NumberedSubkeys(HKEY root, const std::string& subkey);

    // Stored settings.
    BOOL confirm;
    BOOL showProgress;
    BOOL writeLog;
    BOOL desktopCan;
    BOOL closeBrowser;
    int passes;
    BOOL cleanTempFiles;
    BOOL cleanTempInternetFiles;
    BOOL cleanRecycleBin;
    BOOL cleanCookies;
    BOOL cleanFavorites;
    BOOL cleanHistory;
    BOOL cleanRecentFiles;
    BOOL cleanPictures;
    BOOL cleanMediaPlayerList;
    BOOL cleanAutoComplete;
    BOOL cleanRunHistory;
    BOOL cleanFindFileHistory;
    BOOL cleanFindComputerHistory;
    BOOL cleanNetworkPlaces;
    std::vector<std::string> customItems;
    std::vector<std::string> wipeDrives;

    // Installation data.
    std::string appPath;

    // Discovered data, never stored.
    std::string netscapeCache, netscapeCookies, netscapeHistory, netscapeBookmarks,
        netscapeBookmarksBackup;
    std::string firefoxCache, firefoxCookies, firefoxHistory, firefoxBookmarks,
        firefoxBookmarksBackup;
    std::string operaCache, operaCookies, operaHistory;
    BOOL netscapeFound;
    BOOL firefoxFound;
    BOOL operaFound;
    int ieVersion;  // 0 until probed (ProbeIeVersion, on first need)
    // Today's browsers (Firefox, the Chromium family), every profile found.
    std::vector<BrowserProfile> browserProfiles;

    // Set by ResolveItemList beside the locations: the records to delete
    // from databases that also hold what was not selected, and the selected
    // traces of profiles whose browser is running (left for this run).
    std::vector<BrowserRecordJob> browserRecordJobs;
    std::vector<BrowserInUse> browsersInUse;
    // Set by ResolveItemList: the places of today's Windows that a selected
    // item reaches as files (the item's name and the path), for the log.
    struct ExplorerPlace {
        const char* item;
        std::string path;
    };
    std::vector<ExplorerPlace> explorerPlaces;

    // Loaded when first needed (a run that only destroys files loads neither).
    LateModule shellLibrary{"SHELL32.DLL"};
    LateModule shlwapiLibrary{"SHLWAPI.DLL"};

    // Shell entry points bound at run time, on first use; null when the
    // system lacks them.
    using SHGetSpecialFolderPathAFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
    using SHGetSpecialFolderLocationFn = HRESULT(WINAPI*)(HWND, int, LPITEMIDLIST*);
    using SHGetPathFromIDListAFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);
    using ShellExecuteAFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    using SHDeleteKeyAFn = LONG(WINAPI*)(HKEY, LPCSTR);
    LateFunction<SHGetSpecialFolderPathAFn> shGetSpecialFolderPath{shellLibrary, "SHGetSpecialFolderPathA"};
    LateFunction<SHGetSpecialFolderLocationFn> shGetSpecialFolderLocation{shellLibrary,
                                                                          "SHGetSpecialFolderLocation"};
    LateFunction<SHGetPathFromIDListAFn> shGetPathFromIDList{shellLibrary, "SHGetPathFromIDListA"};
    LateFunction<ShellExecuteAFn> shellExecute{shellLibrary, "ShellExecuteA"};
    LateFunction<SHDeleteKeyAFn> shDeleteKey{shlwapiLibrary, "SHDeleteKeyA"};

private:
    // Appends the files of every browser profile that hold only this trace,
    // and notes the records and the profiles in use (ResolveItemList).
    void AddBrowserTraces(std::vector<std::string>& list, BrowserTrace trace, bool historyAndBookmarks);
    void DiscoverBrowserProfiles();
    // The places of today's Windows that "My Recently Used Files" reaches
    // besides the recent folder (ResolveItemList).
    void AddRecentFilesPlaces(std::vector<std::string>& list, const std::string& recent);
};

// The Auto-Cleaner's catalogue items, in the order a built item list names
// them: the name the profile and the item list know each by, and its flag.
struct CatalogueItem {
    const char* name;
    BOOL ShredixConfig::*flag;
};
const size_t kCatalogueItemCount = 14;
extern const CatalogueItem kCatalogueItems[kCatalogueItemCount];
