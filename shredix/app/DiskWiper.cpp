// The Disk Wiper commands of the application: one drive named on the command
// line, and the Auto-Cleaner's list of drives.
#include "shredix/app/ShredixApp.h"

#include "common/Format.h"

#include <algorithm>
#include <cstdio>

bool ShredixApp::RunDiskWiper(char driveLetter) {
    const std::string drive = Format("%c:", driveLetter);
    ItemList items{drive};
    if (!ConfirmCommand(Format("Are you sure you want to run Shredix Disk Wiper for %c: drive?",
                               driveLetter),
                        items)) {
        return true;
    }
    // The confirmation may have taken the drive off the list.
    if (std::find(items.begin(), items.end(), drive) == items.end()) return true;

    DWORD result = WipeDriveFreeSpace(driveLetter);
    while (result != 0) {
        // The name stands for the drive in the message; no such file is made.
        // The text follows the wipe's own lines (its summary counted the drive).
        std::string text;
        DescribeError(result, Format("%c:\\SX.tmp", driveLetter), text);
        XLog::Write(text);
        const std::string question = Format(
            "%s \nWould you like to try once more the process of wiping Drive %c:?", text.c_str(),
            driveLetter);

        // The wipe counted the drive as not done already.
        if (!config.showProgress) {
            XLog::Write(kNoInteractionLine);
            return true;
        }
        switch (ui.ShowError(question)) {
        case IDABORT:
            XLog::Write("User Aborted 'Shredix' command");
            return false;
        case IDRETRY:
            XLog::Write("User selected 'Retry' operation for the drive.");
            result = WipeDriveFreeSpace(driveLetter);
            break;
        default:
            XLog::Write("User selected 'Ignore' this drive.");
            return true;
        }
    }
    return true;
}

bool ShredixApp::ShredixDisksWipe() {
    try {
        for (const std::string& drive : config.wipeDrives) {
            // An empty entry names no drive; its "letter" would turn every
            // path of the wipe into one on the current drive.
            if (drive.empty()) continue;
            WipeDriveFreeSpace(drive[0]);
        }
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixDisksWipe()");
        return false;
    }
    return true;
}
