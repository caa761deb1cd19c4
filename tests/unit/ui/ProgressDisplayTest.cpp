#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include "shredix/ui/ShredixGUI.h"

namespace {

// The progress dialog runs its window on a thread of its own.
HWND WaitForWindow(const char* title, bool present, DWORD ms = 5000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        HWND window = FindWindowA(nullptr, title);
        if ((window != nullptr) == present) return window;
        Sleep(50);
    }
    return FindWindowA(nullptr, title);
}

class ProgressDisplay : public testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
};

}  // namespace

TEST_F(ProgressDisplay, EveryOperationIsHarmlessBeforeStart) {
    ShredixGUI gui;
    gui.SetProgress(1, 2, "text");
    EXPECT_FALSE(gui.IsCancelled());
    gui.StopProgress();
    gui.StopProgress();
    EXPECT_FALSE(gui.progressDialog);
}

TEST_F(ProgressDisplay, TitlesFollowTheMode) {
    ShredixGUI gui;
    // The tests run on a display: the probe for one must not miss it.
    ASSERT_TRUE(gui.ProgressCanBeShown());
    gui.StartProgress(true);
    ASSERT_TRUE(gui.progressDialog);
    EXPECT_TRUE(WaitForWindow("Shredix Wiping...", true));
    gui.SetProgress(0, 0, "Step 2: Shredix Disk Wiper is cleaning up drive W: ... (0%)");
    gui.StopProgress();
    EXPECT_FALSE(gui.progressDialog);
    EXPECT_FALSE(WaitForWindow("Shredix Wiping...", false));

    gui.StartProgress(false);
    EXPECT_TRUE(WaitForWindow("Shredixing...", true));
    gui.SetProgress(3, 10, std::string(700, 'x'));  // longer than a line holds
    gui.StopProgress();
}

TEST_F(ProgressDisplay, CancelButtonIsSeen) {
    ShredixGUI gui;
    gui.StartProgress(false);
    HWND window = WaitForWindow("Shredixing...", true);
    ASSERT_TRUE(window);
    EXPECT_FALSE(gui.IsCancelled());
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    bool cancelled = false;
    for (int i = 0; i < 100 && !cancelled; ++i) {
        Sleep(50);
        cancelled = gui.IsCancelled();
    }
    EXPECT_TRUE(cancelled);
    gui.StopProgress();
    EXPECT_FALSE(gui.IsCancelled()) << "nothing is open any more";
}

TEST_F(ProgressDisplay, WithoutComThereIsNoDisplay) {
    CoUninitialize();
    ShredixGUI gui;
    gui.StartProgress(false);
    EXPECT_FALSE(gui.progressDialog);
    EXPECT_FALSE(gui.IsCancelled());
    gui.SetProgress(1, 1, "x");
    gui.StopProgress();
    CoInitialize(nullptr);
}
