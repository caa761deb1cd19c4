// Entry point of SXWIZARD.EXE.
#include <windows.h>

#include "common/Wow64.h"
#include "wizard/SXConfigApp.h"

CSXConfigApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Checked before Run, so under WOW64 the user sees just the refusal and the process returns
    // -1.
    if (sx::RunsUnderWow64()) {
        MessageBoxA(nullptr, sx::Wow64RefusalText(), "Shredix Wizard", MB_OK | MB_ICONSTOP);
        return -1;
    }
    return theApp.Run(instance);
}
