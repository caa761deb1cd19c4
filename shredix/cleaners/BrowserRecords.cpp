// Deleting selected records from browser databases through SQLite.
#include "shredix/cleaners/BrowserRecords.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sqlite3.h"

#include "common/Format.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/engine/TargetResolver.h"

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A narrow path (system code page) in UTF-8, the form SQLite takes names in.
std::string ToUtf8(const std::string& narrow) {
    const int wide = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> text(static_cast<size_t>(wide));
    MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, text.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(bytes) - 1);
    return utf8;
}

std::string LastError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// One statement that returns no rows (or whose rows do not matter).
bool Run(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = Format("%s (%s)", message ? message : LastError(db).c_str(), sql);
    sqlite3_free(message);
    return false;
}

// The first column of the first row, as text ("" when there is none).
bool QueryText(sqlite3* db, const char* sql, std::string& value, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        error = Format("%s (%s)", LastError(db).c_str(), sql);
        return false;
    }
    Statement statement(raw);
    value.clear();
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.get(), 0);
        if (text) value = reinterpret_cast<const char*>(text);
        return true;
    }
    if (step == SQLITE_DONE) return true;
    error = Format("%s (%s)", LastError(db).c_str(), sql);
    return false;
}

std::vector<std::string> TableNames(sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &raw,
                           nullptr) != SQLITE_OK)
        return names;
    Statement statement(raw);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.get(), 0);
        if (text) names.push_back(reinterpret_cast<const char*>(text));
    }
    return names;
}

bool HasTable(const std::vector<std::string>& tables, const char* name) {
    for (const std::string& t : tables)
        if (t == name) return true;
    return false;
}

// Statements that apply only where the tables they name exist (the
// browsers' schemas change from version to version).
struct Step {
    const char* table;  // the step runs only when this table exists
    const char* requires;  // and this one too (or null)
    const char* sql;
};

// Firefox: every visit and everything learnt from visits; the pages that a
// bookmark or a keyword names stay, without their visit counts and dates.
const Step kFirefoxHistory[] = {
    {"moz_historyvisits", nullptr, "DELETE FROM moz_historyvisits"},
    {"moz_historyvisits_extra", nullptr, "DELETE FROM moz_historyvisits_extra"},
    {"moz_inputhistory", nullptr, "DELETE FROM moz_inputhistory"},
    {"moz_places_metadata", nullptr, "DELETE FROM moz_places_metadata"},
    {"moz_places_metadata_search_queries", nullptr, "DELETE FROM moz_places_metadata_search_queries"},
    {"moz_previews_tombstones", nullptr, "DELETE FROM moz_previews_tombstones"},
    {"moz_newtab_story_click", nullptr, "DELETE FROM moz_newtab_story_click"},
    {"moz_newtab_story_impression", nullptr, "DELETE FROM moz_newtab_story_impression"},
    {"moz_newtab_shortcuts_interaction", nullptr, "DELETE FROM moz_newtab_shortcuts_interaction"},
    {"moz_places", "moz_keywords",
     "DELETE FROM moz_places WHERE id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk NOT NULL) "
     "AND id NOT IN (SELECT place_id FROM moz_keywords WHERE place_id NOT NULL)"},
    {"moz_places", nullptr,
     "DELETE FROM moz_places WHERE id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk NOT NULL) "
     "AND NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'moz_keywords')"},
    {"moz_places", nullptr,
     "UPDATE moz_places SET visit_count = 0, last_visit_date = NULL, typed = 0 "
     "WHERE visit_count <> 0 OR last_visit_date IS NOT NULL OR typed <> 0"},
    {"moz_places_extra", nullptr, "DELETE FROM moz_places_extra WHERE place_id NOT IN (SELECT id FROM moz_places)"},
    {"moz_annos", nullptr, "DELETE FROM moz_annos WHERE place_id NOT IN (SELECT id FROM moz_places)"},
    {"moz_origins", nullptr,
     "DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id NOT NULL)"},
};

// Firefox: every bookmark (the built-in root folders stay), keyword and
// bookmark note; the pages that were only bookmarked, never visited, go too.
const Step kFirefoxBookmarks[] = {
    {"moz_bookmarks", nullptr,
     "DELETE FROM moz_bookmarks WHERE guid NOT IN ('root________', 'menu________', "
     "'toolbar_____', 'tags________', 'unfiled_____', 'mobile______')"},
    {"moz_bookmarks_deleted", nullptr, "DELETE FROM moz_bookmarks_deleted"},
    {"moz_items_annos", nullptr, "DELETE FROM moz_items_annos"},
    {"moz_keywords", nullptr, "DELETE FROM moz_keywords"},
    {"moz_places", "moz_historyvisits",
     "DELETE FROM moz_places WHERE id NOT IN (SELECT place_id FROM moz_historyvisits)"},
    {"moz_places", nullptr, "UPDATE moz_places SET foreign_count = 0 WHERE foreign_count <> 0"},
    {"moz_places_extra", nullptr, "DELETE FROM moz_places_extra WHERE place_id NOT IN (SELECT id FROM moz_places)"},
    {"moz_annos", nullptr, "DELETE FROM moz_annos WHERE place_id NOT IN (SELECT id FROM moz_places)"},
    {"moz_origins", nullptr,
     "DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id NOT NULL)"},
};

// The Chromium family's form data: what was typed into forms, addresses,
// cards and their like. Search engines, settings and the rest stay.
const char* const kFormDataTablePrefixes[] = {
    "autofill",          "autocomplete",       "address",           "contact_info",
    "local_address",     "server_address",     "credit_card",       "masked_credit_card",
    "unmasked_credit_card", "server_card",     "local_ibans",       "masked_ibans",
    "local_stored_cvc",  "server_stored_cvc",  "virtual_card_usage_data", "payments_customer_data",
};

bool IsFormDataTable(const std::string& name) {
    for (const char* prefix : kFormDataTablePrefixes)
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

bool RunSteps(sqlite3* db, const std::vector<std::string>& tables, const Step* steps, size_t count,
              std::string& error) {
    for (size_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        if (!HasTable(tables, step.table)) continue;
        if (step.requires && !HasTable(tables, step.requires)) continue;
        if (!Run(db, step.sql, error)) return false;
    }
    return true;
}

// The database file itself (no link, no other entry) and companions that
// are files of its own folder or absent: SQLite writes them by name.
std::string CheckFiles(const std::string& database, Target& resolved) {
    resolved = ResolveTarget(database, TargetSource::Item);
    if (resolved.kind == TargetKind::Link) return "it is a link";
    if (resolved.kind != TargetKind::File) return "it is not a file that can be named exactly";
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const Target companion = ResolveTarget(resolved.entry.path + suffix, TargetSource::Item);
        if (companion.kind != TargetKind::Missing && companion.kind != TargetKind::File)
            return Format("its companion %s%s is not a file of its own", NameOf(database).c_str(), suffix);
    }
    return std::string();
}

}  // namespace

std::string DeleteBrowserRecords(const std::string& database, RecordSet records) {
    Target resolved;
    std::string problem = CheckFiles(database, resolved);
    if (!problem.empty()) return problem;

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(ToUtf8(resolved.entry.path).c_str(), &raw,
                                       SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    if (opened != SQLITE_OK) return Format("SQLite cannot open it: %s", LastError(raw).c_str());

    // Freed records are overwritten with zeros, in the file and in the log.
    if (!Run(db.get(), "PRAGMA secure_delete = ON", problem)) return problem;
    // The write-ahead log keeps its file and its length when the last
    // connection closes: the engine destroys it afterwards. A rollback
    // journal is kept in the same way (its header alone is cleared).
    int persist = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    if (!Run(db.get(), "PRAGMA journal_size_limit = -1", problem)) return problem;
    std::string mode;
    if (!QueryText(db.get(), "PRAGMA journal_mode", mode, problem)) return problem;
    const bool wal = mode == "wal";
    if (!wal && !QueryText(db.get(), "PRAGMA journal_mode = PERSIST", mode, problem)) return problem;
    // A database that gives back its last pages at every commit would cut
    // them off unoverwritten: such a file is left as it is.
    std::string vacuum;
    if (!QueryText(db.get(), "PRAGMA auto_vacuum", vacuum, problem)) return problem;
    if (vacuum == "1") return "it gives back freed pages at once (auto_vacuum), which would leave them unoverwritten";

    if (!Run(db.get(), "BEGIN IMMEDIATE", problem)) return problem;
    const int changesBefore = sqlite3_total_changes(db.get());
    const std::vector<std::string> tables = TableNames(db.get());
    bool done = true;
    switch (records) {
    case RecordSet::History:
        done = RunSteps(db.get(), tables, kFirefoxHistory, sizeof kFirefoxHistory / sizeof kFirefoxHistory[0],
                        problem);
        break;
    case RecordSet::Bookmarks:
        done = RunSteps(db.get(), tables, kFirefoxBookmarks,
                        sizeof kFirefoxBookmarks / sizeof kFirefoxBookmarks[0], problem);
        break;
    case RecordSet::FormData:
        for (const std::string& table : tables) {
            if (!IsFormDataTable(table)) continue;
            const std::string sql = Format("DELETE FROM \"%s\"", table.c_str());
            if (!(done = Run(db.get(), sql.c_str(), problem))) break;
        }
        break;
    }
    if (!done) {
        std::string ignored;
        Run(db.get(), "ROLLBACK", ignored);
        return problem;
    }
    // Nothing was there to delete: the file stays exactly as it was.
    const bool changed = sqlite3_total_changes(db.get()) != changesBefore;
    if (!Run(db.get(), changed ? "COMMIT" : "ROLLBACK", problem)) return problem;
    // Everything logged is written back into the database now; the log
    // keeps its length (the engine overwrites all of it).
    if (wal) {
        int logFrames = 0, written = 0;
        const int result =
            sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_FULL, &logFrames, &written);
        if (result != SQLITE_OK || written != logFrames)
            return Format("its write-ahead log could not be written back (%d)", result);
    }
    const int closed = sqlite3_close(db.release());
    if (closed != SQLITE_OK) return Format("SQLite could not close it (%d)", closed);
    return std::string();
}

std::string CheckBrowserDatabase(const std::string& database) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(ToUtf8(database).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Database db(raw);
    if (opened != SQLITE_OK) return Format("SQLite cannot open it: %s", LastError(raw).c_str());
    std::string result, problem;
    if (!QueryText(db.get(), "PRAGMA integrity_check", result, problem)) return problem;
    return result;
}

namespace {

const char* RecordsName(RecordSet records) {
    switch (records) {
    case RecordSet::History: return "history";
    case RecordSet::Bookmarks: return "bookmarks";
    case RecordSet::FormData: return "form data";
    }
    return "";
}

}  // namespace

bool ShredixApp::ShredixBrowserRecords() {
    for (const BrowserRecordJob& job : config.browserRecordJobs) {
        if (CancelRequested()) return false;
        ++doneItems;
        ReportProgress(doneItems, job.database);
        std::string problem;
        try {
            problem = DeleteBrowserRecords(job.database, job.records);
        } catch (...) {
            problem = "Unknown exception from ShredixApp::ShredixBrowserRecords()";
        }
        if (!problem.empty()) {
            // Nothing beside the database is touched: its log may still hold
            // records the file does not.
            ++failedItems;
            XLog::Write(Format("%s: the %s of %s was not deleted: %s.", job.browser.c_str(),
                               RecordsName(job.records), job.database.c_str(), problem.c_str()));
            continue;
        }
        // The log and the journal SQLite kept hold earlier pages: destroyed whole.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const std::string companion = job.database + suffix;
            if (PathExists(companion) && !DestroyItem(companion, config.passes, false)) return false;
        }
    }
    return true;
}
