// Naming exactly the entry that was found or typed.
#include "shredix/engine/ExactNames.h"

#include <cstring>

#include "common/Owners.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/Platform.h"

namespace {

const char kLiteralPrefix[] = "\\\\?\\";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool HasInvalidCharacter(const char* name) {
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || std::strchr("?*\"<>|:\\/", c)) return true;
    }
    return false;
}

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

bool NeedsExactForm(const char* name) {
    return HasInvalidCharacter(name) || EndsInDotOrBlank(name) || IsReservedDeviceName(name);
}

bool LastNameIsExact(const std::string& path) {
    const std::string leaf = LeafOf(path);
    if (leaf.empty() || HasInvalidCharacter(leaf.c_str())) return false;
    return StartsWith(path, kLiteralPrefix) || !NeedsExactForm(leaf.c_str());
}

std::string LiteralPathForm(const std::string& path) {
    if (StartsWith(path, kLiteralPrefix)) return path;
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    const std::string absolute(full, length);
    if (absolute.compare(0, 2, "\\\\") == 0) {
        return "\\\\?\\UNC\\" + absolute.substr(2);
    }
    return kLiteralPrefix + absolute;
}

std::string WithoutEnclosingQuotes(const std::string& argument) {
    if (argument.size() > 2 && argument.front() == '"' && argument.back() == '"' &&
        argument.find('"', 1) == argument.size() - 1) {
        return argument.substr(1, argument.size() - 2);
    }
    return argument;
}

std::set<std::string> NamesListedIn(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA((folder + "*").c_str(), &entry));
    if (!find) return names;
    do {
        names.insert(entry.cFileName);
    } while (FindNextFileA(find.get(), &entry));
    return names;
}
