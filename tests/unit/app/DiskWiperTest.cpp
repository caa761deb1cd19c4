// The Disk Wiper commands: confirmation, the Abort / Retry / Ignore loop and
// its log lines, the Auto-Cleaner's drive list.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/AppFixture.h"
#include "unit/cleaners/PreviewRecording.h"
#include "unit/engine/FakeFileSystemObject.h"
#include "unit/engine/TestDrive.h"

using testsupport::Exists;

namespace {

const char* const kNoInteraction =
    "Error is ignored because 'No User Interaction' configuration option selected. Shredixing "
    "continued for other files.\r\n";
// What the platform here says for a drive letter that names nothing.
const char* const kNoQDrive = "File Q:\\SX.tmp was not found.";

std::string Started(char letter) {
    return std::string("Step 1: Disk Wiper is preparing to clean up ") + letter +
           ": drive ... started\r\n";
}

// One wipe that failed at once: the operation's own lines (its start, its
// finish and a summary that does not call it done).
std::string FailedWipe(char letter) {
    return Started(letter) + "Shredixing finished\r\nSuccessfully processed 0 of 1 blocks (0%)\r\n";
}

// The reason, which the command line's wiper logs after the operation.
std::string NotFound(char letter) { return std::string("File ") + letter + ":\\SX.tmp was not found.\r\n"; }

}  // namespace

class DiskWiper : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_FALSE(Exists("Q:\\")) << "the tests need Q: to name no drive";
    }
};

TEST_F(DiskWiper, NoDriveWithoutUserInteractionIsLoggedAndPassedOver) {
    EXPECT_TRUE(app->RunDiskWiper('Q'));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(app->failedItems, 1);
    EXPECT_EQ(WithoutStamps(LogBody()),
              FailedWipe('Q') + NotFound('Q') + kNoInteraction);
}

TEST_F(DiskWiper, NoDriveAsksAbortRetryOrIgnore) {
    config.showProgress = TRUE;
    const std::string question = std::string(kNoQDrive) +
                                 " \nWould you like to try once more the process of wiping Drive Q:?";
    struct {
        std::deque<int> answers;
        bool result;
        std::string log;
    } cases[] = {
        {{IDABORT}, false, FailedWipe('Q') + NotFound('Q') + "User Aborted 'Shredix' command\r\n"},
        {{IDIGNORE}, true, FailedWipe('Q') + NotFound('Q') + "User selected 'Ignore' this drive.\r\n"},
        {{IDRETRY, IDIGNORE}, true,
         FailedWipe('Q') + NotFound('Q') + "User selected 'Retry' operation for the drive.\r\n" +
             FailedWipe('Q') + NotFound('Q') + "User selected 'Ignore' this drive.\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedUI answering;
        answering.errorAnswers = c.answers;
        XLog::SetPath("");
        ShredixApp wiper(config, answering, log);
        EXPECT_EQ(wiper.RunDiskWiper('Q'), c.result);
        EXPECT_EQ(answering.errors, std::vector<std::string>(c.answers.size(), question));
        EXPECT_EQ(WithoutStamps(LogBody()), c.log);
        EXPECT_EQ(answering.progressStarts, static_cast<int>(c.answers.size()));
        EXPECT_FALSE(answering.progressOpen);
    }
}

TEST_F(DiskWiper, WipesOnlyWhatTheUserConfirmed) {
    config.confirm = TRUE;
    // A confirmation that keeps saying yes but takes the drive off the list.
    class UncheckingUI : public ScriptedUI {
    public:
        bool ConfirmDestruction(const std::string& question, ItemList& items) override {
            ScriptedUI::ConfirmDestruction(question, items);
            items.clear();
            return true;
        }
    };
    struct {
        const char* what;
        bool answer;
        bool uncheck;
        std::string log;
    } cases[] = {
        {"declined", false, false, "User is not sure and cancelled 'Shredix' command\r\n"},
        {"drive unticked", true, true, ""},
        {"confirmed", true, false, FailedWipe('Q') + NotFound('Q') + kNoInteraction},
    };
    for (const auto& c : cases) {
        UncheckingUI unchecking;
        ScriptedUI plain;
        ScriptedUI& asking = c.uncheck ? unchecking : plain;
        asking.confirmAnswer = c.answer;
        XLog::SetPath("");
        ShredixApp wiper(config, asking, log);
        EXPECT_TRUE(wiper.RunDiskWiper('Q')) << c.what;
        EXPECT_EQ(asking.questions,
                  std::vector<std::string>{"Are you sure you want to run Shredix Disk Wiper for Q: drive?"})
            << c.what;
        EXPECT_EQ(asking.confirmedItems, ItemList{"Q:"}) << c.what;
        EXPECT_EQ(WithoutStamps(LogBody()), c.log) << c.what;
    }
}

TEST_F(DiskWiper, AutoCleanerWipesEveryListedDriveAndAsksNothing) {
    config.showProgress = TRUE;
    // Results are not looked at: the failing first drive does not stop the
    // second, and only each wipe's own lines are logged (each counted not done).
    config.wipeDrives = {"Q:", "", "p:\\"};
    EXPECT_TRUE(app->ShredixDisksWipe());
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(WithoutStamps(LogBody()), FailedWipe('Q') + FailedWipe('p'));
}

TEST_F(DiskWiper, AutoCleanerStopsAtAnException) {
    config.showProgress = TRUE;
    config.wipeDrives = {"Q:", "P:"};
    class BrokenUI : public ScriptedUI {
    public:
        void StopProgress() override { throw std::runtime_error("display gone"); }
    } broken;
    XLog::SetPath("");
    ShredixApp wiper(config, broken, log);
    EXPECT_FALSE(wiper.ShredixDisksWipe());
    EXPECT_EQ(WithoutStamps(LogBody()),
              FailedWipe('Q') + "Unknown exception from ShredixApp::ShredixDisksWipe()\r\n");
}

// The names in a drive's root (the fill files a wipe makes would show there).
std::vector<std::string> RootNames(char letter) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    const std::string root = std::string(1, letter) + ":\\";
    HANDLE find = FindFirstFileA((root + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

// A preview wipes nothing and makes no fill file: each drive under its
// entry, with its free space where it could be wiped, and for one that could
// not, the lines the run logs (its summary counts it as not done).
TEST_F(DiskWiper, APreviewNamesEachDriveWithItsFreeSpaceAndWritesNothing) {
    const char letter = work.path()[0];
    config.wipeDrives = {"Q:", "", std::string(1, letter) + ":"};
    const std::vector<std::string> rootBefore = RootNames(letter);
    ULARGE_INTEGER freeBefore = {}, total = {}, totalFree = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA((std::string(1, letter) + ":\\").c_str(), &freeBefore, &total, &totalFree));

    RecordingSink sink;
    {
        PreviewScope previewing(*app, sink);
        EXPECT_TRUE(app->ShredixDisksWipe());
    }
    EXPECT_EQ(RootNames(letter), rootBefore);
    EXPECT_EQ(LogBody(), "");
    EXPECT_EQ(sink.Lines(PreviewKind::Group),
              (std::vector<std::string>{"Wipe Disk Q:", "Wipe Disk " + std::string(1, letter) + ":"}));
    const std::vector<PreviewRecord> drives = [&] {
        std::vector<PreviewRecord> found;
        for (const PreviewRecord& record : sink.records)
            if (record.kind == PreviewKind::Drive) found.push_back(record);
        return found;
    }();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].text, std::string(1, letter) + ":\\");
    // Other programs use the drive as well: the free space is the one of the moment.
    const ULONGLONG margin = 64ull << 20;
    EXPECT_LT(drives[0].number > freeBefore.QuadPart ? drives[0].number - freeBefore.QuadPart
                                                     : freeBefore.QuadPart - drives[0].number,
              margin);

    // The run of the drive that cannot be wiped logs the same.
    config.wipeDrives = {"Q:"};
    EXPECT_TRUE(app->ShredixDisksWipe());
    EXPECT_EQ(sink.LogText(), WithoutStartAndFinish(LogBody()));
    EXPECT_EQ(sink.LogText(), "Successfully processed 0 of 1 blocks (0%)\r\n");
}

// --- On a drive of their own -------------------------------------------------

class DiskWiperOnDrive : public DiskWiper {
protected:
    void SetUp() override {
        DiskWiper::SetUp();
        std::string why;
        if (!drive.Open(why)) GTEST_SKIP() << why;
        drive.Clear();
        config.showProgress = TRUE;
    }
    void TearDown() override {
        if (drive.letter) drive.Clear();
        DiskWiper::TearDown();
    }
    TestDrive drive;
};

TEST_F(DiskWiperOnDrive, RetrySucceedsOnceTheDriveIsThere) {
    // A drive letter whose folder on the test drive does not exist yet: the
    // user "inserts the disk" before pressing Retry.
    const char* lateDrive = std::getenv("SHREDIX_TEST_LATE_DRIVE");
    const char* lateFolder = std::getenv("SHREDIX_TEST_LATE_FOLDER");
    if (!lateDrive || !lateFolder) GTEST_SKIP() << "no late drive prepared";
    ASSERT_EQ(std::string(lateFolder).compare(0, drive.root.size(), drive.root), 0)
        << "the late drive must lie on the test drive";
    const char letter = lateDrive[0];

    class InsertingUI : public ScriptedUI {
    public:
        std::string folder;
        int ShowError(const std::string& text) override {
            errors.push_back(text);
            CreateDirectoryA(folder.c_str(), nullptr);
            return IDRETRY;
        }
    } inserting;
    inserting.folder = lateFolder;
    XLog::SetPath("");
    ShredixApp wiper(config, inserting, log);
    const ULONGLONG freeBefore = drive.FreeBytes();
    EXPECT_TRUE(wiper.RunDiskWiper(letter));

    ASSERT_EQ(inserting.errors.size(), 1u);
    const std::string error = inserting.errors[0].substr(0, inserting.errors[0].find(" \nWould"));
    const std::string name = std::string("File ") + letter + ":\\SX.tmp ";
    EXPECT_EQ(error.compare(0, name.size(), name), 0) << error;
    // The first wipe, the error, the Retry, the second wipe, in that order.
    const std::string body = WithoutStamps(LogBody());
    const std::string expectedStart = FailedWipe(letter) + error + "\r\n" +
                                      "User selected 'Retry' operation for the drive.\r\n" +
                                      Started(letter) + "Shredixing finished\r\nSuccessfully processed ";
    EXPECT_EQ(body.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(body.find("\r\n", expectedStart.size()) + 2, body.size()) << "nothing after the summary";
    EXPECT_NE(body.find(" blocks (", expectedStart.size()), std::string::npos);

    EXPECT_TRUE(Exists(lateFolder));
    EXPECT_TRUE(TestDrive::FillFilesBelow(drive.root).empty());
    EXPECT_EQ(drive.FreeBytes(), freeBefore);
}

TEST_F(DiskWiperOnDrive, CancelInStep2EndsTheWipeAndAsksNothingMore) {
    FileSystemObjectScript ntfs;
    UseFakeFileSystemObject fake(ntfs);
    // The user presses Cancel once the progress has moved twice.
    class CancellingUI : public ScriptedUI {
    public:
        bool IsCancelled() override {
            ++polls;
            int moves = 0;
            for (const std::string& text : progressTexts) moves += text.find("%)") != std::string::npos;
            return moves >= 2;
        }
    } cancelling;
    XLog::SetPath("");
    ShredixApp wiper(config, cancelling, log);
    const ULONGLONG freeBefore = drive.FreeBytes();
    EXPECT_TRUE(wiper.RunDiskWiper(drive.letter));

    EXPECT_TRUE(cancelling.errors.empty());
    for (const std::string& text : cancelling.progressTexts) {
        EXPECT_NE(text.compare(0, 6, "Step 3"), 0) << text;
    }
    ASSERT_FALSE(cancelling.progressTexts.empty());
    EXPECT_EQ(cancelling.progressTexts.back(), "Step 4: Shredix Disk Wiper is finalizing cleaning up ... ");
    EXPECT_EQ(WithoutStamps(LogBody()), Started(drive.letter) +
                                            "Shredixing finished\r\n"
                                            "Successfully processed 0 of 1 blocks (0%)\r\n");
    EXPECT_TRUE(TestDrive::FillFilesBelow(drive.root).empty());
    EXPECT_EQ(drive.FreeBytes(), freeBefore);
}
