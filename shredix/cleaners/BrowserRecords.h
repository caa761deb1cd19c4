// Records of one kind deleted from a browser database that also holds
// records that were not selected: Firefox's history apart from its
// bookmarks (and the other way round), the Chromium family's form data apart
// from its search engines. The database stays; what was deleted leaves no
// copy in it: freed space is overwritten with zeros, the write-ahead log is
// written back into the file and kept (not cut short), a rollback journal is
// kept as well, and the caller has the engine destroy both.
#pragma once

#include <string>

#include "profile/BrowserProfiles.h"

// Deletes the records; empty on success, else why nothing was changed (or
// why the change could not be completed), in words for the log.
std::string DeleteBrowserRecords(const std::string& database, RecordSet records);

// "ok" when SQLite finds the database whole, else its first complaint (or
// why it could not be opened). Writes nothing (SQLite itself still rolls
// back a journal a crash left behind), through the same checks.
std::string CheckBrowserDatabase(const std::string& database);
