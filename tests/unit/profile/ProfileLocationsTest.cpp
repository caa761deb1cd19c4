// Location lookups, the Internet Explorer version, browser profile discovery
// and the registry tree deletion, under Wine's shell and with the shell
// functions taken away or replaced.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile/ShredixConfig.h"
#include "support/TestFiles.h"

using testsupport::Exists;

namespace {

// Both fixtures that use this key delete it with everything below it, before and after each test,
// so nothing the current user keeps there outlives a run.
const char kVendorKey[] = "Software\\Quorvane Technologies";

// Only the ASCII letters change, whatever the locale; other bytes pass through as they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Asks the shell directly, apart from ShredixConfig, so the result can serve as an expected value.
// Failure gives an empty string, which callers must rule out before they build paths on it.
std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
    return path;
}

// Creates folders (and files, for names without a trailing backslash) and
// removes what it created, deepest first.
class Scaffold {
public:
    ~Scaffold() {
        // DeleteFileA fails on a folder, so one list can hold both kinds without marking which is
        // which. RemoveDirectoryA takes only empty folders, so one that has gained other content
        // stays.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (!DeleteFileA(it->c_str())) RemoveDirectoryA(it->c_str());
    }
    // Expects a full path with a drive. The search starts at index 3, behind "C:\", so the root is
    // never created. "C:\a\b\c.txt" makes C:\a, then C:\a\b, then the file; "C:\a\b\" makes the
    // same two folders and stops, because the loop has already handled the last name.
    void Add(const std::string& path) {
        size_t pos = path.find('\\', 3);
        while (pos != std::string::npos) {
            MakeFolder(path.substr(0, pos));
            pos = path.find('\\', pos + 1);
        }
        if (path.back() == '\\') return;
        if (!Exists(path)) {
            // A failed ASSERT leaves only this helper; the test that called it records the failure
            // but runs on.
            ASSERT_TRUE(testsupport::WriteBytes(path, "x")) << path;
            created_.push_back(path);
        }
    }

private:
    void MakeFolder(const std::string& path) {
        // A folder that was already there is not recorded, so the destructor leaves it alone. This
        // matters because tests build below the real Windows and application data folders.
        if (Exists(path)) return;
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
        created_.push_back(path);
    }
    // Kept in order of creation, parents before children; the destructor relies on this when it
    // walks the list backwards.
    std::vector<std::string> created_;
};

// ---------------------------------------------------------------------------
// Internet Explorer version

TEST(IeVersion, FromSetupAndLibraryVersions) {
    const DWORD v400 = MakeDllVersion(4, 0), v470 = MakeDllVersion(4, 70),
                v471 = MakeDllVersion(4, 71), v472 = MakeDllVersion(4, 72),
                v500 = MakeDllVersion(5, 0), v581 = MakeDllVersion(5, 81),
                v600 = MakeDllVersion(6, 0);
    // The rows sit on both sides of each limit. With setup major 4, a minor of 255 gives 40 and
    // 256 gives 41; with major 5, 0x4FFF gives 50 and 0x5000 gives 55. From the libraries, 20
    // needs both at 4.0, controls 4.70 or 4.72 decide before the shell is looked at, and shell 6.0
    // gives 60 while 6.1 falls to the default of 50.
    const struct {
        // When false, major and minor must be ignored: the row with major 6 and no library
        // versions expects 50, not 60.
        bool haveIeSetup;
        DWORD major, minor, shell, controls;
        int expected;
    } cases[] = {
        // IESETUP.DLL decides for the majors 4, 5 and 6, whatever the libraries say.
        {true, 4, 0, v600, v581, 40},
        {true, 4, 255, 0, 0, 40},
        {true, 4, 256, 0, 0, 41},
        {true, 5, 0, v600, v581, 50},
        {true, 5, 50, 0, 0, 50},  // 5.50.4134: the minor 50 is not above 0x4FFF
        {true, 5, 0x4FFF, 0, 0, 50},
        {true, 5, 0x5000, 0, 0, 55},
        {true, 6, 0, v400, v400, 60},
        // Another setup major: the libraries decide.
        {true, 3, 0, v400, v400, 20},
        {true, 7, 0, v600, v581, 60},
        {true, 7, 0, 0, 0, 50},
        // No setup version: the libraries, in their order.
        {false, 6, 0, 0, 0, 50},
        {false, 0, 0, v400, v400, 20},
        {false, 0, 0, v400, 0, 50},
        {false, 0, 0, v471, v470, 40},
        {false, 0, 0, v600, v470, 40},  // controls before shell
        {false, 0, 0, v400, v472, 41},
        {false, 0, 0, v600, v472, 41},
        {false, 0, 0, v600, v581, 60},
        {false, 0, 0, v600, 0, 60},
        {false, 0, 0, v500, v581, 50},
        {false, 0, 0, MakeDllVersion(6, 1), v581, 50},
        {false, 0, 0, 0, 0, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, IeVersionFromVersions(c.haveIeSetup, c.major, c.minor, c.shell,
                                                    c.controls))
            << "setup " << c.haveIeSetup << " " << c.major << "." << c.minor << ", shell 0x"
            << std::hex << c.shell << ", controls 0x" << c.controls;
    }
}

TEST(IeVersion, WineReportsSixFromItsLibraries) {
    // These numbers belong to Wine's own libraries and lead to the 60 below, as in the table row
    // with shell 6.0 and controls 5.81. A result of 0 covers both a library without the version
    // function and one that cannot be loaded.
    EXPECT_EQ(MakeDllVersion(6, 0), ShredixConfig::GetDllVersion("SHELL32.DLL"));
    EXPECT_EQ(MakeDllVersion(5, 81), ShredixConfig::GetDllVersion("COMCTL32.DLL"));
    EXPECT_EQ(0u, ShredixConfig::GetDllVersion("KERNEL32.DLL"));  // no DllGetVersion
    EXPECT_EQ(0u, ShredixConfig::GetDllVersion("NOSUCHLIBRARY.DLL"));

    ShredixConfig config;
    EXPECT_EQ(0, config.ieVersion) << "probed when first needed";
    // This call fills ieVersion as a side effect, so the check for 0 has to come before it and the
    // check for 60 after it.
    EXPECT_EQ("My Auto-Complete History", config.GetAutoCompleteItem());
    EXPECT_EQ(60, config.ieVersion);
    // Back to the unprobed value, so that the explicit probe has to find the 60 itself.
    config.ieVersion = 0;
    config.ProbeIeVersion();
    EXPECT_EQ(60, config.ieVersion);
}

TEST(IeVersion, AutoCompleteItemNeedsVersionFive) {
    ShredixConfig config;
    const struct {
        int ieVersion;
        const char* expected;
    } cases[] = {{20, ""}, {41, ""}, {50, "My Auto-Complete History"},
                 {55, "My Auto-Complete History"}, {60, "My Auto-Complete History"}};
    for (const auto& c : cases) {
        // A version that is already set must not be probed again: under Wine a probe would give
        // 60, and the rows for 20 and 41 would then return the item.
        config.ieVersion = c.ieVersion;
        EXPECT_EQ(c.expected, config.GetAutoCompleteItem()) << c.ieVersion;
    }
}

// ---------------------------------------------------------------------------
// Shell bindings and special folders

TEST(ShellFolders, BoundUnderWineAndLookupsAskTheRightFolder) {
    ShredixConfig config;
    EXPECT_NE(nullptr, config.shGetSpecialFolderPath);
    EXPECT_NE(nullptr, config.shGetSpecialFolderLocation);
    EXPECT_NE(nullptr, config.shGetPathFromIDList);
    EXPECT_NE(nullptr, config.shellExecute);
    EXPECT_NE(nullptr, config.shDeleteKey);

    const struct {
        const char* what;
        // A pointer to member lets one loop run all the lookups, each against the folder number it
        // should ask for, so two swapped numbers would show up.
        std::string (ShredixConfig::*lookup)();
        int csidl;
    } cases[] = {
        {"internet cache", &ShredixConfig::GetTempInternetFilesFolder, CSIDL_INTERNET_CACHE},
        {"cookies", &ShredixConfig::GetCookiesFolder, CSIDL_COOKIES},
        {"history", &ShredixConfig::GetHistoryFolder, CSIDL_HISTORY},
        {"favorites", &ShredixConfig::GetFavoritesFolder, CSIDL_FAVORITES},
        {"recent", &ShredixConfig::GetRecentFolder, CSIDL_RECENT},
        {"pictures", &ShredixConfig::GetPicturesFolder, CSIDL_MYPICTURES},
        {"network places", &ShredixConfig::GetNetHoodFolder, CSIDL_NETHOOD},
    };
    for (const auto& c : cases) {
        const std::string expected = ShellFolder(c.csidl);
        // Without this check, a lookup that failed with an empty string would match an expected
        // value that was empty too.
        ASSERT_FALSE(expected.empty()) << c.what;
        EXPECT_EQ(expected, (config.*c.lookup)()) << c.what;
    }
}

// Stand-ins for the shell's folder functions.
const char* g_fakePath = "";
// Succeeds for any folder number. The list comes from CoTaskMemAlloc because whoever receives an
// item list from the shell has to free it with the matching task allocator.
HRESULT WINAPI FakeLocation(HWND, int, LPITEMIDLIST* items) {
    *items = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(sizeof(USHORT)));
    std::memset(*items, 0, sizeof(USHORT));  // the empty item list
    return S_OK;
}
// Ignores the list and hands back what g_fakePath holds, so a test must set that variable before
// it makes a lookup.
BOOL WINAPI FakePath(LPCITEMIDLIST, LPSTR path) {
    std::strcpy(path, g_fakePath);
    return TRUE;
}
// Fails without touching the output pointer, so the lookup must not use or free a list after this
// result.
HRESULT WINAPI UnknownFolderLocation(HWND, int, LPITEMIDLIST*) { return E_INVALIDARG; }
// A C++ exception plays the part of a fault inside the shell; the lookup has to catch it and carry
// on as after an ordinary failure.
HRESULT WINAPI ThrowingLocation(HWND, int, LPITEMIDLIST*) { throw std::runtime_error("shell"); }
BOOL WINAPI ThrowingPath(LPCITEMIDLIST, LPSTR) { throw std::runtime_error("shell"); }
// Reached only when the item list function has succeeded, so the lookup already holds a list at
// the time it learns there is no path.
BOOL WINAPI NoPath(LPCITEMIDLIST, LPSTR) { return FALSE; }

// The layout of systems without the shell's folder functions, below the
// Windows folder of this test prefix.
class FolderFallbackTest : public testing::Test {
protected:
    void SetUp() override {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof windows);
        windows_ = windows;
        char user[256];
        DWORD size = sizeof user;
        // GetUserNameA reads the buffer size from this variable and overwrites it with the length
        // of the name. The name is needed because the per-user layout has a folder called after
        // the user.
        ASSERT_TRUE(GetUserNameA(user, &size));
        user_ = user;
        // A folder that existed before would be found even when a test creates none, and Scaffold
        // would not remove it, so the expected results would not hold.
        for (const char* leaf : {"Profiles", "Cookies", "History", "Temporary Internet Files"})
            ASSERT_FALSE(Exists(windows_ + "\\" + leaf)) << leaf << " is in the prefix already";
    }
    std::string windows_, user_;
};

// Seven ways to fail, three folders and four layouts make 84 combinations. The result must depend
// on the layout alone: the folder below Profiles wins over the one directly in the Windows folder,
// and with neither present the path is empty.
TEST_F(FolderFallbackTest, WindowsFolderLayoutWhenTheShellCannotHelp) {
    // The failure trace prints the layout as a number, from 0 for None to 3 for Both.
    enum class Layout { None, Windows, Profiles, Both };
    const struct {
        int csidl;
        const char* leaf;
    } folders[] = {
        {CSIDL_INTERNET_CACHE, "Temporary Internet Files"},
        {CSIDL_COOKIES, "Cookies"},
        {CSIDL_HISTORY, "History"},
    };
    // Ways for the shell to fail: missing functions, or a folder it does not know.
    const struct {
        const char* what;
        // Changes a freshly built config by replacing its function pointers, so no row affects
        // another.
        std::function<void(ShredixConfig&)> apply;
    } shells[] = {
        {"no functions", [](ShredixConfig& c) {
             c.shGetSpecialFolderLocation = nullptr;
             c.shGetPathFromIDList = nullptr;
         }},
        {"no item list function", [](ShredixConfig& c) { c.shGetSpecialFolderLocation = nullptr; }},
        {"no path function", [](ShredixConfig& c) { c.shGetPathFromIDList = nullptr; }},
        {"unknown folder", [](ShredixConfig& c) { c.shGetSpecialFolderLocation = UnknownFolderLocation; }},
        {"no path for the list", [](ShredixConfig& c) {
             // The first step has to succeed here, otherwise the lookup would never get as far as
             // the path function that this row is about.
             c.shGetSpecialFolderLocation = FakeLocation;
             c.shGetPathFromIDList = NoPath;
         }},
        {"faulting item list function", [](ShredixConfig& c) { c.shGetSpecialFolderLocation = ThrowingLocation; }},
        {"faulting path function", [](ShredixConfig& c) {
             c.shGetSpecialFolderLocation = FakeLocation;
             c.shGetPathFromIDList = ThrowingPath;
         }},
    };
    for (const auto& shell : shells) {
        for (const auto& f : folders) {
            for (Layout layout : {Layout::None, Layout::Windows, Layout::Profiles, Layout::Both}) {
                const std::string inWindows = windows_ + "\\" + f.leaf;
                const std::string inProfile = windows_ + "\\Profiles\\" + user_ + "\\" + f.leaf;
                SCOPED_TRACE(std::string(shell.what) + ", " + f.leaf + ", layout " +
                             std::to_string(static_cast<int>(layout)));
                // Lives for one layout only. Its destructor empties the Windows folder again
                // before the next layout is built, which the None and single-folder cases depend
                // on.
                Scaffold scaffold;
                if (layout == Layout::Windows || layout == Layout::Both)
                    scaffold.Add(inWindows + "\\");
                if (layout == Layout::Profiles || layout == Layout::Both)
                    scaffold.Add(inProfile + "\\");

                ShredixConfig config;
                shell.apply(config);
                // Both expects the same path as Profiles, which is what fixes the order of
                // preference.
                const std::string expected = layout == Layout::None      ? ""
                                             : layout == Layout::Windows ? inWindows
                                                                         : inProfile;
                EXPECT_EQ(expected, config.GetSpecialFolder(f.csidl));
            }
        }
    }
}

TEST_F(FolderFallbackTest, OtherFoldersHaveNoFallback) {
    Scaffold scaffold;
    // These two folders are really there, so the empty results below show that no fallback is
    // tried, not that one was tried and found nothing.
    scaffold.Add(windows_ + "\\Favorites\\");
    scaffold.Add(windows_ + "\\Recent\\");
    ShredixConfig config;
    config.shGetSpecialFolderLocation = nullptr;
    EXPECT_EQ("", config.GetFavoritesFolder());
    EXPECT_EQ("", config.GetRecentFolder());
    EXPECT_EQ("", config.GetPicturesFolder());
    EXPECT_EQ("", config.GetNetHoodFolder());
    // The item list function now exists but throws, and the outcome has to be the same as with the
    // function missing.
    config.shGetSpecialFolderLocation = ThrowingLocation;
    EXPECT_EQ("", config.GetFavoritesFolder());
}

TEST(ShellFolders, PathFromTheShellIsTakenWithoutCheckingIt) {
    ShredixConfig config;
    config.shGetSpecialFolderLocation = FakeLocation;
    config.shGetPathFromIDList = FakePath;
    // Nothing creates this folder, so getting the path back proves that its existence is not
    // tested.
    g_fakePath = "C:\\NOWHERE\\Cookies";
    EXPECT_EQ("C:\\NOWHERE\\Cookies", config.GetSpecialFolder(CSIDL_COOKIES));
    // FakeLocation ignores the folder number, so the favorites lookup receives the cookies path as
    // well.
    EXPECT_EQ("C:\\NOWHERE\\Cookies", config.GetFavoritesFolder());
}

// Not a folder: only whether this shell (4.71 or later) can empty the bin.
TEST(ShellFolders, RecycleBinMarkerFollowsTheShellVersion) {
    const struct {
        const char* what;
        std::function<void(ShredixConfig&)> apply;
    } shells[] = {
        {"Wine's shell", [](ShredixConfig&) {}},
        {"no folder functions", [](ShredixConfig& c) { c.shGetSpecialFolderLocation = nullptr; }},
        {"shell with a path for the bin", [](ShredixConfig& c) {
             c.shGetSpecialFolderLocation = FakeLocation;
             c.shGetPathFromIDList = FakePath;
         }},
    };
    // Needed by the row that uses FakePath. The marker must stay the fixed text even though the
    // shell could now name a path for the bin.
    g_fakePath = "C:\\RECYCLER";
    for (const auto& shell : shells) {
        ShredixConfig config;
        shell.apply(config);
        EXPECT_EQ("Temp Recycle Bin", config.GetRecycleBinMarker()) << shell.what;
    }
}

// ---------------------------------------------------------------------------
// Temporary folder

TEST(TempFolder, UpperCasedWithItsBackslash) {
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(sizeof temp, temp));
    ShredixConfig config;
    const std::string folder = config.GetTempFolder();
    // GetTempPathA already ends its result with a backslash, so upper-casing is the only
    // difference between the two strings.
    EXPECT_EQ(Upper(temp), folder);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('\\', folder.back());
    // Holds only while the temporary path of the test prefix has TEMP somewhere in it.
    EXPECT_NE(std::string::npos, folder.find("TEMP"));
}

TEST(TempFolder, CurrentFolderWithoutTempIsNoTemporaryFolder) {
    char oldTmp[MAX_PATH] = "", oldDir[MAX_PATH] = "";
    // GetTempPathA looks at TMP before any other variable, so changing this one is enough to steer
    // it. A length of 0 means the variable was not set.
    const bool hadTmp = GetEnvironmentVariableA("TMP", oldTmp, sizeof oldTmp) != 0;
    GetCurrentDirectoryA(sizeof oldDir, oldDir);
    // The environment and the current folder belong to the whole process. Restoring them on scope
    // exit also covers a failed ASSERT in the loop, which would otherwise leave later tests with a
    // wrong temporary folder.
    auto restore = sx::MakeScopeExit([&] {
        // Passing null removes the variable, which differs from leaving it set to an empty text.
        SetEnvironmentVariableA("TMP", hadTmp ? oldTmp : nullptr);
        SetCurrentDirectoryA(oldDir);
    });

    const struct {
        const char* tmp;
        const char* current;
        const char* expected;
    } cases[] = {
        {"c:\\", "C:\\", ""},  // compared without case
        {"C:\\", "Z:\\", "C:\\"},
        {"c:\\users\\public", "C:\\", "C:\\USERS\\PUBLIC\\"},
        {"c:\\users\\", "C:\\users", "C:\\USERS\\"},
    };
    // One config serves all the rows, so the folder has to be worked out again on every call and
    // not remembered from the first.
    ShredixConfig config;
    for (const auto& c : cases) {
        ASSERT_TRUE(SetEnvironmentVariableA("TMP", c.tmp));
        ASSERT_TRUE(SetCurrentDirectoryA(c.current));
        EXPECT_EQ(c.expected, config.GetTempFolder()) << c.tmp << " in " << c.current;
    }
}

// ---------------------------------------------------------------------------
// Browser profiles

class BrowserProfileTest : public testing::Test {
protected:
    void SetUp() override {
        appData_ = ShellFolder(CSIDL_APPDATA);
        localAppData_ = ShellFolder(CSIDL_LOCAL_APPDATA);
        ASSERT_FALSE(appData_.empty());
        ASSERT_FALSE(localAppData_.empty());
        // The discovery test puts a Firefox cache below one folder and the other files below the
        // other; if the two were the same, it could not tell which was searched.
        ASSERT_NE(appData_, localAppData_);
        // A browser profile that was already there would change what Load and the profile search
        // find.
        for (const std::string& p : {appData_ + "\\ShredixTest", appData_ + "\\Netscape",
                                     appData_ + "\\Mozilla", localAppData_ + "\\Mozilla",
                                     appData_ + "\\Opera"})
            ASSERT_FALSE(Exists(p)) << p << " is in the prefix already";
        // Clears what a run that broke off before TearDown may have left. The result is ignored
        // because the key is usually absent.
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
    }
    // Roaming and local application data, both without a trailing backslash.
    std::string appData_, localAppData_;
};

TEST_F(BrowserProfileTest, FindsTheFileInTheFirstProfileFolderOrDirectly) {
    const std::string profiles = appData_ + "\\ShredixTest\\Profiles\\";
    const struct {
        const char* what;
        std::vector<std::string> layout;  // below Profiles; a trailing backslash makes a folder
        // When true, relative names the wanted file or folder itself and no profile folder is
        // looked for; file is then null.
        bool direct;
        const char* relative;
        const char* file;
        bool expectedFound;
        // A failed search usually gives an empty result, but once a profile folder has been found
        // the result is the path that was tried, even if the file is missing. An empty file name
        // gives the profile folder with its backslash.
        std::string expectedResult;
    } cases[] = {
        {"no profiles folder", {}, false, "ShredixTest\\Profiles", "cookies.txt", false, ""},
        {"only files", {"notes.txt", "cookies.txt"}, false, "ShredixTest\\Profiles", "cookies.txt",
         false, ""},
        {"profile folder", {"notes.txt", "ab12.default\\cookies.txt"}, false,
         "ShredixTest\\Profiles", "cookies.txt", true, profiles + "ab12.default\\cookies.txt"},
        {"trailing backslash", {"ab12.default\\cookies.txt"}, false, "ShredixTest\\Profiles\\",
         "cookies.txt", true, profiles + "ab12.default\\cookies.txt"},
        {"file missing in the profile", {"ab12.default\\"}, false, "ShredixTest\\Profiles",
         "cookies.txt", false, profiles + "ab12.default\\cookies.txt"},
        {"profile folder itself", {"ab12.default\\"}, false, "ShredixTest\\Profiles", "", true,
         profiles + "ab12.default\\"},
        {"direct", {"Cache4\\"}, true, "ShredixTest\\Profiles\\Cache4", nullptr, true,
         profiles + "Cache4"},
        {"direct missing", {"Cache4\\"}, true, "ShredixTest\\Profiles\\cookies4.dat", nullptr,
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scaffold scaffold;
        // Created for every row, so in the first one only the Profiles folder is missing and not
        // its parent as well.
        scaffold.Add(appData_ + "\\ShredixTest\\");
        for (const std::string& entry : c.layout) scaffold.Add(profiles + entry);

        ShredixConfig config;
        // Text left from before must be replaced in every outcome, including failure.
        std::string result = "stale";
        EXPECT_EQ(c.expectedFound,
                  config.FindBrowserProfileFile(CSIDL_APPDATA, c.relative, c.direct, c.file, result));
        EXPECT_EQ(c.expectedResult, result);

        // The profile search gets its base folder from this function. Without it even the rows
        // that succeeded above must fail, and the result is emptied, with no tried path left in
        // it.
        config.shGetSpecialFolderPath = nullptr;
        result = "stale";
        EXPECT_FALSE(config.FindBrowserProfileFile(CSIDL_APPDATA, c.relative, c.direct, c.file, result));
        EXPECT_EQ("", result);
    }
}

TEST_F(BrowserProfileTest, OnlyTheFirstProfileFolderCounts) {
    const std::string profiles = appData_ + "\\ShredixTest\\Profiles\\";
    Scaffold scaffold;
    scaffold.Add(profiles + "one.default\\");
    scaffold.Add(profiles + "two.default\\");
    // The file sits in whichever folder the search does not return first.
    WIN32_FIND_DATAA entry;
    // The order in which a search returns folders depends on the file system, so the test asks for
    // it and does not assume that names come sorted.
    std::string first;
    {
        sx::UniqueFind search(FindFirstFileA((profiles + "*.*").c_str(), &entry));
        ASSERT_TRUE(search.valid());
        do {
            // Skips the entries "." and "..", which a search with *.* returns too; the loop ends
            // at the first real name.
            if (entry.cFileName[0] != '.') first = entry.cFileName;
        } while (first.empty() && FindNextFileA(search.get(), &entry));
    }
    const std::string second = first == "one.default" ? "two.default" : "one.default";
    // Added one level below the listed folder, after the search, so the order just found still
    // applies to the two profile folders.
    scaffold.Add(profiles + second + "\\history.dat");

    ShredixConfig config;
    std::string result;
    EXPECT_FALSE(config.FindBrowserProfileFile(CSIDL_APPDATA, "ShredixTest\\Profiles", false,
                                               "history.dat", result));
    // The path points into the first folder although the file exists in the second, so the search
    // does not go on to other profiles.
    EXPECT_EQ(profiles + first + "\\history.dat", result);
}

TEST_F(BrowserProfileTest, LoadDiscoversNetscapeFirefoxAndOpera) {
    const std::string netscape = appData_ + "\\Netscape\\NSB\\Profiles\\default\\";
    // The profile name is the same in the roaming and the local folder, as Firefox keeps it, so
    // only the base tells the two paths apart.
    const std::string firefox = appData_ + "\\Mozilla\\Firefox\\Profiles\\x1y2.default\\";
    const std::string firefoxLocal = localAppData_ + "\\Mozilla\\Firefox\\Profiles\\x1y2.default\\";
    const std::string opera7 = appData_ + "\\Opera\\Opera7\\profile\\";
    const std::string opera = appData_ + "\\Opera\\Opera\\profile\\";
    Scaffold scaffold;
    for (const std::string& p :
         {netscape + "Cache\\", netscape + "Cookies.txt", netscape + "history.dat",
          netscape + "bookmarks.html", netscape + "bookmarks.bak",
          // Firefox without a bookmark backup; its cache is in the local folder only.
          firefoxLocal + "Cache\\", firefox + "cookies.txt", firefox + "history.dat",
          firefox + "bookmarks.html",
          // Opera 7 wins where it has the file; the older Opera fills the gap.
          opera7 + "Cache4\\", opera7 + "cookies4.dat", opera + "Cache4\\",
          opera + "cookies4.dat", opera + "opera.dir"})
        scaffold.Add(p);

    ShredixConfig config;
    config.firefoxBookmarksBackup = "earlier";
    std::string error;
    ASSERT_TRUE(config.Load(error));

    EXPECT_EQ(TRUE, config.netscapeFound);
    // Cache folders are reported without a trailing backslash, although the scaffold needed one to
    // create them as folders.
    EXPECT_EQ(netscape + "Cache", config.netscapeCache);
    EXPECT_EQ(netscape + "Cookies.txt", config.netscapeCookies);
    EXPECT_EQ(netscape + "history.dat", config.netscapeHistory);
    EXPECT_EQ(netscape + "bookmarks.html", config.netscapeBookmarks);
    EXPECT_EQ(netscape + "bookmarks.bak", config.netscapeBookmarksBackup);

    EXPECT_EQ(TRUE, config.firefoxFound);
    // The cache comes from local application data, while the cookies, history and bookmarks below
    // come from the roaming folder.
    EXPECT_EQ(firefoxLocal + "Cache", config.firefoxCache);
    EXPECT_EQ(firefox + "cookies.txt", config.firefoxCookies);
    EXPECT_EQ(firefox + "history.dat", config.firefoxHistory);
    EXPECT_EQ(firefox + "bookmarks.html", config.firefoxBookmarks);
    EXPECT_EQ("earlier", config.firefoxBookmarksBackup);  // a failed lookup keeps the field

    EXPECT_EQ(TRUE, config.operaFound);
    EXPECT_EQ(opera7 + "Cache4", config.operaCache);
    EXPECT_EQ(opera7 + "cookies4.dat", config.operaCookies);
    // Each Opera file is looked up by itself: opera.dir exists only in the older folder and is
    // taken from there, although the cache and cookies came from Opera7.
    EXPECT_EQ(opera + "opera.dir", config.operaHistory);
}

TEST_F(BrowserProfileTest, NoBrowsersClearsTheFoundFlagsOnly) {
    ShredixConfig config;
    // Set by hand so that Load has to write FALSE itself. The paths stay as they were, so a filled
    // path is no sign that a browser is present; only the found flag is.
    config.netscapeFound = config.firefoxFound = config.operaFound = TRUE;
    config.netscapeCookies = config.firefoxCache = config.operaHistory = "earlier";
    std::string error;
    ASSERT_TRUE(config.Load(error));
    EXPECT_EQ(FALSE, config.netscapeFound);
    EXPECT_EQ(FALSE, config.firefoxFound);
    EXPECT_EQ(FALSE, config.operaFound);
    EXPECT_EQ("earlier", config.netscapeCookies);
    EXPECT_EQ("earlier", config.firefoxCache);
    EXPECT_EQ("earlier", config.operaHistory);
}

// ---------------------------------------------------------------------------
// Folders the deletion run may leave alone

TEST(SelectedTempFolder, FolderBelowASelectedLocation) {
    // One bit for each setting, so a row can select a single one or all but one: All & ~Temp is 15
    // without 1, which leaves 14.
    enum : unsigned { Temp = 1, Cache = 2, Cookies = 4, History = 8, All = 15 };
    ShredixConfig probe;
    // This folder ends with a backslash and the other three do not, which is why the rows below
    // append "SUB\\" here but "\\Content.IE5" there.
    const std::string temp = probe.GetTempFolder();
    const std::string cache = probe.GetTempInternetFilesFolder();
    const std::string cookies = probe.GetCookiesFolder();
    const std::string history = probe.GetHistoryFolder();
    ASSERT_FALSE(temp.empty());
    ASSERT_FALSE(cache.empty());
    ASSERT_FALSE(cookies.empty());
    ASSERT_FALSE(history.empty());

    // GetTempFolder returns upper case, so this copy differs from it in case alone. The row that
    // uses it expects false, which fixes the comparison as case-sensitive.
    std::string lowerTemp = temp;
    for (char& c : lowerTemp)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    const std::string nsCache = "C:\\NS\\default\\Cache";
    const std::string nsCookies = "C:\\NS\\default\\Cookies.txt";
    const std::string nsHistory = "C:\\NS\\default\\history.dat";
    // The rows marked as not selected switch on every other setting, so a false there can come
    // only from the missing one. The Netscape cookies and history are files, and their own full
    // path already counts as a match.
    const struct {
        const char* what;
        unsigned flags;
        bool netscape;
        std::string folder;
        bool expected;
    } cases[] = {
        {"temp", Temp, false, temp + "SUB\\", true},
        {"temp itself", Temp, false, temp, true},
        {"temp not selected", All & ~Temp, false, temp + "SUB\\", false},
        {"temp in other case", All, false, lowerTemp + "SUB\\", false},
        {"cache", Cache, false, cache + "\\Content.IE5", true},
        {"cache not selected", All & ~Cache, false, cache + "\\Content.IE5", false},
        {"netscape cache", Cache, true, nsCache + "\\0A", true},
        {"netscape cache not selected", All & ~Cache, true, nsCache + "\\0A", false},
        {"cookies", Cookies, false, cookies + "\\", true},
        {"netscape cookies", Cookies, true, nsCookies, true},
        {"cookies not selected", All & ~Cookies, true, cookies, false},
        {"history", History, false, history + "\\Today", true},
        {"netscape history", History, true, nsHistory, true},
        {"history not selected", All & ~History, true, history, false},
        {"outside, no netscape profile", All, false, "C:\\ELSEWHERE", false},
        {"empty folder", All, false, "", false},
    };
    for (const auto& c : cases) {
        // A new config for each row keeps Netscape paths from an earlier row out. Where none are
        // set, a folder outside must still give false, so an unset path must not count as the
        // beginning of every folder.
        ShredixConfig config;
        config.cleanTempFiles = (c.flags & Temp) != 0;
        config.cleanTempInternetFiles = (c.flags & Cache) != 0;
        config.cleanCookies = (c.flags & Cookies) != 0;
        config.cleanHistory = (c.flags & History) != 0;
        if (c.netscape) {
            config.netscapeCache = nsCache;
            config.netscapeCookies = nsCookies;
            config.netscapeHistory = nsHistory;
        }
        EXPECT_EQ(c.expected, config.IsInSelectedTempFolder(c.folder)) << c.what << ": " << c.folder;
    }
}

// ---------------------------------------------------------------------------
// Media Player list

TEST(MediaPlayer, ItemOnlyWithThePlayerKey) {
    const char kPlayerKey[] = "Software\\Microsoft\\MediaPlayer\\Player";
    sx::UniqueKey key;
    // An existing key would make the first check fail, and the cleanup at the end would delete the
    // user's own entries with it.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlayerKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS)
        GTEST_SKIP() << "the prefix has a Media Player key";
    ShredixConfig config;
    EXPECT_EQ("", config.GetMediaPlayerItem());

    // RegCreateKeyExA also creates the missing keys on the way to Player, so the cleanup has to
    // start one level higher, at MediaPlayer.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kPlayerKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
    key.reset();
    // The key was created without any values, so its presence alone decides whether the item is
    // offered.
    EXPECT_EQ("My Recent Media Player List", config.GetMediaPlayerItem());
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\MediaPlayer");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\MediaPlayer");
}

// ---------------------------------------------------------------------------
// Registry tree deletion

class DeleteKeyTreeTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey); }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
    }
};

TEST_F(DeleteKeyTreeTest, ShellDeletesTreesTheRegistryAloneCannot) {
    const std::string tree = std::string(kVendorKey) + "\\Tree";
    // The registry's own delete function refuses a key that still has subkeys, so the second row
    // expects access denied and a key that remains. The same function removes a leaf, and the
    // shell's function removes a whole tree.
    const struct {
        const char* what;
        bool shellBound;
        bool withSubkey;
        LONG expected;
        bool keyRemains;
    } cases[] = {
        {"shell, tree", true, true, ERROR_SUCCESS, false},
        {"registry, tree", false, true, ERROR_ACCESS_DENIED, true},
        {"registry, leaf", false, false, ERROR_SUCCESS, false},
        {"shell, missing key", true, false, ERROR_FILE_NOT_FOUND, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row for a tree without the shell leaves its key behind on purpose, so each row
        // starts by removing whatever the one before it left.
        RegDeleteTreeA(HKEY_CURRENT_USER, tree.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, tree.c_str());
        // The row for a missing key is recognised by its expected result, and nothing is created
        // for it.
        if (c.expected != ERROR_FILE_NOT_FOUND) {
            // Two levels below the tree key; creating the deepest one creates those above it too,
            // so recursion has to go further than direct children.
            const std::string deepest = c.withSubkey ? tree + "\\Sub\\Deeper" : tree;
            sx::UniqueKey key;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, deepest.c_str(), 0, nullptr,
                                                     0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
            // Two bytes are the letter and its closing zero. The value shows that a key with
            // content can be deleted as long as it has no subkeys. The key handle closes at the
            // end of this block, before the deletion.
            RegSetValueExA(key.get(), "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
        }

        ShredixConfig config;
        ASSERT_NE(nullptr, config.shDeleteKey);
        // With the pointer null, DeleteKeyTree has to fall back to the plain registry call.
        if (!c.shellBound) config.shDeleteKey = nullptr;
        EXPECT_EQ(c.expected, config.DeleteKeyTree(HKEY_CURRENT_USER, tree.c_str()));
        sx::UniqueKey key;
        // Looks in the registry itself, so a return code that does not fit what happened to the
        // key would be noticed.
        EXPECT_EQ(c.keyRemains,
                  RegOpenKeyExA(HKEY_CURRENT_USER, tree.c_str(), 0, KEY_READ, key.put()) ==
                      ERROR_SUCCESS);
    }
}

}  // namespace
