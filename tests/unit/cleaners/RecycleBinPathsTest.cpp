// Where each system keeps a Recycle Bin item and its record, derived from the
// path the shell gives: only exact items of a bin at a drive's root are taken.
#include <gtest/gtest.h>

#include "shredix/cleaners/RecycleBinPaths.h"

namespace {

const char kSid[] = "S-1-5-21-1004336348-1177238915-682003330-1000";

struct Derived {
    const char* given;
    const char* item;
    const char* record;
    const char* index;
};

}  // namespace

TEST(RecycleBinPaths, EachLayoutGivesTheItemItsRecordAndItsIndex) {
    const std::string sid = kSid;
    const Derived cases[] = {
        // Windows Vista and later: the record $I beside the item $R.
        {"C:\\$Recycle.Bin\\S-1-5-21-1004336348-1177238915-682003330-1000\\$R8Q5X2B.txt",
         "C:\\$Recycle.Bin\\S-1-5-21-1004336348-1177238915-682003330-1000\\$R8Q5X2B.txt",
         "C:\\$Recycle.Bin\\S-1-5-21-1004336348-1177238915-682003330-1000\\$I8Q5X2B.txt", ""},
        {"d:\\$RECYCLE.BIN\\S-1-5-18\\$rabcdef", "d:\\$Recycle.Bin\\S-1-5-18\\$rabcdef",
         "d:\\$Recycle.Bin\\S-1-5-18\\$Iabcdef", ""},
        // NT family: every record of the user's folder in its INFO2.
        {"D:\\RECYCLER\\S-1-5-21-1004336348-1177238915-682003330-1000\\Dc4.doc",
         "D:\\RECYCLER\\S-1-5-21-1004336348-1177238915-682003330-1000\\Dc4.doc", "",
         "D:\\RECYCLER\\S-1-5-21-1004336348-1177238915-682003330-1000\\INFO2"},
        {"E:\\recycler\\S-1-5-21-7-1001\\De12", "E:\\RECYCLER\\S-1-5-21-7-1001\\De12", "",
         "E:\\RECYCLER\\S-1-5-21-7-1001\\INFO2"},
        // 9x family and FAT drives: one folder and one index for everybody.
        {"C:\\RECYCLED\\DC3.TXT", "C:\\RECYCLED\\DC3.TXT", "", "C:\\RECYCLED\\INFO2"},
    };
    for (const Derived& c : cases) {
        BinEntry entry;
        ASSERT_TRUE(ParseBinPath(c.given, entry)) << c.given;
        const StoredItem stored = StoredPaths(entry);
        EXPECT_EQ(stored.item, c.item) << c.given;
        EXPECT_EQ(stored.record, c.record) << c.given;
        EXPECT_EQ(stored.index, c.index) << c.given;
    }

    // From the parts: drive, SID and stored name.
    BinEntry entry;
    entry.root = "F:\\";
    entry.layout = BinLayout::PerItemRecords;
    entry.sid = sid;
    entry.name = "$RQ1W2E3";
    EXPECT_EQ(StoredPaths(entry).record, "F:\\$Recycle.Bin\\" + sid + "\\$IQ1W2E3");
    entry.layout = BinLayout::UserIndex;
    entry.name = "Df7.doc";
    EXPECT_EQ(StoredPaths(entry).item, "F:\\RECYCLER\\" + sid + "\\Df7.doc");
    EXPECT_EQ(StoredPaths(entry).index, "F:\\RECYCLER\\" + sid + "\\INFO2");
}

TEST(RecycleBinPaths, OnlyAnItemOfABinAtADrivesRootIsTaken) {
    const char* const refused[] = {
        "C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1000\\$I8Q5X2B.txt",         // a record
        "C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1000\\desktop.ini",          // the bin's own file
        "C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1000\\$R8Q5X2B\\inner.txt",  // inside an item
        "C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1000\\$R8Q5X2B\\",           // a folder spelt with a separator
        "C:\\$Recycle.Bin\\$R8Q5X2B.txt",                               // no owner
        "C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1000\\$R*.txt",               // a pattern
        "C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1000\\$R8Q5X2B.txt.",         // a name the system cuts
        "C:\\$Recycle.Bin\\..\\Windows\\$Rnotepad.exe",
        "C:\\RECYCLER\\S-1-5-21-1-2-3-1000\\INFO2",                     // the index
        "C:\\RECYCLER\\S-1-5-21-1-2-3-1000\\..\\..\\boot.ini",
        "C:\\RECYCLER\\Dc4.doc",                                        // no owner
        "C:\\RECYCLED\\INFO2",
        "C:\\RECYCLED\\DCX.TXT",                                        // no number
        "C:\\RECYCLED\\S-1-5-21-1-2-3-1000\\Dc1.txt",
        "C:\\Windows\\RECYCLED\\DC3.TXT",                               // not at the root
        "C:\\My Documents\\RECYCLED\\Dc1.txt",
        "\\\\server\\share\\RECYCLER\\S-1-5-21-1-2-3-1000\\Dc1.txt",
        "C:\\My Documents\\a.txt",
        "dup.txt",                                                      // Wine's bare name
        "",
    };
    for (const char* path : refused) {
        BinEntry entry;
        EXPECT_FALSE(ParseBinPath(path, entry)) << path;
    }
}

TEST(RecycleBinPaths, OlderShellsNameTheStoredFileAtTheEndOfItsPath) {
    BinEntry entry;
    // The drive is the second letter of the stored name, not the folder's.
    ASSERT_TRUE(ParseStoredNameOf("C:\\WINDOWS\\RECYCLED\\DC3.TXT", entry));
    EXPECT_EQ(StoredPaths(entry).item, "C:\\RECYCLED\\DC3.TXT");
    EXPECT_EQ(StoredPaths(entry).index, "C:\\RECYCLED\\INFO2");
    ASSERT_TRUE(ParseStoredNameOf("C:\\RECYCLED\\de12", entry));
    EXPECT_EQ(StoredPaths(entry).item, "E:\\RECYCLED\\de12");

    for (const char* path : {"dup.txt", "C:\\My Documents\\a.txt", "C:\\RECYCLED\\D?3.TXT",
                             "C:\\RECYCLED\\INFO2", "C:\\RECYCLED\\D13.TXT", "\\DC3.TXT"}) {
        EXPECT_FALSE(ParseStoredNameOf(path, entry)) << path;
    }
}

TEST(RecycleBinPaths, TheDesktopTrashKeepsEachItemWithARecordOfItsOwn) {
    const StoredItem stored = TrashPaths("Z:\\home\\user\\.local\\share\\Trash", "dup.txt-404237fd");
    EXPECT_EQ(stored.item, "Z:\\home\\user\\.local\\share\\Trash\\files\\dup.txt-404237fd");
    EXPECT_EQ(stored.record,
              "Z:\\home\\user\\.local\\share\\Trash\\info\\dup.txt-404237fd.trashinfo");
    EXPECT_EQ(stored.index, "");
}

TEST(RecycleBinPaths, ARecordGivesTheOriginalPathDecoded) {
    const struct {
        const char* record;
        const char* origin;
    } cases[] = {
        {"[Trash Info]\nPath=/home/user/bank%20letter.doc\nDeletionDate=2024-05-01T10:11:12\n",
         "/home/user/bank letter.doc"},
        {"[Trash Info]\r\nDeletionDate=2024-05-01T10:11:12\r\nPath=/a/gr%C3%BC%C3%9Fe.txt\r\n",
         "/a/gr\xC3\xBC\xC3\x9F" "e.txt"},
        // Only the key of the record's own group counts.
        {"[Other]\nPath=/not/this\n[Trash Info]\nPath=/but/this\n", "/but/this"},
        {"Path=/no/group\n", ""},
        {"[Trash Info]\nDeletionDate=2024-05-01T10:11:12\n", ""},
        // Sequences that are no byte stay as they were written.
        {"[Trash Info]\nPath=/odd/100%/%zz/%4/%00end", "/odd/100%/%zz/%4/%00end"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrashInfoOrigin(c.record), c.origin) << c.record;
}
