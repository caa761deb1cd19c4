// The Recycle Bin cleaner: every item located where it is really stored and
// destroyed there with its record of where it came from, then the Recycle Bin
// emptied by the shell, unless a link left in it would lead the emptying
// outside the bin. A preview goes the same way through the engine's preview
// and the sweep's, and empties nothing.
#include "shredix/app/ShredixApp.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <vector>

#include "common/Format.h"
#include "common/Text.h"
#include "shredix/cleaners/RecycleBinPaths.h"
#include "shredix/cleaners/RecycleBinSweep.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/TargetResolver.h"
#include "shredix/engine/FileIdentity.h"

namespace {

using StrRetToBufAFn = HRESULT(WINAPI*)(STRRET*, LPCITEMIDLIST, LPSTR, UINT);
using SHEmptyRecycleBinAFn = HRESULT(WINAPI*)(HWND, LPCSTR, DWORD);
// Wine's own export (absent on Windows): a Unix path as a DOS path, in a
// block of the process heap.
using WineDosFileNameFn = WCHAR*(CDECL*)(LPCSTR);

const SHCONTF kEveryItem = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;
const SHGDNF kParsingName = SHGDN_FORPARSING | 0x2000;  // | SHGDN_INCLUDE_NONFILESYS
const DWORD kQuietly = SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND;
// The Recycle Bin's column of the folder an item was deleted from.
const UINT kOriginalFolderColumn = 1;
const char kRecordSuffix[] = ".trashinfo";
// A record holds a few lines; more than this is not one.
const DWORD kLargestRecord = 64 * 1024;

// An item's name as a STRRET gives it, whatever form the shell chose.
// The item list of parent followed by child, allocated with allocator (which
// frees it). ILCombine does the same, but the shells before Windows 2000 and
// Me export it by number only.
LPITEMIDLIST JoinedList(IMalloc* allocator, LPCITEMIDLIST parent, LPCITEMIDLIST child) {
    // The bytes of a list's items, without the zero that ends it.
    auto bytesOf = [](LPCITEMIDLIST list) {
        size_t size = 0;
        if (!list) return size;
        const BYTE* at = reinterpret_cast<const BYTE*>(list);
        for (USHORT cb = 0; memcpy(&cb, at + size, sizeof cb), cb != 0;) size += cb;
        return size;
    };
    const size_t head = bytesOf(parent), tail = bytesOf(child);
    BYTE* joined = static_cast<BYTE*>(allocator->Alloc(head + tail + sizeof(USHORT)));
    if (!joined) return nullptr;
    if (head) memcpy(joined, parent, head);
    if (tail) memcpy(joined + head, child, tail);
    memset(joined + head + tail, 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(joined);
}

std::string StrRetText(STRRET& value, LPCITEMIDLIST item, StrRetToBufAFn strRetToBuf) {
    if (strRetToBuf) {
        char text[MAX_PATH] = {};
        const HRESULT result = strRetToBuf(&value, item, text, MAX_PATH);
        if (SUCCEEDED(result)) return text;
        XLog::WriteError("::StrRetToBuf() failed", static_cast<DWORD>(result));
    }
    switch (value.uType) {
    case STRRET_WSTR: {
        if (!value.pOleStr) return std::string();
        const std::string text = Narrow(value.pOleStr);
        CoTaskMemFree(value.pOleStr);
        value.pOleStr = nullptr;
        return text;
    }
    case STRRET_CSTR:
        return value.cStr;
    case STRRET_OFFSET:
        return reinterpret_cast<const char*>(item) + value.uOffset;
    default:
        return std::string();
    }
}

std::string EnvironmentValue(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? std::string(value, length) : std::string();
}

std::string LastName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return (folder.back() == '\\' || folder.back() == '/') ? folder + name : folder + "\\" + name;
}

// UTF-8 (the desktop's records) as the program's 8-bit text.
std::string FromUtf8(const std::string& text) {
    if (text.empty()) return std::string();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::string();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
    return Narrow(wide.c_str());
}

std::string ReadRecord(const std::string& path) {
    sx::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::string();
    std::string text(kLargestRecord, '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), &text[0], kLargestRecord, &got, nullptr)) return std::string();
    text.resize(got);
    return text;
}

// The entries of a folder (which ends in a separator), each by the name the
// search gives and the path that names it exactly. A name given twice (two
// names the code page shows alike) names neither: both are left out.
std::map<std::string, std::string> ExactEntries(const std::string& folder, bool folders) {
    std::map<std::string, std::string> entries;
    std::vector<std::string> twice;
    WIN32_FIND_DATAA entry;
    sx::UniqueFind find(FindFirstFileA((folder + "*").c_str(), &entry));
    if (!find) return entries;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        if (!folders && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::string path = ExactChildPath(folder, entry);
        if (path.empty()) continue;
        if (!entries.emplace(name, path).second) twice.push_back(name);
    } while (FindNextFileA(find.get(), &entry));
    for (const std::string& name : twice) entries.erase(name);
    return entries;
}

// Under Wine the Recycle Bin is the desktop's trash folder in the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share): the items in its "files"
// folder, each with its record NAME.trashinfo in "info", which tells where
// the item came from. The shell names an item only by its original name, so
// an item is found by its record: the one whose original path is the item's
// (its name, and the folder the shell shows for it).
class WineTrash {
public:
    void Load() {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        toDos_ = kernel ? reinterpret_cast<WineDosFileNameFn>(reinterpret_cast<void*>(
                              GetProcAddress(kernel, "wine_get_dos_file_name")))
                        : nullptr;
        if (!toDos_) return;
        underWine = true;
        const std::string data = EnvironmentValue("XDG_DATA_HOME");
        if (!data.empty() && data[0] == '/') {
            folder_ = DosPath(data + "/Trash");
        } else {
            // Wine gives the home folder to its programs as "\??\Z:\home\user".
            std::string home = EnvironmentValue("WINEHOMEDIR");
            if (home.compare(0, 4, "\\??\\") == 0) home.erase(0, 4);
            if (home.size() >= 3 && home[1] == ':') folder_ = home + "\\.local\\share\\Trash";
        }
        if (folder_.empty()) return;

        const std::map<std::string, std::string> items = ExactEntries(folder_ + "\\files\\", true);
        const std::map<std::string, std::string> records =
            ExactEntries(folder_ + "\\info\\", false);
        const size_t suffix = sizeof kRecordSuffix - 1;
        for (const auto& record : records) {
            const std::string& name = record.first;
            if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kRecordSuffix) != 0) {
                continue;
            }
            const auto item = items.find(name.substr(0, name.size() - suffix));
            if (item == items.end()) continue;
            Record found;
            found.stored.item = item->second;
            found.stored.record = record.second;
            const std::string origin = TrashInfoOrigin(ReadRecord(record.second));
            if (!origin.empty() && origin[0] == '/') found.origin = DosPath(origin);
            found.originName = LastName(found.origin.empty() ? FromUtf8(origin) : found.origin);
            records_.push_back(found);
        }
    }

    // The stored item and record of the shell's item `name` deleted from
    // `originalFolder`; each record is given out once.
    bool Claim(const std::string& name, const std::string& originalFolder, StoredItem& stored) {
        if (name.empty()) return false;
        Record* match = nullptr;
        if (!originalFolder.empty()) {
            const std::string original = Joined(originalFolder, name);
            for (Record& record : records_) {
                if (!record.claimed && !record.origin.empty() && SameName(record.origin, original)) {
                    match = &record;
                    break;
                }
            }
        }
        for (size_t i = 0; !match && i < records_.size(); ++i) {
            if (!records_[i].claimed && SameName(records_[i].originName, name)) match = &records_[i];
        }
        if (!match) return false;
        match->claimed = true;
        stored = match->stored;
        return Shredix::PathExists(stored.item);
    }

    // The first entry of the trash folder that is or holds a link, or cannot
    // be told from one; empty when there is none.
    std::string LinkInside() const {
        for (const char* part : {"\\files\\", "\\info\\"}) {
            const std::string folder = folder_ + part;
            WIN32_FIND_DATAA entry;
            sx::UniqueFind find(FindFirstFileA((folder + "*").c_str(), &entry));
            if (!find) continue;
            do {
                const std::string name = entry.cFileName;
                if (name == "." || name == "..") continue;
                const std::string path = ExactChildPath(folder, entry);
                if (path.empty() || IsLinkByAttributes(entry.dwFileAttributes, entry.dwReserved0) ||
                    HoldsLink(path)) {
                    return folder + name;
                }
            } while (FindNextFileA(find.get(), &entry));
        }
        return std::string();
    }

    bool underWine = false;

private:
    struct Record {
        StoredItem stored;
        std::string origin;      // where the item came from, as a DOS path
        std::string originName;  // its original name
        bool claimed = false;
    };

    std::string DosPath(const std::string& unixPath) const {
        WCHAR* dos = toDos_(unixPath.c_str());
        if (!dos) return std::string();
        const std::string path = Narrow(dos);
        HeapFree(GetProcessHeap(), 0, dos);
        return path;
    }

    WineDosFileNameFn toDos_ = nullptr;
    std::string folder_;
    std::vector<Record> records_;
};

// Where one item of the walk is stored: the path the shell gives for parsing
// (newer and NT shells), the stored name at the end of its file-system path
// (older shells), or its record in the desktop's trash (Wine). A name alone
// is never taken: it would be a path in the current folder, another file.
bool LocateItem(const std::string& display, const std::string& fileSystemPath,
                IShellFolder2* details, LPCITEMIDLIST item, StrRetToBufAFn strRetToBuf,
                WineTrash& trash, StoredItem& stored) {
    BinEntry entry;
    if (ParseBinPath(display, entry) || ParseStoredNameOf(fileSystemPath, entry)) {
        stored = StoredPaths(entry);
        return Shredix::PathExists(stored.item);
    }
    if (!trash.underWine) return false;
    std::string originalFolder;
    SHELLDETAILS column = {};
    if (details && SUCCEEDED(details->GetDetailsOf(item, kOriginalFolderColumn, &column))) {
        originalFolder = StrRetText(column.str, item, strRetToBuf);
    }
    return trash.Claim(display, originalFolder, stored);
}

}  // namespace

bool ShredixApp::ShredixRecycleBin() {
    if (!config.cleanRecycleBin) return true;
    bool walked = false;
    bool begun = false;
    try {
        // A Recycle Bin that cannot be read is an item of this operation not
        // done: its log line comes before the summary that counts it.
        BeginOperation(kModeDeleting, "Shredix Recycle Bin cleaning");
        begun = true;
        if (Previewing()) preview->Report(PreviewKind::Group, "My Recycle Bin");
        auto notCleaned = [this] {
            CountNotDone();
            EndOperation(false, nullptr);
            return false;
        };
        sx::UniqueModule shlwapi(LoadLibraryA("SHLWAPI.DLL"));
        const auto strRetToBuf =
            shlwapi ? reinterpret_cast<StrRetToBufAFn>(reinterpret_cast<void*>(
                          GetProcAddress(shlwapi.get(), "StrRetToBufA")))
                    : nullptr;
        const auto emptyRecycleBin =
            config.shellLibrary ? reinterpret_cast<SHEmptyRecycleBinAFn>(reinterpret_cast<void*>(
                                      GetProcAddress(config.shellLibrary.get(), "SHEmptyRecycleBinA")))
                                : nullptr;

        sx::ComPtr<IMalloc> allocator;
        HRESULT result = SHGetMalloc(allocator.put());
        if (FAILED(result)) {
            XLog::WriteError("::SHGetMalloc() failed", static_cast<DWORD>(result));
            return notCleaned();
        }
        auto freeList = [&allocator](LPITEMIDLIST list) {
            if (list) allocator->Free(list);
        };
        sx::ComPtr<IShellFolder> desktop;
        result = SHGetDesktopFolder(desktop.put());
        if (FAILED(result)) {
            XLog::WriteError("::SHGetDesktopFolder() failed", static_cast<DWORD>(result));
            return notCleaned();
        }
        LPITEMIDLIST binList = nullptr;
        result = SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binList);
        auto freeBinList = sx::MakeScopeExit([&] { freeList(binList); });
        if (FAILED(result)) {
            XLog::WriteError("::SHGetSpecialFolderLocation() failed", static_cast<DWORD>(result));
            return notCleaned();
        }
        sx::ComPtr<IShellFolder> bin;
        result = desktop->BindToObject(binList, nullptr, IID_IShellFolder, bin.put_void());
        desktop.reset();
        if (FAILED(result)) {
            XLog::WriteError("IShellFolder::BindToObject() failed", static_cast<DWORD>(result));
            return notCleaned();
        }
        sx::ComPtr<IEnumIDList> items;
        result = bin->EnumObjects(nullptr, kEveryItem, items.put());
        if (FAILED(result)) {
            XLog::WriteError("IShellFolder::EnumObjects() failed", static_cast<DWORD>(result));
            return notCleaned();
        }
        // The folder an item was deleted from tells items of one name apart.
        sx::ComPtr<IShellFolder2> details;
        if (FAILED(bin->QueryInterface(IID_IShellFolder2, details.put_void()))) details.reset();
        WineTrash trash;
        trash.Load();

        SetTotal(0);
        RecycleBinSweep sweep(*this);
        int count = 0;
        int passedOver = 0;
        bool stopped = false;
        // An empty Recycle Bin may come without an enumerator at all.
        while (items) {
            LPITEMIDLIST item = nullptr;
            ULONG fetched = 0;
            if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) break;
            auto freeItem = sx::MakeScopeExit([&] { freeList(item); });
            if (stopped) {
                // Not reached: not touched and not counted, only told.
                ++passedOver;
                continue;
            }
            const int k = count + 1;
            count = k;
            SetTotal(k - 1);
            ReportProgress(k, Format("Recycle Bin cleaning: %d items ... ", k));

            std::string display;
            STRRET name = {};
            if (SUCCEEDED(bin->GetDisplayNameOf(item, kParsingName, &name))) {
                display = StrRetText(name, item, strRetToBuf);
            }
            std::string fileSystemPath;
            if (LPITEMIDLIST full = JoinedList(allocator.get(), binList, item)) {
                char path[MAX_PATH] = {};
                if (SHGetPathFromIDListA(full, path)) fileSystemPath = path;
                freeList(full);
            }
            StoredItem stored;
            if (LocateItem(display, fileSystemPath, details.get(), item, strRetToBuf, trash,
                           stored)) {
                sweep.Destroy(display, stored);
            } else {
                sweep.NotLocated(display);
            }
            if (CancelRequested()) stopped = true;
        }
        walked = true;
        sweep.PassedOver(passedOver);
        // An index is overwritten in place before the shell rewrites it.
        sweep.DestroyEmptiedIndexes();

        if (emptyRecycleBin) {
            // Under Wine the shell's emptying deletes what a link leads to, not
            // the link.
            std::string link = sweep.LinkLeft();
            if (link.empty() && trash.underWine) link = trash.LinkInside();
            if (!link.empty()) {
                XLog::Write(Format("The Recycle Bin is not emptied: %s is or holds a link, and "
                                   "emptying the Recycle Bin would delete the link's target.",
                                   link.c_str()));
            } else if (trash.underWine && sweep.NotLocatedCount() > 0) {
                XLog::Write("The Recycle Bin is not emptied: items that cannot be located may be "
                            "links, and emptying the Recycle Bin would delete their targets.");
            } else {
                if (sweep.Failed() > 0 || passedOver > 0) {
                    XLog::Write("The Recycle Bin is emptied: what is left of the items that were "
                                "not destroyed is removed without being overwritten.");
                }
                // A preview asks the shell for nothing: every item left
                // would go, which frees the indexes all the same.
                if (Previewing())
                    sweep.NoteEmptied();
                else
                    emptyRecycleBin(nullptr, nullptr, kQuietly);
                sweep.DestroyEmptiedIndexes();
            }
        }
        sweep.SettleIndexes();
        if (!Previewing()) SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, binList, nullptr);
        // Each item counts once: processed when it was overwritten with its record.
        SetTotal(count);
        doneItems = count;
        failedItems = sweep.Failed();
        EndOperation(true, nullptr);
        return true;
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixRecycleBin()");
        if (begun) {
            CountNotDone();
            EndOperation(false, nullptr);
        }
        return walked;
    }
}
