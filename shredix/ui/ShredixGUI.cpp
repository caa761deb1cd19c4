#include "shredix/ui/ShredixGUI.h"

#include <windows.h>

#include <cstdio>

#include "shredix/ui/ModuleInstance.h"

HINSTANCE ModuleInstance = nullptr;

ShredixGUI::~ShredixGUI() = default;

int ShredixGUI::ShowMessage(const std::string& text) {
    const int result = MessageBoxA(nullptr, text.c_str(), "Shredix Message", MB_OK);
    return result == 0 ? -1 : result;
}

bool ShredixGUI::ConfirmDestruction(const std::string& question, ItemList& items) {
    std::string text = "Recovery becomes impossible!\n\n" + question;
    return MessageBoxA(nullptr, text.c_str(), "Shredix Confirm", MB_YESNO) == IDYES;
}

int ShredixGUI::ShowError(const std::string& text) {
    return MessageBoxA(nullptr, text.c_str(), "Error", MB_ABORTRETRYIGNORE);
}
