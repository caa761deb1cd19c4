/*
 * Holds the process-wide application pointer and resource module, and takes the program from start
 * to exit code. Run sets the resource module before InitInstance, so code called from there
 * already loads from it.
 */
#include "wizard/framework/WinApp.h"

namespace wiz {
namespace {

WinApp* currentApp = nullptr;
HINSTANCE resourceInstance = nullptr;

// The string resource that names an application.
const UINT kAppTitleString = 57344;

}  // namespace

WinApp::WinApp() { currentApp = this; }

WinApp::~WinApp() {
    // Destroying an older object must not unregister a newer one.
    if (currentApp == this) currentApp = nullptr;
}

int WinApp::Run(HINSTANCE instance) {
    SetResourceInstance(instance);
    if (InitInstance()) {
        MSG message;
        // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return ExitInstance();
}

std::string WinApp::Title() const {
    char text[MAX_PATH] = {};
    if (LoadStringA(ResourceInstance(), kAppTitleString, text, sizeof text) > 0) return text;
    if (GetModuleFileNameA(nullptr, text, sizeof text) == 0) return std::string();
    std::string name = text;
    // Without a separator, npos + 1 wraps to 0 and the whole name stays. "C:\Apps\setup.v2.exe"
    // becomes "setup.v2.exe", then "setup.v2".
    name = name.substr(name.find_last_of("\\/") + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

WinApp* CurrentApp() { return currentApp; }

HINSTANCE ResourceInstance() { return resourceInstance ? resourceInstance : GetModuleHandleA(nullptr); }

void SetResourceInstance(HINSTANCE instance) { resourceInstance = instance; }

int AppMessageBox(HWND owner, const std::string& text, UINT type) {
    const std::string title = currentApp ? currentApp->Title() : std::string();
    return MessageBoxA(owner, text.c_str(), title.c_str(), type);
}

}  // namespace wiz
