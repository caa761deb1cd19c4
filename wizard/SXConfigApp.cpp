/*
 * Runs the setup wizard as one modal sheet between InitInstance and ExitInstance, then has the
 * shell refresh the desktop folder. Commands go through this class's own map before the base class
 * sees them, which is how a Help click arrives at OnHelp. The help and refresh code both depend on
 * the shared profile for paths and for shell functions looked up at run time.
 */
#include "wizard/SXConfigApp.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "wizard/SetupWizard.h"
#include "wizard/WizardProfile.h"
#include "wizard/framework/PropertyPage.h"

const wiz::CommandEntry<CSXConfigApp> CSXConfigApp::kMessageMap[] = {
    {wiz::ID_HELP, 0, &CSXConfigApp::OnHelp},
};

bool CSXConfigApp::OnCmdMsg(UINT id, UINT code, bool query) {
    return wiz::DispatchCommand(*this, kMessageMap, id, code, query) || WinApp::OnCmdMsg(id, code, query);
}

BOOL CSXConfigApp::InitInstance() {
    CSetupWizard wizard("", nullptr, 0);
    // Set before DoModal, because the sheet takes its style from the header when it is created.
    wizard.header.dwFlags |= PSH_WIZARD;
    wizard.DoModal();
    return FALSE;
}

int CSXConfigApp::ExitInstance() {
    NotifyDesktopChanged();
    return WinApp::ExitInstance();
}

void CSXConfigApp::OnHelp() {
    // Only the installed help file: without an installation folder there is
    // none, and a file of that name in the current folder is not ours.
    const std::string folder = theProfile.GetAppPath();
    if (folder.empty()) return;
    const std::string file = folder + "\\Shredix.chm";
    if (theProfile.shellExecute) {
        theProfile.shellExecute(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void NotifyDesktopChanged() {
    using ChangeNotifyFn = void(WINAPI*)(LONG, UINT, LPCVOID, LPCVOID);
    ChangeNotifyFn changeNotify = nullptr;
    if (theProfile.shellLibrary)
        changeNotify = reinterpret_cast<ChangeNotifyFn>(GetProcAddress(theProfile.shellLibrary.get(), "SHChangeNotify"));
    char desktop[MAX_PATH];
    // Zero filling plus the size - 1 limit below keeps the text terminated: a path of 300
    // characters is cut to 259. An empty path leaves desktop[0] at zero, and no notification is
    // sent.
    std::memset(desktop, 0, sizeof desktop);
    const std::string path = theProfile.GetSpecialFolder(CSIDL_DESKTOP);
    std::strncpy(desktop, path.c_str(), sizeof desktop - 1);
    if (desktop[0] != '\0' && changeNotify) changeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, desktop, nullptr);
}
