// Thin wrappers over window handles: a window, the standard controls the
// wizard uses, and controls that draw their own entries.
#pragma once

#include <windows.h>

#include <string>

namespace wiz {

class Wnd {
public:
    virtual ~Wnd() = default;

    HWND GetSafeHwnd() const { return hwnd_; }
    bool IsAttached() const { return hwnd_ != nullptr; }
    void EnableWindow(bool enable) const { ::EnableWindow(hwnd_, enable ? TRUE : FALSE); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(hwnd_); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageA(hwnd_, message, wParam, lParam);
    }
    std::string GetText() const;

    // Binds the object to a window it does not own.
    virtual void Attach(HWND window) { hwnd_ = window; }
    virtual void Detach() { hwnd_ = nullptr; }

protected:
    HWND hwnd_ = nullptr;
};

class Button : public Wnd {
public:
    int GetCheck() const { return static_cast<int>(Send(BM_GETCHECK)); }
    void SetCheck(int state) const { Send(BM_SETCHECK, static_cast<WPARAM>(state)); }
};

class ListBox : public Wnd {
public:
    int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }
    int GetSel(int index) const { return static_cast<int>(Send(LB_GETSEL, static_cast<WPARAM>(index))); }
    int AddString(const std::string& text) const {
        return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    int DeleteString(int index) const { return static_cast<int>(Send(LB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() const { Send(LB_RESETCONTENT); }
    std::string GetText(int index) const;
};

class ComboBox : public Wnd {
public:
    int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    int SetCurSel(int index) const { return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
};

// A control whose owner hands it the drawing messages of its entries.
class OwnerDrawControl : public Wnd {
public:
    virtual void DrawItem(const DRAWITEMSTRUCT& draw) = 0;
    virtual void MeasureItem(MEASUREITEMSTRUCT& measure) {}
    // Answer to WM_VKEYTOITEM: -1 lets the control act on the key itself.
    virtual LRESULT VKeyToItem(UINT key, int caret) { return -1; }
};

}  // namespace wiz
