// The sheet as a whole: page order and buttons, help, Cancel, Finish and its
// failures, the desktop Can, and the start that fails.
#include "WizardDriver.h"

#include <sddl.h>
#include <shlobj.h>

using namespace wizardtest;

namespace {

struct Buttons {
    bool back, next, finish;
    bool operator==(const Buttons& o) const { return back == o.back && next == o.next && finish == o.finish; }
};
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
    return out << "back " << b.back << " next " << b.next << " finish " << b.finish;
}
Buttons ShownButtons() { return {SheetButtonShown(kBackButton), SheetButtonShown(kNextButton), SheetButtonShown(kFinishButton)}; }

}  // namespace

class WizardSheet : public WizardTest {};

// EnumChildWindows: the text of the child that starts with "Welcome".
static BOOL CALLBACK KeepWelcomeText(HWND child, LPARAM found) {
    const std::string text = WindowText(child);
    if (text.rfind("Welcome", 0) != 0) return TRUE;
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
}

// Next walks 1-2-3-4-5 and Back 5-4-3-2-1, each page with its own caption,
// button set and Help button.
TEST_F(WizardSheet, PagesInOrderWithTheirButtons) {
    std::vector<std::pair<std::string, Buttons>> seen;
    std::vector<bool> help;
    auto note = [&] {
        seen.push_back({SheetCaption(), ShownButtons()});
        help.push_back(SheetButtonShown(kHelpButton));
    };
    std::string welcome;
    std::vector<Step> steps = {OnPage(kStep1), Do([&] {
                                   EnumChildWindows(Page(), KeepWelcomeText,
                                                    reinterpret_cast<LPARAM>(&welcome));
                               })};
    for (const std::string& page : {kStep1, kStep2, kStep3, kStep4, kStep5}) {
        steps.push_back(OnPage(page));
        steps.push_back(Do(note));
        if (page != kStep5) steps.push_back(Do([] { Press(PSBTN_NEXT); }));
    }
    for (const std::string& page : {kStep4, kStep3, kStep2, kStep1}) {
        steps.push_back(Do([] { Press(PSBTN_BACK); }));
        steps.push_back(OnPage(page));
        steps.push_back(Do(note));
    }
    steps.push_back(Do([] { Press(PSBTN_CANCEL); }));
    Script script(steps);
    RunWizard(script);

    const Buttons first{false, true, false}, middle{true, true, false}, last{true, false, true};
    const std::vector<std::pair<std::string, Buttons>> expected = {
        {kStep1, first}, {kStep2, middle}, {kStep3, middle}, {kStep4, middle}, {kStep5, last},
        {kStep4, middle}, {kStep3, middle}, {kStep2, middle}, {kStep1, first}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(help, std::vector<bool>(expected.size(), true));
    EXPECT_EQ(welcome,
              "Welcome to the Shredix Wizard. \n\nThis program will configure your preferences for Shredix "
              "Auto-Cleaner,\nShredix Disk Wiper and Shredix Options.");
}

// Help on any page opens the installed help file; with no installation
// folder nothing is opened.
TEST_F(WizardSheet, HelpOpensTheInstalledHelpFile) {
    Script script({OnPage(kStep1), Do([] { Press(PSBTN_HELP); }), Pause(),
                   Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] {
                       ClearInstallFolder();
                       theProfile.appPath.clear();
                   }),
                   Do([] { Press(PSBTN_HELP); }), Pause(), Do([] { Press(PSBTN_CANCEL); })});
    RunWizard(script);
    ASSERT_EQ(ShellRecorder::Calls().size(), 1u);
    const ShellCall& call = ShellRecorder::Calls()[0];
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, install / "Shredix.chm");
    EXPECT_EQ(call.parameters, "");
    EXPECT_EQ(call.folder, "");
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
}

// Whatever was changed on the pages, Cancel leaves every stored value as it was.
TEST_F(WizardSheet, CancelWritesNothing) {
    SetNumber("Confirm", 1);
    SetNumber("My Cookies", 0);
    SetNumber("Passes", 7);
    SetString("Folder1", "C:\\old\\*.tmp");
    SetString("Wipe Disk  1:", "C:");
    SetString("Bystander", "kept");
    const auto before = ProfileValues();
    Script script({OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] { Click(IDC_COOKIES); }),
                   Do([] { Press(PSBTN_NEXT); }), OnPage(kStep3), Do([] { SetText(IDC_ITEM_TEXT, "C:\\new\\*.log"); }),
                   Do([] { Click(IDC_ADD); }), Pause(), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4),
                   Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5), Do([] { Click(IDC_CONFIRM); }),
                   Do([] { Press(PSBTN_CANCEL); })});
    RunWizard(script);
    EXPECT_EQ(ProfileValues(), before);
}

namespace {

// Page 2's boxes and Page 5's options with their registry values.
const std::vector<std::pair<int, const char*>> kFlags = {
    {IDC_TEMP_FILES, "My Temporary Files"},
    {IDC_TEMP_INTERNET_FILES, "My Temporary Internet Files"},
    {IDC_COOKIES, "My Cookies"},
    {IDC_HISTORY, "My History"},
    {IDC_RECENT_FILES, "My Recently Used Files"},
    {IDC_MEDIA_PLAYER_LIST, "My Recent Media Player List"},
    {IDC_AUTO_COMPLETE, "My Auto-Complete History"},
    {IDC_RECYCLE_BIN, "My Recycle Bin"},
    {IDC_FIND_FILE_HISTORY, "My Find File History"},
    {IDC_FIND_COMPUTER_HISTORY, "My Find Computer History"},
    {IDC_RUN_HISTORY, "My Run History"},
    {IDC_NETWORK_PLACES, "My Network Places History"},
};
const std::vector<std::pair<int, const char*>> kOptions = {
    {IDC_CONFIRM, "Confirm"}, {IDC_SHOW_PROGRESS, "UI"}, {IDC_DESKTOP_CAN, "Can"},
    {IDC_WRITE_LOG, "Log"}, {IDC_CLOSE_BROWSER, "Close Browser"}};

const char* const kMediaPlayerKey = "Software\\Microsoft\\MediaPlayer\\Player";

}  // namespace

// Every box flipped on the pages is stored flipped, with the lists and the
// security level; a value of someone else's in the key is kept. Run once from
// every box ticked and once from every box cleared.
TEST_F(WizardSheet, FinishWritesEveryValue) {
    // The Media Player item is offered only where the player left its key.
    HKEY player = nullptr;
    const bool hadPlayer = RegOpenKeyExA(HKEY_CURRENT_USER, kMediaPlayerKey, 0, KEY_READ, &player) == ERROR_SUCCESS;
    if (player) RegCloseKey(player);
    RegCreateKeyExA(HKEY_CURRENT_USER, kMediaPlayerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &player, nullptr);
    if (player) RegCloseKey(player);

    for (DWORD from : {1u, 0u}) {
        SCOPED_TRACE(from);
        DeleteProfile();
        for (const auto& flag : kFlags) SetNumber(flag.second, from);
        for (const auto& option : kOptions) SetNumber(option.second, from);
        SetNumber("My Favorites", from);
        SetNumber("My Pictures", from);
        SetNumber("Passes", 35);
        SetString("Folder1", "C:\\one\\*.tmp");
        SetString("Folder2", "C:\\two\\*.tmp");
        SetString("Bystander", "kept");

        std::vector<Step> steps = {OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2)};
        for (const auto& flag : kFlags) steps.push_back(Do([id = flag.first] { Click(id); }));
        // The two risky items ask when they become ticked.
        steps.push_back(Do([] { Click(IDC_FAVORITES); }));
        if (from == 0) steps.push_back(Answer("Confirmation", IDYES));
        steps.push_back(Do([] { Click(IDC_PICTURES); }));
        if (from == 0) steps.push_back(Answer("Confirmation", IDYES));
        steps.push_back(Pause());
        steps.push_back(Do([] { Press(PSBTN_NEXT); }));
        steps.push_back(OnPage(kStep3));
        steps.push_back(Do([] { SetText(IDC_ITEM_TEXT, "C:\\three\\*.log"); }));
        steps.push_back(Do([] { Click(IDC_ADD); }));
        steps.push_back(Pause());
        steps.push_back(Do([] { Press(PSBTN_NEXT); }));
        steps.push_back(OnPage(kStep4));
        steps.push_back(Do([] { Press(PSBTN_NEXT); }));
        steps.push_back(OnPage(kStep5));
        for (const auto& option : kOptions) steps.push_back(Do([id = option.first] { Click(id); }));
        steps.push_back(Do([] { SendMessageA(Item(IDC_SECURITY_LEVEL), CB_SETCURSEL, 12, 0); }));
        steps.push_back(Pause());
        steps.push_back(Do([] { Press(PSBTN_FINISH); }));
        Script script(steps);
        RunWizard(script);

        const DWORD flipped = from ? 0 : 1;
        const auto values = ProfileValues();
        for (const auto& flag : kFlags) EXPECT_EQ(values.at(flag.second), Number(flipped)) << flag.second;
        for (const auto& option : kOptions) EXPECT_EQ(values.at(option.second), Number(flipped)) << option.second;
        EXPECT_EQ(values.at("My Favorites"), Number(flipped));
        EXPECT_EQ(values.at("My Pictures"), Number(flipped));
        EXPECT_EQ(values.at("Passes"), Number(100));
        EXPECT_EQ(values.at("Folder1"), String("C:\\one\\*.tmp"));
        EXPECT_EQ(values.at("Folder2"), String("C:\\two\\*.tmp"));
        EXPECT_EQ(values.at("Folder3"), String("C:\\three\\*.log"));
        EXPECT_EQ(values.count("Folder4"), 0u);
        EXPECT_EQ(values.at("Bystander"), String("kept"));
        EXPECT_EQ(CanKeyExists(), flipped == 1);
    }
    if (!hadPlayer) RegDeleteKeyA(HKEY_CURRENT_USER, kMediaPlayerKey);
}

namespace {

bool SetUserKeyAccess(const char* sddl) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool done = ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr) &&
                RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    RegCloseKey(key);
    return done;
}

}  // namespace

// A save that fails keeps the wizard on Step 5 with the edits; once the key
// can be written again, Finish stores them.
TEST_F(WizardSheet, FailedSaveKeepsStepFiveAndItsEdits) {
    SetNumber("Log", 0);
    std::string message;
    bool stayed = false;
    int logTick = -1;
    Script script({OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] { Press(PSBTN_NEXT); }),
                   OnPage(kStep3), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4), Do([] { Press(PSBTN_NEXT); }),
                   OnPage(kStep5), Do([] { Click(IDC_WRITE_LOG); }), Pause(),
                   // Reading stays allowed; writing is refused.
                   Do([] { ASSERT_TRUE(SetUserKeyAccess("D:(D;;KW;;;WD)(A;;KA;;;WD)")); }),
                   Do([] { Press(PSBTN_FINISH); }), Answer("SXWizard", IDOK, &message), Pause(),
                   Do([&] {
                       stayed = SheetCaption() == kStep5;
                       logTick = Check(IDC_WRITE_LOG);
                       SetUserKeyAccess("D:(A;;KA;;;WD)");
                   }),
                   Do([] { Press(PSBTN_FINISH); })});
    RunWizard(script);
    SetUserKeyAccess("D:(A;;KA;;;WD)");
    EXPECT_EQ(message, "Registry key in local user profile for Shredix not found !");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(logTick, 1);
    EXPECT_EQ(ProfileValues().at("Log"), Number(1));
}

// A user without rights to the machine hive, with the Can ticked: Finish
// shows why the Can cannot be shown and stays on Step 5, yet the pages'
// values are saved already; with the Can cleared, Finish closes the wizard.
// A Can key closed to the user stands for the hive.
TEST_F(WizardSheet, CanThatCannotBeShownKeepsTheSavedProfile) {
    SetNumber("Log", 0);
    SetNumber("Can", 1);
    testsupport::LockedKey closedCan(HKEY_LOCAL_MACHINE, kCanKey);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
    std::string message;
    bool stayed = false;
    int canTick = -1;
    std::map<std::string, std::string> afterFailure;
    const DWORD limit = 30000;
    Script script({OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] { Press(PSBTN_NEXT); }),
                   OnPage(kStep3), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4), Do([] { Press(PSBTN_NEXT); }),
                   OnPage(kStep5), Do([] { Click(IDC_WRITE_LOG); }), Pause(), Do([] { Press(PSBTN_FINISH); }),
                   Answer("SXWizard", IDOK, &message), Pause(),
                   Do([&] {
                       stayed = SheetCaption() == kStep5;
                       canTick = Check(IDC_DESKTOP_CAN);
                       afterFailure = ProfileValues();
                   }),
                   Do([] { Click(IDC_DESKTOP_CAN); }), Pause(), Do([] { Press(PSBTN_FINISH); })},
                  limit);
    const DWORD start = GetTickCount();
    RunWizard(script);
    EXPECT_LT(GetTickCount() - start, limit) << "closed by the second Finish, not by the time limit";
    EXPECT_EQ(message, kCanNotCreated);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(canTick, 1);
    ASSERT_TRUE(afterFailure.count("Log") && afterFailure.count("Can"));
    EXPECT_EQ(afterFailure.at("Log"), Number(1));
    EXPECT_EQ(afterFailure.at("Can"), Number(1));
    EXPECT_EQ(ProfileValues().at("Can"), Number(0));
    EXPECT_FALSE(CanKeyExists());
}

// A profile that can neither be opened nor created: the reason is shown, no
// page ever appears, and nothing is written.
TEST_F(WizardSheet, ProfileThatCannotBeOpenedEndsTheWizard) {
    SetNumber("Log", 0);
    ASSERT_TRUE(SetUserKeyAccess("D:P(D;;KRKW;;;WD)(A;;WD;;;WD)"));
    std::string message;
    bool pageSeen = false;
    Script script({Until([&] {
                       pageSeen |= Sheet() != nullptr;
                       return Dialog("SXWizard") != nullptr;
                   }),
                   Answer("SXWizard", IDOK, &message)});
    EXPECT_EQ(app.InitInstance(), FALSE);
    SetUserKeyAccess("D:(A;;KA;;;WD)");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(message, "Registry key in local user profile for Shredix cannot be created !");
    EXPECT_FALSE(pageSeen);
    EXPECT_EQ(ProfileValues().size(), 1u);
}

// The Can key comes with the box ticked and goes with it cleared; the
// desktop's other entries stay.
TEST_F(WizardSheet, DesktopCanAddedAndRemoved) {
    const char* const neighbour =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\"
        "{6F3A2D95-1B7C-4E08-A4D2-93C5E71B0F69}";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, neighbour, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("neighbour"), 10);
    RegCloseKey(key);

    for (DWORD stored : {0u, 1u}) {
        SetNumber("Can", stored);
        Script script({OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] { Press(PSBTN_NEXT); }),
                       OnPage(kStep3), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4), Do([] { Press(PSBTN_NEXT); }),
                       OnPage(kStep5), Do([] { Click(IDC_DESKTOP_CAN); }), Pause(), Do([] { Press(PSBTN_FINISH); })});
        RunWizard(script);
        const bool shown = stored == 0;
        EXPECT_EQ(CanKeyExists(), shown);
        if (shown) {
            char text[64] = {};
            LONG size = sizeof text;
            EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, kCanKey, text, &size), ERROR_SUCCESS);
            EXPECT_STREQ(text, "Shredix Can");
        }
    }
    char text[64] = {};
    LONG size = sizeof text;
    EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, neighbour, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "neighbour");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, neighbour);
}

namespace {

// Catches the shell's change notifications for the desktop folder (the
// shell may send them rather than post them: a window procedure sees both).
class DesktopWatch {
public:
    DesktopWatch() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Receive;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "DesktopWatch";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "DesktopWatch", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        LPITEMIDLIST desktop = nullptr;
        SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop);
        SHChangeNotifyEntry entry = {desktop, TRUE};
        id_ = SHChangeNotifyRegister(window_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_UPDATEDIR, kMessage,
                                     1, &entry);
        CoTaskMemFree(desktop);
        updates_ = 0;
    }
    ~DesktopWatch() {
        if (id_) SHChangeNotifyDeregister(id_);
        DestroyWindow(window_);
    }
    bool Registered() const { return id_ != 0; }
    // Whether an update of the desktop arrived within the time.
    bool Updated(DWORD ms) {
        for (DWORD waited = 0; waited < ms && updates_ == 0; waited += 20) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            Sleep(20);
        }
        return updates_ > 0;
    }

private:
    static LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kMessage && lParam == SHCNE_UPDATEDIR) ++updates_;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    static const UINT kMessage = WM_APP + 7;
    static inline int updates_ = 0;
    HWND window_ = nullptr;
    ULONG id_ = 0;
};

}  // namespace

// The exit tells the shell the desktop changed, after Cancel as after a failed start.
TEST_F(WizardSheet, ExitRefreshesTheDesktop) {
    DesktopWatch watch;
    ASSERT_TRUE(watch.Registered());
    Script script({OnPage(kStep1), Do([] { Press(PSBTN_CANCEL); })});
    app.InitInstance();
    app.ExitInstance();
    EXPECT_TRUE(watch.Updated(3000));
}
