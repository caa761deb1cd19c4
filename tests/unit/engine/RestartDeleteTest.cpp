#include <gtest/gtest.h>

#include "shredix/engine/RestartDelete.h"
#include "support/TestFiles.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

std::string ShortForm(const std::string& path) {
    char buffer[MAX_PATH] = {};
    GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return buffer;
}

class Wininit : public testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA((files / "Long Folder Name").c_str(), nullptr);
        first = files / "Long Folder Name\\index file.dat";
        second = files / "b.dat";
        WriteBytes(first, "1");
        WriteBytes(second, "2");
    }
    std::string Ini() const { return ReadBytes(windows / "WININIT.INI"); }
    std::string NulLines() const {
        return "NUL=" + ShortForm(first) + "\r\nNUL=" + ShortForm(second) + "\r\n";
    }

    TempDir windows;
    TempDir files;
    std::string first, second;
};

}  // namespace

TEST_F(Wininit, EmptyListTouchesNothing) {
    EXPECT_TRUE(ScheduleDeletesAtRestart({}));
    EXPECT_TRUE(AddWininitDeletes(windows.path(), {}));
    EXPECT_EQ(Ini(), "[rename]\r\n") << "an explicit call still writes the header";
}

TEST_F(Wininit, NewFileGetsHeaderAndShortForms) {
    EXPECT_TRUE(AddWininitDeletes(windows.path(), {first, second}));
    EXPECT_EQ(Ini(), "[rename]\r\n" + NulLines());
    EXPECT_EQ(ShortForm(first).find("Long Folder Name"), std::string::npos) << ShortForm(first);
}

TEST_F(Wininit, ExistingFilesKeepEveryOtherLine) {
    const std::string longLine = "Comment=" + std::string(1000, 'c');
    struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"header in another case, CRLF",
         "[boot]\r\nshell=x\r\n[Rename]\r\nNUL=C:\\OLD.TXT\r\n[other]\r\nk=v\r\n",
         "[boot]\r\nshell=x\r\n[Rename]\r\n" + NulLines() + "NUL=C:\\OLD.TXT\r\n[other]\r\nk=v\r\n"},
        {"LF line ends", "[rename]\nA=B\n", "[rename]\r\n" + NulLines() + "A=B\r\n"},
        {"no rename section", "[boot]\r\n" + longLine + "\r\n",
         "[boot]\r\n" + longLine + "\r\n[rename]\r\n" + NulLines()},
        {"last line without a break", "[rename]\r\nA=B", "[rename]\r\n" + NulLines() + "A=B\r\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(windows / "WININIT.INI", c.before);
        EXPECT_TRUE(AddWininitDeletes(windows.path(), {first, second})) << c.name;
        EXPECT_EQ(Ini(), c.after) << c.name;
        EXPECT_FALSE(Exists(windows / "WININIT.IN_")) << c.name;
        EXPECT_EQ(testsupport::CountEntries(windows.path()), 1) << c.name;
    }
}

TEST_F(Wininit, StaleKeptFileIsNeitherUsedNorLost) {
    WriteBytes(windows / "WININIT.INI", "[current]\r\nmine=1\r\n");
    WriteBytes(windows / "WININIT.IN_", "[stale]\r\n");
    EXPECT_TRUE(AddWininitDeletes(windows.path(), {second}));
    EXPECT_EQ(Ini(), "[current]\r\nmine=1\r\n[rename]\r\nNUL=" + ShortForm(second) + "\r\n");
    EXPECT_EQ(ReadBytes(windows / "WININIT.IN_"), "[stale]\r\n");
    EXPECT_EQ(testsupport::CountEntries(windows.path()), 2);
}

TEST_F(Wininit, PathThatIsGoneWritesNoLine) {
    DeleteFileA(first.c_str());
    EXPECT_TRUE(AddWininitDeletes(windows.path(), {first, second}));
    EXPECT_EQ(Ini(), "[rename]\r\nNUL=" + ShortForm(second) + "\r\n");
}

TEST_F(Wininit, UnwritableFolderFails) {
    EXPECT_FALSE(AddWininitDeletes(windows / "missing", {second}));
}

namespace {

std::string PendingRenames() {
    HKEY key = nullptr;
    std::string value;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        return value;
    }
    DWORD size = 0;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) ==
            ERROR_SUCCESS && size > 0) {
        value.resize(size);
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&value[0]), &size);
    }
    RegCloseKey(key);
    return value;
}

void ClearPendingRenames() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "PendingFileRenameOperations");
        RegCloseKey(key);
    }
}

}  // namespace

TEST(DelayedMoves, StopAtTheFirstPathThePlatformRefuses) {
    TempDir dir;
    WriteBytes(dir / "first.dat", "1");
    WriteBytes(dir / "third.dat", "3");
    ClearPendingRenames();
    // Wine records nearly any name; an empty one it refuses.
    const bool all = ScheduleDelayedMoves({dir / "first.dat", "", dir / "third.dat"});
    const std::string pending = PendingRenames();
    ClearPendingRenames();
    EXPECT_FALSE(all);
    EXPECT_NE(pending.find("first.dat"), std::string::npos);
    EXPECT_EQ(pending.find("third.dat"), std::string::npos);
    EXPECT_TRUE(Exists(dir / "first.dat")) << "nothing is removed before the restart";
}
