// Runs a program with one argument, answering its dialogs, for the scripts.
// usage: run_answering PROGRAM FOLDER ARGUMENT [BUTTON ...]
// Every dialog answered is printed as "caption|text", then every window the
// program showed as "window: caption"; the exit code is the program's, or 99
// when it did not end within two minutes.
#include <cstdio>
#include <cstdlib>

#include "support/ProgramRun.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::vector<int> buttons;
    for (int i = 4; i < argc; ++i) buttons.push_back(std::atoi(argv[i]));
    if (buttons.empty()) buttons.push_back(IDOK);
    const testsupport::ProgramResult result =
        testsupport::RunProgram(argv[1], argv[3], argv[2], buttons, 120000);
    for (const std::string& dialog : result.dialogs) std::printf("%s\n", dialog.c_str());
    for (const std::string& window : result.windows) std::printf("window: %s\n", window.c_str());
    return result.finished ? static_cast<int>(result.exitCode) : 99;
}
