// The destruction of the Recycle Bin's items once they are located: each
// item through the engine (so the error policy applies to every file), then
// its record of origin, and the shared indexes once their items are gone.
// Every item counts once in the operation's summary, and only an item that
// was overwritten together with its record counts as processed.
//
// In a preview the engine reports what it would destroy and destroys
// nothing: the sweep goes on from what the engine predicts (a path is taken
// as gone when the engine counted no failure for it), and says what the run
// would log.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shredix/cleaners/RecycleBinPaths.h"

class ShredixApp;

class RecycleBinSweep {
public:
    explicit RecycleBinSweep(ShredixApp& app);

    // One item the walk took (the application's item count is its number):
    // destroyed with its record. True when it was overwritten and removed.
    bool Destroy(const std::string& shown, const StoredItem& stored);
    // An item whose stored form could not be found: nothing is touched.
    void NotLocated(const std::string& shown);
    // Items the walk did not reach because the user cancelled: told, not
    // counted (the summary counts what was handled before the cancel).
    void PassedOver(int count);

    // Destroys the shared indexes whose folders hold no item any more (their
    // desktop.ini aside).
    void DestroyEmptiedIndexes();
    // The items whose records stay in an index that is still there are not
    // destroyed after all; called once, at the end.
    void SettleIndexes();

    // The first entry among the stored items left in the bin (and below
    // them) that is a link, or cannot be told from one; empty when there is
    // none.
    std::string LinkLeft() const;

    // The items of this sweep that were not destroyed.
    int Failed() const { return failed_; }
    int NotLocatedCount() const { return notLocated_; }

    // A preview: the shell would empty the Recycle Bin here, and every item
    // still in it would go.
    void NoteEmptied() { emptied_ = true; }

private:
    bool DestroyPath(const std::string& path);
    void CountFailed(const std::string& line);
    // Whether the path is there (in a preview: and not predicted gone).
    bool Present(const std::string& path) const;
    // The folder holds nothing but the bin's own bookkeeping: its index
    // (INFO2, or INFO on the first systems) and desktop.ini.
    bool HoldsOnlyBookkeeping(const std::string& folder) const;
    // A link in the bin removed by itself, or noted as left in place.
    void DisposeOfLink(const std::string& path);

    ShredixApp& app_;
    int failedBefore_;
    int failed_ = 0;
    int notLocated_ = 0;
    std::vector<std::string> left_;
    // Shared indexes (by their path) and how many destroyed items they record.
    std::map<std::string, int> indexes_;
    // A preview's: the paths the run would have removed by now, and whether
    // the shell would have emptied the bin.
    std::set<std::string> gone_;
    bool emptied_ = false;
};

// True when the entry, or anything below it, is a link or cannot be told
// from one (it cannot be opened to look). Nothing is followed.
bool HoldsLink(const std::string& path);
