// The progress operations of the user interface, on the shell's progress dialog.
#include <windows.h>

#include <string>
#include <vector>

#include "shredix/ui/ModuleInstance.h"
#include "shredix/ui/ShredixGUI.h"
#include "shredix/ui/resource.h"

namespace {

const DWORD kNoTime = 0x4;    // PROGDLG_NOTIME
const DWORD kAutoTime = 0x2;  // PROGDLG_AUTOTIME

}  // namespace

bool ShredixGUI::ProgressCanBeShown() {
    if (windowsAvailable < 0) {
        // The shell's dialog waits for its window without end when there is
        // no display to put it on (Wine without an X display), while a plain
        // window of our own is refused at once: a hidden one tells which.
        HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     ResourceModule(), nullptr);
        windowsAvailable = probe ? 1 : 0;
        if (probe) DestroyWindow(probe);
    }
    return windowsAvailable == 1;
}

void ShredixGUI::StartProgress(bool wiping) {
    if (progressDialog) StopProgress();
    if (!ProgressCanBeShown()) return;
    if (FAILED(CoCreateInstance(CLSID_ProgressDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IProgressDialog, progressDialog.put_void()))) {
        progressDialog.reset();
        return;
    }
    progressDialog->SetCancelMsg(L"Please, wait while the current operation is stopping ...", nullptr);
    progressDialog->SetTitle(wiping ? L"Shredix Wiping..." : L"Shredixing...");
    progressDialog->SetLine(2, L"Step 1: Preparing...", FALSE, nullptr);
    if (HINSTANCE instance = ResourceModule()) progressDialog->SetAnimation(instance, IDA_PROGRESS);
    progressDialog->StartProgressDialog(nullptr, nullptr, wiping ? kNoTime : kAutoTime, nullptr);
}

void ShredixGUI::SetProgress(int completed, int total, const std::string& text) {
    if (!progressDialog) return;
    // Longer step texts are cut to what the line holds.
    const int length = static_cast<int>(text.size() < kMaxStepText ? text.size() : kMaxStepText);
    wchar_t wide[kMaxStepText + 1] = {};
    const int converted = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.data(), length, wide,
                                              static_cast<int>(kMaxStepText));
    wide[converted > 0 ? converted : 0] = L'\0';
    progressDialog->SetLine(2, wide, FALSE, nullptr);
    progressDialog->SetProgress(static_cast<DWORD>(completed), static_cast<DWORD>(total));
}

bool ShredixGUI::IsCancelled() { return progressDialog && progressDialog->HasUserCancelled() == 1; }

void ShredixGUI::StopProgress() {
    if (!progressDialog) return;
    progressDialog->StopProgressDialog();
    progressDialog.reset();
}
