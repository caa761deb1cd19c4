// The profile in the real registry of the test prefix: defaults, Load, Save,
// the numbered lists, malformed values, the desktop Can key and AppPath.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "profile/ShredixConfig.h"
#include "support/LockedKey.h"

namespace {

const char kVendorKey[] = "Software\\Quorvane Technologies";
const char kUserKey[] = "Software\\Quorvane Technologies\\Shredix";
const char kInstallKey[] = "Software\\Quorvane Technologies\\Shredix\\2.0";
const char kCanKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\"
    "{6F3A2D95-1B7C-4E08-A4D2-93C5E71B0F68}";

// Every stored boolean with its value name and its default.
struct FlagField {
    BOOL ShredixConfig::*field;
    const char* valueName;
    BOOL defaultValue;
};
const FlagField kFlags[] = {
    {&ShredixConfig::confirm, "Confirm", TRUE},
    {&ShredixConfig::showProgress, "UI", TRUE},
    {&ShredixConfig::writeLog, "Log", FALSE},
    {&ShredixConfig::desktopCan, "Can", TRUE},
    {&ShredixConfig::closeBrowser, "Close Browser", FALSE},
    {&ShredixConfig::cleanTempFiles, "My Temporary Files", TRUE},
    {&ShredixConfig::cleanTempInternetFiles, "My Temporary Internet Files", TRUE},
    {&ShredixConfig::cleanRecycleBin, "My Recycle Bin", FALSE},
    {&ShredixConfig::cleanCookies, "My Cookies", FALSE},
    {&ShredixConfig::cleanFavorites, "My Favorites", FALSE},
    {&ShredixConfig::cleanHistory, "My History", FALSE},
    {&ShredixConfig::cleanRecentFiles, "My Recently Used Files", FALSE},
    {&ShredixConfig::cleanPictures, "My Pictures", FALSE},
    {&ShredixConfig::cleanMediaPlayerList, "My Recent Media Player List", FALSE},
    {&ShredixConfig::cleanAutoComplete, "My Auto-Complete History", FALSE},
    {&ShredixConfig::cleanRunHistory, "My Run History", FALSE},
    {&ShredixConfig::cleanFindFileHistory, "My Find File History", FALSE},
    {&ShredixConfig::cleanFindComputerHistory, "My Find Computer History", FALSE},
    {&ShredixConfig::cleanNetworkPlaces, "My Network Places History", FALSE},
};

bool KeyExists(HKEY root, const char* path) {
    sx::UniqueKey key;
    return RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Raw value access, independent of the code under test. The registry adds a
// zero to a text whose following byte is one, so a text meant to be stored
// without its zero is followed by a byte that is not.
void PutValue(HKEY root, const char* path, const char* name, DWORD type, const std::string& bytes) {
    sx::UniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             key.put(), nullptr));
    const std::string guarded = bytes + '#';
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                             static_cast<DWORD>(bytes.size())))
        << name;
}
void PutUserValue(const std::string& name, DWORD type, const std::string& bytes) {
    PutValue(HKEY_CURRENT_USER, kUserKey, name.c_str(), type, bytes);
}
void PutUserText(const std::string& name, const std::string& text) {
    PutUserValue(name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}
void PutUserNumber(const std::string& name, DWORD value) {
    PutUserValue(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

// The value's type and bytes; false when it is not there.
bool GetValue(HKEY root, const char* path, const char* name, DWORD& type, std::string& bytes) {
    sx::UniqueKey key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    char data[2048];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
        ERROR_SUCCESS)
        return false;
    bytes.assign(data, size);
    return true;
}
bool UserValueExists(const std::string& name) {
    DWORD type;
    std::string bytes;
    return GetValue(HKEY_CURRENT_USER, kUserKey, name.c_str(), type, bytes);
}
std::string Text(const std::string& text) { return std::string(text.c_str(), text.size() + 1); }
std::string Number(DWORD value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Each test starts and ends without our keys in either hive.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override { RemoveKeys(); }
    void TearDown() override { RemoveKeys(); }
    static void RemoveKeys() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kVendorKey);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVendorKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCanKey);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kCanKey);
    }
    // The user key as Load leaves it on a fresh profile.
    static void CreateUserKey() {
        ShredixConfig config;
        std::string error;
        ASSERT_TRUE(config.Load(error)) << error;
    }
};

TEST_F(ProfileTest, LoadCreatesMissingKeyAndAppliesEveryDefault) {
    ShredixConfig config;
    for (const FlagField& f : kFlags) {
        EXPECT_EQ(f.defaultValue, config.*f.field) << "initial " << f.valueName;
        config.*f.field = !f.defaultValue;  // an earlier profile's values must not survive
    }
    EXPECT_EQ(1, config.passes);
    config.passes = 35;
    config.customItems = {"C:\\old"};
    config.wipeDrives = {"C:"};
    ASSERT_FALSE(config.GetTempFolder().empty());
    ASSERT_FALSE(config.GetTempInternetFilesFolder().empty());
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserKey));

    std::string error = "untouched";
    ASSERT_TRUE(config.Load(error));

    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kUserKey));
    for (const FlagField& f : kFlags) EXPECT_EQ(f.defaultValue, config.*f.field) << f.valueName;
    EXPECT_EQ(1, config.passes);
    EXPECT_TRUE(config.customItems.empty());
    EXPECT_TRUE(config.wipeDrives.empty());
}

// A run that shreds a path or wipes a drive reads the options and the lists;
// the Auto-Cleaner's items keep their defaults, whatever is stored.
TEST_F(ProfileTest, LoadWithoutItemsReadsOnlyTheOptionsAndLists) {
    CreateUserKey();
    for (const FlagField& f : kFlags) PutUserNumber(f.valueName, f.defaultValue ? 0 : 1);
    PutUserNumber("Passes", 7);
    PutUserText(CustomItemValueName(1), "C:\\custom");
    PutUserText(WipeDriveValueName(1), "D:");

    ShredixConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(error, false)) << error;
    const std::vector<std::string> options = {"Confirm", "UI", "Log", "Can", "Close Browser"};
    for (const FlagField& f : kFlags) {
        bool option = false;
        for (const std::string& name : options) option = option || name == f.valueName;
        EXPECT_EQ(option ? !f.defaultValue : f.defaultValue, config.*f.field) << f.valueName;
    }
    EXPECT_EQ(7, config.passes);
    EXPECT_EQ(std::vector<std::string>{"C:\\custom"}, config.customItems);
    EXPECT_EQ(std::vector<std::string>{"D:"}, config.wipeDrives);

    ASSERT_TRUE(config.Load(error)) << error;
    EXPECT_EQ(FALSE, config.cleanTempFiles) << "the full load reads the items";
}

// Each boolean alone switched away from its default, so that a value written
// or read under another setting's name shows.
TEST_F(ProfileTest, EachSettingRoundTripsUnderItsOwnName) {
    CreateUserKey();
    for (const FlagField& changed : kFlags) {
        SCOPED_TRACE(changed.valueName);
        {
            ShredixConfig out;
            for (const FlagField& f : kFlags) out.*f.field = f.defaultValue;
            out.*changed.field = !changed.defaultValue;
            std::string error;
            ASSERT_TRUE(out.Save(error)) << error;
        }
        for (const FlagField& f : kFlags) {
            DWORD type = 0;
            std::string bytes;
            ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, f.valueName, type, bytes)) << f.valueName;
            EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type) << f.valueName;
            const BOOL expected = (&f == &changed) ? !f.defaultValue : f.defaultValue;
            EXPECT_EQ(Number(expected ? 1 : 0), bytes) << f.valueName;
        }

        ShredixConfig in;
        for (const FlagField& f : kFlags) in.*f.field = 7;  // every field must be read
        std::string error;
        ASSERT_TRUE(in.Load(error));
        for (const FlagField& f : kFlags) {
            const BOOL expected = (&f == &changed) ? !f.defaultValue : f.defaultValue;
            EXPECT_EQ(expected, in.*f.field) << f.valueName;
        }
    }
}

TEST_F(ProfileTest, PassesAndListsRoundTripWithTheirValueNames) {
    CreateUserKey();
    const std::string longest(254, 'x');
    {
        ShredixConfig out;
        out.passes = 4;  // not a listed wipe method, kept as it is
        out.customItems = {"C:\\Data\\*.tmp", "D:\\Secret Folder", "", longest};
        out.wipeDrives = {"C:", "D:"};
        std::string error;
        ASSERT_TRUE(out.Save(error)) << error;
    }

    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
    } stored[] = {
        {"Passes", REG_DWORD, Number(4)},
        {"Folder1", REG_SZ, Text("C:\\Data\\*.tmp")},
        {"Folder2", REG_SZ, Text("D:\\Secret Folder")},
        {"Folder3", REG_SZ, Text("")},
        {"Folder4", REG_SZ, Text(longest)},
        {"Wipe Disk  1:", REG_SZ, Text("C:")},
        {"Wipe Disk  2:", REG_SZ, Text("D:")},
    };
    for (const auto& s : stored) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, s.name, type, bytes)) << s.name;
        EXPECT_EQ(s.type, type) << s.name;
        EXPECT_EQ(s.bytes, bytes) << s.name;
    }
    EXPECT_FALSE(UserValueExists("Folder5"));
    EXPECT_FALSE(UserValueExists("Wipe Disk  3:"));

    ShredixConfig in;
    std::string error;
    ASSERT_TRUE(in.Load(error));
    EXPECT_EQ(4, in.passes);
    EXPECT_EQ((std::vector<std::string>{"C:\\Data\\*.tmp", "D:\\Secret Folder", "", longest}),
              in.customItems);
    EXPECT_EQ((std::vector<std::string>{"C:", "D:"}), in.wipeDrives);
}

TEST_F(ProfileTest, ValueNameHelpers) {
    EXPECT_EQ("Wipe Disk  1:", WipeDriveValueName(1));
    EXPECT_EQ("Wipe Disk  12:", WipeDriveValueName(12));
    EXPECT_EQ("Folder1", CustomItemValueName(1));
    EXPECT_EQ("Folder12", CustomItemValueName(12));
}

// A shell without the folder functions (and no old-style folders below the
// Windows folder): only the temporary folder is still found.
TEST_F(ProfileTest, ItemsWithoutALocationLoadAsOff) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    for (const char* leaf : {"Profiles", "Cookies", "History", "Temporary Internet Files"})
        ASSERT_EQ(INVALID_FILE_ATTRIBUTES,
                  GetFileAttributesA((std::string(windows) + "\\" + leaf).c_str()));
    for (const FlagField& f : kFlags) PutUserNumber(f.valueName, 1);

    ShredixConfig config;
    config.shGetSpecialFolderLocation = nullptr;
    std::string error;
    ASSERT_TRUE(config.Load(error));
    const std::vector<std::string> withoutLocation = {
        "My Temporary Internet Files", "My Cookies", "My Favorites", "My History",
        "My Recently Used Files", "My Pictures"};
    for (const FlagField& f : kFlags) {
        bool off = false;
        for (const std::string& name : withoutLocation) off = off || name == f.valueName;
        EXPECT_EQ(off ? FALSE : TRUE, config.*f.field) << f.valueName;
    }
}

TEST_F(ProfileTest, ConfirmOfFiveLoadsAsOnAndIsSavedAsOne) {
    PutUserNumber("Confirm", 5);
    ShredixConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(error));
    EXPECT_EQ(TRUE, config.confirm);
    ASSERT_TRUE(config.Save(error)) << error;

    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Confirm", type, bytes));
    EXPECT_EQ(Number(1), bytes);

    // Any true value a caller puts in a setting is stored as 1.
    config.confirm = 5;
    config.writeLog = -1;
    ASSERT_TRUE(config.Save(error)) << error;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Confirm", type, bytes));
    EXPECT_EQ(Number(1), bytes);
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Log", type, bytes));
    EXPECT_EQ(Number(1), bytes);
}

TEST_F(ProfileTest, ListsEndAtTheFirstMissingNumber) {
    PutUserText("Folder1", "C:\\one");
    PutUserText("Folder3", "C:\\three");
    PutUserText("Wipe Disk  1:", "C:");
    PutUserText("Wipe Disk  3:", "E:");

    ShredixConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(error));
    EXPECT_EQ(std::vector<std::string>{"C:\\one"}, config.customItems);
    EXPECT_EQ(std::vector<std::string>{"C:"}, config.wipeDrives);
}

TEST_F(ProfileTest, ShorterListRemovesLeftoversUpToTheFirstGap) {
    CreateUserKey();
    using NameFn = std::string (*)(int);
    for (NameFn name : {NameFn(CustomItemValueName), NameFn(WipeDriveValueName)}) {
        for (int n : {1, 2, 3, 4, 5, 7}) PutUserText(name(n), "old " + std::to_string(n));
    }

    ShredixConfig config;
    config.customItems = {"C:\\a", "C:\\b"};
    config.wipeDrives = {"C:", "D:"};
    std::string error;
    ASSERT_TRUE(config.Save(error)) << error;

    for (NameFn name : {NameFn(CustomItemValueName), NameFn(WipeDriveValueName)}) {
        SCOPED_TRACE(name(1));
        EXPECT_TRUE(UserValueExists(name(1)));
        EXPECT_TRUE(UserValueExists(name(2)));
        for (int n : {3, 4, 5}) EXPECT_FALSE(UserValueExists(name(n))) << n;
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, name(7).c_str(), type, bytes));
        EXPECT_EQ(Text("old 7"), bytes);
    }
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Folder2", type, bytes));
    EXPECT_EQ(Text("C:\\b"), bytes);
}

// Values that another tool or an older version may have left: never a crash,
// never a number made of text or of more than four bytes.
TEST_F(ProfileTest, MalformedNumbersFallBackToTheirDefaults) {
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
        int ShredixConfig::*number;  // passes, or null for a flag
        BOOL ShredixConfig::*flag;
        int expected;
    } cases[] = {
        {"Passes", REG_SZ, Text("100"), &ShredixConfig::passes, nullptr, 1},
        {"Passes", REG_SZ, Text("abc"), &ShredixConfig::passes, nullptr, 1},  // four bytes of text
        {"Passes", REG_EXPAND_SZ, Text("abc"), &ShredixConfig::passes, nullptr, 1},
        {"Passes", REG_MULTI_SZ, std::string("ab\0\0", 4), &ShredixConfig::passes, nullptr, 1},
        {"Passes", REG_BINARY, Number(35) + Number(0), &ShredixConfig::passes, nullptr, 1},
        {"Passes", REG_BINARY, std::string("\x23\x00", 2), &ShredixConfig::passes, nullptr, 1},
        {"Passes", REG_BINARY, Number(35), &ShredixConfig::passes, nullptr, 35},
        {"Passes", REG_DWORD, Number(0xFFFFFFFF), &ShredixConfig::passes, nullptr, -1},
        {"Confirm", REG_BINARY, std::string(8, '\0'), nullptr, &ShredixConfig::confirm, TRUE},
        {"Confirm", REG_SZ, Text("0"), nullptr, &ShredixConfig::confirm, TRUE},
        {"Log", REG_SZ, Text("1"), nullptr, &ShredixConfig::writeLog, FALSE},
        {"Log", REG_BINARY, Number(1), nullptr, &ShredixConfig::writeLog, TRUE},
        {"My Run History", REG_DWORD, std::string("\x01", 1), nullptr,
         &ShredixConfig::cleanRunHistory, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of type " + std::to_string(c.type) + ", " +
                     std::to_string(c.bytes.size()) + " bytes");
        RemoveKeys();
        PutUserValue(c.name, c.type, c.bytes);
        ShredixConfig config;
        config.passes = 99;
        config.confirm = 99;
        config.writeLog = 99;
        config.cleanRunHistory = 99;
        std::string error;
        ASSERT_TRUE(config.Load(error));
        EXPECT_EQ(c.expected, c.number ? config.*c.number : config.*c.flag);
    }
}

TEST_F(ProfileTest, OverlongOrUnterminatedListTextsAreNeverReadPastTheirEnd) {
    const std::string fill200(200, 'a');
    const struct {
        const char* what;
        std::vector<std::string> stored;  // raw bytes of Folder1, Folder2, ...
        std::vector<std::string> expected;
    } cases[] = {
        {"300 characters end the list", {Text(std::string(300, 'L')), Text("next")}, {}},
        {"second of 300 characters", {Text("first"), Text(std::string(300, 'L'))}, {"first"}},
        {"255 characters without the zero do not fit", {std::string(255, 'u'), Text("next")}, {}},
        {"254 characters without the zero", {std::string(254, 'u'), Text("next")},
         {std::string(254, 'u'), "next"}},
        {"a short text without the zero after a long one", {Text(fill200), "short", Text("z")},
         {fill200, "short", "z"}},
        {"an empty value", {std::string(), Text("next")}, {"", "next"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeys();
        for (size_t i = 0; i < c.stored.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            PutUserValue(CustomItemValueName(n), REG_SZ, c.stored[i]);
            PutUserValue(WipeDriveValueName(n), REG_SZ, c.stored[i]);
            DWORD type = 0;
            std::string bytes;
            ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, CustomItemValueName(n).c_str(), type,
                                 bytes));
            ASSERT_EQ(c.stored[i].size(), bytes.size()) << "stored as meant";
        }
        ShredixConfig config;
        std::string error;
        ASSERT_TRUE(config.Load(error));
        EXPECT_EQ(c.expected, config.customItems);
        EXPECT_EQ(c.expected, config.wipeDrives);
    }
}

// A save is all or nothing: a text too long to be loaded back is refused
// before anything is written, and the profile stays as it was.
TEST_F(ProfileTest, SaveRefusesTextsTooLongToBeLoadedBackAndChangesNothing) {
    const std::string tooLong(255, 'x');
    const struct {
        std::vector<std::string> items;
        std::vector<std::string> drives;
        const char* error;
    } cases[] = {
        {{"C:\\a", tooLong}, {}, "Folder2 can not be saved to the registry !"},
        {{}, {tooLong}, "Wipe Disk  1: can not be saved to the registry !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        RemoveKeys();
        CreateUserKey();
        PutUserText("Folder1", "C:\\kept");
        PutUserText("Folder2", "C:\\kept too");
        PutUserNumber("Passes", 7);
        ShredixConfig config;
        config.customItems = c.items;
        config.wipeDrives = c.drives;
        config.passes = 3;
        std::string error;
        EXPECT_FALSE(config.Save(error));
        EXPECT_EQ(c.error, error);
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Folder1", type, bytes));
        EXPECT_EQ(bytes, Text("C:\\kept"));
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Folder2", type, bytes));
        EXPECT_EQ(bytes, Text("C:\\kept too"));
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Passes", type, bytes));
        EXPECT_EQ(bytes, Number(7));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kCanKey));
    }
}

// Without the user key nothing is written, and a list that could not be
// saved anyway is not what is reported: the missing key is.
TEST_F(ProfileTest, SaveWithoutTheUserKeyFailsAndCreatesNothing) {
    const struct {
        const char* what;
        std::vector<std::string> items;
        std::vector<std::string> drives;
    } cases[] = {
        {"lists that fit", {"C:\\a"}, {"C:"}},
        {"an item too long", {std::string(255, 'x')}, {}},
        {"a drive too long", {}, {std::string(255, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShredixConfig config;
        config.customItems = c.items;
        config.wipeDrives = c.drives;
        std::string error;
        EXPECT_FALSE(config.Save(error));
        EXPECT_EQ("Registry key in local user profile for Shredix not found !", error);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserKey));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kCanKey));
    }
}

TEST_F(ProfileTest, LoadFailsWhenTheUserKeyCannotBeOpenedNorCreated) {
    testsupport::LockedKey locked(HKEY_CURRENT_USER, kUserKey);
    if (HasFatalFailure() || HasNonfatalFailure()) return;

    ShredixConfig config;
    config.passes = 35;
    config.writeLog = TRUE;
    config.customItems = {"C:\\kept"};
    std::string error;
    EXPECT_FALSE(config.Load(error));
    EXPECT_EQ("Registry key in local user profile for Shredix cannot be created !", error);
    EXPECT_EQ(35, config.passes);
    EXPECT_EQ(TRUE, config.writeLog);
    EXPECT_EQ(std::vector<std::string>{"C:\\kept"}, config.customItems);
}

TEST_F(ProfileTest, DesktopCanKeyFollowsTheSetting) {
    enum class Before { Missing, Present, Protected };
    const struct {
        const char* what;
        BOOL desktopCan;
        Before before;
        bool keyAfter;
        const char* textAfter;  // default value of the key afterwards, when it is there
    } cases[] = {
        {"shown: created", TRUE, Before::Missing, true, "Shredix Can"},
        {"shown already: left alone", TRUE, Before::Present, true, "Other text"},
        {"hidden: deleted", FALSE, Before::Present, false, nullptr},
        {"hidden already", FALSE, Before::Missing, false, nullptr},
        // A key with a subkey cannot be deleted on its own; Save still succeeds.
        {"hidden, key not deletable", FALSE, Before::Protected, true, "Other text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeys();
        CreateUserKey();
        if (c.before != Before::Missing)
            PutValue(HKEY_LOCAL_MACHINE, kCanKey, nullptr, REG_SZ, Text("Other text"));
        if (c.before == Before::Protected)
            PutValue(HKEY_LOCAL_MACHINE, (std::string(kCanKey) + "\\Sub").c_str(), "x", REG_SZ,
                     Text("x"));

        ShredixConfig config;
        config.desktopCan = c.desktopCan;
        std::string error = "untouched";
        EXPECT_TRUE(config.Save(error)) << error;
        EXPECT_EQ(c.keyAfter, KeyExists(HKEY_LOCAL_MACHINE, kCanKey));
        if (c.textAfter) {
            DWORD type = 0;
            std::string bytes;
            ASSERT_TRUE(GetValue(HKEY_LOCAL_MACHINE, kCanKey, nullptr, type, bytes));
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
            EXPECT_EQ(Text(c.textAfter), bytes);
        }
    }
}

// A user without rights to the machine hive cannot have the Can shown: Save
// says so, but every value of the user's own is saved, leftovers of longer
// lists included, and clearing the Can then saves without a complaint. The
// Can key closed to the user stands for the hive: Wine checks a key's own
// permissions but not its parent's when a key is made below it.
TEST_F(ProfileTest, ACanThatCannotBeShownKeepsTheUsersValues) {
    CreateUserKey();
    for (int n = 1; n <= 3; ++n) {
        PutUserText(CustomItemValueName(n), "C:\\old");
        PutUserText(WipeDriveValueName(n), "Z:");
    }
    testsupport::LockedKey locked(HKEY_LOCAL_MACHINE, kCanKey);
    if (HasFatalFailure() || HasNonfatalFailure()) return;

    ShredixConfig config;
    for (const FlagField& f : kFlags) config.*f.field = !f.defaultValue;
    config.desktopCan = TRUE;
    config.passes = 35;
    config.customItems = {"C:\\new"};
    config.wipeDrives = {"D:"};
    std::string error;
    EXPECT_FALSE(config.Save(error));
    EXPECT_EQ("Registry key for Shredix Can cannot be created!", error);

    for (const FlagField& f : kFlags) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, f.valueName, type, bytes)) << f.valueName;
        const BOOL expected = f.field == &ShredixConfig::desktopCan ? TRUE : !f.defaultValue;
        EXPECT_EQ(Number(expected ? 1 : 0), bytes) << f.valueName;
    }
    ShredixConfig in;
    ASSERT_TRUE(in.Load(error, false)) << error;
    EXPECT_EQ(35, in.passes);
    EXPECT_EQ(std::vector<std::string>{"C:\\new"}, in.customItems);
    EXPECT_EQ(std::vector<std::string>{"D:"}, in.wipeDrives);
    for (int n : {2, 3}) {
        EXPECT_FALSE(UserValueExists(CustomItemValueName(n))) << n;
        EXPECT_FALSE(UserValueExists(WipeDriveValueName(n))) << n;
    }

    config.desktopCan = FALSE;
    error = "untouched";
    EXPECT_TRUE(config.Save(error)) << error;
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, kUserKey, "Can", type, bytes));
    EXPECT_EQ(Number(0), bytes);
}

TEST_F(ProfileTest, AppPathComesFromTheMachineKeyOrKeepsItsValue) {
    ShredixConfig config;
    EXPECT_EQ("", config.GetAppPath());
    config.appPath = "C:\\Earlier";
    EXPECT_EQ("C:\\Earlier", config.GetAppPath());  // no key

    PutValue(HKEY_LOCAL_MACHINE, kInstallKey, "Other", REG_SZ, Text("x"));
    EXPECT_EQ("C:\\Earlier", config.GetAppPath());  // key without the value

    PutValue(HKEY_LOCAL_MACHINE, kInstallKey, "AppPath", REG_SZ, Text("C:\\Program Files\\Shredix"));
    EXPECT_EQ("C:\\Program Files\\Shredix", config.GetAppPath());
    EXPECT_EQ("C:\\Program Files\\Shredix", config.appPath);

    const std::string longest(259, 'p');
    PutValue(HKEY_LOCAL_MACHINE, kInstallKey, "AppPath", REG_SZ, Text(longest));
    EXPECT_EQ(longest, config.GetAppPath());
}

}  // namespace
