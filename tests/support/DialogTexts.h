// The texts of a dialog template that do not fit their controls in the
// dialog's own font: each is drawn (DT_CALCRECT) the way its control draws
// it, in the room the control leaves for text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace dialogtexts {

// What a button leaves for its text: the check box or radio circle and the
// gap after it (13 + 4 pixels at 96 dpi), a push button's border, a group
// box's frame on both sides of its caption.
constexpr int kMarkRoom = 17;
constexpr int kButtonRoom = 6;
constexpr int kGroupRoom = 16;

inline INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

struct Room {
    bool check = false;
    int width = 0;
    int height = 0;
    UINT format = DT_CALCRECT;
};

// The room CONTROL leaves for its text, or none for controls that draw no
// text of the template (pictures, lists, owner-drawn buttons).
inline Room RoomOf(HWND control, const RECT& client) {
    char type[32] = {};
    GetClassNameA(control, type, sizeof type);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    Room room;
    room.width = client.right;
    room.height = client.bottom;
    if (lstrcmpiA(type, "Static") == 0) {
        const LONG kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_SIMPLE &&
            kind != SS_LEFTNOWORDWRAP)
            return room;
        room.format |= (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
        if (style & SS_NOPREFIX) room.format |= DT_NOPREFIX;
        room.check = true;
    } else if (lstrcmpiA(type, "Button") == 0) {
        const LONG kind = style & BS_TYPEMASK;
        switch (kind) {
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
            room.width -= kMarkRoom;
            break;
        case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON:
            room.width -= kButtonRoom;
            break;
        case BS_GROUPBOX:
            room.width -= kGroupRoom;
            room.height = 1 << 20;  // the caption sits on the frame
            break;
        default:
            return room;
        }
        room.format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        room.check = true;
    }
    return room;
}

inline BOOL CALLBACK CheckControl(HWND control, LPARAM cuts) {
    char text[1024] = {};
    GetWindowTextA(control, text, sizeof text);
    RECT client = {};
    GetClientRect(control, &client);
    const Room room = RoomOf(control, client);
    if (!room.check || !*text) return TRUE;
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT need = {0, 0, room.width, 0};
    DrawTextA(dc, text, -1, &need, room.format);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    if (need.right > room.width || need.bottom > room.height) {
        reinterpret_cast<std::vector<std::string>*>(cuts)->push_back(
            "\"" + std::string(text) + "\" needs " + std::to_string(need.right) + " x " +
            std::to_string(need.bottom) + " pixels in " + face + ", has " + std::to_string(room.width) +
            " x " + std::to_string(room.height));
    }
    return TRUE;
}

// The dialog DIALOG of this program's resources, made hidden (inside a
// hidden owner, for the templates of wizard pages), looked at and destroyed.
inline std::vector<std::string> CutOffTexts(int dialog) {
    std::vector<std::string> cuts;
    const HINSTANCE module = GetModuleHandleA(nullptr);
    HWND owner = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, module, nullptr);
    HWND box = CreateDialogParamA(module, MAKEINTRESOURCEA(dialog), owner, QuietDialog, 0);
    if (!box) {
        cuts.push_back("dialog " + std::to_string(dialog) + " was not made, error " +
                       std::to_string(GetLastError()));
    } else {
        EnumChildWindows(box, CheckControl, reinterpret_cast<LPARAM>(&cuts));
        DestroyWindow(box);
    }
    DestroyWindow(owner);
    return cuts;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    return all;
}

}  // namespace dialogtexts
