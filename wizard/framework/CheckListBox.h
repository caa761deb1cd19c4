// A list box whose entries each carry a check box. The list is owner-drawn
// with fixed-height entries and strings; a click on an entry's box or the
// Space bar swaps the entry's check.
#pragma once

#include <windows.h>

#include <string>

#include "wizard/framework/Wnd.h"

namespace wiz {

class CheckListBox : public OwnerDrawControl {
public:
    void Attach(HWND window) override;
    void Detach() override;

    int AddString(const std::string& text) const;
    int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    std::string GetText(int index) const;
    // 0 unticked, 1 ticked.
    int GetCheck(int index) const;
    void SetCheck(int index, int state) const;

    void DrawItem(const DRAWITEMSTRUCT& draw) override;
    void MeasureItem(MEASUREITEMSTRUCT& measure) override;

private:
    static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Toggle(int index) const;
    int BoxSize() const;

    WNDPROC original_ = nullptr;
};

}  // namespace wiz
