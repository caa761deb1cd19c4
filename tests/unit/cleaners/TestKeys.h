// Registry fixtures for the cleaner tests: keys and values made and read
// back, key DACLs set from SDDL text and read back as ACE lists.
#pragma once

#include <windows.h>
#include <sddl.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/Owners.h"

namespace testkeys {

inline bool CreateKey(HKEY root, const std::string& path) {
    sx::UniqueKey key;
    return RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                           nullptr) == ERROR_SUCCESS;
}

inline bool SetString(HKEY root, const std::string& path, const char* name, const std::string& data) {
    sx::UniqueKey key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

// A key exists unless the registry says there is no such key (a locked key
// exists too).
inline bool KeyExists(HKEY root, const std::string& path) {
    sx::UniqueKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL, key.put()) != ERROR_FILE_NOT_FOUND;
}

// The value's text, or "<missing>".
inline std::string ReadString(HKEY root, const std::string& path, const char* name) {
    char data[1024] = "";
    DWORD size = sizeof data;
    if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return "<missing>";
    return data;
}

// The key's DACL replaced by the one in the SDDL text ("D:P(A;;...;;;SID)...").
inline bool SetDacl(HKEY root, const std::string& path, const std::string& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    auto free = sx::MakeScopeExit([descriptor] { LocalFree(descriptor); });
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC, key.put()) != ERROR_SUCCESS) return false;
    return RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
}

// The key's DACL as raw bytes (empty when it cannot be read).
inline std::string DaclBytes(HKEY root, const std::string& path) {
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL, key.put()) != ERROR_SUCCESS) return "";
    std::vector<char> block(4096);
    DWORD size = static_cast<DWORD>(block.size());
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, block.data(), &size) != ERROR_SUCCESS)
        return "";
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(block.data(), &present, &acl, &defaulted) || !present || !acl)
        return "";
    return std::string(reinterpret_cast<const char*>(acl), acl->AclSize);
}

inline std::string SidText(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The key's DACL, one "type flags mask sid" line per ACE.
inline std::vector<std::string> DaclAces(HKEY root, const std::string& path) {
    std::vector<std::string> aces;
    std::string bytes = DaclBytes(root, path);
    if (bytes.empty()) return aces;
    PACL acl = reinterpret_cast<PACL>(&bytes[0]);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(acl, i, &raw)) break;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        char head[64];
        snprintf(head, sizeof head, "%u %u %lx ", ace->Header.AceType, ace->Header.AceFlags,
                 static_cast<unsigned long>(ace->Mask));
        aces.push_back(head + SidText(&ace->SidStart));
    }
    return aces;
}

inline std::string CurrentUserSidText() {
    sx::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return "?";
    char buffer[256];
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return "?";
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// A symbolic link key at path (under the user's hive) to another key of the
// user's hive.
inline bool CreateUserLink(const std::string& path, const std::string& target) {
    sx::UniqueKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                        REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    const std::string full = "\\Registry\\User\\" + CurrentUserSidText() + "\\" + target;
    const std::wstring wide(full.begin(), full.end());
    return RegSetValueExW(key.get(), L"SymbolicLinkValue", 0, REG_LINK,
                          reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>(wide.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Removes a symbolic link key itself, not what it points to.
inline bool DeleteUserLink(const std::string& path) {
    using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);
    auto ntDeleteKey =
        reinterpret_cast<NtDeleteKeyFn>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey"));
    sx::UniqueKey key;
    if (!ntDeleteKey ||
        RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK, DELETE, key.put()) != ERROR_SUCCESS)
        return false;
    return ntDeleteKey(key.get()) == 0;
}

// Opens a tree the test made to the user, key by key from the top.
inline void Unlock(HKEY root, const std::string& path) {
    SetDacl(root, path, "D:(A;;0xf003f;;;" + CurrentUserSidText() + ")");
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(key.get(), i, name, sizeof name) == ERROR_SUCCESS; ++i)
        Unlock(root, path + "\\" + name);
}

// Removes a tree the test made, whatever rules its keys carry. An empty path
// would name the whole root: nothing is done.
inline void RemoveTree(HKEY root, const std::string& path) {
    if (path.empty()) return;
    Unlock(root, path);
    SHDeleteKeyA(root, path.c_str());
}

}  // namespace testkeys
