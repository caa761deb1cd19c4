// Every text of the wizard's pages, its schedule dialog and its preview fits its
// control in the dialog's font ("MS Sans Serif" 8): none is cut off or wrapped
// onto a line its control does not have.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "support/DialogTexts.h"
#include "wizard/resource.h"

TEST(WizardDialogTexts, EveryTextFitsItsControl) {
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    const struct {
        int id;
        const char* name;
    } dialogs[] = {{IDD_WELCOME, "Step 1"},      {IDD_CUSTOM_OPTIONS, "Step 2"}, {IDD_CUSTOM_ITEMS, "Step 3"},
                   {IDD_CUSTOM_DISKS, "Step 4"}, {IDD_FINISH, "Step 5"},         {IDD_SCHEDULE, "schedule"},
                   {IDD_PREVIEW, "preview"}};
    for (const auto& dialog : dialogs) {
        const std::vector<std::string> cuts = dialogtexts::CutOffTexts(dialog.id);
        EXPECT_TRUE(cuts.empty()) << dialog.name << ":" << dialogtexts::Lines(cuts);
    }
}
