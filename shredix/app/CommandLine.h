// The main program's single argument and the command it selects.
#pragma once

#include <string>

class ShredixApp;
class ShredixUI;

enum class Command {
    AutoCleaner,            // no argument: the Auto-Cleaner after confirmation
    UnattendedAutoCleaner,  // "CLEAR", any case
    Preview,                // "/PREVIEW", any case: what the Auto-Cleaner would do (PreviewRun.h)
    Help,                   // "/?", "-?", "help"
    TooLong,                // 260 characters or more
    DiskWiper,              // "X:" or "X:\"
    Path,                   // a file, folder or pattern
};

// The tail of the whole command line: everything after the program's name,
// leading blanks skipped. (Taken here rather than from the runtime's entry
// point, some of which skip the bytes of a name outside ASCII as if they
// were blanks: a relative name in another script would become empty, the
// Auto-Cleaner's argument, or its last characters, a pattern.)
std::string CommandLineTail(const char* commandLine);

// The argument is taken without a pair of double quotes around all of it.
Command ClassifyArgument(const std::string& argument);

// Runs the command the argument selects.
void RunCommand(ShredixApp& app, ShredixUI& ui, const std::string& argument);

// The whole program after the instance handle is stored: builds the four
// long-lived objects, initialises, runs the command; returns the exit code.
int RunShredix(const std::string& argument);
