#include <gtest/gtest.h>

#include <cstring>

#include <shlobj.h>

#include "shredix/engine/ExactNames.h"
#include "shredix/engine/FileIdentity.h"
#include "shredix/engine/Platform.h"
#include "shredix/engine/Shredix.h"
#include "shredix/engine/TargetResolver.h"
#include "support/TestFiles.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

WIN32_FIND_DATAA Entry(const char* name, const char* shortName) {
    WIN32_FIND_DATAA entry = {};
    std::strcpy(entry.cFileName, name);
    std::strcpy(entry.cAlternateFileName, shortName);
    return entry;
}

std::string Full(const std::string& path) {
    char full[MAX_PATH];
    GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

}  // namespace

TEST(ExactNames, DeviceNamesWithOrWithoutExtension) {
    struct {
        const char* text;
        bool device;
    } names[] = {
        {"CON", true},      {"con", true},         {"Con.txt", true},  {"NUL .txt", true},
        {"aux.tar.gz", true}, {"COM1", true},      {"lpt9.log", true}, {"CONOUT$", true},
        {"COM0", false},    {"COM10", false},      {"CONSOLE", false}, {"xnul", false},
        {"nullify", false}, {"Привет.txt", false},
    };
    for (const auto& n : names) EXPECT_EQ(IsReservedDeviceName(n.text), n.device) << n.text;

}

TEST(ExactNames, FoundNamesAreGivenExactlyOrNotAtAll) {
    // The 9x family has no literal form: there such a name has no exact way.
    const bool nt = !IsNotNtPlatform();
    const std::string literalFolder = nt ? "\\\\?\\" + Full("C:\\d\\") : std::string();
    struct {
        const char* name;
        const char* shortName;
        std::string expected;
    } cases[] = {
        {"plain.txt", "", "C:\\d\\plain.txt"},
        {"Привет.txt", "____~Y3L.TXT", "C:\\d\\Привет.txt"},  // the code page shows it
        {"??????.txt", "____~Y3L.TXT", "C:\\d\\____~Y3L.TXT"},  // it does not: the short name
        {"a*b", "A_B~~GMW", "C:\\d\\A_B~~GMW"},                   // no name can hold '*'
        // The literal form first (exact by itself); the short name on the 9x family.
        {"secret.", "SECR~ZZS", nt ? literalFolder + "secret." : "C:\\d\\SECR~ZZS"},
        {"secret.", "", nt ? literalFolder + "secret." : ""},
        {"trail ", "", nt ? literalFolder + "trail " : ""},
        {"nul.txt", "", nt ? literalFolder + "nul.txt" : ""},
        {"a?b", "", ""},                                          // no exact way
    };
    ExactEntry folder{"C:\\d", "C:\\d"};
    for (const auto& c : cases) {
        ExactEntry child;
        const bool exact = ChildEntry(folder, Entry(c.name, c.shortName), child);
        EXPECT_EQ(exact ? child.path : std::string(), c.expected) << c.name;
        // Where the handle must lead: the folder and the long name, never the
        // spelling used to reach it (a '?' names nothing).
        EXPECT_EQ(child.final, std::strchr(c.name, '?') ? "" : std::string("C:\\d\\") + c.name)
            << c.name;
    }
    for (const char* name : {"a?b", "a*b", "secret.", "trail ", "nul.txt", "COM3"}) {
        EXPECT_TRUE(NeedsExactForm(name)) << name;
    }
    for (const char* name : {"plain.txt", "Привет.txt", ".hidden", "a b"}) {
        EXPECT_FALSE(NeedsExactForm(name)) << name;
    }
}

TEST(ExactNames, LastNameUsableAsItIs) {
    EXPECT_TRUE(LastNameIsExact("C:\\a\\ok.txt"));
    EXPECT_FALSE(LastNameIsExact("C:\\a\\secret."));
    EXPECT_TRUE(LastNameIsExact("\\\\?\\C:\\a\\secret."));
    EXPECT_FALSE(LastNameIsExact("C:\\a\\b?c"));
    EXPECT_FALSE(LastNameIsExact("\\\\?\\C:\\a\\b?c"));
    EXPECT_FALSE(LastNameIsExact("C:\\a\\nul"));
    EXPECT_FALSE(LastNameIsExact("C:\\a\\"));
}

TEST(ExactNames, QuotesAroundTheWholeArgumentOnly) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"C:\\a b.txt\"", "C:\\a b.txt"}, {"\"D:\\\"", "D:\\"}, {"\"a\"b\"", "\"a\"b\""},
        {"\"\"", "\"\""},                   {"\"x", "\"x"},      {"x\"", "x\""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutEnclosingQuotes(c.in), c.out) << c.in;
}

TEST(ExactNames, WalksReachNamesTheNarrowFunctionsChange) {
    // Each name here is reached through another spelling; reaching it by its
    // plain name would miss it (or hit "secret", or the NUL device).
    if (IsNotNtPlatform()) GTEST_SKIP() << "the 9x family refuses names without a short form";
    TempDir dir;
    const std::string literal = "\\\\?\\" + dir.path();
    CreateDirectoryA((dir / "named").c_str(), nullptr);
    CreateDirectoryA((dir / "other").c_str(), nullptr);
    for (const char* name : {"secret.", "secret", "nul.txt", "trail ", "Ελληνικά.txt"}) {
        ASSERT_TRUE(WriteBytes(literal + "\\named\\" + name, name)) << name;
        ASSERT_TRUE(WriteBytes(literal + "\\other\\" + name, "keep")) << name;
    }
    Shredix engine;
    EXPECT_TRUE(engine.DestroyItem(dir / "named", 1, true));
    EXPECT_FALSE(Exists(dir / "named"));
    for (const char* name : {"secret.", "secret", "nul.txt", "trail ", "Ελληνικά.txt"}) {
        EXPECT_EQ(ReadBytes(literal + "\\other\\" + name), "keep") << name;
    }
}

TEST(ExactNames, FileWithAnotherNameIsNotOverwritten) {
    TempDir dir;
    CreateDirectoryA((dir / "named").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(dir / "named\\shared.bin", "shared data"));
    ASSERT_TRUE(CreateHardLinkA((dir / "elsewhere.bin").c_str(), (dir / "named\\shared.bin").c_str(),
                                nullptr));
    Shredix engine;
    EXPECT_EQ(engine.DestroyFile(dir / "named\\shared.bin", 3), kHardLinkCode);
    EXPECT_FALSE(Exists(dir / "named\\shared.bin"));
    EXPECT_EQ(ReadBytes(dir / "elsewhere.bin"), "shared data");
}

// The profile's Pictures folder links into the user's home in a Wine prefix;
// a location given with a final separator ("...\\Pictures\\") is the same link.
TEST(ExactNames, ALinkGivenWithAFinalSeparatorIsStillALink) {
    char pictures[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, pictures), S_OK);
    const DWORD attributes = GetFileAttributesA(pictures);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        GTEST_SKIP() << pictures << " is no link here";
    }
    const std::string target = LinkTarget(pictures);
    ASSERT_TRUE(WriteBytes(target + "\\kept by the link.txt", "the user's own"));
    Shredix engine;
    int count = 0;
    EXPECT_TRUE(engine.CountItems(std::string(pictures) + "\\", count));
    EXPECT_EQ(count, 1);  // one item, which is left
    EXPECT_TRUE(engine.DestroyItem(std::string(pictures) + "\\", 1, false));
    EXPECT_EQ(ReadBytes(target + "\\kept by the link.txt"), "the user's own");
    DeleteFileA((target + "\\kept by the link.txt").c_str());
}
