// What the wizard asks the shell to do, always through the ShellExecuteA
// entry point the profile bound (nothing happens without one), and always
// with programs named by their full path.
#pragma once

#include <string>

// Opens a folder in the shell ("explore"); nothing for an empty path.
void ExploreFolder(const std::string& folder);
// Opens an existing file with its program ("open").
void OpenFile(const std::string& path);
// Shows an existing file in the system's Notepad.
void OpenInNotepad(const std::string& path);
// Starts the installed SHREDIX.EXE without an argument (the Auto-Cleaner
// after its confirmation), in the installation folder.
void StartAutoCleaner();
