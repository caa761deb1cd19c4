// Step 2: the risky items' questions, the shell actions of the "View ..." and
// browser buttons, and "RUN !".
#include "WizardDriver.h"

#include <shlobj.h>

using namespace wizardtest;
using testsupport::RemoveTree;
using testsupport::WriteBytes;

namespace {

std::vector<Step> ToStep2() { return {OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2)}; }

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string SpecialFolder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE);
    return path;
}

bool Same(const ShellCall& call, const char* verb, const std::string& file, const std::string& parameters) {
    return call.verb == verb && call.file == file && call.parameters == parameters && call.folder.empty() &&
           call.show == SW_SHOW;
}

}  // namespace

class SystemFoldersPage : public WizardTest {};

// Ticking "My Pictures" or "My Favorites" asks first: only Yes keeps the
// tick; clearing the box asks nothing.
TEST_F(SystemFoldersPage, RiskyItemsAskBeforeTheyAreTicked) {
    struct Seen {
        std::string question;
        int afterNo = -1, afterYes = -1, afterClear = -1;
        bool askedOnClear = true;
    };
    Seen pictures, favorites;
    std::vector<Step> steps = ToStep2();
    for (auto item : {std::make_pair(IDC_PICTURES, &pictures), std::make_pair(IDC_FAVORITES, &favorites)}) {
        const int id = item.first;
        Seen* seen = item.second;
        steps = steps + std::vector<Step>{
            Do([id] { Click(id); }), Answer("Confirmation", IDNO, &seen->question), Pause(),
            Do([id, seen] { seen->afterNo = Check(id); }),
            Do([id] { Click(id); }), Answer("Confirmation", IDYES), Pause(),
            Do([id, seen] { seen->afterYes = Check(id); }),
            Do([id] { Click(id); }), Pause(),
            Do([id, seen] {
                seen->askedOnClear = Dialog("Confirmation") != nullptr;
                seen->afterClear = Check(id);
            })};
    }
    steps.push_back(Do([] { Press(PSBTN_CANCEL); }));
    Script script(steps);
    RunWizard(script);

    EXPECT_EQ(pictures.question, "My Pictures recovery would not be possible after Auto-Cleaner run.\n\nAre you sure? ");
    EXPECT_EQ(favorites.question,
              "Favorites/Bookmarks recovery would not be possible after Auto-Cleaner run.\n\nAre you sure?");
    for (const Seen* seen : {&pictures, &favorites}) {
        EXPECT_EQ(seen->afterNo, BST_UNCHECKED);
        EXPECT_EQ(seen->afterYes, BST_CHECKED);
        EXPECT_EQ(seen->afterClear, BST_UNCHECKED);
        EXPECT_FALSE(seen->askedOnClear);
    }
}

// Each "View ..." button explores its location as looked up at the click;
// the Recycle Bin's button stays hidden.
TEST_F(SystemFoldersPage, ViewButtonsExploreTheirFolders) {
    const int buttons[] = {IDC_VIEW_TEMP_FILES, IDC_VIEW_TEMP_INTERNET_FILES, IDC_VIEW_COOKIES, IDC_VIEW_HISTORY,
                           IDC_VIEW_FAVORITES, IDC_VIEW_RECENT_FILES, IDC_VIEW_PICTURES};
    bool recycleBinShown = true;
    std::vector<Step> steps = ToStep2();
    for (int id : buttons) steps.push_back(Do([id] { Click(id); }));
    steps = steps + std::vector<Step>{Pause(), Do([&] { recycleBinShown = IsWindowVisible(Item(IDC_VIEW_RECYCLE_BIN)) != FALSE; }),
                                      Do([] { Press(PSBTN_CANCEL); })};
    Script script(steps);
    RunWizard(script);

    ShredixConfig& p = theProfile;
    const std::string expected[] = {p.GetTempFolder(),    p.GetTempInternetFilesFolder(), p.GetCookiesFolder(),
                                    p.GetHistoryFolder(), p.GetFavoritesFolder(),         p.GetRecentFolder(),
                                    p.GetPicturesFolder()};
    const auto& calls = ShellRecorder::Calls();
    ASSERT_EQ(calls.size(), 7u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_FALSE(expected[i].empty());
        EXPECT_TRUE(Same(calls[i], "explore", expected[i], "")) << calls[i].verb << " " << calls[i].file;
    }
    EXPECT_FALSE(recycleBinShown);
}

namespace {

// Firefox and Opera profiles planted in the user's application data; no Netscape.
class PlantedBrowsers {
public:
    PlantedBrowsers() {
        roaming_ = SpecialFolder(CSIDL_APPDATA);
        local_ = SpecialFolder(CSIDL_LOCAL_APPDATA);
        firefox = roaming_ + "\\Mozilla\\Firefox\\Profiles\\t1.default";
        firefoxCache = local_ + "\\Mozilla\\Firefox\\Profiles\\t1.default\\Cache";
        opera = roaming_ + "\\Opera\\Opera7\\profile";
        SHCreateDirectoryExA(nullptr, firefox.c_str(), nullptr);
        SHCreateDirectoryExA(nullptr, firefoxCache.c_str(), nullptr);
        SHCreateDirectoryExA(nullptr, (opera + "\\Cache4").c_str(), nullptr);
        for (const char* file : {"cookies.txt", "history.dat", "bookmarks.html"}) WriteBytes(firefox + "\\" + file, "ff");
        for (const char* file : {"cookies4.dat", "opera.dir"}) WriteBytes(opera + "\\" + file, "op");
    }
    ~PlantedBrowsers() {
        RemoveTree(roaming_ + "\\Mozilla");
        RemoveTree(local_ + "\\Mozilla");
        RemoveTree(roaming_ + "\\Opera");
    }
    std::string firefox, firefoxCache, opera;

private:
    std::string roaming_, local_;
};

std::string WindowsNotepad() {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\NOTEPAD.EXE";
}

COLORREF DiscOf(int id) {
    HWND button = Item(id);
    HDC dc = GetDC(button);
    const COLORREF colour = GetPixel(dc, 3, 9);  // on the disc, beside the letter
    ReleaseDC(button, dc);
    return colour;
}

}  // namespace

// The browsers' buttons: glyphs for the browsers found, disabled blanks for
// the one missing; folders are explored, files opened, histories shown in the
// system's Notepad; a file deleted meanwhile is not opened.
TEST_F(SystemFoldersPage, BrowserButtonsOpenTheBrowsersFiles) {
    PlantedBrowsers planted;
    std::map<int, bool> enabled;
    std::map<int, COLORREF> middle;
    const int all[] = {IDC_NETSCAPE_CACHE, IDC_FIREFOX_CACHE, IDC_OPERA_CACHE, IDC_NETSCAPE_COOKIES,
                       IDC_FIREFOX_COOKIES, IDC_OPERA_COOKIES, IDC_NETSCAPE_HISTORY, IDC_FIREFOX_HISTORY,
                       IDC_OPERA_HISTORY, IDC_NETSCAPE_BOOKMARKS, IDC_FIREFOX_BOOKMARKS};
    std::vector<Step> steps = ToStep2();
    steps.push_back(Pause());
    steps.push_back(Do([&] {
        for (int id : all) {
            enabled[id] = Enabled(id);
            middle[id] = DiscOf(id);
        }
    }));
    for (int id : all) steps.push_back(Do([id] { Click(id); }));
    steps.push_back(Pause());
    steps.push_back(Do([&] {
        DeleteFileA((planted.firefox + "\\cookies.txt").c_str());
        RemoveTree(planted.firefoxCache);
    }));
    steps.push_back(Do([] { Click(IDC_FIREFOX_COOKIES); }));
    steps.push_back(Do([] { Click(IDC_FIREFOX_CACHE); }));
    steps.push_back(Pause());
    steps.push_back(Do([] { Press(PSBTN_CANCEL); }));
    Script script(steps);
    RunWizard(script);

    for (int id : {IDC_NETSCAPE_CACHE, IDC_NETSCAPE_COOKIES, IDC_NETSCAPE_HISTORY, IDC_NETSCAPE_BOOKMARKS}) {
        EXPECT_FALSE(enabled[id]) << id;
        EXPECT_EQ(middle[id], GetSysColor(COLOR_BTNFACE)) << id;
    }
    for (int id : {IDC_FIREFOX_CACHE, IDC_FIREFOX_COOKIES, IDC_FIREFOX_HISTORY, IDC_FIREFOX_BOOKMARKS, IDC_OPERA_CACHE,
                   IDC_OPERA_COOKIES, IDC_OPERA_HISTORY}) {
        EXPECT_TRUE(enabled[id]) << id;
        // The glyphs are discs: orange for Firefox, red for Opera.
        EXPECT_GT(GetRValue(middle[id]), 150) << id;
        EXPECT_LT(GetBValue(middle[id]), 100) << id;
    }

    const std::string notepad = WindowsNotepad();
    const auto& calls = ShellRecorder::Calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_TRUE(Same(calls[0], "explore", theProfile.firefoxCache, ""));
    EXPECT_EQ(theProfile.firefoxCache, planted.firefoxCache);
    EXPECT_TRUE(Same(calls[1], "explore", planted.opera + "\\Cache4", ""));
    EXPECT_TRUE(Same(calls[2], "open", planted.firefox + "\\cookies.txt", ""));
    EXPECT_TRUE(Same(calls[3], "open", notepad, "\"" + planted.opera + "\\cookies4.dat\""));
    EXPECT_TRUE(Same(calls[4], "open", notepad, "\"" + planted.firefox + "\\history.dat\""));
    EXPECT_TRUE(Same(calls[5], "open", notepad, "\"" + planted.opera + "\\opera.dir\""));
    EXPECT_TRUE(Same(calls[6], "open", planted.firefox + "\\bookmarks.html", ""));
    // After the deletions: no cookies file to open, but the cache folder is still asked for.
    EXPECT_TRUE(Same(calls[7], "explore", planted.firefoxCache, ""));
}

// "RUN !" saves the whole profile and starts the installed SHREDIX.EXE in
// the installation folder, staying on Step 2; a later Cancel keeps the save.
// Without an installation folder it saves but starts nothing.
TEST_F(SystemFoldersPage, RunSavesAndStartsTheInstalledProgram) {
    SetNumber("My Find File History", 0);
    std::string pageAfterRun;
    Script script(ToStep2() + std::vector<Step>{Do([] { Click(IDC_FIND_FILE_HISTORY); }), Do([] { Click(IDC_RUN); }), Pause(),
                                                Do([&] { pageAfterRun = SheetCaption(); }),
                                                Do([] { Press(PSBTN_CANCEL); })});
    RunWizard(script);
    EXPECT_EQ(pageAfterRun, kStep2);
    EXPECT_EQ(ProfileValues().at("My Find File History"), Number(1));
    ASSERT_EQ(ShellRecorder::Calls().size(), 1u);
    const ShellCall& call = ShellRecorder::Calls()[0];
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, install / "SHREDIX.EXE");
    EXPECT_EQ(call.parameters, "");
    EXPECT_EQ(call.folder, install.path());
    EXPECT_EQ(call.show, SW_SHOW);

    ClearInstallFolder();
    theProfile.appPath.clear();
    ShellRecorder::Calls().clear();
    Script again(ToStep2() + std::vector<Step>{Do([] { Click(IDC_FIND_FILE_HISTORY); }), Do([] { Click(IDC_RUN); }),
                                               Pause(), Do([] { Press(PSBTN_CANCEL); })});
    RunWizard(again);
    EXPECT_EQ(ProfileValues().at("My Find File History"), Number(0));
    EXPECT_TRUE(ShellRecorder::Calls().empty());
}

// "RUN !" by a user without rights to the machine hive, with the Can on:
// the reason is shown and nothing is started, but the profile is saved.
TEST_F(SystemFoldersPage, RunWithACanThatCannotBeShownSavesAndStartsNothing) {
    SetNumber("My Find File History", 0);
    SetNumber("Can", 1);
    testsupport::LockedKey closedCan(HKEY_LOCAL_MACHINE, kCanKey);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
    std::string message, pageAfterRun;
    Script script(ToStep2() + std::vector<Step>{Do([] { Click(IDC_FIND_FILE_HISTORY); }), Do([] { Click(IDC_RUN); }),
                                                Answer("SXWizard", IDOK, &message), Pause(),
                                                Do([&] { pageAfterRun = SheetCaption(); }),
                                                Do([] { Press(PSBTN_CANCEL); })});
    RunWizard(script);
    EXPECT_EQ(message, kCanNotCreated);
    EXPECT_EQ(pageAfterRun, kStep2);
    EXPECT_EQ(ProfileValues().at("My Find File History"), Number(1));
    EXPECT_TRUE(ShellRecorder::Calls().empty());
    EXPECT_FALSE(CanKeyExists());
}
