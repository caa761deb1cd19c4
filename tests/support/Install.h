// The machine key that records the installation folder.
#pragma once

#include <windows.h>

#include <string>

inline void SetInstallFolder(const std::string& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane Technologies\\Shredix\\2.0", 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, "AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
    }
}

inline void ClearInstallFolder() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvane Technologies\\Shredix\\2.0");
}
