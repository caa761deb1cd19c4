// Where the catalogue items live on this machine: shell special folders with
// the layout of older systems as fallback, the browsers' profile files, the
// Internet Explorer version, and the shell functions bound at run time.
#include "profile/ShredixConfig.h"

#include "shredix/engine/Platform.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// True for files and folders alike; a path whose attributes cannot be read counts as missing.
bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Upper case for the letters a to z only; the code page's other letters stay.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Compares case-sensitively. An empty prefix is refused because it would match every text: a
// folder that could not be found would then seem to contain all paths.
bool BeginsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

void AddBackslash(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
}

template <typename Fn>
Fn Bind(const sx::UniqueModule& library, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(library.get(), name));
}

const char kRecycleBinMarker[] = "Temp Recycle Bin";
const char kMediaPlayerItem[] = "My Recent Media Player List";
const char kAutoCompleteItem[] = "My Auto-Complete History";
const char kMediaPlayerKey[] = "Software\\Microsoft\\MediaPlayer\\Player";

}  // namespace

// Asks a system library for its version through its own DllGetVersion export. Every failure gives
// 0, and the library is released again on return.
DWORD ShredixConfig::GetDllVersion(const char* libraryName) {
    sx::UniqueModule library(LoadLibraryA(libraryName));
    if (!library) return 0;
    auto getVersion = Bind<DLLGETVERSIONPROC>(library, "DllGetVersion");
    if (!getVersion) return 0;
    DLLVERSIONINFO info;
    static_assert(sizeof info == 20, "the version record is 20 bytes");
    std::memset(&info, 0, sizeof info);
    // The size tells the library which layout of the record it may fill, so it must be set after
    // the clearing and before the call.
    info.cbSize = sizeof info;
    if (FAILED(getVersion(&info))) return 0;
    return MakeDllVersion(info.dwMajorVersion & 0xFFFF, info.dwMinorVersion & 0xFFFF);
}

// Gives the version as two digits, 41 for 4.01 or 55 for 5.5. A known setup version decides first:
// major 5 with minor 0x5000 lies above 0x4FFF and gives 55, while minor 0 gives 50.
int IeVersionFromVersions(bool haveIeSetup, DWORD ieSetupMajor, DWORD ieSetupMinor,
                          DWORD shellVersion, DWORD controlsVersion) {
    if (haveIeSetup) {
        switch (ieSetupMajor) {
        case 4: return ieSetupMinor >= 256 ? 41 : 40;
        case 5: return ieSetupMinor > 0x4FFF ? 55 : 50;
        case 6: return 60;
        default: break;  // unknown setup version: judge by the libraries
        }
    }
    // The library versions must match exactly and the order counts: a shell 6.0 is considered only
    // when the controls are neither 4.70 nor 4.72. Anything else, including the 0 of a failed
    // query, ends at 50.
    if (shellVersion == MakeDllVersion(4, 0) && controlsVersion == MakeDllVersion(4, 0)) return 20;
    if (controlsVersion == MakeDllVersion(4, 70)) return 40;
    if (controlsVersion == MakeDllVersion(4, 72)) return 41;
    if (shellVersion == MakeDllVersion(6, 0)) return 60;
    return 50;
}

// Sets ieVersion to a nonzero value on every path, so 0 can stand for "not probed yet" in
// GetAutoCompleteItem.
void ShredixConfig::ProbeIeVersion() {
    bool haveIeSetup = false;
    DWORD major = 0, minor = 0;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA("IESETUP.DLL", &ignored);
    if (size != 0) {
        std::vector<char> block(size);
        void* fixed = nullptr;
        UINT fixedSize = 0;
        // The query hands back a pointer into the block and not a copy, so the numbers are taken
        // out while the block still exists.
        if (GetFileVersionInfoA("IESETUP.DLL", 0, size, block.data()) &&
            VerQueryValueA(block.data(), "\\", &fixed, &fixedSize) && fixed != nullptr &&
            fixedSize != 0) {
            const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
            // The high word is the major and the low word the minor number: 0x00050032 gives 5 and
            // 50.
            major = HIWORD(info->dwFileVersionMS);
            minor = LOWORD(info->dwFileVersionMS);
            haveIeSetup = true;
        }
    }
    // The setup versions 4 to 6 decide alone; the libraries are asked only otherwise.
    if (haveIeSetup && major >= 4 && major <= 6) {
        ieVersion = IeVersionFromVersions(true, major, minor, 0, 0);
        return;
    }
    ieVersion = IeVersionFromVersions(haveIeSetup, major, minor, GetDllVersion("SHELL32.DLL"),
                                      GetDllVersion("COMCTL32.DLL"));
}

// Asks the shell first, then replaces the answer for the Recycle Bin by a marker, and finally
// tries the older folder layout for the three Internet folders. The result is empty when none of
// this finds the folder.
std::string ShredixConfig::GetSpecialFolder(int csidl) {
    std::string result;
    // Both functions are bound at run time and may be null; without either of them the lookup goes
    // straight on to the fallback.
    if (shGetSpecialFolderLocation && shGetPathFromIDList) {
        try {
            LPITEMIDLIST items = nullptr;
            if (SUCCEEDED(shGetSpecialFolderLocation(nullptr, csidl, &items)) && items) {
                // The shell allocates the item list and the caller has to free it. The guard does
                // so on every way out, an exception included.
                auto freeItems = sx::MakeScopeExit([items] { CoTaskMemFree(items); });
                char path[MAX_PATH] = "";
                if (shGetPathFromIDList(items, path)) {
                    path[MAX_PATH - 1] = '\0';
                    result = path;
                }
            }
        } catch (...) {
            // An exception counts as "not found", so the fallback below still gets its turn.
            result.clear();
        }
    }

    if (csidl == CSIDL_BITBUCKET) {
        // Not a folder: only marks the Recycle Bin as something we can empty.
        result = GetDllVersion("Shell32.dll") >= MakeDllVersion(4, 71) ? kRecycleBinMarker : "";
    }

    if (result.empty()) {
        // Systems whose shell lacks the folder functions or the Internet folders.
        const char* leaf = nullptr;
        switch (csidl) {
        case CSIDL_INTERNET_CACHE: leaf = "Temporary Internet Files"; break;
        case CSIDL_COOKIES: leaf = "Cookies"; break;
        case CSIDL_HISTORY: leaf = "History"; break;
        default: return result;
        }
        char windows[128] = "";
        UINT length = GetWindowsDirectoryA(windows, sizeof windows);
        // When the buffer is too small the call returns the size it needs, so a length of 128 or
        // more is a failure just as 0 is.
        if (length == 0 || length >= sizeof windows) windows[0] = '\0';
        char user[128] = "";
        DWORD userSize = sizeof user;
        if (!GetUserNameA(user, &userSize)) user[0] = '\0';

        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s\\Profiles\\%s\\%s", windows, user, leaf);
        // The user's own folder is preferred to the shared one: C:\WINDOWS\Profiles\USER\Cookies
        // is tried first, then C:\WINDOWS\Cookies. Whichever is chosen must exist to become the
        // result.
        if (!PathExists(path)) std::snprintf(path, sizeof path, "%s\\%s", windows, leaf);
        if (PathExists(path)) result = path;
    }
    return result;
}

// Returns the temporary folder in upper case, or an empty string when it cannot be determined or
// does not look like one.
std::string ShredixConfig::GetTempFolder() {
    char temp[MAX_PATH] = "";
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return std::string();
    const std::string path = UpperAscii(temp);

    char current[MAX_PATH] = "";
    length = GetCurrentDirectoryA(sizeof current, current);
    if (length != 0 && length < sizeof current && UpperAscii(current) == path &&
        path.find("TEMP") == std::string::npos)
        return std::string();
    return path;
}

std::string ShredixConfig::GetTempInternetFilesFolder() { return GetSpecialFolder(CSIDL_INTERNET_CACHE); }
std::string ShredixConfig::GetCookiesFolder() { return GetSpecialFolder(CSIDL_COOKIES); }
std::string ShredixConfig::GetHistoryFolder() { return GetSpecialFolder(CSIDL_HISTORY); }
std::string ShredixConfig::GetFavoritesFolder() { return GetSpecialFolder(CSIDL_FAVORITES); }
std::string ShredixConfig::GetRecentFolder() { return GetSpecialFolder(CSIDL_RECENT); }
std::string ShredixConfig::GetPicturesFolder() { return GetSpecialFolder(CSIDL_MYPICTURES); }
std::string ShredixConfig::GetNetHoodFolder() { return GetSpecialFolder(CSIDL_NETHOOD); }

// Returns the folder without a trailing backslash: AddRecentFilesPlaces adds its own, and
// IsThumbnailCacheFile compares against a path cut before its last one.
std::string ShredixConfig::GetThumbnailCacheFolder() {
    // The 9x family keeps thumbnails beside the pictures (Thumbs.db), never here.
    if (IsNotNtPlatform()) return std::string();
    std::string folder = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
    if (folder.empty()) return folder;
    AddBackslash(folder);
    folder += "Microsoft\\Windows\\Explorer";
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::string();
    return folder;
}

// The file must lie directly in the cache folder; upper and lower case are treated alike
// throughout.
bool ShredixConfig::IsThumbnailCacheFile(const std::string& path) {
    static const char kPrefix[] = "thumbcache_";
    static const char kSuffix[] = ".db";
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos) return false;
    const std::string folder = GetThumbnailCacheFolder();
    if (folder.empty() || _stricmp(path.substr(0, cut).c_str(), folder.c_str()) != 0) return false;
    const std::string name = path.substr(cut + 1);
    const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
    // Something must stand between prefix and suffix, which take 11 and 3 characters:
    // thumbcache_96.db has 16 and passes, thumbcache_.db has 14 and does not.
    return name.size() > prefix + suffix && _strnicmp(name.c_str(), kPrefix, prefix) == 0 &&
           _stricmp(name.c_str() + name.size() - suffix, kSuffix) == 0;
}
// The result is a marker or an empty string, not a path that could be opened.
std::string ShredixConfig::GetRecycleBinMarker() { return GetSpecialFolder(CSIDL_BITBUCKET); }

std::string ShredixConfig::GetMediaPlayerItem() {
    sx::UniqueKey key;
    // The key is opened only to see whether it is there; its contents are not read.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMediaPlayerKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return std::string();
    return kMediaPlayerItem;
}

// The version is probed on first use. Below 50 the item does not apply and the result is empty.
std::string ShredixConfig::GetAutoCompleteItem() {
    if (ieVersion == 0) ProbeIeVersion();
    return ieVersion < 50 ? std::string() : std::string(kAutoCompleteItem);
}

// With direct set, relativePath must itself exist and fileName plays no part. Otherwise
// relativePath holds profile folders, and the file is looked for in the first one. The result may
// be filled in even when the return value is false, so it counts only on true.
bool ShredixConfig::FindBrowserProfileFile(int csidl, const char* relativePath, bool direct,
                                           const char* fileName, std::string& result) {
    result.clear();
    if (!shGetSpecialFolderPath) return false;
    char folder[MAX_PATH] = "";
    // Without the special folder the base would be the root of the current drive.
    if (!shGetSpecialFolderPath(nullptr, folder, csidl, FALSE) || folder[0] == '\0') return false;
    folder[MAX_PATH - 1] = '\0';

    std::string base = folder;
    AddBackslash(base);
    base += relativePath;

    if (direct) {
        if (!PathExists(base)) return false;
        result = base;
        return true;
    }

    AddBackslash(base);
    WIN32_FIND_DATAA entry;
    sx::UniqueFind search(FindFirstFileA((base + "*.*").c_str(), &entry));
    if (!search) return false;
    bool found = false;
    do {
        // These two entries are directories as well; taking one would point at the profiles folder
        // itself or its parent.
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0)
            continue;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        result = base + entry.cFileName + "\\";
        if (fileName) result += fileName;
        // The first subfolder in the order of the search ends it. Further profiles are not tried,
        // even when the file is missing from this one.
        found = true;
    } while (!found && FindNextFileA(search.get(), &entry));
    if (!found) return false;
    return PathExists(result);
}

// Fills in the path members and found flags that ResolveItemList reads, so it has to run before a
// list is resolved for the browsers to be included.
void ShredixConfig::DiscoverBrowserProfiles() {
    struct ProfileFile {
        std::string ShredixConfig::*field;
        int csidl;
        const char* file;
    };
    auto discover = [this](BOOL& foundFlag, const char* relativePath,
                           std::initializer_list<ProfileFile> files) {
        foundFlag = FALSE;
        for (const ProfileFile& f : files) {
            std::string path;
            if (FindBrowserProfileFile(f.csidl, relativePath, false, f.file, path)) {
                this->*f.field = path;
                // A single file is enough for the browser to count as found. The other paths may
                // be empty, which is why addIf tests the path as well as the flag.
                foundFlag = TRUE;
            }
        }
    };

    discover(netscapeFound, "Netscape\\NSB\\Profiles",
             {{&ShredixConfig::netscapeCache, CSIDL_APPDATA, "Cache"},
              {&ShredixConfig::netscapeCookies, CSIDL_APPDATA, "Cookies.txt"},
              {&ShredixConfig::netscapeHistory, CSIDL_APPDATA, "history.dat"},
              {&ShredixConfig::netscapeBookmarks, CSIDL_APPDATA, "bookmarks.html"},
              {&ShredixConfig::netscapeBookmarksBackup, CSIDL_APPDATA, "bookmarks.bak"}});
    // The cache is looked up under the local application data, the other files under the roaming
    // one.
    discover(firefoxFound, "Mozilla\\Firefox\\Profiles",
             {{&ShredixConfig::firefoxCache, CSIDL_LOCAL_APPDATA, "Cache"},
              {&ShredixConfig::firefoxCookies, CSIDL_APPDATA, "cookies.txt"},
              {&ShredixConfig::firefoxHistory, CSIDL_APPDATA, "history.dat"},
              {&ShredixConfig::firefoxBookmarks, CSIDL_APPDATA, "bookmarks.html"},
              {&ShredixConfig::firefoxBookmarksBackup, CSIDL_APPDATA, "bookmarks.bak"}});

    // Opera 7 first, an older Opera only when the Opera 7 file is not there.
    const struct {
        std::string ShredixConfig::*field;
        const char* opera7;
        const char* opera;
    } operaFiles[] = {
        {&ShredixConfig::operaCache, "Opera\\Opera7\\profile\\Cache4", "Opera\\Opera\\profile\\Cache4"},
        {&ShredixConfig::operaCookies, "Opera\\Opera7\\profile\\cookies4.dat",
         "Opera\\Opera\\profile\\cookies4.dat"},
        {&ShredixConfig::operaHistory, "Opera\\Opera7\\profile\\opera.dir",
         "Opera\\Opera\\profile\\opera.dir"},
    };
    operaFound = FALSE;
    for (const auto& f : operaFiles) {
        std::string path;
        // The second lookup runs only when the first fails, and each file is decided separately.
        if (FindBrowserProfileFile(CSIDL_APPDATA, f.opera7, true, nullptr, path) ||
            FindBrowserProfileFile(CSIDL_APPDATA, f.opera, true, nullptr, path)) {
            this->*f.field = path;
            operaFound = TRUE;
        }
    }

    // Today's browsers, every profile of each.
    browserProfiles.clear();
    if (!shGetSpecialFolderPath) return;
    char appData[MAX_PATH] = "", localAppData[MAX_PATH] = "";
    // A failed lookup passes an empty string on to FindBrowserProfiles, and the other folder is
    // still searched.
    if (!shGetSpecialFolderPath(nullptr, appData, CSIDL_APPDATA, FALSE)) appData[0] = '\0';
    if (!shGetSpecialFolderPath(nullptr, localAppData, CSIDL_LOCAL_APPDATA, FALSE)) localAppData[0] = '\0';
    appData[MAX_PATH - 1] = localAppData[MAX_PATH - 1] = '\0';
    browserProfiles = FindBrowserProfiles(appData, localAppData);
}

// Goes by the current flags and browser paths. Each flag is tested first, so an unselected item
// costs no shell lookup, and a location that was not found is empty and matches nothing.
bool ShredixConfig::IsInSelectedTempFolder(const std::string& folder) {
    if (cleanTempFiles && BeginsWith(folder, GetTempFolder())) return true;
    if (cleanTempInternetFiles &&
        (BeginsWith(folder, GetTempInternetFilesFolder()) || BeginsWith(folder, netscapeCache)))
        return true;
    if (cleanCookies && (BeginsWith(folder, GetCookiesFolder()) || BeginsWith(folder, netscapeCookies)))
        return true;
    if (cleanHistory && (BeginsWith(folder, GetHistoryFolder()) || BeginsWith(folder, netscapeHistory)))
        return true;
    return false;
}

// Opens the key itself and not the one it points to, then looks for the value that makes it a
// link. A key that cannot be opened counts as no link.
bool ShredixConfig::IsLinkKey(HKEY root, const std::string& subkey) {
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, subkey.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD type = REG_NONE;
    // No buffer is passed, because only the type of the value is of interest.
    return RegQueryValueExA(key.get(), "SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           type == REG_LINK;
}

namespace {

// Removes a link key itself (the native call is the only one that does).
LONG DeleteLinkKey(HKEY root, const std::string& subkey) {
    using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);
    // The library is already loaded in the process and this call takes no reference to it, so
    // there is nothing to release.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto ntDeleteKey = ntdll ? reinterpret_cast<NtDeleteKeyFn>(reinterpret_cast<void*>(
                                         GetProcAddress(ntdll, "NtDeleteKey")))
                                   : nullptr;
    if (!ntDeleteKey) return ERROR_CALL_NOT_IMPLEMENTED;
    sx::UniqueKey link;
    // Without the link option the target would be opened, and the deletion below would strike that
    // key instead.
    const LONG opened = RegOpenKeyExA(root, subkey.c_str(), REG_OPTION_OPEN_LINK, DELETE, link.put());
    if (opened != ERROR_SUCCESS) return opened;
    // The native call returns a status and not a Win32 error; 0 is success, and every other status
    // is reported as access denied.
    return ntDeleteKey(link.get()) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace

// Collects all names before returning, so callers can delete while they walk the result. Deleting
// during the enumeration would shift the indexes and skip keys. The list is empty when the key
// cannot be opened.
std::vector<std::string> ShredixConfig::SubkeyNames(HKEY root, const std::string& subkey) {
    std::vector<std::string> children;
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, key.put()) != ERROR_SUCCESS)
        return children;
    // A key name has at most 255 characters, which leaves room for the terminating zero.
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites the length with that of the name found, so it must be reset each
        // time or a longer name after a short one would not fit.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    return children;
}

namespace {

// Removes every link key below the key (never what they stand for), so that
// deleting the tree cannot reach through them.
void DeleteLinkKeysBelow(HKEY root, const std::string& subkey) {
    for (const std::string& name : ShredixConfig::SubkeyNames(root, subkey)) {
        const std::string child = subkey + "\\" + name;
        if (ShredixConfig::IsLinkKey(root, child)) {
            DeleteLinkKey(root, child);
        } else {
            // Only ordinary keys are entered. Going into a link would remove links in the tree it
            // points to.
            DeleteLinkKeysBelow(root, child);
        }
    }
}

}  // namespace

// Order matters here: the key itself is checked, then links below it are removed, and only then is
// the tree deleted. The result is a Win32 error code, ERROR_SUCCESS when the key is gone.
LONG ShredixConfig::DeleteKeyTree(HKEY root, const char* subkey) {
    // Links are removed as links: the tree functions follow them.
    if (IsLinkKey(root, subkey)) return DeleteLinkKey(root, subkey);
    DeleteLinkKeysBelow(root, subkey);
    if (shDeleteKey) return shDeleteKey(root, subkey);
    // Used when the shell function is not bound. On the NT family this call refuses a key that
    // still has subkeys.
    return RegDeleteKeyA(root, subkey);
}

std::vector<std::string> ShredixConfig::NumberedSubkeys(HKEY root, const std::string& subkey) {
    std::vector<std::string> numbered;
    // What a link stands for lies elsewhere: its subkeys are not ours.
    if (IsLinkKey(root, subkey)) return numbered;
    for (const std::string& name : SubkeyNames(root, subkey)) {
        // Names made of digits alone qualify: "0" and "12" are kept, "1a" is not.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) numbered.push_back(name);
    }
    return numbered;
}

// Removes the numbered subkeys with everything below them and leaves the key itself and its other
// subkeys. A failure does not stop the loop, but it hides the count: with three subkeys and one
// failure two are gone and the result is -1. No numbered subkeys gives 0.
int ShredixConfig::DeleteNumberedSubkeys(HKEY root, const char* subkey) {
    const std::vector<std::string> numbered = NumberedSubkeys(root, subkey);
    int removed = 0;
    bool failed = false;
    for (const std::string& name : numbered) {
        const std::string child = std::string(subkey) + "\\" + name;
        if (DeleteKeyTree(root, child.c_str()) == ERROR_SUCCESS)
            ++removed;
        else
            failed = true;
    }
    return failed ? -1 : removed;
}
