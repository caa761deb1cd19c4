// Is an entry the thing its name says, or a link to somewhere else? Junctions
// and symbolic links carry a reparse point on Windows; under some platform
// layers (Wine) a link to a file looks like a plain file, but an opened handle
// still tells where it really leads. Nothing here follows a link to change
// anything: the checks only open for reading attributes.
#pragma once

#include <windows.h>

#include <string>

// Functions of newer systems, looked up at run time (null where absent).
struct ExtendedFileApi {
    using GetFinalPathNameByHandleAFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    using SetFileInformationByHandleFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID,
                                                       DWORD);
    using GetFileInformationByHandleExFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID,
                                                         DWORD);
    using CompareStringOrdinalFn = int(WINAPI*)(LPCWCH, int, LPCWCH, int, BOOL);

    GetFinalPathNameByHandleAFn getFinalPathNameByHandle;
    SetFileInformationByHandleFn setFileInformationByHandle;
    GetFileInformationByHandleExFn getFileInformationByHandleEx;
    CompareStringOrdinalFn compareStringOrdinal;

    static const ExtendedFileApi& Get();
};

// Two names equal but for letter case (as the file system compares them).
bool SameName(const std::string& a, const std::string& b);

// Where an open handle really leads: its final path without the "\\?\"
// prefix; empty when the system cannot tell.
std::string FinalPathOf(HANDLE handle);
// The final path of a folder (the current folder when empty).
std::string FinalPathOfFolder(const std::string& folder);

// The last name of a path (after the last '\' or '/').
std::string LeafOf(const std::string& path);

// What the search reports shows a link: a folder with a reparse point, or a
// file whose reparse point stands for another name. (A link to a file that
// looks like a plain file shows only when it is opened: VerifyHandle.)
bool IsLinkByAttributes(DWORD attributes, DWORD reparseTag);

enum class EntryIdentity {
    Itself,   // the entry is what its name says
    Link,     // a junction or symbolic link, or another entry: it leads elsewhere
    Unknown,  // it could not be opened or the system cannot tell
};

// An entry named exactly (TargetResolver.h): the path that reaches it with the
// narrow functions, and where a handle opened on it must lead.
struct ExactEntry {
    std::string path;
    // The final path of the folder it was found in joined with its exact
    // name, without the "\\?\" prefix; empty where the system cannot tell.
    std::string final;
};

// Is an open handle the entry itself? Its final path must equal the entry's,
// byte for byte (letter case, dots and blanks included). Where the system
// shows a final path without the trailing dots or blanks of the last name,
// the entry is itself unless the shorter name is another entry this same
// handle leads to. Systems without final paths show every link as a reparse
// point, which the callers check: there the answer is Itself.
EntryIdentity VerifyHandle(HANDLE handle, const ExactEntry& entry);

// The same for an entry that is opened here for reading attributes only.
EntryIdentity VerifyEntry(const ExactEntry& entry);

// A name ends in a dot or a blank (which the narrow functions strip).
bool EndsInDotOrBlank(const std::string& name);

// Where a link leads, for messages ("an unknown place" when it cannot be told).
std::string LinkTarget(const std::string& path);

// Removes a link itself, never its target: only through a handle opened on
// the link whose reparse data could be read back. False (and the link stays)
// where the platform cannot do that.
bool RemoveLinkItself(const std::string& path);
// The same question asked without removing anything (a preview): whether
// RemoveLinkItself would take the link.
bool LinkCanBeRemovedItself(const std::string& path);
