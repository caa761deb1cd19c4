#include <gtest/gtest.h>

#include "shredix/engine/Shredix.h"

TEST(DescribeError, FixedTextsCarryThePathUnchanged) {
    struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {2, "File c:\\x%s.txt was not found."},
        {4, "File c:\\x%s.txt could not be opened because there are too many open files."},
        {5, "Access to file c:\\x%s.txt was denied."},
        {6, "An invalid file handle was associated with file c:\\x%s.txt."},
        {16, "File c:\\x%s.txt could not be removed because it is the current directory."},
        {21, "The Drive is not ready.\nYou can not use Shredix with Read-Only devices, like CD-ROMs.\n"},
        {25, "Seek failed on file c:\\x%s.txt."},
        {132, "Seek failed on file c:\\x%s.txt."},
        {32, "A sharing violation occurred while accessing file c:\\x%s.txt."},
        {33, "A locking violation occurred while accessing file c:\\x%s.txt."},
        {161, "File c:\\x%s.txt contains an invalid path."},
        {1117, "A hardware I/O error was reported while accessing file c:\\x%s.txt."},
    };
    Shredix engine;
    for (const auto& c : cases) {
        std::string text;
        EXPECT_FALSE(engine.DescribeError(c.code, "c:\\x%s.txt", text));
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(DescribeError, OtherCodesUseTheSystemText) {
    Shredix engine;
    std::string text;
    EXPECT_FALSE(engine.DescribeError(3, "C:\\a", text));
    EXPECT_EQ(text, "File C:\\a can not be processed due to error (0x3):\n" + SystemErrorText(3));
    EXPECT_FALSE(SystemErrorText(3).empty());

    EXPECT_FALSE(engine.DescribeError(0xDEAD, "C:\\a", text));
    EXPECT_EQ(text, "File C:\\a can not be processed due to error (0xdead):\n");
}

TEST(DescribeError, SuccessHasNoText) {
    Shredix engine;
    std::string text = "stale";
    EXPECT_TRUE(engine.DescribeError(0, "C:\\a", text));
    EXPECT_TRUE(text.empty());
}

TEST(DescribeError, LongestPathIsNotCut) {
    Shredix engine;
    const std::string path = "C:\\" + std::string(256, 'p');
    std::string text;
    engine.DescribeError(1117, path, text);
    EXPECT_NE(text.find(path + "."), std::string::npos);
}
