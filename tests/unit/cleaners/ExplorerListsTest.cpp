#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Format.h"
#include "shredix/engine/Platform.h"
#include "support/AppFixture.h"
#include "unit/cleaners/TestKeys.h"

using testkeys::KeyExists;
using testkeys::ReadString;
using testkeys::SetString;

namespace {

const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const std::string kComDlg = kExplorer + "\\ComDlg32";
const std::string kShellLocal = "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell";
const std::string kShellRoaming = "Software\\Microsoft\\Windows\\Shell";

const std::string kRecentDocs = kExplorer + "\\RecentDocs";
const std::string kTypedPaths = kExplorer + "\\TypedPaths";
const std::string kWordWheel = kExplorer + "\\WordWheelQuery";
const std::string kMapDrive = kExplorer + "\\Map Network Drive MRU";
const std::vector<std::string> kDialogLists = {kComDlg + "\\OpenSavePidlMRU", kComDlg + "\\LastVisitedPidlMRU",
                                               kComDlg + "\\LastVisitedPidlMRULegacy", kComDlg + "\\OpenSaveMRU",
                                               kComDlg + "\\LastVisitedMRU"};
const std::vector<std::string> kBagMrus = {kShellLocal + "\\BagMRU", kShellRoaming + "\\BagMRU"};
// The views of single folders, which go with the folder list.
const std::vector<std::string> kFolderBags = {kShellLocal + "\\Bags\\1", kShellLocal + "\\Bags\\27",
                                              kShellRoaming + "\\Bags\\3"};
// Settings beside the lists, which no item reaches.
const std::vector<std::string> kNeighbours = {
    kExplorer + "\\Advanced",          kComDlg + "\\CIDSizeMRU",          kExplorer + "\\RecentDocs Kept",
    kShellLocal + "\\Bags\\AllFolders", kShellRoaming + "\\Bags\\AllFolders", kShellLocal + "\\Bags\\1a",
    kExplorer + "\\RunMRU Kept"};

std::vector<std::string> ListKeys() {
    std::vector<std::string> keys = {kRecentDocs, kTypedPaths, kWordWheel, kMapDrive};
    keys.insert(keys.end(), kDialogLists.begin(), kDialogLists.end());
    keys.insert(keys.end(), kBagMrus.begin(), kBagMrus.end());
    keys.insert(keys.end(), kFolderBags.begin(), kFolderBags.end());
    return keys;
}

void PlantEverything() {
    for (const std::string& key : ListKeys()) {
        SetString(HKEY_CURRENT_USER, key, "0", "trace");
        SetString(HKEY_CURRENT_USER, key + "\\.docx", "0", "deeper trace");
    }
    for (const std::string& key : kNeighbours) SetString(HKEY_CURRENT_USER, key, "a", "keep");
    SetString(HKEY_CURRENT_USER, kShellLocal + "\\Bags", "Value", "a value of Bags itself");
}

}  // namespace

class ExplorerLists : public AppFixture {
protected:
    void TearDown() override {
        for (const std::string& key : ListKeys()) testkeys::RemoveTree(HKEY_CURRENT_USER, key);
        for (const std::string& key : kNeighbours) testkeys::RemoveTree(HKEY_CURRENT_USER, key);
        testkeys::RemoveTree(HKEY_CURRENT_USER, kShellLocal + "\\Bags");
        testkeys::RemoveTree(HKEY_CURRENT_USER, kShellRoaming + "\\Bags");
        AppFixture::TearDown();
    }
};

// Each item reaches its own lists and no other; every setting beside them stays.
struct ItemCase {
    const char* name;
    BOOL ShredixConfig::*flag;
    const char* item;
    std::vector<std::string> removed;
};
void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

class ExplorerListItems : public ExplorerLists, public testing::WithParamInterface<ItemCase> {};

TEST_P(ExplorerListItems, OnlyTheSelectedItemsListsGo) {
    if (IsNotNtPlatform()) GTEST_SKIP() << "the 9x family has none of these lists";
    const ItemCase& c = GetParam();
    PlantEverything();

    EXPECT_TRUE(app->ClearExplorerLists());
    for (const std::string& key : ListKeys()) ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, key)) << "no item selected";
    EXPECT_EQ(LogBody(), "");

    config.*c.flag = TRUE;
    EXPECT_TRUE(app->ClearExplorerLists());

    const std::string log = LogBody();
    for (const std::string& key : ListKeys()) {
        const bool named = std::find(c.removed.begin(), c.removed.end(), key) != c.removed.end();
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, key), !named) << key;
        if (!named) {
            EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key + "\\.docx", "0"), "deeper trace") << key;
        }
    }
    for (const std::string& key : kNeighbours) EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, "a"), "keep") << key;
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kShellLocal + "\\Bags", "Value"), "a value of Bags itself");

    // The log names every place the item reached, under the item's name.
    for (const std::string& key : c.removed) {
        std::string place = key;
        if (place.find("\\Bags\\") != std::string::npos) place = place.substr(0, place.rfind('\\'));
        EXPECT_NE(log.find(Format("Explorer's trace for \"%s\": HKEY_CURRENT_USER\\%s", c.item, place.c_str())),
                  std::string::npos)
            << place << " in\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, ExplorerListItems,
    testing::Values(
        ItemCase{"RecentFiles", &ShredixConfig::cleanRecentFiles, "My Recently Used Files",
                 [] {
                     std::vector<std::string> keys = {kRecentDocs};
                     keys.insert(keys.end(), kDialogLists.begin(), kDialogLists.end());
                     keys.insert(keys.end(), kBagMrus.begin(), kBagMrus.end());
                     keys.insert(keys.end(), kFolderBags.begin(), kFolderBags.end());
                     return keys;
                 }()},
        ItemCase{"Run", &ShredixConfig::cleanRunHistory, "My Run History", {kTypedPaths}},
        ItemCase{"FindFile", &ShredixConfig::cleanFindFileHistory, "My Find File History", {kWordWheel}},
        ItemCase{"NetworkPlaces", &ShredixConfig::cleanNetworkPlaces, "My Network Places History", {kMapDrive}},
        ItemCase{"MediaPlayer", &ShredixConfig::cleanMediaPlayerList, "My Recent Media Player List", {}},
        ItemCase{"FindComputer", &ShredixConfig::cleanFindComputerHistory, "My Find Computer History", {}}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// A list that is a link key goes as a link; a Bags key that is a link is not
// looked into, and a numbered view that is a link goes as a link.
TEST_F(ExplorerLists, LinkKeysAreRemovedAsLinksNeverFollowed) {
    if (IsNotNtPlatform()) GTEST_SKIP() << "the 9x family has no link keys";
    const std::string victim = "Software\\Shredix Link Victim";
    SetString(HKEY_CURRENT_USER, victim + "\\5", "v", "not named");
    SetString(HKEY_CURRENT_USER, victim, "a", "not named");
    ASSERT_TRUE(testkeys::CreateUserLink(kTypedPaths, victim));
    ASSERT_TRUE(testkeys::CreateUserLink(kShellRoaming + "\\Bags", victim));
    SetString(HKEY_CURRENT_USER, kShellLocal + "\\Bags\\AllFolders", "a", "keep");
    ASSERT_TRUE(testkeys::CreateUserLink(kShellLocal + "\\Bags\\8", victim));

    config.cleanRunHistory = TRUE;
    config.cleanRecentFiles = TRUE;
    EXPECT_TRUE(app->ClearExplorerLists());

    EXPECT_FALSE(testkeys::DeleteUserLink(kTypedPaths)) << "the link itself is gone";
    EXPECT_FALSE(testkeys::DeleteUserLink(kShellLocal + "\\Bags\\8")) << "the numbered link is gone";
    EXPECT_TRUE(testkeys::DeleteUserLink(kShellRoaming + "\\Bags")) << "the Bags link stays";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, victim, "a"), "not named");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, victim + "\\5", "v"), "not named");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kShellLocal + "\\Bags\\AllFolders", "a"), "keep");
    testkeys::RemoveTree(HKEY_CURRENT_USER, victim);
}

// Run as cleaner_tests_9x.exe: the 9x family keeps the lists it always had.
TEST(ExplorerLists9x, NothingIsTouched) {
    if (!IsNotNtPlatform()) GTEST_SKIP() << "runs in Windows 98 mode";
    testsupport::TempDir install;
    SetInstallFolder(install.path());
    XLog log;
    ShredixConfig config;
    ScriptedUI ui;
    ShredixApp app(config, ui, log);
    PlantEverything();
    config.cleanRecentFiles = config.cleanRunHistory = config.cleanFindFileHistory = config.cleanNetworkPlaces = TRUE;

    EXPECT_TRUE(app.ClearExplorerLists());
    for (const std::string& key : ListKeys())
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key + "\\.docx", "0"), "deeper trace") << key;
    for (const std::string& key : ListKeys()) testkeys::RemoveTree(HKEY_CURRENT_USER, key);
    for (const std::string& key : kNeighbours) testkeys::RemoveTree(HKEY_CURRENT_USER, key);
    XLog::SetPath("");
    ClearInstallFolder();
}
