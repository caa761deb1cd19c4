// Closing the browser's windows before the Auto-Cleaner destroys what they
// keep open.
#include "shredix/app/ShredixApp.h"

namespace {

// Pause between two close requests.
const DWORD kRequestPauseMs = 300;
// Requests to one window that stays open, beyond the first.
const int kMaxRepeats = 5;
// How long one close request may take before the window counts as hung.
const UINT kRequestTimeoutMs = 5000;

}  // namespace

bool ShredixApp::CloseBrowserWindows(const char* windowClass) {
    HWND window = FindWindowA(windowClass, nullptr);
    int repeats = 0;
    while (window) {
        DWORD_PTR answer = 0;
        const LRESULT sent = SendMessageTimeoutA(window, WM_SYSCOMMAND, SC_CLOSE, 0,
                                                 SMTO_ABORTIFHUNG, kRequestTimeoutMs, &answer);
        // A window that does not answer keeps the request queued; asking again
        // cannot help, and waiting for it would hold the run for good.
        if (!sent && IsWindow(window)) break;
        WaitForSingleObject(GetCurrentThread(), kRequestPauseMs);

        const HWND next = FindWindowA(windowClass, nullptr);
        if (next == window) {
            if (++repeats > kMaxRepeats) break;
        } else {
            repeats = 0;
        }
        window = next;
    }
    return true;
}
