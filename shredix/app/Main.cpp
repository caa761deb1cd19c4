// Entry point of SHREDIX.EXE: one argument, one command, no main window.
#include <windows.h>

#include "common/Wow64.h"
#include "shredix/app/CommandLine.h"
#include "shredix/ui/ModuleInstance.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    ModuleInstance = instance;
    // The tail exactly as the system hands it over: quotes and blanks are part of it.
    const std::string argument = CommandLineTail(GetCommandLineA());
    if (sx::RunsUnderWow64()) {
        // An unattended run has no one to tell; it ends with nothing done.
        if (ClassifyArgument(argument) != Command::UnattendedAutoCleaner) {
            MessageBoxA(nullptr, sx::Wow64RefusalText(), "Shredix", MB_OK | MB_ICONSTOP);
        }
        return -1;
    }
    return RunShredix(argument);
}
