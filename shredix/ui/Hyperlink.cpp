#include "shredix/ui/Hyperlink.h"

namespace {

const char kOriginalProc[] = "_Hyperlink_Original_Proc_";
const char kOriginalFont[] = "_Hyperlink_Original_Font_";
const char kUnderlineFont[] = "_Hyperlink_Underline_Font_";
const char kFromStatic[] = "_Hyperlink_From_Static_";

// Window procedures are pointers: the pointer-sized accessors keep them whole
// on 64-bit Windows.
WNDPROC CurrentProc(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

void InstallProc(HWND window, WNDPROC proc) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

WNDPROC StoredProc(HWND window) { return reinterpret_cast<WNDPROC>(GetPropA(window, kOriginalProc)); }

}  // namespace

int MakeHyperlink(HWND label) {
    HWND parent = GetParent(label);
    if (parent && CurrentProc(parent) != HyperlinkParentProc) {
        SetPropA(parent, kOriginalProc, reinterpret_cast<HANDLE>(CurrentProc(parent)));
        InstallProc(parent, HyperlinkParentProc);
    }

    SetWindowLongPtrA(label, GWL_STYLE, GetWindowLongPtrA(label, GWL_STYLE) | SS_NOTIFY);
    SetPropA(label, kOriginalProc, reinterpret_cast<HANDLE>(CurrentProc(label)));
    InstallProc(label, HyperlinkLabelProc);

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
    SetPropA(label, kOriginalFont, font);
    LOGFONTA logFont = {};
    if (!GetObjectA(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT),
                    sizeof logFont, &logFont)) {
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    }
    logFont.lfUnderline = 1;
    SetPropA(label, kUnderlineFont, CreateFontIndirectA(&logFont));

    SetPropA(label, kFromStatic, reinterpret_cast<HANDLE>(1));
    return 1;
}

void MakeHyperlinkItem(HWND dialog, int controlId) { MakeHyperlink(GetDlgItem(dialog, controlId)); }

LRESULT CALLBACK HyperlinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = StoredProc(window);
    switch (message) {
    case WM_CTLCOLORSTATIC:
        if (GetPropA(reinterpret_cast<HWND>(lParam), kFromStatic)) {
            const LRESULT brush = CallWindowProcA(previous, window, message, wParam, lParam);
            SetTextColor(reinterpret_cast<HDC>(wParam), kHyperlinkColour);
            return brush;
        }
        break;
    case WM_DESTROY:
        InstallProc(window, previous);
        RemovePropA(window, kOriginalProc);
        break;
    }
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

LRESULT CALLBACK HyperlinkLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = StoredProc(label);
    switch (message) {
    case WM_SETCURSOR: {
        HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
        if (!cursor) cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        SetCursor(cursor);
        return 1;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() != label) {
            SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropA(label, kUnderlineFont)), FALSE);
            InvalidateRect(label, nullptr, FALSE);
            SetCapture(label);
        } else {
            RECT rect;
            GetWindowRect(label, &rect);
            POINT point = {static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
            ClientToScreen(label, &point);
            if (!PtInRect(&rect, point)) {
                SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropA(label, kOriginalFont)), FALSE);
                InvalidateRect(label, nullptr, FALSE);
                ReleaseCapture();
            }
        }
        break;
    case WM_DESTROY: {
        InstallProc(label, previous);
        RemovePropA(label, kOriginalProc);
        SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropA(label, kOriginalFont)), FALSE);
        RemovePropA(label, kOriginalFont);
        HGDIOBJ underline = GetPropA(label, kUnderlineFont);
        if (underline) DeleteObject(underline);
        RemovePropA(label, kUnderlineFont);
        RemovePropA(label, kFromStatic);
        break;
    }
    }
    return CallWindowProcA(previous, label, message, wParam, lParam);
}
