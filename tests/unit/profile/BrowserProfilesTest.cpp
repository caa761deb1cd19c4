// Today's browsers: which profiles are found, which of their files each item
// reaches, and what a resolved item list asks of them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Owners.h"
#include "profile/BrowserProfiles.h"
#include "profile/ShredixConfig.h"
#include "support/TestFiles.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Makes the folders on the way and the file (a name ending in '\' is a folder).
void Make(const std::string& path, const std::string& bytes = "x") {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    if (path.back() != '\\') {
        ASSERT_TRUE(WriteBytes(path, bytes)) << path;
    }
}

std::vector<std::string> Folders(const std::vector<BrowserProfile>& profiles) {
    std::vector<std::string> folders;
    for (const BrowserProfile& p : profiles) folders.push_back(p.browser + ": " + p.folder);
    return folders;
}

bool Has(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

class BrowserProfiles : public testing::Test {
protected:
    void SetUp() override {
        roaming = root / "Roaming";
        local = root / "Local";
        CreateDirectoryA(roaming.c_str(), nullptr);
        CreateDirectoryA(local.c_str(), nullptr);
    }
    TempDir root;
    std::string roaming, local;
};

}  // namespace

TEST_F(BrowserProfiles, FirefoxProfilesComeFromProfilesIniAndMustHoldAProfile) {
    const std::string base = roaming + "\\Mozilla\\Firefox";
    const std::string elsewhere = root / "Elsewhere\\kept.profile";
    Make(base + "\\Profiles\\a.default\\prefs.js");
    Make(base + "\\Profiles\\b.work\\prefs.js");
    Make(base + "\\Profiles\\not-listed\\prefs.js");
    Make(base + "\\Profiles\\c.empty\\");  // listed, but holds no profile
    Make(elsewhere + "\\prefs.js");
    Make(roaming + "\\outside\\prefs.js");  // what a climbing path would reach
    Make(base + "\\profiles.ini",
         "[General]\r\nStartWithLastProfile=1\r\n\r\n"
         "[Profile0]\r\nName=a\r\nIsRelative=1\r\nPath=Profiles/a.default\r\n\r\n"
         "[Install4F96D1932A9F858E]\r\nDefault=Profiles/a.default\r\n\r\n"
         "[Profile1]\r\nName=b\r\nIsRelative=1\r\nPath=Profiles/b.work\r\n\r\n"
         "[Profile2]\r\nName=c\r\nIsRelative=1\r\nPath=Profiles/c.empty\r\n\r\n"
         "[Profile3]\r\nName=up\r\nIsRelative=1\r\nPath=Profiles/../../../outside\r\n\r\n"
         "[Profile4]\r\nName=rooted\r\nIsRelative=1\r\nPath=/outside\r\n\r\n"
         "[Profile5]\r\nName=kept\r\nIsRelative=0\r\nPath=" + elsewhere + "\r\n\r\n"
         "[Profile6]\r\nName=root\r\nIsRelative=0\r\nPath=" + root.path().substr(0, 3) + "\r\n\r\n"
         "[Profile7]\r\nName=bare\r\nIsRelative=0\r\nPath=Elsewhere\\kept.profile\r\n");
    Make(root.path().substr(0, 3) + "prefs.js");  // a drive's root is never a profile
    auto removeRootFile = sx::MakeScopeExit([this] { DeleteFileA((root.path().substr(0, 3) + "prefs.js").c_str()); });
    testsupport::InWorkFolder inRoot(root.path());  // a bare name would be taken from here

    const std::vector<BrowserProfile> found = FindBrowserProfiles(roaming, local);
    EXPECT_EQ(Folders(found), (std::vector<std::string>{
                                  "Firefox: " + base + "\\Profiles\\a.default",
                                  "Firefox: " + base + "\\Profiles\\b.work",
                                  "Firefox: " + elsewhere,
                              }));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].localFolder, local + "\\Mozilla\\Firefox\\Profiles\\a.default");
    EXPECT_EQ(found[0].lockFile, base + "\\Profiles\\a.default\\parent.lock");
    EXPECT_EQ(found[2].localFolder, elsewhere) << "a profile kept elsewhere holds its own cache";
}

TEST_F(BrowserProfiles, ChromiumProfilesAreDefaultAndProfileNOfEachUserData) {
    const std::string chrome = local + "\\Google\\Chrome\\User Data";
    const std::string edge = local + "\\Microsoft\\Edge\\User Data";
    for (const char* name : {"Default", "Profile 1", "Profile 12", "Guest Profile", "System Profile",
                             "Profile X", "Profile 2b"}) {
        Make(chrome + "\\" + name + "\\Preferences");
    }
    Make(chrome + "\\Profile 3\\");  // no Preferences: not a profile
    Make(edge + "\\Default\\Preferences");
    Make(roaming + "\\Opera Software\\Opera Stable\\Preferences");
    Make(local + "\\BraveSoftware\\Brave-Browser\\User Data\\Default\\History");  // no Preferences

    std::vector<std::string> folders = Folders(FindBrowserProfiles(roaming, local));
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{
                           "Google Chrome: " + chrome + "\\Default",
                           "Google Chrome: " + chrome + "\\Profile 1",
                           "Google Chrome: " + chrome + "\\Profile 12",
                           "Microsoft Edge: " + edge + "\\Default",
                           "Opera: " + roaming + "\\Opera Software\\Opera Stable",
                       }));
    for (const BrowserProfile& p : FindBrowserProfiles(roaming, local)) {
        if (p.browser == "Opera") {
            EXPECT_EQ(p.localFolder, local + "\\Opera Software\\Opera Stable");
            EXPECT_EQ(p.lockFile, roaming + "\\Opera Software\\Opera Stable\\lockfile");
        } else if (p.browser == "Google Chrome") {
            EXPECT_EQ(p.lockFile, chrome + "\\lockfile") << "one lock for every profile of a User Data";
        }
    }
}

TEST_F(BrowserProfiles, EachTraceReachesItsOwnFilesWithTheirCompanionsOnly) {
    BrowserProfile firefox{BrowserFamily::Firefox, "Firefox", root / "ff", root / "ffl", root / "ff\\parent.lock"};
    for (const char* name : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-shm",
                             "cookies.sqlite.bak", "places.sqlite", "places.sqlite-wal",
                             "formhistory.sqlite", "logins.json", "key4.db", "sessionstore-backups\\recovery.jsonlz4",
                             "bookmarkbackups\\bookmarks-2026.jsonlz4"}) {
        Make(firefox.folder + "\\" + name);
    }
    Make(firefox.localFolder + "\\cache2\\entries\\AB12");
    BrowserProfile chromium{BrowserFamily::Chromium, "Chromium", root / "ud\\Default", root / "ud\\Default",
                            root / "ud\\lockfile"};
    for (const char* name : {"Default\\Network\\Cookies", "Default\\Network\\Cookies-journal", "Default\\History",
                             "Default\\History-journal", "Default\\Favicons", "Default\\Bookmarks", "Default\\Web Data",
                             "Default\\Login Data", "Default\\Cache\\Cache_Data\\f_0001",
                             "segmentation_platform\\ukm_db", "segmentation_platform\\ukm_db-wal"}) {
        Make(root / "ud" + "\\" + name);
    }

    const std::string ff = firefox.folder + "\\";
    EXPECT_EQ(BrowserTraceFiles(firefox, BrowserTrace::Cookies),
              (std::vector<std::string>{ff + "cookies.sqlite", ff + "cookies.sqlite-wal", ff + "cookies.sqlite-shm"}));
    EXPECT_EQ(BrowserTraceFiles(firefox, BrowserTrace::Cache),
              (std::vector<std::string>{firefox.localFolder + "\\cache2"}));
    EXPECT_EQ(BrowserTraceFiles(firefox, BrowserTrace::History),
              (std::vector<std::string>{ff + "sessionstore-backups"}))
        << "places.sqlite holds bookmarks too: never whole for one of them";
    EXPECT_EQ(BrowserTraceFiles(firefox, BrowserTrace::Bookmarks), (std::vector<std::string>{ff + "bookmarkbackups"}));
    EXPECT_EQ(BrowserTraceFiles(firefox, BrowserTrace::FormData),
              (std::vector<std::string>{ff + "formhistory.sqlite", ff + "logins.json"}))
        << "the key store stays: it serves more than saved passwords";
    EXPECT_EQ(HistoryAndBookmarksDatabase(firefox), ff + "places.sqlite");

    const std::string ud = root / "ud";
    EXPECT_EQ(BrowserTraceFiles(chromium, BrowserTrace::Cookies),
              (std::vector<std::string>{ud + "\\Default\\Network\\Cookies", ud + "\\Default\\Network\\Cookies-journal"}));
    EXPECT_EQ(BrowserTraceFiles(chromium, BrowserTrace::History),
              (std::vector<std::string>{ud + "\\Default\\History", ud + "\\Default\\History-journal",
                                        ud + "\\Default\\Favicons", ud + "\\segmentation_platform\\ukm_db",
                                        ud + "\\segmentation_platform\\ukm_db-wal"}));
    EXPECT_EQ(BrowserTraceFiles(chromium, BrowserTrace::FormData),
              (std::vector<std::string>{ud + "\\Default\\Login Data"}))
        << "Web Data holds the search engines too: only its form records go";
    EXPECT_EQ(FormDataDatabases(chromium), (std::vector<std::string>{ud + "\\Default\\Web Data"}));
    EXPECT_TRUE(HistoryAndBookmarksDatabase(chromium).empty());
}

TEST_F(BrowserProfiles, AProfileIsInUseWhileAnotherProgramHoldsItsLock) {
    BrowserProfile profile{BrowserFamily::Chromium, "Chromium", root / "Default", root / "Default", root / "lockfile"};
    EXPECT_FALSE(IsBrowserProfileInUse(profile)) << "no lock file: not running";
    Make(profile.lockFile, "");
    EXPECT_FALSE(IsBrowserProfileInUse(profile)) << "a lock file left behind by a browser that ended";
    {
        // The way the browsers hold it: Chromium lets others read it, Firefox nothing.
        for (DWORD sharing : {DWORD{FILE_SHARE_READ}, DWORD{0}}) {
            HANDLE held = CreateFileA(profile.lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(IsBrowserProfileInUse(profile)) << "sharing " << sharing;
            CloseHandle(held);
        }
    }
    {
        // A program that only reads it (a backup, an indexer) is no browser.
        HANDLE reader = CreateFileA(profile.lockFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(IsBrowserProfileInUse(profile));
        CloseHandle(reader);
    }
    EXPECT_FALSE(IsBrowserProfileInUse(profile));
    EXPECT_EQ(testsupport::ReadBytes(profile.lockFile), "") << "the lock file itself is never written";
}

// What a resolved list asks of the browsers: whole files in the list, records
// of shared databases as jobs, running browsers apart.
TEST_F(BrowserProfiles, ResolvingTheListSplitsWholeFilesRecordsAndRunningBrowsers) {
    const std::string ff = root / "ff";
    Make(ff + "\\cookies.sqlite");
    Make(ff + "\\places.sqlite");
    Make(ff + "\\places.sqlite-wal");
    Make(ff + "\\bookmarkbackups\\b.jsonlz4");
    const std::string ud = root / "ud";
    Make(ud + "\\Default\\Cookies");
    Make(ud + "\\Default\\Web Data");
    Make(ud + "\\Profile 1\\Cookies");
    const std::string running = root / "running";
    Make(running + "\\Default\\Cookies");
    Make(running + "\\lockfile", "");

    ShredixConfig config;
    config.browserProfiles = {
        {BrowserFamily::Firefox, "Firefox", ff, ff, ff + "\\parent.lock"},
        {BrowserFamily::Chromium, "Chromium", ud + "\\Default", ud + "\\Default", ud + "\\lockfile"},
        {BrowserFamily::Chromium, "Chromium", ud + "\\Profile 1", ud + "\\Profile 1", ud + "\\lockfile"},
        {BrowserFamily::Chromium, "Google Chrome", running + "\\Default", running + "\\Default", running + "\\lockfile"},
    };
    HANDLE held = CreateFileA((running + "\\lockfile").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    struct Case {
        std::vector<std::string> items;
        std::vector<std::string> listed, notListed;
        size_t jobs;
        RecordSet firstJob;
    } cases[] = {
        {{"My Cookies"}, {ff + "\\cookies.sqlite", ud + "\\Default\\Cookies", ud + "\\Profile 1\\Cookies"},
         {running + "\\Default\\Cookies", ff + "\\places.sqlite"}, 0, RecordSet::History},
        {{"My History"}, {}, {ff + "\\places.sqlite", ff + "\\places.sqlite-wal"}, 1, RecordSet::History},
        {{"My Favorites"}, {ff + "\\bookmarkbackups"}, {ff + "\\places.sqlite"}, 1, RecordSet::Bookmarks},
        {{"My Favorites", "My History"}, {ff + "\\places.sqlite", ff + "\\places.sqlite-wal", ff + "\\bookmarkbackups"},
         {}, 0, RecordSet::History},
        {{"My Auto-Complete History"}, {}, {ud + "\\Default\\Web Data"}, 1, RecordSet::FormData},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = c.items;
        config.ResolveItemList(list);
        const std::string what = c.items[0] + (c.items.size() > 1 ? " + " + c.items[1] : "");
        for (const std::string& path : c.listed) EXPECT_TRUE(Has(list, path)) << what << ": " << path;
        for (const std::string& path : c.notListed) EXPECT_FALSE(Has(list, path)) << what << ": " << path;
        EXPECT_EQ(std::count(list.begin(), list.end(), ff + "\\places.sqlite"), Has(list, ff + "\\places.sqlite") ? 1 : 0);
        ASSERT_EQ(config.browserRecordJobs.size(), c.jobs) << what;
        if (c.jobs) {
            EXPECT_EQ(config.browserRecordJobs[0].records, c.firstJob) << what;
        }
        ASSERT_EQ(config.browsersInUse.size(), c.items.size()) << what << ": the running browser, once per item";
        EXPECT_EQ(config.browsersInUse[0].browser, "Google Chrome");
    }
    CloseHandle(held);
}
