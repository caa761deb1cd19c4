// A dialog built from a dialog template resource: modal on its own, or the
// base of a property page. Commands go through the class's message map,
// owner-drawn controls draw themselves, and the template's initialisation
// data (resource type 240 of the same number) fills list and combo boxes
// before OnInitDialog runs.
#pragma once

#include <windows.h>

#include <vector>

#include "wizard/framework/CommandMap.h"
#include "wizard/framework/DataExchange.h"
#include "wizard/framework/Wnd.h"

namespace wiz {

class Dialog : public Wnd, public CommandTarget {
public:
    explicit Dialog(UINT templateId) : templateId_(templateId) {}
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    UINT TemplateId() const { return templateId_; }

    // Runs the dialog modally; the value given to EndDialog, or -1.
    INT_PTR DoModal(HWND parent);

    // FALSE: shows the members in the controls; TRUE: reads them back.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Called by ExchangeControl: the control gets this dialog's messages for it.
    void RegisterControl(Wnd& control);

    void EnableItem(int id, bool enable) const { ::EnableWindow(GetDlgItem(hwnd_, id), enable ? TRUE : FALSE); }

protected:
    virtual void DoDataExchange(DataExchange& dx) {}
    // Default: shows the members in the controls; TRUE lets the system set the focus.
    virtual BOOL OnInitDialog();
    // Modal dialogs only.
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    bool OnCmdMsg(UINT id, UINT code, bool query) override;
    // Any other message; return true and set result to answer it.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) { return false; }

    // The shared message handling of dialogs and pages.
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void BindWindow(HWND window);

private:
    static INT_PTR CALLBACK ModalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyInitData();
    OwnerDrawControl* OwnerDrawn(UINT id) const;

    UINT templateId_;
    bool modal_ = false;
    std::vector<Wnd*> controls_;
};

}  // namespace wiz
