/*
 * Plants history lists in the current user's registry, runs the cleaners of ShredixApp on them,
 * and checks both what has gone and what has stayed. Each test writes its keys, sets the flag of a
 * cleaner in the shared config, calls the cleaner through app, and reads the registry back. The
 * parameterized fixture inherits the plain one, so its cases get the same teardown. That teardown
 * works from the same key lists the tests plant from, so a key added to a list is also removed
 * afterwards. The keys are real ones under HKEY_CURRENT_USER, not a private hive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shredix/engine/Platform.h"
#include "support/AppFixture.h"
#include "unit/cleaners/TestKeys.h"

using testkeys::KeyExists;
using testkeys::ReadString;
using testkeys::SetString;

namespace {

const std::string kPlayer = "Software\\Microsoft\\MediaPlayer\\Player";
const std::string kFiles = kPlayer + "\\RecentFileList";
const std::string kUrls = kPlayer + "\\RecentURLList";
const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const std::string kBars =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";

// Every list key of the three key cleaners, and neighbours that no cleaner names.
const std::string kRunMru = kExplorer + "\\RunMRU";
const std::string kDocFind = kExplorer + "\\Doc Find Spec MRU";
const std::string kContaining = kBars + "\\ContainingTextMRU";
const std::string kFilesNamed = kBars + "\\FilesNamedMRU";
const std::string kFindComputer = kExplorer + "\\FindComputerMRU";
const std::string kComputerName = kBars + "\\ComputerNameMRU";
const std::vector<std::string> kListKeys = {kRunMru,      kDocFind,       kContaining,
                                            kFilesNamed, kFindComputer, kComputerName};
// "RunMRU Kept" begins with the full name of a listed key, so a cleaner that compared only the
// start of a name would be caught by it.
const std::vector<std::string> kNeighbours = {kExplorer + "\\RunMRU Kept", kExplorer + "\\RecentDocs",
                                              kBars + "\\OtherMRU"};

}  // namespace

class RegistryHistory : public AppFixture {
protected:
    // Runs after a failed assertion too, so a test that stops early leaves none of these keys for
    // the next one. The registry goes first, the base fixture last.
    void TearDown() override {
        testkeys::RemoveTree(HKEY_CURRENT_USER, "Software\\Microsoft\\MediaPlayer");
        for (const auto& key : kListKeys) testkeys::RemoveTree(HKEY_CURRENT_USER, key);
        for (const auto& key : kNeighbours) testkeys::RemoveTree(HKEY_CURRENT_USER, key);
        AppFixture::TearDown();
    }
};

TEST_F(RegistryHistory, MediaPlayerListsStopAtTheFirstGapOrOverlongValue) {
    // The missing File2 is the gap: the walk takes File0 and File1, finds no File2 and ends, so
    // File3 stays. "Other" has no number and is not part of the list.
    for (const char* name : {"File0", "File1", "File3", "Other"}) SetString(HKEY_CURRENT_USER, kFiles, name, name);
    SetString(HKEY_CURRENT_USER, kUrls, "URL0", "http://a.test/");
    SetString(HKEY_CURRENT_USER, kUrls, "URL1", std::string(300, 'u'));  // longer than 255 bytes
    // Short enough to be removed by itself; it stays because the walk already ended at URL1.
    SetString(HKEY_CURRENT_USER, kUrls, "URL2", "http://c.test/");

    config.cleanMediaPlayerList = FALSE;
    app->ClearMediaPlayerLists();
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kFiles, "File0"), "File0") << "not selected: untouched";

    config.cleanMediaPlayerList = TRUE;
    EXPECT_TRUE(app->ClearMediaPlayerLists());
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kFiles, "File0"), "<missing>");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kFiles, "File1"), "<missing>");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kFiles, "File3"), "File3") << "after the gap";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kFiles, "Other"), "Other");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kUrls, "URL0"), "<missing>");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kUrls, "URL1"), std::string(300, 'u'));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kUrls, "URL2"), "http://c.test/");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kFiles) && KeyExists(HKEY_CURRENT_USER, kUrls))
        << "the list keys stay";
    EXPECT_EQ(LogBody(), "");
}

// Each key cleaner removes its own keys with everything below them, and no other.
struct KeyCase {
    const char* name;
    // Pointers to members let one test body serve all the cleaners: the case picks the flag to set
    // and the method to call.
    BOOL ShredixConfig::*flag;
    bool (ShredixApp::*cleaner)();
    std::vector<std::string> removed;
};
// GoogleTest finds this overload by the type's namespace and prints the case name in messages, not
// the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class RegistryKeyLists : public RegistryHistory, public testing::WithParamInterface<KeyCase> {};

TEST_P(RegistryKeyLists, OnlyTheSelectedListKeysGo) {
    const KeyCase& c = GetParam();
    for (const auto& key : kListKeys) {
        SetString(HKEY_CURRENT_USER, key, "a", "trace");
        // Windows NT does not delete a key that still has subkeys with a plain RegDeleteKey, so
        // the deeper key makes the cleaner work through the whole tree.
        SetString(HKEY_CURRENT_USER, key + "\\Sub", "b", "deeper trace");
    }
    for (const auto& key : kNeighbours) SetString(HKEY_CURRENT_USER, key, "a", "keep");

    // Every cleaner with its flag clear does nothing.
    for (bool (ShredixApp::*cleaner)() : {&ShredixApp::ClearRunHistory, &ShredixApp::ClearFindFileHistory,
                                          &ShredixApp::ClearFindComputerHistory})
        (app.get()->*cleaner)();
    // Set only after the calls above. If a cleaner ignored its clear flag, the cases of the other
    // two cleaners would show it, as they expect its keys to be still there.
    config.*c.flag = TRUE;
    EXPECT_TRUE((app.get()->*c.cleaner)());

    for (const auto& key : kListKeys) {
        const bool named = std::find(c.removed.begin(), c.removed.end(), key) != c.removed.end();
        // Checks both directions at once: for FindFile, three of the six keys must be gone and the
        // other three must exist.
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, key), !named) << key;
        if (!named) {
            EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key + "\\Sub", "b"), "deeper trace") << key;
        }
    }
    for (const auto& key : kNeighbours) EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, "a"), "keep") << key;
    EXPECT_EQ(LogBody(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cleaners, RegistryKeyLists,
    testing::Values(KeyCase{"Run", &ShredixConfig::cleanRunHistory, &ShredixApp::ClearRunHistory, {kRunMru}},
                    KeyCase{"FindFile", &ShredixConfig::cleanFindFileHistory,
                            &ShredixApp::ClearFindFileHistory, {kDocFind, kContaining, kFilesNamed}},
                    KeyCase{"FindComputer", &ShredixConfig::cleanFindComputerHistory,
                            &ShredixApp::ClearFindComputerHistory, {kFindComputer, kComputerName}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A list key that is a symbolic link to another key (or holds one) goes as a
// link: the tree it stands for is not the user's list.
TEST_F(RegistryHistory, LinkKeysAreRemovedAsLinksNeverFollowed) {
    if (IsNotNtPlatform()) GTEST_SKIP() << "the 9x family has no link keys";
    const std::string victim = "Software\\Shredix Link Victim";
    SetString(HKEY_CURRENT_USER, victim + "\\Deeper", "v", "not named");
    // The target has a value of its own and a subkey with a value, so following the link would
    // show at either level.
    SetString(HKEY_CURRENT_USER, victim, "a", "not named");
    ASSERT_TRUE(testkeys::CreateUserLink(kRunMru, victim));
    SetString(HKEY_CURRENT_USER, kDocFind, "MRUList", "a");
    ASSERT_TRUE(testkeys::CreateUserLink(kDocFind + "\\Inner", victim));
    // Reads the target through the link. Without this proof that the link works, the checks at the
    // end could pass on a link that led nowhere.
    ASSERT_EQ(ReadString(HKEY_CURRENT_USER, kRunMru + "\\Deeper", "v"), "not named");

    config.cleanRunHistory = TRUE;
    config.cleanFindFileHistory = TRUE;
    EXPECT_TRUE(app->ClearRunHistory());
    EXPECT_TRUE(app->ClearFindFileHistory());

    EXPECT_FALSE(testkeys::DeleteUserLink(kRunMru)) << "the link itself is gone";
    // The outer key can go only after the link inside it has been removed, so this covers the
    // inner link as well.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kDocFind));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, victim, "a"), "not named");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, victim + "\\Deeper", "v"), "not named");
    // TearDown does not know this key, so the test removes it itself.
    testkeys::RemoveTree(HKEY_CURRENT_USER, victim);
}
