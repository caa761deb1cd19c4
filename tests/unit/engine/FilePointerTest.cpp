#include <gtest/gtest.h>

#include "common/Owners.h"
#include "shredix/engine/FilePointer.h"
#include "support/TestFiles.h"

using testsupport::TempDir;

// Offsets past 4 GiB, and the one whose low half reads like SetFilePointer's
// failure value, travel whole; a file's length past 4 GiB too (made by moving
// the end, which writes nothing on a file system with holes).
TEST(FilePointer, OffsetsAndLengthsPastFourGigabytes) {
    TempDir dir;
    sx::UniqueFile file(CreateFileA((dir / "big.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    for (const ULONGLONG offset : {0ull, 0xFFFFFFFFull, 0x100000000ull, 0x1FFFFFFFFull, 0x123456789ull}) {
        ASSERT_TRUE(SetFilePosition(file.get(), offset)) << offset;
        ULONGLONG at = 0;
        ASSERT_TRUE(GetFilePosition(file.get(), at));
        EXPECT_EQ(at, offset);
    }
    ASSERT_TRUE(SetFilePosition(file.get(), 0x1FFFFFFFFull));
    ASSERT_TRUE(SetEndOfFile(file.get()));
    ULONGLONG length = 0;
    ASSERT_TRUE(GetFileLength(file.get(), length));
    EXPECT_EQ(length, 0x1FFFFFFFFull);
}

TEST(FilePointer, FailuresAreReported) {
    ULONGLONG value = 7;
    EXPECT_FALSE(GetFilePosition(INVALID_HANDLE_VALUE, value));
    EXPECT_FALSE(GetFileLength(INVALID_HANDLE_VALUE, value));
    EXPECT_FALSE(SetFilePosition(INVALID_HANDLE_VALUE, 10));
    EXPECT_EQ(value, 7u);
    TempDir dir;
    sx::UniqueFile file(CreateFileA((dir / "f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    // An offset that would be negative as a signed number.
    EXPECT_FALSE(SetFilePosition(file.get(), 0x8000000000000000ull));
}
