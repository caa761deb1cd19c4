// Names addressed exactly: a path the engine acts on must name the one entry
// it was found as or typed as, never another file (a wildcard, a name the
// system would cut short, a device) and never a drive as a folder.
#pragma once

#include <windows.h>

#include <set>
#include <string>

// "." or "..", which a search lists in every folder but the root.
bool IsDotEntry(const char* name);

// The name holds a character that is a wildcard or not allowed in a Windows
// name ('?' also stands for what the code page cannot show; ':' would name a
// stream; '<', '>' and '"' are wildcards of the search functions too).
bool HasInvalidCharacter(const char* name);

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension: names
// that the narrow functions open as devices.
bool IsReservedDeviceName(const std::string& component);
// A found name that cannot be used as it is in a path: it holds characters
// that are wildcards or invalid in Windows names ('?' stands for what the
// code page cannot show), it ends in a dot or a blank (which the narrow
// functions strip), or it is a device name.
bool NeedsExactForm(const char* name);

// The last name of the path can be used as it is: no wildcard or invalid
// character, and (outside the "\\?\" form) no trailing dot or blank and no
// device name.
bool LastNameIsExact(const std::string& path);

// The "\\?\" form of a path (made absolute first), in which the system takes
// every name as it is; the path unchanged when it has one already.
std::string LiteralPathForm(const std::string& path);

// An argument wholly inside one pair of double quotes, without them (a
// Windows name cannot contain '"'); anything else unchanged.
std::string WithoutEnclosingQuotes(const std::string& argument);

// The names a folder lists (its path ends in a separator), in one listing;
// none when it cannot be listed.
std::set<std::string> NamesListedIn(const std::string& folder);
