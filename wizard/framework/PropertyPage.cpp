/*
 * Ties a system property page window to its C++ object. Describe stores the object's pointer in
 * the page description; PageProc picks it up at WM_INITDIALOG, keeps it in DWLP_USER and routes
 * later messages through it. OnNotify turns the answers of the overridable operations into the
 * codes the sheet expects, and what it declines goes to HandleMessage. The window holds a raw
 * pointer, so the object must outlive it.
 */
#include "wizard/framework/PropertyPage.h"

#include "wizard/framework/WinApp.h"

namespace wiz {

void PropertyPage::Describe(PROPSHEETPAGEA& page, bool hasHelp) {
    ZeroMemory(&page, sizeof page);
    // The first version of the structure: every system with property sheets knows it.
    page.dwSize = PROPSHEETPAGEA_V1_SIZE;
    page.dwFlags = PSP_DEFAULT | (hasHelp ? PSP_HASHELP : 0);
    page.hInstance = ResourceInstance();
    // By number, so that a wizard page can name the next page by its dialog number.
    page.pszTemplate = MAKEINTRESOURCEA(TemplateId());
    page.pfnDlgProc = PageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
}

INT_PTR CALLBACK PropertyPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // For a property page, lParam points to the page description; the object's pointer is one
        // step further, in its lParam.
        const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        auto* self = reinterpret_cast<PropertyPage*>(description->lParam);
        SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->BindWindow(window);
        self->firstSetActive_ = true;
    }
    auto* self = reinterpret_cast<PropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while DWLP_USER is still zero.
    if (!self) return FALSE;
    if (message == WM_NOTIFY) {
        LRESULT result = 0;
        if (self->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) {
            // The return value only says that the message was handled; the sheet reads the answer
            // itself from DWLP_MSGRESULT.
            SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
            return TRUE;
        }
    }
    return self->HandleMessage(message, wParam, lParam);
}

bool PropertyPage::OnNotify(const NMHDR& header, LRESULT& result) {
    switch (header.code) {
    case PSN_SETACTIVE:
        result = OnSetActive() ? 0 : -1;
        return true;
    case PSN_KILLACTIVE:
        // The sense is inverted: TRUE tells the sheet to stay on the page, so a failed UpdateData
        // keeps it shown.
        result = OnKillActive() ? FALSE : TRUE;
        return true;
    case PSN_WIZBACK:
        result = OnWizardBack();
        return true;
    case PSN_WIZNEXT:
        result = OnWizardNext();
        return true;
    case PSN_WIZFINISH:
        result = OnWizardFinish() ? FALSE : TRUE;
        return true;
    case PSN_APPLY:
        result = PSNRET_NOERROR;
        return true;
    case PSN_RESET:
        OnReset();
        result = 0;
        return true;
    case PSN_HELP:
        // The sheet passes the help command on to the application.
        SendMessageA(SheetWindow(), WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        result = 0;
        return true;
    default:
        return false;
    }
}

BOOL PropertyPage::OnSetActive() {
    if (firstSetActive_) {
        firstSetActive_ = false;
    } else {
        UpdateData(FALSE);
    }
    return TRUE;
}

BOOL PropertyPage::OnKillActive() { return UpdateData(TRUE); }

void PropertyPage::SetWizardButtons(DWORD flags) const {
    PostMessageA(SheetWindow(), PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

}  // namespace wiz
