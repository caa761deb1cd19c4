/*
 * Lets the user build a list of paths and file patterns, held in the list box while the page is
 * shown: OnSetActive loads it from theProfile.customItems, and Back or Next stores it there. Text
 * typed or chosen with the folder browser goes through the edit box and OnAdd, while files picked
 * in the file dialog enter the list directly. Both ways pass the check in Accepts and use IsInList
 * to keep duplicates out.
 */
#include "wizard/PageCustomItems.h"

#include <commdlg.h>

#include "shredix/engine/TargetResolver.h"
#include "wizard/WizardProfile.h"
#include "wizard/framework/FileDialog.h"
#include "wizard/framework/WinApp.h"

const wiz::CommandEntry<CPageCustomItems> CPageCustomItems::kMessageMap[] = {
    {IDC_ADD, BN_CLICKED, &CPageCustomItems::OnAdd},
    {IDC_BROWSE_FOLDER, BN_CLICKED, &CPageCustomItems::OnBrowseFolder},
    {IDC_BROWSE_FILE, BN_CLICKED, &CPageCustomItems::OnBrowseFile},
    {IDC_REMOVE, BN_CLICKED, &CPageCustomItems::OnRemove},
    {IDC_ITEM_LIST, LBN_SELCHANGE, &CPageCustomItems::OnSelChange},
    {IDC_ITEM_LIST, LBN_DBLCLK, &CPageCustomItems::OnDblClk},
};

bool CPageCustomItems::OnCmdMsg(UINT id, UINT code, bool query) {
    return wiz::DispatchCommand(*this, kMessageMap, id, code, query) || PropertyPage::OnCmdMsg(id, code, query);
}

void CPageCustomItems::DoDataExchange(wiz::DataExchange& dx) {
    wiz::ExchangeControl(dx, IDC_ITEM_LIST, list_);
    wiz::ExchangeText(dx, IDC_ITEM_TEXT, itemText);
}

BOOL CPageCustomItems::OnSetActive() {
    // Both pointers stay null without the shell library or its exports, and the folder button is
    // then disabled.
    browseForFolder_ = nullptr;
    pathFromIDList_ = nullptr;
    if (theProfile.shellLibrary) {
        HMODULE shell = theProfile.shellLibrary.get();
        pathFromIDList_ = reinterpret_cast<wiz::PathFromIDListFn>(GetProcAddress(shell, "SHGetPathFromIDListA"));
        browseForFolder_ = reinterpret_cast<wiz::BrowseForFolderFn>(GetProcAddress(shell, "SHBrowseForFolderA"));
    }
    list_.ResetContent();
    for (const std::string& item : theProfile.customItems) list_.AddString(item);
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (!browseForFolder_ || !pathFromIDList_) EnableItem(IDC_BROWSE_FOLDER, false);
    return PropertyPage::OnSetActive();
}

LRESULT CPageCustomItems::OnWizardBack() {
    StoreItems();
    return IDD_CUSTOM_OPTIONS;
}

LRESULT CPageCustomItems::OnWizardNext() {
    StoreItems();
    return IDD_CUSTOM_DISKS;
}

void CPageCustomItems::StoreItems() {
    theProfile.customItems.clear();
    const int count = list_.GetCount();
    for (int i = 0; i < count; ++i) theProfile.customItems.push_back(list_.GetText(i));
}

// Compares exactly, so paths differing only in letter case count as different items.
bool CPageCustomItems::IsInList(const std::string& text) const {
    const int count = list_.GetCount();
    for (int i = 0; i < count; ++i)
        if (list_.GetText(i) == text) return true;
    return false;
}

// Returns an empty string for an acceptable item, otherwise a reason worded to end the sentence
// that Accepts builds after "can not be added: ".
std::string CPageCustomItems::ItemProblem(const std::string& item) {
    // The profile keeps each item in 255 bytes with its terminating zero.
    const size_t kLongestItem = 254;
    if (item.size() > kLongestItem) return "it is longer than 254 characters";
    return CheckTargetText(item, TargetSource::Item);
}

// The message quotes typed, since OnAdd may have appended a pattern the user never entered.
bool CPageCustomItems::Accepts(const std::string& item, const std::string& typed) {
    const std::string problem = ItemProblem(item);
    if (problem.empty()) return true;
    const std::string text = typed + "\n\ncan not be added: " + problem + ".";
    wiz::AppMessageBox(hwnd_, text.c_str(), MB_OK);
    return false;
}

std::string CPageCustomItems::FolderPartOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

void CPageCustomItems::OnAdd() {
    UpdateData(TRUE);
    if (itemText.empty()) return;
    const std::string typed = itemText;
    // An existing folder stands for its temporary files.
    const DWORD attributes = GetFileAttributesA(itemText.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        itemText.find_first_of("*?") == std::string::npos) {
        const char last = itemText.back();
        itemText += (last == '\\' || last == '/') ? "*.tmp" : "\\*.tmp";
    }
    // Only a full path is kept: the Auto-Cleaner runs from wherever it is
    // started, and a drive is wiped from the drives page, never emptied.
    if (!Accepts(itemText, typed)) return;
    // Tested on the completed pattern, the form in which items are stored. A refusal or duplicate
    // returns before UpdateData(FALSE), so the edit box keeps what the user typed.
    if (IsInList(itemText)) {
        wiz::AppMessageBox(hwnd_, "Item is already in the list!", MB_OK);
        return;
    }
    list_.AddString(itemText);
    itemText.clear();
    UpdateData(FALSE);
}

std::string CPageCustomItems::BrowseForFolder() {
    const std::string path = wiz::BrowseForFolder(browseForFolder_, pathFromIDList_, hwnd_, "Please, select a folder:", 0);
    // Network and virtual places have no drive letter: not offered.
    if (path.empty() || path[0] < 'A' || path[0] > 'Z') return std::string();
    return path;
}

void CPageCustomItems::OnBrowseFolder() {
    const std::string folder = BrowseForFolder();
    if (folder.empty()) return;
    // A drive's root already ends in its separator: "C:\*.*", not "C:\\*.*".
    const char last = folder.back();
    const std::string pattern = folder + ((last == '\\' || last == '/') ? "*.*" : "\\*.*");
    // Only fills the edit box; the user still has to press Add, where the wildcard keeps OnAdd
    // from appending *.tmp.
    SetDlgItemTextA(hwnd_, IDC_ITEM_TEXT, pattern.c_str());
}

void CPageCustomItems::OnBrowseFile() { BrowseForFiles("C:\\"); }

void CPageCustomItems::BrowseForFiles(const std::string& startPath) {
    wiz::FileDialog dialog(nullptr, "*.*",
                           OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                           "All Files (*.*)|*.*||", nullptr);
    dialog.SetInitialFolder(FolderPartOf(startPath));
    if (dialog.DoModal() == IDOK) {
        // Duplicates are skipped silently because IsInList is tested first; a refused path gets
        // its own message and the remaining ones are still tried.
        for (const std::string& path : dialog.GetPathNames())
            if (!IsInList(path) && Accepts(path, path)) list_.AddString(path);
    }
    UpdateData(FALSE);
}

void CPageCustomItems::OnRemove() {
    // Deleting an entry shifts the later ones, so the scan restarts with a fresh count after each
    // deletion and ends when a pass finds nothing selected.
    for (bool removed = true; removed;) {
        removed = false;
        const int count = list_.GetCount();
        for (int i = 0; i < count; ++i) {
            if (list_.GetSel(i) > 0) {
                list_.DeleteString(i);
                removed = true;
                break;
            }
        }
    }
}

void CPageCustomItems::OnSelChange() {
    const int current = list_.GetCurSel();
    if (current == LB_ERR) return;
    itemText = list_.GetText(current);
    UpdateData(FALSE);
}

// The item only supplies the folder where the file dialog starts: C:\Docs\*.doc opens C:\Docs\. It
// stays in the list, and the picked files are added to it.
void CPageCustomItems::OnDblClk() {
    const int current = list_.GetCurSel();
    if (current == LB_ERR) return;
    BrowseForFiles(list_.GetText(current));
}
