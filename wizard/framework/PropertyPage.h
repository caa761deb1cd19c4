// One page of a property sheet, built on a dialog template. The sheet's
// notifications become overridable operations; a wizard page returns from
// OnWizardBack and OnWizardNext the dialog number of the page to show.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "wizard/framework/Dialog.h"

namespace wiz {

// The standard help command; the Help button of a sheet sends it.
const UINT ID_HELP = 57670;

class PropertySheetWnd;

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(UINT templateId) : Dialog(templateId) {}

    PropertySheetWnd* GetSheet() const { return sheet_; }
    HWND SheetWindow() const { return hwnd_ ? GetParent(hwnd_) : nullptr; }

    // Fills the page description handed to the system.
    void Describe(PROPSHEETPAGEA& page, bool hasHelp);

protected:
    // Each activation; the default shows the members in the controls on every
    // activation but the first (the first exchange happens in OnInitDialog).
    // FALSE keeps the page from being shown.
    virtual BOOL OnSetActive();
    // Leaving the page; the default reads the controls into the members.
    // FALSE keeps the page.
    virtual BOOL OnKillActive();
    // 0 goes on in sheet order, -1 stays, a dialog number shows that page.
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    // FALSE refuses to finish.
    virtual BOOL OnWizardFinish() { return TRUE; }
    virtual void OnReset() {}

    // Asks the sheet for its wizard buttons (PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH).
    void SetWizardButtons(DWORD flags) const;

private:
    friend class PropertySheetWnd;
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool OnNotify(const NMHDR& header, LRESULT& result);

    PropertySheetWnd* sheet_ = nullptr;
    bool firstSetActive_ = true;
};

}  // namespace wiz
