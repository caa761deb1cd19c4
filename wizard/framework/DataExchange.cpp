/*
 * Moves one value at a time between a dialog's control and a variable, in the direction
 * saveAndValidate gives. A control number the dialog lacks leaves everything unchanged.
 */
#include "wizard/framework/DataExchange.h"

#include "wizard/framework/Dialog.h"
#include "wizard/framework/Wnd.h"

namespace wiz {

void ExchangeCheck(DataExchange& dx, int id, int& value) {
    HWND control = GetDlgItem(dx.dialog.GetSafeHwnd(), id);
    if (!control) return;
    if (dx.saveAndValidate) {
        value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        // value is a reference, so a number out of range, such as 5, becomes 0 in the member as
        // well as in the control.
        if (value < 0 || value > 2) value = 0;
        SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void ExchangeText(DataExchange& dx, int id, std::string& value) {
    HWND control = GetDlgItem(dx.dialog.GetSafeHwnd(), id);
    if (!control) return;
    if (dx.saveAndValidate) {
        Wnd window;
        window.Attach(control);
        value = window.GetText();
    } else {
        SetWindowTextA(control, value.c_str());
    }
}

void ExchangeControl(DataExchange& dx, int id, Wnd& control) {
    // Each UpdateData runs the exchange again, in both directions; without this check the control
    // would be attached and registered repeatedly.
    if (control.IsAttached()) return;
    HWND window = GetDlgItem(dx.dialog.GetSafeHwnd(), id);
    if (!window) return;
    control.Attach(window);
    dx.dialog.RegisterControl(control);
}

}  // namespace wiz
