// What the tests read back from the user's profile and the clipboard.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace testsupport {

// Every value of the user key: name to type and bytes.
inline std::map<std::string, std::string> ProfileValues() {
    std::map<std::string, std::string> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorvane Technologies\\Shredix", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[1024];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        values[name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    RegCloseKey(key);
    return values;
}

// The clipboard's text, once no other program holds it open (five seconds at
// the most).
inline std::string ClipboardText() {
    bool opened = false;
    for (int waited = 0; waited <= 5000 && !(opened = OpenClipboard(nullptr) != FALSE); waited += 50) Sleep(50);
    if (!opened) return "(the clipboard could not be opened)";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace testsupport
