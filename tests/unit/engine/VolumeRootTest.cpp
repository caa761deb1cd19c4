#include <gtest/gtest.h>

#include "shredix/engine/NameSlack.h"

// The volume root told by the name alone, for systems without
// GetVolumePathNameA: drives and shares, with and without the literal prefix.
TEST(VolumeRootByName, DrivesAndSharesOnly) {
    const struct {
        const char* path;
        const char* root;
    } cases[] = {
        {"C:\\Data\\Old", "C:\\"},
        {"c:\\", "c:\\"},
        {"D:", "D:\\"},
        {"\\\\server\\share\\folder\\x", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\?\\E:\\deep\\folder", "\\\\?\\E:\\"},
        {"\\\\?\\UNC\\server\\share\\f", "\\\\?\\UNC\\server\\share\\"},
        // Nothing a volume can be told from.
        {"", ""},
        {"relative\\folder", ""},
        {"C:relative", ""},
        {"\\rooted\\folder", ""},
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"\\\\server\\\\share", ""},
        {"1:\\x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VolumeRootByName(c.path), c.root) << c.path;
}
