// The registry removals of the cleaners as a preview finds them: by reading
// alone (keys opened with KEY_READ or READ_CONTROL, never for writing), the
// keys a removal would take and the status it would end with. What a removal
// needs beyond reading (DELETE on a key, the right to change its rules) is
// judged from the key's own rules.
#pragma once

#include <windows.h>

#include <string>

#include "profile/PreviewRecord.h"

class ShredixConfig;

// The key's full name as the records and the log give it
// ("HKEY_CURRENT_USER\Software\...").
std::string FullKeyName(HKEY root, const std::string& subkey);

// What config.DeleteKeyTree(root, subkey) would do: reports each key it would
// remove (a whole tree by its top key; a link key by itself, never what it
// leads to) and returns the status the removal would return.
LONG PreviewKeyTree(PreviewSink& sink, ShredixConfig& config, HKEY root, const std::string& subkey);

// What config.DeleteNumberedSubkeys(root, subkey) would do: the numbered
// subkeys, each as PreviewKeyTree reports it; the count it would return.
int PreviewNumberedSubkeys(PreviewSink& sink, ShredixConfig& config, HKEY root, const std::string& subkey);

// The tree the form data cleaner opens to the user before removing it: where
// the key's rules let the user change them, the whole tree goes (what lies
// below a locked key cannot be listed before its rules change). True when it
// was reported.
bool PreviewUnlockedKeyTree(PreviewSink& sink, HKEY root, const std::string& subkey);
