// Naming exactly the entry that was found or typed.
#include "shredix/engine/ExactNames.h"

#include <cstring>

#include "common/Owners.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/Platform.h"

namespace {

const char kLiteralPrefix[] = "\\\\?\\";
const char kDevicePrefix[] = "\\\\.\\";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters that are wildcards or not allowed in a Windows name; a '?' also
// stands for a character the code page cannot show.
bool HasInvalidCharacter(const char* name) {
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || std::strchr("?*\"<>|:\\/", c)) return true;
    }
    return false;
}

bool EndsInDotOrBlank(const char* name) {
    const size_t length = std::strlen(name);
    return length > 0 && (name[length - 1] == '.' || name[length - 1] == ' ');
}

// Skips "\\server\share\" from `at`; returns where the names begin.
size_t AfterServerAndShare(const std::string& path, size_t at) {
    for (int part = 0; part < 2 && at < path.size(); ++part) {
        while (at < path.size() && !IsSeparator(path[at])) ++at;
        if (at < path.size()) ++at;
    }
    return at;
}

// Length of the part of a path that names no entry: "X:\", "\\server\share\",
// "\\?\X:\", "\\?\UNC\server\share\", a leading separator, or nothing.
size_t RootLength(const std::string& path) {
    if (StartsWith(path, "\\\\?\\UNC\\")) return AfterServerAndShare(path, 8);
    if (StartsWith(path, kLiteralPrefix)) {
        size_t at = 4;
        if (path.size() >= 6 && path[5] == ':') at = 6;
        if (at < path.size() && IsSeparator(path[at])) ++at;
        return at;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return AfterServerAndShare(path, 2);
    }
    if (path.size() >= 2 && path[1] == ':') {
        return (path.size() > 2 && IsSeparator(path[2])) ? 3 : 2;
    }
    return (!path.empty() && IsSeparator(path[0])) ? 1 : 0;
}

}  // namespace

bool IsReservedDeviceName(const std::string& component) {
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = Upper(c);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (base == device) return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

bool HasReservedDeviceComponent(const std::string& path) {
    // The device namespace names devices and volumes, never files.
    if (StartsWith(path, kDevicePrefix)) return true;
    if (StartsWith(path, kLiteralPrefix)) return false;
    size_t at = RootLength(path);
    while (at < path.size()) {
        size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string component = path.substr(at, end - at);
        if (component.find_first_of("*?") == std::string::npos && IsReservedDeviceName(component)) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

bool NeedsExactForm(const char* name) {
    return HasInvalidCharacter(name) || EndsInDotOrBlank(name) || IsReservedDeviceName(name);
}

bool LastNameIsExact(const std::string& path) {
    const std::string leaf = LeafOf(path);
    if (leaf.empty() || HasInvalidCharacter(leaf.c_str())) return false;
    return StartsWith(path, kLiteralPrefix) || !NeedsExactForm(leaf.c_str());
}

std::string ExactEntryPath(const std::string& folder, const WIN32_FIND_DATAA& entry) {
    if (!NeedsExactForm(entry.cFileName)) return folder + entry.cFileName;
    if (entry.cAlternateFileName[0] != '\0' && !NeedsExactForm(entry.cAlternateFileName)) {
        return folder + entry.cAlternateFileName;
    }
    // The literal form keeps a trailing dot or blank and does not open
    // devices; it cannot hold a character the name cannot have.
    if (!IsNotNtPlatform() && !HasInvalidCharacter(entry.cFileName)) {
        return LiteralPathForm(folder.empty() ? std::string(".\\") : folder) + entry.cFileName;
    }
    return std::string();
}

std::string LiteralPathForm(const std::string& path) {
    if (StartsWith(path, kLiteralPrefix)) return path;
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    const std::string absolute(full, length);
    if (absolute.size() >= 2 && IsSeparator(absolute[0]) && IsSeparator(absolute[1])) {
        return "\\\\?\\UNC\\" + absolute.substr(2);
    }
    return kLiteralPrefix + absolute;
}

std::string ExactArgumentForm(const std::string& path) {
    const std::string leaf = LeafOf(path);
    if (leaf.empty() || leaf == "." || leaf == ".." || !EndsInDotOrBlank(leaf.c_str())) return path;
    if (StartsWith(path, kLiteralPrefix) || IsNotNtPlatform()) return path;
    const std::string folder = path.substr(0, path.size() - leaf.size());
    return LiteralPathForm(folder.empty() ? std::string(".\\") : folder) + leaf;
}

bool NamesEntriesExactly(const std::string& path) {
    size_t at = RootLength(path);
    if (at == path.size()) return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    bool checked = false;
    while (at < path.size()) {
        size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string component = path.substr(at, end - at);
        if (!component.empty() && component != "." && component != "..") {
            WIN32_FIND_DATAA entry;
            sx::UniqueFind find(FindFirstFileA(path.substr(0, end).c_str(), &entry));
            if (!find) return false;
            if (!SameName(entry.cFileName, component) &&
                !(entry.cAlternateFileName[0] && SameName(entry.cAlternateFileName, component))) {
                return false;
            }
            checked = true;
        }
        at = end + 1;
    }
    return checked || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDriveRootPath(const std::string& path, char& letter) {
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return false;
    std::string absolute(full, length);
    if (StartsWith(absolute, kLiteralPrefix)) absolute.erase(0, 4);
    if (absolute.size() != 3 || absolute[1] != ':' || !IsSeparator(absolute[2])) return false;
    letter = absolute[0];
    return true;
}

std::string WithoutEnclosingQuotes(const std::string& argument) {
    if (argument.size() > 2 && argument.front() == '"' && argument.back() == '"' &&
        argument.find('"', 1) == argument.size() - 1) {
        return argument.substr(1, argument.size() - 2);
    }
    return argument;
}
