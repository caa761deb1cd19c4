// Entry point of SHREDIX.EXE: one argument, one command, no main window.
#include <windows.h>

#include "shredix/app/CommandLine.h"
#include "shredix/ui/ModuleInstance.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    ModuleInstance = instance;
    // The tail exactly as the system hands it over: quotes and blanks are part of it.
    return RunShredix(CommandLineTail(GetCommandLineA()));
}
