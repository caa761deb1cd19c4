// The Recycle Bin cleaner: every item destroyed where it is really stored,
// then the Recycle Bin emptied by the shell.
#include "shredix/app/ShredixApp.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cctype>

#include "common/Format.h"
#include "common/Text.h"

namespace {

using StrRetToBufAFn = HRESULT(WINAPI*)(STRRET*, LPCITEMIDLIST, LPSTR, UINT);
using SHEmptyRecycleBinAFn = HRESULT(WINAPI*)(HWND, LPCSTR, DWORD);
// Wine's own export (absent on Windows): a Unix path as a DOS path, in a
// block of the process heap.
using WineDosFileNameFn = WCHAR*(CDECL*)(LPCSTR);

const SHCONTF kEveryItem = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;
const SHGDNF kParsingName = SHGDN_FORPARSING | 0x2000;  // | SHGDN_INCLUDE_NONFILESYS
const DWORD kQuietly = SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND;

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An item's name as a STRRET gives it, whatever form the shell chose.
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

// "X:\RECYCLED\...", "X:\RECYCLER\..." or "X:\$Recycle.Bin\...": a path in
// one of the folders where Windows keeps the Recycle Bin's files.
bool IsInRecycleFolder(const std::string& path) {
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return false;
    std::string folder = path.substr(3, path.find('\\', 3) - 3);
    for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folder == "RECYCLED" || folder == "RECYCLER" || folder == "$RECYCLE.BIN";
}

std::string EnvironmentValue(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? std::string(value, length) : std::string();
}

// Under Wine the Recycle Bin is the desktop's trash folder in the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share): its "files" (or "info")
// folder as a DOS path; empty elsewhere.
std::string WineTrashFolder(const char* part) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto toDos = kernel ? reinterpret_cast<WineDosFileNameFn>(reinterpret_cast<void*>(
                                    GetProcAddress(kernel, "wine_get_dos_file_name")))
                              : nullptr;
    if (!toDos) return std::string();
    const std::string data = EnvironmentValue("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/') {
        WCHAR* dos = toDos((data + "/Trash/" + part).c_str());
        if (!dos) return std::string();
        const std::string folder = Narrow(dos);
        HeapFree(GetProcessHeap(), 0, dos);
        return folder;
    }
    // Wine gives the home folder to its programs as "\??\Z:\home\user".
    std::string home = EnvironmentValue("WINEHOMEDIR");
    if (home.compare(0, 4, "\\??\\") == 0) home.erase(0, 4);
    if (home.size() < 3 || home[1] != ':') return std::string();
    return home + "\\.local\\share\\Trash\\" + part;
}

// Where an item of the Recycle Bin is stored; empty when that cannot be told
// for certain. A name alone is never taken: it would be a path in the
// current folder, another file.
std::string StoredPath(const std::string& display, const std::string& fileSystemPath) {
    // Windows names the stored file itself in one of its recycle folders.
    if (IsInRecycleFolder(display) && Exists(display)) return display;
    // Older shells give the original name: the stored file is DC3.TXT or the
    // like in the drive's RECYCLED folder (its second letter is the drive).
    const size_t cut = fileSystemPath.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0 && fileSystemPath.size() - cut > 2) {
        const std::string name = fileSystemPath.substr(cut + 1);
        const std::string derived = Format("%c:\\RECYCLED\\%s", name[1], name.c_str());
        if (Exists(derived)) return derived;
    }
    // Wine: the trash folder holds the file under the bare name, with its
    // record in the info folder.
    const std::string bare = display.empty() ? fileSystemPath : display;
    if (!bare.empty() && bare.find_first_of("\\/:") == std::string::npos && bare != "." &&
        bare != "..") {
        const std::string files = WineTrashFolder("files");
        const std::string info = WineTrashFolder("info");
        if (!files.empty() && !info.empty() && Exists(files + "\\" + bare) &&
            Exists(info + "\\" + bare + ".trashinfo")) {
            return files + "\\" + bare;
        }
    }
    return std::string();
}

}  // namespace

bool ShredixApp::ShredixRecycleBin() {
    if (!config.cleanRecycleBin) return true;
    bool walked = false;
    try {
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
            return false;
        }
        auto freeList = [&allocator](LPITEMIDLIST list) {
            if (list) allocator->Free(list);
        };
        sx::ComPtr<IShellFolder> desktop;
        result = SHGetDesktopFolder(desktop.put());
        if (FAILED(result)) {
            XLog::WriteError("::SHGetDesktopFolder() failed", static_cast<DWORD>(result));
            return false;
        }
        LPITEMIDLIST binList = nullptr;
        result = SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binList);
        auto freeBinList = sx::MakeScopeExit([&] { freeList(binList); });
        if (FAILED(result)) {
            XLog::WriteError("::SHGetSpecialFolderLocation() failed", static_cast<DWORD>(result));
            return false;
        }
        sx::ComPtr<IShellFolder> bin;
        result = desktop->BindToObject(binList, nullptr, IID_IShellFolder, bin.put_void());
        desktop.reset();
        if (FAILED(result)) {
            XLog::WriteError("IShellFolder::BindToObject() failed", static_cast<DWORD>(result));
            return false;
        }
        sx::ComPtr<IEnumIDList> items;
        result = bin->EnumObjects(nullptr, kEveryItem, items.put());
        if (FAILED(result)) {
            XLog::WriteError("IShellFolder::EnumObjects() failed", static_cast<DWORD>(result));
            return false;
        }

        BeginOperation(kModeDeleting, "Shredix Recycle Bin cleaning");
        SetTotal(0);
        int count = 0;
        // An empty Recycle Bin may come without an enumerator at all.
        while (items) {
            LPITEMIDLIST item = nullptr;
            ULONG fetched = 0;
            if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) break;
            auto freeItem = sx::MakeScopeExit([&] { freeList(item); });
            const int k = count + 1;
            SetTotal(k - 1);
            ReportProgress(k, Format("Recycle Bin cleaning: %d items ... ", k));
            count = k;

            std::string display;
            STRRET name = {};
            if (SUCCEEDED(bin->GetDisplayNameOf(item, kParsingName, &name))) {
                display = StrRetText(name, item, strRetToBuf);
            }
            std::string fileSystemPath;
            if (LPITEMIDLIST full = ILCombine(binList, item)) {
                char path[MAX_PATH] = {};
                if (SHGetPathFromIDListA(full, path)) fileSystemPath = path;
                freeList(full);
            }
            const std::string stored = StoredPath(display, fileSystemPath);
            if (stored.empty()) {
                XLog::Write(Format("Recycle Bin item %s cannot be located: it is left to the "
                                   "emptying of the Recycle Bin.",
                                   display.c_str()));
                continue;
            }

            progressUpdates = false;
            bool destroyed = false;
            {
                auto updatesOn = sx::MakeScopeExit([this] { progressUpdates = true; });
                destroyed = DestroyItem(stored, config.passes, true);
            }
            if (destroyed && CancelRequested()) break;
        }
        walked = true;

        if (emptyRecycleBin) emptyRecycleBin(nullptr, nullptr, kQuietly);
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, binList, nullptr);
        EndOperation(true, nullptr);
        return true;
    } catch (...) {
        XLog::Write("Unknown exception from ShredixApp::ShredixRecycleBin()");
        return walked;
    }
}
