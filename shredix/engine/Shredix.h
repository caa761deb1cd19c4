// The secure deletion engine: overwrites files in place, moves them through
// scratch names and removes them; walks folders and patterns. It reaches the
// outside world (progress, cancellation, error policy) only through its own
// virtual operations, which the application overrides.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "common/Owners.h"
#include "profile/PreviewRecord.h"
#include "shredix/engine/TargetResolver.h"

class FillFileList;

// The program's own results of DestroyFile, beside the system's error codes.
// The file has other names (hard links): it was not overwritten, only this
// name was removed.
const DWORD kHardLinkCode = 10002;
// The name is a link to somewhere else: its target was not touched, and the
// link itself was removed or noted (DisposeOfLink).
const DWORD kLinkCode = 10003;
// A shortcut held open by another program: removed, but not overwritten.
const DWORD kRemovedUnwrittenCode = 10004;
// The file was overwritten, but its name stayed after the system was told to
// remove it: it is left in its folder.
const DWORD kNotRemovedCode = 10005;

// Overwrite cycles per file are held to 1..100, whatever the profile holds.
int ClampPasses(int passes);

// Operation modes for BeginOperation.
enum OperationMode { kModeDeleting = 0, kModeWiping = 1 };

// How far a cluster overwrite got; the engine itself ignores it.
enum class ClusterWipe {
    NotNtFamily,      // the 9x family has no cluster runs to ask for
    NoRunQuery,       // ntdll has no NtFsControlFile
    NoVolume,         // the volume device cannot be opened
    NoClusterSize,    // the drive's geometry is unknown
    NoFile,           // the file cannot be opened for reading
    QueryFailed,      // the file system gave no runs
    StoppedShort,     // a run could not be overwritten completely (or made no sense)
    Done,             // every run on disk was overwritten
};

class Shredix {
public:
    Shredix() = default;
    Shredix(const Shredix&) = delete;
    Shredix& operator=(const Shredix&) = delete;

    // The virtual operations, in table order.
    virtual ~Shredix();
    virtual DWORD DestroyFile(const std::string& path, int passes);
    virtual bool DestroyMatching(const std::string& pattern, int passes);
    virtual bool DestroyFolder(const std::string& path, int passes, bool removeFolder);
    virtual bool DescribeError(DWORD code, const std::string& path, std::string& text);
    virtual bool OnVisit(const std::string& path);
    virtual bool SweepFolder(const std::string& path, int& folderCount);
    virtual void BeginOperation(int mode, const char* title);
    virtual void SetTotal(int count);
    virtual void ReportProgress(int done, const std::string& text);
    virtual void EndOperation(bool completed, const char* unit);
    virtual bool CancelRequested();
    // A link met where something was to be destroyed, left in place with its
    // target untouched (the platform could not remove the link alone).
    virtual void NoteLinkLeft(const std::string& link, const std::string& target);
    // Something named that was not destroyed and that no file's result
    // reports (an item refused, a folder that keeps its name, a drive that
    // cannot be wiped): the text says what and why.
    virtual void NoteFailure(const std::string& text);
    // The same, where the caller tells why once the operation has ended:
    // counted, nothing logged.
    virtual void CountNotDone();

    // A link met where something was to be destroyed: the link alone goes
    // where the platform can remove it without touching its target
    // (true); otherwise it stays and is noted (false).
    bool DisposeOfLink(const std::string& path);

    // Takes up the free space of a folder that lost entries with scratch
    // entries and releases it again, so that the lost names' bytes are
    // overwritten; `lostNames` holds the lengths of the names it lost, and
    // the work is in proportion to them (NameSlack.cpp). Returns the paths of
    // scratch entries that are still there afterwards (the system did not
    // remove them when they were closed).
    static std::vector<std::string> ClearNameSlack(const std::string& folder,
                                                   const std::vector<size_t>& lostNames);
    // The same, with scratch entries left behind noted as a failure.
    void ClearNamesOf(const std::string& folder, const std::vector<size_t>& lostNames);
    // Removes a scratch folder of a walk; one that stays is noted as a failure.
    void RemoveScratchFolder(const std::string& path);

    // One item of any kind: a pattern, a folder or a file, given as a full
    // path (resolved here; see TargetResolver.h).
    bool DestroyItem(const std::string& path, int passes, bool removeFolder);
    // Adds the number of files the item holds to count; false when OnVisit asked to stop.
    bool CountItems(const std::string& path, int& count);
    // The same for a target resolved already.
    bool DestroyTarget(const Target& target, int passes, bool removeFolder);
    bool CountTarget(const Target& target, int& count);

    // Writes `length` bytes three times (0x00, 0xFF, pseudo-random) from the
    // handle's current position, each pattern flushed to the device. True when
    // the last pattern covered the whole region.
    static bool OverwriteRegion(HANDLE handle, ULONGLONG length, ULONGLONG& bytesWritten);
    // Best-effort overwrite of a file's clusters through its volume.
    ClusterWipe OverwriteClusters(const std::string& path);
    static DWORD VolumeClusterSize(char driveLetter);
    // A scratch name in the folder (which ends in a separator): "X", four
    // hexadecimal digits of the number, ".TMP". It says nothing of the name
    // it replaces.
    static std::string ScratchName(const std::string& folder, unsigned number);
    // Moves the file or folder at `current` to a free scratch name in
    // `folder`; true, with `current` naming it now, when the move was made.
    static bool MoveToScratchName(std::string& current, const std::string& folder);
    // The same, trying the numbers from `next` on.
    static bool MoveToScratchName(std::string& current, const std::string& folder, unsigned& next);
    // The same with a long scratch name (as long as the system takes, up to
    // 255 characters; NameSlack.cpp).
    static bool MoveToLongScratchName(std::string& current, const std::string& folder);
    static bool DeletePath(const std::string& path);
    static bool ShellDelete(const std::string& path);
    static bool FolderPart(const std::string& path, std::string& folder);

    // Path tests.
    static bool PathExists(const std::string& path);
    static bool IsFolderPath(const std::string& path);
    static bool IsPatternPath(const std::string& path);
    static std::string MakeSearchPattern(const std::string& folder);

    // The free-space wiper (FreeSpaceWiper.cpp, NtfsProbe.cpp).
    // Overwrites the free space of the drive with that letter; 0 when it
    // completed or was cancelled, else the error of the fill file that could
    // not be created.
    DWORD WipeDriveFreeSpace(char letter);
    // Creates the next free fill file "X%05d.tmp" in the folder, raising the
    // counter for every name tried. Holds nothing when creation failed (the
    // last error tells why).
    static sx::UniqueFile CreateFillFile(const std::string& folder, int& fillCounter);
    // The bytes of the drive ("X:\\") the user may fill; false when it cannot
    // be measured.
    static bool FreeBytes(const std::string& root, ULONGLONG& bytes);
    // Free space of the drive in blocks, plus one; 0 when it cannot be measured.
    static DWORD CountFreeBlocks(const std::string& root, DWORD blockSize);
    // True only when the Script Runtime names the drive's file system "NTFS".
    static bool IsNtfsDrive(char letter);
    // Takes up free directory entries: 129 empty fill files in the folder and
    // in every folder below it, kept open in the list or closed at once.
    bool FillFolderEntries(const std::string& folder, int& progressCount, bool keepOpen,
                           FillFileList& handles);

    // Set for a preview: the walks, the resolver and the cleaners go the
    // way a run would, open nothing for writing, and report to the sink
    // what the run would destroy; the log's lines go there too (XLog).
    PreviewSink* preview = nullptr;
    bool Previewing() const { return preview != nullptr; }

    // The longest path the program handles (260-character buffers).
    static const size_t kMaxPath = MAX_PATH - 1;

private:
    // The walks: folders and entries known exactly, handed down.
    bool DestroyEntries(const ExactEntry& folder, const std::string& pattern, int passes);
    bool DestroyFolderEntry(const ExactEntry& folder, int passes, bool removeFolder);
    bool CountEntries(const ExactEntry& folder, const std::string& pattern, int& count);
    // The file (or link) through the virtual DestroyFile, with the identity
    // its handle must show.
    DWORD DestroyFileEntry(const ExactEntry& file, int passes);
    void RemoveEmptiedFolder(const ExactEntry& folder, int passes, unsigned keptBefore);
    // A preview of DestroyFile: what the run would meet, reported, with the
    // code the run would return.
    DWORD PreviewDestroyFile(const ExactEntry& entry);
    // A preview's count of the entries the run would leave under their names
    // (a folder that keeps any of them is not removed either).
    DWORD KeptInPreview(DWORD code);
    unsigned previewKept_ = 0;
    // What a preview has taken so far: a later item meets it no more, as a
    // later item of the run would not.
    void ReportGone(PreviewKind kind, const ExactEntry& entry, ULONGLONG size = 0);
    bool GoneInPreview(const ExactEntry& entry) const;
    std::set<std::string> previewGone_;
    // Where the handle of the file being destroyed must lead; set by the
    // walk for the path it hands to DestroyFile.
    ExactEntry expected_;
    // A folder the walk made for the scratch names of the files of `owner`
    // (both paths end in a separator). Where the system compares names
    // without letter case, every new name makes it read the whole folder
    // the name is made in; in a folder of its own that stays quick however
    // many files the walked folder holds.
    struct ScratchRoom {
        std::string owner;
        std::string path;
    };
    const ScratchRoom* room_ = nullptr;
};

// The platform's own text for a system error code, as FormatMessage gives it
// (usually ending in a line break); empty when it has none.
std::string SystemErrorText(DWORD code);
