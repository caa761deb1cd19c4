#include <gtest/gtest.h>

#include <shlobj.h>

#include "profile/ShredixConfig.h"

using List = std::vector<std::string>;

namespace {

// A profile with nothing selected.
void SelectNothing(ShredixConfig& config) {
    List all = {};
    config.ResolveItemList(all);
    config.customItems.clear();
}

}  // namespace

TEST(BuildItemList, CustomItemsThenSelectedNamesThenDrives) {
    ShredixConfig config;
    SelectNothing(config);
    config.customItems = {"C:\\a.txt", "D:\\*.bak"};
    config.cleanNetworkPlaces = TRUE;
    config.cleanTempFiles = TRUE;
    config.cleanRecycleBin = TRUE;
    config.cleanPictures = TRUE;
    config.cleanMediaPlayerList = TRUE;
    config.wipeDrives = {"C:", "D:"};
    List list;
    EXPECT_TRUE(config.BuildItemList(list));
    EXPECT_EQ(list, (List{"C:\\a.txt", "D:\\*.bak", "My Temporary Files", "My Recycle Bin",
                          "My Pictures", "My Recent Media Player List",
                          "My Network Places History", "Wipe Disk C:", "Wipe Disk D:"}));
}

TEST(ResolveItemList, CookiesWithAFoundFirefoxProfile) {
    ShredixConfig config;
    SelectNothing(config);
    config.cleanCookies = TRUE;
    config.firefoxFound = TRUE;
    config.firefoxCookies = "C:\\ff\\cookies.txt";
    config.netscapeFound = FALSE;
    config.netscapeCookies = "C:\\ns\\Cookies.txt";  // not counted: Netscape not found
    List list;
    config.BuildItemList(list);
    EXPECT_EQ(list, List{"My Cookies"});
    config.ResolveItemList(list);
    ASSERT_FALSE(config.GetCookiesFolder().empty());
    EXPECT_EQ(list, (List{config.GetCookiesFolder(), "C:\\ff\\cookies.txt"}));
    EXPECT_TRUE(config.cleanCookies);
}

TEST(ResolveItemList, EntriesBecomeLocationsFlagsAndDrives) {
    ShredixConfig config;
    config.cleanHistory = TRUE;  // not in the list: switched off
    config.wipeDrives = {"Z:"};
    List list = {"My Pictures", "my pictures", "My Recycle Bin", "Wipe Disk D:", "C:\\custom",
                 "My Run History", "Wipe Disk ", "My Favorites"};
    config.firefoxFound = TRUE;
    config.firefoxBookmarks = "C:\\ff\\bookmarks.html";
    config.firefoxBookmarksBackup = "";
    config.ResolveItemList(list);
    EXPECT_EQ(list, (List{config.GetPicturesFolder(), "my pictures", "C:\\custom", "My Run History",
                          config.GetFavoritesFolder(), "C:\\ff\\bookmarks.html"}));
    EXPECT_TRUE(config.cleanPictures);
    EXPECT_TRUE(config.cleanRecycleBin);
    EXPECT_TRUE(config.cleanRunHistory);
    EXPECT_TRUE(config.cleanFavorites);
    EXPECT_FALSE(config.cleanHistory);
    EXPECT_EQ(config.wipeDrives, (List{"D:", ""}));
}

TEST(ResolveItemList, UntickedEntriesAreDeselectedInMemoryOnly) {
    ShredixConfig config;
    SelectNothing(config);
    config.cleanCookies = TRUE;
    config.cleanTempFiles = TRUE;
    config.wipeDrives = {"C:", "D:"};
    List list;
    config.BuildItemList(list);
    // The user unticks "My Cookies" and drive D: in the confirmation.
    list = {"My Temporary Files", "Wipe Disk C:"};
    config.ResolveItemList(list);
    EXPECT_FALSE(config.cleanCookies);
    EXPECT_TRUE(config.cleanTempFiles);
    EXPECT_EQ(config.wipeDrives, List{"C:"});
    EXPECT_EQ(list, List{config.GetTempFolder()});
}

TEST(ResolveItemList, NoCatalogueNamesSwitchesEverythingOff) {
    ShredixConfig config;
    config.cleanTempFiles = TRUE;
    config.cleanNetworkPlaces = TRUE;
    config.wipeDrives = {"C:"};
    List list = {"C:\\only\\custom"};
    config.ResolveItemList(list);
    List none;
    config.customItems.clear();
    config.BuildItemList(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(list, List{"C:\\only\\custom"});
}

namespace {

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Made for the test, removed again only when the test made it.
class MadeFolder {
public:
    explicit MadeFolder(const std::string& path) : path_(path), made_(!IsFolder(path)) {
        if (made_) SHCreateDirectoryExA(nullptr, path.c_str(), nullptr);
    }
    ~MadeFolder() {
        if (made_) RemoveDirectoryA(path_.c_str());
    }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;

private:
    std::string path_;
    bool made_;
};

}  // namespace

// On today's Windows the item also reaches the thumbnail cache (a pattern of
// its own) and names the jump lists, which go with the recent folder; only
// what exists is listed.
TEST(ResolveItemList, RecentFilesReachTheThumbnailCacheAndNameTheJumpLists) {
    ShredixConfig config;
    SelectNothing(config);
    const std::string recent = config.GetRecentFolder();
    const std::string local = config.GetSpecialFolder(CSIDL_LOCAL_APPDATA);
    ASSERT_FALSE(recent.empty());
    ASSERT_FALSE(local.empty());
    const std::string explorer = local + "\\Microsoft\\Windows\\Explorer";
    ASSERT_FALSE(IsFolder(explorer)) << "the test prefix has no thumbnail cache of its own";
    ASSERT_FALSE(IsFolder(recent + "\\AutomaticDestinations"));

    List list = {"My Recently Used Files"};
    config.ResolveItemList(list);
    EXPECT_EQ(list, List{recent}) << "nothing of today's Windows is there yet";
    EXPECT_TRUE(config.explorerPlaces.empty());

    MadeFolder cache(explorer);
    MadeFolder jumpLists(recent + "\\AutomaticDestinations");
    list = {"My Recently Used Files", "My Run History"};
    config.ResolveItemList(list);
    EXPECT_EQ(list, (List{recent, explorer + "\\thumbcache_*.db", "My Run History"}));
    ASSERT_EQ(config.explorerPlaces.size(), 2u);
    EXPECT_EQ(config.explorerPlaces[0].path, recent + "\\AutomaticDestinations");
    EXPECT_EQ(config.explorerPlaces[1].path, explorer + "\\thumbcache_*.db");
    for (const auto& place : config.explorerPlaces) EXPECT_STREQ(place.item, "My Recently Used Files");

    // Which files of that folder the system holds as the thumbnail cache.
    const struct {
        std::string path;
        bool cache;
    } kFiles[] = {
        {explorer + "\\thumbcache_256.db", true},
        {explorer + "\\THUMBCACHE_IDX.DB", true},
        {explorer + "\\iconcache_256.db", false},
        {explorer + "\\thumbcache_.db", false},
        {explorer + "\\thumbcache_256.db.bak", false},
        {explorer + "\\sub\\thumbcache_256.db", false},
        {local + "\\thumbcache_256.db", false},
    };
    for (const auto& f : kFiles) EXPECT_EQ(config.IsThumbnailCacheFile(f.path), f.cache) << f.path;
}
