// Records of one kind deleted from a browser database that also holds
// records that were not selected: Firefox's history apart from its
// bookmarks (and the other way round), the Chromium family's form data apart
// from its search engines. The database stays; what was deleted leaves no
// copy in it: freed space is overwritten with zeros, the write-ahead log is
// written back into the file and kept (not cut short), a rollback journal is
// kept as well, and the caller has the engine destroy both.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "profile/BrowserProfiles.h"

// Deletes the records; empty on success, else why nothing was changed (or
// why the change could not be completed), in words for the log.
std::string DeleteBrowserRecords(const std::string& database, RecordSet records);

// How many records of one kind ("visits", "bookmarks", "form entries", ...)
// the deletion would take.
struct RecordCount {
    std::string kind;
    ULONGLONG count = 0;
};

// What DeleteBrowserRecords would do, found without a write: the same
// checks and the same questions to SQLite on a read-only connection through
// the same checked layer (no file made, no log written back, no index file),
// then the same statements on a copy of the database held in memory. Empty
// with the kinds that would lose records (in the order the deletion takes
// them), else the words the deletion would fail with.
std::string CountBrowserRecords(const std::string& database, RecordSet records, std::vector<RecordCount>& counts);

// "ok" when SQLite finds the database whole, else its first complaint (or
// why it could not be opened). Writes nothing (SQLite itself still rolls
// back a journal a crash left behind), through the same checks.
std::string CheckBrowserDatabase(const std::string& database);
