#include <gtest/gtest.h>

#include <cstdio>

#include "shredix/engine/FileIdentity.h"
#include "support/AppFixture.h"

#include <shellapi.h>

#include "unit/cleaners/TestKeys.h"

using testsupport::CountEntries;
using testsupport::Exists;
using testsupport::InWorkFolder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

class AutoCleaner : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        for (BOOL ShredixConfig::*flag :
             {&ShredixConfig::cleanRecycleBin, &ShredixConfig::cleanCookies,
              &ShredixConfig::cleanFavorites, &ShredixConfig::cleanHistory,
              &ShredixConfig::cleanRecentFiles, &ShredixConfig::cleanPictures,
              &ShredixConfig::cleanMediaPlayerList, &ShredixConfig::cleanAutoComplete,
              &ShredixConfig::cleanRunHistory, &ShredixConfig::cleanFindFileHistory,
              &ShredixConfig::cleanFindComputerHistory, &ShredixConfig::cleanNetworkPlaces}) {
            config.*flag = FALSE;
        }
        testkeys::SetString(HKEY_CURRENT_USER, kTypedUrls, "url1", "http://example.test/");
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrls);
        AppFixture::TearDown();
    }
    const char* kTypedUrls = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
};

// "My Run History" and the like are names, and an item this system lacks is
// an empty location: neither is a path to destroy, counted or reported.
TEST_F(AutoCleaner, NamedItemsAndEmptyLocationsNeverReachTheEngine) {
    InWorkFolder here(work.path());
    const char* names[] = {"My Run History", "My Find File History", "My Find Computer History",
                           "My Auto-Complete History", "My Recent Media Player List"};
    for (const char* name : names) ASSERT_TRUE(WriteBytes(work / name, name));
    CreateDirectoryA((work / "custom").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(work / "custom\\a.txt", "a"));
    config.customItems = {work / "custom"};
    config.cleanRunHistory = config.cleanFindFileHistory = config.cleanFindComputerHistory = TRUE;
    config.cleanAutoComplete = TRUE;
    config.cleanMediaPlayerList = TRUE;  // no Media Player here: an empty location

    EXPECT_TRUE(app->RunAutoCleaner(true));

    for (const char* name : names) EXPECT_EQ(ReadBytes(work / name), name);
    EXPECT_TRUE(Exists(work / "custom"));
    EXPECT_EQ(CountEntries(work / "custom"), 0);
    EXPECT_NE(LogBody().find("Successfully processed 1 of 1 items (100%)"), std::string::npos)
        << LogBody();
    EXPECT_TRUE(ui.messages.empty()) << "unattended: no closing message";
}

TEST_F(AutoCleaner, DeclinedConfirmationRunsNoCleaner) {
    config.confirm = TRUE;
    config.cleanHistory = TRUE;
    ui.confirmAnswer = false;
    EXPECT_FALSE(app->RunAutoCleaner(false));
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"Are you sure you want to run Auto-Cleaner?"}));
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url1"), "http://example.test/");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(LogBody(), "User is not sure and cancelled 'Shredix' command\r\n");
}

TEST_F(AutoCleaner, InteractiveRunEndsWithTheClosingMessageAndCleansWhatWasLeftTicked) {
    config.confirm = TRUE;
    config.cleanHistory = TRUE;
    EXPECT_TRUE(app->RunAutoCleaner(false));
    ASSERT_EQ(ui.confirmedItems, (ItemList{"My History"}));
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url1"), "<missing>");
    EXPECT_EQ(ui.messages, (std::vector<std::string>{
                               "Shredix Auto-Cleaner has completed profile cleanup."}));
}

// Under Wine the profile's Pictures folder is a link into the user's home:
// cleaning it through the link would destroy the home.
TEST_F(AutoCleaner, ALocationThatIsALinkIsLeftAloneWithOneLogLine) {
    const std::string pictures = config.GetPicturesFolder();
    ASSERT_FALSE(pictures.empty());
    const DWORD attributes = GetFileAttributesA(pictures.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        GTEST_SKIP() << pictures << " is no link in this prefix";
    }
    const std::string home = LinkTarget(pictures);
    ASSERT_TRUE(WriteBytes(home + "\\precious.txt", "the user's own"));
    config.cleanPictures = TRUE;

    EXPECT_TRUE(app->RunAutoCleaner(true));

    EXPECT_EQ(ReadBytes(home + "\\precious.txt"), "the user's own");
    DeleteFileA((home + "\\precious.txt").c_str());
    const std::string log = LogBody();
    EXPECT_NE(log.find("Link " + pictures + " to "), std::string::npos) << log;
    EXPECT_NE(log.find(" was not followed and is left in place.\r\n"), std::string::npos) << log;
    // Selected, and not cleaned: the summary says so.
    EXPECT_NE(log.find("Successfully processed 0 of 1 items (0%)"), std::string::npos) << log;
}

// Every cleaner's outcome is in the list run's summary. Wine's URL history
// store has no ClearHistory (it answers E_NOTIMPL), which is the failure this
// can run: "My History" is then one item not done, and its log line comes
// before the summary that counts it.
TEST_F(AutoCleaner, AFailedHistoryStoreIsCountedBeforeTheSummary) {
    ASSERT_TRUE(WriteBytes(work / "custom.txt", "custom"));
    ASSERT_TRUE(WriteBytes(work / "custom.txt2", "neighbour"));
    config.customItems = {work / "custom.txt"};
    config.cleanHistory = TRUE;

    EXPECT_TRUE(app->RunAutoCleaner(true));

    EXPECT_FALSE(Exists(work / "custom.txt"));
    EXPECT_EQ(ReadBytes(work / "custom.txt2"), "neighbour");
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kTypedUrls, "url1"), "<missing>");
    const std::string log = LogBody();
    const size_t failure = log.find("IUrlHistoryStg2::ClearHistory() failed. Error Code: 0x80004001 ");
    if (failure == std::string::npos) GTEST_SKIP() << "the history store was cleared here";
    const size_t summary = log.find("Successfully processed ");
    ASSERT_NE(summary, std::string::npos) << log;
    EXPECT_LT(failure, summary) << log;
    int done = -1, total = -1, percent = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + summary, "Successfully processed %d of %d items (%d%%)", &done,
                          &total, &percent),
              3)
        << log;
    // Whatever the history folder held was destroyed; the store was not.
    EXPECT_EQ(done + 1, total) << log;
    EXPECT_LT(percent, 100) << log;
    EXPECT_EQ(log.find("Successfully processed ", summary + 1), std::string::npos)
        << "one operation, one summary: " << log;
}
