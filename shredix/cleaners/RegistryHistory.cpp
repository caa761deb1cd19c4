// Most-recently-used lists that the shell and Media Player keep in the
// user's registry hive. Failures are silent: a missing list is nothing to do.
#include "shredix/app/ShredixApp.h"

#include "common/Format.h"
#include "shredix/cleaners/NumberedValues.h"

namespace {

const char kMediaPlayerKey[] = "Software\\Microsoft\\MediaPlayer\\Player";
const char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const char kSearchBarKey[] =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";

}  // namespace

void DeleteNumberedValues(const std::string& keyPath, const char* nameFormat, int first) {
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
        return;
    for (int n = first;; ++n) {
        const std::string name = Format(nameFormat, n);
        BYTE data[255];
        DWORD size = sizeof data;
        if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, data, &size) != ERROR_SUCCESS)
            break;
        RegDeleteValueA(key.get(), name.c_str());
    }
}

bool ShredixApp::ClearMediaPlayerLists() {
    try {
        if (!config.cleanMediaPlayerList) return true;
        DeleteNumberedValues(Format("%s\\RecentFileList", kMediaPlayerKey), "File%d", 0);
        DeleteNumberedValues(Format("%s\\RecentURLList", kMediaPlayerKey), "URL%d", 0);
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearMediaPlayerLists()");
        return false;
    }
    return true;
}

bool ShredixApp::ClearRunHistory() {
    try {
        if (!config.cleanRunHistory) return true;
        config.DeleteKeyTree(HKEY_CURRENT_USER, Format("%s\\RunMRU", kExplorerKey).c_str());
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearRunHistory()");
        return false;
    }
    return true;
}

bool ShredixApp::ClearFindFileHistory() {
    try {
        if (!config.cleanFindFileHistory) return true;
        config.DeleteKeyTree(HKEY_CURRENT_USER, Format("%s\\Doc Find Spec MRU", kExplorerKey).c_str());
        config.DeleteKeyTree(HKEY_CURRENT_USER, Format("%s\\ContainingTextMRU", kSearchBarKey).c_str());
        config.DeleteKeyTree(HKEY_CURRENT_USER, Format("%s\\FilesNamedMRU", kSearchBarKey).c_str());
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearFindFileHistory()");
        return false;
    }
    return true;
}

bool ShredixApp::ClearFindComputerHistory() {
    try {
        if (!config.cleanFindComputerHistory) return true;
        config.DeleteKeyTree(HKEY_CURRENT_USER, Format("%s\\FindComputerMRU", kExplorerKey).c_str());
        config.DeleteKeyTree(HKEY_CURRENT_USER, Format("%s\\ComputerNameMRU", kSearchBarKey).c_str());
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearFindComputerHistory()");
        return false;
    }
    return true;
}
