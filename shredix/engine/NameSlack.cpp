// Names of destroyed entries do not survive in their folder's free space.
//
// A file system that removes an entry from a folder mostly leaves the name's
// bytes where they were: ext2 merges the entry into the one before it, NTFS
// moves the entries behind it up and leaves the tail of the index block as it
// was, and the blocks of a removed folder keep all of its entries. New entries
// are written into exactly that free space, so creating scratch entries until
// it is taken up, then closing them (they go again), overwrites the old names
// with scratch names. A few short entries first, then long ones, medium ones
// for the remainder of each block and short ones for the last gaps: an ext2
// entry is at least 12 bytes, so no more than 8 bytes of a gap can stay as
// they were.
#include "shredix/engine/NameSlack.h"
#include "shredix/engine/Shredix.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "common/Kernel32Function.h"
#include "common/Owners.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/Platform.h"

namespace {

// Bytes an entry with a name of that many bytes takes in a folder: ext2 (a
// header of 8 and the name in steps of 4) and NTFS (an index entry of 0x52
// and the name in UTF-16, in steps of 8; counted from the bytes, which is
// never less).
size_t Ext2EntryBytes(size_t name) { return 8 + ((name + 3) & ~static_cast<size_t>(3)); }
size_t NtfsEntryBytes(size_t name) { return (0x52 + 2 * name + 7) & ~static_cast<size_t>(7); }

const size_t kLongName = 255;
const size_t kMediumName = 60;
const size_t kShortName = 4;
const size_t kLengthStep = 16;
// The smallest folder block (ext2 with 1 KiB blocks), and how many medium and
// short entries the remainder of one such block can take at most.
const size_t kSmallestBlock = 1024;
const size_t kMediumPerBlock = 4;
const size_t kShortPerBlock = 8;
const size_t kLeadingShort = 8;
const size_t kLeastLong = 16;
// Bytes written into a folder's record (at most its size, 1 KiB, less what
// it holds anyway).
const size_t kRecordFiller = 640;

size_t CeilDiv(size_t a, size_t b) { return (a + b - 1) / b; }

// Puts the folder's entries on the device as they are now. Until then the
// system may hold the folder's blocks in memory only, and the blocks of a
// folder that is removed are never written again: the device would keep
// the entries as they were before anything was destroyed.
void FlushFolder(const std::string& folder) {
    sx::UniqueFile handle(CreateFileA(folder.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle) FlushFileBuffers(handle.get());
}

// The root of the volume that holds folder, with a trailing backslash; empty
// when it cannot be told. GetVolumePathNameA (Windows 2000 on) also knows
// volumes mounted in folders; before it, a volume was a drive or a share.
std::string VolumeRootOf(const std::string& folder) {
    using GetVolumePathNameAFn = BOOL(WINAPI*)(LPCSTR, LPSTR, DWORD);
    static const auto getVolumePathName =
        Kernel32Function<GetVolumePathNameAFn>("GetVolumePathNameA");
    if (!getVolumePathName) return VolumeRootByName(folder);
    char root[MAX_PATH];
    return getVolumePathName(folder.c_str(), root, MAX_PATH) ? std::string(root) : std::string();
}

// NTFS keeps a small folder's entries in the folder's own record; once they
// outgrow it they move out, and the record keeps the bytes they had. A named
// stream of the folder, written and removed again, grows the record over
// that space. Only where the volume has named streams: elsewhere such a name
// would make a file beside the folder.
void RefreshFolderRecord(const std::string& folder) {
    const std::string root = VolumeRootOf(folder);
    DWORD flags = 0;
    if (root.empty() ||
        !GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
        !(flags & FILE_NAMED_STREAMS)) {
        return;
    }
    std::string path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.size() <= 3) return;  // a drive's root folder is never small
    path += ":ShredixSlack";
    sx::UniqueFile stream(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!stream) return;
    const std::vector<char> filler(kRecordFiller, 'X');
    DWORD written = 0;
    WriteFile(stream.get(), filler.data(), static_cast<DWORD>(filler.size()), &written, nullptr);
    FlushFileBuffers(stream.get());
}

}  // namespace

std::string FillName(size_t length, unsigned number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFF);
    const size_t width = length >= 5 ? 4 : (length >= 2 ? length - 1 : 0);
    std::string name = std::string("X") + (digits + 4 - width);
    name.resize(std::max<size_t>(length, 1), 'X');
    return name;
}

std::vector<std::string> Shredix::ClearNameSlack(const std::string& folder,
                                                 const std::vector<size_t>& lostNames) {
    std::vector<std::string> stayed;
    if (lostNames.empty()) return stayed;
    size_t ext2 = 0, ntfs = 0;
    for (size_t name : lostNames) {
        ext2 += Ext2EntryBytes(name);
        ntfs += NtfsEntryBytes(name);
    }
    // On the NT family the literal form lets names of any length be made,
    // whatever the folder's own length.
    const std::string base = IsNotNtPlatform() ? folder : LiteralPathForm(folder);
    const size_t room = base.size() < kMaxPath ? kMaxPath - base.size() : 0;
    const size_t longest = IsNotNtPlatform() ? (room < kLongName ? room : kLongName) : kLongName;
    if (longest < kShortName) return stayed;

    const size_t blocks = ext2 / kSmallestBlock + 1;
    auto longCount = [&](size_t length) {
        return std::max(CeilDiv(ext2, Ext2EntryBytes(length)), CeilDiv(ntfs, NtfsEntryBytes(length)));
    };
    struct Pass {
        size_t length;
        size_t count;
    };
    Pass passes[] = {
        // A small folder keeps its entries inside its own record (NTFS): a
        // few short entries grow them over the record's free space before a
        // long one moves them out into index blocks.
        {kShortName, kLeadingShort},
        {longest, std::max(kLeastLong, longCount(longest))},
        {kMediumName < longest ? kMediumName : longest, kMediumPerBlock * blocks},
        {kShortName, kShortPerBlock * blocks},
    };

    // Entries stay open until all are made, and go when they are closed; the
    // folder is put on the device while they fill it and once they are gone.
    std::vector<sx::UniqueFile> entries;
    std::vector<std::string> made;
    auto release = [&] {
        FlushFolder(folder);
        entries.clear();
        // Closing them removes them, unless the system cannot (a folder that
        // only takes new entries): one listing of the folder shows any that
        // stayed, and each is removed by name once more.
        if (!made.empty()) {
            const std::set<std::string> listed = NamesListedIn(base);
            for (const std::string& name : made) {
                const std::string path = base + name;
                if (listed.count(name) && !DeleteFileA(path.c_str())) stayed.push_back(path);
            }
        }
        RefreshFolderRecord(folder);
        FlushFolder(folder);
    };
    unsigned number = GetTickCount();
    for (Pass& pass : passes) {
        size_t tries = pass.count + 1000;
        for (size_t count = 0; count < pass.count && tries > 0; --tries) {
            const std::string name = FillName(pass.length, number++);
            const std::string path = base + name;
            sx::UniqueFile entry(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_HIDDEN,
                                             nullptr));
            if (entry) {
                entries.push_back(std::move(entry));
                made.push_back(name);
                ++count;
                continue;
            }
            const DWORD error = GetLastError();
            // A name that happens to be taken: the next number.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            // Names this long are refused here (some layers take fewer than
            // 255 characters): shorter ones, as many as the same room needs.
            if ((error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME) &&
                pass.length > kMediumName) {
                pass.length = std::max(kMediumName, pass.length - kLengthStep);
                pass.count = count + longCount(pass.length);
                continue;
            }
            // Anything else (no room, no rights) ends the filling here.
            release();
            return stayed;
        }
    }
    release();
    return stayed;
}

bool Shredix::MoveToLongScratchName(std::string& current, const std::string& folder) {
    // As long as the path can be while it stays an ordinary path.
    const size_t room = folder.size() < kMaxPath ? kMaxPath - folder.size() : 0;
    unsigned number = GetTickCount();
    for (size_t length = std::min(kLongName, room); length >= kMediumName; length -= kLengthStep) {
        const std::string scratch = folder + FillName(length, number++);
        if (MoveFileA(current.c_str(), scratch.c_str())) {
            current = scratch;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILENAME_EXCED_RANGE && error != ERROR_INVALID_NAME &&
            error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    return MoveToScratchName(current, folder);
}

std::string VolumeRootByName(const std::string& path) {
    std::string rest = path;
    std::string prefix;
    if (rest.compare(0, 8, "\\\\?\\UNC\\") == 0) {
        prefix = "\\\\?\\UNC\\";
        rest = rest.substr(8);
    } else if (rest.compare(0, 4, "\\\\?\\") == 0) {
        prefix = "\\\\?\\";
        rest = rest.substr(4);
    } else if (rest.compare(0, 2, "\\\\") == 0) {
        prefix = "\\\\";
        rest = rest.substr(2);
    }
    const bool share = prefix == "\\\\" || prefix == "\\\\?\\UNC\\";
    if (!share) {
        // X: then a backslash or nothing.
        const char letter = static_cast<char>(rest.empty() ? 0 : rest[0] | 0x20);
        const bool drive = rest.size() >= 2 && rest[1] == ':' && letter >= 'a' && letter <= 'z' &&
                           (rest.size() == 2 || rest[2] == '\\');
        return drive ? prefix + rest.substr(0, 2) + "\\" : std::string();
    }
    // server\share: both names present and not empty.
    const size_t server = rest.find('\\');
    if (server == 0 || server == std::string::npos || server + 1 >= rest.size()) return std::string();
    const size_t end = rest.find('\\', server + 1);
    if (end == server + 1) return std::string();
    return prefix + rest.substr(0, end) + "\\";
}
