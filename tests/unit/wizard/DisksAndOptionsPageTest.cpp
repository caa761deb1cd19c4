// Step 4's drive list and Step 5's security levels.
#include "WizardDriver.h"

#include "support/SchedulerService.h"

using namespace wizardtest;

namespace {

std::vector<Step> ToStep(int step) {
    const std::string pages[] = {kStep1, kStep2, kStep3, kStep4, kStep5};
    std::vector<Step> steps = {OnPage(kStep1)};
    for (int i = 1; i < step; ++i) {
        steps.push_back(Do([] { Press(PSBTN_NEXT); }));
        steps.push_back(OnPage(pages[i]));
    }
    return steps;
}

std::vector<Step>& operator+=(std::vector<Step>& a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HWND Drives() { return Item(IDC_DRIVE_LIST); }

// Entries with their ticks, "C:+" ticked, "C:-" not.
std::vector<std::string> DriveEntries() {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageA(Drives(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[16] = {};
        SendMessageA(Drives(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(std::string(text) + (SendMessageA(Drives(), LB_GETITEMDATA, i, 0) > 0 ? "+" : "-"));
    }
    return entries;
}

// The present drives as the list shows them, the ticked ones given.
std::vector<std::string> Present(const std::vector<std::string>& ticked) {
    std::vector<std::string> entries;
    const DWORD mask = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        if (!(mask & (1u << bit))) continue;
        const std::string drive = std::string(1, static_cast<char>('A' + bit)) + ":";
        bool tick = false;
        for (const std::string& t : ticked) tick |= t == drive;
        entries.push_back(drive + (tick ? "+" : "-"));
    }
    return entries;
}

std::string LastDrive() {
    const DWORD mask = GetLogicalDrives();
    for (int bit = 25; bit >= 0; --bit)
        if (mask & (1u << bit)) return std::string(1, static_cast<char>('A' + bit)) + ":";
    return std::string();
}

std::string AbsentDrive() {
    const DWORD mask = GetLogicalDrives();
    for (int bit = 16; bit < 26; ++bit)
        if (!(mask & (1u << bit))) return std::string(1, static_cast<char>('A' + bit)) + ":";
    return std::string();
}

}  // namespace

class DisksPage : public WizardTest {};

// Every present drive is listed in letter order; only stored entries that
// match a drive exactly are ticked (a lower-case "c:" or an absent drive is
// dropped when the page is left). A click on an entry's box and the Space bar
// swap ticks; Back stores them as Next does, and the list is not rebuilt.
TEST_F(DisksPage, PresentDrivesWithStoredTicks) {
    const std::string last = LastDrive(), absent = AbsentDrive();
    ASSERT_NE(last, "C:") << "the test needs a drive besides C:";
    SetString("Wipe Disk  1:", "C:");
    SetString("Wipe Disk  2:", "c:");
    SetString("Wipe Disk  3:", absent);
    std::vector<std::string> first, afterEdit, stored, again;
    std::vector<Step> steps = ToStep(4);
    steps += {Do([&] { first = DriveEntries(); }),
              Do([] {
                  // The Space bar on the first entry, then a click on the last entry's box.
                  SendMessageA(Drives(), LB_SETCURSEL, 0, 0);
                  PostMessageA(Drives(), WM_KEYDOWN, VK_SPACE, 0);
                  PostMessageA(Drives(), WM_KEYUP, VK_SPACE, 0);
              }),
              Pause(),
              Do([] {
                  const int lastIndex = static_cast<int>(SendMessageA(Drives(), LB_GETCOUNT, 0, 0)) - 1;
                  RECT rect = {};
                  SendMessageA(Drives(), LB_GETITEMRECT, lastIndex, reinterpret_cast<LPARAM>(&rect));
                  const LPARAM at = MAKELPARAM(rect.left + 5, (rect.top + rect.bottom) / 2);
                  PostMessageA(Drives(), WM_LBUTTONDOWN, MK_LBUTTON, at);
                  PostMessageA(Drives(), WM_LBUTTONUP, 0, at);
              }),
              Pause(), Do([&] { afterEdit = DriveEntries(); }), Do([] { Press(PSBTN_BACK); }), OnPage(kStep3),
              Do([&] { stored = theProfile.wipeDrives; }), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4),
              Do([&] { again = DriveEntries(); }), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5),
              Do([] { Press(PSBTN_FINISH); })};
    Script script(steps);
    RunWizard(script);

    EXPECT_EQ(first, Present({"C:"}));
    EXPECT_EQ(afterEdit, Present({last}));
    EXPECT_EQ(stored, std::vector<std::string>{last});
    EXPECT_EQ(again, afterEdit);
    const auto values = ProfileValues();
    EXPECT_EQ(values.at("Wipe Disk  1:"), String(last));
    EXPECT_EQ(values.count("Wipe Disk  2:"), 0u);
    EXPECT_EQ(values.count("Wipe Disk  3:"), 0u);
}

// A drive stored but not present survives a save made before Step 4 was
// ever shown ("RUN !" on Step 2).
TEST_F(DisksPage, UnvisitedPageKeepsStoredDrives) {
    const std::string absent = AbsentDrive();
    SetString("Wipe Disk  1:", absent);
    std::vector<Step> steps = ToStep(2);
    steps += {Do([] { Click(IDC_RUN); }), Pause(), Do([] { Press(PSBTN_CANCEL); })};
    Script script(steps);
    RunWizard(script);
    EXPECT_EQ(ProfileValues().at("Wipe Disk  1:"), String(absent));
}

// Every activation of Step 5 asks the Task Scheduler; with the service down
// each question waits for Wine's start-up timeout, so it is started first.
class OptionsPage : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        ASSERT_TRUE(testsupport::StartScheduler());
    }
};

// The thirteen levels in their order; each stored code selects its entry, an
// unknown code the first; a level chosen survives Back and Next; Finish
// from an unknown code stores the first entry's code.
TEST_F(OptionsPage, SecurityLevels) {
    const std::vector<std::string> texts = {
        "U.S. Standard, DoD 5220.22M", "German Standard", "Gutmann's Algorithm (35 passes) ",
        "1 overwriting pass (fastest)", "2 overwriting passes", "5 overwriting passes", "10 overwriting passes",
        "15 overwriting passes", "20 overwriting passes", "30 overwriting passes", "50 overwriting passes",
        "75 overwriting passes", "100 overwriting passes"};
    const std::vector<int> codes = {3, 7, 35, 1, 2, 5, 10, 15, 20, 30, 50, 75, 100, 4, 0, -1};
    CSetupWizard sheet("", nullptr, 0);
    std::vector<std::string> items;
    std::vector<int> selected;
    int keptAfterBack = -1;
    auto combo = [] { return Item(IDC_SECURITY_LEVEL); };
    std::vector<Step> steps = ToStep(5);
    steps.push_back(Do([&] {
        const int count = static_cast<int>(SendMessageA(combo(), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessageA(combo(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
    }));
    for (int code : codes) {
        steps += {Do([] { Press(PSBTN_BACK); }), OnPage(kStep4), Do([&sheet, code] { sheet.finish.passes = code; }),
                  Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5),
                  Do([&] { selected.push_back(static_cast<int>(SendMessageA(combo(), CB_GETCURSEL, 0, 0))); })};
    }
    steps += {Do([&] { SendMessageA(combo(), CB_SETCURSEL, 6, 0); }), Do([] { Press(PSBTN_BACK); }), OnPage(kStep4),
              Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5),
              Do([&] { keptAfterBack = static_cast<int>(SendMessageA(combo(), CB_GETCURSEL, 0, 0)); }),
              Do([] { Press(PSBTN_BACK); }), OnPage(kStep4), Do([&sheet] { sheet.finish.passes = 4; }),
              Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5), Do([] { Press(PSBTN_FINISH); })};
    Script script(steps, 100000);
    RunSheet(sheet, script);

    EXPECT_EQ(items, texts);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0}));
    EXPECT_EQ(keptAfterBack, 6);
    EXPECT_EQ(ProfileValues().at("Passes"), Number(3));
}
