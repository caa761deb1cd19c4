// Plants and reads back the traces the Auto-Cleaner removes that a script
// cannot reach with files and `wine reg`: WinINet cache entries, items of the
// Recycle Bin, key access rules, and a browser window that will not close.
//
// usage:
//   traces cache-entry URL TYPE [lock]   a committed cache entry (TYPE in hex:
//                                        1 normal, 100000 cookie, 200000
//                                        history); "lock" keeps it in use, so
//                                        it cannot be deleted
//   traces cache-list                    "TYPE URL" of every cache entry
//   traces trash PATH                    sends PATH to the Recycle Bin
//   traces lock-key ROOT\PATH            the key grants only reading to the user
//   traces dacl ROOT\PATH                prints the key's DACL as SDDL
//   traces user-sid                      prints the user's SID
//   traces ieframe SECONDS COUNT_FILE READY_FILE
//                                        an "IEFrame" window that refuses to
//                                        close (READY_FILE made once it is
//                                        up); writes how often it was asked
#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Owners.h"
#include "support/TestFiles.h"

namespace {

// Each run plants or reads back one kind of trace for the cleaner's tests, then reports through
// its exit code: 0 for success, 1 when a system call failed, 2 for a bad command line or registry
// root. The main function picks one helper from the first argument and returns that helper's
// result. The registry helpers share one parser for key names, and the lock is built from the
// user's SID. Only the window verb keeps state, a counter that its window procedure raises and its
// message loop writes out at the end.
int CacheEntry(const char* url, DWORD type, bool lock) {
    char file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryA(url, 0, "txt", file, 0)) return 1;
    {
        // The inner block closes the file before the commit; its handle shares nothing, so while
        // it is open no one else can open the file.
        sx::UniqueFile data(
            CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!data || !WriteFile(data.get(), url, static_cast<DWORD>(strlen(url)), &written, nullptr))
            return 1;
    }
    FILETIME never = {};
    if (!CommitUrlCacheEntryA(url, file, never, never, type, nullptr, 0, nullptr, nullptr)) return 1;
    if (lock) {
        // The entry's strings are stored in the same buffer behind the structure, so it needs far
        // more than the structure's size. Retrieving locks the entry, and no unlock follows.
        std::vector<char> info(8192);
        DWORD size = static_cast<DWORD>(info.size());
        if (!RetrieveUrlCacheEntryFileA(url, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(info.data()),
                                        &size, 0))
            return 1;
    }
    return 0;
}

int CacheList() {
    std::vector<char> buffer(65536);
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
    DWORD size = static_cast<DWORD>(buffer.size());
    HANDLE find = FindFirstUrlCacheEntryA(nullptr, entry, &size);
    // An empty cache is a success that prints nothing.
    if (!find) return GetLastError() == ERROR_NO_MORE_ITEMS ? 0 : 1;
    do {
        std::printf("%lx %s\n", static_cast<unsigned long>(entry->CacheEntryType),
                    entry->lpszSourceUrlName);
        // The call overwrites size with what it used, so the full capacity must be restored before
        // each step.
        size = static_cast<DWORD>(buffer.size());
    } while (FindNextUrlCacheEntryA(find, entry, &size));
    FindCloseUrlCache(find);
    return 0;
}

int Trash(const std::string& path) { return testsupport::SendToRecycleBin(path) ? 0 : 1; }

// Splits at the first backslash: "HKCU\Software\X" gives HKEY_CURRENT_USER and "Software\X". For
// an unknown root it returns false and leaves root unset, so callers must stop there.
bool SplitKey(const std::string& text, HKEY& root, std::string& path) {
    const size_t cut = text.find('\\');
    const std::string name = text.substr(0, cut);
    // Without a backslash the path is empty, meaning the root itself; npos + 1 would wrap to 0 and
    // yield the whole text.
    path = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    if (name == "HKCU") root = HKEY_CURRENT_USER;
    else if (name == "HKLM") root = HKEY_LOCAL_MACHINE;
    else return false;
    return true;
}

std::string UserSid() {
    sx::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return std::string();
    // The SID lies in this buffer behind the TOKEN_USER that points to it, so the buffer must
    // outlive the conversion.
    std::vector<BYTE> user(512);
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()),
                             &size))
        return std::string();
    char* text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
        return std::string();
    const std::string sid = text;
    LocalFree(text);
    return sid;
}

int LockKey(const std::string& key) {
    HKEY root;
    std::string path;
    if (!SplitKey(key, root, path)) return 2;
    // P shuts out inherited entries, which leaves the single KR (key read) entry as the whole
    // list.
    const std::string sddl = "D:P(A;;KR;;;" + UserSid() + ")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return 1;
    auto free = sx::MakeScopeExit([descriptor] { LocalFree(descriptor); });
    sx::UniqueKey opened;
    // Changing the DACL needs WRITE_DAC alone.
    if (RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC, opened.put()) != ERROR_SUCCESS) return 1;
    return RegSetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS
               ? 0
               : 1;
}

int PrintDacl(const std::string& key) {
    HKEY root;
    std::string path;
    if (!SplitKey(key, root, path)) return 2;
    sx::UniqueKey opened;
    // READ_CONTROL is part of KR, so a key locked by LockKey can still be printed.
    if (RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL, opened.put()) != ERROR_SUCCESS) return 1;
    std::vector<BYTE> descriptor(4096);
    // In: the capacity; a descriptor larger than this fails with 1.
    DWORD size = static_cast<DWORD>(descriptor.size());
    if (RegGetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size) !=
        ERROR_SUCCESS)
        return 1;
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return 1;
    std::printf("%s\n", text);
    LocalFree(text);
    return 0;
}

// Raised and read on one thread, since the window's messages are handled inside RefusingBrowser's
// loop; it needs no lock.
int closeRequests = 0;

LRESULT CALLBACK RefusingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system uses the low four bits of wParam itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        ++closeRequests;
        return 0;  // stays open
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The count file is written only after the time is up, so a reader must wait for the process to
// end.
int RefusingBrowser(DWORD seconds, const char* countFile, const char* readyFile) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RefusingWindow;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "IEFrame";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowA("IEFrame", "Stand-in browser", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    sx::UniqueFile ready(CreateFileA(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Closed at once, because the handle shares nothing and would keep a waiting script from
    // opening the file.
    ready.reset();
    const DWORD until = GetTickCount() + seconds * 1000;
    MSG message;
    while (GetTickCount() < until) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        // Wakes early for posted or sent messages, and after 50 ms at the latest, so that the
        // deadline is checked even when nothing arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    DestroyWindow(window);
    FILE* out = std::fopen(countFile, "w");
    if (!out) return 1;
    std::fprintf(out, "%d\n", closeRequests);
    std::fclose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string verb = argv[1];
    if (verb == "cache-entry" && argc >= 4) {
        // Base 16 matches the listing's %lx: "200000" is read as 0x200000 and printed as 200000
        // again.
        return CacheEntry(argv[2], std::strtoul(argv[3], nullptr, 16),
                          argc >= 5 && std::string(argv[4]) == "lock");
    }
    if (verb == "cache-list") return CacheList();
    if (verb == "trash" && argc >= 3) return Trash(argv[2]);
    if (verb == "lock-key" && argc >= 3) return LockKey(argv[2]);
    if (verb == "dacl" && argc >= 3) return PrintDacl(argv[2]);
    if (verb == "user-sid") {
        std::printf("%s\n", UserSid().c_str());
        return 0;
    }
    if (verb == "ieframe" && argc >= 5) {
        return RefusingBrowser(std::strtoul(argv[2], nullptr, 10), argv[3], argv[4]);
    }
    // Unknown verbs and known ones with too few arguments both end here.
    return 2;
}
