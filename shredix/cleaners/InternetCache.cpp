// Internet Explorer's cache index: the entries of the selected kinds deleted
// through WinINet, then the index files of the kinds that kept entries handed
// to the removal at the next restart. A preview walks the same index without
// deleting and reports the entries and the index files instead.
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

// The item each kind of entry belongs to, in the order a preview names them
// ("My History" after the history store, which names it).
const struct {
    DWORD kinds;
    const char* item;
} kEntryItems[] = {
    {URLHISTORY_CACHE_ENTRY, "My History"},
    {NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY, "My Temporary Internet Files"},
    {COOKIE_CACHE_ENTRY, "My Cookies"},
};

// Whether the cleaner deletes an entry of this type (as WinINet gives it).
bool SelectedEntry(DWORD type, DWORD kinds) { return (JudgedType(type) & kinds) != 0; }

void LogWalkFailure(CacheWalkEnd end, DWORD error) {
    if (end == CacheWalkEnd::FirstFailed) XLog::WriteError("::FindFirstUrlCacheEntry() failed", error);
    if (end == CacheWalkEnd::NextFailed) XLog::WriteError("::FindNextUrlCacheEntry() failed", error);
}

// ShredixClearCaches in a preview: the same walk, which deletes nothing; the
// entries the run would delete are reported under their items, the history
// store's with its own, and its log lines come in the run's order.
bool PreviewCacheEntries(ShredixApp& app, const UrlCacheLibrary& wininet, DWORD kinds) {
    std::vector<std::string> found[std::size(kEntryItems)];
    DWORD error = 0;
    const CacheWalkEnd end = WalkUrlCache(wininet, error, [&](INTERNET_CACHE_ENTRY_INFOA* entry) {
        const DWORD judged = JudgedType(entry->CacheEntryType) & kinds;
        for (size_t i = 0; i < std::size(kEntryItems); ++i) {
            if (!(judged & kEntryItems[i].kinds)) continue;
            found[i].push_back(entry->lpszSourceUrlName ? entry->lpszSourceUrlName : "");
            break;
        }
    });
    if (app.config.cleanHistory && !app.ClearHistoryStore()) app.CountNotDone();
    for (size_t i = 0; i < std::size(kEntryItems); ++i) {
        if (!(kinds & kEntryItems[i].kinds)) continue;
        if (kEntryItems[i].kinds != URLHISTORY_CACHE_ENTRY) app.preview->Report(PreviewKind::Group, kEntryItems[i].item);
        for (const std::string& url : found[i]) app.preview->Report(PreviewKind::CacheEntry, url);
    }
    LogWalkFailure(end, error);
    return end == CacheWalkEnd::Empty || end == CacheWalkEnd::Completed;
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

// How a preview marks the index files: the system removes them at the next
// restart, without their being overwritten.
const char kAtRestart[] = "removed at the next restart";

// The size of a file in bytes (0 when it cannot be read).
ULONGLONG FileSize(const std::string& path) {
    WIN32_FIND_DATAA data;
    const sx::UniqueFind find(FindFirstFileA(path.c_str(), &data));
    if (!find) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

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
        const DWORD kinds = CacheEntryKinds(config);
        DWORD error = 0;
        if (Previewing()) return PreviewCacheEntries(*this, wininet, kinds);
        // The history store is an item of its own: its failure is counted
        // here, the cache's by the caller.
        if (config.cleanHistory && !ClearHistoryStore()) CountNotDone();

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
            // A preview finds the cache as it is before the run: it looks at
            // the entries the run's deletion would leave.
            bool kept = false;
            CacheWalkEnd end = WalkUrlCache(wininet, error, [&](INTERNET_CACHE_ENTRY_INFOA* entry) {
                const DWORD type = entry->CacheEntryType;
                if (Previewing() && SelectedEntry(type, kinds)) return;
                kept = true;
                if (type & COOKIE_CACHE_ENTRY)
                    cookieSeen = true;
                else if (type & URLHISTORY_CACHE_ENTRY)
                    historySeen = true;
                else if (type & kinds)
                    otherSeen = true;
            });
            if (end == CacheWalkEnd::Completed && !kept) end = CacheWalkEnd::Empty;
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
        // A preview reports each group's files that the list gained, under its item.
        auto report = [this](const char* item, size_t from) {
            if (!Previewing() || from == restartDeletes.size()) return;
            preview->Report(PreviewKind::Group, item);
            for (size_t i = from; i < restartDeletes.size(); ++i)
                preview->Report(PreviewKind::File, restartDeletes[i], FileSize(restartDeletes[i]),
                                kAtRestart);
        };
        if (config.cleanHistory && (historySeen || !completed)) {
            const size_t from = restartDeletes.size();
            schedule(config.GetHistoryFolder(), kHistoryIndexFiles, std::size(kHistoryIndexFiles));
            report("My History", from);
        }
        if (config.cleanTempInternetFiles && (otherSeen || !completed)) {
            const size_t from = restartDeletes.size();
            const std::string folder = config.GetTempInternetFilesFolder();
            schedule(folder, kCacheIndexFiles, std::size(kCacheIndexFiles));
            for (int i = 0; i < kCacheSubfolders && !folder.empty(); ++i) {
                const char digit = static_cast<char>('1' + i);
                AddRestartDelete(Format("%s\\Cache%c\\mm256.dat", folder.c_str(), digit));
                AddRestartDelete(Format("%s\\Cache%c\\mm2048.dat", folder.c_str(), digit));
            }
            report("My Temporary Internet Files", from);
        }
        if (config.cleanCookies && (cookieSeen || !completed)) {
            const size_t from = restartDeletes.size();
            schedule(config.GetCookiesFolder(), kCookieIndexFiles, std::size(kCookieIndexFiles));
            report("My Cookies", from);
        }
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixCheckCaches()");
    }
    return true;
}
