#include <gtest/gtest.h>

#include <string>

#include "shredix/engine/NamePattern.h"
#include "shredix/engine/Platform.h"
#include "shredix/engine/Shredix.h"
#include "shredix/engine/TargetResolver.h"
#include "support/TestFiles.h"

using testsupport::InWorkFolder;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;


// What a text may say before any drive is looked at: relative and
// drive-relative forms only on the command line, never a drive, a device, a
// stream or a wildcard before the last name.
TEST(TargetResolver, FormsEachSourceAccepts) {
    const std::string tooLong = "C:\\" + std::string(300, 'a');
    const struct {
        std::string text;
        bool argument;  // accepted on the command line
        bool item;      // accepted as a stored item
    } cases[] = {
        {"C:\\dir\\file.txt", true, true},
        {"C:/dir/file.txt", true, true},
        {"C:\\dir\\*.tmp", true, true},
        {"\\\\server\\share\\x", true, true},
        {"\\\\?\\C:\\dir\\nul.txt", true, true},   // the literal form names the file
        {"\\\\?\\UNC\\server\\share\\x", true, true},
        {"Y:", true, false},                       // a drive on the command line (the wiper)
        {"Y:name", true, false},                   // drive-relative: the drive's current folder
        {".", true, false},
        {"..\\", true, false},
        {"*.*", true, false},
        {"\\dir", true, false},                    // the current drive's root
        {"C:\\", true, false},
        {"C:\\dir\\..", true, false},
        {"C:\\*", false, false},                   // every entry of a drive
        {"C:\\*.*", false, false},
        // Any other pattern of wildcards and dots alone at a root takes it all too.
        {"C:\\?*", false, false},
        {"C:\\*?", false, false},
        {"C:\\?", false, false},
        {"C:\\.*", false, false},
        {"C:\\*.?*", false, false},
        {"C:/dir/../??*", false, false},
        {"\\\\?\\C:\\?*", false, false},
        {"\\\\server\\share\\?*", false, false},
        {"C:\\?*.tmp", true, true},                // a pattern that names something
        {"C:\\dir\\?*", true, true},             // not at the root
        {"C:\\dir\\*\\x", false, false},
        {"C:\\dir\\nul.txt", false, false},
        {"C:\\COM1\\x", false, false},
        {"\\\\.\\C:", false, false},
        {"//./PhysicalDrive0", false, false},
        // The device namespace in every mix of separators, and nothing
        // outside the drive letters.
        {"\\/.\\W:\\x", false, false},
        {"/\\.\\W:\\x", false, false},
        {"/\\./W:/x", false, false},
        {"\\/./unix/tmp/o.txt", false, false},
        {"\\\\?\\UNC\\.\\W:\\x", false, false},
        {"\\\\?\\unix\\tmp\\o.txt", false, false},
        {"\\??\\unix\\tmp\\o.txt", false, false},
        {"/\\?/W:/x", true, true},                  // the literal form, in any separators
        {"C:\\dir\\file.txt:stream", false, false},
        {"C:\\dir\\a<b", false, false},
        {"\\\\server\\share", false, false},
        {"\\\\server", false, false},
        {"\\\\?\\dir", false, false},
        {"", false, false},
        {tooLong, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckTargetText(c.text, TargetSource::Argument).empty(), c.argument) << c.text;
        EXPECT_EQ(CheckTargetText(c.text, TargetSource::Item).empty(), c.item) << c.text;
    }
}

TEST(TargetResolver, EverySpellingOfADriveRootIsTheDrive) {
    for (const char* spelling : {"W:\\", "W:/", "W:\\\\", "W:\\.", "W:\\docs\\..", "W:/docs/../.",
                                 "\\\\?\\W:", "\\\\?\\W:\\.", "//?/W:/", "\\??\\W:\\"}) {
        const Target target = ResolveTarget(spelling, TargetSource::Argument);
        EXPECT_EQ(target.kind, TargetKind::DriveRoot) << spelling;
        EXPECT_EQ(target.drive, 'W') << spelling;
        EXPECT_EQ(ResolveTarget(spelling, TargetSource::Item).kind, TargetKind::Refused) << spelling;
    }
}

TEST(TargetResolver, TypedNamesNameOneEntryExactly) {
    TempDir dir;
    const bool nt = !IsNotNtPlatform();
    const std::string literal = "\\\\?\\" + dir.path();
    if (nt) {
        ASSERT_TRUE(WriteBytes(literal + "\\secret.", "dotted"));
    }
    ASSERT_TRUE(WriteBytes(dir / "secret", "plain"));
    ASSERT_TRUE(WriteBytes(dir / "Mixed Case.txt", "x"));
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(dir / "sub\\inner.txt", "inner"));

    auto resolve = [](const std::string& text, TargetSource source = TargetSource::Item) {
        return ResolveTarget(text, source);
    };
    // The narrow functions would drop the dot and reach "secret".
    if (nt) {
        const Target dotted = resolve(dir / "secret.");
        ASSERT_EQ(dotted.kind, TargetKind::File);
        EXPECT_EQ(ReadBytes(dotted.entry.path), "dotted") << dotted.entry.path;
    }
    EXPECT_EQ(resolve(dir / "secret").entry.path, dir / "secret");
    // Letter case aside, one candidate: it keeps the spelling it was given,
    // and its handle must lead to the entry's own name.
    const Target mixed = resolve(dir / "MIXED CASE.TXT");
    EXPECT_EQ(mixed.kind, TargetKind::File);
    EXPECT_EQ(mixed.entry.path, dir / "MIXED CASE.TXT");
    EXPECT_EQ(LeafOf(mixed.entry.final), "Mixed Case.txt");
    EXPECT_EQ(VerifyEntry(mixed.entry), EntryIdentity::Itself);
    EXPECT_EQ(resolve(dir / "missing.txt").kind, TargetKind::Missing);
    EXPECT_EQ(resolve(dir / "secret\\x").kind, TargetKind::Missing);
    EXPECT_EQ(resolve(dir / "sub\\..\\sub").kind, TargetKind::Folder);

    const Target pattern = resolve(dir / "sub\\*.txt");
    ASSERT_EQ(pattern.kind, TargetKind::Pattern);
    EXPECT_EQ(pattern.entry.path, dir / "sub");
    EXPECT_EQ(pattern.pattern, "*.txt");
}

// Relative forms on the command line are taken from the current folders,
// without the system reading the names (which would lose a trailing dot).
TEST(TargetResolver, RelativeArgumentsFromTheCurrentFolder) {
    TempDir dir;
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(dir / "sub\\doomed.bin", "x"));
    ASSERT_TRUE(WriteBytes(dir / "top.bin", "y"));
    InWorkFolder here(dir / "sub");

    EXPECT_EQ(ResolveTarget("doomed.bin", TargetSource::Argument).entry.path, dir / "sub\\doomed.bin");
    EXPECT_EQ(ResolveTarget("..\\top.bin", TargetSource::Argument).entry.path, dir / "top.bin");
    const std::string drive = dir.path().substr(0, 2);
    EXPECT_EQ(ResolveTarget(drive + "doomed.bin", TargetSource::Argument).entry.path,
              dir / "sub\\doomed.bin");
    const Target all = ResolveTarget("*.*", TargetSource::Argument);
    EXPECT_EQ(all.kind, TargetKind::Pattern);
    EXPECT_EQ(all.entry.path, dir / "sub");
    // A stored item never means "wherever the program happens to run".
    for (const char* item : {"doomed.bin", ".", "..\\", "*.*"}) {
        EXPECT_EQ(ResolveTarget(item, TargetSource::Item).kind, TargetKind::Refused) << item;
    }
    EXPECT_EQ(ResolveTarget(drive, TargetSource::Item).kind, TargetKind::Refused);
}

// The walks hand down where each handle must lead; a handle that leads
// elsewhere is not the entry.
TEST(TargetResolver, HandlesAreCheckedAgainstTheExactName) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir / "readme", "r"));
    ASSERT_TRUE(WriteBytes(dir / "other", "o"));
    const Target readme = ResolveTarget(dir / "readme", TargetSource::Item);
    ASSERT_EQ(readme.kind, TargetKind::File);
    EXPECT_EQ(VerifyEntry(readme.entry), EntryIdentity::Itself);

    // The same file expected under another letter case, or another name.
    ExactEntry upper = readme.entry;
    upper.final = upper.final.substr(0, upper.final.size() - 6) + "README";
    ExactEntry other = readme.entry;
    other.path = dir / "other";
    if (ExtendedFileApi::Get().getFinalPathNameByHandle) {
        EXPECT_EQ(VerifyEntry(upper), EntryIdentity::Link);
        EXPECT_EQ(VerifyEntry(other), EntryIdentity::Link);
        Shredix engine;
        EXPECT_EQ(engine.DestroyFile(dir / "readme", 1), 0u);
    }
}

// A pattern takes what its long names say: the short names the system also
// matches never widen it.
TEST(TargetResolver, PatternsMatchLongNamesOnly) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.doc", "thesis.doc", true},
        {"*.doc", "thesis.docx", false},  // short name THES~NHM.DOC
        {"*.tmp", "report.tmpl", false},
        {"*.tmp", "x.tmpdata", false},
        {"*.tmp", "data.tmp~", false},
        {"*.tmp", "A.TMP", true},         // letter case aside
        {"*.tmp", ".tmp", true},
        {"*", "anything", true},
        {"*.*", "noextension", true},
        {"*.*", "a.b.c", true},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*~", "data.tmp~", true},
        {"d?ta.*", "DATA.bin", true},
        {"caf\xc3\xa9.*", "CAF\xc3\x89.txt", true},  // case folding beyond ASCII
        {"??.txt", "\xf0\x9f\x98\x80.txt", false},   // one character, not two halves
        {"?.txt", "\xf0\x9f\x98\x80.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameMatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

// The walk lists the folder and matches names itself: a file whose short name
// fits the pattern while its long name does not is kept, byte for byte.
TEST(TargetResolver, PatternWalksKeepShortNameLookAlikes) {
    TempDir dir;
    const char* keep[] = {"thesis.docx", "report.tmpl", "x.tmpdata", "data.tmp~"};
    for (const char* name : keep) ASSERT_TRUE(WriteBytes(dir / name, std::string("kept ") + name));
    ASSERT_TRUE(WriteBytes(dir / "gone.tmp", "doomed"));
    ASSERT_TRUE(WriteBytes(dir / "old.doc", "doomed"));
    Shredix engine;
    int count = 0;
    EXPECT_TRUE(engine.CountItems(dir / "*.tmp", count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(engine.DestroyItem(dir / "*.tmp", 1, true));
    EXPECT_TRUE(engine.DestroyItem(dir / "*.doc", 1, true));
    EXPECT_FALSE(Shredix::PathExists(dir / "gone.tmp"));
    EXPECT_FALSE(Shredix::PathExists(dir / "old.doc"));
    for (const char* name : keep) EXPECT_EQ(ReadBytes(dir / name), std::string("kept ") + name) << name;
}
