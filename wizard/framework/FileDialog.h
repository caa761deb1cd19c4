// The system's open-file dialog, with multiple selection: the chosen paths
// come back in the order the dialog gives them.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

namespace wiz {

class FileDialog {
public:
    // filter: pairs of description and pattern separated by '|', e.g.
    // "All Files (*.*)|*.*". parent may be null (the active window owns it).
    FileDialog(const char* defaultExtension, const char* fileName, DWORD flags, const char* filter,
               HWND parent);
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // Folder the dialog starts in; empty leaves the system's choice.
    void SetInitialFolder(const std::string& folder) { initialFolder_ = folder; }

    // IDOK or IDCANCEL (also when the dialog failed).
    INT_PTR DoModal();
    std::vector<std::string> GetPathNames() const;

    OPENFILENAMEA ofn;

private:
    std::vector<char> names_;
    std::string filter_;
    std::string defaultExtension_;
    std::string initialFolder_;
};

// Splits what a multiple-selection dialog returns: either one full path, or
// a folder followed by file names, each ending in a zero, the list ending in
// a second zero.
std::vector<std::string> SplitSelection(const char* names, size_t size, size_t fileOffset);

}  // namespace wiz
