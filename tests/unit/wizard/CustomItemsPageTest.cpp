// Step 3: Add and its folder rule, duplicates, Remove with a multiple
// selection, the lists kept on Back and Next, the folder browser and the
// open-file dialog.
#include "WizardDriver.h"

using namespace wizardtest;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

std::vector<Step> ToStep3() {
    return {OnPage(kStep1), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep2), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep3)};
}

std::vector<Step>& operator+=(std::vector<Step>& a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HWND List() { return Item(IDC_ITEM_LIST); }

std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageA(List(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[512] = {};
        SendMessageA(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

void SelectOnly(std::initializer_list<int> indexes) {
    SendMessageA(List(), LB_SETSEL, FALSE, -1);
    for (int index : indexes) SendMessageA(List(), LB_SETSEL, TRUE, index);
}

}  // namespace

class CustomItemsPage : public WizardTest {
protected:
    TempDir work;
};

// An existing folder becomes a pattern for its temporary files; patterns,
// missing paths and files are taken as typed; the same text twice is
// refused with the box keeping what was typed; letter case makes a new entry.
// What the Auto-Cleaner could not use safely is refused at once: a relative
// name (it would name whatever folder the run starts in), a drive, all of a
// drive, a device, a text too long to be stored.
TEST_F(CustomItemsPage, AddTurnsFoldersIntoPatternsAndRefusesDuplicates) {
    CreateDirectoryA((work / "Temp").c_str(), nullptr);
    WriteBytes(work / "file.txt", "f");
    struct Case {
        std::string typed;
        std::string added;    // empty: nothing added
        bool duplicate;
        bool refused = false;
    };
    const std::string tooLong = work / std::string(293 - work.path().size() - 1, 'x');
    const std::vector<Case> cases = {
        {work / "Temp", work / "Temp\\*.tmp", false},
        {work / "Temp\\", "", true},  // the same pattern again
        {work / "Temp/", work / "Temp/*.tmp", false},
        {work / "Temp\\*.*", work / "Temp\\*.*", false},
        {work / "missing", work / "missing", false},
        {work / "file.txt", work / "file.txt", false},
        {work / "TEMP\\*.*", work / "TEMP\\*.*", false},
        {"", "", false},
        {work / "missing", "", true},
        {"Y:", "", false, true},
        {"Y:notes.txt", "", false, true},
        {"*.*", "", false, true},
        {".", "", false, true},
        {"..\\", "", false, true},
        {"C:\\*.*", "", false, true},
        {"C:\\dir\\nul.txt", "", false, true},
        {tooLong, "", false, true},
    };
    struct Seen {
        std::vector<std::string> entries;
        std::string box, message;
    };
    std::vector<Seen> seen(cases.size());
    std::vector<Step> steps = ToStep3();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case c = cases[i];
        Seen* s = &seen[i];
        steps += {Do([c] { SetText(IDC_ITEM_TEXT, c.typed); }), Do([] { Click(IDC_ADD); })};
        if (c.duplicate || c.refused) steps.push_back(Answer("SXWizard", IDOK, &s->message));
        steps += {Pause(), Do([s] {
                      s->entries = Entries();
                      s->box = Text(IDC_ITEM_TEXT);
                  })};
    }
    steps.push_back(Do([] { Press(PSBTN_CANCEL); }));
    Script script(steps);
    RunWizard(script);

    std::vector<std::string> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].typed);
        if (!cases[i].added.empty()) expected.push_back(cases[i].added);
        EXPECT_EQ(seen[i].entries, expected);
        if (cases[i].refused) {
            EXPECT_EQ(seen[i].message.rfind(cases[i].typed + "\n\ncan not be added: ", 0), 0u)
                << seen[i].message;
        } else {
            EXPECT_EQ(seen[i].message, cases[i].duplicate ? "Item is already in the list!" : "");
        }
        EXPECT_EQ(seen[i].box, cases[i].duplicate || cases[i].refused ? cases[i].typed : "");
    }
}

// Remove deletes every selected entry and keeps the others in order; Back
// stores the list as Next does, and coming back shows it again; choosing an
// entry puts its text into the box.
TEST_F(CustomItemsPage, RemoveBackAndSelection) {
    for (int i = 1; i <= 6; ++i) SetString("Folder" + std::to_string(i), "C:\\item" + std::to_string(i));
    std::vector<std::string> afterRemove, stored, shownAgain;
    std::string box;
    std::vector<Step> steps = ToStep3();
    steps += {Do([] { SelectOnly({0, 2, 3, 5}); }), Do([] { Click(IDC_REMOVE); }), Pause(),
              Do([&] { afterRemove = Entries(); }),
              Do([] { Press(PSBTN_BACK); }), OnPage(kStep2), Do([&] { stored = theProfile.customItems; }),
              Do([] { Press(PSBTN_NEXT); }), OnPage(kStep3), Do([&] { shownAgain = Entries(); }),
              Do([] {
                  SelectOnly({1});
                  SendMessageA(List(), LB_SETCARETINDEX, 1, 0);
                  Notify(IDC_ITEM_LIST, LBN_SELCHANGE);
              }),
              Pause(), Do([&] { box = Text(IDC_ITEM_TEXT); }), Do([] { Press(PSBTN_NEXT); }), OnPage(kStep4),
              Do([] { Press(PSBTN_NEXT); }), OnPage(kStep5), Do([] { Press(PSBTN_FINISH); })};
    Script script(steps);
    RunWizard(script);

    const std::vector<std::string> kept = {"C:\\item2", "C:\\item5"};
    EXPECT_EQ(afterRemove, kept);
    EXPECT_EQ(stored, kept);
    EXPECT_EQ(shownAgain, kept);
    EXPECT_EQ(box, "C:\\item5");
    const auto values = ProfileValues();
    EXPECT_EQ(values.at("Folder1"), String("C:\\item2"));
    EXPECT_EQ(values.at("Folder2"), String("C:\\item5"));
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(values.count("Folder" + std::to_string(i)), 0u) << i;
}

namespace {

HWND BrowserTree() { return FindWindowExA(Dialog("Browse for Folder"), nullptr, "SysTreeView32", nullptr); }

std::string ItemText(HWND tree, HTREEITEM item) {
    char text[256] = {};
    TVITEMA info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    return text;
}

// The child of parent whose label contains the text (parent null: the root's children).
HTREEITEM Child(HWND tree, HTREEITEM parent, const char* text) {
    if (!parent) parent = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         item; item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        if (ItemText(tree, item).find(text) != std::string::npos) return item;
    }
    return nullptr;
}

void Choose(HTREEITEM item) { SendMessageA(BrowserTree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

}  // namespace

// The folder browser fills the box with the chosen folder's pattern (a
// drive's root without a doubled separator); a place without a path, or
// Cancel, leaves the box alone. Nothing is added before Add.
TEST_F(CustomItemsPage, FolderBrowserFillsTheItemBox) {
    std::vector<std::string> boxes;
    std::string title;
    auto browse = [] { return std::vector<Step>{Do([] { SetText(IDC_ITEM_TEXT, "typed"); }), Do([] { Click(IDC_BROWSE_FOLDER); }),
                                                Until([] { return BrowserTree() != nullptr; }), Pause()}; };
    auto note = [&] { return std::vector<Step>{Pause(), Do([&] { boxes.push_back(Text(IDC_ITEM_TEXT)); })}; };
    std::vector<Step> steps = ToStep3();
    steps += browse();
    steps += {Do([&] { title = WindowText(GetDlgItem(Dialog("Browse for Folder"), 14146)); }), Answer("Browse for Folder", IDOK)};
    steps += note();
    steps += browse();
    steps += {Do([] { Choose(Child(BrowserTree(), Child(BrowserTree(), nullptr, "My Computer"), "(C:)")); }), Pause(),
              Answer("Browse for Folder", IDOK)};
    steps += note();
    steps += browse();
    steps += {Do([] { Choose(Child(BrowserTree(), nullptr, "Trash")); }), Pause(), Answer("Browse for Folder", IDOK)};
    steps += note();
    steps += browse();
    steps += {Answer("Browse for Folder", IDCANCEL)};
    steps += note();
    steps += {Do([&] { boxes.push_back(std::to_string(Entries().size())); }), Do([] { Press(PSBTN_CANCEL); })};
    Script script(steps);
    RunWizard(script);

    EXPECT_EQ(title, "Please, select a folder:");
    const std::vector<std::string> expected = {theProfile.GetSpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\*.*", "C:\\*.*",
                                               "typed", "typed", "0"};
    EXPECT_EQ(boxes, expected);
}

namespace {

// Types names into the open-file dialog and presses Open.
Step OpenFiles(const std::string& names) {
    return [names] {
        HWND dialog = Dialog("Open");
        if (!dialog) return false;
        HWND box = GetDlgItem(dialog, 1148);  // the file name box
        HWND edit = box ? FindWindowExA(FindWindowExA(box, nullptr, "ComboBox", nullptr), nullptr, "Edit", nullptr) : nullptr;
        SetWindowTextA(edit ? edit : box, names.c_str());
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        return true;
    };
}

}  // namespace

// A double click opens the file dialog in the entry's folder; the files
// picked there are added in order, one already listed is skipped without a
// word. "Browse for File..." cancelled adds nothing.
TEST_F(CustomItemsPage, FileDialogAddsTheChosenFiles) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteBytes(work / name, name);
    SetString("Folder1", work / "a.txt");
    std::vector<std::string> afterPick, afterCancel;
    bool asked = true;
    std::vector<Step> steps = ToStep3();
    steps += {Do([] {
                  SelectOnly({0});
                  SendMessageA(List(), LB_SETCARETINDEX, 0, 0);
                  Notify(IDC_ITEM_LIST, LBN_DBLCLK);
              }),
              OpenFiles("\"c.txt\" \"a.txt\" \"b.txt\""), Pause(10),
              Do([&] {
                  afterPick = Entries();
                  asked = Dialog("SXWizard") != nullptr;
              }),
              Do([] { Click(IDC_BROWSE_FILE); }), Answer("Open", IDCANCEL), Pause(),
              Do([&] { afterCancel = Entries(); }), Do([] { Press(PSBTN_CANCEL); })};
    Script script(steps);
    RunWizard(script);

    const std::vector<std::string> expected = {work / "a.txt", work / "c.txt", work / "b.txt"};
    EXPECT_EQ(afterPick, expected);
    EXPECT_FALSE(asked);
    EXPECT_EQ(afterCancel, expected);
}
