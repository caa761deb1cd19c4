// Most-recently-used lists that the shell and Media Player keep in the
// user's registry hive. Failures are silent: a missing list is nothing to do.
#include "shredix/app/ShredixApp.h"

#include <initializer_list>

#include "common/Format.h"
#include "shredix/cleaners/KeySecurity.h"
#include "shredix/cleaners/NumberedValues.h"
#include "shredix/cleaners/RegistryPreview.h"

namespace {

const char kMediaPlayerKey[] = "Software\\Microsoft\\MediaPlayer\\Player";
const char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const char kSearchBarKey[] =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";

// The names DeleteNumberedValues takes from the open key, in order, each
// handed to `take`.
template <typename Take>
void ForNumberedValues(HKEY key, const char* nameFormat, int first, Take take) {
    for (int n = first;; ++n) {
        const std::string name = Format(nameFormat, n);
        BYTE data[255];
        DWORD size = sizeof data;
        if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, data, &size) != ERROR_SUCCESS) break;
        take(name);
    }
}

// The list keys of one item, each with everything below it; in a preview
// the item and the keys that would go are reported instead.
void RemoveKeyTrees(ShredixApp& app, const char* item, std::initializer_list<std::string> keys) {
    if (app.Previewing()) {
        app.preview->Report(PreviewKind::Group, item);
        for (const std::string& key : keys) PreviewKeyTree(*app.preview, app.config, HKEY_CURRENT_USER, key);
        return;
    }
    for (const std::string& key : keys) app.config.DeleteKeyTree(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace

void DeleteNumberedValues(const std::string& keyPath, const char* nameFormat, int first) {
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
        return;
    ForNumberedValues(key.get(), nameFormat, first,
                      [&](const std::string& name) { RegDeleteValueA(key.get(), name.c_str()); });
}

void PreviewNumberedValues(PreviewSink& sink, const std::string& keyPath, const char* nameFormat, int first) {
    if (!KeyGrants(HKEY_CURRENT_USER, keyPath.c_str(), false, KEY_ALL_ACCESS)) return;
    sx::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    const std::string keyName = FullKeyName(HKEY_CURRENT_USER, keyPath);
    ForNumberedValues(key.get(), nameFormat, first, [&](const std::string& name) {
        sink.Report(PreviewKind::Value, keyName, 0, name);
    });
}

bool ShredixApp::ClearMediaPlayerLists() {
    try {
        if (!config.cleanMediaPlayerList) return true;
        const std::string files = Format("%s\\RecentFileList", kMediaPlayerKey);
        const std::string urls = Format("%s\\RecentURLList", kMediaPlayerKey);
        if (Previewing()) {
            preview->Report(PreviewKind::Group, "My Recent Media Player List");
            PreviewNumberedValues(*preview, files, "File%d", 0);
            PreviewNumberedValues(*preview, urls, "URL%d", 0);
            return true;
        }
        DeleteNumberedValues(files, "File%d", 0);
        DeleteNumberedValues(urls, "URL%d", 0);
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearMediaPlayerLists()");
        return false;
    }
    return true;
}

bool ShredixApp::ClearRunHistory() {
    try {
        if (!config.cleanRunHistory) return true;
        RemoveKeyTrees(*this, "My Run History", {Format("%s\\RunMRU", kExplorerKey)});
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearRunHistory()");
        return false;
    }
    return true;
}

bool ShredixApp::ClearFindFileHistory() {
    try {
        if (!config.cleanFindFileHistory) return true;
        RemoveKeyTrees(*this, "My Find File History",
                       {Format("%s\\Doc Find Spec MRU", kExplorerKey),
                        Format("%s\\ContainingTextMRU", kSearchBarKey),
                        Format("%s\\FilesNamedMRU", kSearchBarKey)});
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearFindFileHistory()");
        return false;
    }
    return true;
}

bool ShredixApp::ClearFindComputerHistory() {
    try {
        if (!config.cleanFindComputerHistory) return true;
        RemoveKeyTrees(*this, "My Find Computer History",
                       {Format("%s\\FindComputerMRU", kExplorerKey),
                        Format("%s\\ComputerNameMRU", kSearchBarKey)});
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ClearFindComputerHistory()");
        return false;
    }
    return true;
}
