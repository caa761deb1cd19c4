// Deleting selected records from browser databases through SQLite.
#include "shredix/cleaners/BrowserRecords.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sqlite3.h"

#include "common/Format.h"
#include "shredix/app/ShredixApp.h"
#include "shredix/cleaners/CheckedSqliteFiles.h"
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
    const char* kind;  // what a preview calls the records it changes (null: not counted)
};

// Firefox: every visit and everything learnt from visits; the pages that a
// bookmark or a keyword names stay, without their visit counts and dates.
const Step kFirefoxHistory[] = {
    {"moz_historyvisits", nullptr, "DELETE FROM moz_historyvisits", "visits"},
    {"moz_historyvisits_extra", nullptr, "DELETE FROM moz_historyvisits_extra", "visit details"},
    {"moz_inputhistory", nullptr, "DELETE FROM moz_inputhistory", "address bar entries"},
    {"moz_places_metadata", nullptr, "DELETE FROM moz_places_metadata", "page interactions"},
    {"moz_places_metadata_search_queries", nullptr, "DELETE FROM moz_places_metadata_search_queries",
     "search terms"},
    {"moz_previews_tombstones", nullptr, "DELETE FROM moz_previews_tombstones", "page preview records"},
    {"moz_newtab_story_click", nullptr, "DELETE FROM moz_newtab_story_click", "new tab activity"},
    {"moz_newtab_story_impression", nullptr, "DELETE FROM moz_newtab_story_impression", "new tab activity"},
    {"moz_newtab_shortcuts_interaction", nullptr, "DELETE FROM moz_newtab_shortcuts_interaction",
     "new tab activity"},
    {"moz_places", "moz_keywords",
     "DELETE FROM moz_places WHERE id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk NOT NULL) "
     "AND id NOT IN (SELECT place_id FROM moz_keywords WHERE place_id NOT NULL)",
     "pages"},
    {"moz_places", nullptr,
     "DELETE FROM moz_places WHERE id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk NOT NULL) "
     "AND NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'moz_keywords')",
     "pages"},
    {"moz_places_extra", nullptr, "DELETE FROM moz_places_extra WHERE place_id NOT IN (SELECT id FROM moz_places)",
     "page details"},
    {"moz_annos", nullptr, "DELETE FROM moz_annos WHERE place_id NOT IN (SELECT id FROM moz_places)",
     "page annotations"},
    {"moz_origins", nullptr,
     "DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id NOT NULL)",
     "sites"},
};

// Firefox: every bookmark (the built-in root folders stay), keyword and
// bookmark note; the pages that were only bookmarked, never visited, go too.
const Step kFirefoxBookmarks[] = {
    {"moz_bookmarks", nullptr,
     "DELETE FROM moz_bookmarks WHERE guid NOT IN ('root________', 'menu________', "
     "'toolbar_____', 'tags________', 'unfiled_____', 'mobile______')",
     "bookmarks"},
    {"moz_bookmarks_deleted", nullptr, "DELETE FROM moz_bookmarks_deleted", "bookmark removals"},
    {"moz_items_annos", nullptr, "DELETE FROM moz_items_annos", "bookmark annotations"},
    {"moz_keywords", nullptr, "DELETE FROM moz_keywords", "keywords"},
    {"moz_places", "moz_historyvisits",
     "DELETE FROM moz_places WHERE id NOT IN (SELECT place_id FROM moz_historyvisits)", "pages"},
    {"moz_places", nullptr, "UPDATE moz_places SET foreign_count = 0 WHERE foreign_count <> 0", nullptr},
    {"moz_places_extra", nullptr, "DELETE FROM moz_places_extra WHERE place_id NOT IN (SELECT id FROM moz_places)",
     "page details"},
    {"moz_annos", nullptr, "DELETE FROM moz_annos WHERE place_id NOT IN (SELECT id FROM moz_places)",
     "page annotations"},
    {"moz_origins", nullptr,
     "DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id NOT NULL)",
     "sites"},
};

// The Chromium family's form data: what was typed into forms, addresses,
// cards and their like. Search engines, settings and the rest stay.
// Each table is taken by the first prefix it begins with, and what a preview
// calls its records.
const struct {
    const char* prefix;
    const char* kind;
} kFormDataTables[] = {
    {"autofill", "form entries"},
    {"autocomplete", "form entries"},
    {"address", "addresses"},
    {"contact_info", "addresses"},
    {"local_address", "addresses"},
    {"server_address", "addresses"},
    {"credit_card", "cards"},
    {"masked_credit_card", "cards"},
    {"unmasked_credit_card", "cards"},
    {"server_card", "cards"},
    {"local_ibans", "IBANs"},
    {"masked_ibans", "IBANs"},
    {"local_stored_cvc", "card security codes"},
    {"server_stored_cvc", "card security codes"},
    {"virtual_card_usage_data", "card usage data"},
    {"payments_customer_data", "payments data"},
};

// What a preview calls the records of a form data table; null for a table
// that holds no form data.
const char* FormDataKind(const std::string& name) {
    for (const auto& table : kFormDataTables)
        if (name.compare(0, std::strlen(table.prefix), table.prefix) == 0) return table.kind;
    return nullptr;
}

// The records a statement changed, added to the count of their kind (a
// preview's; null in a run).
void Count(sqlite3* db, const char* kind, std::vector<RecordCount>* counts) {
    if (!counts || !kind) return;
    const int changed = sqlite3_changes(db);
    if (changed <= 0) return;
    for (RecordCount& count : *counts) {
        if (count.kind == kind) {
            count.count += static_cast<ULONGLONG>(changed);
            return;
        }
    }
    counts->push_back({kind, static_cast<ULONGLONG>(changed)});
}

bool RunSteps(sqlite3* db, const std::vector<std::string>& tables, const Step* steps, size_t count,
              std::string& error, std::vector<RecordCount>* counts) {
    for (size_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        if (!HasTable(tables, step.table)) continue;
        if (step.requires && !HasTable(tables, step.requires)) continue;
        if (!Run(db, step.sql, error)) return false;
        Count(db, step.kind, counts);
    }
    return true;
}

// The database file itself (no link, no other entry) and companions that
// are files of its own folder or absent: SQLite writes them by name. The
// checked layer checks each again as SQLite opens it; the shared-memory
// index is never opened, but the engine destroys it afterwards.
std::string CheckFiles(const std::string& database, Target& resolved) {
    resolved = ResolveTarget(database, TargetSource::Item);
    if (resolved.kind == TargetKind::Link) return "it is a link";
    if (resolved.kind != TargetKind::File) return "it is not a file that can be named exactly";
    std::string why = CheckExistingFile(resolved.entry);
    if (!why.empty()) return NameOf(database) + " " + why;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const Target companion = ResolveTarget(resolved.entry.path + suffix, TargetSource::Item);
        if (companion.kind != TargetKind::Missing && companion.kind != TargetKind::File)
            return Format("its companion %s%s is not a file of its own", NameOf(database).c_str(), suffix);
        why = CheckExistingFile(Companion(resolved.entry, suffix));
        if (!why.empty()) return NameOf(database) + suffix + " " + why;
    }
    return std::string();
}

// A database from a profile is data, not code: no trigger or view it holds
// runs, its schema cannot be written, and functions with side effects are
// not called from it. False when this SQLite cannot promise that.
bool OpenUntrusted(sqlite3* db) {
    const struct {
        int option;
        int value;
    } settings[] = {
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    };
    for (const auto& setting : settings) {
        int now = -1;
        if (sqlite3_db_config(db, setting.option, setting.value, &now) != SQLITE_OK || now != setting.value)
            return false;
    }
    return true;
}

// Opens the database through the checked layer, untrusted, its locks held
// alone from the first read on (so that a write-ahead log's index stays in
// memory, never in an unchecked "-shm" file).
std::string OpenChecked(const std::string& path, const CheckedSqliteFiles& files, int flags, Database& db) {
    if (!files.name()) return "SQLite's file layer could not be set up";
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(ToUtf8(path).c_str(), &raw, flags, files.name());
    db.reset(raw);
    if (opened != SQLITE_OK) {
        if (!files.refusal().empty()) return files.refusal();
        return Format("SQLite cannot open it: %s", LastError(raw).c_str());
    }
    if (!OpenUntrusted(db.get())) return "SQLite cannot open it as untrusted data";
    std::string problem;
    std::string mode;
    if (!QueryText(db.get(), "PRAGMA locking_mode = EXCLUSIVE", mode, problem)) return problem;
    if (mode != "exclusive") return "SQLite cannot hold it alone";
    return std::string();
}

// Why a step failed: a file the checked layer refused, else SQLite's words.
std::string Reason(const CheckedSqliteFiles& files, const std::string& problem) {
    return files.refusal().empty() ? problem : files.refusal();
}

// The columns of a table (the browsers add and drop columns over versions).
std::vector<std::string> ColumnNames(sqlite3* db, const char* table) {
    std::vector<std::string> names;
    sqlite3_stmt* raw = nullptr;
    const std::string sql = Format("SELECT name FROM pragma_table_info('%s')", table);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return names;
    Statement statement(raw);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.get(), 0);
        if (text) names.push_back(reinterpret_cast<const char*>(text));
    }
    return names;
}

// Firefox: the pages that stay (bookmarked or with a keyword) keep nothing
// that tells of a visit: no count, date or typed mark, and the score a page
// never visited has (1 for a bookmark; 0 and below say "never shown" and
// stay). The alternative score is dropped and both are marked for Firefox to
// compute again from what is left. The origins' scores follow their pages.
bool ForgetVisitScores(sqlite3* db, const std::vector<std::string>& tables, std::string& error,
                       std::vector<RecordCount>* counts) {
    if (HasTable(tables, "moz_places")) {
        const std::vector<std::string> columns = ColumnNames(db, "moz_places");
        std::string set, where;
        const auto add = [&](const char* column, const char* value, const char* differs) {
            if (!HasTable(columns, column)) return;
            set += Format("%s%s = %s", set.empty() ? "" : ", ", column, value);
            if (differs) where += Format("%s(%s)", where.empty() ? "" : " OR ", differs);
        };
        add("visit_count", "0", "visit_count <> 0");
        add("last_visit_date", "NULL", "last_visit_date IS NOT NULL");
        add("typed", "0", "typed <> 0");
        add("frecency", "min(frecency, 1)", "frecency > 1");
        add("alt_frecency", "NULL", "alt_frecency IS NOT NULL");
        add("recalc_frecency", "1", nullptr);
        add("recalc_alt_frecency", "1", nullptr);
        if (!where.empty()) {
            const std::string sql = Format("UPDATE moz_places SET %s WHERE %s", set.c_str(), where.c_str());
            if (!Run(db, sql.c_str(), error)) return false;
            Count(db, "visit data of kept pages", counts);
        }
    }
    if (HasTable(tables, "moz_origins") && HasTable(tables, "moz_places")) {
        const std::vector<std::string> columns = ColumnNames(db, "moz_origins");
        const bool linked = HasTable(ColumnNames(db, "moz_places"), "origin_id") &&
                            HasTable(ColumnNames(db, "moz_places"), "frecency");
        // An origin scores what its pages score together.
        const std::string sum =
            "(SELECT coalesce(sum(frecency), 0) FROM moz_places WHERE origin_id = moz_origins.id AND frecency > 0)";
        std::string set, where;
        const auto add = [&](const char* column, const std::string& value, const std::string& differs) {
            if (!HasTable(columns, column)) return;
            set += Format("%s%s = %s", set.empty() ? "" : ", ", column, value.c_str());
            if (!differs.empty()) where += Format("%s(%s)", where.empty() ? "" : " OR ", differs.c_str());
        };
        if (linked) add("frecency", sum, "frecency IS NOT " + sum);
        add("alt_frecency", "NULL", "alt_frecency IS NOT NULL");
        add("recalc_frecency", "1", "");
        add("recalc_alt_frecency", "1", "");
        if (!where.empty()) {
            const std::string sql = Format("UPDATE moz_origins SET %s WHERE %s", set.c_str(), where.c_str());
            if (!Run(db, sql.c_str(), error)) return false;
        }
    }
    return true;
}

// The deletion itself, in the transaction: false with the problem when a
// statement failed. A preview passes its counts.
bool DeleteRecords(sqlite3* db, RecordSet records, std::string& problem, std::vector<RecordCount>* counts) {
    const std::vector<std::string> tables = TableNames(db);
    switch (records) {
    case RecordSet::History:
        return RunSteps(db, tables, kFirefoxHistory, sizeof kFirefoxHistory / sizeof kFirefoxHistory[0], problem,
                        counts) &&
               ForgetVisitScores(db, tables, problem, counts);
    case RecordSet::Bookmarks:
        return RunSteps(db, tables, kFirefoxBookmarks, sizeof kFirefoxBookmarks / sizeof kFirefoxBookmarks[0],
                        problem, counts);
    case RecordSet::FormData:
        for (const std::string& table : tables) {
            const char* kind = FormDataKind(table);
            if (!kind) continue;
            const std::string sql = Format("DELETE FROM \"%s\"", table.c_str());
            if (!Run(db, sql.c_str(), problem)) return false;
            Count(db, kind, counts);
        }
        return true;
    }
    return true;
}

// Whether another connection holds the lock a writer takes first (RESERVED):
// the run's BEGIN IMMEDIATE would find the database locked.
bool ReservedElsewhere(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    int reserved = 0;
    return file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved != 0;
}

// The preview's part from where the run starts writing: the database as the
// read-only connection sees it (its log included) copied into memory, and the
// run's own statements run there.
std::string CountOnCopy(sqlite3* db, bool wal, RecordSet records, std::vector<RecordCount>& counts) {
    // The run's first write takes the reserved lock, which another writer
    // may hold (in write-ahead mode this connection holds the file alone).
    if (!wal && ReservedElsewhere(db)) return Format("%s (%s)", sqlite3_errstr(SQLITE_BUSY), "BEGIN IMMEDIATE");
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database copy(raw);
    if (opened != SQLITE_OK) return Format("SQLite cannot hold a copy of it: %s", LastError(raw).c_str());
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", db, "main");
    if (!backup) return Format("SQLite cannot copy it: %s", LastError(copy.get()).c_str());
    const int copied = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (copied != SQLITE_DONE) return Format("SQLite cannot copy it: %s", sqlite3_errstr(copied));
    if (!OpenUntrusted(copy.get())) return "SQLite cannot open it as untrusted data";

    std::string problem;
    if (!Run(copy.get(), "BEGIN", problem)) return problem;
    if (!DeleteRecords(copy.get(), records, problem, &counts)) {
        counts.clear();
        return problem;
    }
    return std::string();
}

// The run and its preview go the same way up to the first write: the same
// checks, settings and questions, so that what would keep the run from
// deleting keeps the preview from counting, in the same words.
std::string DeleteOrCount(const std::string& database, RecordSet records, std::vector<RecordCount>* counts) {
    const bool preview = counts != nullptr;
    Target resolved;
    std::string problem = CheckFiles(database, resolved);
    if (!problem.empty()) return problem;

    const CheckedSqliteFiles files(resolved.entry, preview);
    Database db;
    problem = OpenChecked(resolved.entry.path, files, preview ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, db);
    if (!problem.empty()) return problem;
    // A preview's connection writes nothing back when it closes.
    if (preview && sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK)
        return "SQLite cannot keep its log as it is";

    // Freed records are overwritten with zeros, in the file and in the log.
    if (!Run(db.get(), "PRAGMA secure_delete = ON", problem)) return Reason(files, problem);
    // The write-ahead log keeps its file and its length when the last
    // connection closes: the engine destroys it afterwards. A rollback
    // journal is kept in the same way (its header alone is cleared).
    int persist = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    if (!Run(db.get(), "PRAGMA journal_size_limit = -1", problem)) return Reason(files, problem);
    std::string mode;
    if (!QueryText(db.get(), "PRAGMA journal_mode", mode, problem)) return Reason(files, problem);
    const bool wal = mode == "wal";
    if (!wal && !QueryText(db.get(), "PRAGMA journal_mode = PERSIST", mode, problem)) return Reason(files, problem);
    // A database that gives back its last pages at every commit would cut
    // them off unoverwritten: such a file is left as it is.
    std::string vacuum;
    if (!QueryText(db.get(), "PRAGMA auto_vacuum", vacuum, problem)) return Reason(files, problem);
    if (vacuum == "1") return "it gives back freed pages at once (auto_vacuum), which would leave them unoverwritten";

    if (preview) {
        problem = CountOnCopy(db.get(), wal, records, *counts);
        return problem.empty() ? problem : Reason(files, problem);
    }

    if (!Run(db.get(), "BEGIN IMMEDIATE", problem)) return Reason(files, problem);
    const int changesBefore = sqlite3_total_changes(db.get());
    if (!DeleteRecords(db.get(), records, problem, nullptr)) {
        std::string ignored;
        Run(db.get(), "ROLLBACK", ignored);
        return Reason(files, problem);
    }
    // Nothing was there to delete: the file stays exactly as it was.
    const bool changed = sqlite3_total_changes(db.get()) != changesBefore;
    if (!Run(db.get(), changed ? "COMMIT" : "ROLLBACK", problem)) return Reason(files, problem);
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

}  // namespace

std::string DeleteBrowserRecords(const std::string& database, RecordSet records) {
    return DeleteOrCount(database, records, nullptr);
}

std::string CountBrowserRecords(const std::string& database, RecordSet records, std::vector<RecordCount>& counts) {
    counts.clear();
    return DeleteOrCount(database, records, &counts);
}

std::string CheckBrowserDatabase(const std::string& database) {
    const Target resolved = ResolveTarget(database, TargetSource::Item);
    if (resolved.kind == TargetKind::Link) return "it is a link";
    if (resolved.kind != TargetKind::File) return "it is not a file that can be named exactly";
    const CheckedSqliteFiles files(resolved.entry);
    Database db;
    // Held alone, SQLite reads a write-ahead log only through a connection
    // that could write: this one is told to write nothing, and at closing the
    // log is neither written back nor removed.
    std::string problem = OpenChecked(resolved.entry.path, files, SQLITE_OPEN_READWRITE, db);
    if (!problem.empty()) return problem;
    int persist = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    if (sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK)
        return "SQLite cannot keep its log as it is";
    if (!Run(db.get(), "PRAGMA query_only = 1", problem)) return Reason(files, problem);
    std::string result;
    if (!QueryText(db.get(), "PRAGMA integrity_check", result, problem)) return Reason(files, problem);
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

// The catalogue item whose records they are.
const char* RecordsItem(RecordSet records) {
    switch (records) {
    case RecordSet::History: return BrowserTraceItem(BrowserTrace::History);
    case RecordSet::Bookmarks: return BrowserTraceItem(BrowserTrace::Bookmarks);
    case RecordSet::FormData: return BrowserTraceItem(BrowserTrace::FormData);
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
            if (Previewing()) {
                // The records are counted; the companions below go to the
                // engine, which reports them.
                preview->Report(PreviewKind::Group, RecordsItem(job.records));
                std::vector<RecordCount> counts;
                problem = CountBrowserRecords(job.database, job.records, counts);
                for (const RecordCount& count : counts)
                    preview->Report(PreviewKind::Records, job.database, count.count, count.kind);
            } else {
                problem = DeleteBrowserRecords(job.database, job.records);
            }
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
        // The log and the journal SQLite kept hold earlier pages: destroyed
        // whole, as part of the database's item (not items of their own).
        const int number = doneItems;
        const int failedBefore = failedItems;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const std::string companion = job.database + suffix;
            if (PathExists(companion) && !DestroyItem(companion, config.passes, false)) {
                doneItems = number;
                return false;
            }
        }
        doneItems = number;
        if (failedItems != failedBefore) failedItems = failedBefore + 1;
    }
    return true;
}
