// Access rules of registry keys: the current user's SID, its text form, and
// reading, building and setting a key's DACL. Failures are results; nothing
// is logged.
#pragma once

#include <windows.h>

#include <string>

#include "common/Owners.h"

// A process-heap copy of the token user's SID; false (and nothing held) on
// any failure.
bool GetCurrentUserSid(sx::UniqueHeapBlock& sid);

// "S-1-<authority>-<sub-authority>-...", the authority taken from its last byte.
void FormatSid(PSID sid, std::string& text);

// The key's DACL as a self-relative descriptor on the process heap; false
// (and nothing held) when the key does not open or the rules cannot be read.
bool SaveKeySecurity(HKEY root, const char* subkey, sx::UniqueHeapBlock& descriptor);

// An absolute descriptor whose DACL grants full, inherited access to the user
// and to LocalSystem, in that order. The ACL lives in `acl`, which the caller
// keeps for as long as the descriptor is used (it holds the block even when a
// later step failed).
bool BuildUserSystemDescriptor(PSID userSid, SECURITY_DESCRIPTOR& descriptor, sx::UniqueHeapBlock& acl);

// Sets the key's DACL from the descriptor and, with wholeSubtree, then that of
// every key below it (a key gets the rules before its subkeys are opened).
// Symbolic link keys are not followed. False when the path is missing or the key itself cannot be changed or read.
bool ApplyKeySecurity(HKEY root, const char* subkey, PSECURITY_DESCRIPTOR descriptor, bool wholeSubtree);

// Whether the key's rules (those of the link itself when `asLink`) grant the
// current user `access` (specific rights: KEY_ALL_ACCESS, DELETE, WRITE_DAC,
// ...), the owner's implicit rights included. Only the rules are read
// (READ_CONTROL): false when the key is missing, its rules cannot be read or
// the system cannot check them. On the 9x family, which keeps no rules,
// every key that opens grants everything.
bool KeyGrants(HKEY root, const char* subkey, bool asLink, DWORD access);
