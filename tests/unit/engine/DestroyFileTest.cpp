#include <gtest/gtest.h>

#include <set>

#include "common/Owners.h"
#include "shredix/engine/NameSlack.h"
#include "shredix/engine/Platform.h"
#include "shredix/engine/Shredix.h"
#include "support/TestFiles.h"

using testsupport::CountEntries;
using testsupport::Exists;
using testsupport::InWorkFolder;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Holds a file open the way another program might.
sx::UniqueFile HoldOpen(const std::string& path, DWORD share) {
    return sx::UniqueFile(
        CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

// An engine whose cancel flag is raised at the N-th poll.
class CancellingEngine : public Shredix {
public:
    explicit CancellingEngine(int cancelAtPoll) : cancelAtPoll_(cancelAtPoll) {}
    bool CancelRequested() override { return ++polls == cancelAtPoll_; }
    int polls = 0;

private:
    int cancelAtPoll_;
};

}  // namespace

struct DestroyCase {
    const char* name;
    size_t size;
    int passes;
    DWORD attributes;
};

class DestroyFileCases : public testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyFileCases, RemovesTheFileAndLeavesNothingBehind) {
    const DestroyCase& c = GetParam();
    TempDir dir;
    const std::string neighbour = dir / "neighbour.txt";
    ASSERT_TRUE(WriteBytes(neighbour, "untouched"));
    const std::string path = dir / c.name;
    ASSERT_TRUE(WriteBytes(path, std::string(c.size, 'S')));
    if (c.attributes) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
    }

    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(path, c.passes), 0u);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(CountEntries(dir.path()), 1) << "no scratch file may remain";
    EXPECT_EQ(ReadBytes(neighbour), "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DestroyFileCases,
    testing::Values(DestroyCase{"empty.txt", 0, 1, 0}, DestroyCase{"chunks.bin", 100000, 1, 0},
                    DestroyCase{"three.bin", 70000, 3, 0}, DestroyCase{"zero.bin", 4096, 0, 0},
                    DestroyCase{"negative.bin", 4096, -2, 0},
                    DestroyCase{"readonly.txt", 5000, 2,
                                FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
                    DestroyCase{"link.lnk", 300, 1, 0}),
    [](const testing::TestParamInfo<DestroyCase>& info) {
        std::string n = info.param.name;
        return n.substr(0, n.find('.'));
    });

TEST(DestroyFile, FileLockedElsewhereReportsSharingViolationAndStaysIntact) {
    TempDir dir;
    const std::string path = dir / "locked.doc";
    ASSERT_TRUE(WriteBytes(path, "secret contents"));
    sx::UniqueFile holder = HoldOpen(path, FILE_SHARE_READ);
    ASSERT_TRUE(holder);

    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(path, 1), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    holder.reset();
    EXPECT_EQ(ReadBytes(path), "secret contents");
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST(DestroyFile, MissingFileReportsNotFound) {
    TempDir dir;
    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(dir / "absent.txt", 1), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(DestroyFile, TooLongNameIsRefusedNotShortened) {
    TempDir dir;
    const std::string path = dir.path() + "\\" + std::string(300, 'a');
    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(path, 1), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(DestroyFile, ShortcutHeldOpenIsRemovedWhenItCanBeButNotCountedAsOverwritten) {
    TempDir dir;
    const std::string path = dir / "Report.LNK";
    ASSERT_TRUE(WriteBytes(path, "shortcut"));
    // Another program reads it and lets others delete, but not write.
    sx::UniqueFile holder = HoldOpen(path, FILE_SHARE_READ | FILE_SHARE_DELETE);
    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(path, 1), kRemovedUnwrittenCode);
    holder.reset();
    EXPECT_FALSE(Exists(path));
}

TEST(DestroyFile, ShortcutThatCannotBeRemovedIsNotReportedAsDestroyed) {
    TempDir dir;
    const std::string path = dir / "Pinned.lnk";
    ASSERT_TRUE(WriteBytes(path, "shortcut"));
    sx::UniqueFile holder = HoldOpen(path, FILE_SHARE_READ);
    Shredix engine;
    EXPECT_NE(engine.DestroyFile(path, 1), 0u);
    holder.reset();
    EXPECT_TRUE(Exists(path));
}

TEST(DestroyFile, CancelDuringSecondCycleStillRemovesTheFile) {
    TempDir dir;
    const std::string path = dir / "cancelled.bin";
    ASSERT_TRUE(WriteBytes(path, std::string(40000, 'C')));
    CancellingEngine engine(2);
    EXPECT_EQ(engine.DestroyFile(path, 3), 0u);
    EXPECT_EQ(engine.polls, 2) << "polled after cycles 1 and 2; cycle 3 skipped";
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(CountEntries(dir.path()), 0);
}

TEST(DestroyFile, ScratchNamesStayInTheFilesOwnFolderWhateverTheCurrentFolder) {
    // Another program looks at the file's attributes and lets it go: the
    // removal waits for it, which shows where the renames took the file.
    TempDir dir, current;
    const std::string path = dir / "diary.txt";
    ASSERT_TRUE(WriteBytes(path, "dear diary"));
    ASSERT_TRUE(WriteBytes(dir / "diary.txt.bak", "kept"));
    InWorkFolder inCurrent(current.path());
    sx::UniqueFile watcher(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(watcher.valid());
    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(path, 2), 0u);
    EXPECT_EQ(CountEntries(current.path()), 0) << "the file was moved into the current folder";
    watcher.reset();
    EXPECT_EQ(CountEntries(current.path()), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(CountEntries(dir.path()), 1);
    EXPECT_EQ(ReadBytes(dir / "diary.txt.bak"), "kept");
}

TEST(ScratchName, MovesToTheNextFreeNameThatSaysNothingOfTheOldOne) {
    TempDir dir;
    const std::string folder = dir.path() + "\\";
    for (unsigned n = 0xFFFE; n <= 0x10001; ++n) {
        ASSERT_TRUE(WriteBytes(Shredix::ScratchName(folder, n), "taken"));
    }
    ASSERT_TRUE(WriteBytes(folder + "Love letter to Anna.doc", "letter"));
    std::string current = folder + "Love letter to Anna.doc";
    unsigned next = 0xFFFE;
    ASSERT_TRUE(Shredix::MoveToScratchName(current, folder, next));
    EXPECT_EQ(current, folder + "X0002.TMP");
    EXPECT_EQ(ReadBytes(current), "letter");
    EXPECT_FALSE(Exists(folder + "Love letter to Anna.doc"));
    for (const char* taken : {"XFFFE.TMP", "XFFFF.TMP", "X0000.TMP", "X0001.TMP"}) {
        EXPECT_EQ(ReadBytes(folder + taken), "taken") << taken;
    }
}

// The entries that take up a folder's free space: exactly as long as asked,
// only X and hexadecimal digits, and a different name for each of many
// consecutive numbers at every length (a taken name costs a refused create).
TEST(FillName, ExactLengthNothingButScratchAndDistinctForConsecutiveNumbers) {
    for (size_t length : {size_t(4), size_t(5), size_t(16), size_t(60), size_t(255)}) {
        std::set<std::string> names;
        for (unsigned n = 0xFFF0; n < 0xFFF0 + 256; ++n) {
            const std::string name = FillName(length, n);
            ASSERT_EQ(name.size(), length);
            EXPECT_EQ(name.find_first_not_of("X0123456789ABCDEF"), std::string::npos) << name;
            names.insert(name);
        }
        EXPECT_EQ(names.size(), 256u) << "length " << length;
    }
}

TEST(ScratchName, AFolderThatCannotTakeTheMoveLeavesTheName) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir / "kept.txt", "kept"));
    std::string current = dir / "kept.txt";
    EXPECT_FALSE(Shredix::MoveToScratchName(current, dir.path() + "\\missing\\"));
    EXPECT_EQ(current, dir / "kept.txt");
    EXPECT_EQ(ReadBytes(current), "kept");
}

TEST(FolderPart, CutsAfterTheLastSeparator) {
    struct {
        const char* path;
        bool found;
        const char* folder;
    } cases[] = {
        {"C:\\a\\b.txt", true, "C:\\a\\"},  {"C:/a/b.txt", true, "C:/a/"},
        {"C:\\a/b\\c", true, "C:\\a/b\\"}, {"C:\\a\\b/c", true, "C:\\a\\b/"},
        {"C:\\", true, "C:\\"},            {"name.txt", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string folder = "stale";
        EXPECT_EQ(Shredix::FolderPart(c.path, folder), c.found) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
}

TEST(DestroyFile, RelativeNameIsDestroyedInTheCurrentFolder) {
    TempDir dir;
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    ASSERT_TRUE(WriteBytes("relative.txt", "data"));
    Shredix engine;
    EXPECT_EQ(engine.DestroyFile("relative.txt", 2), 0u);
    EXPECT_EQ(CountEntries(dir.path()), 0);
    SetCurrentDirectoryA(previous);
}

namespace {
bool RunningAsWindows98Copy() {
    char name[MAX_PATH];
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    std::string s = name;
    return s.size() > 7 && _stricmp(s.c_str() + s.size() - 7, "_9x.exe") == 0;
}
}  // namespace

TEST(Platform, TheWindows98CopySeesThe9xFamily) {
    EXPECT_EQ(IsNotNtPlatform(), RunningAsWindows98Copy());
}

TEST(OverwriteClusters, SkippedOnThe9xFamilyAttemptedOnNt) {
    TempDir dir;
    const std::string path = dir / "compressed.bin";
    ASSERT_TRUE(WriteBytes(path, std::string(8192, 'Z')));
    Shredix engine;
    const ClusterWipe outcome = engine.OverwriteClusters(path);
    if (RunningAsWindows98Copy()) {
        EXPECT_EQ(outcome, ClusterWipe::NotNtFamily);
    } else {
        // Wine opens the volume and answers the run query with one extent
        // that ends before it starts; nothing on the volume is written.
        EXPECT_NE(outcome, ClusterWipe::NotNtFamily);
        EXPECT_NE(outcome, ClusterWipe::Done);
    }
    EXPECT_EQ(ReadBytes(path), std::string(8192, 'Z'));
}
