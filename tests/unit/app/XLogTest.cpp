#include <gtest/gtest.h>

#include <regex>

#include "shredix/app/XLog.h"
#include "support/TestFiles.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempDir;

class XLogTest : public testing::Test {
protected:
    void TearDown() override { XLog::SetPath(""); }
    TempDir dir;
};

TEST_F(XLogTest, NewPathStartsAFreshFileWithTheHeader) {
    const std::string path = dir / "Shredix.log";
    testsupport::WriteBytes(path, "previous run\r\n");
    XLog::SetPath("");
    XLog::SetPath(path);
    EXPECT_TRUE(std::regex_match(ReadBytes(path), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\r\n)")))
        << ReadBytes(path);
}

TEST_F(XLogTest, SamePathInAnotherCaseKeepsTheFile) {
    const std::string path = dir / "Shredix.log";
    XLog::SetPath(path);
    XLog::Write("kept");
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    XLog::SetPath(upper);
    EXPECT_NE(ReadBytes(path).find("kept\r\n"), std::string::npos);
}

TEST_F(XLogTest, MovingThePathDeletesTheOldFile) {
    XLog::SetPath(dir / "first.log");
    XLog::SetPath(dir / "second.log");
    EXPECT_FALSE(Exists(dir / "first.log"));
    EXPECT_TRUE(Exists(dir / "second.log"));
}

TEST_F(XLogTest, EntriesHaveTheirFormats) {
    const std::string path = dir / "Shredix.log";
    XLog::SetPath(path);
    XLog::Write("100% done %s %d");
    XLog::WriteStarted(nullptr);
    XLog::WriteStarted("Wiping");
    XLog::WriteFinished();
    XLog::WriteError("Cache entry not removed", ERROR_SHARING_VIOLATION);

    const std::string text = ReadBytes(path);
    const std::string stamp = R"(\d\d/\d\d/\d\d at \d\d:\d\d:\d\d)";
    const std::regex expected(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\r\n)"
                              R"(100% done %s %d\r\n)"
                              "Shredixing started " + stamp + R"(\r\n)"
                              "Wiping started " + stamp + R"(\r\n)"
                              "Shredixing finished " + stamp + R"(\r\n)"
                              R"(Cache entry not removed\. Error Code: 0x20 System Error: [^\r\n]+[\s\S]*)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(XLogTest, DisableRemovesTheFileAndDropsLaterEntries) {
    const std::string path = dir / "Shredix.log";
    XLog::SetPath(path);
    XLog::Disable();
    XLog::Write("dropped");
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(XLog::Path().empty());
}

TEST_F(XLogTest, UnwritableFolderIsSilent) {
    XLog::SetPath(dir / "missing\\Shredix.log");
    XLog::Write("nowhere");
    XLog::WriteError("nowhere", 5);
    EXPECT_FALSE(Exists(dir / "missing"));
}

TEST(XLogFormat, DateIsMonthDayTwoDigitYear) {
    struct {
        WORD year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    } cases[] = {
        {2026, 1, 5, 0, 0, 0, "01/05/26", "00:00:00"},
        {1999, 12, 31, 23, 59, 59, "12/31/99", "23:59:59"},
        {2000, 2, 29, 9, 7, 3, "02/29/00", "09:07:03"},
    };
    for (const auto& c : cases) {
        SYSTEMTIME t = {};
        t.wYear = c.year;
        t.wMonth = c.month;
        t.wDay = c.day;
        t.wHour = c.hour;
        t.wMinute = c.minute;
        t.wSecond = c.second;
        EXPECT_EQ(XLog::FormatDate(t), c.date);
        EXPECT_EQ(XLog::FormatTime(t), c.time);
    }
}
