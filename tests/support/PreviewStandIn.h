// The stand-in for SHREDIX.EXE /PREVIEW (tests/e2e/PreviewStandIn.cpp):
// installed in a folder under the main program's name, and what it noted
// beside itself about how it was started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TestFiles.h"

namespace testsupport {

// folder\SHREDIX.EXE, answering with the plan's list ("short", "long" or
// "stubborn"; see the stand-in).
inline bool InstallPreviewStandIn(const std::string& folder, const std::string& plan) {
    const std::string standIn = BuiltProgram("tests\\e2e\\preview_stand_in.exe");
    return CopyFileA(standIn.c_str(), (folder + "\\SHREDIX.EXE").c_str(), FALSE) &&
           WriteBytes(folder + "\\preview-plan.txt", plan);
}

// How the stand-in in the folder was started, empty fields before it was.
struct PreviewStart {
    std::string commandLine;
    std::string currentFolder;
    DWORD processId = 0;
    bool settingsAccepted = false;  // by the main program's own reader
    std::string settings;           // as received, up to the empty line
};

inline PreviewStart ReadPreviewStart(const std::string& folder) {
    PreviewStart start;
    const std::string notes = ReadBytes(folder + "\\preview-command.txt");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = notes.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(notes.substr(at, end - at));
    if (lines.size() < 4) return start;
    start.commandLine = lines[0];
    start.currentFolder = lines[1];
    start.processId = std::stoul(lines[2]);
    start.settingsAccepted = lines[3] == "accepted";
    start.settings = ReadBytes(folder + "\\preview-settings.txt");
    return start;
}

// Whether the stand-in heard its input end and stopped by itself.
inline bool PreviewStandInHeardStop(const std::string& folder) {
    return Exists(folder + "\\preview-stopped.txt");
}

}  // namespace testsupport
