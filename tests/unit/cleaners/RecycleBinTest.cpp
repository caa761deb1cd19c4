// "My Recycle Bin": under Wine through the shell's Recycle Bin, which is the
// desktop's trash folder of the test session; the Windows layouts on folders
// laid out like them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "shredix/cleaners/RecycleBinSweep.h"
#include "support/AppFixture.h"
#include "unit/cleaners/PreviewRecording.h"

using testsupport::CountEntries;
using testsupport::EntryNames;
using testsupport::Exists;
using testsupport::InWorkFolder;
using testsupport::ReadBytes;
using testsupport::RemoveTree;
using testsupport::SendToRecycleBin;
using testsupport::WriteBytes;

namespace {

// The desktop's trash folder, where Wine keeps the Recycle Bin, as a path of
// Wine's drive Z:.
std::string TrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (!data || data[0] != '/') return std::string();
    std::string path = std::string("Z:") + data + "/Trash";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Held open by another "program": neither written nor removed while it lasts.
sx::UniqueFile Hold(const std::string& path) {
    return sx::UniqueFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

class RecycleBin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        trash = TrashFolder();
        ASSERT_FALSE(trash.empty()) << "the test session sets XDG_DATA_HOME";
        files = trash + "\\files";
        info = trash + "\\info";
        ClearTrash();
        config.cleanRecycleBin = TRUE;
    }
    void TearDown() override {
        held.reset();
        ClearTrash();
        AppFixture::TearDown();
    }
    void ClearTrash() {
        for (const std::string& folder : {files, info}) {
            for (const std::string& name : EntryNames(folder)) RemoveTree(folder + "\\" + name);
        }
    }
    // Sends a new file of that content to the Recycle Bin.
    void Trash(const std::string& path, const std::string& content) {
        ASSERT_TRUE(WriteBytes(path, content));
        ASSERT_TRUE(SendToRecycleBin(path)) << path;
    }
    std::string Summary() const {
        const std::string log = LogBody();
        const size_t at = log.find("Successfully processed ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find("\r\n", at) - at);
    }

    std::string trash, files, info;
    sx::UniqueFile held;
};

// Wine's shell names Recycle Bin items by their bare names; the files live in
// the desktop's trash folder, which is where they are destroyed, each with
// the record of where it came from, and each counted once.
TEST_F(RecycleBin, ItemsAreDestroyedWithTheirRecordsWhereTheyAreStoredNeverByTheirBareName) {
    CreateDirectoryA((work / "deleted folder").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(work / "deleted folder\\inside.txt", "inside"));
    ASSERT_TRUE(WriteBytes(work / "deleted folder\\inside2.txt", "inside too"));
    ASSERT_TRUE(SendToRecycleBin(work / "deleted folder"));
    Trash(work / "letter.txt", "dear bank");
    ASSERT_TRUE(Exists(files + "\\letter.txt"));
    ASSERT_TRUE(Exists(info + "\\letter.txt.trashinfo"));
    // Files of the same names in the current folder are not the items.
    ASSERT_TRUE(WriteBytes(work / "letter.txt", "a new letter"));
    CreateDirectoryA((work / "deleted folder").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(work / "deleted folder\\inside.txt", "new inside"));
    InWorkFolder here(work.path());
    config.showProgress = TRUE;

    EXPECT_TRUE(app->ShredixRecycleBin());

    EXPECT_EQ(CountEntries(files), 0);
    EXPECT_EQ(CountEntries(info), 0);
    EXPECT_EQ(ReadBytes(work / "letter.txt"), "a new letter");
    EXPECT_EQ(ReadBytes(work / "deleted folder\\inside.txt"), "new inside");
    // The progress line counts the items; the files inside stay off it.
    EXPECT_EQ(ui.progressTexts, (std::vector<std::string>{"Recycle Bin cleaning: 1 items ... ",
                                                          "Recycle Bin cleaning: 2 items ... "}));
    EXPECT_EQ(WithoutStamps(LogBody()),
              "Shredix Recycle Bin cleaning started\r\nShredixing finished\r\n"
              "Successfully processed 2 of 2 items (100%)\r\n");
}

// The shell stores a second item of one name under a name of its own
// (dup.txt-<suffix>) and shows both by the original name.
TEST_F(RecycleBin, ItemsOfOneNameAreEachDestroyedWithTheirOwnRecord) {
    CreateDirectoryA((work / "a").c_str(), nullptr);
    CreateDirectoryA((work / "b").c_str(), nullptr);
    Trash(work / "a\\dup.txt", "first");
    Trash(work / "b\\dup.txt", "second");
    Trash(work / "dup.txt", "third");
    ASSERT_EQ(CountEntries(files), 3);
    ASSERT_TRUE(WriteBytes(work / "a\\dup.txt", "not in the bin"));

    EXPECT_TRUE(app->ShredixRecycleBin());

    EXPECT_EQ(CountEntries(files), 0);
    EXPECT_EQ(CountEntries(info), 0);
    EXPECT_EQ(ReadBytes(work / "a\\dup.txt"), "not in the bin");
    EXPECT_EQ(Summary(), "Successfully processed 3 of 3 items (100%)") << LogBody();
}

// An item another program holds cannot be overwritten: it counts as not
// processed, the log says why, and its record stays with it.
TEST_F(RecycleBin, ALockedItemCountsAsNotDestroyedAndKeepsItsRecord) {
    Trash(work / "locked.txt", "held by another program");
    Trash(work / "free.txt", "free");
    held = Hold(files + "\\locked.txt");
    ASSERT_TRUE(held.valid());

    EXPECT_TRUE(app->ShredixRecycleBin());

    EXPECT_FALSE(Exists(files + "\\free.txt"));
    EXPECT_FALSE(Exists(info + "\\free.txt.trashinfo"));
    EXPECT_EQ(ReadBytes(files + "\\locked.txt"), "held by another program");
    EXPECT_TRUE(Exists(info + "\\locked.txt.trashinfo"));
    const std::string log = LogBody();
    EXPECT_TRUE(Contains(log, "A sharing violation occurred while accessing file " + files +
                                  "\\locked.txt.\r\n"))
        << log;
    EXPECT_TRUE(Contains(log, "Recycle Bin item locked.txt (" + files +
                                  "\\locked.txt) could not be destroyed.\r\n"))
        << log;
    EXPECT_EQ(Summary(), "Successfully processed 1 of 2 items (50%)") << log;
}

// An item that cannot be found where its record says is not overwritten:
// it counts as not processed, and under Wine, where the shell's emptying
// follows links, the bin is not emptied blindly.
TEST_F(RecycleBin, AnItemThatCannotBeLocatedIsNeitherCountedAsDoneNorEmptiedBlindly) {
    Trash(work / "memo.txt", "memo");
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("XDG_DATA_HOME", saved, MAX_PATH);
    // The shell keeps the trash folder it found first; the cleaner looks
    // where nothing is.
    SetEnvironmentVariableA("XDG_DATA_HOME", "/nonexistent-shredix-data");
    const bool result = app->ShredixRecycleBin();
    SetEnvironmentVariableA("XDG_DATA_HOME", saved);
    EXPECT_TRUE(result);

    EXPECT_EQ(ReadBytes(files + "\\memo.txt"), "memo");
    const std::string log = LogBody();
    EXPECT_TRUE(Contains(log, "Recycle Bin item memo.txt cannot be located: it was not overwritten.\r\n"))
        << log;
    EXPECT_TRUE(Contains(log, "The Recycle Bin is not emptied: ")) << log;
    EXPECT_EQ(Summary(), "Successfully processed 0 of 1 items (0%)") << log;
}

// Cancelled at once: nothing is overwritten. The item the walk was at counts
// as not done; the items it never reached are not counted, only told, and
// the shell removes them without their being overwritten.
TEST_F(RecycleBin, ACancelledRunCountsWhatItHandledAndTellsWhatItLeft) {
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) Trash(work / name, name);
    config.showProgress = TRUE;
    ui.cancelAtPoll = 1;

    EXPECT_TRUE(app->ShredixRecycleBin());

    const std::string log = LogBody();
    EXPECT_TRUE(Contains(log, "2 Recycle Bin items were not reached: the run was cancelled.\r\n"))
        << log;
    EXPECT_TRUE(Contains(log, "The Recycle Bin is emptied: what is left of the items that were not "
                              "destroyed is removed without being overwritten.\r\n"))
        << log;
    EXPECT_EQ(Summary(), "Successfully processed 0 of 1 items (0%)") << log;
}

// Without XDG_DATA_HOME the desktop's trash is below the home folder, which
// Wine names in WINEHOMEDIR (the test session keeps both the same).
TEST_F(RecycleBin, FoundThroughTheHomeFolderWhenNoDataFolderIsSet) {
    Trash(work / "memo.txt", "memo");
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("XDG_DATA_HOME", saved, MAX_PATH);
    SetEnvironmentVariableA("XDG_DATA_HOME", nullptr);
    EXPECT_TRUE(app->ShredixRecycleBin());
    SetEnvironmentVariableA("XDG_DATA_HOME", saved);
    EXPECT_FALSE(Exists(files + "\\memo.txt"));
    EXPECT_FALSE(Exists(info + "\\memo.txt.trashinfo"));
    EXPECT_EQ(Summary(), "Successfully processed 1 of 1 items (100%)") << LogBody();
}

TEST_F(RecycleBin, NotSelectedLeavesTheRecycleBinAlone) {
    Trash(work / "kept.txt", "kept");
    config.cleanRecycleBin = FALSE;
    EXPECT_TRUE(app->ShredixRecycleBin());
    EXPECT_EQ(ReadBytes(files + "\\kept.txt"), "kept");
    EXPECT_EQ(LogBody(), "");
    config.cleanRecycleBin = TRUE;
    EXPECT_TRUE(app->ShredixRecycleBin());
    EXPECT_FALSE(Exists(files + "\\kept.txt"));
}

// --- Previews -----------------------------------------------------------------

namespace {

// The engine's part of a preview, as these tests need it: a file it is given
// is reported and left; one the test names is predicted to fail as the run
// finds it (held by another program), with the run's lines.
class EngineStandIn : public ShredixApp {
public:
    using ShredixApp::ShredixApp;
    DWORD DestroyFile(const std::string& path, int passes) override {
        if (!Previewing()) return ShredixApp::DestroyFile(path, passes);
        ++doneItems;
        if (held.count(path)) {
            std::string text;
            DescribeError(ERROR_SHARING_VIOLATION, path, text);
            XLog::Write(text);
            ++failedItems;
            XLog::Write(kNoInteractionLine);
            return 0;
        }
        preview->Report(PreviewKind::File, path, ReadBytes(path).size());
        return 0;
    }
    std::set<std::string> held;
};

// The trash folder's entries with their bytes.
std::vector<std::string> TrashContents(const std::string& files, const std::string& info) {
    std::vector<std::string> contents;
    for (const std::string& folder : {files, info}) {
        for (const std::string& name : EntryNames(folder))
            contents.push_back(folder + "\\" + name + "=" + ReadBytes(folder + "\\" + name));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

}  // namespace

// A preview empties nothing and destroys nothing: the items go to the
// engine, which reports them, and so do their records; an item the engine
// finds it could not destroy keeps its record, and the lines and the summary
// are the run's.
TEST_F(RecycleBin, APreviewReportsTheItemsWithTheirRecordsAndTheRunsLines) {
    Trash(work / "free.txt", "free");
    Trash(work / "locked.txt", "held by another program");
    EngineStandIn engine(config, ui, log);
    engine.held = {files + "\\locked.txt"};
    const std::vector<std::string> before = TrashContents(files, info);

    RecordingSink sink;
    {
        PreviewScope previewing(engine, sink);
        EXPECT_TRUE(engine.ShredixRecycleBin());
    }
    EXPECT_EQ(TrashContents(files, info), before);
    EXPECT_EQ(LogBody(), "");
    ASSERT_FALSE(sink.records.empty());
    EXPECT_EQ(sink.records[0].kind, PreviewKind::Group);
    EXPECT_EQ(sink.records[0].text, "My Recycle Bin");
    std::vector<std::string> listed = sink.Lines(PreviewKind::File);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{files + "\\free.txt#4", info + "\\free.txt.trashinfo#" +
                                                    std::to_string(ReadBytes(info + "\\free.txt.trashinfo").size())}));

    held = Hold(files + "\\locked.txt");
    ASSERT_TRUE(held.valid());
    EXPECT_TRUE(engine.ShredixRecycleBin());
    held.reset();
    EXPECT_FALSE(Exists(files + "\\free.txt"));
    EXPECT_FALSE(Exists(info + "\\free.txt.trashinfo"));
    EXPECT_TRUE(Exists(info + "\\locked.txt.trashinfo"));
    EXPECT_EQ(sink.LogText(), WithoutStartAndFinish(LogBody()));
    EXPECT_EQ(Summary(), "Successfully processed 1 of 2 items (50%)") << LogBody();
}

// An item that cannot be located: the preview says what the run says, and
// that the bin would not be emptied.
TEST_F(RecycleBin, APreviewOfAnItemThatCannotBeLocatedSaysWhatTheRunSays) {
    Trash(work / "memo.txt", "memo");
    const std::vector<std::string> before = TrashContents(files, info);
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("XDG_DATA_HOME", saved, MAX_PATH);
    SetEnvironmentVariableA("XDG_DATA_HOME", "/nonexistent-shredix-data");
    RecordingSink sink;
    {
        PreviewScope previewing(*app, sink);
        EXPECT_TRUE(app->ShredixRecycleBin());
    }
    EXPECT_EQ(TrashContents(files, info), before);
    EXPECT_TRUE(app->ShredixRecycleBin());
    SetEnvironmentVariableA("XDG_DATA_HOME", saved);

    EXPECT_EQ(sink.Findings(), std::vector<std::string>{"G:My Recycle Bin"});
    EXPECT_EQ(sink.LogText(), WithoutStartAndFinish(LogBody()));
    EXPECT_TRUE(Contains(sink.LogText(), "The Recycle Bin is not emptied: ")) << sink.LogText();
}

// The layouts of Windows, laid out in a folder that stands for a drive's root:
// the paths come from the same derivation the cleaner uses on a drive.
class WindowsRecycleBin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app->BeginOperation(kModeDeleting, "Shredix Recycle Bin cleaning");
    }
    StoredItem Stored(BinLayout layout, const std::string& name) {
        BinEntry entry;
        entry.root = work.path() + "\\";
        entry.layout = layout;
        entry.sid = layout == BinLayout::SharedIndex ? "" : kSid;
        entry.name = name;
        return StoredPaths(entry);
    }
    void MakeFolder(const std::string& path) {
        for (size_t at = 0; at != std::string::npos;) {
            at = path.find('\\', at + 1);
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        }
    }
    // The walk numbers the item; the sweep keeps that count, whatever the
    // engine met inside.
    bool Destroy(RecycleBinSweep& sweep, const std::string& shown, const StoredItem& stored,
                 int number) {
        app->ReportProgress(number, "");
        const bool destroyed = sweep.Destroy(shown, stored);
        EXPECT_EQ(app->doneItems, number);
        return destroyed;
    }
    const char* kSid = "S-1-5-21-1004336348-1177238915-682003330-1000";
};

TEST_F(WindowsRecycleBin, EachItemGoesWithItsOwnRecordAndNothingBeside) {
    const std::string bin = work / "$Recycle.Bin\\" + kSid;
    MakeFolder(bin + "\\$R9Z8Y7X");
    ASSERT_TRUE(WriteBytes(bin + "\\$RAB12CD.txt", "the letter"));
    ASSERT_TRUE(WriteBytes(bin + "\\$IAB12CD.txt", "C:\\Users\\me\\letter.txt"));
    ASSERT_TRUE(WriteBytes(bin + "\\$R9Z8Y7X\\a.txt", "a"));
    ASSERT_TRUE(WriteBytes(bin + "\\$R9Z8Y7X\\b.txt", "b"));
    ASSERT_TRUE(WriteBytes(bin + "\\$I9Z8Y7X", "C:\\Users\\me\\project"));
    // Another item of the bin, not taken by this walk.
    ASSERT_TRUE(WriteBytes(bin + "\\$RKEEP01.txt", "kept"));
    ASSERT_TRUE(WriteBytes(bin + "\\$IKEEP01.txt", "C:\\kept.txt"));

    RecycleBinSweep sweep(*app);
    EXPECT_TRUE(Destroy(sweep, "letter.txt", Stored(BinLayout::PerItemRecords, "$RAB12CD.txt"), 1));
    EXPECT_TRUE(Destroy(sweep, "project", Stored(BinLayout::PerItemRecords, "$R9Z8Y7X"), 2));
    sweep.SettleIndexes();

    EXPECT_EQ(sweep.Failed(), 0);
    EXPECT_EQ(CountEntries(bin), 2);
    EXPECT_EQ(ReadBytes(bin + "\\$RKEEP01.txt"), "kept");
    EXPECT_EQ(ReadBytes(bin + "\\$IKEEP01.txt"), "C:\\kept.txt");
}

// Older systems keep every record of a folder in one index: it is destroyed
// once no item is left in the folder, and while an item keeps it, the items
// it still records do not count as destroyed.
TEST_F(WindowsRecycleBin, AnIndexGoesOnceItsFolderHoldsNoItem) {
    for (BinLayout layout : {BinLayout::UserIndex, BinLayout::SharedIndex}) {
        const StoredItem first = Stored(layout, "Dc1.txt");
        const StoredItem second = Stored(layout, "Dc2");
        const StoredItem third = Stored(layout, "Dc3.doc");
        std::string folder;
        Shredix::FolderPart(first.item, folder);
        MakeFolder(second.item);
        ASSERT_TRUE(WriteBytes(first.item, "one"));
        ASSERT_TRUE(WriteBytes(second.item + "\\inside.txt", "two"));
        ASSERT_TRUE(WriteBytes(third.item, "three"));
        ASSERT_TRUE(WriteBytes(first.index, "C:\\one.txt C:\\two C:\\three.doc"));
        ASSERT_TRUE(WriteBytes(folder + "desktop.ini", "[.ShellClassInfo]"));

        RecycleBinSweep sweep(*app);
        EXPECT_TRUE(Destroy(sweep, "one.txt", first, 1));
        EXPECT_TRUE(Destroy(sweep, "two", second, 2));
        {
            sx::UniqueFile held = Hold(third.item);
            EXPECT_FALSE(Destroy(sweep, "three.doc", third, 3));
        }
        sweep.DestroyEmptiedIndexes();
        EXPECT_TRUE(Exists(first.index)) << "it still records three.doc";
        EXPECT_FALSE(Exists(first.item));
        EXPECT_FALSE(Exists(second.item));

        // Once the last item has gone (the shell's emptying), so does the index.
        ASSERT_TRUE(DeleteFileA(third.item.c_str()));
        sweep.DestroyEmptiedIndexes();
        EXPECT_FALSE(Exists(first.index));
        EXPECT_EQ(ReadBytes(folder + "desktop.ini"), "[.ShellClassInfo]");
        sweep.SettleIndexes();
        EXPECT_EQ(sweep.Failed(), 1);

        // Where it cannot go, the two destroyed items count as not destroyed.
        ASSERT_TRUE(WriteBytes(first.item, "one"));
        ASSERT_TRUE(WriteBytes(third.item, "three"));
        ASSERT_TRUE(WriteBytes(first.index, "records"));
        RecycleBinSweep kept(*app);
        EXPECT_TRUE(Destroy(kept, "one.txt", first, 1));
        {
            sx::UniqueFile held = Hold(third.item);
            EXPECT_FALSE(Destroy(kept, "three.doc", third, 2));
        }
        kept.DestroyEmptiedIndexes();
        kept.SettleIndexes();
        EXPECT_EQ(kept.Failed(), 2);
        EXPECT_TRUE(Contains(LogBody(), "Recycle Bin index " + first.index +
                                            " is kept for the items that are still in the "
                                            "Recycle Bin: where 1 destroyed items came from "
                                            "stays in it.\r\n"))
            << LogBody();
        RemoveTree(folder);
    }
}
