// The main program's application object: the engine with the profile, the
// user interface and the log attached. It keeps the counters of the current
// operation, feeds the progress display, answers cancellation and decides
// what happens when a file cannot be destroyed.
#pragma once

#include <string>
#include <vector>

#include "profile/ShredixConfig.h"
#include "shredix/app/XLog.h"
#include "shredix/engine/Shredix.h"
#include "shredix/ui/ShredixUI.h"

struct _INTERNET_CACHE_ENTRY_INFOA;

// Returned by DestroyFile when the user stopped the run.
const DWORD kCancelCode = 10001;

// Logged when a failure is passed over because "UI" is off.
extern const char* const kNoInteractionLine;
// Logged once when "UI" is on and no window can be shown.
extern const char* const kNoDisplayLine;

// A path put into a one-"%s" message: upper-cased (a to z only), then formatted.
std::string FormatWithPath(const char* format, const std::string& path);

class ShredixApp : public Shredix {
public:
    ShredixApp(ShredixConfig& config, ShredixUI& ui, XLog& log);
    ~ShredixApp() override;

    DWORD DestroyFile(const std::string& path, int passes) override;
    bool OnVisit(const std::string& path) override;
    void BeginOperation(int mode, const char* title) override;
    void SetTotal(int count) override;
    void ReportProgress(int done, const std::string& text) override;
    void EndOperation(bool completed, const char* unit) override;
    bool CancelRequested() override;
    void NoteLinkLeft(const std::string& link, const std::string& target) override;
    void NoteFailure(const std::string& text) override;
    void CountNotDone() override;

    // Reads the profile (the Auto-Cleaner's items only `withItems`) and
    // starts COM for the progress dialog.
    bool Initialize(bool withItems = true);
    static bool CheckPathLength(const std::string& path);
    bool CheckPathExists(const std::string& path);
    // The same for an argument resolved already: shows and logs the message
    // when it names nothing that can be destroyed.
    bool CheckTargetExists(const Target& target);

    bool ConfirmCommand(const std::string& question, ItemList& items);
    bool ShredixPath(const std::string& path);
    bool ShredixPath(const Target& target);
    // With withTraceCleaners (the Auto-Cleaner) the trace cleaners run
    // inside the same operation, before its summary.
    bool ShredixItemList(ItemList& items, bool withTraceCleaners = false);
    // Paths the system keeps open, removed at the next restart.
    void AddRestartDelete(const std::string& path);
    bool ScheduleRestartDeletes();

    // The Auto-Cleaner (shredix/cleaners/AutoCleaner.cpp): the profile's
    // items, the trace cleaners, the drives and the removals at restart. With
    // noQuestions nothing is asked and no closing message is shown. The
    // result is that of the drive wipe when the cleaners ran, else false.
    bool RunAutoCleaner(bool noQuestions);
    // The cleaners of the traces that are not files, in the Auto-Cleaner's
    // order; each one that fails counts as an item not done. False when the
    // user stopped the run.
    bool RunTraceCleaners();

    // The Disk Wiper (DiskWiper.cpp): one drive from the command line, with
    // confirmation and Abort / Retry / Ignore; false only after Abort.
    bool RunDiskWiper(char driveLetter);
    // The Auto-Cleaner's drives, without questions; false only when an
    // exception ended it.
    bool ShredixDisksWipe();

    // The Auto-Cleaner's trace cleaners (shredix/cleaners/). Each decides from
    // the profile's item flags whether it has anything to do.
    // Asks the top-level windows of one class to close (BrowserWindows.cpp).
    bool CloseBrowserWindows(const char* windowClass);
    // Empties the network places folder and keeps the folder (NetworkPlaces.cpp).
    bool ClearNetworkPlaces();
    // Internet Explorer's stores (InternetCache.cpp, HistoryStore.cpp): the
    // history store and typed addresses, the cache entries of the selected
    // kinds, then the index files of the kinds that kept entries.
    bool ShredixClearCaches();
    bool ClearHistoryStore();
    using DeleteUrlCacheEntryFn = BOOL(WINAPI*)(LPCSTR);
    static void DeleteCacheEntry(_INTERNET_CACHE_ENTRY_INFOA* entry, DWORD kinds,
                                 DeleteUrlCacheEntryFn deleteEntry);
    bool ShredixCheckCaches();
    // Most-recently-used lists in the registry (RegistryHistory.cpp).
    bool ClearMediaPlayerLists();
    bool ClearRunHistory();
    bool ClearFindFileHistory();
    bool ClearFindComputerHistory();
    // The lists of today's Explorer that the selected items reach, on the NT
    // family (ExplorerLists.cpp); each place removed is named in the log.
    bool ClearExplorerLists();
    // Stored form data (FormData.cpp).
    bool ClearAutoComplete();
    // The selected records of today's browsers' databases that also hold
    // what was not selected (BrowserRecords.cpp), within the deletion run:
    // one item per database. False when the user stopped the run.
    bool ShredixBrowserRecords();
    // Destroys every item of the Recycle Bin where it is stored, then has the
    // shell empty it (RecycleBin.cpp).
    bool ShredixRecycleBin();

    ShredixConfig& config;
    ShredixUI& ui;
    XLog& log;
    std::vector<std::string> restartDeletes;
    int totalItems = 0;
    int doneItems = 0;
    int failedItems = 0;
    bool progressUpdates = true;
    // The log has said that the progress display cannot be shown.
    bool noDisplayLogged = false;
};
