#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/Owners.h"
#include "shredix/engine/PassBuffer.h"
#include "shredix/engine/Shredix.h"
#include "support/TestFiles.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

sx::UniqueFile OpenForWriting(const std::string& path) {
    return sx::UniqueFile(CreateFileA(path.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
}

}  // namespace

TEST(RandomBytes, MatchesTheRuntimeGeneratorLowByte) {
    // The C runtime's rand() is the same generator; its result is bits 16..30
    // of the state, so its low byte is the byte we take.
    for (unsigned seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        std::srand(seed);
        RandomBytes random(seed);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(random.Next(), static_cast<unsigned char>(std::rand() & 0xFF)) << seed;
        }
    }
}

TEST(PassBuffer, IsAlignedAndRepeatsOneBlockOfThePattern) {
    for (unsigned long long longest : {1ull, 32768ull, 100000ull, 5ull << 20}) {
        PassBuffer buffer(longest);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % PassBuffer::kAlignment, 0u);
        EXPECT_GE(buffer.capacity(), std::min<unsigned long long>(longest, PassBuffer::kLargest));
        EXPECT_LE(buffer.capacity(), PassBuffer::kLargest) << "memory stays flat";
        buffer.Fill(2, longest);
        EXPECT_EQ(buffer.size() % PassBuffer::kSize, 0u);
        EXPECT_GE(buffer.size(), std::min<unsigned long long>(longest, PassBuffer::kLargest));
        EXPECT_EQ(buffer.data()[0], 0xFF);
        EXPECT_EQ(buffer.data()[buffer.size() - 1], 0xFF);
        buffer.Fill(3, longest);
        for (size_t at = PassBuffer::kSize; at < buffer.size(); at += PassBuffer::kSize) {
            ASSERT_EQ(std::memcmp(buffer.data(), buffer.data() + at, PassBuffer::kSize), 0);
        }
    }
}

TEST(OverwriteRegion, OverwritesExactlyTheRegionFromTheCurrentPosition) {
    TempDir dir;
    const std::string path = dir / "region.bin";
    const std::string original(200000, 'M');
    ASSERT_TRUE(WriteBytes(path, original));

    const LONGLONG start = 1000;
    const ULONGLONG length = 100000;  // 3 chunks of 32768 and one of 1696
    {
        sx::UniqueFile file = OpenForWriting(path);
        ASSERT_TRUE(file);
        LARGE_INTEGER offset;
        offset.QuadPart = start;
        ASSERT_TRUE(SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN));
        ULONGLONG written = 0;
        EXPECT_TRUE(Shredix::OverwriteRegion(file.get(), length, written));
        EXPECT_EQ(written, length);
    }

    const std::string after = ReadBytes(path);
    ASSERT_EQ(after.size(), original.size()) << "the region is not padded or truncated";
    EXPECT_EQ(after.substr(0, start), original.substr(0, start));
    EXPECT_EQ(after.substr(start + length), original.substr(start + length));
    const std::string region = after.substr(start, length);
    // A random byte may be an 'M'; a run of them is the old contents.
    EXPECT_EQ(region.find(std::string(8, 'M')), std::string::npos);
    // The last pattern is one random block repeated from the region's start.
    EXPECT_EQ(region.substr(0, 1696), region.substr(3 * 32768, 1696));
    EXPECT_NE(region.find_first_not_of(region[0]), std::string::npos) << "random, not constant";
}

TEST(OverwriteRegion, EmptyRegionWritesNothingAndSucceeds) {
    TempDir dir;
    const std::string path = dir / "empty.bin";
    ASSERT_TRUE(WriteBytes(path, "keep"));
    sx::UniqueFile file = OpenForWriting(path);
    ULONGLONG written = 7;
    EXPECT_TRUE(Shredix::OverwriteRegion(file.get(), 0, written));
    EXPECT_EQ(written, 0u);
    file.reset();
    EXPECT_EQ(ReadBytes(path), "keep");
}

TEST(OverwriteRegion, FailsOnAHandleThatCannotBeWritten) {
    TempDir dir;
    const std::string path = dir / "ro.bin";
    ASSERT_TRUE(WriteBytes(path, std::string(5000, 'M')));
    sx::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ULONGLONG written = 0;
    EXPECT_FALSE(Shredix::OverwriteRegion(file.get(), 5000, written));
    file.reset();
    EXPECT_EQ(ReadBytes(path), std::string(5000, 'M'));
}
