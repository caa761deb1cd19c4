// The free-space wiper: its parts on ordinary folders, and whole wipes on a
// small drive of their own (see TestDrive.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Owners.h"
#include "shredix/engine/FreeSpaceWiper.h"
#include "shredix/engine/Shredix.h"
#include "support/TestFiles.h"
#include "unit/engine/FakeFileSystemObject.h"
#include "unit/engine/TestDrive.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// These texts are compared whole with what the engine reports, so a change of wording there has to
// be repeated here.
const char* const kStep1 = "Step 1: Disk Wiper is preparing to clean up %c: drive ...";
// The blank at the end is part of the text; without it the comparisons in step 4 fail.
const char* const kStep4 = "Step 4: Shredix Disk Wiper is finalizing cleaning up ... ";

// The format must hold exactly one %c, as one character is all that is passed. The result is cut
// at 255 characters.
std::string WithLetter(const char* format, char letter) {
    char text[256];
    std::snprintf(text, sizeof text, format, letter);
    return text;
}

// The text without a percentage. With a measurable drive the engine appends one, as in " (0%)", so
// tests use this as the head of those lines and also as a whole line.
std::string Step2(char letter) {
    return WithLetter("Step 2: Shredix Disk Wiper is cleaning up drive %c: ...", letter);
}

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// One call of the engine to the outside world.
struct Call {
    std::string kind;  // begin, total, progress, end
    long long number;  // mode, total, position or completed
    std::string text;  // title, progress text or unit
    bool operator==(const Call& o) const {
        return kind == o.kind && number == o.number && text == o.text;
    }
};

// Lets gtest print a readable call when a comparison fails. It stays in the same namespace as
// Call, because that is where argument-dependent lookup searches.
std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << call.kind << "(" << call.number << ", \"" << call.text << "\")";
}

// An engine that records what it tells the application and answers the
// visit and cancel questions from a script.
class RecordingEngine : public Shredix {
public:
    bool OnVisit(const std::string& path) override {
        visits.push_back(path);
        // With stopAtVisit at 2 the first visit gives 1 < 2 and goes on, the second gives 2 < 2
        // and stops. The visit that stops is recorded too.
        return stopAtVisit == 0 || visits.size() < stopAtVisit;
    }
    void BeginOperation(int mode, const char* title) override {
        // A null title becomes an empty text, since a std::string cannot be made from a null
        // pointer.
        Record({"begin", mode, title ? title : ""});
    }
    void SetTotal(int count) override { Record({"total", count, ""}); }
    void ReportProgress(int done, const std::string& text) override {
        Record({"progress", done, text});
    }
    void EndOperation(bool completed, const char* unit) override {
        Record({"end", completed ? 1 : 0, unit ? unit : ""});
    }
    bool CancelRequested() override {
        // Each question is counted, and the answer stays yes once the limit is reached. A test can
        // therefore tell from polls whether the engine went on asking after it was told to stop.
        ++polls;
        return cancelAtPoll > 0 && polls >= cancelAtPoll;
    }

    std::vector<Call> Of(const std::string& kind) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.kind == kind) found.push_back(call);
        }
        return found;
    }
    std::vector<Call> ProgressStartingWith(const std::string& head) const {
        std::vector<Call> found;
        for (const Call& call : Of("progress")) {
            if (StartsWith(call.text, head)) found.push_back(call);
        }
        return found;
    }

    std::vector<Call> calls;
    std::vector<std::string> visits;
    size_t stopAtVisit = 0;  // OnVisit says stop at this visit (1-based); 0: never
    int cancelAtPoll = 0;    // CancelRequested says yes from this poll on; 0: never
    int polls = 0;
    std::function<void(const Call&)> watch;  // sees each call as it is made

private:
    void Record(const Call& call) {
        // The call is stored before watch sees it, so a watch that throws still leaves its call in
        // the list. The exception then travels into the engine through the callback that was being
        // recorded.
        calls.push_back(call);
        if (watch) watch(call);
    }
};

}  // namespace

// --- Step 1 ------------------------------------------------------------------

TEST(SweepFolder, RemovesOnlyWhatEarlierWipesLeftBehind) {
    // Each row differs from a real leftover in one respect or is one. A file goes only if it is
    // hidden and its name is a capital X, at least five digits and .tmp in any case.
    TempDir dir;
    struct {
        const char* path;
        bool hidden;
        bool removed;
    } cases[] = {
        {"X00001.tmp", true, true},              // a step-2 or step-3 fill file
        {"X100000.tmp", true, true},             // the counter's last value
        {"sub\\deeper\\X12345.TMP", true, true},  // .tmp in any case
        {"Xdir.tmp\\X00002.tmp", true, true},    // a folder with such a name is walked, not removed
        {"X54321.tmp", false, false},            // in the open: the user's
        {"XTMP.TMP", true, false},               // not digits
        {"Xmas.tmp", true, false},
        {"lower\\xmas.tmp", true, false},        // the X is compared with its case
        {"X1.tmp", true, false},
        {"X1234.tmp", true, false},
        {"X00001.tmp.bak", true, false},
        {"Y00001.tmp", true, false},
        {"sub\\notes.txt", false, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.path;
        std::string folder;
        Shredix::FolderPart(path, folder);
        // Makes the missing parent folders as well, so rows such as sub\deeper need no set-up of
        // their own.
        SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(path, c.path)) << c.path;
        if (c.hidden) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
            // Without the attribute none of the leftovers would qualify, and the test would fail
            // for a reason that has nothing to do with the sweep.
            ASSERT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN)
                << "the test folder keeps no hidden attribute";
        }
    }

    RecordingEngine engine;
    int folders = 0;
    EXPECT_TRUE(engine.SweepFolder(dir.path(), folders));

    for (const auto& c : cases) {
        EXPECT_EQ(Exists(dir / c.path), !c.removed) << c.path;
        if (!c.removed) {
            EXPECT_EQ(ReadBytes(dir / c.path), c.path) << "contents kept";
        }
    }
    EXPECT_TRUE(Exists(dir / "Xdir.tmp"));
    // The root, sub, sub\deeper, Xdir.tmp and lower, each visited once by its joined path.
    EXPECT_EQ(folders, 5);
    std::vector<std::string> visits = engine.visits;
    // The order in which a folder's entries are found depends on the file system, so both sides
    // are compared sorted. Sorting is by byte, which puts Xdir.tmp before lower.
    std::sort(visits.begin(), visits.end());
    EXPECT_EQ(visits, (std::vector<std::string>{dir.path(), dir / "Xdir.tmp", dir / "lower",
                                                dir / "sub", dir / "sub\\deeper"}));
}

TEST(SweepFolder, StopsWhereTheUserCancels) {
    TempDir dir;
    CreateDirectoryA((dir / "a").c_str(), nullptr);
    WriteBytes(dir / "a\\X00001.tmp", "left");

    RecordingEngine engine;
    // Visit 1 is the root and visit 2 is a. The second is counted in folders, but the stop comes
    // before its files are looked at.
    engine.stopAtVisit = 2;
    int folders = 0;
    EXPECT_FALSE(engine.SweepFolder(dir.path(), folders));
    EXPECT_EQ(folders, 2);
    EXPECT_TRUE(Exists(dir / "a\\X00001.tmp")) << "the folder where it stopped is not swept";

    // A folder that cannot be searched counts as visited and empty.
    RecordingEngine other;
    folders = 0;
    EXPECT_TRUE(other.SweepFolder(dir / "missing", folders));
    EXPECT_EQ(folders, 1);
}

// --- Fill files ----------------------------------------------------------------

TEST(CreateFillFile, NextFreeNameHiddenUnsharedAndGoneOnClose) {
    TempDir dir;
    WriteBytes(dir / "X00002.tmp", "someone else's");
    WriteBytes(dir / "X00003.tmp", "someone else's");

    // The counter holds the last number tried and is moved on by the call. The first call takes 1;
    // the later one passes over 2 and 3, which exist, and takes 4.
    int counter = 0;
    sx::UniqueFile first = Shredix::CreateFillFile(dir.path(), counter);
    ASSERT_TRUE(first);
    EXPECT_EQ(counter, 1);
    // Read while the handle is open, because the file is gone once it closes.
    const DWORD attributes = GetFileAttributesA((dir / "X00001.tmp").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    // This open allows every kind of sharing, so the refusal can come only from the first handle,
    // which shares nothing.
    sx::UniqueFile second(CreateFileA((dir / "X00001.tmp").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(second) << "no sharing while it is open";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // Names in use are passed over; a folder given with its backslash gets no second one.
    sx::UniqueFile next = Shredix::CreateFillFile(dir.path() + "\\", counter);
    ASSERT_TRUE(next);
    EXPECT_EQ(counter, 4);
    EXPECT_TRUE(Exists(dir / "X00004.tmp"));

    // Closing is what deletes a fill file; no separate delete call is needed, so an early return
    // that drops the handle cleans up too.
    first.reset();
    next.reset();
    EXPECT_FALSE(Exists(dir / "X00001.tmp"));
    EXPECT_FALSE(Exists(dir / "X00004.tmp"));
    EXPECT_EQ(ReadBytes(dir / "X00002.tmp"), "someone else's");
    EXPECT_EQ(ReadBytes(dir / "X00003.tmp"), "someone else's");
}

TEST(CreateFillFile, StopsSearchingAtTheLastCounterAndFailsWhereItCannot) {
    TempDir dir;
    WriteBytes(dir / "X99999.tmp", "taken");
    // The search steps to 99999, finds it taken and settles on 100000. The number is padded to
    // five digits but not cut, hence the six digits in the name.
    int counter = 99998;
    sx::UniqueFile last = Shredix::CreateFillFile(dir.path(), counter);
    ASSERT_TRUE(last);
    EXPECT_EQ(counter, 100000);
    EXPECT_TRUE(Exists(dir / "X100000.tmp"));

    // X100000.tmp is taken now: the search ends there and the creation fails.
    counter = 99999;
    sx::UniqueFile none = Shredix::CreateFillFile(dir.path(), counter);
    EXPECT_FALSE(none);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // The counter stays at the last value and does not pass it, and the caller learns of the
    // failure from the empty handle and the error code.
    EXPECT_EQ(counter, 100000);

    counter = 0;
    EXPECT_FALSE(Shredix::CreateFillFile(dir / "no such folder", counter));
    // The number is used up even when the creation fails, here because the folder does not exist.
    EXPECT_EQ(counter, 1);
}

// --- Step 3 --------------------------------------------------------------------

TEST(FillFolderEntries, KeptOpen129PerFolderAfterTheNamesInUse) {
    TempDir dir;
    CreateDirectoryA((dir / "a").c_str(), nullptr);
    CreateDirectoryA((dir / "a\\b").c_str(), nullptr);
    // The root already holds three open fill files (on NTFS, those of step 2).
    FillFileList handles;
    int rootCounter = 0;
    // Moves rootCounter to 3 and leaves X00001.tmp to X00003.tmp open, so the names used next in
    // the root must start at 4.
    for (int i = 0; i < 3; ++i) handles.Add(Shredix::CreateFillFile(dir.path(), rootCounter), true);

    RecordingEngine engine;
    int progress = 0;
    // The final backslash must not be doubled in the reported paths or in those of the subfolders.
    const std::string root = dir.path() + "\\";
    EXPECT_TRUE(engine.FillFolderEntries(root, progress, true, handles));

    EXPECT_EQ(progress, 3);
    EXPECT_EQ(engine.Of("progress"),
              (std::vector<Call>{{"progress", 1, "Step 3: Cleaning up " + root + " ..."},
                                 {"progress", 2, "Step 3: Cleaning up " + root + "a ..."},
                                 {"progress", 3, "Step 3: Cleaning up " + root + "a\\b ..."}}));
    // The root, a and a\b get 129 files each on top of the 3 already there: 3 + 387 = 390 open
    // handles.
    EXPECT_EQ(handles.size(), 3u + 3 * 129u);
    EXPECT_EQ(TestDrive::FillFilesBelow(dir.path()).size(), 3u + 3 * 129u);
    EXPECT_TRUE(Exists(dir / "X00004.tmp"));
    // The root's names run from 4 to 3 + 129 = 132, while those in a\b run from 1 to 129, since
    // the numbering starts anew in each folder.
    EXPECT_TRUE(Exists(dir / "X00132.tmp"));
    EXPECT_FALSE(Exists(dir / "X00133.tmp"));
    EXPECT_TRUE(Exists(dir / "a\\b\\X00129.tmp"));
    EXPECT_FALSE(Exists(dir / "a\\b\\X00130.tmp"));

    // The list owns the handles, so closing them deletes the files of all three folders at once
    // and leaves the folders themselves.
    handles.CloseAll();
    EXPECT_TRUE(TestDrive::FillFilesBelow(dir.path()).empty());
    EXPECT_TRUE(Exists(dir / "a\\b"));
}

TEST(FillFolderEntries, ElsewhereClosedAsSoonAsTheFolderIsDone) {
    TempDir dir;
    CreateDirectoryA((dir / "a").c_str(), nullptr);
    WriteBytes(dir / "a\\kept.txt", "kept");
    FillFileList handles;
    RecordingEngine engine;
    // What each folder held while it was reported: the folder before it is done.
    std::vector<size_t> fillFilesAtReport;
    // The report for a folder comes before its own files are made. A count of 0 at the second
    // report therefore means that the root's 129 files were closed before the walk went on to a.
    engine.watch = [&](const Call&) {
        fillFilesAtReport.push_back(TestDrive::FillFilesBelow(dir.path()).size());
    };
    int progress = 0;
    EXPECT_TRUE(engine.FillFolderEntries(dir.path(), progress, false, handles));

    EXPECT_EQ(progress, 2);
    EXPECT_EQ(engine.Of("progress")[1].text, "Step 3: Cleaning up " + dir.path() + "\\a ...");
    EXPECT_EQ(fillFilesAtReport, (std::vector<size_t>{0, 0})) << "the root's went before a's turn";
    EXPECT_TRUE(handles.empty());
    EXPECT_TRUE(TestDrive::FillFilesBelow(dir.path()).empty());
    EXPECT_EQ(ReadBytes(dir / "a\\kept.txt"), "kept");
}

// --- Free space and file system --------------------------------------------------

TEST(CountFreeBlocks, NothingToMeasureOnAMissingDrive) {
    ScopedWiperSeams restore;
    ASSERT_FALSE(Exists("Q:\\"));
    EXPECT_EQ(Shredix::CountFreeBlocks("Q:\\", 65536), 0u);
    // A name that the module does not export makes the lookup fail, so the engine has to measure
    // in its other way. Both ways must give 0 for a missing drive, which differs from a full one:
    // there the formula gives 0 + 1 = 1.
    WiperSeams::Current().freeSpaceExName = "NoSuchFunctionInKernel32";
    EXPECT_EQ(Shredix::CountFreeBlocks("Q:\\", 65536), 0u);
}

TEST(IsNtfsDrive, OnlyAnExactNtfsAnswerCountsAndEveryFailureIsNo) {
    struct Case {
        const char* what;
        std::function<void(FileSystemObjectScript&)> script;
        bool ntfs;
        bool asksForItem;
    };
    // The default script is a working NTFS drive and each further row changes one member of it, so
    // a wrong answer points at a single cause.
    const Case cases[] = {
        {"NTFS", [](FileSystemObjectScript&) {}, true, true},
        {"lower case", [](FileSystemObjectScript& s) { s.fileSystemName = L"ntfs"; }, false, true},
        {"FAT32", [](FileSystemObjectScript& s) { s.fileSystemName = L"FAT32"; }, false, true},
        {"trailing blank", [](FileSystemObjectScript& s) { s.fileSystemName = L"NTFS "; }, false, true},
        {"name not text", [](FileSystemObjectScript& s) { s.nameType = VT_I4; }, false, true},
        {"Item fails, null object left", [](FileSystemObjectScript& s) { s.itemResult = E_NOTIMPL; },
         false, true},
        {"Item succeeds with a null object", [](FileSystemObjectScript& s) { s.itemNullObject = true; },
         false, true},
        {"Item returns nothing", [](FileSystemObjectScript& s) { s.itemType = VT_EMPTY; }, false, true},
        {"Drives fails", [](FileSystemObjectScript& s) { s.drivesResult = E_FAIL; }, false, false},
        {"no IFileSystem", [](FileSystemObjectScript& s) { s.offersFileSystemInterface = false; },
         false, false},
        {"no runtime", [](FileSystemObjectScript& s) { s.createResult = REGDB_E_CLASSNOTREG; }, false,
         false},
    };
    for (const Case& c : cases) {
        FileSystemObjectScript script;
        c.script(script);
        {
            // The inner block ends the fake before the objects are counted. A reference the engine
            // had kept would still show in liveObjects.
            UseFakeFileSystemObject fake(script);
            EXPECT_EQ(Shredix::IsNtfsDrive('w'), c.ntfs) << c.what;
        }
        EXPECT_EQ(script.liveObjects, 0) << c.what << ": every object released";
        // Rows that break before Drives.Item must leave no key behind. In the others the key is
        // the letter as given, lower case included, with a colon and no backslash.
        if (c.asksForItem) {
            EXPECT_EQ(script.itemKeys, std::vector<std::wstring>{L"w:"}) << c.what;
        } else {
            EXPECT_TRUE(script.itemKeys.empty()) << c.what;
        }
    }
}

TEST(IsNtfsDrive, TheSystemsOwnRuntime) {
    // Without COM on the thread the runtime cannot be made: not NTFS.
    EXPECT_FALSE(Shredix::IsNtfsDrive('C'));

    // COM has to be started on this thread before the runtime's object can be made, and the
    // matching CoUninitialize comes only after a successful start.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const bool ntfs = Shredix::IsNtfsDrive('C');
    CoUninitialize();
    // Wine's runtime fails Drives.Item and leaves an object variant holding
    // a null pointer, so every drive is "not NTFS" there.
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        EXPECT_FALSE(ntfs);
    }
    // Elsewhere the answer depends on the machine, so it is written to the test report and not
    // asserted.
    RecordProperty("C_is_ntfs", ntfs ? "true" : "false");
}

// --- Whole wipes -------------------------------------------------------------------

TEST(WipeDriveFreeSpace, MissingDriveFailsWithTheFirstFillFileAndStillEndsTheOperation) {
    ASSERT_FALSE(Exists("Q:\\"));
    int counter = 0;
    // Makes the same call that the wipe will fail on, to learn which error this system gives for a
    // missing drive. GetLastError must follow at once, before another call can change it.
    Shredix::CreateFillFile("Q:\\", counter);
    const DWORD expected = GetLastError();
    // The wipe returns 0 when it succeeds, so an expected value of 0 would prove nothing.
    ASSERT_NE(expected, 0u);

    RecordingEngine engine;
    EXPECT_EQ(engine.WipeDriveFreeSpace('Q'), expected);
    const std::string text1 = WithLetter(kStep1, 'Q');
    // The failure shows in the return value alone: the operation is still ended, and ended as
    // completed.
    EXPECT_EQ(engine.calls, (std::vector<Call>{{"begin", kModeWiping, text1},
                                               {"progress", 0, text1},
                                               {"total", 0, ""},
                                               {"total", 0, ""},
                                               {"end", 1, "blocks"}}));
    EXPECT_EQ(engine.visits, std::vector<std::string>{"Q:"});
}

namespace {

// Block writes as step 2 asks for them; by default really written.
struct BlockLog {
    std::vector<DWORD> sizes;
    std::vector<ULONGLONG> freeAfterFailure;  // the drive's free bytes after each failed block
    std::string root;
    std::function<bool(HANDLE, ULONGLONG, ULONGLONG&)> write;
};

// The write seam is a plain function pointer, so the log it fills has to be reachable without a
// parameter. It outlives each test, which is why SetUp replaces it.
BlockLog& Blocks() {
    static BlockLog log;
    return log;
}

bool LoggedWrite(HANDLE file, ULONGLONG length, ULONGLONG& written) {
    BlockLog& log = Blocks();
    // Noted before the write, so refused blocks appear in the list as well; the halving can only
    // be checked with them.
    log.sizes.push_back(static_cast<DWORD>(length));
    const bool ok =
        log.write ? log.write(file, length, written)
                  : WiperSeams::Defaults().writeBlock(file, length, written);
    // A write that reports success but stores fewer bytes than asked counts as a failed block, as
    // it does for the engine.
    if (!ok || written != length) {
        ULARGE_INTEGER available = {}, total = {}, totalFree = {};
        GetDiskFreeSpaceExA(log.root.c_str(), &available, &total, &totalFree);
        log.freeAfterFailure.push_back(totalFree.QuadPart);
    }
    return ok;
}

// The sizes step 2 asks for when the drive fills up: whole blocks of the
// first size, then each halving once, down to two bytes.
void ExpectHalvedDownToTwo(const std::vector<DWORD>& sizes, DWORD first) {
    // A fatal assertion returns from this helper only and not from the test that called it.
    ASSERT_FALSE(sizes.empty());
    size_t i = 0;
    while (i < sizes.size() && sizes[i] == first) ++i;
    std::vector<DWORD> tail(sizes.begin() + i, sizes.end());
    std::vector<DWORD> halvings;
    // Starting from 65536 this gives 32768 down to 2, 15 sizes; from 16384 it gives 13. Comparing
    // the whole tail also catches a size that is tried twice or left out.
    for (DWORD size = first / 2; size > 1; size /= 2) halvings.push_back(size);
    EXPECT_EQ(tail, halvings);
}

}  // namespace

// Gives each test an emptied drive and an empty log, with the block writes sent through
// LoggedWrite. Tests compare free bytes exactly, so anything else that writes to the drive while
// one runs would break them.
class WipeDrive : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // After a skip here letter is still 0, and that is what keeps TearDown from clearing a
        // drive that was never opened.
        if (!drive.Open(why)) GTEST_SKIP() << why;
        drive.Clear();
        letter = drive.letter;
        root = drive.root;
        Blocks() = BlockLog();
        Blocks().root = root;
        WiperSeams::Current().writeBlock = &LoggedWrite;
    }
    void TearDown() override {
        if (letter) drive.Clear();
    }

    // Files that must come through untouched, and their contents.
    void PlantKeptFiles() {
        CreateDirectoryA((root + "sub").c_str(), nullptr);
        CreateDirectoryA((root + "sub\\deeper").c_str(), nullptr);
        std::string bytes(150000, '\0');
        // With i * 7 alone the bytes would repeat every 256. The added i / 251 shifts them, so a
        // block that ended up 65536 bytes away from its place would show as a difference.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        kept[root + "keep.bin"] = bytes;
        kept[root + "sub\\deeper\\keep me.txt"] = "kept";
        for (const auto& file : kept) ASSERT_TRUE(WriteBytes(file.first, file.second));
    }
    void ExpectKeptFilesIntact() {
        for (const auto& file : kept) EXPECT_EQ(ReadBytes(file.first), file.second) << file.first;
    }

    TestDrive drive;
    char letter = 0;
    std::string root;
    // Constructed before SetUp runs and destroyed after TearDown, so it spans each change a test
    // makes to the seams.
    ScopedWiperSeams restoreSeams;
    std::map<std::string, std::string> kept;
};

TEST_F(WipeDrive, ElsewhereFillsEveryByteThenGivesTheSpaceBackBeforeStep3) {
    FileSystemObjectScript fat;
    fat.fileSystemName = L"FAT32";
    UseFakeFileSystemObject notNtfs(fat);
    PlantKeptFiles();
    // What an interrupted wipe left: removed in step 1, so the new one starts at X00001.tmp.
    ASSERT_TRUE(WriteBytes(root + "X00001.tmp", std::string(1 << 20, 'L')));
    ASSERT_TRUE(SetFileAttributesA((root + "X00001.tmp").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The leftover's 1 MiB is added because step 1 deletes that file, and the space counts as free
    // by the time step 2 measures it.
    const ULONGLONG freeBefore = drive.FreeBytes() + (1 << 20);

    RecordingEngine engine;
    std::vector<std::string> rootAtFirstBlock;
    ULONGLONG freeAtStep3 = 0;
    // Looks at the drive at two moments: when step 2 shows its text without a percentage, and when
    // step 3 reports its first folder, the root.
    engine.watch = [&](const Call& call) {
        if (call.text == Step2(letter)) rootAtFirstBlock = TestDrive::Entries(root);
        if (call.number == 1 && StartsWith(call.text, "Step 3")) freeAtStep3 = drive.FreeBytes();
    };
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);

    // Step 1 swept the drive; the first fill file took the leftover's name.
    EXPECT_EQ(engine.visits, (std::vector<std::string>{WithLetter("%c:", letter),
                                                       WithLetter("%c:\\sub", letter),
                                                       WithLetter("%c:\\sub\\deeper", letter)}));
    EXPECT_NE(std::find(rootAtFirstBlock.begin(), rootAtFirstBlock.end(), "X00001.tmp"),
              rootAtFirstBlock.end());
    // Exactly one X file means that the fill file is made before step 2 is announced and that the
    // leftover is gone, not kept beside it.
    EXPECT_EQ(std::count_if(rootAtFirstBlock.begin(), rootAtFirstBlock.end(),
                            [](const std::string& n) { return n[0] == 'X'; }),
              1);

    // Step 2 ran until not even two bytes fitted.
    const DWORD estimate = static_cast<DWORD>(freeBefore / 65536 + 1);
    // Guards the expectation of 65536-byte blocks below; with little free space the engine uses
    // smaller ones.
    ASSERT_GE(estimate, 300u) << "the drive is too small for large blocks";
    ExpectHalvedDownToTwo(Blocks().sizes, 65536);
    ASSERT_FALSE(Blocks().freeAfterFailure.empty());
    // The last failed block was one of two bytes. A free count of 0 after it shows that the drive
    // was really full and that step 2 did not stop early.
    EXPECT_EQ(Blocks().freeAfterFailure.back(), 0u) << "the drive was full";
    const std::vector<Call> totals = engine.Of("total");
    // The second total is the estimate in blocks for step 2, the third the number of folders for
    // step 3 and the fourth the number of handles that step 4 has to close.
    ASSERT_EQ(totals.size(), 4u);
    EXPECT_EQ(totals[1].number, estimate);
    const std::vector<Call> percentages = engine.ProgressStartingWith(Step2(letter) + " (");
    ASSERT_FALSE(percentages.empty());
    // One block of at least 300 is less than one per cent, so the first percentage shown is 0.
    EXPECT_EQ(percentages.front(), (Call{"progress", 1, Step2(letter) + " (0%)"}));
    for (size_t i = 1; i < percentages.size(); ++i) {
        EXPECT_GT(percentages[i].number, percentages[i - 1].number) << "shown only when it moves";
    }
    // The position must not run past the total, although the halved blocks at the end are extra
    // writes.
    EXPECT_LE(percentages.back().number, static_cast<long long>(estimate));

    // Step 3: the step-2 files were already gone; then one line per folder.
    EXPECT_EQ(freeAtStep3, freeBefore);
    EXPECT_EQ(totals[2].number, 3);
    EXPECT_EQ(engine.ProgressStartingWith("Step 3"),
              (std::vector<Call>{{"progress", 1, WithLetter("Step 3: Cleaning up %c:\\ ...", letter)},
                                 {"progress", 2, WithLetter("Step 3: Cleaning up %c:\\sub ...", letter)},
                                 {"progress", 3,
                                  WithLetter("Step 3: Cleaning up %c:\\sub\\deeper ...", letter)}}));
    // Step 4 had nothing left to close.
    EXPECT_EQ(totals[3].number, 0);
    EXPECT_TRUE(engine.ProgressStartingWith("Step 4").empty());
    EXPECT_EQ(engine.calls.back(), (Call{"end", 1, "blocks"}));

    EXPECT_TRUE(TestDrive::FillFilesBelow(root).empty());
    EXPECT_EQ(drive.FreeBytes(), freeBefore);
    ExpectKeptFilesIntact();
}

TEST_F(WipeDrive, TenMegabytesFreeGivesSmallBlocksAndFourTimesTheEstimate) {
    FileSystemObjectScript fat;
    fat.fileSystemName = L"FAT32";
    UseFakeFileSystemObject notNtfs(fat);
    const ULONGLONG tenMegabytes = 10485760;
    ASSERT_GT(drive.FreeBytes(), tenMegabytes);
    ASSERT_TRUE(WriteBytes(root + "ballast.bin", std::string(drive.FreeBytes() - tenMegabytes, 'b')));
    // The ballast may take up more than its length if the drive rounds sizes up. The figures below
    // hold only for exactly this much free space.
    ASSERT_EQ(drive.FreeBytes(), tenMegabytes);

    RecordingEngine engine;
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);
    // 10485760 / 65536 = 160, and one more gives 161. The engine then writes blocks of 16384, a
    // quarter of that size, so the total it announces is 161 * 4 = 644.
    EXPECT_EQ(Shredix::CountFreeBlocks(root, 65536), 161u);
    EXPECT_EQ(engine.Of("total")[1].number, 644);
    ExpectHalvedDownToTwo(Blocks().sizes, 16384);
    EXPECT_EQ(Blocks().freeAfterFailure.back(), 0u);
    EXPECT_EQ(drive.FreeBytes(), tenMegabytes);
}

TEST_F(WipeDrive, CountFreeBlocksWithAndWithoutTheExtendedCall) {
    const ULONGLONG freeBytes = drive.FreeBytes();
    // The first name is the real export, the second forces the engine's other way of measuring.
    // Both must give the same count for each block size.
    for (const char* name : {"GetDiskFreeSpaceExA", "NoSuchFunctionInKernel32"}) {
        WiperSeams::Current().freeSpaceExName = name;
        for (DWORD block : {65536u, 16384u, 4096u, 1u}) {
            EXPECT_EQ(Shredix::CountFreeBlocks(root, block), freeBytes / block + 1) << name << " " << block;
        }
    }
}

TEST_F(WipeDrive, OnNtfsEveryFillFileStaysOpenUntilStep4RollingOverAtTheLimit) {
    FileSystemObjectScript ntfs;
    UseFakeFileSystemObject fake(ntfs);
    const DWORD limit = 1 << 20;
    // A limit of 1 MiB makes the roll-over to a new fill file happen many times even on a small
    // drive.
    WiperSeams::Current().fillFileLimit = limit;
    CreateDirectoryA((root + "sub").c_str(), nullptr);
    const ULONGLONG freeBefore = drive.FreeBytes();

    RecordingEngine engine;
    struct Seen {
        std::string name;
        ULONGLONG size;
        bool hidden;
    };
    std::vector<Seen> step2Files;
    size_t rootFillFilesInSub = 0;
    engine.watch = [&](const Call& call) {
        // This report comes when step 2 is finished and step 3 has not yet made a file, so the X
        // files found in the root are exactly those of step 2.
        if (call.text == WithLetter("Step 3: Cleaning up %c:\\ ...", letter)) {
            WIN32_FIND_DATAA entry;
            HANDLE find = FindFirstFileA((root + "X*.tmp").c_str(), &entry);
            if (find == INVALID_HANDLE_VALUE) return;
            do {
                step2Files.push_back({entry.cFileName,
                                      (ULONGLONG(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow,
                                      (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0});
            } while (FindNextFileA(find, &entry));
            FindClose(find);
        }
        // The root's own 129 files are still open at this point and sub has none yet, which is
        // what the count checked below relies on.
        if (call.text == WithLetter("Step 3: Cleaning up %c:\\sub ...", letter)) {
            rootFillFilesInSub = TestDrive::FillFilesBelow(root).size();
        }
    };
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);

    // Step 2 filled the drive through files of 1 MiB, named in order.
    std::sort(step2Files.begin(), step2Files.end(),
              [](const Seen& a, const Seen& b) { return a.name < b.name; });
    // With 20.5 MiB free this gives 21 files, 20 of them full and one holding the rest. Free space
    // that divides evenly also counts one more file, which then stays empty.
    const size_t expectedFiles = static_cast<size_t>(freeBefore / limit + 1);
    ASSERT_EQ(step2Files.size(), expectedFiles);
    ULONGLONG filled = 0;
    for (size_t i = 0; i < step2Files.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "X%05u.tmp", static_cast<unsigned>(i + 1));
        EXPECT_EQ(step2Files[i].name, name);
        EXPECT_TRUE(step2Files[i].hidden);
        if (i + 1 < step2Files.size()) {
            EXPECT_EQ(step2Files[i].size, limit) << name;
        }
        filled += step2Files[i].size;
    }
    EXPECT_EQ(filled, freeBefore) << "every free byte was in a fill file";

    // Step 3 added 129 per folder after the open step-2 files; step 4 closed them all.
    EXPECT_EQ(rootFillFilesInSub, expectedFiles + 129);
    // The two folders, root and sub, add 129 files each to those of step 2.
    const size_t open = expectedFiles + 2 * 129;
    EXPECT_EQ(engine.Of("total").back().number, static_cast<long long>(open));
    std::vector<Call> closing = engine.ProgressStartingWith("Step 4");
    // One report per 50 handles, rounded up. With 279 open that is (279 + 49) / 50 = 6 lines, at
    // the positions 0, 50 and so on up to 250.
    ASSERT_EQ(closing.size(), (open + 49) / 50);
    for (size_t i = 0; i < closing.size(); ++i) {
        EXPECT_EQ(closing[i], (Call{"progress", static_cast<long long>(i * 50), kStep4}));
    }
    EXPECT_TRUE(TestDrive::FillFilesBelow(root).empty());
    EXPECT_EQ(drive.FreeBytes(), freeBefore);
}

TEST_F(WipeDrive, ShortOrFailedBlocksHalveTheSameWay) {
    FileSystemObjectScript fat;
    fat.fileSystemName = L"FAT32";
    UseFakeFileSystemObject notNtfs(fat);
    // A fake device: three whole blocks, then what one kind of full disk says.
    struct Case {
        const char* what;
        bool ok;
        ULONGLONG (*written)(ULONGLONG length);
    };
    const Case cases[] = {
        {"refused", false, [](ULONGLONG) -> ULONGLONG { return 0; }},
        {"short, reported whole", true, [](ULONGLONG length) { return length / 2; }},
        {"short, then refused", false, [](ULONGLONG length) { return length / 4; }},
    };
    for (const Case& c : cases) {
        // A fresh log for each row, which also drops the previous write function; that one refers
        // to a counter from an iteration that has ended.
        Blocks() = BlockLog();
        Blocks().root = root;
        int calls = 0;
        Blocks().write = [&](HANDLE, ULONGLONG length, ULONGLONG& written) {
            // The fourth call is the first to meet the full disk, and from then on each call gets
            // the row's answer.
            if (++calls <= 3) {
                written = length;
                return true;
            }
            // A wiper that took the answer as success would go on for ever.
            if (calls > 100) {
                written = 0;
                return false;
            }
            written = c.written(length);
            return c.ok;
        };
        RecordingEngine engine;
        EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u) << c.what;
        ASSERT_FALSE(Blocks().sizes.empty());
        // The first size depends on how much the drive has free, so it is taken from the log and
        // not fixed here.
        ExpectHalvedDownToTwo(Blocks().sizes, Blocks().sizes[0]);
        // Three whole blocks and the one that failed share the first size; trying that size again
        // would make it 5.
        EXPECT_EQ(std::count(Blocks().sizes.begin(), Blocks().sizes.end(), Blocks().sizes[0]), 4)
            << c.what;
        EXPECT_EQ(engine.ProgressStartingWith("Step 3").size(), 1u) << c.what << ": step 3 follows";
        EXPECT_TRUE(TestDrive::FillFilesBelow(root).empty()) << c.what;
    }
}

TEST_F(WipeDrive, UnmeasurableFreeSpaceShowsNoPercentage) {
    // A count of 0 stands for a drive that could not be measured. There is then no total to work
    // out a percentage from, and the engine falls back to its small blocks.
    WiperSeams::Current().countFreeBlocks = [](const std::string&, DWORD) -> DWORD { return 0; };
    int calls = 0;
    Blocks().write = [&](HANDLE, ULONGLONG length, ULONGLONG& written) {
        written = ++calls <= 5 ? length : 0;
        return calls <= 5;
    };
    RecordingEngine engine;
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);
    EXPECT_EQ(engine.Of("total")[1].number, 0);
    ExpectHalvedDownToTwo(Blocks().sizes, 16384);
    const std::vector<Call> step2 = engine.ProgressStartingWith("Step 2");
    ASSERT_FALSE(step2.empty());
    // The position stays at 0 and the text is repeated unchanged, so the display never claims
    // progress it cannot know.
    for (const Call& call : step2) EXPECT_EQ(call, (Call{"progress", 0, Step2(letter)}));
    EXPECT_TRUE(TestDrive::FillFilesBelow(root).empty());
}

TEST_F(WipeDrive, CancelInStep2GoesStraightToStep4) {
    FileSystemObjectScript ntfs;
    UseFakeFileSystemObject fake(ntfs);
    const ULONGLONG freeBefore = drive.FreeBytes();
    RecordingEngine engine;
    // The question comes before each block: polls 1 and 2 let two blocks through and poll 3 stops
    // before a third, hence the two sizes below.
    engine.cancelAtPoll = 3;
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);

    EXPECT_EQ(Blocks().sizes, (std::vector<DWORD>{65536, 65536}));
    EXPECT_TRUE(engine.ProgressStartingWith("Step 3").empty());
    const std::vector<Call> totals = engine.Of("total");
    // The one fill file is far below its size limit and is still open on NTFS, so step 4 has
    // exactly one handle to close. The cancel itself is no error, and the wipe returns 0.
    EXPECT_EQ(totals.back(), (Call{"total", 1, ""}));
    EXPECT_EQ(engine.ProgressStartingWith("Step 4"), (std::vector<Call>{{"progress", 0, kStep4}}));
    EXPECT_EQ(engine.calls.back(), (Call{"end", 1, "blocks"}));
    EXPECT_TRUE(TestDrive::FillFilesBelow(root).empty());
    EXPECT_EQ(drive.FreeBytes(), freeBefore);
}

// The FF and random patterns follow the zeros over a whole stretch; the user
// is asked after each of their blocks too, so a cancel there also ends step 2.
TEST_F(WipeDrive, CancelWhileTheLaterPatternsAreWrittenEndsStepTwo) {
    FileSystemObjectScript ntfs;
    UseFakeFileSystemObject fake(ntfs);
    const ULONGLONG freeBefore = drive.FreeBytes();
    int calls = 0;
    // Three blocks of zeros, then a full disk: the stretch is completed.
    Blocks().write = [&](HANDLE, ULONGLONG length, ULONGLONG& written) {
        written = ++calls <= 3 ? length : 0;
        return calls <= 3;
    };
    RecordingEngine engine;
    // Polls 1-4 come before each block of zeros; 5-7 after each FF block.
    engine.cancelAtPoll = 6;
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);

    EXPECT_EQ(engine.polls, 6) << "no block was written after the cancel";
    // The fourth entry is the refused block. Its halving had not begun, and the blocks of the
    // later patterns do not pass through this seam, so they are not listed.
    EXPECT_EQ(Blocks().sizes, (std::vector<DWORD>{65536, 65536, 65536, 65536}));
    EXPECT_TRUE(engine.ProgressStartingWith("Step 3").empty());
    EXPECT_EQ(engine.ProgressStartingWith("Step 4").size(), 1u);
    EXPECT_EQ(engine.calls.back(), (Call{"end", 1, "blocks"}));
    EXPECT_TRUE(TestDrive::FillFilesBelow(root).empty());
    EXPECT_EQ(drive.FreeBytes(), freeBefore);
}

TEST_F(WipeDrive, CancelInStep1CreatesNoFillFile) {
    RecordingEngine engine;
    // The very first visit, the drive's root, answers stop. Steps 2 and 3 are then left out and
    // step 4 finds nothing to close, but the operation is still ended.
    engine.stopAtVisit = 1;
    EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u);
    EXPECT_TRUE(Blocks().sizes.empty());
    EXPECT_TRUE(engine.ProgressStartingWith("Step 2").empty());
    EXPECT_EQ(engine.Of("total").back(), (Call{"total", 0, ""}));
    EXPECT_EQ(engine.calls.back(), (Call{"end", 1, "blocks"}));
}

TEST_F(WipeDrive, AnExceptionEndsItsStepAndTheWipeStillCleansUp) {
    FileSystemObjectScript ntfs;
    UseFakeFileSystemObject fake(ntfs);
    CreateDirectoryA((root + "sub").c_str(), nullptr);
    const ULONGLONG freeBefore = drive.FreeBytes();
    struct Case {
        const char* step;    // the progress text that throws ...
        int at;              // ... the at-th time it is shown
        size_t step3Lines;   // how far step 3 got
    };
    // An exception in step 1 or 2 leaves no step-3 line at all. In step 3 the line that throws is
    // already recorded, which gives 1; by step 4 both folders, root and sub, have had theirs.
    for (const Case& c : {Case{"Step 1", 1, 0}, Case{"Step 2", 20, 0}, Case{"Step 3", 1, 1},
                          Case{"Step 4", 2, 2}}) {
        RecordingEngine engine;
        int seen = 0;
        // Starts at 1 so that the check below fails if the end of the operation is never reported.
        size_t fillFilesAtEnd = 1;
        engine.watch = [&](const Call& call) {
            if (call.kind == "end") fillFilesAtEnd = TestDrive::FillFilesBelow(root).size();
            // The kind is tested because the title passed to BeginOperation has the same text as
            // the first progress line of step 1. The counter moves only for lines of the chosen
            // step, since it stands last in the condition.
            if (call.kind == "progress" && StartsWith(call.text, c.step) && ++seen == c.at) {
                throw std::runtime_error(c.step);
            }
        };
        // The exception does not leave the wipe and does not turn into an error code either.
        EXPECT_EQ(engine.WipeDriveFreeSpace(letter), 0u) << c.step;
        EXPECT_EQ(engine.Of("end").size(), 1u) << c.step;
        EXPECT_EQ(engine.calls.back(), (Call{"end", 1, "blocks"})) << c.step;
        EXPECT_EQ(engine.ProgressStartingWith("Step 3").size(), c.step3Lines) << c.step;
        EXPECT_EQ(fillFilesAtEnd, 0u) << c.step << ": all closed before the operation ends";
        EXPECT_EQ(drive.FreeBytes(), freeBefore) << c.step;
    }
}
