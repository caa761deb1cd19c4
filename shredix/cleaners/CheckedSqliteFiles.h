// SQLite opens the files of a database by name: the database, its write-ahead
// log, its rollback journal. Names can be links, or other names of a file
// kept elsewhere, so every file SQLite opens for one database goes through a
// layer over the system's SQLite file layer that checks the opened handle the
// way the engine checks its own, before SQLite reads or writes a byte of it:
// it must lead to the entry that was named (the database) or to the entry of
// that name plus a companion suffix in the same folder, and be the only name
// of its file. A file that fails is closed unread and the open fails; why is
// kept for the log.
//
// The layer offers no shared-memory index (the "-shm" file is opened by the
// system layer behind any check): a database in write-ahead mode must be used
// with PRAGMA locking_mode = EXCLUSIVE before its first read, which keeps that
// index in memory; without it SQLite refuses to open the log. Temporary files
// are refused: SQLite is built to keep them in memory.
//
// Read-only, the layer opens every file for reading only and makes none: a
// write-ahead log that is not there (SQLite would make it) is given as an
// empty log of no file, and a removal SQLite asks for is taken as done
// without removing anything (the run would remove it).
#pragma once

#include <windows.h>

#include <string>

#include "sqlite3.h"

#include "shredix/engine/FileIdentity.h"

// Why an opened file is not the entry `expected` (empty when it is): it
// leads elsewhere, or the file has another name as well.
std::string CheckOpenedFile(HANDLE handle, const ExactEntry& expected);

// The same for an entry opened here for reading attributes only; empty as
// well when there is nothing of that name.
std::string CheckExistingFile(const ExactEntry& expected);

// The entry of a database's companion file ("-wal", "-journal", ...): the
// same folder, the database's name with the suffix.
ExactEntry Companion(const ExactEntry& database, const char* suffix);

// The checking layer for the files of one database, registered (not as the
// default) while the object lives. Connections opened with name() must be
// closed before it goes.
class CheckedSqliteFiles {
public:
    explicit CheckedSqliteFiles(const ExactEntry& database, bool readOnly = false);
    ~CheckedSqliteFiles();
    CheckedSqliteFiles(const CheckedSqliteFiles&) = delete;
    CheckedSqliteFiles& operator=(const CheckedSqliteFiles&) = delete;

    // The name to open the database with; null when the layer could not be
    // registered.
    const char* name() const { return registered_ ? name_.c_str() : nullptr; }
    // The first file that was refused and why ("places.sqlite-wal is a link
    // to ..."); empty when none was.
    const std::string& refusal() const { return refusal_; }
    // The system's layer underneath.
    sqlite3_vfs* system() const { return system_; }

private:
    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);
    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir);
    // The entry a file SQLite opens with these flags must be; false for a
    // kind of file this layer never gives out.
    bool Expected(int flags, ExactEntry& entry) const;
    void Refuse(const std::string& why);

    ExactEntry database_;
    bool readOnly_ = false;
    sqlite3_vfs* system_ = nullptr;
    sqlite3_vfs vfs_;
    std::string name_;
    std::string refusal_;
    bool registered_ = false;
};
