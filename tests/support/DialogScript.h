// Drives the dialogs that the code under test opens on this thread: a thread
// timer fires inside their modal loops and runs the next scripted step
// against the topmost dialog of this process with the given caption.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class DialogScript {
public:
    using Step = std::function<void(HWND dialog)>;

    // Steps run one per tick once a window with the caption exists.
    DialogScript(std::string caption, std::vector<Step> steps)
        : caption_(std::move(caption)), steps_(std::move(steps)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 60, OnTimer);
    }
    ~DialogScript() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    bool finished() const { return next_ == steps_.size(); }

private:
    static HWND FindOwnDialog(const std::string& caption) {
        struct Search {
            const std::string* caption;
            HWND found;
            static BOOL CALLBACK Visit(HWND window, LPARAM param) {
                auto* s = reinterpret_cast<Search*>(param);
                char text[256] = {};
                GetWindowTextA(window, text, sizeof text);
                if (*s->caption == text && IsWindowVisible(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            }
        } search{&caption, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            Search::Visit,
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        DialogScript* self = current_;
        if (!self || self->finished() || self->running_) return;
        HWND dialog = FindOwnDialog(self->caption_);
        if (!dialog) return;
        self->running_ = true;
        self->steps_[self->next_++](dialog);
        self->running_ = false;
    }

    std::string caption_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool running_ = false;
    UINT_PTR timer_ = 0;
    static inline DialogScript* current_ = nullptr;
};

// Clicks the list entry at index as the mouse would.
inline void ClickEntry(HWND list, int index) {
    RECT rect = {};
    SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    const LPARAM at = MAKELPARAM(rect.left + 20, (rect.top + rect.bottom) / 2);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
}

inline void PressKey(HWND window, WPARAM key) {
    SendMessageA(window, WM_KEYDOWN, key, 0);
    SendMessageA(window, WM_KEYUP, key, 0);
}

inline void PushButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace testsupport
