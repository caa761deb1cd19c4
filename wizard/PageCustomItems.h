// Step 3: the custom files, folders and patterns the Auto-Cleaner destroys,
// typed, picked in the folder browser or the file dialog, and removed.
#pragma once

#include <string>

#include "wizard/framework/FolderBrowser.h"
#include "wizard/framework/PropertyPage.h"
#include "wizard/resource.h"

class CPageCustomItems : public wiz::PropertyPage {
public:
    CPageCustomItems() : PropertyPage(IDD_CUSTOM_ITEMS) {}

    // The text of the item box.
    std::string itemText;

    // True when an entry of the list equals text byte for byte.
    bool IsInList(const std::string& text) const;
    // The chosen folder's path, or empty.
    std::string BrowseForFolder();
    // Lets the user pick files (in startPath's folder) and adds the new ones.
    void BrowseForFiles(const std::string& startPath);
    // The path up to and including its last "\" or "/"; empty without one.
    static std::string FolderPartOf(const std::string& path);
    // Why an item cannot be kept in the profile (not a full path, a drive,
    // too long, ...), or empty when it can.
    static std::string ItemProblem(const std::string& item);
    // True for an item that can be kept; otherwise tells the user why not,
    // naming it as it was typed.
    bool Accepts(const std::string& item, const std::string& typed);
    // The profile's custom items become the list, in its order.
    void StoreItems();

protected:
    void DoDataExchange(wiz::DataExchange& dx) override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    bool OnCmdMsg(UINT id, UINT code, bool query) override;

private:
    void OnAdd();
    void OnBrowseFolder();
    void OnBrowseFile();
    void OnRemove();
    void OnSelChange();
    void OnDblClk();

    static const wiz::CommandEntry<CPageCustomItems> kMessageMap[];
    wiz::ListBox list_;
    wiz::BrowseForFolderFn browseForFolder_ = nullptr;
    wiz::PathFromIDListFn pathFromIDList_ = nullptr;
};
