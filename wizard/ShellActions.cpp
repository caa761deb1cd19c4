#include "wizard/ShellActions.h"

#include <windows.h>

#include "wizard/WizardProfile.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Execute(const char* verb, const std::string& file, const char* parameters, const char* folder) {
    if (!theProfile.shellExecute) return;
    theProfile.shellExecute(nullptr, verb, file.c_str(), parameters, folder, SW_SHOW);
}

}  // namespace

void ExploreFolder(const std::string& folder) {
    if (folder.empty()) return;
    Execute("explore", folder, nullptr, nullptr);
}

void OpenFile(const std::string& path) {
    if (path.empty() || !Exists(path)) return;
    Execute("open", path, nullptr, nullptr);
}

void OpenInNotepad(const std::string& path) {
    if (path.empty() || !Exists(path)) return;
    // The system's own Notepad, never one that happens to lie in the current folder.
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::string notepad = windows;
    if (notepad.back() != '\\') notepad += '\\';
    notepad += "NOTEPAD.EXE";
    // Quoted, so that a path with blanks reaches Notepad as one name.
    const std::string parameters = "\"" + path + "\"";
    Execute("open", notepad, parameters.c_str(), nullptr);
}

void StartAutoCleaner() {
    // The installed program only: without an installation folder nothing is started.
    const std::string folder = theProfile.GetAppPath();
    if (folder.empty()) return;
    Execute("open", folder + "\\SHREDIX.EXE", nullptr, folder.c_str());
}
