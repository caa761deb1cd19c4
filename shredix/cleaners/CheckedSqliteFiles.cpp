// The files SQLite opens for a browser database, checked as the engine checks
// its own handles.
#include "shredix/cleaners/CheckedSqliteFiles.h"

#include <cstring>
#include <vector>

#include "common/Format.h"
#include "common/Owners.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file as SQLite holds it: the system layer's file right behind it.
struct CheckedFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<CheckedFile*>(file)->real; }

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
int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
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

CheckedSqliteFiles::CheckedSqliteFiles(const ExactEntry& database) : database_(database) {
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
    ExactEntry expected;
    if (!name || !self->Expected(flags, expected)) {
        self->Refuse(Format("SQLite asked for a file of its own (%s), which this run does not give out",
                            name ? name : "a temporary file"));
        return SQLITE_CANTOPEN;
    }
    // A log or journal that is not there yet is made here, as a file of its
    // own name that did not exist (a name that is a link leading nowhere
    // counts as taken): opening it "always" would make the file a dangling
    // link leads to, wherever that is. From then on it is only opened.
    const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
    if (create) {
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
    checked->base.pMethods = &kCheckedMethods;
    return SQLITE_OK;
}

// SQLite removes a log or a journal by name: only the entry itself.
int CheckedSqliteFiles::Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    CheckedSqliteFiles* self = static_cast<CheckedSqliteFiles*>(vfs->pAppData);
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
