/*
 * Runs the engine's folder walks on real temporary trees and checks what is left on disk. A
 * subclass of the engine overrides the virtual per-file and per-visit operations, so a test can
 * see which paths the walk handed over and can stop it midway. Several tests share one small tree
 * of four files in three nested folders, and their expected counts depend on that layout. The last
 * test checks the path helpers on their own.
 */
#include <gtest/gtest.h>

#include <set>

#include "shredix/engine/Shredix.h"
#include "support/TestFiles.h"

using testsupport::CountEntries;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Records what the walks hand to the virtual operations.
class RecordingEngine : public Shredix {
public:
    // The path is noted before the real work, so a file that fails to go is counted as well. Being
    // a set, it counts a path handed over twice only once.
    DWORD DestroyFile(const std::string& path, int passes) override {
        destroyed.insert(path);
        return Shredix::DestroyFile(path, passes);
    }
    bool OnVisit(const std::string& path) override {
        ++visits;
        return visits != stopAtVisit;
    }
    std::set<std::string> destroyed;
    int visits = 0;
    // Visits are counted from 1, so -1 is never reached and the walk runs to its end.
    int stopAtVisit = -1;
};

// The two .bak files lie at different levels, which shows whether a pattern descends. Changing the
// number of files here breaks the tests that expect 4 of them.
void MakeTree(const TempDir& dir) {
    CreateDirectoryA((dir / "tree").c_str(), nullptr);
    CreateDirectoryA((dir / "tree\\sub").c_str(), nullptr);
    CreateDirectoryA((dir / "tree\\sub\\deep").c_str(), nullptr);
    WriteBytes(dir / "tree\\a.txt", "A");
    WriteBytes(dir / "tree\\b.bak", "B");
    WriteBytes(dir / "tree\\sub\\c.bak", "C");
    WriteBytes(dir / "tree\\sub\\deep\\d.txt", "D");
    // A search that passes over hidden entries would miss this file and leave its folders behind.
    SetFileAttributesA((dir / "tree\\sub\\deep\\d.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

TEST(DestroyItem, FolderWithRemovalGoesEntirely) {
    TempDir dir;
    MakeTree(dir);
    WriteBytes(dir / "outside.txt", "keep");
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "tree", 1, true));
    EXPECT_FALSE(Exists(dir / "tree"));
    EXPECT_EQ(engine.destroyed.size(), 4u);
    EXPECT_EQ(ReadBytes(dir / "outside.txt"), "keep");
}

TEST(DestroyItem, FolderWithoutRemovalKeepsOnlyTheEmptyFolder) {
    TempDir dir;
    MakeTree(dir);
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "tree", 1, false));
    EXPECT_TRUE(Exists(dir / "tree"));
    EXPECT_EQ(CountEntries(dir / "tree"), 0);
}

TEST(DestroyItem, PatternDestroysMatchesOnly) {
    TempDir dir;
    MakeTree(dir);
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "tree\\*.bak", 1, false));
    EXPECT_FALSE(Exists(dir / "tree\\b.bak"));
    EXPECT_EQ(ReadBytes(dir / "tree\\a.txt"), "A");
    EXPECT_EQ(ReadBytes(dir / "tree\\sub\\c.bak"), "C") << "patterns do not descend";
}

TEST(DestroyItem, TheWalksOwnScratchFolderIsNeitherWalkedNorLeft) {
    // The files take their scratch names in a folder the walk makes among
    // them; a pattern that matches scratch names must not take it for a
    // named entry, and nothing of it stays.
    TempDir dir;
    CreateDirectoryA((dir / "many").c_str(), nullptr);
    // Makes X1000.TMP to X1039.TMP, all matched by the pattern below.
    for (int i = 0; i < 40; ++i) WriteBytes(dir / ("many\\X" + std::to_string(1000 + i) + ".TMP"), "named");
    WriteBytes(dir / "many\\keep.txt", "keep");
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "many\\X*.TMP", 2, true));
    // A scratch name taken for a match would push this above 40.
    EXPECT_EQ(engine.destroyed.size(), 40u);
    EXPECT_EQ(CountEntries(dir / "many"), 1);
    EXPECT_EQ(ReadBytes(dir / "many\\keep.txt"), "keep");
    EXPECT_TRUE(engine.DestroyItem(dir / "many", 1, true));
    EXPECT_FALSE(Exists(dir / "many"));
    EXPECT_EQ(CountEntries(dir.path()), 0);
}

// The removal flag is false, yet sub goes: the star matches it as an entry, while the folder that
// holds the matches stays.
TEST(DestroyItem, StarPatternAlsoRemovesSubfolders) {
    TempDir dir;
    MakeTree(dir);
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "tree\\*", 1, false));
    EXPECT_EQ(CountEntries(dir / "tree"), 0);
    EXPECT_EQ(engine.destroyed.size(), 4u);
}

TEST(DestroyItem, NothingToDoIsSuccess) {
    TempDir dir;
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "*.none", 1, true));
    EXPECT_TRUE(engine.DestroyItem(dir / "absent", 1, true));
    EXPECT_TRUE(engine.destroyed.empty());
}

// RemoveDirectory refuses a folder with the read-only attribute, so the walk has to deal with the
// attribute at both levels.
TEST(DestroyItem, ReadOnlyFolderIsRemoved) {
    TempDir dir;
    MakeTree(dir);
    ASSERT_TRUE(SetFileAttributesA((dir / "tree\\sub").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA((dir / "tree").c_str(), FILE_ATTRIBUTE_READONLY));
    RecordingEngine engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "tree", 1, true));
    EXPECT_FALSE(Exists(dir / "tree"));
}

TEST(DestroyFolder, SurvivorKeepsItsFolderAndNothingIsDeletedUnshredded) {
    TempDir dir;
    MakeTree(dir);
    // Sharing only reads keeps others from opening the file for writing or deleting while the
    // handle is held.
    HANDLE holder = CreateFileA((dir / "tree\\sub\\c.bak").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // A bare engine stops at the failed file; the application's override goes on.
    class GoOn : public Shredix {
        DWORD DestroyFile(const std::string& p, int n) override {
            Shredix::DestroyFile(p, n);
            return 0;
        }
    } engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "tree", 1, true));
    CloseHandle(holder);
    EXPECT_EQ(ReadBytes(dir / "tree\\sub\\c.bak"), "C");
    // One entry is left at each level, sub here and c.bak below it; a.txt, b.bak and deep are
    // gone, so one survivor did not hold up its neighbours.
    EXPECT_EQ(CountEntries(dir / "tree"), 1);
    EXPECT_EQ(CountEntries(dir / "tree\\sub"), 1);
}

TEST(DestroyMatching, StopsWhenAFileAsksToStop) {
    TempDir dir;
    MakeTree(dir);
    class Stopper : public Shredix {
        // A non-zero result ends the walk, and DestroyItem then returns false. Nothing is touched,
        // so the folder must still stand.
        DWORD DestroyFile(const std::string&, int) override { return 10001; }
    } engine;
    EXPECT_FALSE(engine.DestroyItem(dir / "tree", 1, true));
    EXPECT_TRUE(Exists(dir / "tree"));
}

TEST(CountItems, CountsFilesAtEveryLevelButNotFolders) {
    TempDir dir;
    MakeTree(dir);
    RecordingEngine engine;
    // Starts at 10 to show that the walk adds to the caller's number and does not reset it: 10 + 4
    // files = 14.
    int count = 10;
    EXPECT_TRUE(engine.CountItems(dir / "tree", count));
    EXPECT_EQ(count, 14);
    EXPECT_EQ(engine.visits, 4);
}

TEST(CountItems, SingleFileAddsOneWithoutAVisit) {
    TempDir dir;
    WriteBytes(dir / "one.txt", "1");
    RecordingEngine engine;
    int count = 0;
    EXPECT_TRUE(engine.CountItems(dir / "one.txt", count));
    EXPECT_TRUE(engine.CountItems(dir / "absent.txt", count));
    EXPECT_TRUE(engine.CountItems(dir / "*.none", count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(engine.visits, 0);
}

TEST(CountItems, StopRequestedAtAVisitEndsTheWalk) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) WriteBytes(dir / ("f" + std::to_string(i)), "x");
    RecordingEngine engine;
    engine.stopAtVisit = 2;
    int count = 0;
    EXPECT_FALSE(engine.CountItems(dir.path(), count));
    // The file whose visit asked for the stop is still counted, so stopping at visit 2 gives 2 and
    // not 1.
    EXPECT_EQ(count, 2);
}

TEST(PathTests, ClassifyPaths) {
    TempDir dir;
    WriteBytes(dir / "f.txt", "x");
    EXPECT_TRUE(Shredix::IsFolderPath(dir.path()));
    EXPECT_FALSE(Shredix::IsFolderPath(dir / "f.txt"));
    EXPECT_FALSE(Shredix::IsFolderPath(dir / "*"));
    EXPECT_TRUE(Shredix::IsPatternPath("C:\\a?c"));
    EXPECT_FALSE(Shredix::IsPatternPath("C:\\abc"));
    EXPECT_TRUE(Shredix::PathExists(dir / "f.txt"));
    EXPECT_FALSE(Shredix::PathExists(dir / "g.txt"));
    // One separator stands before the star whether or not the path ends in one, and a final
    // forward slash is kept as it is.
    EXPECT_EQ(Shredix::MakeSearchPattern("C:\\x"), "C:\\x\\*");
    EXPECT_EQ(Shredix::MakeSearchPattern("C:\\x\\"), "C:\\x\\*");
    EXPECT_EQ(Shredix::MakeSearchPattern("C:/x/"), "C:/x/*");
}
