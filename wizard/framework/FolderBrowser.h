// The shell's folder browser, through entry points the caller looked up.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace wiz {

using BrowseForFolderFn = LPITEMIDLIST(WINAPI*)(LPBROWSEINFOA);
using PathFromIDListFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);

// The chosen folder's path; empty when the user cancelled or the choice has
// no file-system path. No root (the whole namespace), no callback.
std::string BrowseForFolder(BrowseForFolderFn browse, PathFromIDListFn pathFromList, HWND owner,
                            const char* title, UINT flags);

}  // namespace wiz
