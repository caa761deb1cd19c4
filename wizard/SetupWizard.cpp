/*
 * Moves settings between the shared profile and the copies held by the options and finish pages.
 * Creating the window loads the profile and fills those copies; saving runs the same list of pairs
 * the other way and then writes the profile. A failed load or save is shown to the user and
 * reported to the caller.
 */
#include "wizard/SetupWizard.h"

#include "wizard/WizardProfile.h"
#include "wizard/framework/WinApp.h"

CSetupWizard::CSetupWizard(const char* caption, HWND parent, UINT startPage)
    : PropertySheetWnd(caption, parent, startPage) {
    AddPage(welcome);
    AddPage(customOptions);
    AddPage(customItems);
    AddPage(customDisks);
    AddPage(finish);
}

// The parameter types of the visitor decide the direction, with the const side as the source. A
// setting added to this list is therefore both loaded and saved.
template <class Visit>
void CSetupWizard::ForEachCopy(Visit visit) {
    ShredixConfig& p = theProfile;
    CPageCustomOptions& o = customOptions;
    visit(p.cleanTempFiles, o.cleanTempFiles);
    visit(p.cleanTempInternetFiles, o.cleanTempInternetFiles);
    visit(p.cleanCookies, o.cleanCookies);
    visit(p.cleanHistory, o.cleanHistory);
    visit(p.cleanFavorites, o.cleanFavorites);
    visit(p.cleanRecentFiles, o.cleanRecentFiles);
    visit(p.cleanMediaPlayerList, o.cleanMediaPlayerList);
    visit(p.cleanPictures, o.cleanPictures);
    visit(p.cleanRecycleBin, o.cleanRecycleBin);
    visit(p.cleanAutoComplete, o.cleanAutoComplete);
    visit(p.cleanFindFileHistory, o.cleanFindFileHistory);
    visit(p.cleanFindComputerHistory, o.cleanFindComputerHistory);
    visit(p.cleanRunHistory, o.cleanRunHistory);
    visit(p.cleanNetworkPlaces, o.cleanNetworkPlaces);
    CPageFinish& f = finish;
    visit(p.confirm, f.confirm);
    visit(p.showProgress, f.showProgress);
    visit(p.desktopCan, f.desktopCan);
    visit(p.writeLog, f.writeLog);
    visit(p.closeBrowser, f.closeBrowser);
    visit(p.passes, f.passes);
}

int CSetupWizard::OnCreate(CREATESTRUCTA* create) {
    std::string error;
    // Loading comes first, so a profile that cannot be read stops the window: -1 makes its
    // creation fail.
    if (!theProfile.Load(error)) {
        wiz::AppMessageBox(GetSafeHwnd(), error, MB_OK);
        return -1;
    }
    if (PropertySheetWnd::OnCreate(create) == -1) return -1;
    ForEachCopy([](const int& field, int& copy) { copy = field; });
    return 0;
}

void CSetupWizard::CopyPagesToProfile() {
    ForEachCopy([](int& field, const int& copy) { field = copy; });
}

bool CSetupWizard::SaveProfile() {
    // The profile in memory keeps the new values even when writing them fails below.
    CopyPagesToProfile();
    std::string error;
    if (!theProfile.Save(error)) {
        wiz::AppMessageBox(GetSafeHwnd(), error, MB_OK);
        return false;
    }
    return true;
}
