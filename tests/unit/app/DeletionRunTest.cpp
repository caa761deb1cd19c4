#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/Owners.h"
#include "support/AppFixture.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

sx::UniqueFile Lock(const std::string& path) {
    return sx::UniqueFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
}

const char* const kNoInteraction =
    "Error is ignored because 'No User Interaction' configuration option selected. Shredixing "
    "continued for other files.\r\n";

}  // namespace

class DeletionRun : public AppFixture {
protected:
    void MakeFiles(int n) {
        CreateDirectoryA((work / "run").c_str(), nullptr);
        for (int i = 1; i <= n; ++i) WriteBytes(work / ("run\\f" + std::to_string(i) + ".txt"), "data");
    }
};

TEST_F(DeletionRun, SingleFileLogsStartFinishAndSummary) {
    WriteBytes(work / "one.txt", "secret");
    EXPECT_TRUE(app->ShredixPath(work / "one.txt"));
    EXPECT_FALSE(Exists(work / "one.txt"));
    EXPECT_EQ(WithoutStamps(LogBody()),
              "Shredixing started\r\nShredixing finished\r\n"
              "Successfully processed 1 of 1 items (100%)\r\n");
}

// "UI" on in a session with no display: the progress display is never
// started (the shell's dialog would wait for a window without end), the log
// says so once for the whole program run, and every operation still runs.
TEST_F(DeletionRun, WithoutADisplayTheRunGoesOnAndTheLogSaysSoOnce) {
    config.showProgress = TRUE;
    ui.displayAvailable = false;
    WriteBytes(work / "one.txt", "secret");
    WriteBytes(work / "two.txt", "secret");
    WriteBytes(work / "one.txt2", "neighbour");
    EXPECT_TRUE(app->ShredixPath(work / "one.txt"));
    EXPECT_TRUE(app->ShredixPath(work / "two.txt"));
    EXPECT_FALSE(Exists(work / "one.txt"));
    EXPECT_FALSE(Exists(work / "two.txt"));
    EXPECT_EQ(ReadBytes(work / "one.txt2"), "neighbour");
    EXPECT_EQ(ui.progressStarts, 0);
    EXPECT_EQ(WithoutStamps(LogBody()),
              "Shredixing started\r\n" + std::string(kNoDisplayLine) +
                  "\r\nShredixing finished\r\nSuccessfully processed 1 of 1 items (100%)\r\n"
                  "Shredixing started\r\nShredixing finished\r\n"
                  "Successfully processed 1 of 1 items (100%)\r\n");
}

TEST_F(DeletionRun, LockedFileWithoutInteractionIsCountedAsFailed) {
    MakeFiles(4);
    sx::UniqueFile held = Lock(work / "run\\f3.txt");
    EXPECT_TRUE(app->ShredixPath(work / "run"));
    held.reset();
    const std::string expected = "A sharing violation occurred while accessing file " +
                                 work.path() + "\\run\\f3.txt.\r\n" + kNoInteraction;
    EXPECT_EQ(WithoutStamps(LogBody()), "Shredixing started\r\n" + expected +
                                            "Shredixing finished\r\n"
                                            "Successfully processed 3 of 4 items (75%)\r\n");
    EXPECT_EQ(ReadBytes(work / "run\\f3.txt"), "data") << "the survivor is untouched";
    EXPECT_TRUE(Exists(work / "run")) << "its folder stays";
}

TEST_F(DeletionRun, ErrorQuestionRetryThenIgnore) {
    config.showProgress = TRUE;
    MakeFiles(2);
    sx::UniqueFile held = Lock(work / "run\\f1.txt");
    ui.errorAnswers = {IDRETRY, IDIGNORE};
    app->ShredixPath(work / "run");
    held.reset();
    ASSERT_EQ(ui.errors.size(), 2u);
    EXPECT_EQ(ui.errors[0], "A sharing violation occurred while accessing file " + work.path() +
                                "\\run\\f1.txt. \nDo You want to continue the process of Shredixing?");
    EXPECT_NE(LogBody().find("Successfully processed 1 of 2 items (50%)"), std::string::npos);
    EXPECT_FALSE(Exists(work / "run\\f2.txt"));
}

TEST_F(DeletionRun, RetrySucceedsOnceTheFileIsFree) {
    config.showProgress = TRUE;
    MakeFiles(1);
    // The box's Retry releases the file first, as the user would.
    class ReleasingUI : public ScriptedUI {
    public:
        sx::UniqueFile* held = nullptr;
        int ShowError(const std::string& text) override {
            errors.push_back(text);
            held->reset();
            return IDRETRY;
        }
    } releasing;
    sx::UniqueFile held = Lock(work / "run\\f1.txt");
    releasing.held = &held;
    ShredixApp retrying(config, releasing, log);
    retrying.ShredixPath(work / "run");
    EXPECT_EQ(releasing.errors.size(), 1u);
    EXPECT_FALSE(Exists(work / "run"));
    EXPECT_NE(LogBody().find("Successfully processed 1 of 1 items (100%)"), std::string::npos);
}

TEST_F(DeletionRun, AbortStopsTheRunLikeACancel) {
    config.showProgress = TRUE;
    MakeFiles(3);
    sx::UniqueFile held = Lock(work / "run\\f1.txt");
    ui.errorAnswers = {IDABORT};
    EXPECT_FALSE(app->ShredixPath(work / "run"));
    held.reset();
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(Exists(work / "run\\f1.txt"));
    EXPECT_NE(LogBody().find("Successfully processed 0 of 3 items (0%)"), std::string::npos);
}

TEST_F(DeletionRun, IgnoredFilesInTheSelectedTemporaryFolder) {
    config.cleanTempFiles = TRUE;
    const std::string temp = config.GetTempFolder();
    ASSERT_FALSE(temp.empty());
    const std::string folder = temp + "SXRUN";
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteBytes(folder + "\\index.dat", "idx");
    WriteBytes(folder + "\\kept.tmp", "tmp");
    sx::UniqueFile heldIndex = Lock(folder + "\\index.dat");
    sx::UniqueFile heldTemp = Lock(folder + "\\kept.tmp");
    app->ShredixPath(folder);
    heldIndex.reset();
    heldTemp.reset();
    testsupport::RemoveTree(folder);

    const std::string notice = "File " + folder + "\\KEPT.TMP is ignored. " +
                               "A sharing violation occurred while accessing file " + folder +
                               "\\kept.tmp.";
    ASSERT_EQ(ui.ignored.size(), 1u) << "index.dat is passed over silently\n" << LogBody();
    EXPECT_EQ(ui.ignored[0], notice);
    EXPECT_EQ(WithoutStamps(LogBody()), "Shredixing started\r\n" + notice +
                                            "\r\nShredixing finished\r\n"
                                            "Successfully processed 1 of 2 items (50%)\r\n");
}

TEST_F(DeletionRun, RefusedConfirmationLogsOnlyTheRefusal) {
    config.confirm = TRUE;
    ui.confirmAnswer = false;
    WriteBytes(work / "keep me.txt", "keep");
    EXPECT_TRUE(app->ShredixPath(work / "keep me.txt"));
    ASSERT_EQ(ui.questions.size(), 1u);
    std::string upper = work.path() + "\\KEEP ME.TXT";
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    EXPECT_EQ(ui.questions[0], "Are you sure you want to Shredix " + upper + "?");
    EXPECT_EQ(ui.confirmedItems, ItemList{work / "keep me.txt"});
    EXPECT_EQ(LogBody(), "User is not sure and cancelled 'Shredix' command\r\n");
    EXPECT_EQ(ReadBytes(work / "keep me.txt"), "keep");
}

TEST_F(DeletionRun, CancelStopsBeforeTheNextFile) {
    config.showProgress = TRUE;
    MakeFiles(10);
    // Polls: 10 while counting, then one before each file and one after each
    // overwrite cycle: the cancel arrives while the third file is overwritten.
    ui.cancelAtPoll = 10 + 6;
    EXPECT_FALSE(app->ShredixPath(work / "run"));
    EXPECT_EQ(testsupport::CountEntries(work / "run"), 7);
    EXPECT_NE(LogBody().find("Successfully processed 3 of 10 items (30%)"), std::string::npos);
    EXPECT_EQ(ui.progressStarts, 1);
    EXPECT_FALSE(ui.progressOpen);
}

TEST_F(DeletionRun, SummaryArithmetic) {
    struct {
        int total, done, failed;
        const char* unit;
        const char* line;
    } cases[] = {
        {0, 0, 0, nullptr, "Successfully processed 0 of 0 items (100%)"},
        {4, 4, 1, nullptr, "Successfully processed 3 of 4 items (75%)"},
        {3, 5, 0, nullptr, "Successfully processed 5 of 5 items (100%)"},
        {3, 1, 0, "blocks", "Successfully processed 1 of 3 blocks (33%)"},
        {-2, 0, 0, nullptr, "Successfully processed 0 of 0 items (100%)"},
    };
    for (const auto& c : cases) {
        app->BeginOperation(kModeDeleting, nullptr);
        app->SetTotal(c.total);
        app->doneItems = c.done;
        app->failedItems = c.failed;
        app->EndOperation(true, c.unit);
        const std::string body = LogBody();
        EXPECT_NE(body.find(std::string(c.line) + "\r\n"), std::string::npos) << c.line;
    }
}

class ItemListRun : public AppFixture {};

TEST_F(ItemListRun, EmptyListAsksNothing) {
    config.confirm = TRUE;
    ItemList items;
    EXPECT_TRUE(app->ShredixItemList(items));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(LogBody(), "");
}

TEST_F(ItemListRun, RefusedListDestroysNothing) {
    config.confirm = TRUE;
    ui.confirmAnswer = false;
    WriteBytes(work / "keep.txt", "keep");
    ItemList items{work / "keep.txt"};
    EXPECT_FALSE(app->ShredixItemList(items));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Are you sure you want to run Auto-Cleaner?"});
    EXPECT_EQ(ReadBytes(work / "keep.txt"), "keep");
}

TEST_F(ItemListRun, FoldersAreEmptiedAndKeptPatternsAndFilesGo) {
    CreateDirectoryA((work / "folder").c_str(), nullptr);
    CreateDirectoryA((work / "folder\\sub").c_str(), nullptr);
    WriteBytes(work / "folder\\a.txt", "a");
    WriteBytes(work / "folder\\sub\\b.txt", "b");
    WriteBytes(work / "x.bak", "x");
    WriteBytes(work / "y.bak", "y");
    WriteBytes(work / "single.txt", "s");
    WriteBytes(work / "unlisted.txt", "u");
    ItemList items{work / "folder", work / "*.bak", work / "single.txt", work / "absent",
                   "Wipe Disk Q:"};
    EXPECT_TRUE(app->ShredixItemList(items));
    EXPECT_TRUE(Exists(work / "folder"));
    EXPECT_EQ(testsupport::CountEntries(work / "folder"), 0);
    EXPECT_EQ(testsupport::CountEntries(work.path()), 2);  // the folder and unlisted.txt
    EXPECT_EQ(ReadBytes(work / "unlisted.txt"), "u");
    EXPECT_EQ(config.wipeDrives, std::vector<std::string>{"Q:"});
    EXPECT_NE(LogBody().find("Successfully processed 5 of 5 items (100%)"), std::string::npos);
}

TEST_F(ItemListRun, OpenBrowserIsMentionedWhenHistoryIsCleaned) {
    config.showProgress = TRUE;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "IEFrame";
    RegisterClassA(&windowClass);
    HWND browser = CreateWindowA("IEFrame", "Browser", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(browser);
    ItemList items{"My History"};
    app->ShredixItemList(items);
    ItemList others{work / "nothing"};
    app->ShredixItemList(others);  // history not selected this time: no message
    DestroyWindow(browser);
    EXPECT_EQ(ui.messages, std::vector<std::string>{
                               "Please close all instances of Internet Explorer.\n\nIt is needed to "
                               "cleanup Internet History properly."});
}

TEST_F(ItemListRun, RestartListKeepsExistingPathsOnly) {
    WriteBytes(work / "index.dat", "i");
    app->AddRestartDelete(work / "index.dat");
    app->AddRestartDelete(work / "absent.dat");
    app->AddRestartDelete(work / "index.dat");
    EXPECT_EQ(app->restartDeletes, (std::vector<std::string>{work / "index.dat", work / "index.dat"}));
}

// A cancel at every place the run asks for one: the run always ends with its
// summary, counts exactly the files it destroyed, and touches nothing else.
TEST_F(DeletionRun, CancelAtEveryPollPoint) {
    config.showProgress = TRUE;
    config.passes = 2;
    WriteBytes(work / "outside.txt", "outside");
    for (int poll = 1; poll <= 20; ++poll) {
        CreateDirectoryA((work / "run").c_str(), nullptr);
        CreateDirectoryA((work / "run\\sub").c_str(), nullptr);
        for (int i = 1; i <= 3; ++i) WriteBytes(work / ("run\\f" + std::to_string(i)), "d");
        for (int i = 1; i <= 2; ++i) WriteBytes(work / ("run\\sub\\g" + std::to_string(i)), "d");
        ui.polls = 0;
        ui.cancelAtPoll = poll;
        ui.progressOpen = false;
        XLog::SetPath("");
        XLog::SetPath(install / "Shredix.log");
        app->ShredixPath(work / "run");

        int left = 0;
        for (const char* name : {"run\\f1", "run\\f2", "run\\f3", "run\\sub\\g1", "run\\sub\\g2"}) {
            left += Exists(work / name) ? 1 : 0;
        }
        const int destroyed = 5 - left;
        char summary[80];
        std::snprintf(summary, sizeof summary, "Successfully processed %d of ", destroyed);
        EXPECT_NE(LogBody().find(summary), std::string::npos) << "poll " << poll << "\n" << LogBody();
        EXPECT_EQ(ReadBytes(work / "outside.txt"), "outside");
        EXPECT_FALSE(ui.progressOpen) << poll;
        testsupport::RemoveTree(work / "run");
    }
}

TEST_F(DeletionRun, FolderVanishingMidWalkIsNoError) {
    MakeFiles(2);
    CreateDirectoryA((work / "run\\later").c_str(), nullptr);
    WriteBytes(work / "run\\later\\x.txt", "x");
    // The first file destroyed takes the other folder away behind the walk's back.
    class Vanishing : public ShredixApp {
    public:
        using ShredixApp::ShredixApp;
        std::string gone;
        DWORD DestroyFile(const std::string& path, int passes) override {
            if (!gone.empty()) {
                testsupport::RemoveTree(gone);
                gone.clear();
            }
            return ShredixApp::DestroyFile(path, passes);
        }
    } vanishing(config, ui, log);
    vanishing.gone = work / "run\\later";
    EXPECT_TRUE(vanishing.ShredixPath(work / "run"));
    EXPECT_FALSE(Exists(work / "run"));
}
