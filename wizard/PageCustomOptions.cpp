/*
 * Links the step's check boxes to the page's flags, and its buttons to handlers that open a
 * location, preview a run or start one. Commands arrive through OnCmdMsg and the message map,
 * while the boxes' states reach the flags through DoDataExchange. The handlers that need current
 * flags therefore call UpdateData(TRUE) before anything else. OnPreview and OnRun then turn to the
 * wizard sheet: the one copies the pages into the shared theProfile, the other has it saved.
 * OnSetActive disables the controls whose browser or location the profile does not know.
 */
#include "wizard/PageCustomOptions.h"

#include "profile/SettingsText.h"
#include "wizard/PreviewDialog.h"
#include "wizard/SetupWizard.h"
#include "wizard/ShellActions.h"
#include "wizard/WizardProfile.h"

// Only Favorites and Pictures have a handler among the check boxes, because ticking them asks a
// question. The other boxes need no entry: their state is read at the next data exchange.
const wiz::CommandEntry<CPageCustomOptions> CPageCustomOptions::kMessageMap[] = {
    {IDC_FAVORITES, BN_CLICKED, &CPageCustomOptions::OnFavorites},
    {IDC_PICTURES, BN_CLICKED, &CPageCustomOptions::OnPictures},
    {IDC_VIEW_TEMP_FILES, BN_CLICKED, &CPageCustomOptions::OnViewTempFiles},
    {IDC_VIEW_TEMP_INTERNET_FILES, BN_CLICKED, &CPageCustomOptions::OnViewTempInternetFiles},
    {IDC_VIEW_RECYCLE_BIN, BN_CLICKED, &CPageCustomOptions::OnViewRecycleBin},
    {IDC_VIEW_COOKIES, BN_CLICKED, &CPageCustomOptions::OnViewCookies},
    {IDC_VIEW_HISTORY, BN_CLICKED, &CPageCustomOptions::OnViewHistory},
    {IDC_VIEW_FAVORITES, BN_CLICKED, &CPageCustomOptions::OnViewFavorites},
    {IDC_VIEW_RECENT_FILES, BN_CLICKED, &CPageCustomOptions::OnViewRecentFiles},
    {IDC_VIEW_PICTURES, BN_CLICKED, &CPageCustomOptions::OnViewPictures},
    {IDC_PREVIEW, BN_CLICKED, &CPageCustomOptions::OnPreview},
    {IDC_RUN, BN_CLICKED, &CPageCustomOptions::OnRun},
    {IDC_NETSCAPE_CACHE, BN_CLICKED, &CPageCustomOptions::OnNetscapeCache},
    {IDC_FIREFOX_CACHE, BN_CLICKED, &CPageCustomOptions::OnFirefoxCache},
    {IDC_OPERA_CACHE, BN_CLICKED, &CPageCustomOptions::OnOperaCache},
    {IDC_NETSCAPE_COOKIES, BN_CLICKED, &CPageCustomOptions::OnNetscapeCookies},
    {IDC_FIREFOX_COOKIES, BN_CLICKED, &CPageCustomOptions::OnFirefoxCookies},
    {IDC_OPERA_COOKIES, BN_CLICKED, &CPageCustomOptions::OnOperaCookies},
    {IDC_NETSCAPE_HISTORY, BN_CLICKED, &CPageCustomOptions::OnNetscapeHistory},
    {IDC_FIREFOX_HISTORY, BN_CLICKED, &CPageCustomOptions::OnFirefoxHistory},
    {IDC_OPERA_HISTORY, BN_CLICKED, &CPageCustomOptions::OnOperaHistory},
    {IDC_NETSCAPE_BOOKMARKS, BN_CLICKED, &CPageCustomOptions::OnNetscapeBookmarks},
    {IDC_FIREFOX_BOOKMARKS, BN_CLICKED, &CPageCustomOptions::OnFirefoxBookmarks},
};

// The base class is asked only when this page's map does not take the command, so an entry in the
// map wins over the base's handling of the same id.
bool CPageCustomOptions::OnCmdMsg(UINT id, UINT code, bool query) {
    return wiz::DispatchCommand(*this, kMessageMap, id, code, query) || PropertyPage::OnCmdMsg(id, code, query);
}

// Runs in both directions: UpdateData(TRUE) takes the controls into the fields, UpdateData(FALSE)
// puts the fields into the controls. A new flag needs its line here or the box and the field drift
// apart.
void CPageCustomOptions::DoDataExchange(wiz::DataExchange& dx) {
    // The eleven button ids must be consecutive from IDC_NETSCAPE_CACHE, since button i is bound
    // to that id plus i. ShowGlyphs relies on the same numbering to get back from an id to its
    // button.
    for (int i = 0; i < kBrowserButtonCount; ++i) wiz::ExchangeControl(dx, IDC_NETSCAPE_CACHE + i, browserButtons_[i]);
    wiz::ExchangeCheck(dx, IDC_TEMP_FILES, cleanTempFiles);
    wiz::ExchangeCheck(dx, IDC_TEMP_INTERNET_FILES, cleanTempInternetFiles);
    wiz::ExchangeCheck(dx, IDC_COOKIES, cleanCookies);
    wiz::ExchangeCheck(dx, IDC_HISTORY, cleanHistory);
    wiz::ExchangeCheck(dx, IDC_FAVORITES, cleanFavorites);
    wiz::ExchangeCheck(dx, IDC_RECENT_FILES, cleanRecentFiles);
    wiz::ExchangeCheck(dx, IDC_MEDIA_PLAYER_LIST, cleanMediaPlayerList);
    wiz::ExchangeCheck(dx, IDC_PICTURES, cleanPictures);
    wiz::ExchangeCheck(dx, IDC_RECYCLE_BIN, cleanRecycleBin);
    wiz::ExchangeCheck(dx, IDC_AUTO_COMPLETE, cleanAutoComplete);
    wiz::ExchangeCheck(dx, IDC_FIND_FILE_HISTORY, cleanFindFileHistory);
    wiz::ExchangeCheck(dx, IDC_FIND_COMPUTER_HISTORY, cleanFindComputerHistory);
    wiz::ExchangeCheck(dx, IDC_RUN_HISTORY, cleanRunHistory);
    wiz::ExchangeCheck(dx, IDC_NETWORK_PLACES, cleanNetworkPlaces);
}

// Handles one browser's buttons: a found browser gets its picture on each, a missing one has them
// disabled. The index is the id less IDC_NETSCAPE_CACHE and is not checked, so ids may hold
// browser button ids only.
void CPageCustomOptions::ShowGlyphs(bool found, const int* ids, int count, UINT bitmap) {
    for (int i = 0; i < count; ++i) {
        wiz::BitmapButton& button = browserButtons_[ids[i] - IDC_NETSCAPE_CACHE];
        if (found) {
            button.LoadBitmaps(bitmap);
        } else {
            EnableItem(ids[i], false);
        }
    }
}

BOOL CPageCustomOptions::OnSetActive() {
    static const int netscape[] = {IDC_NETSCAPE_CACHE, IDC_NETSCAPE_BOOKMARKS, IDC_NETSCAPE_COOKIES,
                                   IDC_NETSCAPE_HISTORY};
    static const int firefox[] = {IDC_FIREFOX_BOOKMARKS, IDC_FIREFOX_COOKIES, IDC_FIREFOX_HISTORY,
                                  IDC_FIREFOX_CACHE};
    static const int opera[] = {IDC_OPERA_COOKIES, IDC_OPERA_HISTORY, IDC_OPERA_CACHE};
    // The counts must match the arrays above: 4 + 4 + 3 makes the 11 buttons of
    // kBrowserButtonCount. Opera has three because there is no bookmarks button for it.
    ShowGlyphs(theProfile.netscapeFound != FALSE, netscape, 4, IDB_NETSCAPE);
    ShowGlyphs(theProfile.firefoxFound != FALSE, firefox, 4, IDB_FIREFOX);
    ShowGlyphs(theProfile.operaFound != FALSE, opera, 3, IDB_OPERA);

    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);

    // Items whose location this machine lacks cannot be chosen; their
    // stored flags stay as they are.
    ShredixConfig& p = theProfile;
    // Pairs each location with the controls that depend on it: the check box, then the View
    // button, or 0 where the item has none. The table is not static, so the profile is asked for
    // the locations again at each activation.
    const struct {
        std::string location;
        int ids[2];
    } availability[] = {
        {p.GetTempFolder(), {IDC_TEMP_FILES, IDC_VIEW_TEMP_FILES}},
        {p.GetTempInternetFilesFolder(), {IDC_TEMP_INTERNET_FILES, IDC_VIEW_TEMP_INTERNET_FILES}},
        {p.GetRecycleBinMarker(), {IDC_RECYCLE_BIN, IDC_VIEW_RECYCLE_BIN}},
        {p.GetCookiesFolder(), {IDC_COOKIES, IDC_VIEW_COOKIES}},
        {p.GetHistoryFolder(), {IDC_HISTORY, IDC_VIEW_HISTORY}},
        {p.GetFavoritesFolder(), {IDC_FAVORITES, IDC_VIEW_FAVORITES}},
        {p.GetRecentFolder(), {IDC_RECENT_FILES, IDC_VIEW_RECENT_FILES}},
        {p.GetPicturesFolder(), {IDC_PICTURES, IDC_VIEW_PICTURES}},
        {p.GetMediaPlayerItem(), {IDC_MEDIA_PLAYER_LIST, 0}},
        {p.GetAutoCompleteItem(), {IDC_AUTO_COMPLETE, 0}},
        {p.GetNetHoodFolder(), {IDC_NETWORK_PLACES, 0}},
    };
    for (const auto& item : availability) {
        // An empty location means the item is not available here. A known one leaves its controls
        // as they are; nothing in this loop enables a control again.
        if (!item.location.empty()) continue;
        // The 0 that stands for "no View button" must be skipped, as it is not a control's id.
        for (int id : item.ids)
            if (id != 0) EnableItem(id, false);
    }
    return PropertyPage::OnSetActive();
}

// The result names the page to show next by its dialog id, so the order of the steps is set in
// these handlers.
LRESULT CPageCustomOptions::OnWizardBack() { return IDD_WELCOME; }

LRESULT CPageCustomOptions::OnWizardNext() { return IDD_CUSTOM_ITEMS; }

// Works on the control, not on the flag, which follows at the next UpdateData(TRUE). A box found
// unticked returns without a question, so clearing one never asks. Any answer but IDYES, including
// the 0 of a message box that failed, unticks the box.
void CPageCustomOptions::ConfirmRiskyItem(int id, const char* question) {
    if (IsDlgButtonChecked(hwnd_, id) != BST_CHECKED) return;
    if (MessageBoxA(hwnd_, question, "Confirmation", MB_YESNO) != IDYES) CheckDlgButton(hwnd_, id, BST_UNCHECKED);
}

void CPageCustomOptions::OnFavorites() {
    ConfirmRiskyItem(IDC_FAVORITES,
                     "Favorites/Bookmarks recovery would not be possible after Auto-Cleaner run.\n\nAre you sure?");
}

void CPageCustomOptions::OnPictures() {
    ConfirmRiskyItem(IDC_PICTURES, "My Pictures recovery would not be possible after Auto-Cleaner run.\n\nAre you sure? ");
}

// The View handlers ask the profile for the location at the click. OnSetActive uses the same
// getters to disable the buttons whose location is empty.
void CPageCustomOptions::OnViewTempFiles() { ExploreFolder(theProfile.GetTempFolder()); }
void CPageCustomOptions::OnViewTempInternetFiles() { ExploreFolder(theProfile.GetTempInternetFilesFolder()); }
void CPageCustomOptions::OnViewRecycleBin() { ExploreFolder(theProfile.GetRecycleBinMarker()); }
void CPageCustomOptions::OnViewCookies() { ExploreFolder(theProfile.GetCookiesFolder()); }
void CPageCustomOptions::OnViewHistory() { ExploreFolder(theProfile.GetHistoryFolder()); }
void CPageCustomOptions::OnViewFavorites() { ExploreFolder(theProfile.GetFavoritesFolder()); }
void CPageCustomOptions::OnViewRecentFiles() { ExploreFolder(theProfile.GetRecentFolder()); }
void CPageCustomOptions::OnViewPictures() { ExploreFolder(theProfile.GetPicturesFolder()); }

// The caches are opened as folders, the remaining browser items as single files.
void CPageCustomOptions::OnNetscapeCache() { ExploreFolder(theProfile.netscapeCache); }
void CPageCustomOptions::OnFirefoxCache() { ExploreFolder(theProfile.firefoxCache); }
void CPageCustomOptions::OnOperaCache() { ExploreFolder(theProfile.operaCache); }
void CPageCustomOptions::OnNetscapeCookies() { OpenFile(theProfile.netscapeCookies); }
void CPageCustomOptions::OnFirefoxCookies() { OpenFile(theProfile.firefoxCookies); }
// Opera's cookies and the three histories go to Notepad, the other browser files to OpenFile.
void CPageCustomOptions::OnOperaCookies() { OpenInNotepad(theProfile.operaCookies); }
void CPageCustomOptions::OnNetscapeHistory() { OpenInNotepad(theProfile.netscapeHistory); }
void CPageCustomOptions::OnFirefoxHistory() { OpenInNotepad(theProfile.firefoxHistory); }
void CPageCustomOptions::OnOperaHistory() { OpenInNotepad(theProfile.operaHistory); }
void CPageCustomOptions::OnNetscapeBookmarks() { OpenFile(theProfile.netscapeBookmarks); }
void CPageCustomOptions::OnFirefoxBookmarks() { OpenFile(theProfile.firefoxBookmarks); }

void CPageCustomOptions::OnPreview() {
    // The pages' settings as they stand, unsaved edits included; the profile
    // in the registry stays as it is.
    UpdateData(TRUE);
    // The cast is unchecked: this page must sit in a CSetupWizard, here and in OnRun.
    CSetupWizard* wizard = static_cast<CSetupWizard*>(GetSheet());
    // Must come after UpdateData, which refreshes this page's flags, and before SettingsText,
    // which reads theProfile. It changes the profile in memory.
    wizard->CopyPagesToProfile();
    CPreviewDialog preview(theProfile.GetAppPath(), SettingsText(theProfile));
    preview.DoModal(wizard->GetSafeHwnd());
}

void CPageCustomOptions::OnRun() {
    UpdateData(TRUE);
    // A failed save ends the command here, so the Auto-Cleaner is not started after it.
    if (!static_cast<CSetupWizard*>(GetSheet())->SaveProfile()) return;
    StartAutoCleaner();
}
