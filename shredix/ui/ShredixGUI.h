// The dialog implementation of the user interface: the confirmation and
// message dialogs, the Abort/Retry/Ignore box, the shell's progress dialog
// and the help file.
#pragma once

#include <shlobj.h>

#include "common/Owners.h"
#include "shredix/ui/ShredixUI.h"

class ShredixGUI : public ShredixUI {
public:
    ShredixGUI() = default;
    ~ShredixGUI() override;

    int ShowMessage(const std::string& text) override;
    bool ConfirmDestruction(const std::string& question, ItemList& items) override;
    int ShowError(const std::string& text) override;
    bool ProgressCanBeShown() override;
    void StartProgress(bool wiping) override;
    void SetProgress(int completed, int total, const std::string& text) override;
    bool IsCancelled() override;
    void StopProgress() override;
    void ShowHelp() override;

    // Longest texts shown: the message, the confirmation question (the fixed
    // first lines take the rest of the message) and one list entry.
    static const size_t kMaxMessage = 511;
    static const size_t kMaxQuestion = 481;
    static const size_t kMaxItem = 259;
    // Longest step text on the progress dialog.
    static const size_t kMaxStepText = 519;

    sx::ComPtr<IProgressDialog> progressDialog;
    char messageText[kMaxMessage + 1] = {};
    ItemList* itemList = nullptr;
    // Whether a window of this program can be created: -1 until asked.
    int windowsAvailable = -1;
};

// Handles both dialogs; the creation parameter is the ShredixGUI that opened it.
INT_PTR CALLBACK ConfirmDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

class ShredixConfig;

// A file of the installation folder (the help file, the wizard) by its full
// path; the bare name when no installation folder is recorded.
std::string InstalledFile(ShredixConfig& config, const char* fileName);
