// What a multiple-selection open-file dialog hands back, taken apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wizard/framework/FileDialog.h"

// The offset is where the first file name begins, and it is 8 in the first two cases: after
// "C:\data\" in a full path, or after the zero that ends the folder "C:\data". A root folder keeps
// its own backslash, so joining must not add a second.
TEST(FileDialogSelection, OnePathOrFolderAndNames) {
    struct Case {
        std::string buffer;  // as the dialog fills it, zeros included
        size_t fileOffset;
        std::vector<std::string> paths;
    };
    const std::string two = std::string("C:\\data") + '\0' + "a.txt" + '\0' + "b c.txt" + '\0' + '\0';
    const std::string root = std::string("C:\\") + '\0' + "x.bin" + '\0' + '\0';
    const Case cases[] = {
        {std::string("C:\\data\\one.txt") + '\0' + '\0', 8, {"C:\\data\\one.txt"}},
        {two, 8, {"C:\\data\\a.txt", "C:\\data\\b c.txt"}},
        {root, 4, {"C:\\x.bin"}},
        {std::string(2, '\0'), 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wiz::SplitSelection(c.buffer.data(), c.buffer.size(), c.fileOffset), c.paths) << c.buffer;
    }
}
