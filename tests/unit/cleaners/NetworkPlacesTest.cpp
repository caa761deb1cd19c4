/*
 * Checks that clearing network places does nothing while its option is off, and with it on empties
 * the NetHood folder but keeps the folder itself and a similarly named file next to it.
 */
#include <gtest/gtest.h>

#include "support/AppFixture.h"

using testsupport::CountEntries;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

class NetworkPlaces : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        folder = config.GetNetHoodFolder();
        ASSERT_FALSE(folder.empty());
        Shredix::FolderPart(folder, parent);
        // Appended with no separator, so this relies on FolderPart leaving the trailing backslash
        // on parent.
        bystander = parent + "Network Shortcuts.txt";
    }
    void TearDown() override {
        DeleteFileA(bystander.c_str());
        AppFixture::TearDown();
    }
    std::string folder, parent, bystander;
};

TEST_F(NetworkPlaces, TheFolderIsEmptiedAndKept) {
    // The result is ignored because the folder may already exist; it must precede Share, as
    // CreateDirectoryA makes one level only.
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\Share").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(folder + "\\Share\\target.lnk", "\\\\server\\share"));
    ASSERT_TRUE(WriteBytes(folder + "\\Place.lnk", "\\\\server\\place"));
    ASSERT_TRUE(WriteBytes(bystander, "similar name beside the folder"));

    config.cleanNetworkPlaces = FALSE;
    EXPECT_TRUE(app->ClearNetworkPlaces());
    // Two, not three: Share and Place.lnk count, the nested target.lnk does not.
    ASSERT_EQ(CountEntries(folder), 2) << "not selected: untouched";

    config.cleanNetworkPlaces = TRUE;
    EXPECT_TRUE(app->ClearNetworkPlaces());
    EXPECT_TRUE(Exists(folder));
    EXPECT_EQ(CountEntries(folder), 0);
    EXPECT_EQ(ReadBytes(bystander), "similar name beside the folder");
    EXPECT_EQ(LogBody(), "");
}
