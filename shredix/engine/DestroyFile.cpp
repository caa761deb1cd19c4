// Destruction of one file: overwrite cycles, scratch names, removal.
#include "common/Owners.h"
#include "common/Text.h"
#include "shredix/engine/ByteRanges.h"
#include "shredix/engine/FilePointer.h"
#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/Shredix.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool IsShortcut(const std::string& path) {
    return path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".lnk") == 0;
}

const DWORD kStoredSpecially =
    FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_SPARSE_FILE;

// The last error, or a write fault when a short write left none behind.
DWORD LastErrorOr(DWORD fallback) {
    DWORD code = GetLastError();
    return code != 0 ? code : fallback;
}

}  // namespace

Shredix::~Shredix() = default;

bool Shredix::OnVisit(const std::string&) { return true; }
void Shredix::BeginOperation(int, const char*) {}
void Shredix::SetTotal(int) {}
void Shredix::ReportProgress(int, const std::string&) {}
void Shredix::EndOperation(bool, const char*) {}
bool Shredix::CancelRequested() { return false; }
void Shredix::NoteLinkLeft(const std::string&, const std::string&) {}
void Shredix::NoteFailure(const std::string&) {}
void Shredix::CountNotDone() {}

bool Shredix::DisposeOfLink(const std::string& path) {
    if (RemoveLinkItself(path)) return true;
    NoteLinkLeft(path, LinkTarget(path));
    return false;
}

int ClampPasses(int passes) {
    const int kFewest = 1, kMost = 100;
    return passes < kFewest ? kFewest : (passes > kMost ? kMost : passes);
}

namespace {

// What the entry is before anything is changed: a link, or a file with other
// names, is never overwritten, and neither is given a new attribute.
struct FileFacts {
    EntryIdentity identity = EntryIdentity::Unknown;
    DWORD names = 1;
    bool mayHaveHoles = false;
};

FileFacts InspectHandle(HANDLE file, const ExactEntry& entry, DWORD attributes) {
    const std::string& path = entry.path;
    FileFacts facts;
    facts.identity = VerifyHandle(file, entry);
    ULONGLONG size = 0, onDisk = 0;
    // One query gives the names and the room on disk (the other one also asks
    // the volume for its serial number, which costs more than the file).
    const auto getInformation = ExtendedFileApi::Get().getFileInformationByHandleEx;
    FILE_STANDARD_INFO standard;
    if (getInformation && getInformation(file, FileStandardInfo, &standard, sizeof standard)) {
        facts.names = standard.NumberOfLinks;
        size = static_cast<ULONGLONG>(standard.EndOfFile.QuadPart);
        onDisk = static_cast<ULONGLONG>(standard.AllocationSize.QuadPart);
    } else {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(file, &info)) return facts;
        facts.names = info.nNumberOfLinks;
        size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        DWORD high = 0;
        SetLastError(NO_ERROR);
        const DWORD low = GetCompressedFileSizeA(path.c_str(), &high);
        onDisk = (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
                     ? size
                     : (static_cast<ULONGLONG>(high) << 32) | low;
    }
    // A file that takes less room than its size has holes (or is compressed).
    facts.mayHaveHoles =
        (attributes & (FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED)) || onDisk < size;
    return facts;
}

// The facts of a file before it may be opened for writing (a read-only one).
FileFacts InspectPath(const ExactEntry& entry, DWORD attributes) {
    sx::UniqueFile probe(CreateFileA(entry.path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                     nullptr));
    return probe ? InspectHandle(probe.get(), entry, attributes) : FileFacts();
}

// The file open for writing. With the right to delete as well when others
// let us, so that the renames and the removal go through the handle (one
// open for everything); without it when another program holds the file but
// lets it be written, as the overwrite needs no more.
struct WriteHandle {
    sx::UniqueFile file;
    bool canDelete = false;

    bool Open(const std::string& path, bool read) {
        const DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | (read ? GENERIC_READ : 0);
        const DWORD flags = FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL;
        if (ExtendedFileApi::Get().setFileInformationByHandle) {
            file.reset(CreateFileA(path.c_str(), access | DELETE, FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, flags, nullptr));
            canDelete = file.valid();
            if (file) return true;
        }
        file.reset(CreateFileA(path.c_str(), access, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                               nullptr));
        return file.valid();
    }
};

// The system's own form of a full path, as a rename through a handle takes
// it: the literal form with \??\ in place of \\?\.
std::wstring SystemPathForm(const std::string& path) {
    const std::string literal = LiteralPathForm(path);
    const bool isLiteral = literal.compare(0, 4, "\\\\?\\") == 0;
    return L"\\??\\" + Wide(isLiteral ? literal.substr(4) : literal);
}

// Renames an open file to a free scratch name in `folder` (its own, or the
// walk's scratch folder inside it); true with `current` naming it now.
// The new name is given in full: a bare name is taken from the current
// folder on some systems, which would move the file there.
bool RenameOpenFile(HANDLE file, std::string& current, const std::string& folder, unsigned& next) {
    const auto setInformation = ExtendedFileApi::Get().setFileInformationByHandle;
    const int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::string scratch = Shredix::ScratchName(folder, next++);
        const std::wstring target = SystemPathForm(scratch);
        const size_t nameBytes = target.size() * sizeof(WCHAR);
        std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = FALSE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(rename->FileName, target.c_str(), nameBytes);
        if (setInformation(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
            current = scratch;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool DeleteOpenFile(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return ExtendedFileApi::Get().setFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                             sizeof disposition) != FALSE;
}

// The name is still there only until others close it: it can no longer be
// opened (the system answers "delete pending"), or a handle says so.
bool IsDeletePending(const std::string& path) {
    sx::UniqueFile probe(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_DELETE_PENDING;
    }
    const auto getInformation = ExtendedFileApi::Get().getFileInformationByHandleEx;
    FILE_STANDARD_INFO standard;
    return getInformation && getInformation(probe.get(), FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

// Whether a file told to go is gone: zero, or why it counts as not removed.
// A system that cannot remove the name when the last handle closes (a
// folder that only takes new entries, a mount point) says nothing, so the
// name is looked for. One still there under a scratch name is waiting for
// another program to let it go (the folder gave the name up once already);
// one still there under its own name stays.
DWORD RemovalResult(const std::string& path, const std::string& current) {
    if (!Shredix::PathExists(current) || IsDeletePending(current) || current != path) return 0;
    return kNotRemovedCode;
}

unsigned& NextScratchNumber() {
    static unsigned next = GetTickCount();
    return next;
}

// The entry a path names when no walk handed its identity down: the path is
// resolved like any other item. Zero, or why it cannot be destroyed as a file.
DWORD ExpectedEntry(const std::string& path, ExactEntry& entry) {
    const Target target = ResolveTarget(path, TargetSource::Argument);
    switch (target.kind) {
    case TargetKind::File:
    case TargetKind::Link:
        entry = target.entry;
        return 0;
    case TargetKind::Missing:
        return ERROR_FILE_NOT_FOUND;
    case TargetKind::Folder:
    case TargetKind::DriveRoot:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_INVALID_NAME;
    }
}

// The reparse tag of an entry, as its search reports it.
DWORD ReparseTagOf(const std::string& path) {
    WIN32_FIND_DATAA found;
    sx::UniqueFind find(FindFirstFileA(path.c_str(), &found));
    return find ? found.dwReserved0 : 0;
}

}  // namespace

DWORD Shredix::DestroyFile(const std::string& given, int passes) {
    // Longer names would have to be cut to fit, and a cut name is another file;
    // a name that is a wildcard, a device or cut short by the system is too.
    if (given.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
    if (!LastNameIsExact(given)) return ERROR_INVALID_NAME;
    passes = ClampPasses(passes);

    // The walks hand the entry down; a file named on its own is resolved here.
    ExactEntry entry = expected_;
    if (entry.path != given) {
        if (const DWORD code = ExpectedEntry(given, entry)) return code;
    }
    if (Previewing()) return PreviewDestroyFile(entry);
    const std::string path = entry.path;

    const bool shortcut = IsShortcut(path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!shortcut) return GetLastError();
        attributes = 0;
    }
    // A link met by name (a junction, or a link the search shows as one)
    // never reaches an open for writing.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        IsLinkByAttributes(attributes, ReparseTagOf(path))) {
        return DisposeOfLink(path) ? 0 : kLinkCode;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;

    // A read-only file is looked at before its attribute changes; any other
    // through the handle that writes it.
    FileFacts facts;
    bool inspected = false;
    auto refuse = [&](const FileFacts& found, WriteHandle* open) -> DWORD {
        if (found.identity == EntryIdentity::Link) {
            if (open) open->file.reset();
            return DisposeOfLink(path) ? 0 : kLinkCode;
        }
        // An entry whose handle cannot say where it leads is not touched.
        if (found.identity == EntryIdentity::Unknown) return ERROR_INVALID_NAME;
        if (found.names > 1) {
            // The data lives on under the other names: only this one goes.
            if (open) open->file.reset();
            return DeleteFileA(path.c_str()) ? kHardLinkCode : GetLastError();
        }
        return 0;
    };
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        facts = InspectPath(entry, attributes);
        inspected = true;
        if (const DWORD code = refuse(facts, nullptr)) return code;
        if (!SetFileAttributesA(path.c_str(), 0)) return GetLastError();
    }

    // One open for all cycles; files the file system stores specially are
    // closed for their cluster overwrite at the start of every cycle.
    const bool special = (attributes & kStoredSpecially) != 0;
    WriteHandle handle;
    for (int cycle = 1; cycle <= passes; ++cycle) {
        if (special) {
            handle.file.reset();
            OverwriteClusters(path);
        }
        if (!handle.file && !handle.Open(path, facts.mayHaveHoles)) {
            if (shortcut) {
                // A shortcut held open by the shell still goes, once it is
                // known to be itself, but it was not overwritten: that is
                // what the result says.
                const DWORD openError = GetLastError();
                if (!inspected) {
                    facts = InspectPath(entry, attributes);
                    inspected = true;
                    if (facts.identity == EntryIdentity::Unknown && openError != 0) return openError;
                    if (const DWORD code = refuse(facts, nullptr)) return code;
                }
                return DeletePath(path) ? kRemovedUnwrittenCode : LastErrorOr(ERROR_ACCESS_DENIED);
            }
            return GetLastError();
        }
        if (!inspected) {
            facts = InspectHandle(handle.file.get(), entry, attributes);
            inspected = true;
            if (const DWORD code = refuse(facts, &handle)) return code;
            // Finding the stretches that hold data needs to read the file.
            if (facts.mayHaveHoles && !handle.Open(path, true)) return GetLastError();
        }
        ULONGLONG size = 0;
        if (!GetFileLength(handle.file.get(), size)) return GetLastError();
        const ByteRanges ranges = DataRanges(handle.file.get(), size, facts.mayHaveHoles);
        ULONGLONG written = 0;
        SetLastError(0);
        if (!OverwriteRanges(handle.file.get(), ranges, written)) return LastErrorOr(ERROR_WRITE_FAULT);
        if (CancelRequested()) break;
    }

    // Move the file through scratch names so that its name does not survive
    // either, then remove it: through the open handle where it allows that.
    std::string current = path;
    std::string folder;
    if (!FolderPart(path, folder)) folder = ".\\";
    // A walk may offer a small folder of its own inside the file's folder.
    // (Not where a scratch name there would make the path too long.)
    const bool useRoom = room_ && room_->owner == folder &&
                         room_->path.size() + ScratchName(std::string(), 0).size() <= kMaxPath;
    const std::string& scratchFolder = useRoom ? room_->path : folder;
    const bool byHandle = handle.file && handle.canDelete;
    for (int rename = 0; rename < passes; ++rename) {
        if (byHandle) {
            RenameOpenFile(handle.file.get(), current, scratchFolder, NextScratchNumber());
        } else {
            handle.file.reset();
            MoveToScratchName(current, scratchFolder);
        }
    }
    if (byHandle && DeleteOpenFile(handle.file.get())) {
        handle.file.reset();
        return RemovalResult(path, current);
    }
    handle.file.reset();
    if (!DeletePath(current)) {
        const DWORD error = LastErrorOr(ERROR_ACCESS_DENIED);
        // What could not be removed stays in its own folder.
        if (current.compare(0, scratchFolder.size(), scratchFolder) == 0 && scratchFolder != folder) {
            MoveToScratchName(current, folder);
        }
        return error;
    }
    return RemovalResult(path, current);
}

namespace {

// An entry as a preview remembers it: where it really is when the system
// tells, else its name as the file system compares it.
std::string PreviewKey(const ExactEntry& entry) {
    if (!entry.final.empty()) return entry.final;
    std::string key = entry.path;
    CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

}  // namespace

void Shredix::ReportGone(PreviewKind kind, const ExactEntry& entry, ULONGLONG size) {
    previewGone_.insert(PreviewKey(entry));
    preview->Report(kind, entry.path, size);
}

bool Shredix::GoneInPreview(const ExactEntry& entry) const {
    return previewGone_.count(PreviewKey(entry)) != 0;
}

DWORD Shredix::KeptInPreview(DWORD code) {
    ++previewKept_;
    return code;
}

DWORD Shredix::PreviewDestroyFile(const ExactEntry& entry) {
    // The same questions as above, asked without writing: what the run
    // would meet, and so what it would destroy, leave and log.
    const std::string& path = entry.path;
    // Taken by an earlier item already: the run would find nothing there.
    if (GoneInPreview(entry)) return ERROR_FILE_NOT_FOUND;
    const bool shortcut = IsShortcut(path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!shortcut) return KeptInPreview(GetLastError());
        attributes = 0;
    }
    auto link = [&]() -> DWORD {
        if (LinkCanBeRemovedItself(path)) {
            ReportGone(PreviewKind::Link, entry);
            return 0;
        }
        NoteLinkLeft(path, LinkTarget(path));
        return KeptInPreview(kLinkCode);
    };
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        IsLinkByAttributes(attributes, ReparseTagOf(path))) {
        return link();
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return KeptInPreview(ERROR_ACCESS_DENIED);

    // The run opens the file for writing and shares nothing but writing:
    // another program that reads it, may delete it or does not let others
    // read it stops that open, and stops this one too.
    sx::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!file) {
        const DWORD openError = GetLastError();
        if (!shortcut) return KeptInPreview(openError);
        const FileFacts facts = InspectPath(entry, attributes);
        if (facts.identity == EntryIdentity::Link) return link();
        if (facts.identity == EntryIdentity::Unknown) return KeptInPreview(openError ? openError : ERROR_INVALID_NAME);
        if (facts.names > 1) {
            ReportGone(PreviewKind::Link, entry);
            return kHardLinkCode;
        }
        // A shortcut the shell holds goes without being overwritten.
        ReportGone(PreviewKind::File, entry);
        return kRemovedUnwrittenCode;
    }
    const FileFacts facts = InspectHandle(file.get(), entry, attributes);
    if (facts.identity == EntryIdentity::Link) {
        file.reset();
        return link();
    }
    if (facts.identity == EntryIdentity::Unknown) return KeptInPreview(ERROR_INVALID_NAME);
    if (facts.names > 1) {
        // Only this name goes; the data stays under the others.
        ReportGone(PreviewKind::Link, entry);
        return kHardLinkCode;
    }
    ULONGLONG size = 0;
    if (!GetFileLength(file.get(), size)) return KeptInPreview(GetLastError());
    ReportGone(PreviewKind::File, entry, size);
    return 0;
}

std::string Shredix::ScratchName(const std::string& folder, unsigned number) {
    char name[16];
    std::snprintf(name, sizeof name, "X%04X.TMP", number & 0xFFFF);
    return folder + name;
}

bool Shredix::MoveToScratchName(std::string& current, const std::string& folder) {
    return MoveToScratchName(current, folder, NextScratchNumber());
}

bool Shredix::MoveToScratchName(std::string& current, const std::string& folder, unsigned& next) {
    // Names are tried by moving to them directly: a taken one refuses the
    // move, a free one is taken in the same step.
    const int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::string scratch = ScratchName(folder, next++);
        if (MoveFileA(current.c_str(), scratch.c_str())) {
            current = scratch;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool Shredix::DeletePath(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    const DWORD deleteError = GetLastError();
    if (ShellDelete(path)) return true;
    // Report why the file itself could not be deleted, not the shell's code.
    SetLastError(deleteError);
    return false;
}

bool Shredix::ShellDelete(const std::string& path) {
    // The source list ends with two zero characters.
    char source[MAX_PATH + 1] = {};
    if (path.size() > kMaxPath) return false;
    std::memcpy(source, path.data(), path.size());

    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = source;
    operation.pTo = nullptr;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    return SHFileOperationA(&operation) == 0;
}

bool Shredix::FolderPart(const std::string& path, std::string& folder) {
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        folder.clear();
        return false;
    }
    folder = path.substr(0, cut + 1);
    return true;
}
