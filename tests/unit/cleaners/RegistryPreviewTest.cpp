// The registry cleaners in a preview: each names its item, reports exactly
// the keys and values a run then removes, logs the lines the run logs, and
// changes nothing (no key, no value, no access rule).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/Format.h"
#include "shredix/cleaners/RegistryPreview.h"
#include "shredix/engine/Platform.h"
#include "support/AppFixture.h"
#include "support/LockedKey.h"
#include "unit/cleaners/PreviewRecording.h"
#include "unit/cleaners/TestKeys.h"

using testkeys::SetString;

namespace {

const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const std::string kBars =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";
const std::string kPlayer = "Software\\Microsoft\\MediaPlayer\\Player";
const std::string kIntelliForms = "Software\\Microsoft\\Internet Explorer\\IntelliForms";
const std::string kProvider = "Software\\Microsoft\\Protected Storage System Provider";
// The one data type whose key the AutoComplete case expects to go from the user's Data key; a
// second type is planted beside it and must stay.
const std::string kFormDataType = "e161255a-37c3-11d2-bcaa-00c04fd929db";
const std::string kShellLocal = "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell";
const std::string kShellRoaming = "Software\\Microsoft\\Windows\\Shell";
// Target of the links planted by the FindComputerLink case. It is also a watched key, so a cleaner
// that went through a link would change the snapshot.
const std::string kVictim = "Software\\Shredix Link Victim";

// Where the cleaners reach, and beside it: looked at before and after.
const std::vector<std::string> kWatched = {
    kExplorer,  "Software\\Microsoft\\Internet Explorer", "Software\\Microsoft\\MediaPlayer", kProvider,
    kShellLocal, kShellRoaming, kVictim};

// Every key and value below a key, the key included, links not followed:
// "K:<key>", "V:<key>|<name>=<data>", and "D:<key>=<access rules>".
void Snapshot(HKEY root, const std::string& path, std::set<std::string>& out) {
    // Expected findings are built with the same function, so snapshot entries and record texts can
    // be compared as plain strings.
    const std::string name = FullKeyName(root, path);
    sx::UniqueKey key;
    // REG_OPTION_OPEN_LINK opens a link key itself and not its target. Without it the target's
    // values would be listed a second time under the link's name.
    const LONG opened = RegOpenKeyExA(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, key.put());
    if (opened == ERROR_FILE_NOT_FOUND) return;
    // Entered for any result but "not found": a key that exists but refuses KEY_READ must still
    // count as present, or its removal would go unseen.
    out.insert("K:" + name);
    {
        sx::UniqueKey rules;
        // A second handle asks for READ_CONTROL alone, so the access rules can be recorded even
        // where the key refused KEY_READ above.
        if (RegOpenKeyExA(root, path.c_str(), REG_OPTION_OPEN_LINK, READ_CONTROL, rules.put()) == ERROR_SUCCESS) {
            std::vector<char> block(4096);
            DWORD size = static_cast<DWORD>(block.size());
            if (RegGetKeySecurity(rules.get(), DACL_SECURITY_INFORMATION, block.data(), &size) == ERROR_SUCCESS)
                out.insert("D:" + name + "=" + std::string(block.data(), size));
        }
    }
    // A key that could not be read keeps its K: entry, and its D: entry if the rules were
    // readable. What lies below it is missing from the snapshots before and after alike, so the
    // comparisons still hold.
    if (opened != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        char value[16384];
        BYTE data[16384];
        // Both sizes are set again in each round, because RegEnumValueA overwrites them with the
        // lengths it found; a short value would otherwise leave too little room for the next.
        DWORD valueSize = sizeof value, dataSize = sizeof data;
        if (RegEnumValueA(key.get(), i, value, &valueSize, nullptr, nullptr, data, &dataSize) != ERROR_SUCCESS) break;
        // Built with the explicit length, so zero bytes inside the data are kept and binary values
        // compare in full.
        out.insert("V:" + name + "|" + value + "=" + std::string(reinterpret_cast<char*>(data), dataSize));
    }
    // The names are gathered before the descent, so the enumeration by index is finished when the
    // recursion starts. The walk relies on index order nowhere else, as the set sorts the entries.
    std::vector<std::string> children;
    char child[256];
    for (DWORD i = 0; RegEnumKeyA(key.get(), i, child, sizeof child) == ERROR_SUCCESS; ++i) children.push_back(child);
    for (const std::string& c : children) Snapshot(root, path + "\\" + c, out);
}

std::set<std::string> Watched() {
    std::set<std::string> out;
    // A watched key that does not exist adds nothing, so a case need not plant all of them.
    for (const std::string& path : kWatched) Snapshot(HKEY_CURRENT_USER, path, out);
    return out;
}

// The keys and values of a snapshot that the records name: a key with
// everything below it, a value by its name.
std::set<std::string> Named(const std::set<std::string>& before, const RecordingSink& sink) {
    std::set<std::string> named;
    for (const PreviewRecord& record : sink.records) {
        for (const std::string& entry : before) {
            // Records name keys and values, not access rules. Gone leaves the D: entries out as
            // well, otherwise the two sets could not be equal.
            if (entry.compare(0, 2, "D:") == 0) continue;
            const std::string body = entry.substr(2);
            bool match = false;
            if (record.kind == PreviewKind::Key) {
                // The separator after the name decides: a record for "...\RunMRU" takes the key
                // itself, "...\RunMRU\Sub" and "...\RunMRU|a=...", but not "...\RunMRU Kept",
                // where a space follows.
                match = body == record.text || body.compare(0, record.text.size() + 1, record.text + "\\") == 0 ||
                        body.compare(0, record.text.size() + 1, record.text + "|") == 0;
            } else if (record.kind == PreviewKind::Value) {
                // The "=" closes the name, so a record for File1 would not also take a value
                // called File10. The data after it is not compared.
                const std::string value = record.text + "|" + record.detail + "=";
                match = entry[0] == 'V' && body.compare(0, value.size(), value) == 0;
            }
            if (match) named.insert(entry);
        }
    }
    return named;
}

// What was in the first snapshot and is not in the second (keys and values).
std::set<std::string> Gone(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::set<std::string> gone;
    // An entry holds the data too, so a value whose data changed counts as gone under its old
    // content. Entries that are new in the second snapshot are ignored here.
    for (const std::string& entry : before)
        if (entry.compare(0, 2, "D:") != 0 && !after.count(entry)) gone.insert(entry);
    return gone;
}

std::string Full(const std::string& path) { return FullKeyName(HKEY_CURRENT_USER, path); }

// One cleaner with the registry it meets and what its preview must say. The same flag, method and
// return value serve for the preview and for the run that follows it.
struct PreviewCase {
    const char* name;
    BOOL ShredixConfig::*flag;
    bool (ShredixApp::*cleaner)();
    // Fills the registry before the first snapshot. A failed ASSERT in it returns from the lambda
    // alone; the test body goes on and ends up marked as failed.
    std::function<void()> plant;
    std::vector<std::string> groups;
    // Compared as a whole list, so the order counts: the group first, then keys (K:) and values
    // (V:) in the order the cleaner reports them.
    std::vector<std::string> findings;
    // The empty default is found at position 0 of any text, so a case that leaves it out passes
    // this check without a special branch.
    const char* logged = "";  // a part of the log the preview gives (as the run does)
    bool done = true;         // what the cleaner returns, in the run and in the preview
};
void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.name; }

// Neighbours that must outlive every case. They lie below watched keys, so losing one that the
// preview did not name makes the sets of the test differ.
void PlantBystanders() {
    SetString(HKEY_CURRENT_USER, kExplorer + "\\RunMRU Kept", "a", "keep");
    SetString(HKEY_CURRENT_USER, kExplorer + "\\Advanced", "sx", "keep");
    SetString(HKEY_CURRENT_USER, kShellLocal + "\\Bags\\AllFolders", "a", "keep");
    // Begins with a digit but is not a number: the RecentFiles case removes the views 1 and 27 and
    // must leave this one.
    SetString(HKEY_CURRENT_USER, kShellLocal + "\\Bags\\1a", "a", "keep");
    SetString(HKEY_CURRENT_USER, kIntelliForms + " Kept", "a", "keep");
    SetString(HKEY_CURRENT_USER, kVictim + "\\5", "v", "not named");
    SetString(HKEY_CURRENT_USER, kVictim, "a", "not named");
}

}  // namespace

class RegistryPreview : public AppFixture, public testing::WithParamInterface<PreviewCase> {
protected:
    void TearDown() override {
        for (const std::string& key :
             {kExplorer + "\\RunMRU", kExplorer + "\\RunMRU Kept", kExplorer + "\\Doc Find Spec MRU",
              kExplorer + "\\FindComputerMRU", kExplorer + "\\TypedPaths", kExplorer + "\\RecentDocs",
              kExplorer + "\\ComDlg32\\OpenSavePidlMRU", kExplorer + "\\ComDlg32\\LastVisitedPidlMRU",
              kBars + "\\ContainingTextMRU", kBars + "\\FilesNamedMRU", kBars + "\\ComputerNameMRU",
              kIntelliForms, kIntelliForms + " Kept", kProvider, std::string("Software\\Microsoft\\MediaPlayer"),
              kShellLocal + "\\Bags", kShellLocal + "\\BagMRU", kVictim}) {
            // Both calls are made for each key, since a case that failed halfway may have left it
            // as a link or as an ordinary tree. The results are ignored, because the key may be
            // gone already.
            testkeys::DeleteUserLink(key);
            testkeys::RemoveTree(HKEY_CURRENT_USER, key);
        }
        // Explorer keeps its own settings in this key, so only the planted value is taken out and
        // the key stays.
        sx::UniqueKey advanced;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (kExplorer + "\\Advanced").c_str(), 0, KEY_SET_VALUE, advanced.put()) ==
            ERROR_SUCCESS)
            RegDeleteValueA(advanced.get(), "sx");
        AppFixture::TearDown();
    }
};

// Runs the cleaner twice on the same planted registry, first as a preview and then for real. The
// first run must leave everything as it was, or the second would not meet the state that the
// preview described.
TEST_P(RegistryPreview, ReportsWhatTheRunRemovesAndChangesNothing) {
    const PreviewCase& c = GetParam();
    if (IsNotNtPlatform()) GTEST_SKIP() << "the NT family's lists";
    PlantBystanders();
    c.plant();
    config.*c.flag = TRUE;
    // Taken after planting, as the base for both comparisons below: against the state after the
    // preview, and against the state after the run.
    const std::set<std::string> before = Watched();

    RecordingSink sink;
    {
        // The preview lasts as long as this object. The inner block ends it, so that the next call
        // of the same cleaner really removes.
        PreviewScope previewing(*app, sink);
        EXPECT_EQ((app.get()->*c.cleaner)(), c.done);
    }
    // Access rules are part of the snapshot, so a preview that opened a locked key by changing its
    // rules would fail here even with all keys and values in place.
    EXPECT_EQ(Watched(), before) << "the preview changed the registry";
    EXPECT_EQ(LogBody(), "") << "the preview wrote the log file";
    EXPECT_EQ(sink.Lines(PreviewKind::Group), c.groups);
    EXPECT_EQ(sink.Findings(), c.findings);
    EXPECT_NE(sink.LogText().find(c.logged), std::string::npos) << sink.LogText();

    EXPECT_EQ((app.get()->*c.cleaner)(), c.done);
    const std::set<std::string> after = Watched();
    // Equal sets rule out both mistakes: something removed that the preview did not name, and
    // something named that the run left.
    EXPECT_EQ(Named(before, sink), Gone(before, after)) << "what the preview named is what the run removed";
    // Two empty sets would also be equal, so a case whose planting had no effect could pass the
    // line above.
    EXPECT_FALSE(Gone(before, after).empty()) << "the case removes something";
    // The log was still empty after the preview, so it now holds the lines of the run alone. The
    // start and finish lines are taken off before the two texts are compared.
    EXPECT_EQ(sink.LogText(), WithoutStartAndFinish(LogBody()));
    // The comparison of the sets would also hold if preview and run agreed on removing a
    // neighbour, so two of them are read back directly.
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kVictim + "\\5", "v"), "not named");
    EXPECT_EQ(testkeys::ReadString(HKEY_CURRENT_USER, kExplorer + "\\RunMRU Kept", "a"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Cleaners, RegistryPreview,
    testing::Values(
        PreviewCase{"MediaPlayer", &ShredixConfig::cleanMediaPlayerList, &ShredixApp::ClearMediaPlayerLists,
                    [] {
                        // File2 is missing, so the findings end at File1; File3 and "Other" are
                        // planted but must not be reported.
                        for (const char* name : {"File0", "File1", "File3", "Other"})
                            SetString(HKEY_CURRENT_USER, kPlayer + "\\RecentFileList", name, name);
                        SetString(HKEY_CURRENT_USER, kPlayer + "\\RecentURLList", "URL0", "http://a.test/");
                        // The 300 characters end the URL list at its second entry: URL0 is the
                        // only value of this key in the findings.
                        SetString(HKEY_CURRENT_USER, kPlayer + "\\RecentURLList", "URL1", std::string(300, 'u'));
                    },
                    {"My Recent Media Player List"},
                    {"G:My Recent Media Player List", "V:" + Full(kPlayer + "\\RecentFileList") + "|File0",
                     "V:" + Full(kPlayer + "\\RecentFileList") + "|File1",
                     "V:" + Full(kPlayer + "\\RecentURLList") + "|URL0"}},
        PreviewCase{"FindFile", &ShredixConfig::cleanFindFileHistory, &ShredixApp::ClearFindFileHistory,
                    [] {
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\Doc Find Spec MRU", "a", "*.doc");
                        // Gets no finding of its own: the record for the list key stands for
                        // everything below it, and Named counts this key and its value through the
                        // separator test.
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\Doc Find Spec MRU\\Sub", "b", "deeper");
                        SetString(HKEY_CURRENT_USER, kBars + "\\FilesNamedMRU", "000", "letter");
                    },
                    {"My Find File History"},
                    {"G:My Find File History", "K:" + Full(kExplorer + "\\Doc Find Spec MRU"),
                     "K:" + Full(kBars + "\\FilesNamedMRU")}},
        // A list key that is a link goes as a link: what it leads to stays.
        PreviewCase{"FindComputerLink", &ShredixConfig::cleanFindComputerHistory,
                    &ShredixApp::ClearFindComputerHistory,
                    [] {
                        ASSERT_TRUE(testkeys::CreateUserLink(kExplorer + "\\FindComputerMRU", kVictim));
                        SetString(HKEY_CURRENT_USER, kBars + "\\ComputerNameMRU", "a", "SERVER");
                        // A link inside a list does get its own record, and it comes before the
                        // list key that holds it.
                        ASSERT_TRUE(testkeys::CreateUserLink(kBars + "\\ComputerNameMRU\\Inner", kVictim));
                    },
                    {"My Find Computer History"},
                    {"G:My Find Computer History", "K:" + Full(kExplorer + "\\FindComputerMRU"),
                     "K:" + Full(kBars + "\\ComputerNameMRU\\Inner"), "K:" + Full(kBars + "\\ComputerNameMRU")}},
        // The provider's form data opened to the user before it goes; the
        // other user's data and the other data types stay.
        PreviewCase{"AutoComplete", &ShredixConfig::cleanAutoComplete, &ShredixApp::ClearAutoComplete,
                    [] {
                        const std::string user = kProvider + "\\" + testkeys::CurrentUserSidText();
                        SetString(HKEY_CURRENT_USER, kIntelliForms + "\\SPW", "site", "saved password");
                        SetString(HKEY_CURRENT_USER, user + "\\Data\\" + kFormDataType + "\\Item", "v", "typed");
                        // Same user but another data type, and below it the same data type for
                        // another user: each differs from the expected key in one part of the
                        // path, so both parts must be checked.
                        SetString(HKEY_CURRENT_USER, user + "\\Data\\5e7e8100-9138-11d1-945a-00c04fc308ff", "v",
                                  "another data type");
                        SetString(HKEY_CURRENT_USER, kProvider + "\\S-1-5-21-9-9-9-9\\Data\\" + kFormDataType, "v",
                                  "someone else's");
                        // As the system leaves it: locked to all but its rules.
                        const std::string locked = "D:P(A;;0x60000;;;" + testkeys::CurrentUserSidText() + ")";
                        // The item and its parent are both locked. The run has to gain access on
                        // each level, while the preview must report the same key and leave both
                        // sets of rules alone.
                        for (const std::string& key : {user + "\\Data\\" + kFormDataType + "\\Item",
                                                       user + "\\Data\\" + kFormDataType})
                            ASSERT_TRUE(testkeys::SetDacl(HKEY_CURRENT_USER, key, locked)) << key;
                    },
                    {"My Auto-Complete History"},
                    {"G:My Auto-Complete History", "K:" + Full(kIntelliForms),
                     "K:" + Full(kProvider + "\\" + testkeys::CurrentUserSidText() + "\\Data\\" + kFormDataType)}},
        // Explorer's lists of the recent files: the dialogs' lists and the
        // numbered views of folders; the settings for all folders stay.
        PreviewCase{"RecentFiles", &ShredixConfig::cleanRecentFiles, &ShredixApp::ClearExplorerLists,
                    [] {
                        // Lies one level down, yet the finding names RecentDocs, since that list
                        // goes as a whole.
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\RecentDocs\\.docx", "0", "letter.docx");
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\ComDlg32\\OpenSavePidlMRU\\*", "0", "x");
                        SetString(HKEY_CURRENT_USER, kShellLocal + "\\BagMRU\\0", "0", "folder");
                        // Views are reported one by one, not as the Bags key, because AllFolders
                        // and 1a share that parent and stay. With 1 and 27 planted, the logged
                        // count is 2.
                        SetString(HKEY_CURRENT_USER, kShellLocal + "\\Bags\\1\\Shell", "v", "view");
                        SetString(HKEY_CURRENT_USER, kShellLocal + "\\Bags\\27", "v", "view");
                    },
                    {"My Recently Used Files"},
                    {"G:My Recently Used Files", "K:" + Full(kExplorer + "\\RecentDocs"),
                     "K:" + Full(kExplorer + "\\ComDlg32\\OpenSavePidlMRU"), "K:" + Full(kShellLocal + "\\BagMRU"),
                     "K:" + Full(kShellLocal + "\\Bags\\1"), "K:" + Full(kShellLocal + "\\Bags\\27")},
                    "Bags: folder views removed: 2; the settings for all folders are kept.\r\n"},
        // A list with a key inside that nobody may open: the keys before it
        // go, the list stays, and the log says so with the run's error code.
        PreviewCase{"TypedPathsPartly", &ShredixConfig::cleanRunHistory, &ShredixApp::ClearExplorerLists,
                    [] {
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\TypedPaths", "url1", "C:\\secret");
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\TypedPaths\\A", "v", "goes");
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\TypedPaths\\M", "v", "locked");
                        // Shows where the removal stops: A goes, M refuses with error 5 (access
                        // denied), and Z is not reached. Only A is in the findings, and the
                        // cleaner returns false both times.
                        SetString(HKEY_CURRENT_USER, kExplorer + "\\TypedPaths\\Z", "v", "stays");
                        // "D:P" is a protected list without entries: it grants access to nobody
                        // and takes over no rules from the parent key.
                        ASSERT_TRUE(testkeys::SetDacl(HKEY_CURRENT_USER, kExplorer + "\\TypedPaths\\M", "D:P"));
                    },
                    {"My Run History"},
                    {"G:My Run History", "K:" + Full(kExplorer + "\\TypedPaths\\A")},
                    "TypedPaths could not be removed. Error Code: 5\r\n",
                    false}),
    [](const testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });
