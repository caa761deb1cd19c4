/*
 * Gives an owner-drawn list box check boxes by keeping each entry's check in its item data and
 * putting its own procedure in front of the list's. Attach ties the object to the window and
 * installs ListProc, which turns clicks on a box and the Space bar into Toggle calls. SetCheck
 * stores the new state and invalidates the entry, and DrawItem then paints box and text from what
 * is stored. Detach puts the old procedure back, at the latest when the window is destroyed.
 */
#include "wizard/framework/CheckListBox.h"

namespace wiz {
namespace {

// Name of the window property that leads the static ListProc from a window handle to its object.
const char kListProperty[] = "wiz.CheckListBox";
const int kBoxMargin = 2;

}  // namespace

void CheckListBox::Attach(HWND window) {
    OwnerDrawControl::Attach(window);
    // Set before the procedure is swapped: without the property ListProc passes messages to
    // DefWindowProcA, and the list's own handling would be skipped.
    SetPropA(window, kListProperty, reinterpret_cast<HANDLE>(this));
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
    // Room for the box in every entry.
    const int height = static_cast<int>(Send(LB_GETITEMHEIGHT, 0));
    // A fixed-height list asks for its entry height while it is being created, before an object
    // can be attached to it from a dialog's exchange, so MeasureItem alone would come too late.
    if (height < BoxSize() + kBoxMargin) Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(BoxSize() + kBoxMargin, 0));
}

void CheckListBox::Detach() {
    // original_ also marks the window as subclassed, so a second Detach restores nothing.
    if (hwnd_ && original_) {
        SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        RemovePropA(hwnd_, kListProperty);
    }
    original_ = nullptr;
    OwnerDrawControl::Detach();
}

int CheckListBox::BoxSize() const { return GetSystemMetrics(SM_CYMENUCHECK) > 13 ? GetSystemMetrics(SM_CYMENUCHECK) : 13; }

int CheckListBox::AddString(const std::string& text) const {
    const int index = static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // A new entry starts unticked. LB_ERR and LB_ERRSPACE are negative and skip this.
    if (index >= 0) Send(LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    return index;
}

std::string CheckListBox::GetText(int index) const {
    ListBox list;
    list.Attach(hwnd_);
    return list.GetText(index);
}

int CheckListBox::GetCheck(int index) const {
    const LRESULT data = Send(LB_GETITEMDATA, static_cast<WPARAM>(index));
    // An index without an entry counts as unticked.
    return data == LB_ERR ? 0 : static_cast<int>(data);
}

void CheckListBox::SetCheck(int index, int state) const {
    Send(LB_SETITEMDATA, static_cast<WPARAM>(index), state);
    // Only this entry is repainted, and without erasing, since DrawItem fills the whole entry
    // itself.
    RECT rect;
    if (Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) != LB_ERR)
        InvalidateRect(hwnd_, &rect, FALSE);
}

void CheckListBox::Toggle(int index) const {
    // The index comes from a click or the caret and may name no entry, as in an empty list.
    if (index < 0 || index >= GetCount()) return;
    SetCheck(index, GetCheck(index) ? 0 : 1);
}

void CheckListBox::MeasureItem(MEASUREITEMSTRUCT& measure) {
    if (static_cast<int>(measure.itemHeight) < BoxSize() + kBoxMargin)
        measure.itemHeight = static_cast<UINT>(BoxSize() + kBoxMargin);
}

void CheckListBox::DrawItem(const DRAWITEMSTRUCT& draw) {
    HDC dc = draw.hDC;
    RECT rect = draw.rcItem;
    // An empty list is drawn with item -1, which has no text or check to read, only a focus frame.
    if (static_cast<int>(draw.itemID) < 0) {
        if (draw.itemState & ODS_FOCUS) DrawFocusRect(dc, &rect);
        return;
    }
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool enabled = IsWindowEnabled(draw.hwndItem) != FALSE;
    const int box = BoxSize();

    // Centred vertically: in an entry 20 pixels high, a box of 13 starts (20 - 13) / 2 = 3 pixels
    // down.
    RECT boxRect = {rect.left + 1, rect.top + (rect.bottom - rect.top - box) / 2, 0, 0};
    boxRect.right = boxRect.left + box;
    boxRect.bottom = boxRect.top + box;
    RECT textRect = rect;
    textRect.left = boxRect.right + 2 * kBoxMargin;

    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
    if (GetCheck(static_cast<int>(draw.itemID))) state |= DFCS_CHECKED;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &boxRect, DFC_BUTTON, state);

    // The highlight covers the text part only, so the box keeps the window colour when the entry
    // is selected.
    FillRect(dc, &textRect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF oldText = SetTextColor(
        dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const std::string text = GetText(static_cast<int>(draw.itemID));
    RECT inner = textRect;
    inner.left += 1;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The context belongs to the caller, so its mode and colour are put back.
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    if (draw.itemState & ODS_FOCUS) DrawFocusRect(dc, &textRect);
}

LRESULT CALLBACK CheckListBox::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CheckListBox*>(GetPropA(window, kListProperty));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    // Copied now because Detach clears original_ during WM_NCDESTROY, and that message must still
    // reach the list's own procedure.
    WNDPROC original = self->original_;
    switch (message) {
    case WM_LBUTTONDOWN:
    // The second click of a quick pair arrives as a double click; treated alike, two quick clicks
    // toggle twice.
    case WM_LBUTTONDBLCLK: {
        const int x = static_cast<short>(LOWORD(lParam));
        const LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
        // With a box of 13, x from 0 to 15 counts as the box: its 13 pixels plus a small margin.
        // The click is still passed on afterwards, so the list can move its selection.
        if (HIWORD(hit) == 0 && x < self->BoxSize() + kBoxMargin + 1 && IsWindowEnabled(window))
            self->Toggle(static_cast<int>(LOWORD(hit)));
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            self->Toggle(static_cast<int>(SendMessageA(window, LB_GETCARETINDEX, 0, 0)));
            // The key press ends here and does not reach the list's own procedure.
            return 0;
        }
        break;
    case WM_NCDESTROY:
        self->Detach();
        return CallWindowProcA(original, window, message, wParam, lParam);
    default:
        break;
    }
    return CallWindowProcA(original, window, message, wParam, lParam);
}

}  // namespace wiz
