// Internet Explorer's cache index: the entries of the selected kinds deleted
// through WinINet, then the index files of the kinds that kept entries handed
// to the removal at the next restart.
#include "shredix/app/ShredixApp.h"

#include <wininet.h>

#include <functional>
#include <iterator>
#include <vector>

#include "common/Format.h"

namespace {

// WinINet, bound at run time: systems without Internet Explorer lack it.
class UrlCacheLibrary {
public:
    using FindFirstFn = HANDLE(WINAPI*)(LPCSTR, LPINTERNET_CACHE_ENTRY_INFOA, LPDWORD);
    using FindNextFn = BOOL(WINAPI*)(HANDLE, LPINTERNET_CACHE_ENTRY_INFOA, LPDWORD);
    using FindCloseFn = BOOL(WINAPI*)(HANDLE);

    // False when the library or one of the required functions is missing.
    bool Load() {
        module_.reset(LoadLibraryA("WININET.DLL"));
        if (!module_) return false;
        deleteEntry = Bind<ShredixApp::DeleteUrlCacheEntryFn>("DeleteUrlCacheEntryA");
        findFirst = Bind<FindFirstFn>("FindFirstUrlCacheEntryA");
        findNext = Bind<FindNextFn>("FindNextUrlCacheEntryA");
        findClose = Bind<FindCloseFn>("FindCloseUrlCache");
        return deleteEntry && findFirst && findNext;
    }

    ShredixApp::DeleteUrlCacheEntryFn deleteEntry = nullptr;
    FindFirstFn findFirst = nullptr;
    FindNextFn findNext = nullptr;
    FindCloseFn findClose = nullptr;  // optional

private:
    template <typename Fn>
    Fn Bind(const char* name) {
        return reinterpret_cast<Fn>(GetProcAddress(module_.get(), name));
    }

    sx::UniqueModule module_;
};

// How a walk through the cache ended.
enum class CacheWalkEnd {
    Empty,        // the first call found no entry
    Completed,    // a later call reported the end of the list
    FirstFailed,  // the first call failed otherwise (error holds the code)
    NextFailed,   // a later call failed otherwise (error holds the code)
};

// Hands every entry of the cache to visit. An entry that does not fit the
// buffer makes it grow to the size the platform asks for, and the same call
// is repeated.
CacheWalkEnd WalkUrlCache(const UrlCacheLibrary& wininet, DWORD& error,
                          const std::function<void(INTERNET_CACHE_ENTRY_INFOA*)>& visit) {
    std::vector<unsigned char> buffer(4096);
    auto entry = [&buffer] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data()); };
    // Runs one call until the entry fits; false with the error when it fails.
    auto fetch = [&](const std::function<bool(DWORD&)>& call) {
        for (;;) {
            DWORD size = static_cast<DWORD>(buffer.size());
            entry()->dwStructSize = size;
            if (call(size)) return true;
            error = GetLastError();
            if (error != ERROR_INSUFFICIENT_BUFFER) return false;
            buffer.assign(size, 0);
        }
    };

    HANDLE search = nullptr;
    auto closeSearch = sx::MakeScopeExit([&] {
        if (search && wininet.findClose) wininet.findClose(search);
    });
    const bool found = fetch([&](DWORD& size) {
        search = wininet.findFirst(nullptr, entry(), &size);
        return search != nullptr;
    });
    if (!found) return error == ERROR_NO_MORE_ITEMS ? CacheWalkEnd::Empty : CacheWalkEnd::FirstFailed;
    for (;;) {
        visit(entry());
        const bool next = fetch([&](DWORD& size) { return wininet.findNext(search, entry(), &size) != FALSE; });
        if (!next) return error == ERROR_NO_MORE_ITEMS ? CacheWalkEnd::Completed : CacheWalkEnd::NextFailed;
    }
}

// The WinINet entry types that the selected items stand for.
DWORD CacheEntryKinds(const ShredixConfig& config) {
    DWORD kinds = 0;
    if (config.cleanHistory) kinds |= URLHISTORY_CACHE_ENTRY;
    if (config.cleanTempInternetFiles) kinds |= NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY;
    if (config.cleanCookies) kinds |= COOKIE_CACHE_ENTRY;
    return kinds;
}

// An entry's type as the cleaners see it: a cookie only, a history entry
// only, or its type unchanged.
DWORD JudgedType(DWORD type) {
    if (type & COOKIE_CACHE_ENTRY) return COOKIE_CACHE_ENTRY;
    if (type & URLHISTORY_CACHE_ENTRY) return URLHISTORY_CACHE_ENTRY;
    return type;
}

void LogWalkFailure(CacheWalkEnd end, DWORD error) {
    if (end == CacheWalkEnd::FirstFailed) XLog::WriteError("::FindFirstUrlCacheEntry() failed", error);
    if (end == CacheWalkEnd::NextFailed) XLog::WriteError("::FindNextUrlCacheEntry() failed", error);
}

// Index files of each group, below the group's folder.
const char* const kHistoryIndexFiles[] = {"\\index.dat",  "\\mm2048.dat", "\\mm256.dat",
                                          "\\History.IE6\\index.dat", "\\History.IE5\\index.dat",
                                          "\\History.IE4\\index.dat"};
const char* const kCacheIndexFiles[] = {"\\index.dat",  "\\mm2048.dat", "\\mm256.dat",
                                        "\\Content.IE4\\index.dat", "\\Content.IE5\\index.dat",
                                        "\\Content.IE6\\index.dat"};
const char* const kCookieIndexFiles[] = {"\\index.dat", "\\mm2048.dat", "\\mm256.dat"};
// The cache's numbered subfolders: "Cache" and the characters from '1' on.
const int kCacheSubfolders = 20;

}  // namespace

void ShredixApp::DeleteCacheEntry(INTERNET_CACHE_ENTRY_INFOA* entry, DWORD kinds,
                                  DeleteUrlCacheEntryFn deleteEntry) {
    entry->CacheEntryType = JudgedType(entry->CacheEntryType);
    if (!(entry->CacheEntryType & kinds)) return;
    if (deleteEntry(entry->lpszSourceUrlName)) return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) XLog::WriteError("::DeleteUrlCacheEntry() failed", error);
}

bool ShredixApp::ShredixClearCaches() {
    if (!config.cleanHistory && !config.cleanTempInternetFiles && !config.cleanCookies) return true;
    try {
        UrlCacheLibrary wininet;
        if (!wininet.Load()) {
            XLog::Write("WININET.DLL can not be loaded. Internet Explorer's cache entries are not deleted.");
            return false;
        }
        // The history store is an item of its own: its failure is counted
        // here, the cache's by the caller.
        if (config.cleanHistory && !ClearHistoryStore()) CountNotDone();

        const DWORD kinds = CacheEntryKinds(config);
        DWORD error = 0;
        const CacheWalkEnd end = WalkUrlCache(wininet, error, [&](INTERNET_CACHE_ENTRY_INFOA* entry) {
            DeleteCacheEntry(entry, kinds, wininet.deleteEntry);
        });
        LogWalkFailure(end, error);
        return end == CacheWalkEnd::Empty || end == CacheWalkEnd::Completed;
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixClearCaches()");
        return false;
    }
}

bool ShredixApp::ShredixCheckCaches() {
    restartDeletes.clear();
    if (!config.cleanHistory && !config.cleanTempInternetFiles && !config.cleanCookies) return true;

    bool cookieSeen = false, historySeen = false, otherSeen = false, completed = false;
    try {
        UrlCacheLibrary wininet;
        if (wininet.Load()) {
            const DWORD kinds = CacheEntryKinds(config);
            DWORD error = 0;
            const CacheWalkEnd end = WalkUrlCache(wininet, error, [&](INTERNET_CACHE_ENTRY_INFOA* entry) {
                const DWORD type = entry->CacheEntryType;
                if (type & COOKIE_CACHE_ENTRY)
                    cookieSeen = true;
                else if (type & URLHISTORY_CACHE_ENTRY)
                    historySeen = true;
                else if (type & kinds)
                    otherSeen = true;
            });
            // Nothing is left in an empty cache, so nothing needs the restart.
            if (end == CacheWalkEnd::Empty) return true;
            completed = end == CacheWalkEnd::Completed;
            LogWalkFailure(end, error);
        }
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixCheckCaches()");
        completed = false;
    }

    try {
        // A group whose folder is unknown names no index file: its names alone
        // would be taken as files in the root of the current drive.
        auto schedule = [this](const std::string& folder, const char* const* files, size_t count) {
            if (folder.empty()) return;
            for (size_t i = 0; i < count; ++i) AddRestartDelete(folder + files[i]);
        };
        if (config.cleanHistory && (historySeen || !completed)) {
            schedule(config.GetHistoryFolder(), kHistoryIndexFiles, std::size(kHistoryIndexFiles));
        }
        if (config.cleanTempInternetFiles && (otherSeen || !completed)) {
            const std::string folder = config.GetTempInternetFilesFolder();
            schedule(folder, kCacheIndexFiles, std::size(kCacheIndexFiles));
            for (int i = 0; i < kCacheSubfolders && !folder.empty(); ++i) {
                const char digit = static_cast<char>('1' + i);
                AddRestartDelete(Format("%s\\Cache%c\\mm256.dat", folder.c_str(), digit));
                AddRestartDelete(Format("%s\\Cache%c\\mm2048.dat", folder.c_str(), digit));
            }
        }
        if (config.cleanCookies && (cookieSeen || !completed)) {
            schedule(config.GetCookiesFolder(), kCookieIndexFiles, std::size(kCookieIndexFiles));
        }
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixCheckCaches()");
    }
    return true;
}
