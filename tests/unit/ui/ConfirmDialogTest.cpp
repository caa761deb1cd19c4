#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "shredix/ui/ShredixGUI.h"
#include "shredix/ui/resource.h"
#include "support/DialogScript.h"
#include "support/Install.h"

using testsupport::ClickEntry;
using testsupport::DialogScript;
using testsupport::PressKey;
using testsupport::PushButton;

namespace {

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_ITEM_LIST); }

std::string Text(HWND dialog, int id) {
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Which entries carry the tick (the mark bitmap of the first entry at start).
std::vector<bool> Ticks(HWND list, LRESULT tick) {
    std::vector<bool> ticks;
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) ticks.push_back(SendMessageA(list, LB_GETITEMDATA, i, 0) == tick);
    return ticks;
}

const ItemList kThree = {"C:\\ONE", "C:\\TWO", "C:\\THREE"};

}  // namespace

struct ConfirmCase {
    const char* name;
    std::function<void(HWND list)> act;  // what the user does in the list
    int button;
    bool result;
    ItemList after;
};

class ConfirmDialog : public testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmDialog, HandsBackTheTickedEntries) {
    const ConfirmCase& c = GetParam();
    ShredixGUI gui;
    ItemList items = kThree;
    DialogScript script("Shredix Confirm", {[&](HWND d) { c.act(List(d)); },
                                            [&](HWND d) { PushButton(d, c.button); }});
    EXPECT_EQ(gui.ConfirmDestruction("Are you sure?", items), c.result);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(items, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmDialog,
    testing::Values(
        ConfirmCase{"AllTickedYes", [](HWND) {}, IDYES, true, kThree},
        ConfirmCase{"SecondUntickedYes", [](HWND l) { ClickEntry(l, 1); }, IDYES, true,
                    ItemList{"C:\\ONE", "C:\\THREE"}},
        ConfirmCase{"SecondClickedTwiceYes", [](HWND l) { ClickEntry(l, 1); ClickEntry(l, 1); },
                    IDYES, true, kThree},
        ConfirmCase{"NoneTickedYesCountsAsNo",
                    [](HWND l) { ClickEntry(l, 0); ClickEntry(l, 1); ClickEntry(l, 2); }, IDYES,
                    false, ItemList{}},
        ConfirmCase{"No", [](HWND l) { ClickEntry(l, 0); }, IDNO, false, kThree},
        ConfirmCase{"Escape", [](HWND l) { ClickEntry(l, 2); }, IDCANCEL, false, kThree}),
    [](const testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

// Arrows move through the list without changing the marks (the entry they
// reach is swapped on the key and swapped back by the selection change);
// Space toggles the entry under the caret.
TEST(ConfirmDialogKeys, SpaceTogglesArrowsMove) {
    ShredixGUI gui;
    ItemList items = kThree;
    LRESULT tick = 0;
    std::vector<std::vector<bool>> seen;
    std::vector<int> carets;
    auto note = [&](HWND list) {
        seen.push_back(Ticks(list, tick));
        carets.push_back(static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0)));
    };
    DialogScript script("Shredix Confirm",
                        {[&](HWND d) {
                             tick = SendMessageA(List(d), LB_GETITEMDATA, 0, 0);
                             SetFocus(List(d));
                             PressKey(List(d), VK_SPACE);
                             note(List(d));
                         },
                         [&](HWND d) {
                             PressKey(List(d), VK_DOWN);
                             PressKey(List(d), VK_DOWN);
                             PressKey(List(d), VK_DOWN);  // stays on the last
                             note(List(d));
                         },
                         [&](HWND d) {
                             PressKey(List(d), VK_SPACE);
                             note(List(d));
                         },
                         [&](HWND d) {
                             PressKey(List(d), VK_UP);
                             PressKey(List(d), VK_UP);
                             PressKey(List(d), VK_UP);  // stays on the first
                             PressKey(List(d), VK_SPACE);
                             note(List(d));
                         },
                         [&](HWND d) { PushButton(d, IDYES); }});
    EXPECT_TRUE(gui.ConfirmDestruction("Keys", items));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::vector<bool>{false, true, true}));
    EXPECT_EQ(seen[1], (std::vector<bool>{false, true, true}));
    EXPECT_EQ(seen[2], (std::vector<bool>{false, true, false}));
    EXPECT_EQ(seen[3], (std::vector<bool>{true, true, false}));
    EXPECT_EQ(carets, (std::vector<int>{0, 2, 2, 0}));
    EXPECT_EQ(items, (ItemList{"C:\\ONE", "C:\\TWO"}));
}

TEST(ConfirmDialogText, QuestionUnderTheFixedWarning) {
    ShredixGUI gui;
    ItemList items;
    std::string shown;
    int entries = -1;
    DialogScript script("Shredix Confirm", {[&](HWND d) {
                                                shown = Text(d, IDC_MESSAGE_TEXT);
                                                entries = static_cast<int>(
                                                    SendMessageA(List(d), LB_GETCOUNT, 0, 0));
                                                PushButton(d, IDYES);
                                            }});
    EXPECT_FALSE(gui.ConfirmDestruction("Are you sure you want to Shredix C:\\100%S?", items))
        << "an empty list confirmed is a No";
    EXPECT_EQ(shown, "Recovery becomes impossible!\n\nAre you sure you want to Shredix C:\\100%S?");
    EXPECT_EQ(entries, 0);
}

TEST(ConfirmDialogText, LimitsCutTextsAndRefuseLongEntries) {
    ShredixGUI gui;
    std::string shownQuestion, shownMessage;
    {
        ItemList items{"C:\\A"};
        DialogScript script("Shredix Confirm", {[&](HWND d) {
                                                    shownQuestion = Text(d, IDC_MESSAGE_TEXT);
                                                    PushButton(d, IDNO);
                                                }});
        gui.ConfirmDestruction(std::string(600, 'q'), items);
    }
    EXPECT_EQ(shownQuestion, "Recovery becomes impossible!\n\n" + std::string(481, 'q'));
    {
        DialogScript script("Shredix Message", {[&](HWND d) {
                                                    shownMessage = Text(d, IDC_MESSAGE_TEXT);
                                                    PushButton(d, IDOK);
                                                }});
        gui.ShowMessage(std::string(700, 'm'));
    }
    EXPECT_EQ(shownMessage, std::string(511, 'm'));

    // An entry is handed back as a path: one too long to show whole is refused,
    // never shortened into another name.
    ItemList longEntry{"C:\\" + std::string(257, 'e')};  // 260 characters
    EXPECT_FALSE(gui.ConfirmDestruction("Too long", longEntry));
    EXPECT_EQ(longEntry.size(), 1u);
    ItemList longest{"C:\\" + std::string(256, 'e')};  // 259 characters
    DialogScript yes("Shredix Confirm", {[&](HWND d) { PushButton(d, IDYES); }});
    EXPECT_TRUE(gui.ConfirmDestruction("Longest", longest));
    EXPECT_EQ(longest, ItemList{"C:\\" + std::string(256, 'e')});
}

TEST(MessageDialog, OkGivesOneEscapeGivesTwo) {
    ShredixGUI gui;
    {
        DialogScript script("Shredix Message", {[](HWND d) { PushButton(d, IDOK); }});
        EXPECT_EQ(gui.ShowMessage("Done"), 1);
    }
    {
        DialogScript script("Shredix Message", {[](HWND d) {
                                                    SetFocus(GetDlgItem(d, IDOK));
                                                    PostMessageA(GetDlgItem(d, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
                                                }});
        EXPECT_EQ(gui.ShowMessage("Escaped"), 2);
    }
}

TEST(ErrorBox, ReturnsTheButtonPressed) {
    for (int button : {IDABORT, IDRETRY, IDIGNORE}) {
        ShredixGUI gui;
        std::string text;
        DialogScript script("Error", {[&](HWND d) {
                                          text = Text(d, 0xFFFF);
                                          PushButton(d, button);
                                      }});
        EXPECT_EQ(gui.ShowError("File C:\\X is locked"), button);
        EXPECT_EQ(text, "File C:\\X is locked");
    }
}

namespace {

class CountingHelp : public ShredixGUI {
public:
    void ShowHelp() override { ++helpCalls; }
    int helpCalls = 0;
};

std::string MakeTempFolder(const char* prefix) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + prefix + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool WaitForFile(const std::string& path, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 100) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

TEST(ConfirmDialogHelp, F1AsksForHelpAndKeepsTheDialogOpen) {
    for (const char* caption : {"Shredix Confirm", "Shredix Message"}) {
        CountingHelp gui;
        bool stillOpen = false;
        DialogScript script(caption, {[](HWND d) { SendMessageA(d, WM_HELP, 0, 0); },
                                      [&](HWND d) {
                                          stillOpen = IsWindowVisible(d) != FALSE;
                                          PushButton(d, IDOK);
                                          PushButton(d, IDNO);
                                      }});
        ItemList items{"C:\\A"};
        if (std::string(caption) == "Shredix Message") {
            gui.ShowMessage("Help?");
        } else {
            gui.ConfirmDestruction("Help?", items);
        }
        EXPECT_EQ(gui.helpCalls, 1) << caption;
        EXPECT_TRUE(stillOpen) << caption;
    }
}

// The link starts the wizard installed beside the program (by its full path); a
// program of that name in the folder Shredix was started from is not run.
TEST(ConfirmDialogSettings, StartsTheInstalledWizardOnly) {
    const char* bin = std::getenv("SHREDIX_BIN");
    ASSERT_NE(bin, nullptr);
    const std::string standIn = std::string(bin) + "\\tests\\e2e\\wizard_stand_in.exe";
    const std::string install = MakeTempFolder("sxinstall");
    const std::string planted = MakeTempFolder("sxplanted");
    ASSERT_TRUE(CopyFileA(standIn.c_str(), (install + "\\SXWIZARD.EXE").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(standIn.c_str(), (planted + "\\SXWIZARD.EXE").c_str(), FALSE));
    SetInstallFolder(install);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(planted.c_str());

    ShredixGUI gui;
    ItemList items{"C:\\A"};
    bool started = false;
    bool stillOpen = false;
    DialogScript script("Shredix Confirm",
                        {[&](HWND d) {
                             HWND link = GetDlgItem(d, IDC_SETTINGS_LINK);
                             SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                             SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
                         },
                         [&](HWND d) {
                             started = WaitForFile(install + "\\wizard-started.txt", 10000);
                             stillOpen = IsWindowVisible(d) != FALSE;
                             PushButton(d, IDNO);
                         }});
    EXPECT_FALSE(gui.ConfirmDestruction("Settings?", items));
    SetCurrentDirectoryA(previous);

    EXPECT_TRUE(started);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(GetFileAttributesA((planted + "\\wizard-started.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    ClearInstallFolder();
    for (const std::string& folder : {install, planted}) {
        DeleteFileA((folder + "\\wizard-started.txt").c_str());
        DeleteFileA((folder + "\\SXWIZARD.EXE").c_str());
        RemoveDirectoryA(folder.c_str());
    }
}
