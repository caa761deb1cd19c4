// SHREDIX.EXE without an argument: the interactive Auto-Cleaner, answered
// from the test as a user would.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "support/Install.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

using namespace testsupport;

namespace {

const char* const kUserKey = "Software\\Quorvane Technologies\\Shredix";

void SetProfileText(const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }
}

// Wine keeps the Recycle Bin's files in the desktop's trash folder.
std::string TrashFile(const char* name) {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string path = std::string("Z:") + (data ? data : "") + "/Trash/files/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

class AutoCleanerProgram : public testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quorvane Technologies");
        SetInstallFolder(install.path());
        SetProfileNumber("Confirm", 1);
        SetProfileNumber("UI", 0);
        SetProfileNumber("Log", 1);
        // The test's own folders live in the temporary folder: not selected.
        SetProfileNumber("My Temporary Files", 0);
        SetProfileNumber("My Temporary Internet Files", 0);
        SetProfileNumber("My Recycle Bin", 1);
        SetProfileText("Folder1", work / "custom");
        // A drive letter with no drive: a wipe that ran would leave its error in the log.
        SetProfileText("Wipe Disk  1:", "Q:");

        CreateDirectoryA((work / "custom").c_str(), nullptr);
        WriteBytes(work / "custom\\diary.txt", "dear diary");
        WriteBytes(work / "binned.txt", "thrown away");
        ASSERT_TRUE(SendToRecycleBin(work / "binned.txt"));
        ASSERT_EQ(ReadBytes(TrashFile("binned.txt")), "thrown away");
    }
    void TearDown() override {
        SHEmptyRecycleBinA(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quorvane Technologies");
        ClearInstallFolder();
    }
    std::string Log() const { return ReadBytes(install / "Shredix.log"); }

    TempDir install;
    TempDir work;
};

TEST_F(AutoCleanerProgram, UntickedItemsAreLeftAndTheRunEndsWithItsMessage) {
    const ProgramResult run =
        RunProgram(BuiltProgram("bin\\SHREDIX.EXE"), "", work.path(), {IDYES, IDOK}, 60000,
                   {"My Recycle Bin", "Wipe Disk Q:"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.listed, (std::vector<std::string>{work / "custom", "My Recycle Bin", "Wipe Disk Q:"}));
    ASSERT_EQ(run.dialogs.size(), 2u);
    EXPECT_EQ(run.dialogs[0],
              "Shredix Confirm|Recovery becomes impossible!\n\nAre you sure you want to run Auto-Cleaner?");
    EXPECT_EQ(run.dialogs[1], "Shredix Message|Shredix Auto-Cleaner has completed profile cleanup.");

    EXPECT_FALSE(Exists(work / "custom\\diary.txt"));
    EXPECT_TRUE(Exists(work / "custom"));
    EXPECT_EQ(ReadBytes(TrashFile("binned.txt")), "thrown away");
    EXPECT_EQ(Log().find("Recycle Bin"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Disk Wiper"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Successfully processed 1 of 1 items (100%)"), std::string::npos) << Log();
}

TEST_F(AutoCleanerProgram, NoDestroysNothingAndRunsNoCleaner) {
    const ProgramResult run =
        RunProgram(BuiltProgram("bin\\SHREDIX.EXE"), "", work.path(), IDNO);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.dialogs.size(), 1u) << "no closing message";
    EXPECT_EQ(ReadBytes(work / "custom\\diary.txt"), "dear diary");
    EXPECT_EQ(ReadBytes(TrashFile("binned.txt")), "thrown away");
    const std::string log = Log();
    EXPECT_EQ(log.substr(log.find("\r\n") + 2), "User is not sure and cancelled 'Shredix' command\r\n");
}
