// From a given name to the exact entry it names, or a refusal.
#include "shredix/engine/TargetResolver.h"

#include <cstring>
#include <vector>

#include "common/Format.h"
#include "common/Owners.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/NamePattern.h"
#include "shredix/engine/Platform.h"

namespace {

const size_t kMaxPath = MAX_PATH - 1;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && _strnicmp(text.c_str(), prefix, n) == 0;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The text taken apart: its root and its names, "." and ".." applied.
struct ParsedPath {
    bool literal = false;  // given in the "\\?\" form: names are taken as they are
    std::string root;      // "X:\" or "\\server\share\"
    std::vector<std::string> names;
};

// The current folder of a drive ("Y:"), or of the process (empty), ending in a separator.
std::string CurrentFolder(const std::string& drive) {
    char full[MAX_PATH * 2];
    DWORD length = 0;
    if (drive.empty()) {
        length = GetCurrentDirectoryA(sizeof full, full);
    } else {
        length = GetFullPathNameA(drive.c_str(), sizeof full, full, nullptr);
    }
    if (length == 0 || length >= sizeof full) return std::string();
    std::string folder(full, length);
    if (!IsSeparator(folder.back())) folder += '\\';
    return folder;
}

// Makes a relative argument absolute without letting the system touch its
// names (it would strip trailing dots and blanks): only the current folder
// is asked for.
bool MakeAbsolute(std::string& text) {
    if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
        if (text.size() > 2 && IsSeparator(text[2])) return true;
        const std::string base = CurrentFolder(text.substr(0, 2));  // "Y:name"
        if (base.empty()) return false;
        text = base + text.substr(2);
        return true;
    }
    if (!text.empty() && IsSeparator(text[0])) {
        if (text.size() >= 2 && IsSeparator(text[1])) return true;  // "\\server\share"
        const std::string base = CurrentFolder(std::string());     // "\dir": the current drive
        if (base.size() < 3 || base[1] != ':') return false;
        text = base.substr(0, 3) + text.substr(1);
        return true;
    }
    const std::string base = CurrentFolder(std::string());
    if (base.empty()) return false;
    text = base + text;
    return true;
}

// Takes the text apart; false with the reason when it cannot name an entry.
bool Parse(const std::string& given, TargetSource source, ParsedPath& parsed, std::string& reason) {
    std::string text = given;
    if (text.empty()) {
        reason = "it is empty";
        return false;
    }
    if (text.size() > kMaxPath) {
        reason = "it is too long";
        return false;
    }
    // Separators are made one before any prefix is told, so that no mix of
    // '/' and '\\' reaches the device namespace or a path outside the drives.
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    if (StartsWithNoCase(text, "\\\\.\\")) {
        reason = "it names a device";
        return false;
    }
    // "\\?\" and "\??\" say: the names as they are.
    if (StartsWithNoCase(text, "\\\\?\\") || StartsWithNoCase(text, "\\??\\")) {
        parsed.literal = true;
        text = text.substr(4);
        if (StartsWithNoCase(text, "UNC\\")) text = "\\\\" + text.substr(4);
    }
    // "\\?\X:" is the drive's root as well.
    if (parsed.literal && text.size() == 2 && IsLetter(text[0]) && text[1] == ':') text += '\\';

    const bool full = (text.size() >= 3 && IsLetter(text[0]) && text[1] == ':' && text[2] == '\\') ||
                      (text.size() >= 2 && text[0] == '\\' && text[1] == '\\');
    if (!full) {
        if (source != TargetSource::Argument || parsed.literal || !MakeAbsolute(text)) {
            reason = "it is not a full path";
            return false;
        }
    }

    size_t at = 0;
    if (text[0] == '\\') {
        // "\\server\share\": both names are needed, and neither is a wildcard.
        size_t server = 2, serverEnd = text.find('\\', server);
        size_t shareEnd = serverEnd == std::string::npos ? serverEnd : text.find('\\', serverEnd + 1);
        const std::string serverName =
            serverEnd == std::string::npos ? std::string() : text.substr(server, serverEnd - server);
        const std::string shareName = serverEnd == std::string::npos
                                          ? std::string()
                                          : text.substr(serverEnd + 1, shareEnd == std::string::npos
                                                                           ? std::string::npos
                                                                           : shareEnd - serverEnd - 1);
        if (serverName == "." || serverName == "?") {
            reason = "it names a device";
            return false;
        }
        if (serverName.empty() || shareName.empty() || HasWildcard(serverName) ||
            HasWildcard(shareName)) {
            reason = "it is not a full path";
            return false;
        }
        parsed.root = "\\\\" + serverName + "\\" + shareName + "\\";
        at = shareEnd == std::string::npos ? text.size() : shareEnd + 1;
    } else {
        parsed.root = text.substr(0, 3);
        at = 3;
    }

    while (at <= text.size()) {
        size_t end = text.find('\\', at);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (!parsed.names.empty()) parsed.names.pop_back();
            continue;
        }
        parsed.names.push_back(name);
    }

    for (size_t i = 0; i < parsed.names.size(); ++i) {
        const std::string& name = parsed.names[i];
        const bool last = i + 1 == parsed.names.size();
        if (HasWildcard(name) && !last) {
            reason = "a wildcard may only stand in its last name";
            return false;
        }
        std::string plain = name;
        for (char& c : plain) {
            if (c == '*' || c == '?') c = 'x';
        }
        if (HasInvalidCharacter(plain.c_str())) {
            reason = "it holds a character that no name can have";
            return false;
        }
        if (!parsed.literal && !HasWildcard(name) && IsReservedDeviceName(name)) {
            reason = "it names a device";
            return false;
        }
    }
    if (parsed.names.empty()) {
        if (parsed.root[0] == '\\') {
            reason = "it names a network share, not a file, folder or pattern";
            return false;
        }
        if (source != TargetSource::Argument) {
            reason = "it names a whole drive, which is never emptied as a folder (drives are wiped "
                     "from the Disk Wiper's list)";
            return false;
        }
    } else if (parsed.names.size() == 1 && PatternTakesAnyName(parsed.names.back())) {
        reason = "it would empty a whole drive, which is never emptied as a folder";
        return false;
    }
    return true;
}

// The entry of the folder whose name is `name`: the one whose long name is
// byte for byte the same, else the only one whose long or short name is the
// same but for letter case. `matches` counts the candidates of the kind that
// decided: two entries the system shows with the same long name (names that
// differ only in bytes it cannot show) are as ambiguous as two letter-case
// variants, and neither is taken.
bool FindName(const ExactEntry& folder, const std::string& name, WIN32_FIND_DATAA& found,
              int& matches) {
    matches = 0;
    int exact = 0;
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA(FolderSearch(folder, "*").c_str(), &entry));
    if (!find) return false;
    do {
        if (std::strcmp(entry.cFileName, name.c_str()) == 0) {
            if (++exact == 1) found = entry;
            continue;
        }
        if (exact == 0 && (SameName(entry.cFileName, name) ||
                           (entry.cAlternateFileName[0] && SameName(entry.cAlternateFileName, name)))) {
            if (++matches == 1) found = entry;
        }
    } while (FindNextFileA(find.get(), &entry));
    if (exact > 0) matches = exact;
    return matches == 1;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

}  // namespace

std::string SkippedItemText(const std::string& given, const std::string& reason) {
    return Format("Item %s is skipped: %s.", given.c_str(), reason.c_str());
}

std::string CheckTargetText(const std::string& text, TargetSource source) {
    ParsedPath parsed;
    std::string reason;
    Parse(text, source, parsed, reason);
    return reason;
}

std::string FolderSearch(const ExactEntry& folder, const std::string& pattern) {
    return Join(folder.path, pattern);
}

std::string ParentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
    const size_t cut = trimmed.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".\\") : trimmed.substr(0, cut + 1);
}

std::string NameOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
    return LeafOf(trimmed);
}

bool ChildEntry(const ExactEntry& folder, const WIN32_FIND_DATAA& found, ExactEntry& child) {
    const std::string name = found.cFileName;
    // A '?' stands for a character the code page cannot show: the long name
    // then names nothing, or another entry.
    const bool representable = name.find('?') == std::string::npos;
    child.final = representable && !folder.final.empty() ? Join(folder.final, name) : std::string();
    const bool literal = folder.path.compare(0, 4, "\\\\?\\") == 0;
    if (representable && (literal || !NeedsExactForm(name.c_str()))) {
        child.path = Join(folder.path, name);
        return true;
    }
    // The literal form keeps a trailing dot or blank and opens no device; a
    // short name is looked up among all the folder's entries by a hash of
    // their names, so it comes second.
    if (!HasInvalidCharacter(name.c_str()) && !IsNotNtPlatform()) {
        child.path = Join(LiteralPathForm(folder.path), name);
        return true;
    }
    if (found.cAlternateFileName[0] != '\0' && !NeedsExactForm(found.cAlternateFileName)) {
        child.path = Join(folder.path, found.cAlternateFileName);
        return true;
    }
    child.path = Join(folder.path, name);
    return false;
}

std::string ExactChildPath(const std::string& folder, const WIN32_FIND_DATAA& found) {
    ExactEntry child;
    return ChildEntry(ExactEntry{folder, std::string()}, found, child) ? child.path : std::string();
}

EntryIdentity IdentityOfPath(const std::string& path) {
    const Target target = ResolveTarget(path, TargetSource::Item);
    switch (target.kind) {
    case TargetKind::Link:
        return EntryIdentity::Link;
    case TargetKind::File:
    case TargetKind::Folder:
        return VerifyEntry(target.entry);
    default:
        return EntryIdentity::Unknown;
    }
}

Target ResolveTarget(const std::string& text, TargetSource source) {
    Target target;
    target.given = text;
    ParsedPath parsed;
    if (!Parse(text, source, parsed, target.reason)) return target;
    target.wildcard = !parsed.names.empty() && HasWildcard(parsed.names.back());

    ExactEntry at;
    at.path = parsed.literal ? LiteralPathForm(parsed.root) : parsed.root;
    if (parsed.names.empty()) {
        target.kind = TargetKind::DriveRoot;
        target.drive = parsed.root[0];
        target.entry = at;
        return target;
    }
    at.final = FinalPathOfFolder(at.path);
    if (GetFileAttributesA(at.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        target.kind = TargetKind::Missing;
        return target;
    }

    for (size_t i = 0; i < parsed.names.size(); ++i) {
        const std::string& name = parsed.names[i];
        const bool last = i + 1 == parsed.names.size();
        if (last && target.wildcard) {
            target.kind = TargetKind::Pattern;
            target.entry = at;
            target.pattern = name;
            return target;
        }
        WIN32_FIND_DATAA found;
        int matches = 0;
        if (!FindName(at, name, found, matches)) {
            if (matches > 1) {
                target.reason = "its name " + name + " matches more than one entry";
                return target;
            }
            target.kind = TargetKind::Missing;
            return target;
        }
        if (IsDotEntry(found.cFileName)) {
            target.kind = TargetKind::Missing;
            return target;
        }
        ExactEntry child;
        if (!ChildEntry(at, found, child) || child.path.size() > kMaxPath) {
            target.reason = "its name " + name + " cannot be given exactly";
            return target;
        }
        // A name given in another letter case than the only entry it can
        // mean keeps the spelling it was given (the messages show it); the
        // identity is the entry's own name.
        if (name != found.cFileName && SameName(name, found.cFileName) &&
            LastNameIsExact(Join(at.path, name))) {
            child.path = Join(at.path, name);
        }
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = IsLinkByAttributes(found.dwFileAttributes, found.dwReserved0);
        if (!last) {
            if (!folder) {
                target.kind = TargetKind::Missing;
                return target;
            }
            // The folders on the way are what the user went through: one that
            // is a link is taken where it leads.
            if (link) child.final = FinalPathOfFolder(child.path);
            at = child;
            continue;
        }
        target.entry = child;
        if (link) {
            target.kind = TargetKind::Link;
        } else if (folder) {
            target.kind =
                VerifyEntry(child) == EntryIdentity::Link ? TargetKind::Link : TargetKind::Folder;
        } else {
            // A file is checked on the handle that writes it.
            target.kind = TargetKind::File;
        }
    }
    return target;
}
