// The texts of Shredix's own dialogs fit their controls in the dialogs' font
// ("MS Sans Serif" 8); what the program puts in at run time is not looked at.
#include <gtest/gtest.h>

#include <windows.h>

#include "shredix/ui/resource.h"
#include "support/DialogTexts.h"

TEST(ShredixDialogTexts, EveryTextFitsItsControl) {
    for (const int dialog : {IDD_CONFIRM, IDD_MESSAGE}) {
        const std::vector<std::string> cuts = dialogtexts::CutOffTexts(dialog);
        EXPECT_TRUE(cuts.empty()) << "dialog " << dialog << ":" << dialogtexts::Lines(cuts);
    }
}
