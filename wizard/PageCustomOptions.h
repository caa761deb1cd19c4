// Step 2: which system folders and histories the Auto-Cleaner destroys, a
// look at each folder and at the other browsers' files, "Preview...", which
// lists what a run with the settings as they stand would destroy (saving
// nothing), and "RUN !", which saves the profile and starts the Auto-Cleaner
// at once.
#pragma once

#include <string>

#include "wizard/framework/BitmapButton.h"
#include "wizard/framework/PropertyPage.h"
#include "wizard/resource.h"

class CPageCustomOptions : public wiz::PropertyPage {
public:
    CPageCustomOptions() : PropertyPage(IDD_CUSTOM_OPTIONS) {}

    // Copies of the profile's item flags (0 or 1).
    int cleanTempFiles = 0;
    int cleanTempInternetFiles = 0;
    int cleanCookies = 0;
    int cleanHistory = 0;
    int cleanFavorites = 0;
    int cleanRecentFiles = 0;
    int cleanMediaPlayerList = 0;
    int cleanPictures = 0;
    int cleanRecycleBin = 0;
    int cleanAutoComplete = 0;
    int cleanFindFileHistory = 0;
    int cleanFindComputerHistory = 0;
    int cleanRunHistory = 0;
    int cleanNetworkPlaces = 0;

protected:
    void DoDataExchange(wiz::DataExchange& dx) override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    bool OnCmdMsg(UINT id, UINT code, bool query) override;

private:
    void OnFavorites();
    void OnPictures();
    void OnViewTempFiles();
    void OnViewTempInternetFiles();
    void OnViewRecycleBin();
    void OnViewCookies();
    void OnViewHistory();
    void OnViewFavorites();
    void OnViewRecentFiles();
    void OnViewPictures();
    void OnNetscapeCache();
    void OnFirefoxCache();
    void OnOperaCache();
    void OnNetscapeCookies();
    void OnFirefoxCookies();
    void OnOperaCookies();
    void OnNetscapeHistory();
    void OnFirefoxHistory();
    void OnOperaHistory();
    void OnNetscapeBookmarks();
    void OnFirefoxBookmarks();
    void OnPreview();
    void OnRun();

    // Asks about a ticked item whose loss cannot be undone; unticks it unless
    // the answer is Yes.
    void ConfirmRiskyItem(int id, const char* question);
    void ShowGlyphs(bool found, const int* ids, int count, UINT bitmap);

    static const wiz::CommandEntry<CPageCustomOptions> kMessageMap[];
    static const int kBrowserButtonCount = 11;
    wiz::BitmapButton browserButtons_[kBrowserButtonCount];
};
