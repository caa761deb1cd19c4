// What the wizard hands the main program for a preview (the settings) and
// what comes back (the records): both survive the trip exactly, and text that
// is not theirs is refused rather than half taken.
#include <gtest/gtest.h>

#include <string>

#include "profile/PreviewRecord.h"
#include "profile/SettingsText.h"
#include "profile/ShredixConfig.h"

namespace {

TEST(PreviewRecords, EveryKindAndAwkwardTextSurviveTheLine) {
    // The awkward texts aim at the framing: a detail containing the tab that separates fields, a
    // log text with real line breaks beside a literal backslash and n, and a number above
    // 4294967295 that 32 bits would cut short.
    const PreviewRecord cases[] = {
        {PreviewKind::File, "C:\\a\\b.txt", 12345678901ULL, ""},
        {PreviewKind::Value, "HKEY_CURRENT_USER\\Software\\x", 0, "url\t1"},
        {PreviewKind::Log, "line one\r\nline two\\n not an escape", 0, ""},
        {PreviewKind::Records, "C:\\p\\places.sqlite", 42, "visits"},
        {PreviewKind::Group, "", 0, ""},
        {PreviewKind::End, "", 1, ""},
    };
    for (const PreviewRecord& record : cases) {
        const std::string line = FormatPreviewRecord(record);
        ASSERT_EQ('\n', line.back());
        // A raw newline inside the record would split it in two for a reader that takes one line
        // at a time.
        EXPECT_EQ(std::string::npos, line.substr(0, line.size() - 1).find('\n')) << line;
        PreviewRecord back;
        // The parser expects the line without its closing newline, so the caller has to strip it
        // first.
        ASSERT_TRUE(ParsePreviewRecord(line.substr(0, line.size() - 1), back)) << line;
        EXPECT_EQ(record.kind, back.kind);
        EXPECT_EQ(record.text, back.text);
        EXPECT_EQ(record.number, back.number);
        EXPECT_EQ(record.detail, back.detail);
    }
}

// A good line is a known kind letter, a number, a text and a detail, parted by exactly three tabs.
// The rows break this one way at a time: "F\t1\ta" has three fields, the next has five, 1x is no
// number, and \q and a lone backslash are no escapes.
TEST(PreviewRecords, LinesThatAreNotRecordsAreRefused) {
    for (const char* line : {"", "F", "X\t1\ta\tb", "F\t\ta\tb", "F\t1\ta", "F\t1\ta\tb\tc",
                             "F\t1x\ta\tb", "F\t1\ta\\q\tb", "F\t1\ta\\\tb"}) {
        PreviewRecord record;
        EXPECT_FALSE(ParsePreviewRecord(line, record)) << line;
    }
}

TEST(SettingsText, TheWizardsSettingsArriveAsTheyWere) {
    ShredixConfig sent;
    sent.confirm = FALSE;
    sent.closeBrowser = TRUE;
    sent.passes = 7;
    sent.cleanCookies = TRUE;
    sent.cleanRunHistory = TRUE;
    sent.cleanTempFiles = FALSE;
    // The second item contains an equals sign, so a value has to run on past any later one.
    sent.customItems = {"W:\\custom\\*.bak", "C:\\a=b\\folder"};
    sent.wipeDrives = {"V:"};

    ShredixConfig received;
    // The received list must replace this stored item, leaving two items and not three.
    received.customItems = {"D:\\stored"};
    ASSERT_TRUE(ReadSettingsText(SettingsText(sent), received));
    EXPECT_EQ(SettingsText(sent), SettingsText(received));
    EXPECT_EQ(sent.customItems, received.customItems);
    EXPECT_EQ(7, received.passes);
    EXPECT_TRUE(received.cleanRunHistory);
    EXPECT_FALSE(received.cleanTempFiles);
}

TEST(SettingsText, TextThatIsNotSettingsChangesNothing) {
    const char* const texts[] = {
        "Confirm=1\n",                      // no empty line at the end
        "Unknown=1\n\n",                    // a name it does not know
        "Confirm=2\n\n",                    // a flag is 0 or 1
        "Passes=many\n\n",
        "Folder2=C:\\x\n\n",                // a list starts at 1
        "Wipe Disk  1:=C:\nWipe Disk  3:=D:\n\n",
        "=1\n\n",
    };
    for (const char* text : texts) {
        ShredixConfig config;
        // Values set beforehand reveal a reader that clears or fills fields before it has accepted
        // the whole text.
        config.confirm = TRUE;
        config.passes = 3;
        config.customItems = {"C:\\kept"};
        EXPECT_FALSE(ReadSettingsText(text, config)) << text;
        EXPECT_TRUE(config.confirm) << text;
        EXPECT_EQ(3, config.passes) << text;
        EXPECT_EQ(1u, config.customItems.size()) << text;
    }
}

}  // namespace
