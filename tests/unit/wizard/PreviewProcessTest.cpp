// The main program run for a preview, here the stand-in of
// tests/e2e/PreviewStandIn.cpp installed as SHREDIX.EXE: started by its full
// path with the settings on its input, its records read on a thread of their
// own, stopped by closing its input, and ended by force when it does not stop.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "profile/SettingsText.h"
#include "profile/ShredixConfig.h"
#include "support/PreviewStandIn.h"
#include "support/TestFiles.h"
#include "wizard/PreviewProcess.h"

using namespace testsupport;

namespace {

// Takes the records until the output ends (true) or the time is up.
bool TakeUntilEnded(PreviewProcess& process, std::vector<PreviewRecord>& records, DWORD ms = 20000) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        process.EnforceStop();
        if (process.TakeRecords(records)) return true;
        Sleep(50);
    }
    return false;
}

// Takes records until some have come while the output goes on.
bool TakeFirstRecords(PreviewProcess& process, std::vector<PreviewRecord>& records) {
    for (int i = 0; i < 400 && records.size() < 2; ++i) {
        if (process.TakeRecords(records)) return false;
        Sleep(25);
    }
    return records.size() >= 2;
}

size_t CountOf(const std::vector<PreviewRecord>& records, PreviewKind kind) {
    size_t count = 0;
    for (const PreviewRecord& record : records) count += record.kind == kind;
    return count;
}

DWORD ExitCodeOf(HANDLE process) {
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) return 0xFFFFFFFF;
    GetExitCodeProcess(process, &code);
    return code;
}

}  // namespace

// The program is the installed one, started in its folder with /PREVIEW; it
// receives the settings text exactly, and every record it writes arrives in
// order, a line that is not a record left out.
TEST(PreviewProcess, HandsOverTheSettingsAndReadsEveryRecord) {
    TempDir install;
    ASSERT_TRUE(InstallPreviewStandIn(install.path(), "short"));
    ShredixConfig config;
    config.cleanRunHistory = TRUE;
    config.customItems = {"C:\\Work\\drafts\\*.bak"};
    const std::string settings = SettingsText(config);

    PreviewProcess process;
    ASSERT_EQ(process.Start(install.path(), settings), static_cast<DWORD>(ERROR_SUCCESS));
    std::vector<PreviewRecord> records;
    ASSERT_TRUE(TakeUntilEnded(process, records));

    const PreviewStart start = ReadPreviewStart(install.path());
    EXPECT_EQ(start.commandLine, "\"" + (install / "SHREDIX.EXE") + "\" /PREVIEW");
    EXPECT_EQ(start.currentFolder, install.path());
    EXPECT_EQ(start.settings, settings);
    EXPECT_TRUE(start.settingsAccepted);
    ASSERT_EQ(records.size(), 23u);
    EXPECT_EQ(records.front().kind, PreviewKind::Group);
    EXPECT_EQ(records.front().text, "My Temporary Files");
    EXPECT_EQ(records[2].text, "C:\\Users\\Alex\\AppData\\Local\\Temp\\setup.log");
    EXPECT_EQ(records[2].number, 1024u);
    EXPECT_EQ(CountOf(records, PreviewKind::Value), 2u) << "My Run History's group, which the settings tick";
    EXPECT_EQ(records.back().kind, PreviewKind::End);
    EXPECT_EQ(records.back().number, 1u);
    EXPECT_EQ(ExitCodeOf(process.Process()), 0u);
}

// Stop closes the program's input: a program that hears it ends its walk
// with End 0 and exits by itself (so the wizard's end of the input was not
// the program's to keep open); one that does not is ended by force once its
// grace is over. Either way the output ends and nothing runs on.
TEST(PreviewProcess, StopEndsTheWalk) {
    const struct {
        const char* plan;
        bool hears;
    } cases[] = {{"long", true}, {"stubborn", false}};
    for (const auto& c : cases) {
        TempDir install;
        ASSERT_TRUE(InstallPreviewStandIn(install.path(), c.plan));
        ShredixConfig config;
        PreviewProcess process;
        ASSERT_EQ(process.Start(install.path(), SettingsText(config)), static_cast<DWORD>(ERROR_SUCCESS)) << c.plan;
        std::vector<PreviewRecord> records;
        ASSERT_TRUE(TakeFirstRecords(process, records)) << c.plan;
        process.Stop();
        EXPECT_TRUE(process.StopAsked());
        ASSERT_TRUE(TakeUntilEnded(process, records)) << c.plan;

        EXPECT_EQ(PreviewStandInHeardStop(install.path()), c.hears) << c.plan;
        EXPECT_EQ(ExitCodeOf(process.Process()), c.hears ? 0u : static_cast<DWORD>(ERROR_CANCELLED)) << c.plan;
        if (c.hears) {
            EXPECT_LT(CountOf(records, PreviewKind::File), 50000u) << c.plan;
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.back().kind, PreviewKind::End) << c.plan;
            EXPECT_EQ(records.back().number, 0u) << c.plan;
        } else {
            EXPECT_EQ(CountOf(records, PreviewKind::End), 0u) << c.plan;
        }
    }
}

// A preview given up in the middle (the window closed) leaves no program running.
TEST(PreviewProcess, EndsTheProgramWhenGivenUp) {
    TempDir install;
    ASSERT_TRUE(InstallPreviewStandIn(install.path(), "stubborn"));
    HANDLE program = nullptr;
    {
        ShredixConfig config;
        PreviewProcess process;
        ASSERT_EQ(process.Start(install.path(), SettingsText(config)), static_cast<DWORD>(ERROR_SUCCESS));
        std::vector<PreviewRecord> records;
        ASSERT_TRUE(TakeFirstRecords(process, records));
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), process.Process(), GetCurrentProcess(), &program, SYNCHRONIZE,
                                    FALSE, 0));
    }
    EXPECT_EQ(WaitForSingleObject(program, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(program);
}

// A folder without the main program: the system's answer, and nothing to read.
TEST(PreviewProcess, MissingProgramIsAResult) {
    TempDir install;
    ShredixConfig config;
    PreviewProcess process;
    const DWORD error = process.Start(install.path(), SettingsText(config));
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    EXPECT_EQ(process.Process(), nullptr);
    std::vector<PreviewRecord> records;
    EXPECT_TRUE(process.TakeRecords(records));
    EXPECT_TRUE(records.empty());
}
