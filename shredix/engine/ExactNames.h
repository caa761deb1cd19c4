// Names addressed exactly: a path the engine acts on must name the one entry
// it was found as or typed as, never another file (a wildcard, a name the
// system would cut short, a device) and never a drive as a folder.
#pragma once

#include <windows.h>

#include <string>

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension: names
// that the narrow functions open as devices.
bool IsReservedDeviceName(const std::string& component);
// A component of the path (not a wildcard one, and not in the "\\?\" form,
// where devices are not special) is a reserved device name.
bool HasReservedDeviceComponent(const std::string& path);

// A found name that cannot be used as it is in a path: it holds characters
// that are wildcards or invalid in Windows names ('?' stands for what the
// code page cannot show), it ends in a dot or a blank (which the narrow
// functions strip), or it is a device name.
bool NeedsExactForm(const char* name);

// The last name of the path can be used as it is: no wildcard or invalid
// character, and (outside the "\\?\" form) no trailing dot or blank and no
// device name.
bool LastNameIsExact(const std::string& path);

// The path that names one entry found in `folder` (which ends in a separator
// or is empty): the folder and the name; else the folder and the entry's
// short name; else, on the NT family, the "\\?\" form of the long name. Empty
// when there is no exact way to name it.
std::string ExactEntryPath(const std::string& folder, const WIN32_FIND_DATAA& entry);

// The "\\?\" form of a path (made absolute first), in which the system takes
// every name as it is; the path unchanged when it has one already.
std::string LiteralPathForm(const std::string& path);

// A command-line path whose last name ends in a dot or a blank, taken in the
// "\\?\" form (NT family), so that it names exactly that entry; other paths
// unchanged.
std::string ExactArgumentForm(const std::string& path);

// True when every name of the path (".", ".." and the root aside) is the
// long or short name of an existing entry, character for character (letter
// case aside): the path does not reach an entry through a name the system
// changed on the way.
bool NamesEntriesExactly(const std::string& path);

// True when the path, made absolute, is the root of a drive ("X:\"), however
// it was spelt (X:/, X:\\, X:\., X:\dir\..); `letter` is the drive letter.
bool IsDriveRootPath(const std::string& path, char& letter);

// An argument wholly inside one pair of double quotes, without them (a
// Windows name cannot contain '"'); anything else unchanged.
std::string WithoutEnclosingQuotes(const std::string& argument);
