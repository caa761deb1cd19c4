// A property sheet of PropertyPage objects, run modally by the system's
// PropertySheetA. Add PSH_WIZARD to header.dwFlags for a wizard. The sheet
// window is subclassed while it is being created, so OnCreate runs on its
// WM_CREATE; commands that reach the sheet go through its message map and
// then the application's (the Help button sends ID_HELP). When the
// application handles ID_HELP, the sheet and every page get a Help button.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "wizard/framework/CommandMap.h"
#include "wizard/framework/PropertyPage.h"
#include "wizard/framework/Wnd.h"

namespace wiz {

class PropertySheetWnd : public Wnd, public CommandTarget {
public:
    PropertySheetWnd(const char* caption, HWND parent, UINT startPage);
    ~PropertySheetWnd() override;
    PropertySheetWnd(const PropertySheetWnd&) = delete;
    PropertySheetWnd& operator=(const PropertySheetWnd&) = delete;

    void AddPage(PropertyPage& page);
    // PropertySheetA's result: -1 when the sheet could not be created.
    INT_PTR DoModal();

    // The header handed to the system; pages and caption are filled by DoModal.
    PROPSHEETHEADERA header;

protected:
    // WM_CREATE: 0 goes on, -1 stops the creation. The default is the system's.
    virtual int OnCreate(CREATESTRUCTA* create);
    bool OnCmdMsg(UINT id, UINT code, bool query) override;

private:
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    std::string caption_;
    std::vector<PropertyPage*> pages_;
    WNDPROC original_ = nullptr;
};

}  // namespace wiz
