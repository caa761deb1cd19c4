// Step 2's "Preview...": the window's list shows row for row what Copy puts
// on the clipboard, and a preview that cannot start says why and saves nothing.
#include "WizardDriver.h"

#include <commctrl.h>

#include "support/PreviewStandIn.h"

using namespace wizardtest;

namespace {

const char kPreviewCaption[] = "Shredix Auto-Cleaner Preview";

HWND Preview() { return Dialog(kPreviewCaption); }
std::string PreviewText(int id) { return WindowText(GetDlgItem(Preview(), id)); }
bool StatusStartsWith(const char* start) { return Preview() && PreviewText(IDC_PREVIEW_STATUS).rfind(start, 0) == 0; }

// The rows of the list as the list view gives them: cells separated by tabs,
// empty cells at the end left out.
std::string ListedRows() {
    HWND list = GetDlgItem(Preview(), IDC_PREVIEW_LIST);
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::string text;
    for (int row = 0; row < rows; ++row) {
        std::string cells[3];
        for (int column = 0; column < 3; ++column) {
            char cell[1024] = {};
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = cell;
            item.cchTextMax = sizeof cell;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            cells[column] = cell;
        }
        std::string line = cells[0];
        if (!cells[1].empty() || !cells[2].empty()) line += "\t" + cells[1];
        if (!cells[2].empty()) line += "\t" + cells[2];
        text += line + "\r\n";
    }
    return text;
}

using testsupport::ClipboardText;

// So that no earlier copy can pass for the window's.
void EmptyTheClipboard() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

void PressInPreview(int id) {
    PostMessageA(Preview(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Preview(), id)));
}

std::vector<Step> ToStep2() { return {OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2)}; }

}  // namespace

class PreviewWindow : public WizardTest {};

// The list view's rows, the total line and the status line are the text that
// Copy puts on the clipboard.
TEST_F(PreviewWindow, ListShowsWhatCopyPutsOnTheClipboard) {
    ASSERT_TRUE(testsupport::InstallPreviewStandIn(install.path(), "short"));
    std::string rows, total, status, copied;
    std::vector<Step> steps = ToStep2();
    for (Step step : std::vector<Step>{
             Do([] { Click(IDC_PREVIEW); }), Until([] { return StatusStartsWith("Complete"); }),
             Do([&] {
                 rows = ListedRows();
                 total = PreviewText(IDC_PREVIEW_TOTAL);
                 status = PreviewText(IDC_PREVIEW_STATUS);
             }),
             Do([] { EmptyTheClipboard(); }), Do([] { PressInPreview(IDC_PREVIEW_COPY); }), Pause(),
             Do([&] { copied = ClipboardText(); }),
             Do([] { PressInPreview(IDCANCEL); }), Until([] { return Preview() == nullptr; }),
             Do([] { Press(PSBTN_CANCEL); })})
        steps.push_back(step);
    Script script(steps);
    RunWizard(script);

    EXPECT_NE(rows.find("My Temporary Files\t2.0 MB\t3 files, 1 folder, 1 link, 1 log line\r\n"), std::string::npos)
        << rows;
    EXPECT_EQ(copied, rows + total + "\r\n" + status + "\r\n");
}

// Without an installation folder, or without the program in it, the window
// says why nothing is listed; the unsaved tick stays unsaved and the shell is
// not asked to start anything.
TEST_F(PreviewWindow, StartFailureIsShownAndNothingIsSaved) {
    const std::string unchanged = " Nothing has been saved or destroyed.";
    const struct {
        bool installed;
        std::string status;
    } cases[] = {
        {false, "The preview could not be started: Shredix has no installation folder on this computer." + unchanged},
        {true, "The preview could not be started: " + (install / "SHREDIX.EXE") + " does not exist." + unchanged},
    };
    for (const auto& c : cases) {
        DeleteProfile();
        SetNumber("My Run History", 0);
        const auto before = ProfileValues();
        if (c.installed) {
            SetInstallFolder(install.path());
        } else {
            ClearInstallFolder();
            theProfile.appPath.clear();
        }
        std::string status, button;
        std::vector<Step> steps = ToStep2();
        for (Step step : std::vector<Step>{
                 Do([] { Click(IDC_RUN_HISTORY); }), Pause(), Do([] { Click(IDC_PREVIEW); }),
                 Until([] { return Preview() != nullptr; }), Pause(),
                 Do([&] {
                     status = PreviewText(IDC_PREVIEW_STATUS);
                     button = PreviewText(IDCANCEL);
                 }),
                 Do([] { PressInPreview(IDCANCEL); }), Until([] { return Preview() == nullptr; }),
                 Do([] { Press(PSBTN_CANCEL); })})
            steps.push_back(step);
        Script script(steps);
        RunWizard(script);

        EXPECT_EQ(status, c.status);
        EXPECT_EQ(button, "Close");
        EXPECT_EQ(ProfileValues(), before);
        EXPECT_TRUE(ShellRecorder::Calls().empty());
    }
}
