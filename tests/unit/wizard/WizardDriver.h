// Drives the real wizard sheet from inside the test process: a thread timer
// fires inside the sheet's (and its message boxes') modal loops and runs the
// script's steps one per tick. Every action is posted, never sent, so no
// step ever waits inside a modal loop of its own. A script that has not
// finished in time closes what is open, so a test can fail but never hang.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "profile/ShredixConfig.h"
#include "support/Install.h"
#include "support/ProfileValues.h"
#include "support/LockedKey.h"
#include "support/TestFiles.h"
#include "wizard/SXConfigApp.h"
#include "wizard/SetupWizard.h"
#include "wizard/WizardProfile.h"
#include "wizard/resource.h"

namespace wizardtest {

// The sheet's own buttons.
const int kBackButton = 0x3023;
const int kNextButton = 0x3024;
const int kFinishButton = 0x3025;
const int kHelpButton = 9;

inline std::string WindowText(HWND window) {
    char text[2048] = {};
    if (window) GetWindowTextA(window, text, sizeof text);
    return text;
}

// A visible top-level window of this thread with the caption (any when caption is null).
inline HWND FindOwnWindow(const char* caption, bool wantSheet) {
    struct Search {
        const char* caption;
        bool wantSheet;
        HWND found;
        static BOOL CALLBACK Visit(HWND window, LPARAM param) {
            auto* s = reinterpret_cast<Search*>(param);
            if (!IsWindowVisible(window)) return TRUE;
            const bool isSheet = SendMessageA(window, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
            if (isSheet != s->wantSheet) return TRUE;
            if (s->caption && WindowText(window) != s->caption) return TRUE;
            s->found = window;
            return FALSE;
        }
    } search{caption, wantSheet, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        Search::Visit,
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline HWND Sheet() { return FindOwnWindow(nullptr, true); }
inline HWND Page() {
    HWND sheet = Sheet();
    return sheet ? reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
}
inline std::string SheetCaption() { return WindowText(Sheet()); }
// A dialog or message box of this thread (not the sheet).
inline HWND Dialog(const char* caption) { return FindOwnWindow(caption, false); }

inline HWND Item(int id) { return GetDlgItem(Page(), id); }
inline int Check(int id) { return static_cast<int>(SendMessageA(Item(id), BM_GETCHECK, 0, 0)); }
inline bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
inline std::string Text(int id) { return WindowText(Item(id)); }
inline void SetText(int id, const std::string& text) { SetWindowTextA(Item(id), text.c_str()); }
// A click as the user makes it: the control changes state and notifies the page.
inline void Click(int id) { PostMessageA(Item(id), BM_CLICK, 0, 0); }
inline void Notify(int id, int code) {
    PostMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
}
inline void Press(int psbtn) { PostMessageA(Sheet(), PSM_PRESSBUTTON, static_cast<WPARAM>(psbtn), 0); }
inline bool SheetButtonShown(int id) {
    HWND button = GetDlgItem(Sheet(), id);
    return button && IsWindowVisible(button) && IsWindowEnabled(button);
}

class Script {
public:
    using Step = std::function<bool()>;

    explicit Script(std::vector<Step> steps, DWORD limitMs = 45000)
        : steps_(std::move(steps)), limit_(limitMs), start_(GetTickCount()) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 40, OnTimer);
    }
    ~Script() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    bool finished() const { return next_ == steps_.size(); }
    // The number of the step that was waiting when time ran out (1-based), or 0.
    size_t stuckAt() const { return stuck_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        Script* self = current_;
        if (!self || self->running_) return;
        self->running_ = true;
        if (GetTickCount() - self->start_ > self->limit_) {
            if (!self->finished() && self->stuck_ == 0) self->stuck_ = self->next_ + 1;
            self->next_ = self->steps_.size();
            CloseEverything();
        } else if (!self->finished() && self->steps_[self->next_]()) {
            ++self->next_;
        }
        self->running_ = false;
    }
    static void CloseEverything() {
        if (HWND other = FindOwnWindow(nullptr, false)) PostMessageA(other, WM_CLOSE, 0, 0);
        else if (HWND sheet = Sheet()) PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    size_t stuck_ = 0;
    bool running_ = false;
    DWORD limit_;
    DWORD start_;
    UINT_PTR timer_ = 0;
    static inline Script* current_ = nullptr;
};

using Step = Script::Step;

// Runs the action once.
inline Step Do(std::function<void()> action) {
    return [action] {
        action();
        return true;
    };
}
// Waits until the condition holds.
inline Step Until(std::function<bool()> condition) { return condition; }
// Waits until the sheet shows the page with this caption and its buttons
// (posted on activation) have arrived.
inline Step OnPage(const std::string& caption) {
    auto ticks = std::make_shared<int>(0);
    return [caption, ticks] {
        if (SheetCaption() != caption || !Page()) return false;
        return ++*ticks > 2;
    };
}
// Waits for a message box or dialog with the caption, keeps its text (a
// message box's text is control 0xFFFF) and presses the button.
inline Step Answer(const std::string& caption, int button, std::string* text = nullptr) {
    return [caption, button, text] {
        HWND box = Dialog(caption.c_str());
        if (!box) return false;
        if (text) *text = WindowText(GetDlgItem(box, 0xFFFF));
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
        return true;
    };
}
// Lets a few ticks pass (for what a posted click brings about).
inline Step Pause(int ticks = 5) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// Records what the wizard asks the shell to do instead of doing it.
struct ShellCall {
    std::string verb, file, parameters, folder;
    int show;
};
class ShellRecorder {
public:
    ShellRecorder() : saved_(theProfile.shellExecute) {
        Calls().clear();
        theProfile.shellExecute = Record;
    }
    ~ShellRecorder() { theProfile.shellExecute = saved_; }
    static std::vector<ShellCall>& Calls() {
        static std::vector<ShellCall> calls;
        return calls;
    }

private:
    static HINSTANCE WINAPI Record(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
        Calls().push_back({verb ? verb : "", file ? file : "", parameters ? parameters : "", folder ? folder : "", show});
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
    }
    ShredixConfig::ShellExecuteAFn saved_;
};

// The user key of the profile.
const char* const kUserKey = "Software\\Quorvane Technologies\\Shredix";
inline void DeleteProfile() { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quorvane Technologies"); }
inline void SetNumber(const char* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}
inline void SetString(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}
using testsupport::ProfileValues;
inline std::string Number(DWORD value) {
    return std::to_string(REG_DWORD) + ":" + std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
inline std::string String(const std::string& value) {
    return std::to_string(REG_SZ) + ":" + value + std::string(1, '\0');
}

const char* const kCanKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\"
    "{6F3A2D95-1B7C-4E08-A4D2-93C5E71B0F68}";
const char* const kCanNotCreated = "Registry key for Shredix Can cannot be created!";
inline bool CanKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCanKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A fresh profile, an installation folder of the test's own, the shell
// recorded, and the wizard's application object.
class WizardTest : public testing::Test {
protected:
    void SetUp() override {
        DeleteProfile();
        SetInstallFolder(install.path());
        canExisted_ = CanKeyExists();
    }
    void TearDown() override {
        DeleteProfile();
        ClearInstallFolder();
        if (!canExisted_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kCanKey);
    }
    // The wizard as the program runs it; the script drives it.
    void RunWizard(Script& script) {
        app.InitInstance();
        EXPECT_TRUE(script.finished() && script.stuckAt() == 0) << "script stuck at step " << script.stuckAt();
    }
    void RunSheet(CSetupWizard& sheet, Script& script) {
        sheet.header.dwFlags |= PSH_WIZARD;
        sheet.DoModal();
        EXPECT_TRUE(script.finished() && script.stuckAt() == 0) << "script stuck at step " << script.stuckAt();
    }

    testsupport::TempDir install;
    ShellRecorder shell;
    CSXConfigApp app;

private:
    bool canExisted_ = false;
};

const std::string kStep1 = "Step 1: Welcome to Shredix";
const std::string kStep2 = "Step 2: Shredix Auto-Cleaner - System Folders";
const std::string kStep3 = "Step 3: Shredix Auto-Cleaner - Custom Items";
const std::string kStep4 = "Step 4: Shredix Auto-Cleaner - Disk Wiper";
const std::string kStep5 = "Step 5: Shredix Options";

}  // namespace wizardtest
