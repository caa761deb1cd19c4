// Runs the built SHREDIX.EXE as a separate process, answering the dialogs it
// opens, and prepares the profile it reads.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

inline std::string BuiltProgram(const char* relative) {
    const char* bin = std::getenv("SHREDIX_BIN");
    return std::string(bin ? bin : ".") + "\\" + relative;
}

struct ProgramResult {
    DWORD exitCode = 0xFFFFFFFF;
    bool finished = false;
    std::vector<std::string> dialogs;  // "caption|text" of every dialog answered
    std::vector<std::string> windows;  // captions of every window seen, once each
    std::vector<std::string> listed;   // entries of every confirmation list shown
};

// Answers the dialog boxes of the process with the given button ids in turn;
// the last one answers every dialog after it.
class DialogAnswerer {
public:
    // Entries of a confirmation list whose text is in `untick` are unticked
    // (clicked) before the dialog is answered.
    DialogAnswerer(DWORD processId, std::vector<int> buttons, std::vector<std::string> untick = {})
        : processId_(processId), buttons_(std::move(buttons)), untick_(std::move(untick)) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~DialogAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::vector<std::string> Windows() {
        std::lock_guard<std::mutex> lock(mutex_);
        return windows_;
    }
    std::vector<std::string> Listed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return listed_;
    }

private:
    struct Search {
        DialogAnswerer* self;
        HWND found;
    };
    static BOOL CALLBACK Visit(HWND window, LPARAM param) {
        auto* search = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        char cls[64] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (pid != search->self->processId_ || !IsWindowVisible(window)) return TRUE;
        char caption[256] = {};
        GetWindowTextA(window, caption, sizeof caption);
        search->self->NoteWindow(caption);
        // Only the program's own dialogs and message boxes are answered; the
        // progress dialog is left to run.
        const std::string title = caption;
        if (std::string(cls) == "#32770" && (title == "Shredix Confirm" || title == "Shredix Message" ||
                                              title == "Error" || title == "Shredix")) {
            search->found = window;
        }
        return TRUE;
    }
    void NoteWindow(const std::string& caption) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& seen : windows_) {
            if (seen == caption) return;
        }
        windows_.push_back(caption);
    }
    void Loop() {
        while (!stop_) {
            Search search{this, nullptr};
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                char caption[256] = {}, text[1024] = {};
                GetWindowTextA(search.found, caption, sizeof caption);
                // The program's dialogs show their text in control 1002, message boxes in 0xFFFF.
                HWND label = GetDlgItem(search.found, 1002);
                if (!label) label = GetDlgItem(search.found, 0xFFFF);
                if (label) GetWindowTextA(label, text, sizeof text);
                if (std::string(caption) == "Shredix Confirm") ReadAndUntick(search.found);
                size_t answered = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    answered = seen_.size();
                    seen_.push_back(std::string(caption) + "|" + text);
                }
                const int button = buttons_.empty() ? IDOK : buttons_[std::min(answered, buttons_.size() - 1)];
                PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                Sleep(300);
            }
            Sleep(50);
        }
    }

    // The confirmation's list (control 1001): every entry noted; a click on an
    // entry (its caret, then the list's selection notice) swaps its tick.
    void ReadAndUntick(HWND dialog) {
        HWND list = GetDlgItem(dialog, 1001);
        const LRESULT count = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < count; ++i) {
            // Wide across processes: the narrow text is not carried over whole.
            wchar_t wide[1024] = {};
            if (SendMessageW(list, LB_GETTEXTLEN, i, 0) >= 1024) continue;
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide));
            char text[4096] = {};
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                listed_.push_back(text);
            }
            if (std::find(untick_.begin(), untick_.end(), text) == untick_.end()) continue;
            SendMessageA(list, LB_SETCARETINDEX, i, FALSE);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1001, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
        }
    }

    DWORD processId_;
    std::vector<int> buttons_;
    std::vector<std::string> untick_;
    std::vector<std::string> listed_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> seen_;
    std::vector<std::string> windows_;
    std::thread thread_;
};

// Starts the program with one argument in the given folder and waits for it,
// answering its dialogs with the buttons given, in turn.
inline ProgramResult RunProgram(const std::string& exe, const std::string& argument,
                                const std::string& folder, std::vector<int> answers,
                                DWORD timeoutMs = 60000, std::vector<std::string> untick = {}) {
    ProgramResult result;
    std::string commandLine = "\"" + exe + "\"";
    if (!argument.empty()) commandLine += " " + argument;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        return result;
    }
    {
        DialogAnswerer answerer(process.dwProcessId, std::move(answers), std::move(untick));
        result.finished = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!result.finished) TerminateProcess(process.hProcess, 99);
        result.dialogs = answerer.Seen();
        result.windows = answerer.Windows();
        result.listed = answerer.Listed();
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

// The same, answering every dialog with one button.
inline ProgramResult RunProgram(const std::string& exe, const std::string& argument,
                                const std::string& folder, int answerButton = IDOK,
                                DWORD timeoutMs = 60000) {
    return RunProgram(exe, argument, folder, std::vector<int>{answerButton}, timeoutMs);
}

// The main program's profile values.
inline void SetProfileNumber(const char* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quorvane Technologies\\Shredix", 0, nullptr,
                        0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

}  // namespace testsupport
