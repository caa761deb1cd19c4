#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "shredix/engine/FileIdentity.h"
#include "support/AppFixture.h"

#include <shellapi.h>

#include "unit/cleaners/TestKeys.h"

using testsupport::CountEntries;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::SendToRecycleBin;
using testsupport::WriteBytes;

namespace {

// The Unix folder in an environment variable, as a path of Wine's drive Z:.
std::string UnixFolderOnZ(const char* variable, const char* below) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return std::string();
    std::string path = std::string("Z:") + value + below;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The desktop's trash folder, where Wine keeps the Recycle Bin's files.
std::string TrashFiles() { return UnixFolderOnZ("XDG_DATA_HOME", "/Trash/files"); }

// Runs in the work folder, where a bare name would be taken as a path.
class InWorkFolder {
public:
    explicit InWorkFolder(const std::string& folder) {
        GetCurrentDirectoryA(MAX_PATH, saved_);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~InWorkFolder() { SetCurrentDirectoryA(saved_); }

private:
    char saved_[MAX_PATH] = {};
};

}  // namespace

class RecycleBin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        trash = TrashFiles();
        ASSERT_FALSE(trash.empty()) << "the test session sets XDG_DATA_HOME";
    }
    std::string trash;
};

// Wine's shell names Recycle Bin items by their bare names; the files live in
// the desktop's trash folder, which is where they are destroyed.
TEST_F(RecycleBin, ItemsAreDestroyedWhereTheyAreStoredNeverByTheirBareName) {
    CreateDirectoryA((work / "deleted folder").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(work / "deleted folder\\inside.txt", "inside"));
    ASSERT_TRUE(WriteBytes(work / "letter.txt", "dear bank"));
    ASSERT_TRUE(SendToRecycleBin(work / "letter.txt"));
    ASSERT_TRUE(SendToRecycleBin(work / "deleted folder"));
    ASSERT_TRUE(Exists(trash + "\\letter.txt"));
    // Files of the same names in the current folder are not the items.
    ASSERT_TRUE(WriteBytes(work / "letter.txt", "a new letter"));
    CreateDirectoryA((work / "deleted folder").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(work / "deleted folder\\inside.txt", "new inside"));
    InWorkFolder here(work.path());

    config.cleanRecycleBin = TRUE;
    config.showProgress = TRUE;
    EXPECT_TRUE(app->ShredixRecycleBin());

    EXPECT_FALSE(Exists(trash + "\\letter.txt"));
    EXPECT_FALSE(Exists(trash + "\\deleted folder"));
    EXPECT_EQ(ReadBytes(work / "letter.txt"), "a new letter");
    EXPECT_EQ(ReadBytes(work / "deleted folder\\inside.txt"), "new inside");
    // The progress line counts the items; the files inside stay off it.
    EXPECT_EQ(ui.progressTexts, (std::vector<std::string>{"Recycle Bin cleaning: 1 items ... ",
                                                          "Recycle Bin cleaning: 2 items ... "}));
    const std::string log = WithoutStamps(LogBody());
    EXPECT_EQ(log.find("Shredix Recycle Bin cleaning started\r\nShredixing finished\r\n"
                       "Successfully processed "),
              0u)
        << log;
    EXPECT_NE(log.find("(100%)"), std::string::npos) << log;
}

// Without XDG_DATA_HOME the desktop's trash is below the home folder, which
// Wine names in WINEHOMEDIR (the test session keeps both the same).
TEST_F(RecycleBin, FoundThroughTheHomeFolderWhenNoDataFolderIsSet) {
    ASSERT_TRUE(WriteBytes(work / "memo.txt", "memo"));
    ASSERT_TRUE(SendToRecycleBin(work / "memo.txt"));
    ASSERT_TRUE(Exists(trash + "\\memo.txt"));
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("XDG_DATA_HOME", saved, MAX_PATH);
    SetEnvironmentVariableA("XDG_DATA_HOME", nullptr);
    config.cleanRecycleBin = TRUE;
    EXPECT_TRUE(app->ShredixRecycleBin());
    SetEnvironmentVariableA("XDG_DATA_HOME", saved);
    EXPECT_FALSE(Exists(trash + "\\memo.txt"));
    EXPECT_EQ(LogBody().find("cannot be located"), std::string::npos) << LogBody();
}

TEST_F(RecycleBin, NotSelectedLeavesTheRecycleBinAlone) {
    ASSERT_TRUE(WriteBytes(work / "kept.txt", "kept"));
    ASSERT_TRUE(SendToRecycleBin(work / "kept.txt"));
    config.cleanRecycleBin = FALSE;
    EXPECT_TRUE(app->ShredixRecycleBin());
    EXPECT_EQ(ReadBytes(trash + "\\kept.txt"), "kept");
    EXPECT_EQ(LogBody(), "");
    config.cleanRecycleBin = TRUE;
    EXPECT_TRUE(app->ShredixRecycleBin());
    EXPECT_FALSE(Exists(trash + "\\kept.txt"));
}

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
