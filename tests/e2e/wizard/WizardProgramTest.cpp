// SXWIZARD.EXE run as a program: driven by the keyboard alone (keys sent as
// the user types them, to the window in the foreground), "RUN !" starting the
// installed main program, "Preview..." on both families of Windows, the
// Auto-Cleaner's job made through the wizard, the main program's Settings
// link, and the Windows 98 family.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <mstask.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Install.h"
#include "support/PreviewStandIn.h"
#include "support/ProfileValues.h"
#include "support/ProgramRun.h"
#include "support/SchedulerService.h"
#include "support/TestFiles.h"

using namespace testsupport;

namespace {

const char* const kVendorKey = "Software\\Quorvane Technologies";
const char* const kUserKey = "Software\\Quorvane Technologies\\Shredix";

std::string WizardExe() { return BuiltProgram("bin\\SXWIZARD.EXE"); }

std::string Caption(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A visible top-level window of the process whose caption starts with prefix.
HWND WindowOf(DWORD processId, const std::string& prefix) {
    struct Search {
        DWORD processId;
        const std::string* prefix;
        HWND found;
        static BOOL CALLBACK Visit(HWND window, LPARAM param) {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if ((s->processId && owner != s->processId) || !IsWindowVisible(window)) return TRUE;
            if (Caption(window).rfind(*s->prefix, 0) != 0) return TRUE;
            s->found = window;
            return FALSE;
        }
    } search{processId, &prefix, nullptr};
    EnumWindows(
        Search::Visit,
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD processId, const std::string& prefix, DWORD ms = 15000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (HWND window = WindowOf(processId, prefix)) return window;
        Sleep(50);
    }
    return nullptr;
}

// The wizard started as a program, ended when the test is done with it.
class Wizard {
public:
    explicit Wizard(const std::string& folder = std::string()) {
        std::string commandLine = "\"" + WizardExe() + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(WizardExe().c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &process_) != FALSE;
    }
    ~Wizard() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }

    // Waits until the sheet shows the page; true when it does.
    bool OnPage(const std::string& caption) {
        sheet_ = WaitForWindow(id(), "Step ");
        for (int i = 0; i < 300 && sheet_; ++i) {
            if (Caption(sheet_) == caption) {
                Sleep(150);  // the page's buttons are posted on activation
                return true;
            }
            Sleep(50);
        }
        return false;
    }
    HWND Page() const { return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }
    // A control's text (asked of the control itself: it lives in the other process).
    std::string PageText(int id) const {
        char text[512] = {};
        SendMessageA(GetDlgItem(Page(), id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The control that has the keyboard focus in the wizard.
    int Focus() const {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(process_.dwThreadId, &info);
        return info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0;
    }

    // Keys as typed on the keyboard, into the wizard's foreground window.
    void Key(WORD key, WORD modifier = 0) {
        if (HWND top = WindowOf(id(), "")) SetForegroundWindow(top);
        std::vector<INPUT> input;
        auto add = [&input](WORD vk, DWORD flags) {
            INPUT one = {};
            one.type = INPUT_KEYBOARD;
            one.ki.wVk = vk;
            one.ki.dwFlags = flags;
            input.push_back(one);
        };
        if (modifier) add(modifier, 0);
        add(key, 0);
        add(key, KEYEVENTF_KEYUP);
        if (modifier) add(modifier, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
        Sleep(150);
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text) {
            INPUT input[2] = {};
            for (INPUT& one : input) {
                one.type = INPUT_KEYBOARD;
                one.ki.wScan = static_cast<WORD>(c);
                one.ki.dwFlags = KEYEVENTF_UNICODE;
            }
            input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
            SendInput(2, input, sizeof(INPUT));
        }
        Sleep(150);
    }
    // Return, once per page, until the page with this caption shows. (Step 5
    // asks the Task Scheduler for the job when it becomes active, which under
    // Wine can take seconds; a key pressed meanwhile would act on Step 5.)
    bool NextTo(const std::string& caption) {
        for (int i = 0; i < 5 && Caption(sheet_) != caption; ++i) {
            const std::string before = Caption(sheet_);
            Key(VK_RETURN);
            for (int wait = 0; wait < 300 && Caption(sheet_) == before; ++wait) Sleep(50);
        }
        return OnPage(caption);
    }

    // Cancel, pressed through the sheet itself: it works whatever window the
    // system made the foreground one (a program the wizard started takes it).
    void Cancel() { PostMessageA(sheet_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

    // Exit code, or 0xFFFFFFFF when it did not end in time.
    DWORD Exit(DWORD ms = 15000) {
        if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return 0xFFFFFFFF;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
    HWND sheet_ = nullptr;
};

const std::string kStep1 = "Step 1: Welcome to Shredix";
const std::string kStep2 = "Step 2: Shredix Auto-Cleaner - System Folders";
const std::string kStep3 = "Step 3: Shredix Auto-Cleaner - Custom Items";
const std::string kStep4 = "Step 4: Shredix Auto-Cleaner - Disk Wiper";
const std::string kStep5 = "Step 5: Shredix Options";

bool ReadNumber(const char* name, DWORD& value) {
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_CURRENT_USER, kUserKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}
std::string ReadText(const char* name) {
    char text[512] = {};
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_CURRENT_USER, kUserKey, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return "(none)";
    return text;
}
DWORD Number(const char* name) {
    DWORD value = 0xDEAD;
    ReadNumber(name, value);
    return value;
}

}  // namespace

class WizardProgram : public testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        SetInstallFolder(install.path());
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        ClearInstallFolder();
    }
    TempDir install;
};

// From Welcome to Finish with keys alone: Space on the focused boxes, typed
// text and Alt+A on Step 3, the drive list's Space, End in the security
// levels, Return for Next and Finish. The registry then holds the choices.
TEST_F(WizardProgram, KeyboardOnlyFromWelcomeToFinish) {
    Wizard wizard;
    ASSERT_TRUE(wizard.started());
    ASSERT_TRUE(wizard.OnPage(kStep1));
    ASSERT_TRUE(wizard.NextTo(kStep2));
    EXPECT_EQ(wizard.Focus(), 1005);  // "My Temporary Files", ticked by default
    wizard.Key(VK_SPACE);
    ASSERT_TRUE(wizard.NextTo(kStep3));
    EXPECT_EQ(wizard.Focus(), 1021);  // the item box
    // Cyrillic letters: the wizard's active code page is UTF-8, so they reach
    // the profile intact through the narrow functions.
    wizard.Type(L"C:\\e2e\\\u043e\u0442\u0447\u0451\u0442*.log");
    wizard.Key('A', VK_MENU);  // &Add
    ASSERT_TRUE(wizard.NextTo(kStep4));
    EXPECT_EQ(wizard.Focus(), 1007);  // the drive list, on C:
    wizard.Key(VK_SPACE);
    ASSERT_TRUE(wizard.NextTo(kStep5));
    EXPECT_EQ(wizard.Focus(), 1001);  // "confirmation", ticked by default
    wizard.Key(VK_SPACE);
    for (int i = 0; i < 5; ++i) wizard.Key(VK_TAB);
    EXPECT_EQ(wizard.Focus(), 1009);  // the security levels
    wizard.Key(VK_END);
    wizard.Key(VK_RETURN);  // Finish
    EXPECT_EQ(wizard.Exit(), 0u);

    EXPECT_EQ(Number("My Temporary Files"), 0u);
    EXPECT_EQ(Number("My Temporary Internet Files"), 1u);
    wchar_t item[256] = {};
    DWORD size = sizeof item;
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quorvane Technologies\\Shredix", L"Folder1", RRF_RT_REG_SZ, nullptr, item, &size);
    EXPECT_EQ(std::wstring(item), L"C:\\e2e\\\u043e\u0442\u0447\u0451\u0442*.log");
    EXPECT_EQ(ReadText("Folder2"), "(none)");
    EXPECT_EQ(ReadText("Wipe Disk  1:"), "C:");
    EXPECT_EQ(Number("Confirm"), 0u);
    EXPECT_EQ(Number("UI"), 1u);
    EXPECT_EQ(Number("Passes"), 100u);
}

// "RUN !" saves and starts SHREDIX.EXE from the installation folder; the one
// lying in the wizard's current folder is not run.
TEST_F(WizardProgram, RunStartsTheInstalledShredix) {
    TempDir planted;
    const std::string standIn = BuiltProgram("tests\\e2e\\wizard_stand_in.exe");
    ASSERT_TRUE(CopyFileA(standIn.c_str(), (install / "SHREDIX.EXE").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(standIn.c_str(), (planted / "SHREDIX.EXE").c_str(), FALSE));
    Wizard wizard(planted.path());
    ASSERT_TRUE(wizard.OnPage(kStep1));
    ASSERT_TRUE(wizard.NextTo(kStep2));
    PostMessageA(GetDlgItem(wizard.Page(), 1022), BM_CLICK, 0, 0);
    bool started = false;
    for (int i = 0; i < 200 && !started; ++i, Sleep(50)) started = Exists(install / "wizard-started.txt");
    EXPECT_TRUE(started);
    EXPECT_EQ(ReadBytes(install / "wizard-started.txt"), install / "SHREDIX.EXE");
    EXPECT_FALSE(Exists(planted / "wizard-started.txt"));
    EXPECT_EQ(Number("Confirm"), 1u) << "saved before the start";
    wizard.Cancel();
    EXPECT_EQ(wizard.Exit(), 0u);
}

namespace {

// Step 2's "Preview..." and the ticks it is tried with; the preview window's controls.
const int kRunHistoryBox = 1026;
const int kPreviewButton = 1039;
const int kPreviewList = 1202;
const int kPreviewStatus = 1204;
const int kPreviewCopy = 1205;
const std::string kPreviewCaption = "Shredix Auto-Cleaner Preview";

bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 15000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

// A control's text, asked of the control (it lives in the wizard's process).
std::string TextOf(HWND window, int id) {
    char text[2048] = {};
    SendMessageA(GetDlgItem(window, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
size_t RowsOf(HWND preview) {
    return static_cast<size_t>(SendMessageA(GetDlgItem(preview, kPreviewList), LVM_GETITEMCOUNT, 0, 0));
}
void Press(HWND window, int id) { PostMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }

using testsupport::ClipboardText;
using testsupport::ProfileValues;

// The list's text as Copy puts it on the clipboard. The clipboard is emptied
// first, so that no earlier copy can pass, and read only once the wizard has
// changed it, so that the test never holds the clipboard while the wizard
// wants it.
std::string CopiedList(HWND preview) {
    if (!OpenClipboard(nullptr)) return "(the clipboard could not be emptied)";
    EmptyClipboard();
    CloseClipboard();
    const DWORD emptied = GetClipboardSequenceNumber();
    Press(preview, kPreviewCopy);
    if (!WaitUntil([emptied] { return GetClipboardSequenceNumber() != emptied; }, 5000))
        return "(Copy did not change the clipboard)";
    return ClipboardText();
}

enum class Family { NT, Windows98 };

}  // namespace

// The preview on both families of Windows (Wine's AppDefaults make the wizard
// and the main program see Windows 98), with the stand-in for the main
// program installed in the installation folder.
class WizardPreview : public WizardProgram, public testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        WizardProgram::SetUp();
        if (GetParam() != Family::Windows98) return;
        for (const char* key : kAppDefaults) {
            HKEY opened = nullptr;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
                      ERROR_SUCCESS);
            RegSetValueExA(opened, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
            RegCloseKey(opened);
        }
    }
    void TearDown() override {
        for (const char* key : kAppDefaults) RegDeleteTreeA(HKEY_CURRENT_USER, key);
        WizardProgram::TearDown();
    }
    // The wizard on Step 2, with "My Run History" stored unticked and then
    // ticked on the page (an edit not saved); false when it did not get there.
    bool OnStep2WithAnUnsavedTick(Wizard& wizard) {
        if (!wizard.OnPage(kStep1) || !wizard.NextTo(kStep2)) return false;
        storedBefore = ProfileValues();
        HWND box = GetDlgItem(wizard.Page(), kRunHistoryBox);
        PostMessageA(box, BM_CLICK, 0, 0);
        return WaitUntil([box] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; });
    }

    std::map<std::string, std::string> storedBefore;

private:
    static constexpr const char* kAppDefaults[] = {"Software\\Wine\\AppDefaults\\SXWIZARD.EXE",
                                                    "Software\\Wine\\AppDefaults\\SHREDIX.EXE"};
};

INSTANTIATE_TEST_SUITE_P(Families, WizardPreview, testing::Values(Family::NT, Family::Windows98),
                         [](const testing::TestParamInfo<Family>& info) {
                             return info.param == Family::NT ? "NT" : "Windows98";
                         });

// The main program gets the settings as the pages have them, the unsaved
// tick included; the list shows every group with its entries, sizes and
// totals, and Copy puts that text on the clipboard; the stored profile is the
// same before, during and after.
TEST_P(WizardPreview, ListsTheUnsavedSettingsAndSavesNothing) {
    ASSERT_TRUE(InstallPreviewStandIn(install.path(), "short"));
    SetProfileNumber("My Run History", 0);
    Wizard wizard;
    ASSERT_TRUE(OnStep2WithAnUnsavedTick(wizard));
    Press(wizard.Page(), kPreviewButton);
    HWND preview = WaitForWindow(wizard.id(), kPreviewCaption);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(WaitUntil([preview] { return StartsWith(TextOf(preview, kPreviewStatus), "Complete"); }))
        << TextOf(preview, kPreviewStatus);

    const PreviewStart start = ReadPreviewStart(install.path());
    EXPECT_EQ(start.commandLine, "\"" + (install / "SHREDIX.EXE") + "\" /PREVIEW");
    EXPECT_NE(start.settings.find("\nMy Run History=1\n"), std::string::npos) << start.settings;
    EXPECT_TRUE(start.settingsAccepted);
    EXPECT_EQ(ProfileValues(), storedBefore) << "saved while the preview is open";
    EXPECT_EQ(RowsOf(preview), 20u);

    const std::string temp = "C:\\Users\\Alex\\AppData\\Local\\Temp\\";
    const std::string firefox = "C:\\Users\\Alex\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\demo.default\\";
    const std::string runMru = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
    const std::string expected =
        "My Temporary Files\t2.0 MB\t3 files, 1 folder, 1 link, 1 log line\r\n"
        "    " + temp + "setup.log\t1.0 KB\tFile\r\n"
        "    " + temp + "~DF3A1.tmp\t2.0 MB\tFile\r\n"
        "    " + temp + "unpacked\t\tFolder, removed once empty\r\n"
        "    " + temp + "shared\t\tLink, removed (its target is kept)\r\n"
        "    Link " + temp + "shared to D:\\Shared was not followed and is left in place.\t\tLog line\r\n"
        "    " + temp + "late.tmp\t300 bytes\tFile\r\n"
        "My Temporary Internet Files\t29.3 KB\t1 file, 1 cache entry\r\n"
        "    http://bank.example/logo.png\t\tCache entry\r\n"
        "    " + firefox + "cache2\\entries\\5F3C0D\t29.3 KB\tFile\r\n"
        "My Cookies\t\t42 database records\r\n"
        "    " + firefox + "cookies.sqlite\t42 records\tDatabase records: cookies\r\n"
        "My Run History\t\t1 registry key, 2 registry values\r\n"
        "    " + runMru + "\t\tRegistry value \"a\"\r\n"
        "    " + runMru + "\t\tRegistry value \"MRUList\"\r\n"
        "    " + runMru + "\\Old\t\tRegistry key\r\n"
        "C:\\Work\\drafts\\*.bak\t4.0 KB\t1 file\r\n"
        "    C:\\Work\\drafts\\plan.bak\t4.0 KB\tFile\r\n"
        "Free space of C:\t12.0 GB free\t1 drive to wipe (12.0 GB free)\r\n"
        "    C:\\\t12.0 GB free\tFree space to wipe\r\n"
        "Total: 2.0 MB in 5 files, 1 folder, 1 link, 1 registry key, 2 registry values, 42 database records, "
        "1 cache entry, 1 drive to wipe (12.0 GB free), 1 log line.\r\n"
        "Complete: this is what the Auto-Cleaner would destroy. Nothing has been saved or destroyed.\r\n";
    EXPECT_EQ(CopiedList(preview), expected);

    Press(preview, IDCANCEL);
    EXPECT_TRUE(WaitUntil([preview] { return !IsWindow(preview); }));
    wizard.Cancel();
    EXPECT_EQ(wizard.Exit(), 0u);
    EXPECT_EQ(ProfileValues(), storedBefore) << "saved by the preview or the Cancel after it";
}

// 50,000 files: the first rows show while the main program walks on, and the
// list and the status line keep growing; Cancel stops the walk, the program
// hears its input end and exits by itself, and the list keeps what it had.
TEST_P(WizardPreview, CancelStopsALongList) {
    ASSERT_TRUE(InstallPreviewStandIn(install.path(), "long"));
    Wizard wizard;
    ASSERT_TRUE(OnStep2WithAnUnsavedTick(wizard));
    Press(wizard.Page(), kPreviewButton);
    HWND preview = WaitForWindow(wizard.id(), kPreviewCaption);
    ASSERT_NE(preview, nullptr);

    ASSERT_TRUE(WaitUntil([preview] { return RowsOf(preview) > 1; }));
    const size_t firstRows = RowsOf(preview);
    EXPECT_LT(firstRows, 50001u) << "the first rows wait for the whole walk";
    EXPECT_TRUE(WaitUntil([preview, firstRows] { return RowsOf(preview) > firstRows; })) << "the list does not fill in";
    const std::string walking = TextOf(preview, kPreviewStatus);
    EXPECT_TRUE(StartsWith(walking, "Looking at C:\\Users\\Alex\\AppData\\Local\\Temp\\cache\\file")) << walking;
    EXPECT_NE(walking.find(" entries so far)"), std::string::npos) << walking;
    EXPECT_EQ(TextOf(preview, IDCANCEL), "Cancel");

    const PreviewStart start = ReadPreviewStart(install.path());
    HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, start.processId);
    ASSERT_NE(program, nullptr);
    Press(preview, IDCANCEL);
    EXPECT_EQ(WaitForSingleObject(program, 15000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the program runs on";
    CloseHandle(program);
    EXPECT_TRUE(PreviewStandInHeardStop(install.path())) << "the program was ended by force, not by its input";
    EXPECT_TRUE(WaitUntil([preview] { return StartsWith(TextOf(preview, kPreviewStatus), "Stopped"); }))
        << TextOf(preview, kPreviewStatus);
    const size_t stoppedRows = RowsOf(preview);
    EXPECT_LT(stoppedRows, 50001u);
    EXPECT_GE(stoppedRows, firstRows);
    EXPECT_EQ(TextOf(preview, IDCANCEL), "Close");

    Press(preview, IDCANCEL);
    EXPECT_TRUE(WaitUntil([preview] { return !IsWindow(preview); }));
    wizard.Cancel();
    EXPECT_EQ(wizard.Exit(), 0u);
    EXPECT_EQ(ProfileValues(), storedBefore);
}

// The installed main program itself: the list names the custom folder's
// files with their sizes and the link it leaves, in the log's words, and not
// a byte of the folder changes.
TEST_P(WizardPreview, TheInstalledProgramListsWhatARunWouldDestroy) {
    ASSERT_TRUE(CopyFileA(BuiltProgram("bin\\SHREDIX.EXE").c_str(), (install / "SHREDIX.EXE").c_str(), FALSE));
    for (const char* item : {"My Temporary Files", "My Temporary Internet Files", "My Recycle Bin", "My Cookies",
                             "My Favorites", "My History", "My Recently Used Files", "My Pictures",
                             "My Recent Media Player List", "My Auto-Complete History", "My Run History",
                             "My Find File History", "My Find Computer History", "My Network Places History"})
        SetProfileNumber(item, 0);
    TempDir work;
    CreateDirectoryA((work / "drafts").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(work / "drafts\\plan.doc", std::string(3000, 'p')));
    ASSERT_TRUE(WriteBytes(work / "drafts\\old.doc", std::string(5, 'o')));
    const std::string folder = work / "drafts";
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kUserKey, "Folder1", REG_SZ, folder.c_str(),
                              static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    Wizard wizard;
    ASSERT_TRUE(OnStep2WithAnUnsavedTick(wizard));
    Press(wizard.Page(), kPreviewButton);
    HWND preview = WaitForWindow(wizard.id(), kPreviewCaption);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(WaitUntil([preview] { return StartsWith(TextOf(preview, kPreviewStatus), "Complete"); }, 60000))
        << TextOf(preview, kPreviewStatus);
    const std::string text = CopiedList(preview);
    EXPECT_NE(text.find(folder + "\t2.9 KB\t2 files\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    " + folder + "\\plan.doc\t2.9 KB\tFile\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    " + folder + "\\old.doc\t5 bytes\tFile\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("My Run History"), std::string::npos) << "the unsaved tick: " << text;
    EXPECT_NE(text.find("Successfully processed 2 of 2 items (100%)\t\tLog line"), std::string::npos) << text;

    Press(preview, IDCANCEL);
    EXPECT_TRUE(WaitUntil([preview] { return !IsWindow(preview); }));
    wizard.Cancel();
    EXPECT_EQ(wizard.Exit(), 0u);
    EXPECT_EQ(ReadBytes(work / "drafts\\plan.doc"), std::string(3000, 'p'));
    EXPECT_EQ(ReadBytes(work / "drafts\\old.doc"), std::string(5, 'o'));
    EXPECT_EQ(ProfileValues(), storedBefore);
}

namespace {

std::string Narrow(LPWSTR text) {
    char narrow[512] = {};
    if (text) WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    CoTaskMemFree(text);
    return narrow;
}

}  // namespace

// "&Run Scheduler" (Alt+R) makes the job, whose schedule is then shown for
// editing (Wine's scheduler has no pages of its own: the wizard's dialog);
// OK keeps the default, the box describes it, and the Task Scheduler holds
// the installed Shredix.exe with "CLEAR", the comment and a daily trigger.
TEST_F(WizardProgram, RunSchedulerMakesTheAutoCleanerJob) {
    ASSERT_TRUE(StartScheduler());
    CoInitialize(nullptr);
    ITaskScheduler* scheduler = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                           reinterpret_cast<void**>(&scheduler))));
    scheduler->Delete(L"Shredix Auto-Cleaner");

    Wizard wizard;
    ASSERT_TRUE(wizard.OnPage(kStep1));
    ASSERT_TRUE(wizard.NextTo(kStep5));
    EXPECT_EQ(wizard.PageText(1006), "There is no scheduled tasks");
    wizard.Key('R', VK_MENU);
    ASSERT_NE(WaitForWindow(wizard.id(), "Schedule Shredix Auto-Cleaner"), nullptr);
    wizard.Key(VK_RETURN);
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string expected = "At 00:00 every day, starting " + std::to_string(today.wMonth) + "/" +
                                 std::to_string(today.wDay) + "/" + std::to_string(today.wYear) + "; ";
    std::string box;
    for (int i = 0; i < 100 && box != expected; ++i, Sleep(50)) box = wizard.PageText(1006);
    EXPECT_EQ(box, expected);
    wizard.Key(VK_ESCAPE);
    EXPECT_EQ(wizard.Exit(), 0u);

    ITask* task = nullptr;
    ASSERT_TRUE(SUCCEEDED(scheduler->Activate(L"Shredix Auto-Cleaner", IID_ITask, reinterpret_cast<IUnknown**>(&task))));
    LPWSTR text = nullptr;
    task->GetApplicationName(&text);
    EXPECT_EQ(Narrow(text), install / "Shredix.exe");
    task->GetParameters(&text);
    EXPECT_EQ(Narrow(text), "CLEAR");
    task->GetWorkingDirectory(&text);
    EXPECT_EQ(Narrow(text), install.path());
    task->GetComment(&text);
    EXPECT_EQ(Narrow(text), "Runs Shredix Auto-Cleaner for your profile.");
    WORD count = 0;
    task->GetTriggerCount(&count);
    ASSERT_EQ(count, 1);
    ITaskTrigger* trigger = nullptr;
    TASK_TRIGGER settings = {};
    settings.cbTriggerSize = sizeof settings;
    ASSERT_TRUE(SUCCEEDED(task->GetTrigger(0, &trigger)));
    trigger->GetTrigger(&settings);
    EXPECT_EQ(settings.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(settings.Type.Daily.DaysInterval, 1);
    EXPECT_EQ(settings.wStartHour * 60 + settings.wStartMinute, 0);
    trigger->Release();
    task->Release();
    scheduler->Delete(L"Shredix Auto-Cleaner");
    scheduler->Release();
    CoUninitialize();
}

// The confirmation's "Settings" link of SHREDIX.EXE opens the real wizard.
TEST_F(WizardProgram, SettingsLinkOfTheMainProgramOpensTheWizard) {
    SetInstallFolder(BuiltProgram("bin"));
    SetProfileNumber("Confirm", 1);
    SetProfileNumber("UI", 0);
    SetProfileNumber("Log", 0);
    TempDir work;
    WriteBytes(work / "keep.txt", "keep");
    std::string commandLine = "\"" + BuiltProgram("bin\\SHREDIX.EXE") + "\" " + (work / "keep.txt");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION shredix = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, work.path().c_str(),
                               &startup, &shredix));
    HWND confirm = WaitForWindow(shredix.dwProcessId, "Shredix Confirm");
    ASSERT_NE(confirm, nullptr);
    HWND link = GetDlgItem(confirm, 1004);
    PostMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    HWND wizard = WaitForWindow(0, kStep1);
    ASSERT_NE(wizard, nullptr);
    DWORD wizardId = 0;
    GetWindowThreadProcessId(wizard, &wizardId);
    EXPECT_NE(wizardId, shredix.dwProcessId);
    HANDLE wizardProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, wizardId);
    PostMessageA(wizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_EQ(WaitForSingleObject(wizardProcess, 15000), WAIT_OBJECT_0);
    PostMessageA(confirm, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    EXPECT_EQ(WaitForSingleObject(shredix.hProcess, 15000), WAIT_OBJECT_0);
    EXPECT_EQ(ReadBytes(work / "keep.txt"), "keep");
    TerminateProcess(wizardProcess, 99);
    TerminateProcess(shredix.hProcess, 99);
    CloseHandle(wizardProcess);
    CloseHandle(shredix.hThread);
    CloseHandle(shredix.hProcess);
}

// Seeing the Windows 98 family, the wizard starts, saves on Finish and exits.
TEST_F(WizardProgram, Windows98FamilyStartsSavesAndExits) {
    const char* const appDefaults = "Software\\Wine\\AppDefaults\\SXWIZARD.EXE";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appDefaults, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
    Wizard wizard;
    const bool shown = wizard.OnPage(kStep1) && wizard.NextTo(kStep5);
    if (shown) wizard.Key(VK_RETURN);
    const DWORD exitCode = wizard.Exit();
    RegDeleteTreeA(HKEY_CURRENT_USER, appDefaults);
    EXPECT_TRUE(shown);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(Number("Passes"), 1u);
    EXPECT_EQ(Number("Confirm"), 1u);
}
