#include "shredix/cleaners/RecycleBinPaths.h"

#include <cctype>
#include <vector>

#include "shredix/engine/ExactNames.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return i == a.size() && !b[i];
}

bool StartsWithNoCase(const std::string& text, const char* head) {
    size_t i = 0;
    for (; head[i]; ++i) {
        if (i >= text.size() || Upper(text[i]) != Upper(head[i])) return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The components of a path after "X:\", split at every separator; an empty
// component (two separators in a row, a final one) is kept as empty.
std::vector<std::string> Components(const std::string& path, size_t from) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = from; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    parts.push_back(part);
    return parts;
}

// "S-1-" followed by numbers separated by dashes.
bool IsSidText(const std::string& text) {
    if (!StartsWithNoCase(text, "S-1-") || text.size() == 4) return false;
    bool digitBefore = true;
    for (size_t i = 4; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digitBefore = true;
        } else if (text[i] == '-' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

// A name that addresses exactly one entry: no wildcard or invalid character,
// no trailing dot or blank, no device.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && !NeedsExactForm(name.c_str());
}

// "$R" and the rest of the name ($I is the record, not the item).
bool IsPerItemName(const std::string& name) {
    return name.size() > 2 && StartsWithNoCase(name, "$R") && IsPlainName(name);
}

// "D", the drive letter, a number, and the original extension if any:
// "Dc4.doc", "DC12", "DD3.TXT".
bool IsIndexedName(const std::string& name) {
    if (name.size() < 3 || Upper(name[0]) != 'D' || !IsLetter(name[1]) || !IsDigit(name[2])) {
        return false;
    }
    size_t i = 3;
    while (i < name.size() && IsDigit(name[i])) ++i;
    return (i == name.size() || name[i] == '.') && IsPlainName(name);
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

StoredItem StoredPaths(const BinEntry& entry) {
    StoredItem stored;
    switch (entry.layout) {
    case BinLayout::PerItemRecords: {
        const std::string folder = entry.root + "$Recycle.Bin\\" + entry.sid + "\\";
        stored.item = folder + entry.name;
        stored.record = folder + "$I" + entry.name.substr(2);
        break;
    }
    case BinLayout::UserIndex: {
        const std::string folder = entry.root + "RECYCLER\\" + entry.sid + "\\";
        stored.item = folder + entry.name;
        stored.index = folder + "INFO2";
        break;
    }
    case BinLayout::SharedIndex: {
        const std::string folder = entry.root + "RECYCLED\\";
        stored.item = folder + entry.name;
        stored.index = folder + "INFO2";
        break;
    }
    }
    return stored;
}

bool ParseBinPath(const std::string& path, BinEntry& entry) {
    if (path.size() < 4 || !IsLetter(path[0]) || path[1] != ':' || !IsSeparator(path[2])) {
        return false;
    }
    const std::vector<std::string> parts = Components(path, 3);
    BinEntry found;
    found.root = path.substr(0, 2) + "\\";
    if (parts.size() == 3 && SameText(parts[0], "$Recycle.Bin") && IsSidText(parts[1]) &&
        IsPerItemName(parts[2])) {
        found.layout = BinLayout::PerItemRecords;
        found.sid = parts[1];
        found.name = parts[2];
    } else if (parts.size() == 3 && SameText(parts[0], "RECYCLER") && IsSidText(parts[1]) &&
               IsIndexedName(parts[2])) {
        found.layout = BinLayout::UserIndex;
        found.sid = parts[1];
        found.name = parts[2];
    } else if (parts.size() == 2 && SameText(parts[0], "RECYCLED") && IsIndexedName(parts[1])) {
        found.layout = BinLayout::SharedIndex;
        found.name = parts[1];
    } else {
        return false;
    }
    entry = found;
    return true;
}

bool ParseStoredNameOf(const std::string& fileSystemPath, BinEntry& entry) {
    const size_t cut = fileSystemPath.find_last_of("\\/");
    if (cut == std::string::npos || cut == 0) return false;
    const std::string name = fileSystemPath.substr(cut + 1);
    if (!IsIndexedName(name)) return false;
    entry.root = std::string(1, Upper(name[1])) + ":\\";
    entry.layout = BinLayout::SharedIndex;
    entry.sid.clear();
    entry.name = name;
    return true;
}

StoredItem TrashPaths(const std::string& trashFolder, const std::string& storedName) {
    StoredItem stored;
    stored.item = trashFolder + "\\files\\" + storedName;
    stored.record = trashFolder + "\\info\\" + storedName + ".trashinfo";
    return stored;
}

std::string TrashInfoOrigin(const std::string& recordText) {
    bool inGroup = false;
    size_t at = 0;
    while (at < recordText.size()) {
        size_t end = recordText.find('\n', at);
        if (end == std::string::npos) end = recordText.size();
        std::string line = recordText.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Trash Info]";
        } else if (inGroup && line.compare(0, 5, "Path=") == 0) {
            return PercentDecoded(line.substr(5));
        }
    }
    return std::string();
}

std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        const int value = (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                           HexValue(text[i + 2]) >= 0)
                              ? HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])
                              : 0;
        // A zero byte would end the path early: it stays as it was written.
        if (value != 0) {
            decoded += static_cast<char>(value);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}
