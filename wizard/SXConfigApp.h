// The wizard's application object: runs the setup wizard once and, whatever
// happened, tells the shell at exit that the desktop changed (the Can may
// have come or gone). The Help button of every page reaches OnHelp.
#pragma once

#include "wizard/framework/WinApp.h"

class CSXConfigApp : public wiz::WinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Opens the help file of the installation folder.
    void OnHelp();

protected:
    bool OnCmdMsg(UINT id, UINT code, bool query) override;

private:
    static const wiz::CommandEntry<CSXConfigApp> kMessageMap[];
};

// The shell refreshes the desktop folder, where the Can is shown.
void NotifyDesktopChanged();
