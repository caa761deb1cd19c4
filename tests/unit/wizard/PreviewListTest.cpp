// The preview's list: records grouped by item (a group named again takes its
// records back), sizes and totals, the status of the walk, and the text that
// Copy puts on the clipboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "wizard/PreviewList.h"

namespace {

// Number and detail default to nothing because their meaning depends on the kind: bytes for a
// File, free bytes for a Drive, a count for Records, and 1 or 0 for an End that is complete or
// stopped. Detail carries a value's name or what sort of database records were counted.
PreviewRecord R(PreviewKind kind, const std::string& text, ULONGLONG number = 0, const std::string& detail = "") {
    PreviewRecord record;
    record.kind = kind;
    record.text = text;
    record.number = number;
    record.detail = detail;
    return record;
}

using K = PreviewKind;

}  // namespace

// Every kind of record under its group, a group named again, the totals of
// each group and of the list, and the text of it all.
TEST(PreviewList, GroupsSizesAndTotalsAsCopied) {
    const std::string runMru = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
    const std::vector<PreviewRecord> records = {
        R(K::Group, "My Temporary Files"),
        R(K::Progress, "C:\\T"),
        R(K::File, "C:\\T\\a.tmp", 1024),
        R(K::Folder, "C:\\T\\sub"),
        R(K::Group, "My Run History"),
        R(K::Value, runMru, 0, "a"),
        R(K::Value, runMru, 0, ""),
        R(K::Key, runMru + "\\Old"),
        R(K::Group, "My Temporary Files"),
        R(K::File, "C:\\T\\b.tmp", 1048575),
        R(K::Link, "C:\\T\\link"),
        R(K::Log, "Link C:\\T\\link to D:\\ was not followed and is left in place."),
        R(K::Group, "My Cookies"),
        R(K::Records, "C:\\P\\cookies.sqlite", 1, "cookies"),
        R(K::Records, "C:\\P\\webappsstore.sqlite", 41234, "site data"),
        R(K::CacheEntry, "http://a.example/"),
        R(K::Group, "Free space of C:"),
        R(K::Drive, "C:\\", 12884901888ULL),
        R(K::End, "", 1),
    };
    // Records go in one at a time in the order of the walk, so the second "My Temporary Files"
    // arrives after "My Run History" already has its rows. The list has to insert b.tmp, the link
    // and the log line above rows that exist, not at the end.
    PreviewList list;
    for (const PreviewRecord& record : records) list.Add(record);

    EXPECT_EQ(list.GetState(), PreviewList::State::Complete);
    // Nineteen records make 16 rows: Progress and End never become rows, and the group named again
    // adds none. That leaves 4 group rows and 12 entries.
    EXPECT_EQ(list.RowCount(), 16u);
    // The first group adds 1024 and 1048575 bytes to 1049599, shown as 1.0 MB. Record counts are
    // summed rather than counted as entries, so 1 and 41234 give 41,235. A drive's free space
    // stays out of the byte total and is named in its own part of the total line.
    EXPECT_EQ(list.Text(),
              "My Temporary Files\t1.0 MB\t2 files, 1 folder, 1 link, 1 log line\r\n"
              "    C:\\T\\a.tmp\t1.0 KB\tFile\r\n"
              "    C:\\T\\sub\t\tFolder, removed once empty\r\n"
              "    C:\\T\\b.tmp\t1.0 MB\tFile\r\n"
              "    C:\\T\\link\t\tLink, removed (its target is kept)\r\n"
              "    Link C:\\T\\link to D:\\ was not followed and is left in place.\t\tLog line\r\n"
              "My Run History\t\t1 registry key, 2 registry values\r\n"
              "    " + runMru + "\t\tRegistry value \"a\"\r\n"
              "    " + runMru + "\t\tRegistry value (Default)\r\n"
              "    " + runMru + "\\Old\t\tRegistry key\r\n"
              "My Cookies\t\t41,235 database records, 1 cache entry\r\n"
              "    C:\\P\\cookies.sqlite\t1 record\tDatabase records: cookies\r\n"
              "    C:\\P\\webappsstore.sqlite\t41,234 records\tDatabase records: site data\r\n"
              "    http://a.example/\t\tCache entry\r\n"
              "Free space of C:\t12.0 GB free\t1 drive to wipe (12.0 GB free)\r\n"
              "    C:\\\t12.0 GB free\tFree space to wipe\r\n"
              "Total: 1.0 MB in 2 files, 1 folder, 1 link, 1 registry key, 2 registry values, 41,235 database "
              "records, 1 cache entry, 1 drive to wipe (12.0 GB free), 1 log line.\r\n"
              "Complete: this is what the Auto-Cleaner would destroy. Nothing has been saved or destroyed.\r\n");
    // The rows of the groups, which the window sets in bold, wherever their merged entries put them.
    std::vector<size_t> groupRows;
    // The first group takes rows 0 to 5 with its five entries, the second 6 to 9, the third 10 to
    // 13, and the last 14 and 15. An entry placed under the wrong group would move one of these
    // starts.
    for (size_t row = 0; row < list.RowCount(); ++row)
        if (list.IsGroupRow(row)) groupRows.push_back(row);
    EXPECT_EQ(groupRows, (std::vector<size_t>{0, 6, 10, 14}));
}

// How the walk stands, as the status line says it, and what the list then holds.
TEST(PreviewList, StatusOfTheWalk) {
    // Says how the records stop coming. With kStillRunning the list is never told that the output
    // ended, so its state comes from the records alone; the other two differ only in whether a
    // stop had been asked for.
    enum Ending { kStillRunning, kOutputEndedAfterStop, kOutputEnded };
    const std::string unchanged = " Nothing has been saved or destroyed.";
    // Rows include the group's own row, while the "entries so far" in the status do not: a group
    // with two files has 3 rows but 2 entries, and the latest Progress names the place. Whatever
    // follows an End is dropped, so that case keeps just the row of "G". A file that comes before
    // any group gets a group row made for it, which gives 2 rows.
    const struct {
        const char* name;
        std::vector<PreviewRecord> records;
        Ending ending;
        size_t rows;
        std::string status;
    } cases[] = {
        {"before the first record", {}, kStillRunning, 0, "Looking for what the Auto-Cleaner would destroy..."},
        {"walking",
         {R(K::Group, "G"), R(K::Progress, "C:\\x"), R(K::File, "C:\\x\\1", 5), R(K::Progress, "C:\\y"),
          R(K::File, "C:\\y\\2", 5)},
         kStillRunning, 3, "Looking at C:\\y (2 entries so far)"},
        {"stopped by the program", {R(K::Group, "G"), R(K::File, "C:\\f", 5), R(K::End, "", 0)}, kStillRunning, 2,
         "Stopped: the list holds what was found before Cancel." + unchanged},
        {"ended by force after a stop", {R(K::Group, "G"), R(K::File, "C:\\f", 5)}, kOutputEndedAfterStop, 2,
         "Stopped: the list holds what was found before Cancel." + unchanged},
        {"ended without an End record", {R(K::Group, "G"), R(K::File, "C:\\f", 5)}, kOutputEnded, 2,
         "Shredix ended before the list was complete: the list holds what it reported." + unchanged},
        {"records after the End record",
         {R(K::Group, "G"), R(K::End, "", 1), R(K::File, "C:\\f", 5), R(K::Group, "H")}, kOutputEnded, 1,
         "Complete: this is what the Auto-Cleaner would destroy." + unchanged},
        {"a record before any group", {R(K::File, "C:\\f", 5)}, kStillRunning, 2,
         "Looking for what the Auto-Cleaner would destroy..."},
    };
    for (const auto& c : cases) {
        PreviewList list;
        for (const PreviewRecord& record : c.records) list.Add(record);
        // An End record already seen outranks the end of the output: the case with records after
        // End 1 still reads "Complete", though OutputEnded is called with false.
        if (c.ending != kStillRunning) list.OutputEnded(c.ending == kOutputEndedAfterStop);
        EXPECT_EQ(list.RowCount(), c.rows) << c.name;
        EXPECT_EQ(list.StatusLine(), c.status) << c.name;
    }

    // The group row made for a record without a group needs a name to show, and it stands at row
    // 0, above the file.
    PreviewList orphan;
    orphan.Add(R(K::File, "C:\\f", 5));
    EXPECT_EQ(orphan.Cell(0, PreviewList::kNameColumn), "(no item named)");

    // A failed start is final: the group added afterwards is ignored, so the list stays empty and
    // the status keeps the reason. The total line then has a sentence of its own instead of a list
    // of zero counts.
    PreviewList failed;
    failed.NotStarted("C:\\Program Files\\Shredix\\SHREDIX.EXE does not exist.");
    failed.Add(R(K::Group, "G"));
    EXPECT_EQ(failed.RowCount(), 0u);
    EXPECT_EQ(failed.StatusLine(),
              "The preview could not be started: C:\\Program Files\\Shredix\\SHREDIX.EXE does not exist." + unchanged);
    EXPECT_EQ(failed.TotalLine(), "Total: nothing would be destroyed.");
}

// The unit is chosen after rounding to one decimal. 1048524 / 1024 is 1023.949 and still reads
// 1023.9 KB, while 1048575 / 1024 would round to 1024.0 KB and so moves up to 1.0 MB. Sizes under
// 1024 are whole bytes, with a singular for 1. The largest 64-bit value rounds to 16.0 EB, so the
// arithmetic must not overflow near the top.
TEST(PreviewList, SizesAndCounts) {
    const struct {
        ULONGLONG bytes;
        const char* text;
    } sizes[] = {
        {0, "0 bytes"},          {1, "1 byte"},           {1023, "1,023 bytes"},
        {1024, "1.0 KB"},        {1536, "1.5 KB"},        {1048524, "1023.9 KB"},
        {1048575, "1.0 MB"},     {12884901888ULL, "12.0 GB"}, {0xFFFFFFFFFFFFFFFFULL, "16.0 EB"},
    };
    for (const auto& size : sizes) EXPECT_EQ(FormatByteSize(size.bytes), size.text) << size.bytes;
    const struct {
        ULONGLONG count;
        const char* text;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {50000, "50,000"}, {1234567, "1,234,567"}};
    // The comma cases sit on both sides of the first separator, 999 and 1000, and 1234567 needs
    // two of them.
    for (const auto& count : counts) EXPECT_EQ(FormatCount(count.count), count.text) << count.count;
}

namespace {

// An empty group name is valid input and differs from having no group at all: this one is titled
// as the whole run, whereas a record with no group before it goes under "(no item named)".
TEST(PreviewList, TheRunsOwnLinesHaveAGroupOfTheirOwn) {
    PreviewList list;
    PreviewRecord record;
    record.kind = PreviewKind::Group;  // an empty name: the run as a whole
    list.Add(record);
    // The same record is used again, so its text has to stay empty until the Group has been added.
    record.kind = PreviewKind::Log;
    record.text = "Successfully processed 3 of 4 items (75%)";
    list.Add(record);
    ASSERT_EQ(2u, list.RowCount());
    EXPECT_TRUE(list.IsGroupRow(0));
    EXPECT_EQ("The Auto-Cleaner run as a whole", list.Cell(0, PreviewList::kNameColumn));
}

}  // namespace
