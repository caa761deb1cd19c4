// Message maps: tables that bind a control number and a notification code to
// a member function without arguments. A class keeps one static table and
// looks commands up in it before handing them to its base class.
#pragma once

#include <windows.h>

#include <cstddef>

namespace wiz {

template <class T>
struct CommandEntry {
    UINT id;    // control or command number
    UINT code;  // notification code (BN_CLICKED, LBN_SELCHANGE, ...)
    void (T::*handler)();
};

// Runs the handler bound to id and code (unless query is set) and says whether
// the table has one.
template <class T, std::size_t N>
bool DispatchCommand(T& target, const CommandEntry<T> (&map)[N], UINT id, UINT code, bool query) {
    for (const CommandEntry<T>& entry : map) {
        if (entry.id == id && entry.code == code) {
            if (!query) (target.*entry.handler)();
            return true;
        }
    }
    return false;
}

// Anything that receives commands: windows and the application object.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Handles the command (or, with query set, only says whether it would).
    virtual bool OnCmdMsg(UINT id, UINT code, bool query) { return false; }
};

}  // namespace wiz
