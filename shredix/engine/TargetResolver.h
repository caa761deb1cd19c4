// The one way from a name the program is given to the entry it names.
//
// Every target, wherever it comes from (the command line, an Auto-Cleaner
// item, a location the system reports, a Recycle Bin item), is turned here
// into an exact, absolute entry, or refused with the reason, before anything
// is opened for writing. Patching shapes of input one by one elsewhere is how
// a shredder ends up destroying what it was not given: nothing else in the
// program interprets a path that a user or the system supplied.
//
// An exact entry says two things: how to reach it with the narrow functions
// (its long names, or a short name or the "\\?\" form where a name needs one),
// and where a handle opened on it must lead (its final path: the final path
// of the folder it was found in, joined with its exact name). The walks hand
// these identities down from folder to entry; the handle that is opened for
// an entry is checked against it, so that a link, a letter-case variant or a
// name the system would change is never taken for the entry itself.
#pragma once

#include <windows.h>

#include <string>

#include "shredix/engine/FileIdentity.h"

// Where a name comes from decides which forms it may take.
enum class TargetSource {
    // Typed on the command line: relative ("name", "..\x", "*.bak") and
    // drive-relative ("Y:name") forms are taken from the current folders;
    // any spelling of a drive's root is the drive.
    Argument,
    // A stored Auto-Cleaner item, a location the system reports or a path
    // the program found: only a full path ("X:\..." or "\\server\share\...")
    // is used, a wildcard only in its last name, never a drive's root.
    Item,
};

enum class TargetKind {
    Refused,    // the text cannot name an entry of this source: `reason` says why
    Missing,    // nothing of that name (and nothing to do)
    DriveRoot,  // the root of drive `drive` (only for arguments)
    File,       // a file
    Folder,     // a folder
    Link,       // a junction or symbolic link: never followed, never emptied
    Pattern,    // the entries of folder `entry` that match `pattern`
};

struct Target {
    TargetKind kind = TargetKind::Refused;
    std::string given;    // the text as it was given
    ExactEntry entry;     // File, Folder, Link: the entry; Pattern: its folder
    std::string pattern;  // Pattern: the last name, with its wildcards
    char drive = 0;       // DriveRoot: the letter, as given
    bool wildcard = false;  // the text has a wildcard in its last name
    std::string reason;   // Refused: why, for the log
};

// The form of the text alone, without looking at any drive: empty when it
// can name something for this source, otherwise the reason why not, in
// words that follow "is skipped: " or a message ("it is not a full path").
std::string CheckTargetText(const std::string& text, TargetSource source);

// The entry the text names, looked up name by name from the root: each name
// must match one entry exactly (letter case aside only where that leaves
// one candidate; a short name counts). The last name is never followed when
// it is a link; the folders on the way are taken as the system reaches them.
Target ResolveTarget(const std::string& text, TargetSource source);

// The entry of `found` inside `folder`. False (and `child` unusable) when the
// entry has no name the narrow functions can use exactly.
bool ChildEntry(const ExactEntry& folder, const WIN32_FIND_DATAA& found, ExactEntry& child);

// The path that names an entry found in `folder` (a path ending in a
// separator) exactly; empty when there is none.
std::string ExactChildPath(const std::string& folder, const WIN32_FIND_DATAA& found);

// Whether a full path names an entry itself (resolved, and a handle opened on
// it leads where its name says), a link, or nothing that can be told.
EntryIdentity IdentityOfPath(const std::string& path);

// A search pattern for the entries of a folder: its path, a separator, the pattern.
std::string FolderSearch(const ExactEntry& folder, const std::string& pattern);

// The folder part of an exact path (ending in a separator), and its last name.
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);

// The message that says an item was not used.
std::string SkippedItemText(const std::string& given, const std::string& reason);
