// The dialog procedure shared by the confirmation and the message dialogs.
#include <windows.h>

#include "profile/ShredixConfig.h"
#include "shredix/ui/Hyperlink.h"
#include "shredix/ui/ModuleInstance.h"
#include "shredix/ui/ShredixGUI.h"
#include "shredix/ui/resource.h"

namespace {

// One dialog is open at a time: its state is process-wide.
ShredixGUI* activeGUI = nullptr;
HBITMAP tickMark = nullptr;
HBITMAP emptyMark = nullptr;
const int kMarkSize = 11;
const int kTextIndent = 14;

HBITMAP MarkOf(HWND list, int index) {
    return reinterpret_cast<HBITMAP>(SendMessageA(list, LB_GETITEMDATA, index, 0));
}

void SwapMark(HWND list, int index) {
    HBITMAP mark = MarkOf(list, index) == tickMark ? emptyMark : tickMark;
    SendMessageA(list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(mark));
}

std::string EntryText(HWND list, int index) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

void DrawMark(HDC target, const RECT& item, HBITMAP mark) {
    HDC memory = CreateCompatibleDC(target);
    if (!memory) return;
    HGDIOBJ previous = SelectObject(memory, mark);
    const int height = item.bottom - item.top;
    // The mark is the bitmap's 11 by 11 pixels; nothing beyond it is copied.
    BitBlt(target, item.left + 1, item.top + (height - kMarkSize) / 2, kMarkSize, kMarkSize, memory,
           0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void DrawEntry(const DRAWITEMSTRUCT& draw) {
    if (static_cast<int>(draw.itemID) == -1) return;
    if (!(draw.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    HDC dc = draw.hDC;
    const RECT& rect = draw.rcItem;
    HBITMAP mark = reinterpret_cast<HBITMAP>(draw.itemData);
    DrawMark(dc, rect, mark);

    const std::string text = EntryText(draw.hwndItem, static_cast<int>(draw.itemID));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    COLORREF oldText, oldBack;
    if (selected) {
        oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        oldBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextAlign(dc, 0);
        RECT band = {rect.left + kTextIndent, rect.top, 600, rect.bottom};
        ExtTextOutA(dc, rect.left + kTextIndent, rect.top, ETO_OPAQUE, &band, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
    } else {
        oldText = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        oldBack = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        TextOutA(dc, kTextIndent, (rect.top + rect.bottom - metrics.tmHeight) / 2, text.c_str(),
                 static_cast<int>(text.size()));
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    if (selected) DrawMark(dc, rect, mark);
}

LRESULT KeyToItem(HWND list, WORD key) {
    const int caret = static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int index;
    switch (key) {
    case VK_SPACE:
        return caret;
    case VK_UP:
        index = caret == 0 ? 0 : caret - 1;
        break;
    case VK_DOWN:
        index = caret + 1 < count ? caret + 1 : caret;
        break;
    default:
        return -2;
    }
    SwapMark(list, index);
    return index;
}

// Yes or Ok: hands the ticked entries back; nothing ticked counts as No.
INT_PTR Accept(HWND dialog, int command) {
    HWND list = GetDlgItem(dialog, IDC_ITEM_LIST);
    if (!list) return 1;
    ItemList* items = activeGUI ? activeGUI->itemList : nullptr;
    ItemList ticked;
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (MarkOf(list, i) == tickMark) ticked.push_back(EntryText(list, i));
    }
    if (items) *items = ticked;
    return ticked.empty() ? IDNO : command;
}

void StartWizard() {
    ShredixConfig config;
    if (!config.shellExecute) return;
    config.shellExecute(nullptr, "open", InstalledFile(config, "SXWIZARD.EXE").c_str(), nullptr,
                        config.appPath.c_str(), SW_SHOW);
}

}  // namespace

INT_PTR CALLBACK ConfirmDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        tickMark = LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(IDB_TICK));
        emptyMark = LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(IDB_EMPTY));
        activeGUI = reinterpret_cast<ShredixGUI*>(lParam);
        if (HWND link = GetDlgItem(dialog, IDC_SETTINGS_LINK)) MakeHyperlink(link);
        if (activeGUI) SetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, activeGUI->messageText);
        HWND list = GetDlgItem(dialog, IDC_ITEM_LIST);
        if (list && activeGUI && activeGUI->itemList) {
            for (const std::string& item : *activeGUI->itemList) {
                const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
                SendMessageA(list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(tickMark));
            }
        }
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlID != IDC_ITEM_LIST) return FALSE;
        HWND list = GetDlgItem(dialog, IDC_ITEM_LIST);
        HDC dc = GetDC(list);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(list, dc);
        measure->itemHeight = static_cast<UINT>(metrics.tmHeight - 2);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlID != IDC_ITEM_LIST) return FALSE;
        DrawEntry(*draw);
        return TRUE;
    }
    case WM_VKEYTOITEM:
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, IDC_ITEM_LIST)) return FALSE;
        return KeyToItem(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
    case WM_COMMAND:
        if (wParam == IDC_SETTINGS_LINK) {
            StartWizard();
            return TRUE;
        }
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDYES:
            EndDialog(dialog, Accept(dialog, LOWORD(wParam)));
            return TRUE;
        case IDCANCEL:
        case IDNO:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case IDC_ITEM_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                HWND list = reinterpret_cast<HWND>(lParam);
                SwapMark(list, static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0)));
                SendMessageA(list, WM_SETREDRAW, TRUE, 0);
                InvalidateRect(list, nullptr, TRUE);
            }
            return FALSE;
        }
        return FALSE;
    case WM_HELP:
        if (activeGUI) activeGUI->ShowHelp();
        return FALSE;
    case WM_DESTROY:
        if (tickMark) DeleteObject(tickMark);
        if (emptyMark) DeleteObject(emptyMark);
        tickMark = emptyMark = nullptr;
        return TRUE;
    }
    return FALSE;
}
