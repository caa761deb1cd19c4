/*
 * Shows the shell's folder dialog and turns the picked item into a path, giving an empty string
 * for a missing entry point, a cancelled dialog or an item without a path.
 */
#include "wizard/framework/FolderBrowser.h"

namespace wiz {

std::string BrowseForFolder(BrowseForFolderFn browse, PathFromIDListFn pathFromList, HWND owner,
                            const char* title, UINT flags) {
    if (!browse || !pathFromList) return std::string();
    char buffer[MAX_PATH] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = buffer;
    info.lpszTitle = title;
    info.ulFlags = flags;
    info.lpfn = nullptr;
    LPITEMIDLIST chosen = browse(&info);
    if (!chosen) return std::string();
    const BOOL havePath = pathFromList(chosen, buffer);
    // The item list belongs to the caller, so it is freed whether or not it had a path.
    CoTaskMemFree(chosen);
    return havePath ? std::string(buffer) : std::string();
}

}  // namespace wiz
