// The Disk Wiper commands of the application: one drive named on the command
// line, and the Auto-Cleaner's list of drives (which a preview reports
// without wiping).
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

namespace {

// A drive a preview finds: the free bytes the wipe would fill, or why no
// fill file could be made there.
struct DriveFound {
    bool wipeable = false;
    ULONGLONG freeBytes = 0;
};

DriveFound FindDrive(char letter) {
    DriveFound found;
    const std::string root = Format("%c:\\", letter);
    if (!Shredix::FreeBytes(root, found.freeBytes)) return found;
    // A volume that takes no writes (a disc, a write-protected medium) gets no fill file.
    DWORD flags = 0;
    if (GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        (flags & FILE_READ_ONLY_VOLUME))
        return found;
    found.wipeable = true;
    return found;
}

// A preview walks nothing and makes no fill file: each drive is reported
// with its free space. Where no fill file could be made the run's wipe ends
// at once, counted as not done: the preview gives the same operation.
void PreviewDiskWipe(ShredixApp& app, const std::string& drive) {
    const char letter = drive[0];
    app.preview->Report(PreviewKind::Group, ProfileKeys::kWipeDrivePrefix + drive);
    const DriveFound found = FindDrive(letter);
    if (found.wipeable) {
        const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
        app.preview->Report(PreviewKind::Drive, Format("%c:\\", upper), found.freeBytes);
        return;
    }
    const std::string text1 = Format("Step 1: Disk Wiper is preparing to clean up %c: drive ...", letter);
    app.BeginOperation(kModeWiping, text1.c_str());
    app.ReportProgress(0, text1);
    app.SetTotal(0);
    app.CountNotDone();
    app.EndOperation(true, "blocks");
}

}  // namespace

bool ShredixApp::ShredixDisksWipe() {
    try {
        for (const std::string& drive : config.wipeDrives) {
            // An empty entry names no drive; its "letter" would turn every
            // path of the wipe into one on the current drive.
            if (drive.empty()) continue;
            if (Previewing()) {
                PreviewDiskWipe(*this, drive);
                continue;
            }
            WipeDriveFreeSpace(drive[0]);
        }
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixDisksWipe()");
        return false;
    }
    return true;
}
