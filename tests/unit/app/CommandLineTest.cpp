#include <gtest/gtest.h>

#include "shredix/app/CommandLine.h"
#include "support/AppFixture.h"

TEST(ClassifyArgument, EveryShape) {
    struct {
        std::string argument;
        Command command;
    } cases[] = {
        {"", Command::AutoCleaner},
        {"CLEAR", Command::UnattendedAutoCleaner},
        {"cLeAr", Command::UnattendedAutoCleaner},
        {"CLEAR ", Command::Path},
        {"/?", Command::Help},
        {"-?", Command::Help},
        {"HeLp", Command::Help},
        {"?", Command::Path},
        {"c:", Command::DiskWiper},
        {"D:\\", Command::DiskWiper},
        {"1:", Command::DiskWiper},
        {"C:\\\\", Command::Path},
        {"C:/", Command::Path},
        {"\"C:\\My Files\"", Command::Path},
        {"\"D:\\\"", Command::DiskWiper},   // Explorer's "%1" on a drive
        {"\"clear\"", Command::UnattendedAutoCleaner},
        {"\"\"", Command::Path},
        {"C:\\Temp\\*.bak", Command::Path},
        {"C:\\" + std::string(256, 'a'), Command::Path},     // 259 characters
        {"C:\\" + std::string(257, 'a'), Command::TooLong},  // 260 characters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyArgument(c.argument), c.command) << "[" << c.argument << "]";
    }
}

class CommandLineRun : public AppFixture {};

TEST_F(CommandLineRun, TooLongArgumentIsRefusedWithoutALogLine) {
    RunCommand(*app, ui, "C:\\" + std::string(300, 'x'));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Maximum length is exceeded for the file or folder name");
    EXPECT_EQ(LogBody(), "");
}

TEST_F(CommandLineRun, MissingPathIsReportedInUpperCaseAndLogged) {
    const std::string argument = work.path() + "\\100%s\\\u00e9t\u00e9";
    RunCommand(*app, ui, argument);
    std::string upper = argument;
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    const std::string expected = "File or Folder " + upper + " does not exist.\n\n";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], expected);
    EXPECT_EQ(LogBody(), "File or Folder " + upper + " does not exist.\r\n\r\n\r\n");
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(CommandLineRun, PathInQuotesIsTakenWithoutThem) {
    testsupport::WriteBytes(work / "a b.txt", "x");
    testsupport::WriteBytes(work / "a", "bystander");
    RunCommand(*app, ui, "\"" + work.path() + "\\a b.txt\"");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(testsupport::Exists(work / "a b.txt"));
    EXPECT_EQ(testsupport::ReadBytes(work / "a"), "bystander");
}

TEST_F(CommandLineRun, HelpWordsOpenTheHelp) {
    RunCommand(*app, ui, "/?");
    RunCommand(*app, ui, "HELP");
    EXPECT_EQ(ui.helpShown, 2);
}

TEST_F(CommandLineRun, PatternPassesTheExistenceCheckEvenWithoutMatches) {
    config.confirm = TRUE;
    RunCommand(*app, ui, work.path() + "\\*.bak");
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

// The tail after the program's name, whatever script the argument is in: a
// relative name that begins outside ASCII is neither emptied (which would
// start the Auto-Cleaner) nor cut to its last characters (a pattern).
TEST(CommandLineTail, EveryByteOfTheArgumentIsKept) {
    const struct {
        const char* line;
        const char* tail;
    } cases[] = {
        {"SHREDIX.EXE", ""},
        {"SHREDIX.EXE   ", ""},
        {"SHREDIX.EXE CLEAR", "CLEAR"},
        {"\"C:\\Program Files\\Shredix\\SHREDIX.EXE\" \"C:\\a b.txt\"", "\"C:\\a b.txt\""},
        {"\"C:\\Program Files\\Shredix\\SHREDIX.EXE\"", ""},
        {"SHREDIX.EXE \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"SHREDIX.EXE \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2*", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2*"},
        {"C:\\\xE6\x97\xA5\\SHREDIX.EXE x", "x"},
        {"SHREDIX.EXE trailing  ", "trailing  "},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLineTail(c.line), c.tail) << c.line;
    EXPECT_EQ(CommandLineTail(nullptr), "");
}
