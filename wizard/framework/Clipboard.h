// Text on the clipboard, for Copy commands.
#pragma once

#include <windows.h>

#include <string>

namespace wiz {

// Puts the text on the clipboard as CF_TEXT (in the program's code page),
// replacing what the clipboard held, with owner as the clipboard's owner.
// A clipboard that another program holds open is waited for a little.
// ERROR_SUCCESS, or the system's error code of the step that failed (the
// clipboard is then left as it was, or empty).
DWORD CopyTextToClipboard(HWND owner, const std::string& text);

}  // namespace wiz
