// The application object: one per program. The entry point hands control to
// Run, which calls InitInstance, runs a message loop only when InitInstance
// asks for one, and ends with ExitInstance.
#pragma once

#include <windows.h>

#include <string>

#include "wizard/framework/CommandMap.h"

namespace wiz {

class WinApp : public CommandTarget {
public:
    WinApp();
    ~WinApp() override;
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // FALSE ends the program without a message loop.
    virtual BOOL InitInstance() { return FALSE; }
    // The program's exit code.
    virtual int ExitInstance() { return exitCode_; }

    int Run(HINSTANCE instance);

    // The caption of message boxes that have none of their own: string 57344
    // of the program's resources, else the program's file name without its
    // extension.
    std::string Title() const;

protected:
    int exitCode_ = 0;
};

// The application object of this process (the most recently constructed one).
WinApp* CurrentApp();
// The module that holds the dialogs, bitmaps and strings.
HINSTANCE ResourceInstance();
void SetResourceInstance(HINSTANCE instance);

// A message box captioned with the application's title.
int AppMessageBox(HWND owner, const std::string& text, UINT type);

}  // namespace wiz
