#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "support/AppFixture.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Explorer keeps its thumbnail cache open while Windows runs: a cache file
// that cannot be opened is counted as not done, named in the log and left for
// the removal at the next restart; the others go, and the icon cache beside
// them keeps every byte.
class ThumbnailCache : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        const std::string local = config.GetSpecialFolder(CSIDL_LOCAL_APPDATA);
        ASSERT_FALSE(local.empty());
        folder = local + "\\Microsoft\\Windows\\Explorer";
        ASSERT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "made by the test only";
        ASSERT_EQ(SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
    }
    void TearDown() override {
        testsupport::RemoveTree(folder);
        AppFixture::TearDown();
    }
    std::string folder;
};

TEST_F(ThumbnailCache, AHeldCacheFileIsLeftForTheRestartAndCountedNotDone) {
    const std::string held = folder + "\\thumbcache_256.db";
    const std::string free = folder + "\\thumbcache_idx.db";
    const std::string icons = folder + "\\iconcache_256.db";
    ASSERT_TRUE(WriteBytes(held, "CMMM held thumbnails"));
    ASSERT_TRUE(WriteBytes(free, "IMMM index of thumbnails"));
    ASSERT_TRUE(WriteBytes(icons, "CMMM icons, not a trace"));
    // Explorer's hold: others may read, nobody may write or delete.
    sx::UniqueHandle holder(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);

    std::vector<std::string> items = {"My Recently Used Files"};
    EXPECT_TRUE(app->ShredixItemList(items));

    EXPECT_FALSE(Exists(free));
    EXPECT_EQ(ReadBytes(held), "CMMM held thumbnails") << "nothing written to a held file";
    EXPECT_EQ(ReadBytes(icons), "CMMM icons, not a trace");
    EXPECT_NE(std::find(app->restartDeletes.begin(), app->restartDeletes.end(), held), app->restartDeletes.end());
    EXPECT_EQ(app->restartDeletes.size(), 1u);
    EXPECT_EQ(app->failedItems, 1);
    const std::string log = LogBody();
    EXPECT_NE(log.find("Explorer's trace for \"My Recently Used Files\": " + folder + "\\thumbcache_*.db"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("held by Windows Explorer; it is removed at the next restart."), std::string::npos) << log;
    EXPECT_EQ(log.find("Do You want to continue"), std::string::npos);
}
