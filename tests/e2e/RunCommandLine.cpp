// Starts exactly the command line held in the environment variable
// SHREDIX_COMMAND_LINE, the way Explorer starts a context-menu command or the
// list of installed programs an uninstaller: CreateProcess with no separate
// program name, so the system splits off the program as it would for them.
// Waits for it and exits with its exit code; 3 when it could not be started
// or did not end within the time given (SHREDIX_COMMAND_TIMEOUT seconds,
// default 120), in which case it is ended, so that a program left waiting for
// an answer does not outlive the test.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/Owners.h"

int main() {
    std::vector<char> commandLine(32768, '\0');
    const DWORD length = GetEnvironmentVariableA("SHREDIX_COMMAND_LINE", commandLine.data(),
                                                 static_cast<DWORD>(commandLine.size()));
    if (length == 0 || length >= commandLine.size()) {
        std::fprintf(stderr, "SHREDIX_COMMAND_LINE is not set\n");
        return 3;
    }
    DWORD seconds = 120;
    char timeout[32] = {};
    if (GetEnvironmentVariableA("SHREDIX_COMMAND_TIMEOUT", timeout, sizeof timeout) > 0) {
        seconds = static_cast<DWORD>(std::strtoul(timeout, nullptr, 10));
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "cannot start [%s]: error %lu\n", commandLine.data(), GetLastError());
        return 3;
    }
    sx::UniqueHandle child(process.hProcess);
    sx::UniqueHandle thread(process.hThread);
    if (WaitForSingleObject(child.get(), seconds * 1000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "[%s] did not end within %lu s\n", commandLine.data(), seconds);
        TerminateProcess(child.get(), 3);
        WaitForSingleObject(child.get(), 5000);
        return 3;
    }
    DWORD code = 3;
    GetExitCodeProcess(child.get(), &code);
    return static_cast<int>(code);
}
