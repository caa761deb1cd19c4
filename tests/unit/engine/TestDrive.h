// A small drive that a test may wipe. Wiping free space fills a whole drive,
// so these tests only ever run on one made for them: tests/e2e/disk_wipe.sh
// mounts a size-limited tmpfs, maps it as a Wine drive, puts the marker file
// in its root and names it in SHREDIX_TEST_DRIVE. Without all of that the
// tests are skipped.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestFiles.h"

class TestDrive {
public:
    static constexpr const char* kMarker = "SHREDIX-TEST-DRIVE";
    static constexpr ULONGLONG kLargest = 64ull << 20;

    // Finds the drive; false with the reason when there is none to use.
    bool Open(std::string& why) {
        const char* name = std::getenv("SHREDIX_TEST_DRIVE");
        if (!name || !name[0]) {
            why = "needs a small drive of its own (run by tests/e2e/disk_wipe.sh drive_tests)";
            return false;
        }
        letter = name[0];
        root = std::string(1, letter) + ":\\";
        if (!testsupport::Exists(root + kMarker)) {
            why = root + " has no " + kMarker + " file: not a drive made for wiping";
            return false;
        }
        ULARGE_INTEGER available = {}, total = {}, totalFree = {};
        if (!GetDiskFreeSpaceExA(root.c_str(), &available, &total, &totalFree) ||
            total.QuadPart > kLargest) {
            why = root + " is larger than a test drive may be";
            return false;
        }
        return true;
    }

    // Removes everything but the marker.
    void Clear() const {
        for (const std::string& name : Entries(root)) {
            if (name != kMarker) testsupport::RemoveTree(root + name);
        }
    }

    ULONGLONG FreeBytes() const {
        ULARGE_INTEGER available = {}, total = {}, totalFree = {};
        GetDiskFreeSpaceExA(root.c_str(), &available, &total, &totalFree);
        return totalFree.QuadPart;
    }

    // Names in a folder, "." and ".." left out.
    static std::vector<std::string> Entries(const std::string& folder) { return testsupport::EntryNames(folder); }

    // Fill files ("X" in upper case, ".tmp") anywhere below a folder.
    static std::vector<std::string> FillFilesBelow(const std::string& folder) {
        std::vector<std::string> found;
        const std::string base = folder.back() == '\\' ? folder : folder + "\\";
        for (const std::string& name : Entries(folder)) {
            const std::string path = base + name;
            const DWORD attributes = GetFileAttributesA(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                for (const std::string& inner : FillFilesBelow(path)) found.push_back(inner);
            } else if (name[0] == 'X' && name.size() > 4 &&
                       _stricmp(name.c_str() + name.size() - 4, ".tmp") == 0) {
                found.push_back(path);
            }
        }
        return found;
    }

    char letter = 0;
    std::string root;
};
