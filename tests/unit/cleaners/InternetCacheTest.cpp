#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/AppFixture.h"
#include "unit/cleaners/PreviewRecording.h"
#include "unit/cleaners/TestKeys.h"

using testsupport::Exists;
using testsupport::WriteBytes;

namespace {

// A cache entry made through WinINet itself, with a header of the given size.
void PlantEntry(const std::string& url, DWORD type, size_t headerBytes = 0) {
    char file[MAX_PATH] = "";
    ASSERT_TRUE(CreateUrlCacheEntryA(url.c_str(), 0, "txt", file, 0)) << url;
    ASSERT_TRUE(WriteBytes(file, "cached " + url));
    const FILETIME never = {};
    std::string header(headerBytes, 'h');
    ASSERT_TRUE(CommitUrlCacheEntryA(url.c_str(), file, never, never, type,
                                     headerBytes ? reinterpret_cast<BYTE*>(&header[0]) : nullptr,
                                     static_cast<DWORD>(headerBytes), nullptr, nullptr))
        << url;
}

// The source URLs of every entry in the cache.
std::set<std::string> CacheUrls() {
    std::set<std::string> urls;
    std::vector<char> buffer(65536);
    DWORD size = static_cast<DWORD>(buffer.size());
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
    HANDLE search = FindFirstUrlCacheEntryA(nullptr, entry, &size);
    if (!search) return urls;
    do {
        urls.insert(entry->lpszSourceUrlName);
        size = static_cast<DWORD>(buffer.size());
    } while (FindNextUrlCacheEntryA(search, entry, &size));
    FindCloseUrlCache(search);
    return urls;
}

void EmptyCache() {
    for (const std::string& url : CacheUrls()) DeleteUrlCacheEntryA(url.c_str());
}

const char kNormal[] = "http://sx.test/normal";
const char kSticky[] = "http://sx.test/sticky";
const char kBig[] = "http://sx.test/big";
const char kCookie[] = "Cookie:user@sx.test/";
const char kCookieNormal[] = "Cookie:user@sx.test/both";
const char kVisited[] = "Visited: user@http://sx.test/";
const char kVisitedNormal[] = "Visited: user@http://sx.test/both";

void PlantEveryKind() {
    PlantEntry(kNormal, NORMAL_CACHE_ENTRY);
    PlantEntry(kSticky, STICKY_CACHE_ENTRY);
    // Larger than the first entry buffer: the walk has to grow it.
    PlantEntry(kBig, NORMAL_CACHE_ENTRY, 6000);
    PlantEntry(kCookie, COOKIE_CACHE_ENTRY);
    PlantEntry(kCookieNormal, COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
    PlantEntry(kVisited, URLHISTORY_CACHE_ENTRY);
    PlantEntry(kVisitedNormal, URLHISTORY_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
}

// Under Wine the URL history object exists but cannot clear the store
// (E_NOTIMPL): the error line is the path these tests see.
const char kClearHistoryFailed[] = "IUrlHistoryStg2::ClearHistory() failed. Error Code: 0x80004001 System Error: ";

// An error line as the log file holds it: the system's text, the line end,
// every line break written in text mode.
std::string ErrorLine(const char* head, HRESULT code) {
    const std::string line = head + SystemErrorText(static_cast<DWORD>(code)) + "\n";
    std::string text;
    for (char c : line) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
}

const std::string kTypedUrls = "Software\\Microsoft\\Internet Explorer\\TypedURLs";

}  // namespace

class InternetCache : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        EmptyCache();
    }
    void TearDown() override {
        EmptyCache();
        for (const std::string& path : planted) DeleteFileA(path.c_str());
        testkeys::RemoveTree(HKEY_CURRENT_USER, kTypedUrls);
        AppFixture::TearDown();
    }
    void Select(bool history, bool tempInternetFiles, bool cookies) {
        config.cleanHistory = history;
        config.cleanTempInternetFiles = tempInternetFiles;
        config.cleanCookies = cookies;
    }
    // A file of ours in one of the browser's folders, removed at the end.
    void Plant(const std::string& path) {
        std::string folder;
        Shredix::FolderPart(path, folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(path, "index")) << path;
        planted.push_back(path);
    }

    std::vector<std::string> planted;
};

// Which entries each selection deletes: cookies and history entries count as
// that kind only, whatever other bits they carry.
struct KindsCase {
    const char* name;
    bool history, tempInternetFiles, cookies;
    std::set<std::string> kept;
};
void PrintTo(const KindsCase& c, std::ostream* out) { *out << c.name; }

class CacheKinds : public InternetCache, public testing::WithParamInterface<KindsCase> {};

TEST_P(CacheKinds, OnlyEntriesOfTheSelectedKindsAreDeleted) {
    const KindsCase& c = GetParam();
    PlantEveryKind();
    Select(c.history, c.tempInternetFiles, c.cookies);
    EXPECT_TRUE(app->ShredixClearCaches());
    EXPECT_EQ(CacheUrls(), c.kept);
    // The history store is asked only for "My History".
    EXPECT_EQ(LogBody(), c.history ? ErrorLine(kClearHistoryFailed, E_NOTIMPL) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Selections, CacheKinds,
    testing::Values(
        KindsCase{"History", true, false, false, {kNormal, kSticky, kBig, kCookie, kCookieNormal}},
        KindsCase{"TemporaryInternetFiles", false, true, false, {kCookie, kCookieNormal, kVisited, kVisitedNormal}},
        KindsCase{"Cookies", false, false, true, {kNormal, kSticky, kBig, kVisited, kVisitedNormal}},
        KindsCase{"Nothing", false, false, false,
                  {kNormal, kSticky, kBig, kCookie, kCookieNormal, kVisited, kVisitedNormal}}),
    [](const testing::TestParamInfo<KindsCase>& info) { return std::string(info.param.name); });

// A preview walks the same cache and deletes nothing: it lists under each
// selected item the entries the run then deletes (and the typed addresses
// under "My History"), predicts the index files the run hands to the
// restart, and logs what the run logs, but for one line: whether the history
// store can be cleared is known only by clearing it (under Wine it cannot).
TEST_P(CacheKinds, APreviewListsWhatTheRunDeletes) {
    const KindsCase& c = GetParam();
    PlantEveryKind();
    testkeys::SetString(HKEY_CURRENT_USER, kTypedUrls, "url1", "http://typed.test/");
    Select(c.history, c.tempInternetFiles, c.cookies);
    const std::set<std::string> before = CacheUrls();

    RecordingSink sink;
    {
        PreviewScope previewing(*app, sink);
        EXPECT_TRUE(app->ShredixClearCaches());
        EXPECT_TRUE(app->ShredixCheckCaches());
    }
    const std::vector<std::string> restartInPreview = app->restartDeletes;
    EXPECT_EQ(CacheUrls(), before);
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url1"), "http://typed.test/");
    EXPECT_EQ(LogBody(), "");
    std::vector<std::string> groups;
    if (c.history) groups.push_back("My History");
    if (c.tempInternetFiles) groups.push_back("My Temporary Internet Files");
    if (c.cookies) groups.push_back("My Cookies");
    EXPECT_EQ(sink.Lines(PreviewKind::Group), groups);
    EXPECT_EQ(sink.Lines(PreviewKind::Value),
              c.history ? std::vector<std::string>{"HKEY_CURRENT_USER\\" + kTypedUrls + "|url1"}
                        : std::vector<std::string>{});

    EXPECT_TRUE(app->ShredixClearCaches());
    EXPECT_TRUE(app->ShredixCheckCaches());
    std::set<std::string> deleted;
    const std::set<std::string> after = CacheUrls();
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(deleted, deleted.end()));
    const std::vector<std::string> listed = sink.Lines(PreviewKind::CacheEntry);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), deleted);
    EXPECT_EQ(listed.size(), deleted.size());
    EXPECT_EQ(restartInPreview, app->restartDeletes);
    std::string runLog = WithoutStartAndFinish(LogBody());
    const std::string unforeseen = ErrorLine(kClearHistoryFailed, E_NOTIMPL);
    if (c.history && runLog.compare(0, unforeseen.size(), unforeseen) == 0) runLog.erase(0, unforeseen.size());
    EXPECT_EQ(sink.LogText(), runLog);
}

TEST_F(InternetCache, TypedAddressesUpToTheFirstGap) {
    for (const char* name : {"url1", "url2", "url4", "other"})
        testkeys::SetString(HKEY_CURRENT_USER, kTypedUrls, name, std::string("http://") + name + ".test/");

    Select(false, false, true);
    app->ShredixClearCaches();
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url1"), "http://url1.test/")
        << "only \"My History\" clears typed addresses";

    Select(true, false, false);
    app->ShredixClearCaches();
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url1"), "<missing>");
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url2"), "<missing>");
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url4"), "http://url4.test/");
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "other"), "http://other.test/");
}

// A failed deletion is logged unless the entry was already gone; entries of
// other kinds are not touched.
namespace {
DWORD g_deleteError = 0;
std::vector<std::string> g_deleted;
BOOL WINAPI FakeDelete(LPCSTR url) {
    g_deleted.push_back(url);
    SetLastError(g_deleteError);
    return g_deleteError == 0;
}
}  // namespace

TEST_F(InternetCache, DeleteCacheEntryJudgesTypesAndLogsRealFailures) {
    const struct {
        DWORD type, kinds, error;
        DWORD judged;
        bool deleted;
        const char* line;
    } cases[] = {
        {0x100001, 0x5, 0, 0x100000, false, ""},
        {0x200001, 0x200000, 0, 0x200000, true, ""},
        {0x1, 0x5, 0, 0x1, true, ""},
        {0x1, 0x5, ERROR_FILE_NOT_FOUND, 0x1, true, ""},
        {0x4, 0x5, ERROR_ACCESS_DENIED, 0x4, true, "::DeleteUrlCacheEntry() failed. Error Code: 0x5 System Error: "},
    };
    char url[] = "http://sx.test/entry";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.kinds << " " << c.error);
        XLog::SetPath(install / "Shredix.log");
        g_deleted.clear();
        g_deleteError = c.error;
        INTERNET_CACHE_ENTRY_INFOA entry = {};
        entry.lpszSourceUrlName = url;
        entry.CacheEntryType = c.type;
        ShredixApp::DeleteCacheEntry(&entry, c.kinds, FakeDelete);
        EXPECT_EQ(entry.CacheEntryType, c.judged);
        EXPECT_EQ(g_deleted, c.deleted ? std::vector<std::string>{url} : std::vector<std::string>{});
        EXPECT_EQ(LogBody().substr(0, std::strlen(c.line)), c.line);
        if (!*c.line) {
            EXPECT_EQ(LogBody(), "");
        }
    }
}

// Index files that the system keeps open go at the next restart, for the
// selected kinds that still have entries in the cache.
class IndexFiles : public InternetCache {
protected:
    void SetUp() override {
        InternetCache::SetUp();
        history = config.GetHistoryFolder();
        cache = config.GetTempInternetFilesFolder();
        cookies = config.GetCookiesFolder();
        ASSERT_FALSE(history.empty() || cache.empty() || cookies.empty());
    }
    // Ours, beside the index files WinINet itself keeps.
    void PlantIndexFiles() {
        for (const std::string& path :
             {history + "\\mm256.dat", history + "\\History.IE4\\index.dat", cache + "\\index.dat",
              cache + "\\Content.IE6\\index.dat", cache + "\\Cache1\\mm256.dat", cache + "\\Cache;\\mm2048.dat",
              cache + "\\CacheD\\mm2048.dat", cookies + "\\mm2048.dat"})
            Plant(path);
    }
    std::string history, cache, cookies;
};

TEST_F(IndexFiles, AnEmptyCacheSchedulesNothing) {
    PlantIndexFiles();
    Select(true, true, true);
    app->restartDeletes = {"left from before"};
    EXPECT_TRUE(app->ShredixCheckCaches());
    EXPECT_TRUE(app->restartDeletes.empty());
}

TEST_F(IndexFiles, ExistingFilesOfTheKindsThatKeptEntries) {
    PlantEntry(kVisited, URLHISTORY_CACHE_ENTRY);
    PlantEntry(kNormal, NORMAL_CACHE_ENTRY);
    PlantIndexFiles();
    // WinINet's own index files.
    const std::string historyIndex = history + "\\History.IE5\\index.dat";
    const std::string cacheIndex = cache + "\\Content.IE5\\index.dat";
    const std::string cookieIndex = cookies + "\\index.dat";
    ASSERT_TRUE(Exists(historyIndex) && Exists(cacheIndex));

    // A cookie entry left, cookies selected: its group goes.
    PlantEntry(kCookie, COOKIE_CACHE_ENTRY);
    ASSERT_TRUE(Exists(cookieIndex));
    Select(false, false, true);
    app->ShredixCheckCaches();
    EXPECT_EQ(app->restartDeletes, (std::vector<std::string>{cookieIndex, cookies + "\\mm2048.dat"}));
    DeleteUrlCacheEntryA(kCookie);

    // History and cache entries left, all three selected: no cookie group.
    Select(true, true, true);
    app->ShredixCheckCaches();
    const std::vector<std::string> expected = {
        history + "\\mm256.dat",         historyIndex,
        history + "\\History.IE4\\index.dat", cache + "\\index.dat",
        cacheIndex,                      cache + "\\Content.IE6\\index.dat",
        cache + "\\Cache1\\mm256.dat",   cache + "\\Cache;\\mm2048.dat",
        cache + "\\CacheD\\mm2048.dat"};
    EXPECT_EQ(app->restartDeletes, expected);

    // Entries left only of a kind that was not selected: nothing.
    Select(false, false, true);
    app->ShredixCheckCaches();
    EXPECT_TRUE(app->restartDeletes.empty());
    EXPECT_EQ(LogBody(), "");
}

TEST_F(IndexFiles, AGroupWithoutAFolderNamesNoFileInTheDriveRoot) {
    PlantEntry(kVisited, URLHISTORY_CACHE_ENTRY);
    // No shell folders and no folder of the older layout: the history folder is unknown.
    config.shGetSpecialFolderLocation = nullptr;
    ASSERT_EQ(config.GetHistoryFolder(), "");
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA(work.path().c_str());
    const std::string root = work.path().substr(0, 2);
    Plant(root + "\\index.dat");
    Plant(root + "\\mm256.dat");

    Select(true, false, false);
    app->ShredixCheckCaches();
    SetCurrentDirectoryA(current);
    EXPECT_TRUE(app->restartDeletes.empty());
}
