// The files SQLite opens for a browser database, checked as the engine checks
// its own handles.
#include "shredix/cleaners/CheckedSqliteFiles.h"

#include <cstring>
#include <vector>

#include "common/Format.h"
#include "common/Kernel32Function.h"
#include "common/Owners.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file as SQLite holds it: the system layer's file right behind it.
struct CheckedFile {
    sqlite3_file base;
    sqlite3_file* real;
    HANDLE handle;       // the system layer's handle
    bool readOnly;       // opened for reading only
    bool heldAlone;      // read-only: the exclusive lock taken here is held
};

CheckedFile* Checked(sqlite3_file* file) { return reinterpret_cast<CheckedFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Checked(file)->real; }

// The lock bytes of SQLite's Windows layer in a database file (the NT
// family's way: the shared range is locked shared by readers and exclusively
// by the connection that writes or holds the file alone).
const DWORD kPendingByte = 0x40000000;
const DWORD kSharedFirst = kPendingByte + 2;
const DWORD kSharedSize = 510;

// The shared range, locked shared or exclusively; false when another
// connection's lock is in the way (or the system has no such lock).
bool LockSharedRange(HANDLE handle, bool exclusive) {
    using LockFileExFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED);
    const auto lockFileEx = Kernel32Function<LockFileExFn>("LockFileEx");
    if (!lockFileEx) return false;
    OVERLAPPED at = {};
    at.Offset = kSharedFirst;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return lockFileEx(handle, flags, 0, kSharedSize, 0, &at) != FALSE;
}

int Close(sqlite3_file* file) {
    sqlite3_file* real = Real(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
// Read-only, the system's layer refuses every lock a writer takes. The one a
// connection takes to hold the file alone (which keeps a write-ahead log's
// index in its memory) is taken here, on the same bytes, from the shared
// lock the system's layer holds: another program's connection keeps it from
// being taken, as it keeps the run's.
int Lock(sqlite3_file* file, int level) {
    CheckedFile* checked = Checked(file);
    if (!checked->readOnly || level != SQLITE_LOCK_EXCLUSIVE)
        return checked->real->pMethods->xLock(checked->real, level);
    if (checked->heldAlone) return SQLITE_OK;
    UnlockFile(checked->handle, kSharedFirst, 0, kSharedSize, 0);
    if (LockSharedRange(checked->handle, true)) {
        checked->heldAlone = true;
        return SQLITE_OK;
    }
    LockSharedRange(checked->handle, false);
    return SQLITE_BUSY;
}
int Unlock(sqlite3_file* file, int level) {
    CheckedFile* checked = Checked(file);
    if (checked->heldAlone) {
        // Back to the shared lock the system's layer holds, then as it says.
        UnlockFile(checked->handle, kSharedFirst, 0, kSharedSize, 0);
        LockSharedRange(checked->handle, false);
        checked->heldAlone = false;
    }
    return checked->real->pMethods->xUnlock(checked->real, level);
}
int CheckReservedLock(sqlite3_file* file, int* result) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), result);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
    return Real(file)->pMethods->xFileControl(Real(file), op, argument);
}
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

// A write-ahead log that is not there, as a read-only layer gives it: empty,
// and no file behind it.
int AbsentClose(sqlite3_file*) { return SQLITE_OK; }
int AbsentRead(sqlite3_file*, void* buffer, int amount, sqlite3_int64) {
    std::memset(buffer, 0, static_cast<size_t>(amount));
    return SQLITE_IOERR_SHORT_READ;
}
int AbsentWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int AbsentTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int AbsentSync(sqlite3_file*, int) { return SQLITE_OK; }
int AbsentFileSize(sqlite3_file*, sqlite3_int64* size) {
    *size = 0;
    return SQLITE_OK;
}
int AbsentLock(sqlite3_file*, int) { return SQLITE_OK; }
int AbsentCheckReservedLock(sqlite3_file*, int* result) {
    *result = 0;
    return SQLITE_OK;
}
int AbsentFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int AbsentSectorSize(sqlite3_file*) { return 4096; }
int AbsentDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods kAbsentLogMethods = {
    1,                AbsentClose,     AbsentRead,      AbsentWrite,
    AbsentTruncate,   AbsentSync,      AbsentFileSize,  AbsentLock,
    AbsentLock,       AbsentCheckReservedLock,          AbsentFileControl,
    AbsentSectorSize, AbsentDeviceCharacteristics,
    nullptr,          nullptr,         nullptr,         nullptr,
    nullptr,          nullptr,
};

// Version 1: no shared-memory index (its file would be opened unchecked) and
// no memory mapping.
const sqlite3_io_methods kCheckedMethods = {
    1,         Close,       Read,        Write,    Truncate,   Sync,
    FileSize,  Lock,        Unlock,      CheckReservedLock,    FileControl,
    SectorSize, DeviceCharacteristics,
    nullptr,   nullptr,     nullptr,     nullptr,  nullptr,    nullptr,
};

sqlite3_vfs* System(sqlite3_vfs* vfs);

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    return System(vfs)->xAccess(System(vfs), name, flags, result);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return System(vfs)->xFullPathname(System(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return System(vfs)->xDlOpen(System(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* message) { System(vfs)->xDlError(System(vfs), size, message); }
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return System(vfs)->xDlSym(System(vfs), library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) { System(vfs)->xDlClose(System(vfs), library); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return System(vfs)->xRandomness(System(vfs), size, out); }
int VfsSleep(sqlite3_vfs* vfs, int microseconds) { return System(vfs)->xSleep(System(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* now) { return System(vfs)->xCurrentTime(System(vfs), now); }
int VfsLastError(sqlite3_vfs* vfs, int size, char* message) {
    return System(vfs)->xGetLastError(System(vfs), size, message);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* system = System(vfs);
    if (system->iVersion >= 2 && system->xCurrentTimeInt64) return system->xCurrentTimeInt64(system, now);
    double days = 0;
    const int result = system->xCurrentTime(system, &days);
    *now = static_cast<sqlite3_int64>(days * 86400000.0);
    return result;
}

// A UTF-8 name (as SQLite gives names) as a wide one.
std::wstring WideFromUtf8(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::vector<wchar_t> wide(static_cast<size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return std::wstring(wide.data());
}

// Whether the folder holds an entry of that name, a link that leads
// nowhere included.
bool NameTaken(const std::wstring& name) {
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Opened as itself, a link is there wherever it leads.
    const sx::UniqueFile entry(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (entry) return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

ExactEntry Companion(const ExactEntry& database, const char* suffix) {
    ExactEntry companion;
    companion.path = database.path + suffix;
    // Where the system cannot tell final paths, none is expected either.
    if (!database.final.empty()) companion.final = database.final + suffix;
    return companion;
}

std::string CheckOpenedFile(HANDLE handle, const ExactEntry& expected) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return "cannot be checked (no handle)";
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return Format("cannot be checked (error %lu)", ::GetLastError());
    switch (VerifyHandle(handle, expected)) {
    case EntryIdentity::Itself: break;
    case EntryIdentity::Link: {
        const std::string target = FinalPathOf(handle);
        return Format("is a link to %s", target.empty() ? "an unknown place" : target.c_str());
    }
    case EntryIdentity::Unknown: return "cannot be told from a link";
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a link";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
    if (info.nNumberOfLinks != 1)
        return Format("has %lu names (hard links): the other names keep the same bytes",
                      static_cast<unsigned long>(info.nNumberOfLinks));
    return std::string();
}

std::string CheckExistingFile(const ExactEntry& expected) {
    // Opened as SQLite opens it: a link is followed, and then leads elsewhere.
    sx::UniqueFile handle(CreateFileA(expected.path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::string();
        return Format("cannot be checked (error %lu)", error);
    }
    return CheckOpenedFile(handle.get(), expected);
}

namespace {

sqlite3_vfs* System(sqlite3_vfs* vfs) { return static_cast<CheckedSqliteFiles*>(vfs->pAppData)->system(); }

}  // namespace

CheckedSqliteFiles::CheckedSqliteFiles(const ExactEntry& database, bool readOnly)
    : database_(database), readOnly_(readOnly) {
    system_ = sqlite3_vfs_find(nullptr);
    std::memset(&vfs_, 0, sizeof vfs_);
    if (!system_) return;
    name_ = Format("shredix-checked-%p", static_cast<void*>(this));
    vfs_.iVersion = 2;
    vfs_.szOsFile = static_cast<int>(sizeof(CheckedFile)) + system_->szOsFile;
    vfs_.mxPathname = system_->mxPathname;
    vfs_.zName = name_.c_str();
    vfs_.pAppData = this;
    vfs_.xOpen = Open;
    vfs_.xDelete = Delete;
    vfs_.xAccess = Access;
    vfs_.xFullPathname = FullPathname;
    vfs_.xDlOpen = DlOpen;
    vfs_.xDlError = DlError;
    vfs_.xDlSym = DlSym;
    vfs_.xDlClose = DlClose;
    vfs_.xRandomness = Randomness;
    vfs_.xSleep = VfsSleep;
    vfs_.xCurrentTime = CurrentTime;
    vfs_.xGetLastError = VfsLastError;
    vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
    registered_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
}

CheckedSqliteFiles::~CheckedSqliteFiles() {
    if (registered_) sqlite3_vfs_unregister(&vfs_);
}

void CheckedSqliteFiles::Refuse(const std::string& why) {
    if (refusal_.empty()) refusal_ = why;
}

bool CheckedSqliteFiles::Expected(int flags, ExactEntry& entry) const {
    if (flags & SQLITE_OPEN_MAIN_DB) {
        entry = database_;
        return true;
    }
    if (flags & SQLITE_OPEN_WAL) {
        entry = Companion(database_, "-wal");
        return true;
    }
    if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
        entry = Companion(database_, "-journal");
        return true;
    }
    return false;
}

int CheckedSqliteFiles::Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                             int* outFlags) {
    CheckedSqliteFiles* self = static_cast<CheckedSqliteFiles*>(vfs->pAppData);
    CheckedFile* checked = reinterpret_cast<CheckedFile*>(file);
    checked->base.pMethods = nullptr;
    checked->real = nullptr;
    checked->handle = INVALID_HANDLE_VALUE;
    checked->readOnly = self->readOnly_;
    checked->heldAlone = false;
    ExactEntry expected;
    if (!name || !self->Expected(flags, expected)) {
        self->Refuse(Format("SQLite asked for a file of its own (%s), which this run does not give out",
                            name ? name : "a temporary file"));
        return SQLITE_CANTOPEN;
    }
    if (self->readOnly_) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        if ((flags & SQLITE_OPEN_WAL) && !NameTaken(WideFromUtf8(name))) {
            // Where the run would make the log, an empty one stands in.
            checked->base.pMethods = &kAbsentLogMethods;
            if (outFlags) *outFlags = flags;
            return SQLITE_OK;
        }
    }
    // A log or journal that is not there yet is made here, as a file of its
    // own name that did not exist (a name that is a link leading nowhere
    // counts as taken): opening it "always" would make the file a dangling
    // link leads to, wherever that is. From then on it is only opened. A
    // read-only layer makes nothing, but a log of a name that is taken and
    // does not open fails in the same words.
    const bool create =
        (flags & SQLITE_OPEN_CREATE) != 0 || (self->readOnly_ && (flags & SQLITE_OPEN_WAL) != 0);
    if (create && !self->readOnly_) {
        const std::wstring wide = WideFromUtf8(name);
        sx::UniqueFile made(CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = made ? NO_ERROR : ::GetLastError();
        if (!made && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            self->Refuse(Format("%s cannot be made (error %lu)", LeafOf(expected.path).c_str(), error));
            return SQLITE_CANTOPEN;
        }
        flags &= ~SQLITE_OPEN_CREATE;
    }
    sqlite3_file* real = reinterpret_cast<sqlite3_file*>(checked + 1);
    std::memset(real, 0, static_cast<size_t>(self->system_->szOsFile));
    const int opened = self->system_->xOpen(self->system_, name, real, flags, outFlags);
    if (opened != SQLITE_OK) {
        if (real->pMethods) real->pMethods->xClose(real);
        if (create) self->Refuse(LeafOf(expected.path) + " cannot be opened as a file of its own name");
        return opened;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (real->pMethods->xFileControl(real, SQLITE_FCNTL_WIN32_GET_HANDLE, &handle) != SQLITE_OK)
        handle = INVALID_HANDLE_VALUE;
    const std::string why = CheckOpenedFile(handle, expected);
    if (!why.empty()) {
        real->pMethods->xClose(real);
        self->Refuse(LeafOf(expected.path) + " " + why);
        return SQLITE_CANTOPEN;
    }
    checked->real = real;
    checked->handle = handle;
    checked->base.pMethods = &kCheckedMethods;
    return SQLITE_OK;
}

// SQLite removes a log or a journal by name: only the entry itself.
int CheckedSqliteFiles::Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    CheckedSqliteFiles* self = static_cast<CheckedSqliteFiles*>(vfs->pAppData);
    // Read-only, SQLite goes on as the run would once the file was gone.
    if (self->readOnly_) return SQLITE_OK;
    const std::string text = name ? name : "";
    ExactEntry expected;
    if (EndsWith(text, "-wal")) {
        expected = Companion(self->database_, "-wal");
    } else if (EndsWith(text, "-journal")) {
        expected = Companion(self->database_, "-journal");
    } else {
        self->Refuse(Format("SQLite asked to remove %s, which this run does not give out", text.c_str()));
        return SQLITE_IOERR_DELETE;
    }
    sx::UniqueFile handle(CreateFileW(WideFromUtf8(text.c_str()).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle) {
        const std::string why = CheckOpenedFile(handle.get(), expected);
        if (!why.empty()) {
            self->Refuse(LeafOf(expected.path) + " " + why);
            return SQLITE_IOERR_DELETE;
        }
    }
    handle.reset();
    return self->system_->xDelete(self->system_, name, syncDir);
}
