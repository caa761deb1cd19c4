// The program's words for system errors met on a file.
#include "shredix/engine/Shredix.h"

#include <cstdio>

std::string SystemErrorText(DWORD code) {
    char text[256] = {};
    // Inserts are left as they are: the texts are shown, never expanded with
    // arguments that nobody passed.
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                        0, text, 255, nullptr)) {
        return std::string();
    }
    return text;
}

namespace {

const char* FixedText(DWORD code) {
    switch (code) {
    case 2: return "File %s was not found.";
    case 4: return "File %s could not be opened because there are too many open files.";
    case 5: return "Access to file %s was denied.";
    case 6: return "An invalid file handle was associated with file %s.";
    case 16: return "File %s could not be removed because it is the current directory.";
    case 25:
    case 132: return "Seek failed on file %s.";
    case 32: return "A sharing violation occurred while accessing file %s.";
    case 33: return "A locking violation occurred while accessing file %s.";
    case 161: return "File %s contains an invalid path.";
    case 1117: return "A hardware I/O error was reported while accessing file %s.";
    case kHardLinkCode:
        return "File %s has other names (hard links): its data was kept for them and only this "
               "name was removed.";
    case kLinkCode: return "File %s is a link: it was not followed and is left in place.";
    case kRemovedUnwrittenCode: return "File %s is in use: it was removed without being overwritten.";
    case kNotRemovedCode:
        return "File %s was overwritten, but the system did not remove it: it is left in its folder.";
    default: return nullptr;
    }
}

}  // namespace

bool Shredix::DescribeError(DWORD code, const std::string& path, std::string& text) {
    text.clear();
    if (code == 0) return true;
    // Room for the longest path together with the longest system text.
    char buffer[1024];
    if (code == 21) {
        std::snprintf(buffer, sizeof buffer, "%s",
                      "The Drive is not ready.\nYou can not use Shredix with Read-Only devices, "
                      "like CD-ROMs.\n");
    } else if (const char* format = FixedText(code)) {
        std::snprintf(buffer, sizeof buffer, format, path.c_str());
    } else {
        std::snprintf(buffer, sizeof buffer, "File %s can not be processed due to error (0x%lx):\n%s",
                      path.c_str(), static_cast<unsigned long>(code), SystemErrorText(code).c_str());
    }
    text = buffer;
    return false;
}
