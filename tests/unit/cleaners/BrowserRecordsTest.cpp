// Records deleted from browser databases through SQLite: what was selected
// leaves no byte in the files, what was not keeps every record, and a
// database the deletion cannot finish is left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sqlite3.h"

#include "shredix/cleaners/BrowserRecords.h"
#include "shredix/cleaners/CheckedSqliteFiles.h"
#include "shredix/engine/TargetResolver.h"
#include "support/AppFixture.h"
#include "unit/cleaners/PreviewRecording.h"

using testsupport::Exists;
using testsupport::ReadBytes;

namespace {

// Writes a fixture database with the vendored SQLite (no secure deletion:
// as a browser writes it, freed bytes would stay).
void MakeDatabase(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, ("PRAGMA secure_delete = OFF;" + sql).c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

std::vector<std::string> Rows(const std::string& path, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// How often a marker occurs in a database and the files beside it.
size_t Count(const std::string& database, const std::string& marker, bool companions = true) {
    size_t n = 0;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (!companions && *suffix) continue;
        const std::string bytes = ReadBytes(database + suffix);
        for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1)) ++n;
    }
    return n;
}

// Firefox's places.sqlite, its tables as Firefox makes them (the columns
// the deletion reads), with two visited pages, a bookmarked page that was
// visited too (its address is history as well), a bookmark never visited,
// and a keyword.
const char kPlaces[] =
    "PRAGMA page_size = 4096; PRAGMA journal_mode = WAL;"
    "CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER);"
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,"
    " visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL,"
    " frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER, guid TEXT,"
    " foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL, origin_id INTEGER);"
    "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
    " visit_date INTEGER, visit_type INTEGER, session INTEGER);"
    "CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER,"
    " PRIMARY KEY (place_id, input));"
    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,"
    " position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER,"
    " lastModified INTEGER, guid TEXT);"
    "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, place_id INTEGER,"
    " post_data TEXT);"
    "CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER,"
    " content LONGVARCHAR);"
    "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
    "INSERT INTO moz_origins VALUES (1, 'https://', 'visited.example', 1), (2, 'https://', 'kept.example', 1);"
    "INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, typed, guid, foreign_count, origin_id)"
    " VALUES (1, 'https://visited.example/SXHIST-one/' || hex(randomblob(600)), 'SXHIST-title', 3, 1700, 1, 'p1', 0, 1),"
    " (2, 'https://visited.example/SXHIST-two', 'SXHIST-second', 1, 1701, 0, 'p2', 0, 1),"
    " (3, 'https://kept.example/both', 'both', 5, 1702, 1, 'p3', 1, 2),"
    " (4, 'https://kept.example/SXBOOK-never', 'never visited', 0, NULL, 0, 'p4', 2, 2);"
    "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (1, 1, 1), (1, 2, 1), (2, 3, 1),"
    " (3, 4, 1);"
    "INSERT INTO moz_inputhistory VALUES (1, 'SXHIST-typed', 1);"
    "INSERT INTO moz_annos VALUES (1, 2, 1, 'SXHIST-download'), (2, 4, 1, 'SXBOOK-note');"
    "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES"
    " (1, 2, NULL, 0, 0, '', 'root________'), (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
    " (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'), (4, 2, NULL, 3, 0, 'SXBOOK-folder', 'folder000001'),"
    " (5, 1, 3, 4, 0, 'SXBOOK-first', 'bookmark0001'), (6, 1, 4, 3, 1, 'SXBOOK-second', 'bookmark0002');"
    "INSERT INTO moz_keywords (keyword, place_id) VALUES ('SXBOOK-kw', 4);";

// Chromium's Web Data: what was typed into forms beside the search engines.
const char kWebData[] =
    "PRAGMA page_size = 2048;"
    "CREATE TABLE meta (key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "CREATE TABLE keywords (id INTEGER PRIMARY KEY, short_name VARCHAR NOT NULL, keyword VARCHAR NOT NULL,"
    " url VARCHAR NOT NULL);"
    "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, date_created INTEGER DEFAULT 0,"
    " date_last_used INTEGER DEFAULT 0, count INTEGER DEFAULT 1, PRIMARY KEY (name, value));"
    "CREATE TABLE credit_cards (guid VARCHAR PRIMARY KEY, name_on_card VARCHAR);"
    "CREATE TABLE autofill_model_type_state (model_type INTEGER NOT NULL PRIMARY KEY, value BLOB);"
    "INSERT INTO meta VALUES ('version', '140');"
    "INSERT INTO keywords (short_name, keyword, url) VALUES ('SXKEEP-engine', 'sx', 'https://search.example/?q={searchTerms}');"
    "INSERT INTO autofill (name, value, value_lower) VALUES ('q', 'SXFORM-value', 'sxform-value'),"
    " ('email', 'SXFORM-' || hex(randomblob(900)), 'x');"
    "INSERT INTO credit_cards VALUES ('c1', 'SXFORM-cardholder');";

class BrowserRecords : public AppFixture {};

}  // namespace

// History deleted, bookmarks kept (and the other way round): the deleted
// records leave no byte in the database, the rest keeps every record.
TEST_F(BrowserRecords, HistoryOrBookmarksGoWithoutTouchingTheOther) {
    struct Case {
        RecordSet records;
        const char* gone;
        const char* kept;
        std::vector<std::string> bookmarks;
        std::vector<std::string> places;
    } cases[] = {
        {RecordSet::History, "SXHIST", "SXBOOK",
         {"root________|", "menu________|menu", "toolbar_____|toolbar", "folder000001|SXBOOK-folder",
          "bookmark0001|SXBOOK-first", "bookmark0002|SXBOOK-second"},
         {"3|0|NULL|0", "4|0|NULL|0"}},
        {RecordSet::Bookmarks, "SXBOOK", "SXHIST",
         {"root________|", "menu________|menu", "toolbar_____|toolbar"},
         {"1|3|1700|1", "2|1|1701|0", "3|5|1702|1"}},
    };
    for (const Case& c : cases) {
        const std::string places = work / (std::string("places-") + c.gone + ".sqlite");
        MakeDatabase(places, kPlaces);
        ASSERT_GT(Count(places, c.gone), 0u);
        const size_t keptBefore = Count(places, c.kept, false);

        EXPECT_EQ(DeleteBrowserRecords(places, c.records), "") << c.gone;
        EXPECT_EQ(Count(places, c.gone, false), 0u) << c.gone << ": the database keeps deleted bytes";
        EXPECT_EQ(Count(places, c.gone), 0u) << c.gone << ": the log or journal keeps deleted bytes";
        EXPECT_EQ(Count(places, c.kept, false), keptBefore) << c.gone;
        EXPECT_EQ(Rows(places, "SELECT guid, title FROM moz_bookmarks ORDER BY id"), c.bookmarks) << c.gone;
        EXPECT_EQ(Rows(places, "SELECT id, visit_count, last_visit_date, typed FROM moz_places ORDER BY id"), c.places)
            << c.gone;
        EXPECT_EQ(Rows(places, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_TRUE(Exists(places + "-wal")) << "the log is kept for the engine to destroy";
    }
}

TEST_F(BrowserRecords, FormValuesGoAndTheSearchEnginesStay) {
    const std::string webData = work / "Web Data";
    MakeDatabase(webData, kWebData);
    const std::string before = ReadBytes(webData);

    EXPECT_EQ(DeleteBrowserRecords(webData, RecordSet::FormData), "");
    EXPECT_EQ(Count(webData, "SXFORM", false), 0u);
    EXPECT_GT(Count(webData, "SXKEEP-engine", false), 0u);
    EXPECT_EQ(Rows(webData, "SELECT short_name, keyword FROM keywords"), std::vector<std::string>{"SXKEEP-engine|sx"});
    EXPECT_EQ(Rows(webData, "SELECT value FROM meta"), std::vector<std::string>{"140"});
    EXPECT_TRUE(Rows(webData, "SELECT * FROM autofill").empty());
    EXPECT_TRUE(Rows(webData, "SELECT * FROM credit_cards").empty());
    EXPECT_EQ(Rows(webData, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The rollback journal holds the pages as they were: kept for the engine.
    EXPECT_GT(Count(webData + "-journal", "SXFORM", false), 0u);

    // Nothing left to delete: the file is not written at all.
    DeleteFileA((webData + "-journal").c_str());
    const std::string cleaned = ReadBytes(webData);
    EXPECT_EQ(DeleteBrowserRecords(webData, RecordSet::FormData), "");
    EXPECT_EQ(ReadBytes(webData), cleaned);
    EXPECT_NE(cleaned, before);
}

// A deletion that cannot be finished changes nothing: a database that
// returns freed pages at once, one that is not a database at all.
TEST_F(BrowserRecords, WhatCannotBeFinishedIsLeftAsItWas) {
    struct Case {
        const char* name;
        std::string sql;
        RecordSet records;
    } cases[] = {
        {"vacuum.sqlite", "PRAGMA auto_vacuum = FULL;" + std::string(kWebData), RecordSet::FormData},
    };
    for (const Case& c : cases) {
        const std::string path = work / c.name;
        MakeDatabase(path, c.sql);
        const std::string before = ReadBytes(path);
        EXPECT_NE(DeleteBrowserRecords(path, c.records), "") << c.name;
        EXPECT_EQ(ReadBytes(path), before) << c.name;
    }
    const std::string text = work / "notes.sqlite";
    ASSERT_TRUE(testsupport::WriteBytes(text, std::string(4096, 'n')));
    EXPECT_NE(DeleteBrowserRecords(text, RecordSet::History), "");
    EXPECT_EQ(ReadBytes(text), std::string(4096, 'n'));
    EXPECT_NE(DeleteBrowserRecords(work / "missing.sqlite", RecordSet::History), "");
    EXPECT_FALSE(Exists(work / "missing.sqlite")) << "never created";
}

// Within the deletion run: the database counts as one item, and what
// SQLite kept beside it (the log, the journal) is destroyed by the engine.
TEST_F(BrowserRecords, TheRunDestroysTheLogAndTheJournalAfterwards) {
    const std::string places = work / "places.sqlite";
    const std::string webData = work / "Web Data";
    MakeDatabase(places, kPlaces);
    MakeDatabase(webData, kWebData);
    const std::string bystander = work / "places.sqlite-wal.txt";
    ASSERT_TRUE(testsupport::WriteBytes(bystander, "SXHIST beside the log, not named"));
    config.passes = 1;
    config.browserRecordJobs = {{"Firefox", places, RecordSet::History},
                                {"Chromium", webData, RecordSet::FormData},
                                {"Firefox", work / "gone.sqlite", RecordSet::History}};
    app->BeginOperation(kModeDeleting, nullptr);
    EXPECT_TRUE(app->ShredixBrowserRecords());
    EXPECT_EQ(app->failedItems, 1) << "the missing database";
    EXPECT_EQ(app->doneItems, 3) << "one item for each database, its log and journal inside it";
    for (const std::string& path : {places, webData}) {
        for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(Exists(path + suffix)) << path << suffix;
        EXPECT_EQ(Rows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    EXPECT_EQ(Count(places, "SXHIST"), 0u);
    EXPECT_EQ(Count(webData, "SXFORM"), 0u);
    EXPECT_EQ(ReadBytes(bystander), "SXHIST beside the log, not named");
    app->EndOperation(true, nullptr);
    EXPECT_NE(LogText().find("Firefox: the history of " + work / "gone.sqlite" + " was not deleted: "), std::string::npos)
        << LogText();
}

// A database is data: a trigger planted in it never runs (neither one that
// deletes what was not selected nor one that calls what only the browser
// provides), so the deletion does exactly what was selected.
TEST_F(BrowserRecords, PlantedTriggersDoNothing) {
    const char* const triggers[] = {
        "CREATE TRIGGER t AFTER DELETE ON moz_historyvisits BEGIN DELETE FROM moz_bookmarks; END;",
        "CREATE TRIGGER t AFTER DELETE ON moz_historyvisits BEGIN SELECT browser_only(); END;",
        "CREATE TRIGGER t BEFORE UPDATE ON moz_places BEGIN DELETE FROM moz_keywords; END;",
    };
    int n = 0;
    for (const char* trigger : triggers) {
        const std::string places = work / ("trigger" + std::to_string(++n) + ".sqlite");
        MakeDatabase(places, std::string(kPlaces) + trigger);
        const std::vector<std::string> bookmarks = Rows(places, "SELECT guid, title FROM moz_bookmarks ORDER BY id");
        ASSERT_EQ(bookmarks.size(), 6u);

        EXPECT_EQ(DeleteBrowserRecords(places, RecordSet::History), "") << trigger;
        EXPECT_EQ(Rows(places, "SELECT guid, title FROM moz_bookmarks ORDER BY id"), bookmarks) << trigger;
        EXPECT_EQ(Rows(places, "SELECT keyword FROM moz_keywords"), std::vector<std::string>{"SXBOOK-kw"}) << trigger;
        EXPECT_EQ(Rows(places, "SELECT count(*) FROM moz_historyvisits"), std::vector<std::string>{"0"}) << trigger;
        EXPECT_EQ(Count(places, "SXHIST"), 0u) << trigger;
    }
}

// The pages that stay because a bookmark names them keep no trace of a
// visit: no count, date or typed mark, and the score of a page never
// visited (Firefox gives a bookmark never visited 1), in the older schema
// and in the one with the alternative scores and their "compute again"
// marks. The origins' scores follow. A second run writes nothing.
TEST_F(BrowserRecords, AKeptBookmarkTellsNothingOfItsVisits) {
    const std::string scores =
        "UPDATE moz_places SET frecency = 20070 WHERE id = 3; UPDATE moz_places SET frecency = 1 WHERE id = 4;"
        "UPDATE moz_places SET frecency = 150 WHERE id IN (1, 2);"
        "UPDATE moz_origins SET frecency = 20071 WHERE id = 2;";
    const std::string altered =
        "ALTER TABLE moz_places ADD COLUMN recalc_frecency INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE moz_places ADD COLUMN alt_frecency INTEGER;"
        "ALTER TABLE moz_places ADD COLUMN recalc_alt_frecency INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE moz_origins ADD COLUMN recalc_frecency INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE moz_origins ADD COLUMN alt_frecency INTEGER;"
        "ALTER TABLE moz_origins ADD COLUMN recalc_alt_frecency INTEGER NOT NULL DEFAULT 0;"
        "UPDATE moz_places SET alt_frecency = 9000 WHERE id = 3; UPDATE moz_origins SET alt_frecency = 9001;";
    struct Case {
        const char* name;
        std::string sql;
        const char* places;
        const char* origins;
        std::vector<std::string> placeRows;
        std::vector<std::string> originRows;
    } cases[] = {
        {"older.sqlite", std::string(kPlaces) + scores,
         "SELECT id, visit_count, last_visit_date, typed, frecency FROM moz_places ORDER BY id",
         "SELECT id, frecency FROM moz_origins ORDER BY id",
         {"3|0|NULL|0|1", "4|0|NULL|0|1"}, {"2|2"}},
        {"newer.sqlite", std::string(kPlaces) + scores + altered,
         "SELECT id, visit_count, last_visit_date, typed, frecency, alt_frecency, recalc_frecency,"
         " recalc_alt_frecency FROM moz_places ORDER BY id",
         "SELECT id, frecency, alt_frecency, recalc_frecency, recalc_alt_frecency FROM moz_origins ORDER BY id",
         {"3|0|NULL|0|1|NULL|1|1", "4|0|NULL|0|1|NULL|0|0"}, {"2|2|NULL|1|1"}},
    };
    for (const Case& c : cases) {
        const std::string places = work / c.name;
        MakeDatabase(places, c.sql);
        EXPECT_EQ(DeleteBrowserRecords(places, RecordSet::History), "") << c.name;
        EXPECT_EQ(Rows(places, c.places), c.placeRows) << c.name;
        EXPECT_EQ(Rows(places, c.origins), c.originRows) << c.name;

        const std::string cleaned = ReadBytes(places);
        EXPECT_EQ(DeleteBrowserRecords(places, RecordSet::History), "") << c.name;
        EXPECT_EQ(ReadBytes(places), cleaned) << c.name << ": a second run wrote";
    }
}

namespace {

// A user's file that a name beside a database leads to.
const std::string kNotes = std::string("a user's notes, not a browser's ") + std::string(8192, 'u');

}  // namespace

// A database, or a log or journal beside it, that is another name of a file
// kept elsewhere (a hard link) is left as it is: the other file keeps every
// byte, the database too, and the reason names the file. In a run it counts
// as not done.
TEST_F(BrowserRecords, AFileWithAnotherNameIsLeftAlone) {
    struct Case {
        const char* suffix;  // "" for the database itself
        const char* sql;
        RecordSet records;
    } cases[] = {
        {"", kPlaces, RecordSet::History},
        {"-wal", kPlaces, RecordSet::History},
        {"-shm", kPlaces, RecordSet::Bookmarks},
        {"-journal", kWebData, RecordSet::FormData},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string database = work / ("linked" + std::to_string(++n) + ".sqlite");
        const std::string outside = work / ("outside" + std::to_string(n));
        MakeDatabase(database, c.sql);
        if (*c.suffix) {
            ASSERT_TRUE(testsupport::WriteBytes(outside, kNotes));
            ASSERT_TRUE(CreateHardLinkA((database + c.suffix).c_str(), outside.c_str(), nullptr));
        } else {
            ASSERT_TRUE(CreateHardLinkA(outside.c_str(), database.c_str(), nullptr));
        }
        const std::string databaseBefore = ReadBytes(database), outsideBefore = ReadBytes(outside);

        const std::string why = DeleteBrowserRecords(database, c.records);
        EXPECT_NE(why.find(NameOf(database) + c.suffix + " has 2 names"), std::string::npos) << why;
        EXPECT_EQ(ReadBytes(database), databaseBefore) << c.suffix;
        EXPECT_EQ(ReadBytes(outside), outsideBefore) << c.suffix;
    }

    const std::string database = work / "linked1.sqlite";
    config.passes = 1;
    config.browserRecordJobs = {{"Firefox", database, RecordSet::History}};
    app->BeginOperation(kModeDeleting, nullptr);
    EXPECT_TRUE(app->ShredixBrowserRecords());
    EXPECT_EQ(app->failedItems, 1);
    app->EndOperation(true, nullptr);
    EXPECT_NE(LogText().find("Firefox: the history of " + database + " was not deleted: linked1.sqlite has 2 names"),
              std::string::npos)
        << LogText();
}

// The checking layer on its own, where SQLite opens the files: a log or a
// journal that is another name of a user's file is refused before SQLite
// reads or writes it, and the refusal names it. A database in write-ahead
// mode is not opened at all unless it is held alone (its index would need
// the "-shm" file, which the layer never gives out).
TEST_F(BrowserRecords, TheCheckedLayerRefusesFilesThatAreNotTheirName) {
    struct Case {
        const char* name;
        const char* suffix;
        const char* sql;
        bool exclusive;
        const char* refusal;  // null: refused by SQLite itself, nothing named
    } cases[] = {
        {"wal.sqlite", "-wal", kPlaces, true, "wal.sqlite-wal has 2 names"},
        {"journal.sqlite", "-journal", kWebData, true, "journal.sqlite-journal has 2 names"},
        {"shared.sqlite", nullptr, kPlaces, false, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string database = work / c.name;
        const std::string outside = work / ("notes" + std::to_string(++n));
        MakeDatabase(database, c.sql);
        if (c.suffix) {
            ASSERT_TRUE(testsupport::WriteBytes(outside, kNotes));
            ASSERT_TRUE(CreateHardLinkA((database + c.suffix).c_str(), outside.c_str(), nullptr));
        }
        const std::string before = ReadBytes(database);
        const Target resolved = ResolveTarget(database, TargetSource::Item);
        ASSERT_EQ(resolved.kind, TargetKind::File);
        {
            const CheckedSqliteFiles files(resolved.entry);
            ASSERT_NE(files.name(), nullptr);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, files.name()), SQLITE_OK);
            const std::string sql = std::string(c.exclusive ? "PRAGMA locking_mode = EXCLUSIVE;" : "") +
                                    "BEGIN; DELETE FROM " + (c.sql == kPlaces ? "moz_places" : "autofill") +
                                    "; COMMIT;";
            EXPECT_NE(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
            sqlite3_close(db);
            if (c.refusal) {
                EXPECT_NE(files.refusal().find(c.refusal), std::string::npos) << files.refusal();
            }
        }
        EXPECT_EQ(ReadBytes(database), before) << c.name;
        if (c.suffix) {
            EXPECT_EQ(ReadBytes(outside), kNotes) << c.name;
        }
        EXPECT_FALSE(Exists(database + "-shm")) << c.name;
    }
}

// Checking a database reads it through the same layer and changes nothing:
// a log that holds records not yet written back is read and kept as it is;
// a database with another name is not opened.
TEST_F(BrowserRecords, CheckingADatabaseChangesNothing) {
    const std::string places = work / "checked.sqlite";
    MakeDatabase(places, kPlaces);
    {
        // A browser that ends without closing leaves its log unwritten back.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(places.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO moz_historyvisits (place_id) VALUES (1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    DeleteFileA((places + "-shm").c_str());
    ASSERT_GT(ReadBytes(places + "-wal").size(), 0u);
    const std::string database = ReadBytes(places), log = ReadBytes(places + "-wal");

    EXPECT_EQ(CheckBrowserDatabase(places), "ok");
    EXPECT_EQ(ReadBytes(places), database);
    EXPECT_EQ(ReadBytes(places + "-wal"), log);
    EXPECT_FALSE(Exists(places + "-shm"));

    const std::string other = work / "checked-other-name";
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), places.c_str(), nullptr));
    EXPECT_NE(CheckBrowserDatabase(places).find("checked.sqlite has 2 names"), std::string::npos);
    EXPECT_EQ(ReadBytes(other), database);
}

// --- Previews -----------------------------------------------------------------

namespace {

// A database and the files beside it, as bytes ("<missing>" for a file that
// is not there).
std::vector<std::string> Files(const std::string& database) {
    std::vector<std::string> files;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        files.push_back(Exists(database + suffix) ? ReadBytes(database + suffix) : "<missing>");
    return files;
}

std::vector<std::string> CountLines(const std::vector<RecordCount>& counts) {
    std::vector<std::string> lines;
    for (const RecordCount& count : counts) lines.push_back(count.kind + "#" + std::to_string(count.count));
    return lines;
}

size_t RowCount(const std::string& database, const std::string& table) {
    const std::vector<std::string> rows = Rows(database, ("SELECT count(*) FROM " + table).c_str());
    return rows.empty() ? 0 : std::stoul(rows[0]);
}

// Leaves records in the log that the database file does not hold yet, as a
// browser that ends without closing does.
void AddUnwrittenVisit(const std::string& places) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(places.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO moz_historyvisits (place_id, visit_date) VALUES (2, 9)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    DeleteFileA((places + "-shm").c_str());
}

}  // namespace

// A preview counts what the run then deletes, kind by kind, from the
// database and from the log beside it, and leaves every file as it was: no
// byte written, no log or journal made, no index file.
TEST_F(BrowserRecords, APreviewCountsWhatTheRunDeletesAndWritesNothing) {
    struct Case {
        const char* name;
        const char* sql;
        bool unwrittenLog;
        RecordSet records;
        std::vector<std::string> counts;
        std::vector<std::pair<std::string, std::string>> tables;  // kind, table: what the run takes
    } cases[] = {
        {"places.sqlite", kPlaces, false, RecordSet::History,
         {"visits#4", "address bar entries#1", "pages#2", "page annotations#1", "sites#1",
          "visit data of kept pages#1"},
         {{"visits", "moz_historyvisits"}, {"address bar entries", "moz_inputhistory"}, {"pages", "moz_places"},
          {"page annotations", "moz_annos"}, {"sites", "moz_origins"}}},
        {"logged.sqlite", kPlaces, true, RecordSet::History,
         {"visits#5", "address bar entries#1", "pages#2", "page annotations#1", "sites#1",
          "visit data of kept pages#1"},
         {{"visits", "moz_historyvisits"}, {"pages", "moz_places"}}},
        {"bookmarks.sqlite", kPlaces, true, RecordSet::Bookmarks,
         {"bookmarks#3", "keywords#1", "pages#1", "page annotations#1"},
         {{"bookmarks", "moz_bookmarks"}, {"keywords", "moz_keywords"}, {"pages", "moz_places"},
          {"page annotations", "moz_annos"}}},
        {"Web Data", kWebData, false, RecordSet::FormData, {"form entries#2", "cards#1"},
         {{"form entries", "autofill"}, {"cards", "credit_cards"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string database = work / c.name;
        MakeDatabase(database, c.sql);
        if (c.unwrittenLog) AddUnwrittenVisit(database);
        const std::vector<std::string> before = Files(database);
        ASSERT_EQ(before[1] != "<missing>", c.unwrittenLog);

        std::vector<RecordCount> counts;
        EXPECT_EQ(CountBrowserRecords(database, c.records, counts), "");
        EXPECT_EQ(CountLines(counts), c.counts);
        EXPECT_EQ(Files(database), before) << "the preview changed a file";

        // What the run deletes, table by table.
        std::vector<size_t> rows;
        for (const auto& table : c.tables) rows.push_back(RowCount(database, table.second));
        EXPECT_EQ(DeleteBrowserRecords(database, c.records), "");
        for (size_t i = 0; i < c.tables.size(); ++i) {
            const size_t deleted = rows[i] - RowCount(database, c.tables[i].second);
            const std::string line = c.tables[i].first + "#" + std::to_string(deleted);
            EXPECT_NE(std::find(c.counts.begin(), c.counts.end(), line), c.counts.end()) << line;
        }
    }
}

// A database that another program holds: the preview ends where the run
// ends, in the same words, and changes nothing either.
TEST_F(BrowserRecords, APreviewOfADatabaseInUseSaysWhatTheRunSays) {
    struct Case {
        const char* name;
        const char* sql;
        const char* holding;  // what the other program keeps running
        RecordSet records;
        const char* why;
    } cases[] = {
        // A reader of the log (a browser that shares it).
        {"shared.sqlite", kPlaces, "PRAGMA wal_autocheckpoint = 0; INSERT INTO moz_inputhistory VALUES (2, 'x', 1);"
                                   "BEGIN; SELECT count(*) FROM moz_places;",
         RecordSet::History, "database is locked (PRAGMA journal_mode)"},
        // A browser that holds its database alone.
        {"alone.sqlite", kPlaces, "PRAGMA locking_mode = EXCLUSIVE; SELECT count(*) FROM moz_places;",
         RecordSet::Bookmarks, "database is locked (PRAGMA journal_mode)"},
        // A writer in the middle of a change, in rollback mode.
        {"Web Data", kWebData, "BEGIN IMMEDIATE; INSERT INTO autofill (name, value) VALUES ('n', 'SXFORM-new');",
         RecordSet::FormData, "database is locked (BEGIN IMMEDIATE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string database = work / c.name;
        MakeDatabase(database, c.sql);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open_v2(database.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(holder, c.holding, nullptr, nullptr, nullptr), SQLITE_OK);
        const std::vector<std::string> before = Files(database);

        std::vector<RecordCount> counts;
        EXPECT_EQ(CountBrowserRecords(database, c.records, counts), c.why);
        EXPECT_TRUE(counts.empty());
        EXPECT_EQ(Files(database), before);
        EXPECT_EQ(DeleteBrowserRecords(database, c.records), c.why);
        sqlite3_close(holder);
    }
}

// Within the deletion run: each database under the item its records belong
// to, the counts, and for one the run cannot reach, the run's own line.
TEST_F(BrowserRecords, APreviewOfTheRunNamesTheItemsAndLogsWhatTheRunLogs) {
    const std::string places = work / "places.sqlite";
    const std::string webData = work / "Web Data";
    const std::string gone = work / "gone.sqlite";
    MakeDatabase(places, kPlaces);
    MakeDatabase(webData, kWebData);
    config.passes = 1;
    config.browserRecordJobs = {{"Firefox", places, RecordSet::History},
                                {"Chromium", webData, RecordSet::FormData},
                                {"Firefox", gone, RecordSet::History}};
    const std::vector<std::string> placesBefore = Files(places), webDataBefore = Files(webData);

    RecordingSink sink;
    {
        PreviewScope previewing(*app, sink);
        app->BeginOperation(kModeDeleting, nullptr);
        EXPECT_TRUE(app->ShredixBrowserRecords());
        EXPECT_EQ(app->doneItems, 3);
        EXPECT_EQ(app->failedItems, 1);
        app->EndOperation(true, nullptr);
    }
    EXPECT_EQ(Files(places), placesBefore);
    EXPECT_EQ(Files(webData), webDataBefore);
    EXPECT_FALSE(Exists(gone));
    EXPECT_EQ(LogBody(), "");
    EXPECT_EQ(sink.Findings(),
              (std::vector<std::string>{"G:My History", "R:" + places + "|visits#4",
                                        "R:" + places + "|address bar entries#1", "R:" + places + "|pages#2",
                                        "R:" + places + "|page annotations#1", "R:" + places + "|sites#1",
                                        "R:" + places + "|visit data of kept pages#1", "G:My Auto-Complete History",
                                        "R:" + webData + "|form entries#2", "R:" + webData + "|cards#1",
                                        "G:My History"}));

    app->BeginOperation(kModeDeleting, nullptr);
    EXPECT_TRUE(app->ShredixBrowserRecords());
    app->EndOperation(true, nullptr);
    EXPECT_EQ(Count(places, "SXHIST"), 0u);
    EXPECT_EQ(sink.LogText(), WithoutStartAndFinish(LogBody()));
    EXPECT_NE(sink.LogText().find("Firefox: the history of " + gone + " was not deleted: "), std::string::npos);
}
