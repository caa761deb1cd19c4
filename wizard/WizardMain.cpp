// Entry point of SXWIZARD.EXE.
#include <windows.h>

#include "wizard/SXConfigApp.h"

CSXConfigApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return theApp.Run(instance); }
