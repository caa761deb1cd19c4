// SHREDIX.EXE run as a program, with a prepared profile and installation folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <regex>

#include "support/Install.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

using namespace testsupport;

namespace {

const char* const kUserKey = "Software\\Quorvane Technologies\\Shredix";
const char* const kVendorKey = "Software\\Quorvane Technologies";

void DeleteProfile() { RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey); }

std::string ShredixExe() { return BuiltProgram("bin\\SHREDIX.EXE"); }

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

const char* const kStamp = R"(\d\d/\d\d/\d\d at \d\d:\d\d:\d\d\r\n)";

}  // namespace

class ShredixProgram : public testing::Test {
protected:
    void SetUp() override {
        DeleteProfile();
        SetInstallFolder(install.path());
        SetProfileNumber("Confirm", 0);
        SetProfileNumber("UI", 0);
        SetProfileNumber("Log", 1);
        SetProfileNumber("Passes", 1);
    }
    void TearDown() override {
        DeleteProfile();
        ClearInstallFolder();
    }
    std::string Log() const { return ReadBytes(install / "Shredix.log"); }

    TempDir install;
    TempDir work;
};

TEST_F(ShredixProgram, DestroysOneFileAndLogsTheRun) {
    WriteBytes(work / "secret.txt", std::string(70000, 'S'));
    WriteBytes(work / "other.txt", "other");
    const ProgramResult run = RunProgram(ShredixExe(), work / "secret.txt", work.path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_FALSE(Exists(work / "secret.txt"));
    EXPECT_EQ(ReadBytes(work / "other.txt"), "other");
    EXPECT_EQ(CountEntries(work.path()), 1);
    const std::regex expected(std::string(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\r\n)") +
                              "Shredixing started " + kStamp + "Shredixing finished " + kStamp +
                              R"(Successfully processed 1 of 1 items \(100%\)\r\n)");
    EXPECT_TRUE(std::regex_match(Log(), expected)) << Log();
}

TEST_F(ShredixProgram, ReadOnlyHiddenFileAndFolderTree) {
    CreateDirectoryA((work / "tree").c_str(), nullptr);
    CreateDirectoryA((work / "tree\\inner").c_str(), nullptr);
    WriteBytes(work / "tree\\a.txt", "a");
    WriteBytes(work / "tree\\inner\\b.txt", "b");
    SetFileAttributesA((work / "tree\\inner\\b.txt").c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const ProgramResult run = RunProgram(ShredixExe(), work / "tree", work.path());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(work / "tree"));
    EXPECT_NE(Log().find("Successfully processed 2 of 2 items (100%)"), std::string::npos);
}

TEST_F(ShredixProgram, LogOffLeavesNoLogFile) {
    SetProfileNumber("Log", 0);
    WriteBytes(install / "Shredix.log", "from an earlier start");
    WriteBytes(work / "f.txt", "x");
    const ProgramResult run = RunProgram(ShredixExe(), work / "f.txt", work.path());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(work / "f.txt"));
    EXPECT_FALSE(Exists(install / "Shredix.log"));
}

TEST_F(ShredixProgram, SecondStartReplacesTheFirstLog) {
    WriteBytes(work / "one.txt", "1");
    RunProgram(ShredixExe(), work / "one.txt", work.path());
    RunProgram(ShredixExe(), work / "missing.txt", work.path());
    EXPECT_EQ(Log().find("Successfully"), std::string::npos) << Log();
    EXPECT_NE(Log().find("does not exist"), std::string::npos);
}

TEST_F(ShredixProgram, MessagesForBadArguments) {
    struct {
        std::string argument;
        std::string message;
    } cases[] = {
        {"C:\\" + std::string(257, 'n'), "Maximum length is exceeded for the file or folder name"},
        {work / "gone 100%s.txt",
         "File or Folder " + Upper(work / "gone 100%s.txt") + " does not exist.\n\n"},
        {"\"" + work.path() + "\\gone.txt\"",
         "File or Folder " + Upper(work / "gone.txt") + " does not exist.\n\n"},
        {"clear ", "File or Folder CLEAR  does not exist.\n\n"},
        // What exists but is refused says why, in the log's words.
        {"C:\\*", "Item C:\\* is skipped: it would empty a whole drive, which is never emptied as a folder."},
        {"\\\\server\\share", "Item \\\\server\\share is skipped: it names a network share, not a file, folder or pattern."},
        {work / "a*\\x", "Item " + (work / "a*\\x") + " is skipped: a wildcard may only stand in its last name."},
    };
    for (const auto& c : cases) {
        const ProgramResult run = RunProgram(ShredixExe(), c.argument, work.path());
        EXPECT_EQ(run.exitCode, 0u) << c.argument;
        ASSERT_EQ(run.dialogs.size(), 1u) << c.argument;
        // Dialog text shows line breaks as they are.
        EXPECT_EQ(run.dialogs[0].substr(run.dialogs[0].find('|') + 1), c.message) << c.argument;
    }
}

TEST_F(ShredixProgram, LockedFileIsReportedAndKept) {
    CreateDirectoryA((work / "run").c_str(), nullptr);
    WriteBytes(work / "run\\free.txt", "free");
    WriteBytes(work / "run\\held.txt", "held");
    HANDLE held = CreateFileA((work / "run\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    const ProgramResult run = RunProgram(ShredixExe(), work / "run", work.path());
    CloseHandle(held);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(ReadBytes(work / "run\\held.txt"), "held");
    EXPECT_FALSE(Exists(work / "run\\free.txt"));
    EXPECT_NE(Log().find("A sharing violation occurred while accessing file " + work.path() +
                         "\\run\\held.txt.\r\n"),
              std::string::npos);
    EXPECT_NE(Log().find("Successfully processed 1 of 2 items (50%)"), std::string::npos);
}

TEST_F(ShredixProgram, ConfirmationAnsweredNoKeepsEverything) {  // and logs the refusal
    SetProfileNumber("Confirm", 1);
    WriteBytes(work / "keep.txt", "keep");
    const ProgramResult run = RunProgram(ShredixExe(), work / "keep.txt", work.path(), IDNO);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.dialogs.size(), 1u);
    EXPECT_EQ(ReadBytes(work / "keep.txt"), "keep");
    EXPECT_NE(Log().find("User is not sure and cancelled 'Shredix' command\r\n"), std::string::npos);
}

TEST_F(ShredixProgram, NewProfileGetsItsKeyAndDefaults) {
    DeleteProfile();
    // Defaults ask before destroying: answer No.
    WriteBytes(work / "keep.txt", "keep");
    const ProgramResult run = RunProgram(ShredixExe(), work / "keep.txt", work.path(), IDNO);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.dialogs.size(), 1u) << "Confirm defaults to on";
    EXPECT_EQ(ReadBytes(work / "keep.txt"), "keep");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    EXPECT_FALSE(Exists(install / "Shredix.log")) << "Log defaults to off";
}

// Without an installation folder the log goes beside the program: a
// Shredix.log at the root of the current drive is somebody's file.
TEST_F(ShredixProgram, NoInstallationFolderLogsBesideTheProgram) {
    ClearInstallFolder();
    const bool userFileThere = Exists("C:\\Shredix.log");
    const std::string before = ReadBytes("C:\\Shredix.log");
    if (!userFileThere) {
        ASSERT_TRUE(WriteBytes("C:\\Shredix.log", "the user's own notes"));
    }
    CreateDirectoryA((work / "program").c_str(), nullptr);
    const std::string program = work / "program\\SHREDIX.EXE";
    ASSERT_TRUE(CopyFileA(ShredixExe().c_str(), program.c_str(), FALSE));
    for (const int logOn : {1, 0}) {
        SCOPED_TRACE(logOn ? "Log on" : "Log off");
        SetProfileNumber("Log", logOn);
        WriteBytes(work / "f.txt", "x");
        // Started from the drive's root, where the log used to go.
        const ProgramResult run = RunProgram(program, work / "f.txt", "C:\\");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(Exists(work / "f.txt"));
        EXPECT_EQ(ReadBytes("C:\\Shredix.log"), userFileThere ? before : "the user's own notes");
        const std::string log = ReadBytes(work / "program\\Shredix.log");
        if (logOn) {
            EXPECT_NE(log.find("Successfully processed 1 of 1 items (100%)"), std::string::npos) << log;
        } else {
            EXPECT_FALSE(Exists(work / "program\\Shredix.log"));
        }
    }
    if (!userFileThere) DeleteFileA("C:\\Shredix.log");
}

TEST_F(ShredixProgram, UnwritableInstallationFolderIsSilent) {
    SetInstallFolder(install / "not there");
    WriteBytes(work / "f.txt", "x");
    const ProgramResult run = RunProgram(ShredixExe(), work / "f.txt", work.path());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_FALSE(Exists(work / "f.txt"));
}

TEST_F(ShredixProgram, ProfileThatCannotBeCreatedEndsWithMinusOne) {
    DeleteProfile();
    // The profile key exists and denies everyone opening it (only a change
    // of its access list stays allowed).
    HKEY profile = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &profile, nullptr),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(D;;KRKW;;;WD)(A;;WD;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(RegSetKeySecurity(profile, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(profile);

    WriteBytes(work / "f.txt", "x");
    const ProgramResult run = RunProgram(ShredixExe(), work / "f.txt", work.path());

    // Give the key back (the owner may always change its access list).
    HKEY locked = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, WRITE_DAC, &locked) == ERROR_SUCCESS) {
        PSECURITY_DESCRIPTOR open = nullptr;
        ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;KA;;;WD)", SDDL_REVISION_1, &open,
                                                             nullptr);
        RegSetKeySecurity(locked, DACL_SECURITY_INFORMATION, open);
        LocalFree(open);
        RegCloseKey(locked);
    }

    EXPECT_EQ(run.exitCode, static_cast<DWORD>(-1));
    ASSERT_EQ(run.dialogs.size(), 1u);
    EXPECT_EQ(run.dialogs[0].substr(run.dialogs[0].find('|') + 1),
              "Registry key in local user profile for Shredix cannot be created !");
    EXPECT_EQ(ReadBytes(work / "f.txt"), "x");
}

TEST_F(ShredixProgram, Windows98FamilyDestroysToo) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\SHREDIX.EXE", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
    WriteBytes(work / "old.txt", std::string(50000, 'o'));
    const ProgramResult run = RunProgram(ShredixExe(), work / "old.txt", work.path());
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\SHREDIX.EXE");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(work / "old.txt"));
    EXPECT_EQ(CountEntries(work.path()), 0);
}

TEST_F(ShredixProgram, ConfirmedWithYesDestroysWithTheProgressShowing) {
    SetProfileNumber("Confirm", 1);
    SetProfileNumber("UI", 1);
    SetProfileNumber("Passes", 3);
    CreateDirectoryA((work / "big").c_str(), nullptr);
    for (int i = 0; i < 4; ++i) WriteBytes(work / ("big\\part" + std::to_string(i)), std::string(1 << 20, 'p'));
    // A file this process keeps open holds the run at its error question, so
    // the progress dialog is on screen however fast the disk is.
    WriteBytes(work / "big\\held", "held");
    HANDLE held = CreateFileA((work / "big\\held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProgramResult run =
        RunProgram(ShredixExe(), work / "big", work.path(), std::vector<int>{IDYES, IDIGNORE});
    CloseHandle(held);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.dialogs.size(), 2u);
    EXPECT_EQ(run.dialogs[0], "Shredix Confirm|Recovery becomes impossible!\n\nAre you sure you want to Shredix " +
                                  Upper(work / "big") + "?");
    EXPECT_EQ(run.dialogs[1].rfind("Error|", 0), 0u) << run.dialogs[1];
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Exists(work / ("big\\part" + std::to_string(i))));
    EXPECT_EQ(ReadBytes(work / "big\\held"), "held");
    bool progressSeen = false;
    for (const std::string& caption : run.windows) progressSeen |= caption == "Shredixing...";
    EXPECT_TRUE(progressSeen);
}

TEST_F(ShredixProgram, LoneQuestionMarkIsAPatternInTheCurrentFolder) {
    WriteBytes(work / "a", "one character");
    WriteBytes(work / "bb", "two characters");
    const ProgramResult run = RunProgram(ShredixExe(), "?", work.path());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(work / "a"));
    EXPECT_EQ(ReadBytes(work / "bb"), "two characters");
    EXPECT_EQ(CountEntries(work.path()), 1) << "scratch names stay in the current folder";
}

TEST_F(ShredixProgram, PatternMatchingNothingReportsZeroOfZero) {
    const ProgramResult run = RunProgram(ShredixExe(), work / "*.none", work.path());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(Log().find("Successfully processed 0 of 0 items (100%)"), std::string::npos);
}
