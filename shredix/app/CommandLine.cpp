#include "shredix/app/CommandLine.h"

#include <windows.h>

#include "profile/ShredixConfig.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/app/PreviewRun.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/app/XLog.h"
#include "shredix/ui/ShredixGUI.h"

std::string CommandLineTail(const char* commandLine) {
    if (!commandLine) return std::string();
    const unsigned char* at = reinterpret_cast<const unsigned char*>(commandLine);
    if (*at == '"') {
        ++at;
        while (*at && *at != '"') ++at;
        if (*at == '"') ++at;
    } else {
        while (*at > ' ') ++at;
    }
    while (*at && *at <= ' ') ++at;
    return reinterpret_cast<const char*>(at);
}

Command ClassifyArgument(const std::string& raw) {
    const std::string argument = WithoutEnclosingQuotes(raw);
    if (argument.empty()) return Command::AutoCleaner;
    if (_stricmp(argument.c_str(), "CLEAR") == 0) return Command::UnattendedAutoCleaner;
    if (_stricmp(argument.c_str(), "/PREVIEW") == 0) return Command::Preview;
    if (argument == "/?" || argument == "-?" || _stricmp(argument.c_str(), "help") == 0) {
        return Command::Help;
    }
    if (!ShredixApp::CheckPathLength(argument)) return Command::TooLong;
    if ((argument.size() == 2 && argument[1] == ':') ||
        (argument.size() == 3 && argument[1] == ':' && argument[2] == '\\')) {
        return Command::DiskWiper;
    }
    return Command::Path;
}

void RunCommand(ShredixApp& app, ShredixUI& ui, const std::string& raw) {
    // A path with blanks arrives in quotes (Explorer's "%1"); a Windows name
    // cannot contain a quote, so the quoted form could only fail.
    const std::string argument = WithoutEnclosingQuotes(raw);
    switch (ClassifyArgument(argument)) {
    case Command::AutoCleaner:
        app.RunAutoCleaner(false);
        break;
    case Command::UnattendedAutoCleaner:
        app.RunAutoCleaner(true);
        break;
    case Command::Preview:
        // Runs on its own (RunShredix): it needs no profile loaded here.
        break;
    case Command::Help:
        ui.ShowHelp();
        break;
    case Command::TooLong:
        ui.ShowMessage("Maximum length is exceeded for the file or folder name");
        break;
    case Command::DiskWiper:
        app.RunDiskWiper(argument[0]);
        break;
    case Command::Path: {
        // Resolved once: the root of a drive, however it is spelt, is the
        // drive (its free space is wiped, it is never emptied as a folder);
        // anything else must name what exists, exactly.
        const Target target = ResolveTarget(argument, TargetSource::Argument);
        if (target.kind == TargetKind::DriveRoot) {
            app.RunDiskWiper(target.drive);
        } else if (app.CheckTargetExists(target)) {
            app.ShredixPath(target);
        }
        break;
    }
    }
}

int RunShredix(const std::string& argument) {
    // A preview writes nothing at all, not even the log's first line.
    if (ClassifyArgument(argument) == Command::Preview) return RunPreview();
    XLog log;
    ShredixConfig config;
    ShredixGUI gui;
    ShredixApp app(config, gui, log);
    const Command command = ClassifyArgument(argument);
    const bool autoCleaner =
        command == Command::AutoCleaner || command == Command::UnattendedAutoCleaner;
    if (!app.Initialize(autoCleaner)) return -1;
    RunCommand(app, gui, argument);
    return 0;
}
