#include <gtest/gtest.h>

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
