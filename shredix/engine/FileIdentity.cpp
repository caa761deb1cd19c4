// Telling an entry from a link to somewhere else.
#include "shredix/engine/FileIdentity.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

#include "common/Kernel32Function.h"
#include "common/Owners.h"
#include "common/Text.h"

namespace {

const DWORD kNameSurrogate = 0x20000000;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The final path, then "\\?\X:\..." shown as "X:\..." and "\\?\UNC\..." as "\\...".
std::string WithoutLiteralPrefix(const std::string& path) {
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + path.substr(8);
    if (path.compare(0, 4, "\\\\?\\") == 0) return path.substr(4);
    return path;
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!GetFileInformationByHandle(a, &first) || !GetFileInformationByHandle(b, &second)) {
        return false;
    }
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

bool IsLinkByAttributes(DWORD attributes, DWORD reparseTag) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // A folder with a reparse point is always taken as a link; a file only
    // when its tag says it stands for another name (deduplicated or cloud
    // files keep their own data behind the reparse point).
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) || (reparseTag & kNameSurrogate);
}

const ExtendedFileApi& ExtendedFileApi::Get() {
    static const ExtendedFileApi api = [] {
        ExtendedFileApi found;
        found.getFinalPathNameByHandle =
            Kernel32Function<GetFinalPathNameByHandleAFn>("GetFinalPathNameByHandleA");
        found.setFileInformationByHandle =
            Kernel32Function<SetFileInformationByHandleFn>("SetFileInformationByHandle");
        found.getFileInformationByHandleEx =
            Kernel32Function<GetFileInformationByHandleExFn>("GetFileInformationByHandleEx");
        found.compareStringOrdinal = Kernel32Function<CompareStringOrdinalFn>("CompareStringOrdinal");
        return found;
    }();
    return api;
}

bool SameName(const std::string& a, const std::string& b) {
    const auto compare = ExtendedFileApi::Get().compareStringOrdinal;
    if (compare) {
        const std::wstring wa = Wide(a), wb = Wide(b);
        return compare(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                       static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
    }
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string FinalPathOf(HANDLE handle) {
    const auto getFinalPath = ExtendedFileApi::Get().getFinalPathNameByHandle;
    if (!getFinalPath) return std::string();
    std::vector<char> buffer(MAX_PATH + 8);
    for (;;) {
        const DWORD length =
            getFinalPath(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (length == 0) return std::string();
        if (length < buffer.size()) return WithoutLiteralPrefix(std::string(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

std::string FinalPathOfFolder(const std::string& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder;
    sx::UniqueFile handle(CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? FinalPathOf(handle.get()) : std::string();
}

std::string LeafOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool EndsInDotOrBlank(const std::string& name) {
    return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

namespace {

// The names of a path, split at its separators.
std::vector<std::string> NamesOf(const std::string& path) {
    std::vector<std::string> names;
    size_t at = 0;
    for (;;) {
        const size_t end = path.find('\\', at);
        names.push_back(path.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return names;
        at = end + 1;
    }
}

// The final path is the expected one but for trailing dots and blanks that
// some names lost on the way (at least one did).
bool SameButForLostTrailers(const std::string& final, const std::string& expected) {
    const std::vector<std::string> got = NamesOf(final), want = NamesOf(expected);
    if (got.size() != want.size()) return false;
    bool lost = false;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        // Some or all of the dots and blanks at the end are gone, nothing else.
        const std::string& name = want[i];
        if (got[i].empty() || got[i].size() >= name.size() || name.compare(0, got[i].size(), got[i]) != 0 ||
            name.find_first_not_of(". ", got[i].size()) != std::string::npos) {
            return false;
        }
        lost = true;
    }
    return lost;
}

std::string JoinNames(const std::vector<std::string>& names, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += (i ? "\\" : "") + names[i];
    return path;
}

// The literal ("\\?\") form of a final path, in which names keep their dots.
std::string LiteralFinal(const std::string& final) {
    if (final.compare(0, 2, "\\\\") == 0) return "\\\\?\\UNC\\" + final.substr(2);
    return "\\\\?\\" + final;
}

bool ShorterNamesAreLinksToOurs(const std::string& final, const std::string& expected) {
    const std::vector<std::string> got = NamesOf(final), want = NamesOf(expected);
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        const std::string shorter = JoinNames(got, i + 1);
        const std::string ours = LiteralFinal(JoinNames(want, i + 1));
        const DWORD shorterAttributes = GetFileAttributesA(shorter.c_str());
        const DWORD ownAttributes = GetFileAttributesA(ours.c_str());
        if (shorterAttributes == INVALID_FILE_ATTRIBUTES || ownAttributes == INVALID_FILE_ATTRIBUTES ||
            !(shorterAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !(shorterAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            (ownAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return false;
        }
        sx::UniqueFile link(CreateFileA(shorter.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        sx::UniqueFile own(CreateFileA(ours.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!link || !own || !SameFile(link.get(), own.get())) return false;
    }
    return true;
}

}  // namespace

EntryIdentity VerifyHandle(HANDLE handle, const ExactEntry& entry) {
    if (!ExtendedFileApi::Get().getFinalPathNameByHandle) return EntryIdentity::Itself;
    const std::string final = FinalPathOf(handle);
    if (final.empty() || entry.final.empty()) return EntryIdentity::Unknown;
    if (final == entry.final) return EntryIdentity::Itself;
    // Some platform layers (Wine) report "dir.\\name.." as "dir\\name.". That
    // is the entry itself, unless the path without the dots is an entry of
    // its own and this handle leads to it (a link "name." to "name").
    if (SameButForLostTrailers(final, entry.final)) {
        sx::UniqueFile shorter(CreateFileA(final.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!shorter) return EntryIdentity::Itself;
        if (!SameFile(handle, shorter.get())) return EntryIdentity::Itself;
        // Both paths lead to this one file. That is still the entry where
        // each shorter name is a folder link into the entry's own folder of
        // the longer name ("name" -> "name.", which Wine's final paths cannot
        // tell apart) and that folder is no link itself.
        return ShorterNamesAreLinksToOurs(final, entry.final) ? EntryIdentity::Itself
                                                              : EntryIdentity::Link;
    }
    return EntryIdentity::Link;
}

EntryIdentity VerifyEntry(const ExactEntry& entry) {
    sx::UniqueFile handle(CreateFileA(entry.path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                      nullptr));
    if (!handle) return EntryIdentity::Unknown;
    return VerifyHandle(handle.get(), entry);
}

std::string LinkTarget(const std::string& path) {
    sx::UniqueFile handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::string target = handle ? FinalPathOf(handle.get()) : std::string();
    return target.empty() ? std::string("an unknown place") : target;
}

namespace {

// The handle is a link itself (a name surrogate) only when its reparse data
// can be read back.
bool IsNameSurrogate(HANDLE link) {
    std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &got, nullptr) ||
        got < sizeof(DWORD)) {
        return false;
    }
    DWORD tag = 0;
    std::memcpy(&tag, data.data(), sizeof tag);
    return (tag & kNameSurrogate) != 0;
}

}  // namespace

bool RemoveLinkItself(const std::string& path) {
    sx::UniqueFile link(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
    if (!link || !IsNameSurrogate(link.get())) return false;
    const auto setInformation = ExtendedFileApi::Get().setFileInformationByHandle;
    if (setInformation) {
        FILE_DISPOSITION_INFO disposition = {};
        disposition.DeleteFile = TRUE;
        return setInformation(link.get(), FileDispositionInfo, &disposition,
                              sizeof disposition) != FALSE;
    }
    // Older systems: the name of a reparse point removes the point itself.
    link.reset();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path.c_str()) != FALSE
                                                   : DeleteFileA(path.c_str()) != FALSE;
}

bool LinkCanBeRemovedItself(const std::string& path) {
    sx::UniqueFile link(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
    return link && IsNameSurrogate(link.get());
}
