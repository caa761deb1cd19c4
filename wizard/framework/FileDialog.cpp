/*
 * Prepares the system's open-file dialog, owns the buffers it works on and splits its answer into
 * full paths. The constructor stores texts and flags, DoModal points ofn at the buffers just
 * before the call, and GetPathNames reads the names afterwards. Callers may change ofn in between,
 * except for the fields DoModal sets itself.
 */
#include "wizard/framework/FileDialog.h"

#include <cstring>

namespace wiz {
namespace {

// Room for many names at once: the buffer limits how many files one
// selection can return.
const size_t kNamesSize = 64 * 1024;

}  // namespace

FileDialog::FileDialog(const char* defaultExtension, const char* fileName, DWORD flags, const char* filter,
                       HWND parent)
    : names_(kNamesSize, '\0'), defaultExtension_(defaultExtension ? defaultExtension : "") {
    if (filter) {
        filter_ = filter;
        // The dialog expects its strings separated by zeros: "All Files (*.*)|*.*" becomes a
        // description and a pattern.
        for (char& c : filter_)
            if (c == '|') c = '\0';
        // This zero and the one c_str() adds form the double zero that ends the filter list.
        filter_.push_back('\0');
    }
    // Copies at most one byte less than the buffer, which was filled with zeros, so a final zero
    // remains.
    if (fileName) std::strncpy(names_.data(), fileName, names_.size() - 1);
    ZeroMemory(&ofn, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent;
    ofn.Flags = flags;
}

INT_PTR FileDialog::DoModal() {
    ofn.lpstrFile = names_.data();
    ofn.nMaxFile = static_cast<DWORD>(names_.size());
    ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
    ofn.lpstrDefExt = defaultExtension_.empty() ? nullptr : defaultExtension_.c_str();
    ofn.lpstrInitialDir = initialFolder_.empty() ? nullptr : initialFolder_.c_str();
    if (!ofn.hwndOwner) ofn.hwndOwner = GetActiveWindow();
    return GetOpenFileNameA(&ofn) ? IDOK : IDCANCEL;
}

std::vector<std::string> FileDialog::GetPathNames() const {
    return SplitSelection(names_.data(), names_.size(), ofn.nFileOffset);
}

// For "C:\Docs", "a.txt" and "b.txt", each ending in a zero, fileOffset is 8 and names[7] is a
// zero: the result is C:\Docs\a.txt and C:\Docs\b.txt. For the single path C:\Docs\a.txt the
// offset is also 8, but names[7] is a backslash.
std::vector<std::string> SplitSelection(const char* names, size_t size, size_t fileOffset) {
    std::vector<std::string> paths;
    if (!names || size == 0 || names[0] == '\0') return paths;
    const std::string first(names, strnlen(names, size));
    // One file: a full path whose name starts after a backslash, not after a zero.
    if (fileOffset == 0 || fileOffset > size || names[fileOffset - 1] != '\0') {
        paths.push_back(first);
        return paths;
    }
    std::string folder = first;
    if (folder.back() != '\\') folder += '\\';
    // Starts after the folder's zero and stops at an empty name, which is the second zero, or at
    // the end of the buffer.
    for (size_t at = first.size() + 1; at < size && names[at] != '\0';) {
        const std::string name(names + at, strnlen(names + at, size - at));
        paths.push_back(folder + name);
        at += name.size() + 1;
    }
    return paths;
}

}  // namespace wiz
