#include "shredix/ui/ShredixGUI.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "profile/ShredixConfig.h"
#include "shredix/ui/ModuleInstance.h"
#include "shredix/ui/resource.h"

HINSTANCE ModuleInstance = nullptr;

ShredixGUI::~ShredixGUI() { StopProgress(); }

int ShredixGUI::ShowMessage(const std::string& text) {
    // Longer texts are cut to what the dialog holds.
    std::snprintf(messageText, sizeof messageText, "%s", text.c_str());
    itemList = nullptr;
    return static_cast<int>(DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(IDD_MESSAGE), nullptr,
                                            ConfirmDialogProc, reinterpret_cast<LPARAM>(this)));
}

bool ShredixGUI::ConfirmDestruction(const std::string& question, ItemList& items) {
    // A list entry is handed back as the path to destroy: one that cannot be
    // shown whole is refused rather than shortened into another name.
    for (const std::string& item : items) {
        if (item.size() > kMaxItem) return false;
    }
    std::snprintf(messageText, sizeof messageText, "Recovery becomes impossible!\n\n%.*s",
                  static_cast<int>(kMaxQuestion), question.c_str());
    itemList = &items;
    const INT_PTR result =
        DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(IDD_CONFIRM), nullptr, ConfirmDialogProc,
                        reinterpret_cast<LPARAM>(this));
    itemList = nullptr;
    return result == IDYES;
}

int ShredixGUI::ShowError(const std::string& text) {
    return MessageBoxA(nullptr, text.c_str(), "Error", MB_ABORTRETRYIGNORE);
}

std::string InstalledFile(ShredixConfig& config, const char* fileName) {
    // A file of that name in whatever folder the program was started from is
    // not ours: the installed one is opened by its full path.
    const std::string& folder = config.GetAppPath();
    return folder.empty() ? std::string(fileName) : folder + "\\" + fileName;
}

void ShredixGUI::ShowHelp() {
    ShredixConfig config;
    ShellExecuteA(nullptr, "open", InstalledFile(config, "Shredix.chm").c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}
