// The profile in the registry: defaults, Load and Save, the installation
// folder. The location lookups live in ProfileLocations.cpp.
#include "profile/ShredixConfig.h"

#include <cstdio>
#include <vector>
#include <cstring>

namespace ProfileKeys {
const char* const kUserKey = "Software\\Quorvane Technologies\\Shredix";
const char* const kInstallKey = "Software\\Quorvane Technologies\\Shredix\\2.0";
const char* const kAppPathValue = "AppPath";
const char* const kDesktopCanKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\"
    "{6F3A2D95-1B7C-4E08-A4D2-93C5E71B0F68}";
const char* const kDesktopCanText = "Shredix Can";
const char* const kCustomItemFormat = "Folder%d";
const char* const kWipeDrivePrefix = "Wipe Disk ";
}  // namespace ProfileKeys

const int SecurityLevelCodes[13] = {3, 7, 35, 1, 2, 5, 10, 15, 20, 30, 50, 75, 100};

std::string WipeDriveValueName(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %d:", ProfileKeys::kWipeDrivePrefix, n);
    return name;
}

std::string CustomItemValueName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, ProfileKeys::kCustomItemFormat, n);
    return name;
}

namespace {

// Buffer for one "Folder%d" or drive value: 254 characters and the zero.
constexpr DWORD kListTextBytes = 255;

const char kUserKeyNotCreated[] = "Registry key in local user profile for Shredix cannot be created !";
const char kUserKeyNotFound[] = "Registry key in local user profile for Shredix not found !";
const char kConfirmNotSet[] = "'Confirmation' registry entry can not be set !";
const char kEntryNotSet[] = "Registry entry can not be set!";
const char kCanKeyNotCreated[] = "Registry key for Shredix Can cannot be created!";
const char kCanValueNotSet[] = "Shredix Can shortcut on Desktop cannot be created!";

// A stored number: exactly four bytes of a non-string type. Anything else
// (missing, wrong size, text) is a failed read and the caller's default applies.
bool ReadNumber(HKEY key, const char* name, DWORD& out) {
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return false;
    if (size != sizeof value) return false;
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) return false;
    out = value;
    return true;
}

BOOL ReadFlag(HKEY key, const char* name, BOOL defaultValue) {
    DWORD value = 0;
    if (!ReadNumber(key, name, value)) return defaultValue;
    return value != 0 ? TRUE : FALSE;
}

// A flag whose item lives in a folder: off without reading when the folder is unknown.
BOOL ReadFolderFlag(HKEY key, const char* name, BOOL defaultValue, const std::string& location) {
    if (location.empty()) return FALSE;
    return ReadFlag(key, name, defaultValue);
}

// One list entry; false when the value is missing or does not fit the buffer
// with its terminating zero.
bool ReadListText(HKEY key, const std::string& name, std::string& out) {
    char text[kListTextBytes];
    DWORD size = sizeof text;
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS)
        return false;
    if (size > sizeof text) return false;
    if (size == sizeof text) {
        // Full buffer: fits only when the last byte is the zero.
        if (text[sizeof text - 1] != '\0') return false;
    } else {
        text[size] = '\0';
    }
    out = text;
    return true;
}

template <typename NameFn>
void ReadList(HKEY key, NameFn valueName, std::vector<std::string>& list) {
    list.clear();
    for (int n = 1;; ++n) {
        std::string text;
        if (!ReadListText(key, valueName(n), text)) break;
        list.push_back(text);
    }
}

bool WriteNumber(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

void SetSaveError(std::string& error, const std::string& valueName) {
    char text[128];
    std::snprintf(text, sizeof text, "%s can not be saved to the registry !", valueName.c_str());
    error = text;
}

// Writes the list as values 1..n and removes the values n+1, n+2, ... left
// over from a longer list, up to the first one that is not there.
template <typename NameFn>
bool WriteList(HKEY key, NameFn valueName, const std::vector<std::string>& list,
               std::string& error) {
    int n = 1;
    for (const std::string& text : list) {
        const std::string name = valueName(n++);
        // A longer text could not be read back into the 255-byte buffer.
        if (text.size() >= kListTextBytes ||
            RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS) {
            SetSaveError(error, name);
            return false;
        }
    }
    while (RegDeleteValueA(key, valueName(n).c_str()) == ERROR_SUCCESS) ++n;
    return true;
}

bool SaveDesktopCan(bool show, std::string& error) {
    if (!show) {
        // The Can may be gone already or its key protected: nothing to report.
        (void)RegDeleteKeyA(HKEY_LOCAL_MACHINE, ProfileKeys::kDesktopCanKey);
        return true;
    }
    {
        sx::UniqueKey existing;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ProfileKeys::kDesktopCanKey, 0, KEY_READ,
                          existing.put()) == ERROR_SUCCESS)
            return true;
    }
    sx::UniqueKey can;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ProfileKeys::kDesktopCanKey, 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, can.put(),
                        nullptr) != ERROR_SUCCESS) {
        error = kCanKeyNotCreated;
        return false;
    }
    const char* text = ProfileKeys::kDesktopCanText;
    if (RegSetValueExA(can.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1)) != ERROR_SUCCESS) {
        error = kCanValueNotSet;
        return false;
    }
    return true;
}

}  // namespace

ShredixConfig::ShredixConfig()
    : confirm(TRUE),
      showProgress(TRUE),
      writeLog(FALSE),
      desktopCan(TRUE),
      closeBrowser(FALSE),
      passes(1),
      cleanTempFiles(TRUE),
      cleanTempInternetFiles(TRUE),
      cleanRecycleBin(FALSE),
      cleanCookies(FALSE),
      cleanFavorites(FALSE),
      cleanHistory(FALSE),
      cleanRecentFiles(FALSE),
      cleanPictures(FALSE),
      cleanMediaPlayerList(FALSE),
      cleanAutoComplete(FALSE),
      cleanRunHistory(FALSE),
      cleanFindFileHistory(FALSE),
      cleanFindComputerHistory(FALSE),
      cleanNetworkPlaces(FALSE),
      netscapeFound(FALSE),
      firefoxFound(FALSE),
      operaFound(FALSE),
      ieVersion(0) {
    // The Internet Explorer version is probed when it is first needed
    // (GetAutoCompleteItem): asking the libraries loads the common controls,
    // which costs a program that only shreds a file more than its work.
}

// The owners free both shell libraries.
ShredixConfig::~ShredixConfig() = default;

bool ShredixConfig::Load(std::string& error, bool withItems, bool createKey) {
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKeys::kUserKey, 0, KEY_READ, key.put()) !=
            ERROR_SUCCESS &&
        createKey &&
        RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKeys::kUserKey, 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS) {
        error = kUserKeyNotCreated;
        return false;
    }
    HKEY k = key.get();

    confirm = ReadFlag(k, "Confirm", TRUE);
    showProgress = ReadFlag(k, "UI", TRUE);
    writeLog = ReadFlag(k, "Log", FALSE);
    desktopCan = ReadFlag(k, "Can", TRUE);
    closeBrowser = ReadFlag(k, "Close Browser", FALSE);
    DWORD number = 0;
    passes = ReadNumber(k, "Passes", number) ? static_cast<int>(number) : 1;

    if (withItems) {
        cleanTempFiles = ReadFolderFlag(k, "My Temporary Files", TRUE, GetTempFolder());
        cleanTempInternetFiles =
            ReadFolderFlag(k, "My Temporary Internet Files", TRUE, GetTempInternetFilesFolder());
        cleanRecycleBin = ReadFlag(k, "My Recycle Bin", FALSE);
        cleanCookies = ReadFolderFlag(k, "My Cookies", FALSE, GetCookiesFolder());
        cleanFavorites = ReadFolderFlag(k, "My Favorites", FALSE, GetFavoritesFolder());
        cleanHistory = ReadFolderFlag(k, "My History", FALSE, GetHistoryFolder());
        cleanRecentFiles = ReadFolderFlag(k, "My Recently Used Files", FALSE, GetRecentFolder());
        cleanPictures = ReadFolderFlag(k, "My Pictures", FALSE, GetPicturesFolder());
        cleanMediaPlayerList = ReadFlag(k, "My Recent Media Player List", FALSE);
        cleanAutoComplete = ReadFlag(k, "My Auto-Complete History", FALSE);
        cleanRunHistory = ReadFlag(k, "My Run History", FALSE);
        cleanFindFileHistory = ReadFlag(k, "My Find File History", FALSE);
        cleanFindComputerHistory = ReadFlag(k, "My Find Computer History", FALSE);
        cleanNetworkPlaces = ReadFlag(k, "My Network Places History", FALSE);
    }

    ReadList(k, CustomItemValueName, customItems);
    ReadList(k, WipeDriveValueName, wipeDrives);
    key.reset();

    if (withItems) DiscoverBrowserProfiles();
    return true;
}

namespace {

// The values of a key as they were, to put back when a save fails half way.
class ValueSnapshot {
public:
    bool Take(HKEY key) {
        values_.clear();
        for (DWORD i = 0;; ++i) {
            char name[16384];
            DWORD nameLength = sizeof name, type = 0, size = 0;
            LONG result = RegEnumValueA(key, i, name, &nameLength, nullptr, &type, nullptr, &size);
            if (result == ERROR_NO_MORE_ITEMS) return true;
            if (result != ERROR_SUCCESS) return false;
            Value value{std::string(name, nameLength), type, std::vector<BYTE>(size + 2)};
            DWORD got = static_cast<DWORD>(value.data.size());
            nameLength = sizeof name;
            if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, value.data.data(), &got) !=
                ERROR_SUCCESS)
                return false;
            value.data.resize(got);
            values_.push_back(std::move(value));
        }
    }

    // Removes every value the key has now and writes back the ones it had.
    void Restore(HKEY key) const {
        std::vector<std::string> now;
        for (DWORD i = 0;; ++i) {
            char name[16384];
            DWORD nameLength = sizeof name;
            if (RegEnumValueA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            now.emplace_back(name, nameLength);
        }
        for (const std::string& name : now) RegDeleteValueA(key, name.c_str());
        for (const Value& value : values_) {
            RegSetValueExA(key, value.name.c_str(), 0, value.type,
                           value.data.empty() ? nullptr : value.data.data(),
                           static_cast<DWORD>(value.data.size()));
        }
    }

private:
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Value> values_;
};

// A list entry that could not be read back: the list is refused before
// anything is written.
bool ListFits(const std::vector<std::string>& list, std::string (*valueName)(int),
              std::string& error) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].size() >= kListTextBytes) {
            SetSaveError(error, valueName(static_cast<int>(i) + 1));
            return false;
        }
    }
    return true;
}

}  // namespace

bool ShredixConfig::Save(std::string& error) {
    // The user's own values are all or nothing: what cannot be stored is
    // found before anything is written, and a write that still fails puts
    // every value back as it was. The desktop Can lives in the machine hive,
    // which an ordinary user of an NT system may not change; it comes after
    // the user's values and a failure there is reported without undoing them.
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKeys::kUserKey, 0, KEY_READ | KEY_WRITE, key.put()) !=
        ERROR_SUCCESS) {
        error = kUserKeyNotFound;
        return false;
    }
    if (!ListFits(customItems, CustomItemValueName, error) ||
        !ListFits(wipeDrives, WipeDriveValueName, error)) {
        return false;
    }
    HKEY k = key.get();
    ValueSnapshot before;
    const bool restorable = before.Take(k);
    auto failed = [&]() {
        if (restorable) before.Restore(k);
        return false;
    };

    if (!WriteNumber(k, "Confirm", confirm ? 1 : 0)) {
        error = kConfirmNotSet;
        return failed();
    }
    const struct {
        const char* name;
        DWORD value;
    } numbers[] = {
        {"UI", showProgress ? 1u : 0u},
        {"Log", writeLog ? 1u : 0u},
        {"Can", desktopCan ? 1u : 0u},
        {"Close Browser", closeBrowser ? 1u : 0u},
        {"Passes", static_cast<DWORD>(passes)},
        {"My Temporary Files", cleanTempFiles ? 1u : 0u},
        {"My Temporary Internet Files", cleanTempInternetFiles ? 1u : 0u},
        {"My Cookies", cleanCookies ? 1u : 0u},
        {"My Favorites", cleanFavorites ? 1u : 0u},
        {"My History", cleanHistory ? 1u : 0u},
        {"My Recently Used Files", cleanRecentFiles ? 1u : 0u},
        {"My Pictures", cleanPictures ? 1u : 0u},
        {"My Recycle Bin", cleanRecycleBin ? 1u : 0u},
        {"My Recent Media Player List", cleanMediaPlayerList ? 1u : 0u},
        {"My Auto-Complete History", cleanAutoComplete ? 1u : 0u},
        {"My Run History", cleanRunHistory ? 1u : 0u},
        {"My Find File History", cleanFindFileHistory ? 1u : 0u},
        {"My Find Computer History", cleanFindComputerHistory ? 1u : 0u},
        {"My Network Places History", cleanNetworkPlaces ? 1u : 0u},
    };
    for (const auto& number : numbers) {
        if (!WriteNumber(k, number.name, number.value)) {
            error = kEntryNotSet;
            return failed();
        }
    }

    if (!WriteList(k, CustomItemValueName, customItems, error)) return failed();
    if (!WriteList(k, WipeDriveValueName, wipeDrives, error)) return failed();
    key.reset();

    // The user's values stay saved whatever happens to the Can.
    return SaveDesktopCan(desktopCan != FALSE, error);
}

const std::string& ShredixConfig::GetAppPath() {
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ProfileKeys::kInstallKey, 0, KEY_READ, key.put()) !=
        ERROR_SUCCESS)
        return appPath;
    char path[MAX_PATH];
    DWORD size = sizeof path;
    if (RegQueryValueExA(key.get(), ProfileKeys::kAppPathValue, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS)
        return appPath;
    if (size >= sizeof path) {
        // 260 bytes are a 259-character path only when the last one is the zero.
        if (path[sizeof path - 1] != '\0') return appPath;
    } else {
        path[size] = '\0';
    }
    appPath = path;
    return appPath;
}
