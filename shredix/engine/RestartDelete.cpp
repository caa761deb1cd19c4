#include "shredix/engine/RestartDelete.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "shredix/engine/Platform.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using UniqueStdFile = std::unique_ptr<FILE, FileCloser>;

// Reads every line of a text file whole, whatever its length, without its
// line break. False when the file cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    UniqueStdFile file(std::fopen(path.c_str(), "rt"));
    if (!file) return false;
    std::string line;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, file.get())) {
        line += chunk;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return true;
}

bool IsRenameHeader(const std::string& line) { return _strnicmp(line.c_str(), "[rename]", 8) == 0; }

}  // namespace

bool ScheduleDelayedMoves(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
    }
    return true;
}

bool AddWininitDeletes(const std::string& windowsFolder, const std::vector<std::string>& paths) {
    const std::string iniPath = windowsFolder + "\\WININIT.INI";
    const std::string keptPath = windowsFolder + "\\WININIT.IN_";

    // The current contents are read first, so that they survive whatever the
    // rename below finds (a WININIT.IN_ left by an interrupted run is never
    // taken for them).
    std::vector<std::string> existing;
    const bool hadIni = GetFileAttributesA(iniPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (hadIni && !ReadLines(iniPath, existing)) return false;
    // The old file is kept under WININIT.IN_ while the new one is written;
    // when that name is taken, under a fresh temporary name instead.
    std::string backup;
    if (hadIni) {
        if (MoveFileA(iniPath.c_str(), keptPath.c_str())) {
            backup = keptPath;
        } else {
            char name[MAX_PATH] = {};
            if (!GetTempFileNameA(windowsFolder.c_str(), "WIN", 0, name)) return false;
            backup = name;
            if (!CopyFileA(iniPath.c_str(), backup.c_str(), FALSE)) {
                DeleteFileA(backup.c_str());
                return false;
            }
        }
    }
    auto restore = [&] {
        if (backup.empty()) return;
        DeleteFileA(iniPath.c_str());
        MoveFileA(backup.c_str(), iniPath.c_str());
    };

    UniqueStdFile out(std::fopen(iniPath.c_str(), hadIni ? "w+t" : "a+t"));
    if (!out) {
        restore();
        return false;
    }

    size_t next = 0;
    bool headerFound = false;
    while (next < existing.size() && !headerFound) {
        headerFound = IsRenameHeader(existing[next]);
        std::fprintf(out.get(), "%s\n", existing[next].c_str());
        ++next;
    }
    if (!headerFound) std::fputs("[rename]\n", out.get());

    for (const std::string& path : paths) {
        char shortPath[256] = {};
        const DWORD length = GetShortPathNameA(path.c_str(), shortPath, 255);
        // A path that is gone has no short form and nothing left to remove.
        if (length == 0 || length >= 255) continue;
        std::fprintf(out.get(), "NUL=%s\n", shortPath);
    }
    for (; next < existing.size(); ++next) std::fprintf(out.get(), "%s\n", existing[next].c_str());

    const bool written = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    out.reset();
    if (!written) {
        restore();
        return false;
    }
    if (!backup.empty()) DeleteFileA(backup.c_str());
    return true;
}

bool ScheduleDeletesAtRestart(const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    if (!IsNotNtPlatform()) return ScheduleDelayedMoves(paths);
    char windowsFolder[256] = {};
    const UINT length = GetWindowsDirectoryA(windowsFolder, sizeof windowsFolder);
    if (length == 0 || length >= sizeof windowsFolder) return false;
    return AddWininitDeletes(windowsFolder, paths);
}
