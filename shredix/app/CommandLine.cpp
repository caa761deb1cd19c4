#include "shredix/app/CommandLine.h"

#include <windows.h>

#include "profile/ShredixConfig.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/app/XLog.h"
#include "shredix/ui/ShredixGUI.h"

Command ClassifyArgument(const std::string& argument) {
    if (argument.empty()) return Command::AutoCleaner;
    if (_stricmp(argument.c_str(), "CLEAR") == 0) return Command::UnattendedAutoCleaner;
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

void RunCommand(ShredixApp& app, ShredixUI& ui, const std::string& argument) {
    switch (ClassifyArgument(argument)) {
    case Command::AutoCleaner:
        app.RunAutoCleaner(false);
        break;
    case Command::UnattendedAutoCleaner:
        app.RunAutoCleaner(true);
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
    case Command::Path:
        if (app.CheckPathExists(argument)) app.ShredixPath(argument);
        break;
    }
}

int RunShredix(const std::string& argument) {
    XLog log;
    ShredixConfig config;
    ShredixGUI gui;
    ShredixApp app(config, gui, log);
    if (!app.Initialize()) return -1;
    RunCommand(app, gui, argument);
    return 0;
}
